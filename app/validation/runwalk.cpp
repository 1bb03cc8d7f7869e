#include "validation/runwalk.h"

#include "appdata.h"
#include "cmdfields.h"
#include "conversions.h"
#include "currentrecords.h"
#include "dialogs.h"
#include "fields.h"
#include "icmdform.h"
#include "iniitemindex.h"
#include "instrumentmodel.h"
#include "runpasses.h"
#include "runstate.h"
#include "waiting.h"

#include <QFile>
#include <QHash>
#include <QTemporaryDir>

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kSettingsName = QStringLiteral("Pellion.ini");
// A command that keeps asking for passes (a sensor that never gives the
// answer it waits for) is walked no further than this many sends.
constexpr int kMostSendsOfAnEntry = 100000;

// A run list of its own for the walk, its records sharing their fields with
// the validated list's until the walk changes one.
std::unique_ptr<CmdFields> CopyOf(const CmdFields &runList) {
  auto copy = std::make_unique<CmdFields>();
  copy->Reserve(runList.Count());
  for (const auto &entry : runList) {
    const auto made = copy->AddFields(nullptr, entry->ParentKey, entry->Key);
    if (!made)
      continue;
    made->ShareFieldsOf(*entry);
    CmdFields::CopyState(*entry, *made);
  }
  copy->GlobalValueList = runList.GlobalValueList;
  copy->FileInfo().Filename = runList.FileInfo().Filename;
  copy->FileInfo().Path = runList.FileInfo().Path;
  copy->FileInfo().ModuleName = runList.FileInfo().ModuleName;
  return copy;
}

// The key of the command an entry was made from ("<command key>.<n>").
QString SourceKey(const QString &key) {
  const qsizetype first = key.indexOf(u'.');
  const qsizetype second = first < 0 ? -1 : key.indexOf(u'.', first + 1);
  return second < 0 ? key : key.left(second);
}

QString Ordinal(int n) {
  const int tens = n % 100;
  const char *suffix = "th";
  if (tens < 11 || tens > 13) {
    switch (n % 10) {
    case 1: suffix = "st"; break;
    case 2: suffix = "nd"; break;
    case 3: suffix = "rd"; break;
    default: break;
    }
  }
  return QString::number(n) + QString::fromLatin1(suffix);
}

// Where a command stands in the sequence: the loops and procedures around it.
QString Surroundings(const CmdFields &document, const QString &key) {
  QStringList around;
  auto record = document.Item(key);
  for (int depth = 0; record && depth < 64; ++depth) {
    const QString parentKey = record->ParentKey;
    record = parentKey.isEmpty() ? nullptr : document.Item(parentKey);
    if (!record)
      break;
    const QString kind = record->Key.section(u'.', 0, 0).toUpper();
    if (kind == QLatin1String("REPEATLOOP"))
      around.append(QStringLiteral("in \"%1\"").arg(record->Text));
    else if (kind == QLatin1String("SUBROUTINE"))
      around.append(QStringLiteral("in procedure \"%1\"").arg(record->Text));
  }
  return around.join(QStringLiteral(", "));
}

// The walk carries the passes' lines to the model.
class WalkCarrier final : public runpasses::Carrier {
public:
  WalkCarrier(InstrumentModel &model, CmdFields &list) : model_(model), list_(list) {}

  bool Send(const QString &text, QString &reply, const QString &) override {
    if (Refused())
      return false;
    if (++sends_ > kMostSendsOfAnEntry) {
      gaveUp_ = true;
      return false;
    }
    for (const QString &part : text.split(kCrLf)) {
      if (part.isEmpty() || part.contains(QStringLiteral("INTERNAL_PAUSE")))
        continue;
      if (auto refusal = model_.Accept(part, reply)) {
        reason_ = QStringLiteral("The instrument would refuse \"%1\": %2").arg(refusal->Line, refusal->Reason);
        return false;
      }
    }
    return true;
  }
  // A pause waits for time or the operator: nothing moves.
  void Pause(const QString &) override {}
  // A question the instrument answered unexpectedly is the operator's to
  // settle during the run; the walk goes on as after Ignore.
  qint16 AskQueryFailure(const QString &, const QString &) override { return msgbox::Ignore; }
  // The walk leaves the command pages as the user left them.
  void LoadEntry(ICmdForm &, CmdFields &, const QString &) override {}
  void Breathe() override { Refused(); }

