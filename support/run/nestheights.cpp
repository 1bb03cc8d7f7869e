/*
 * Works out where the head must stand to be handed over at a nest slot. StagePosition finds the
 * nest's place on the stage, SlotFor picks the slot for the head type, HeadHeightsInNest turns
 * them into two Z targets, and OverSlotLines writes the moves that bring the axes over the slot.
 * Depths are divided by the step size while slot heights and head offsets are added as steps, and
 * an unusable step size or a result beyond 32 bits gives no heights.
 */
#include "nestheights.h"

#include "instrumenttext.h"

#include "headdepth.h"
#include "recordreaders.h"

#include <cmath>
#include <limits>

namespace nestheights {

namespace {

// Has to come before each cast, since converting a double outside the qint32 range is undefined
// behaviour.
bool FitsInt32(double value) {
  return std::isfinite(value) && value <= std::numeric_limits<qint32>::max() &&
         value >= std::numeric_limits<qint32>::min();
}

} // namespace

PositionRecord StagePosition(const CurrentRecords &records, const NestTypeRecord &nest) {
  PositionRecord position = ReadStagePosition(records, QString(), nest.StagePosition, QString());
  // The search ends on the first free entry when no position bears the name:
  // that entry is no position of this nest.
  if (!IsNestPosition(nest, position))
    return PositionRecord{};
  return position;
}

bool IsNestPosition(const NestTypeRecord &nest, const PositionRecord &position) {
  // Without the first test a free entry would match a nest that names no position.
  return !position.Name.isEmpty() && position.Name == nest.StagePosition;
}

const NestSlotRecord &SlotFor(const NestTypeRecord &nest, const QString &headTypeName) {
  if (nest.Slots[0].HeadTypeName == headTypeName)
    return nest.Slots[0];
  if (nest.Slots[1].HeadTypeName == headTypeName)
    return nest.Slots[1];
  // The third slot serves any other head type, without its own name being compared.
  return nest.Slots[2];
}

std::optional<HeadHeights> HeadHeightsInNest(const CurrentRecords &records, qint32 zRef, const HeadTypeRecord &head,
                                             const NestSlotRecord &slot, HandOver handOver) {
  const AxisRecord &axis = records.AxisZ;
  const double step = static_cast<double>(axis.StepSize);
  if (step == 0 || !std::isfinite(step))
    return std::nullopt;
  const double down = axis.SignZ1;
  const double up = axis.SignZ2;
  const ZCalibrationRecord &z = records.ZCalibration;
  const double nestDepth = records.Device.HasXAxis ? z.NestDepth_XY_6 : z.NestDepth_Y;
  const double headDepth = GetHeadDepth(z, head, HeadDepthRule::InNest);
  const double offset = handOver == HandOver::Eject ? head.HeadValue14 : head.HeadValue15;

  // std::round takes halves away from zero; the last sum goes to the even
  // neighbour, as a plain conversion to a whole number does.
  const double base = static_cast<double>(zRef) + std::round(nestDepth / step * down) +
                      std::round(headDepth / step * down) + std::round(static_cast<double>(slot.Z) * down);
  if (!FitsInt32(base))
    return std::nullopt;
  // With step 0.5, SignZ1 1, SignZ2 -1, zRef 1000, depths 50 and 20, slot.Z 30 and offset 25, base
  // is 1000 + 100 + 40 + 30 = 1170, approach 1170 + 8 - 25 = 1153 and low 1153 - 8 = 1145.
  const double approach = std::nearbyint(base + 4.0 / step * down + std::round(up * offset));
  if (!FitsInt32(approach))
    return std::nullopt;
  const double low = approach + std::round(4.0 / step * up);
  if (!FitsInt32(low))
    return std::nullopt;
  return HeadHeights{static_cast<qint32>(approach), static_cast<qint32>(low)};
}

std::optional<HeadHeights> HeadHeightsInNest(const CurrentRecords &records, const PositionRecord &position,
                                             const HeadTypeRecord &head, const NestSlotRecord &slot,
                                             HandOver handOver) {
  const std::optional<qint32> zRef = GetZReference(records, position.LowerStage, true, true);
  if (!zRef)
    return std::nullopt;
  return HeadHeightsInNest(records, *zRef, head, slot, handOver);
}

QString OverSlotLines(const PositionRecord &position, const NestSlotRecord &slot, bool xyStage) {
  instrument::Lines text;
  if (xyStage)
    text.Move(QStringLiteral("X"), position.X);
  text.Move(QStringLiteral("Y"), position.Y);
  // Widened before adding, so the sum is not formed in 32 bits, where it could overflow.
  text.Move(QStringLiteral("SD_X"), qint64(position.Field5) + slot.X);
  text.Move(QStringLiteral("SD_Y"), qint64(position.Field6) + slot.Y);
  return text;
}

} // namespace nestheights
