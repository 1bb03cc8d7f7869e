/*
 * Turns a pump command into instrument text, one call for each pass of the run. The main pass
 * starts the pump and the fill clock; the post-query passes then judge the stored reservoir answer
 * until the stop sequence goes out. RunState ties these calls together, so the main pass has to
 * come before the post-query passes that rely on it.
 */
#include "pumpcontrol.h"

#include "cmdfields.h"
#include "currentrecords.h"
#include "fields.h"
#include "inihelper.h"
#include "iniitemindex.h"
#include "instrumenttext.h"
#include "listhelpers.h"
#include "pumprecords.h"
#include "rangerule.h"
#include "runstate.h"

namespace pumpcontrol {

namespace {
const QString kReservoirQuery = instrument::Status(QStringLiteral("RESERVOIR"));
} // namespace

qint16 PumpItem(const QString &caption) { return FindIniItemIndex(QStringLiteral("PumpControl"), caption, 0); }

QString SummaryText(const Fields &command, const QString &title) {
  return title + QStringLiteral(": ") + VariantText(command.Value(QStringLiteral("cboPump")));
}

QString Execute(CmdFields &runList, const QString &key, RunState &state) {
  const auto entry = runList.Item(key);
  const QString caption = entry ? VariantText(entry->Value(QStringLiteral("cboPump"))) : QString();
  const PumpRecord pump = ReadPumpRecord(QString::number(PumpItem(caption)), QString());
  const QString device = instrument::PumpName(pump.Number);
  const QString empty =
      IniHelper().ReadValue(QStringLiteral("Settings_PumpControl"), QStringLiteral("SensorStatusEmpty"),
                            DefaultInstrumentFile(), QStringLiteral("CLOSED"));
  switch (runstate::CurrentPass(runList)) {
  case runstate::Pass::Query: runstate::KeepQuerying(runList, false); return {};
  case runstate::Pass::PostQuery: {
    // The call after the stop sequence ends the post-querying and drops the reservoir answer, so a
    // later fill by this entry does not start from an old reply.
    if (state.StopSent) {
      runstate::KeepPostQuerying(runList, false);
      if (entry)
        runstate::ForgetAnswer(*entry, kReservoirQuery);
      return {};
    }
    const auto reply = runstate::StoredAnswer(entry.get(), kReservoirQuery);
    if (!reply)
      return instrument::Line(kReservoirQuery);
    // An unstarted clock counts as past the limit, and isValid is tested first because elapsed has
    // no meaning before a start. The limit is in seconds: with 30, the fill may go on at 29999 ms
    // and stops at 30000 ms.
    const bool withinLimit = state.FillStart.isValid() && double(state.FillStart.elapsed()) < pump.TimeLimit * 1000.0;
    // Needed on both ways out: to judge the next answer, or to reach the StopSent branch after the
    // stop.
    runstate::KeepPostQuerying(runList);
    if (reply->contains(empty) && withinLimit)
      return instrument::Line(kReservoirQuery);
    state.StopSent = true;
    return instrument::Lines()
        .Stop(device)
        .SetDirection(device, QStringLiteral("REVERSE"))
        .Start(device)
        .Status(QStringLiteral("ALL"))
        .Stop(device);
  }
  case runstate::Pass::Check: runstate::KeepPostQuerying(runList); return {};
  case runstate::Pass::Main: break;
  }

  const QString speed = entry ? VariantText(entry->Value(QStringLiteral("hsbSpeed"))) : QString();
  const QString text =
      instrument::Lines().SetSpeed(device, speed).SetDirection(device, QStringLiteral("FORWARD")).Start(device);
  // Restarts the clock and clears StopSent, so a fill finished earlier in the run does not end
  // this one at once.
  state.FillStart.start();
  state.StopSent = false;
  return text;
}

bool ValidatePumpControl(Fields &command) {
  if (RefuseUnusableNumbers(command))
    return false;
  const QString caption = VariantText(command.Value(QStringLiteral("cboPump")));
  if (PumpItem(caption) == 0) {
    command.FailText = QStringLiteral("Pump \"") + caption + QStringLiteral("\" is not configured.\r\n");
    command.Valid = false;
    return false;
  }
  command.FailText.clear();
  command.Valid = true;
  return true;
}

} // namespace pumpcontrol
