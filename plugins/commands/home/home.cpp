#include "home.h"

#include "cmdfields.h"
#include "conversions.h"
#include "fields.h"
#include "runstate.h"

namespace home {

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
  return conv::StepRound(setup.HeadA * setup.HeadB * double(setup.SAxisFactor) + double(setup.HeadC));
}

namespace {
QString Line(const QString &text) { return text + QStringLiteral("\r\n"); }

// "MOVE S <ready>" when a head is installed and its position can be had.
QString ReadyLine(const HomeSetup &setup) {
  if (setup.HeadCaption.isEmpty())
    return {};
  const auto ready = ReadyPosition(setup);
  return ready ? Line(QStringLiteral("MOVE S ") + QString::number(*ready)) : QString();
}
} // namespace

QString Execute(CmdFields &runList, const QString &key, const HomeSetup &setup) {
  const auto entry = runList.Item(key);
  const auto pass = runstate::EndPassWithoutQueries(runList);
  if (pass != runstate::Pass::Main) {
    runstate::SetQueryValue(runList, QStringLiteral("HIDDEN:Position"), QVariant::fromValue(qint16(0)));
    return {};
  }

  QString text;
  if (!runstate::FieldIsTrue(runstate::Query(runList), QStringLiteral("HIDDEN:LowerStageLocked"))) {
    text += Line(QStringLiteral("MOVE Y ") + QString::number(setup.YLockPosition));
    text += Line(QStringLiteral("HOME Y"));
    runstate::SetQueryValue(runList, QStringLiteral("HIDDEN:LowerStageLocked"), true);
  }

  const auto ticked = [&](const char *box) { return runstate::FieldIsTrue(entry, QString::fromLatin1(box)); };
  if (ticked("chkAll")) {
    text += Line(QStringLiteral("HOME ALL"));
    text += ReadyLine(setup);
  } else {
    if (ticked("chkXAxis") && setup.HasXAxis)
      text += Line(QStringLiteral("HOME X"));
    if (ticked("chkYAxis"))
      text += Line(QStringLiteral("HOME Y"));
    if (ticked("chkZAxis"))
      text += Line(QStringLiteral("HOME Z"));
    if (ticked("chkSyringe")) {
      text += Line(QStringLiteral("HOME S"));
      text += ReadyLine(setup);
    }
    if (ticked("chkSDXAxis"))
      text += Line(QStringLiteral("HOME SD_X"));
    if (ticked("chkSDYAxis"))
      text += Line(QStringLiteral("HOME SD_Y"));
  }

  runstate::SetQueryValue(runList, QStringLiteral("HIDDEN:Volume"), QVariant::fromValue(qint16(0)));
  runstate::SetQueryValue(runList, QStringLiteral("HIDDEN:LowerStageLocked"), true);
  runstate::SetQueryValue(runList, QStringLiteral("HIDDEN:Position"), QVariant::fromValue(qint16(0)));
  return text;
}

} // namespace home
