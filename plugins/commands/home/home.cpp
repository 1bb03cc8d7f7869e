/*
 * Turns a Home command into instrument text and updates the run state to match. The caller reduces
 * the installed records to a HomeSetup; Execute then combines it with the ticked boxes of the
 * run-list entry. Only the main pass yields text, and it locks the lower stage before the chosen
 * axes are homed.
 */
#include "home.h"

#include "cmdfields.h"
#include "conversions.h"
#include "fields.h"
#include "instrumenttext.h"
#include "runstate.h"

namespace home {

// The order matters to callers: the page drops the first key to reach the single axes.
const QStringList &AxisBoxKeys() {
  static const QStringList keys = {QStringLiteral("chkAll"),     QStringLiteral("chkXAxis"),
                                   QStringLiteral("chkYAxis"),   QStringLiteral("chkZAxis"),
                                   QStringLiteral("chkSyringe"), QStringLiteral("chkSDXAxis"),
                                   QStringLiteral("chkSDYAxis")};
  return keys;
}

HomeSetup SetupFrom(const CurrentRecords &records) {
  HomeSetup setup;
  setup.HasXAxis = records.Device.HasXAxis;
  setup.YLockPosition = records.AxisY.ParkPosition;
  setup.SAxisFactor = records.AxisS.SignZ1;
  setup.HeadCaption = records.Head.Caption;
  setup.HeadA = records.Head.SStartVolume;
  setup.HeadB = records.Head.VolumeFactor;
  setup.HeadC = records.Head.SStartBase;
  return setup;
}

std::optional<qint32> ReadyPosition(const HomeSetup &setup) {
  // With HeadA 10, HeadB 2.5, factor -1 and HeadC 100 the result is 10 x 2.5 x -1 + 100 = 75.
  return conv::StepRound(setup.HeadA * setup.HeadB * double(setup.SAxisFactor) + double(setup.HeadC));
}

namespace {
// "MOVE S <ready>" when a head is installed and its position can be had.
QString ReadyLine(const HomeSetup &setup) {
  if (setup.HeadCaption.isEmpty())
    return {};
  const auto ready = ReadyPosition(setup);
  // A position that does not fit gives an empty line, so the homing text goes out without a move
  // after it.
  return ready ? instrument::Lines().Move(QStringLiteral("S"), *ready).Text() : QString();
}
} // namespace

QString Execute(CmdFields &runList, const QString &key, const HomeSetup &setup) {
  const auto entry = runList.Item(key);
  const auto pass = runstate::EndPassWithoutQueries(runList);
  // Outside the main pass the position is reset and no text is returned; the stage lock and held
  // volume stay untouched.
  if (pass != runstate::Pass::Main) {
    runstate::SetQueryValue(runList, runstate::key::Position, QVariant::fromValue(qint16(0)));
    return {};
  }

  instrument::Lines text;
  // With the stage unlocked, YLockPosition 1200, "All" ticked and a ready position of 75, the text
  // is: move Y to 1200, home Y, home ALL, move S to 75.
  if (!runstate::LowerStageLocked(runList))
    text.Move(QStringLiteral("Y"), setup.YLockPosition).Home(QStringLiteral("Y"));

  const auto ticked = [&](const char *box) { return runstate::FieldIsTrue(entry, QString::fromLatin1(box)); };
  // "All" wins over single ticks, which the page leaves stored beneath it.
  if (ticked("chkAll")) {
    text.Home(QStringLiteral("ALL")).Append(ReadyLine(setup));
  } else {
    // The device is asked again here because a stored X tick can remain on a device without that
    // axis.
    if (ticked("chkXAxis") && setup.HasXAxis)
      text.Home(QStringLiteral("X"));
    if (ticked("chkYAxis"))
      text.Home(QStringLiteral("Y"));
    if (ticked("chkZAxis"))
      text.Home(QStringLiteral("Z"));
    if (ticked("chkSyringe"))
      text.Home(QStringLiteral("S")).Append(ReadyLine(setup));
    if (ticked("chkSDXAxis"))
      text.Home(QStringLiteral("SD_X"));
    if (ticked("chkSDYAxis"))
      text.Home(QStringLiteral("SD_Y"));
  }

  runstate::SetVolumeHeld(runList, QVariant::fromValue(qint16(0)));
  // Later commands in the run see the stage as locked and leave out the Y lock.
  runstate::SetLowerStageLocked(runList, true);
  runstate::SetQueryValue(runList, runstate::key::Position, QVariant::fromValue(qint16(0)));
  return text;
}

} // namespace home