  void StartEntry() { sends_ = 0; }
  bool GaveUp() const { return gaveUp_; }
  // What a command or the model refused, if anything.
  bool Refused() {
    if (reason_.isEmpty())
      reason_ = runstate::TakeWalkRefusal(list_);
    return !reason_.isEmpty();
  }
  const QString &Reason() const { return reason_; }

private:
  InstrumentModel &model_;
  CmdFields &list_;
  QString reason_;
  int sends_ = 0;
  bool gaveUp_ = false;
};

// The caption of the module the Main Sequence of the run list names.
QString MainSequenceModule(const CmdFields &list) {
  for (const auto &entry : list)
    if (entry->Key.startsWith(QLatin1String("MAINSEQUENCE."), Qt::CaseInsensitive))
      return entry->Value(QStringLiteral("cboPellionCageType")).toString();
  return {};
}

} // namespace

RunWalk::RunWalk(const CmdFields &runList, const CmdFields &document, FormOf formOf)
    : runList_(runList), document_(document), formOf_(std::move(formOf)) {}

std::optional<WalkRefusal> RunWalk::Walk() {
  // Made before the settings' stand-in: making a long list lets window
  // events through, which must reach the user's own settings.
  const auto list = CopyOf(runList_);
  // What the run writes into the instrument settings goes to a copy.
  const QString settings = DefaultInstrumentFile();
  QTemporaryDir scratchFolder;
  if (settings.isEmpty() || !QFile::exists(settings) || !scratchFolder.isValid())
    return std::nullopt;
  const QString scratch = scratchFolder.filePath(kSettingsName);
  if (!QFile::copy(settings, scratch))
    return std::nullopt;
  QFile::setPermissions(scratch, QFile::ReadOwner | QFile::WriteOwner);
  // No window event is handled while the copy stands in (the user's own
  // changes to the settings must reach the user's file), except where the
  // walk puts the file back to let them through.
  std::optional<waiting::YieldsHeld> held;
  held.emplace();
  AppDataFileStandIn standIn(kSettingsName, scratch);

  CurrentRecords records;
  // The run starts only with the module the sequence names fitted.
  if (const qint16 cage = FindIniItemIndex(QStringLiteral("CageType"), MainSequenceModule(*list), 0); cage > 0)
    records.Ini.WriteValue(QStringLiteral("CageType"), QStringLiteral("Installed"), scratch, QString::number(cage));
  LoadCurrentRecords(records);
  InstrumentModel model(records);

  runstate::EnsureQuery(*list);
  const auto query = list->Item(runstate::QueryKey());
  if (!query)
    return std::nullopt;
  runpasses::ResetQuery(*query, records);
  runstate::PutQueryValue(*list, runstate::key::Walking, true);

  WalkCarrier carrier(model, *list);
  const bool preRunReset =
      conv::ToBoolean(records.Ini.ReadValue(QStringLiteral("FileExecution"), QStringLiteral("PreRunReset"), scratch,
                                            QStringLiteral("1")))
          .value_or(false);
  if (preRunReset) {
    QString reply;
    if (!carrier.Send(runpasses::AxisInitialisationText(records), reply, QString()))
      return WalkRefusal{QString(), QStringLiteral("Run start"), carrier.Reason()};
  }
  held.reset();

  QHash<QString, int> runs; // how often each command has run so far
  const int count = list->Count();
  for (int i = 1; i <= count; ++i) {
    const auto entry = list->Item(i);
    if (!entry || entry->Key == runstate::QueryKey() || !entry->Selected)
      continue;
    const auto form = formOf_(entry->Key);
    if (!form)
      continue;
    const QString source = SourceKey(entry->Key);
    const int run = ++runs[source.toLower()];
    carrier.StartEntry();
    bool retry = false;
    bool goOn = true;
    {
      // The commands' own yields would let window events reach the stand-in.
      const waiting::YieldsHeld quiet;
      goOn = runpasses::RunEntry(carrier, *form, *list, *entry, *query, false, retry);
    }
    query->SetValue(runstate::key::IgnoreQuery, false);
    if (carrier.Refused()) {
      QStringList where;
      if (run > 1)
        where.append(QStringLiteral("the %1 time it runs").arg(Ordinal(run)));
      if (const QString around = Surroundings(document_, source); !around.isEmpty())
        where.append(around);
      QString reason = carrier.Reason();
      if (!where.isEmpty())
        reason += QStringLiteral(" (") + where.join(QStringLiteral(", ")) + u')';
      return WalkRefusal{entry->Key, entry->Text, reason};
    }
    if (!goOn)
      break; // the run would end here: nothing after it is sent
    if (onProgress) {
      // Window events reach the user's own settings file.
      standIn.Suspend();
      onProgress();
      standIn.Resume();
    }
  }
  return std::nullopt;
}
