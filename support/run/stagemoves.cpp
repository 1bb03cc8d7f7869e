/*
 * Builds stage-preparation lines and picks the well of a pass. The lock state lives in the run
 * list's state and spans calls: LowerStageLockLines only reads it, and LockLowerStage sets it. The
 * slider lines depend on an answer stored earlier, so the status query must precede them.
 */
#include "stagemoves.h"

#include "fields.h"
#include "instrumenttext.h"
#include "runstate.h"

namespace stagemoves {

QString LowerStageLockLines(const CmdFields &runList, const CurrentRecords &installed, bool liftFirst) {
  if (runstate::LowerStageLocked(runList))
    return {};
  instrument::Lines text;
  if (liftFirst)
    text.Move(QStringLiteral("Z"), 0);
  text.Move(QStringLiteral("Y"), installed.AxisY.ParkPosition).Home(QStringLiteral("Y"));
  return text;
}

QString LockLowerStage(const CmdFields &runList, const CurrentRecords &installed, bool liftFirst) {
  const QString text = LowerStageLockLines(runList, installed, liftFirst);
  // Unlocked, the lines hold at least the Y move, so an empty text means the stage was locked
  // already and needs no second mark.
  if (!text.isEmpty())
    runstate::SetLowerStageLocked(runList, true);
  return text;
}

QString LatchSlider(const Fields *entry, const CurrentRecords &installed, bool lowerStage) {
  if (!installed.Device.HasXAxis)
    return {};
  const QString slider = runstate::Answer(entry, instrument::Status(QStringLiteral("SLIDER"))).toString();
  instrument::Lines text;
  const auto latch = [&](const char *target) {
    text.Move(QStringLiteral("X"), installed.AxisX.ParkPosition).MoveTo(QString::fromLatin1(target));
  };
  // A missing reply matches neither word, so the slider is left as it is.
  if (lowerStage && slider.contains(QStringLiteral("CLOSED")))
    latch("SLIDER_OPEN");
  if (!lowerStage && slider.contains(QStringLiteral("OPEN")))
    latch("SLIDER_CLOSED");
  return text;
}

QString WellOfPass(const Fields &entry, bool testMode) {
  // The index counts from 1: in "A1,,C1" index 3 gives C1, while 2 (empty) and 4 (past the end)
  // give A1.
  const int index = testMode ? 1 : entry.Value(QStringLiteral("CurrentIndex")).toInt();
  const QStringList parts = entry.Value(QStringLiteral("SequenceList")).toString().split(u',');
  QString well = index >= 1 && index <= parts.size() ? parts.at(index - 1) : QString();
  if (well.isEmpty())
    well = parts.value(0);
  return well;
}

} // namespace stagemoves
