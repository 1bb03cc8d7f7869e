#pragma once
// One run-list entry carried through the run's own passes to the model of
// the instrument, as validation's walk carries every entry: what the
// instrument would refuse of the lines the run sends for it.

#include "cmdfields.h"
#include "dialogs.h"
#include "fields.h"
#include "icmdform.h"
#include "instrumentmodel.h"
#include "runpasses.h"
#include "runstate.h"

#include <QStringList>
#include <optional>

namespace testsupport {

class ModelCarrier final : public runpasses::Carrier {
public:
  explicit ModelCarrier(InstrumentModel &model) : model_(model) {}
  bool Send(const QString &text, QString &reply, const QString &) override {
    for (const QString &line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
      if (line.contains(QStringLiteral("INTERNAL_PAUSE")))
        continue;
      Sent << line;
      if (auto refusal = model_.Accept(line, reply)) {
        Refusal = refusal;
        return false;
      }
    }
    return true;
  }
  void Pause(const QString &) override {}
  qint16 AskQueryFailure(const QString &, const QString &) override { return msgbox::Ignore; }
  void LoadEntry(ICmdForm &, CmdFields &, const QString &) override {}

  QStringList Sent;
  std::optional<InstrumentModel::Refusal> Refusal;

private:
  InstrumentModel &model_;
};

// The passes of entry `key` of `runList` (which gets a run state as a run
// starts with one when it has none), their lines fed to `model`.
inline std::optional<InstrumentModel::Refusal> WalkEntry(ICmdForm &form, CmdFields &runList, const QString &key,
                                                         InstrumentModel &model, const CurrentRecords &records,
                                                         QStringList *sent = nullptr) {
  if (!runstate::Query(runList)) {
    runstate::EnsureQuery(runList);
    runpasses::ResetQuery(*runstate::Query(runList), records);
  }
  runstate::PutQueryValue(runList, runstate::key::Walking, true);
  ModelCarrier carrier(model);
  model.StartCommand(key, *runstate::Query(runList));
  bool retry = false;
  if (const auto entry = runList.Item(key))
    runpasses::RunEntry(carrier, form, runList, *entry, *runstate::Query(runList), false, retry);
  if (sent)
    *sent = carrier.Sent;
  return carrier.Refusal;
}

} // namespace testsupport
