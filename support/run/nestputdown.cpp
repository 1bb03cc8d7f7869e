/*
 * Adds up, in whole Z steps, the height at which a head lets go in its nest slot.
 */
#include "nestputdown.h"

#include "nestheights.h"

#include <cmath>
#include <limits>

std::optional<NestPutDown> TeachToolPutDown(const NestTypeRecord &nest, const HeadTypeRecord &head, qint32 zBase,
                                            const ZCalibrationRecord &z, const AxisRecord &zAxis, bool hasSlider) {
  if (zAxis.StepSize == 0)
    return std::nullopt;
  NestPutDown putDown;
  putDown.Slot = nestheights::SlotFor(nest, QStringLiteral("1_CH_SHORT"));
  const double step = static_cast<double>(zAxis.StepSize);
  // Each term below is rounded alone, which can differ from rounding the total: with a sign of 1,
  // terms of 10.5 and 20.5 steps give 11 + 21 = 32, not 31.
  const double down = zAxis.SignZ1;
  // std::round takes halves away from zero, as the step rounding does.
  const double sum = static_cast<double>(zBase) +
                     std::round((hasSlider ? z.NestDepth_XY_6 : z.NestDepth_Y) / step * down) +
                     std::round(static_cast<double>(putDown.Slot.Z) * down) +
                     std::round(z.HeadDepth_TeachTool_1Ch / step * down) + std::round(head.HeadValue14 * zAxis.SignZ2);
  // The sum stays a double up to this test, because casting a value outside qint32 is undefined.
  if (!std::isfinite(sum) || sum > std::numeric_limits<qint32>::max() || sum < std::numeric_limits<qint32>::min())
    return std::nullopt;
  putDown.Z = static_cast<qint32>(sum);
  return putDown;
}
