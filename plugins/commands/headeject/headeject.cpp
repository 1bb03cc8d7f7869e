#include "headeject.h"

#include "cmdfields.h"
#include "conversions.h"
#include "fields.h"
#include "headcollect/headcollect.h"
#include "rangerule.h"
#include "recordreaders.h"
#include "runstate.h"

#include <cmath>
#include <optional>

namespace headeject {

namespace {

QString Line(const QString &text) { return text + QStringLiteral("\r\n"); }
QString Num(qint64 value) { return QString::number(value); }

// The Z at which the head sits in `slot`: the Z reference with the head
// carried, down by the nest's depth and the slot's Z offset, up by the
// head's eject offset. Without a Z step size or a Z reference there is
// none, and `missing` says why.
std::optional<qint32> NestPositionZ(const CurrentRecords &records, const HeadTypeRecord &head,
                                    const NestSlotRecord &slot, bool lowerStage, QString &missing) {
  const AxisRecord &az = records.AxisZ;
  if (az.StepSize == 0 || !std::isfinite(az.StepSize)) {
    missing = QStringLiteral("no step size for the Z axis");
    return std::nullopt;
  }
  const auto reference = GetZReference(records, lowerStage, false, true);
  if (!reference) {
    missing = QStringLiteral("no Z reference");
    return std::nullopt;
  }
  const double nestDepth =
      records.Device.HasXAxis ? records.ZCalibration.NestDepth_XY_6 : records.ZCalibration.NestDepth_Y;
  const auto depth = conv::StepRound(nestDepth / double(az.StepSize) * az.SignZ1);
  const auto eject = conv::StepRound(head.HeadValue14 * az.SignZ2); // the head's eject Z offset
  const auto z = depth && eject
                     ? conv::ToInt32(double(*reference) + double(*depth) + double(slot.Z) * az.SignZ1 + double(*eject))
                     : std::nullopt;
  if (!z)
    missing = QStringLiteral("Z target out of range");
  return z;
}

} // namespace

QString Execute(CmdFields &runList, const QString &key, CurrentRecords &records, RunState &state) {
  const auto entry = runList.Item(key);
  if (!entry || !runstate::Query(runList))
    return {};
  const IniHelper &ini = records.Ini;
  const QString file = DefaultInstrumentFile();
  const NestTypeRecord nest =
      ReadNestRecord(records, runstate::QueryValue(runList, QStringLiteral("HIDDEN:Nest")).toString(), {}, {});
  QString headKey = runstate::QueryValue(runList, QStringLiteral("HIDDEN:Head")).toString();
  if (headKey.isEmpty())
    headKey = QStringLiteral("0");
  const HeadTypeRecord head = ReadHeadRecord(records, headKey, {});
  const PositionRecord position = ReadStagePosition(records, {}, nest.StagePosition, {});
  const NestSlotRecord &slot = headcollect::ChooseSlot(nest, head);
  const bool xyStage = records.Device.HasXAxis;

  QString text;
  switch (runstate::CurrentPass(runList)) {
  case runstate::Pass::Query:
    if (xyStage)
      text += Line(QStringLiteral("STATUS SLIDER"));
    text += Line(QStringLiteral("STATUS SPEED S"));
    runstate::SetQueryValue(runList, QStringLiteral("HIDDEN:GetQuery"), true);
    state.Skipped = false;
    return text;
  case runstate::Pass::PostQuery:
    // A head that was never put down is still carried.
    if (!state.Skipped)
      ini.WriteValue(QStringLiteral("HeadType"), QStringLiteral("Installed"), file, QStringLiteral("0"));
    runstate::SetQueryValue(runList, QStringLiteral("HIDDEN:PostQuery"), false);
    return {};
  case runstate::Pass::Main: break;
  }

  QString missing;
  const auto nestZ = NestPositionZ(records, head, slot, position.LowerStage, missing);
  if (!nestZ) {
    state.Skipped = true;
    return runstate::CannotComputePositions(runList, QStringLiteral("Head Eject"), missing);
  }
  if (const auto speed = conv::ToInt32(entry->Value(QStringLiteral("HIDDEN:QuerySTATUS SPEED S")).toString()))
    state.SavedSSpeed = *speed;
  text += Line(QStringLiteral("SET_SPEED S ") + Num(records.AxisS.MinSpeed));
  text += Line(QStringLiteral("MOVE Z 0"));
  if (!runstate::IsTrue(runstate::QueryValue(runList, QStringLiteral("HIDDEN:LowerStageLocked")))) {
    text += Line(QStringLiteral("MOVE Y ") + Num(records.AxisY.ParkPosition));
    text += Line(QStringLiteral("HOME Y"));
    runstate::SetQueryValue(runList, QStringLiteral("HIDDEN:LowerStageLocked"), true);
  }
  if (xyStage) {
    const QString slider = entry->Value(QStringLiteral("HIDDEN:QuerySTATUS SLIDER")).toString();
    const QString latchX = Line(QStringLiteral("MOVE X ") + Num(records.AxisX.ParkPosition));
    if (position.LowerStage && slider.contains(QStringLiteral("CLOSED")))
      text += latchX + Line(QStringLiteral("MOVE SLIDER_OPEN"));
    if (!position.LowerStage && slider.contains(QStringLiteral("OPEN")))
      text += latchX + Line(QStringLiteral("MOVE SLIDER_CLOSED"));
    text += Line(QStringLiteral("MOVE X ") + Num(position.X));
  }
  text += Line(QStringLiteral("MOVE Y ") + Num(position.Y));
  text += Line(QStringLiteral("MOVE SD_X ") + Num(qint64(position.Field5) + slot.X));
  text += Line(QStringLiteral("MOVE SD_Y ") + Num(qint64(position.Field6) + slot.Y));
  text += Line(QStringLiteral("MOVE Z ") + Num(*nestZ));
  text += Line(QStringLiteral("MOVE S ") + Num(head.HeadNumber10));
  text += Line(QStringLiteral("MOVE Z 0"));
  text += Line(QStringLiteral("MOVE S 0"));
  text += Line(QStringLiteral("SET_SPEED S ") + Num(state.SavedSSpeed));

  ini.WriteValue(QStringLiteral("HeadType"), QStringLiteral("Installed"), file, QStringLiteral("0"));
  ini.WriteValue(QStringLiteral("TipType"), QStringLiteral("Installed"), file, QStringLiteral("0"));
  records.Head = ReadHeadRecord(records, {}, {});
  records.Tip = ReadTipRecord(records, {}, {});
  runstate::SetQueryValue(runList, QStringLiteral("HIDDEN:Head"), 0);
  runstate::SetQueryValue(runList, QStringLiteral("HIDDEN:Nest"), nest.Key.toInt());
  runstate::SetQueryValue(runList, QStringLiteral("HIDDEN:NestPosition"), 0);
  runstate::SetQueryValue(runList, QStringLiteral("HIDDEN:Volume"), 0);
  return text;
}

bool ValidateFields(Fields &command, CurrentRecords &records, bool autoCorrect) {
  if (RefuseUnusableNumbers(command))
    return false;
  Q_UNUSED(autoCorrect); // a command that fails its check is never made valid
  QString cageKey = command.Value(QStringLiteral("VALIDATE:Register3")).toString();
  if (cageKey.isEmpty())
    cageKey = QStringLiteral("0");
  const CageTypeRecord cage = ReadCageRecord(records, cageKey, {});
  QString fail;
  if (cage.Kind != u"SERIALDILUTE")
    fail =
        QStringLiteral("This command cannot be used with the Pipetting Module specified in the Main Sequence command");
  command.Valid = fail.isEmpty();
  command.FailText = fail;
  return command.Valid;
}

} // namespace headeject
