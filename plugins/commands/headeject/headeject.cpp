/*
 * Turns one pass of a head eject into instrument text. The query pass asks for the S speed, and
 * for the slider where there is an X axis; the main pass uses the answers, moves over the slot,
 * lowers the head and drives S to release it. The nest and head come from the run list's query
 * values, not from the command's own fields. The main pass also records that nothing is carried,
 * unless no Z target could be had: then Skipped keeps the post-query pass from recording it
 * either.
 */
#include "headeject.h"

#include "cmdfields.h"
#include "conversions.h"
#include "fields.h"
#include "headcollect/headcollect.h"
#include "instrumenttext.h"
#include "nestheights.h"
#include "rangerule.h"
#include "recordreaders.h"
#include "runstate.h"
#include "stagemoves.h"

#include <cmath>
#include <optional>

namespace headeject {

namespace {

// The Z at which the head sits in `slot`: the Z reference with the head
// carried, down by the nest's depth and the slot's Z offset, up by the
// head's eject offset. Without a Z step size or a Z reference there is
// none, and `missing` says why.
std::optional<qint32> NestPositionZ(const CurrentRecords &records, const HeadTypeRecord &head,
                                    const NestSlotRecord &slot, bool lowerStage, QString &missing) {
  const AxisRecord &az = records.AxisZ;
  // The nest depth is divided by the step size below, so zero, infinity and NaN are turned away
  // first.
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
  // Only the depth needs converting to steps; the slot and eject offsets are used as steps
  // already. With reference 1000, depth 50, step size 0.5, SignZ1 -1, SignZ2 1, slot Z 20 and
  // eject offset 30, the sum is 1000 - 100 - 20 + 30 = 910.
  const auto depth = conv::StepRound(nestDepth / double(az.StepSize) * az.SignZ1);
  const auto eject = conv::StepRound(head.HeadValue14 * az.SignZ2); // the head's eject Z offset
  // A part that could not be rounded into range leaves no Z at all, rather than counting as 0.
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
      ReadNestRecord(records, runstate::QueryValue(runList, runstate::key::Nest).toString(), {}, {});
  QString headKey = runstate::QueryValue(runList, runstate::key::Head).toString();
  if (headKey.isEmpty())
    headKey = QStringLiteral("0");
  const HeadTypeRecord head = ReadHeadRecord(records, headKey, {});
  const std::optional<PositionRecord> nestPosition = NestStagePosition(records, nest);
  // The default record only stands in until the check on missing below; no move is built from it.
  const PositionRecord position = nestPosition.value_or(PositionRecord());
  const NestSlotRecord &slot = nestheights::SlotFor(nest, head);
  const bool xyStage = records.Device.HasXAxis;

  const runstate::Pass pass = runstate::CurrentPass(runList);
  if (pass == runstate::Pass::Query) {
    instrument::Lines text;
    if (xyStage)
      text.Status(QStringLiteral("SLIDER"));
    text.Status(QStringLiteral("SPEED S"));
    runstate::KeepQuerying(runList);
    // Cleared at the start of a run, since state outlives it and an earlier skip would otherwise
    // hold back the post-query pass.
    state.Skipped = false;
    return text;
  }
  if (pass == runstate::Pass::PostQuery) {
    // A head that was never put down is still carried.
    if (!state.Skipped)
      ini.WriteValue(QStringLiteral("HeadType"), QStringLiteral("Installed"), file, QStringLiteral("0"));
    runstate::KeepPostQuerying(runList, false);
    return {};
  }

  QString missing;
  // Without the nest's position the head would be put down at X 0, Y 0.
  if (!nestPosition)
    missing =
        nest.Caption.isEmpty() ? QStringLiteral("no head nest in use") : MissingPositionReason(nest.StagePosition);
  // NestPositionZ fills in missing when it fails, so an empty nestZ comes with a reason in either
  // case.
  const auto nestZ =
      missing.isEmpty() ? NestPositionZ(records, head, slot, position.LowerStage, missing) : std::nullopt;
  // Returns ahead of the ini and query writes, so the head still counts as carried.
  if (!nestZ) {
    state.Skipped = true;
    return runstate::CannotComputePositions(runList, QStringLiteral("Head Eject"), missing);
  }
  // When the answer gives no number, the speed saved before is kept.
  if (const auto speed =
          conv::ToInt32(runstate::Answer(entry.get(), instrument::Status(QStringLiteral("SPEED S"))).toString()))
    state.SavedSSpeed = *speed;
  instrument::Lines text;
  // Z goes to 0 before the stage moves, so that the head is not carried sideways while lowered.
  text.SetSpeed(QStringLiteral("S"), records.AxisS.MinSpeed).Move(QStringLiteral("Z"), 0);
  text.Append(stagemoves::LockLowerStage(runList, records, false));
  if (xyStage)
    text.Append(stagemoves::LatchSlider(entry.get(), records, position.LowerStage));
  text.Append(nestheights::OverSlotLines(position, slot, xyStage));
  text.Move(QStringLiteral("Z"), *nestZ);
  // S makes its stroke at minimum speed while the head sits in the slot. Z must rise before S
  // returns to 0, and the reported speed is given back only after both S moves.
  text.Move(QStringLiteral("S"), head.HeadNumber10);
  text.Move(QStringLiteral("Z"), 0).Move(QStringLiteral("S"), 0);
  text.SetSpeed(QStringLiteral("S"), state.SavedSSpeed);

  ini.WriteValue(QStringLiteral("HeadType"), QStringLiteral("Installed"), file, QStringLiteral("0"));
  ini.WriteValue(QStringLiteral("TipType"), QStringLiteral("Installed"), file, QStringLiteral("0"));
  // What is carried is held in the ini file, the caller's records and the query values, and all
  // three have to agree. The nest key stays in the query values, while the head and the slot go to
  // 0.
  records.Head = ReadHeadRecord(records, {}, {});
  records.Tip = ReadTipRecord(records, {}, {});
  runstate::SetQueryValue(runList, runstate::key::Head, 0);
  runstate::SetQueryValue(runList, runstate::key::Nest, nest.Key.toInt());
  runstate::SetQueryValue(runList, runstate::key::NestPosition, 0);
  runstate::SetVolumeHeld(runList, 0);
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
  // An exact, case-sensitive match. The nest is not checked here; a position that cannot be had
  // shows up only in the main pass of Execute.
  if (cage.Kind != u"SERIALDILUTE")
    fail =
        QStringLiteral("This command cannot be used with the Pipetting Module specified in the Main Sequence command");
  command.Valid = fail.isEmpty();
  command.FailText = fail;
  return command.Valid;
}

} // namespace headeject
