/*
 * Turns a jog in millimetres into a target in whole steps, or into nothing when the axis may not
 * go there. JogTarget adds the converted step to the current position, rounds the sum and passes
 * it through WithinLimits, with limits a caller can take from AxisJogLimits.
 */
#include "jogrule.h"

#include "conversions.h"

#include <cmath>

JogLimits AxisJogLimits(const AxisRecord &axis, bool alternateFar) {
  return {alternateFar ? axis.TravelLimitBAlt : axis.TravelLimitB, axis.TravelLimitA};
}

bool WithinLimits(qint32 value, const JogLimits &limits) {
  // With Far -5000 and Near 100, -5000 to 100 pass, both ends included.
  if (limits.Far >= 0 ? value > limits.Far : value < limits.Far)
    return false;
  if (limits.Near < 0 && value < limits.Near)
    return false;
  if (limits.Near > 0 && value > limits.Near)
    return false;
  return true;
}

std::optional<qint32> JogTarget(const AxisRecord &axis, double current, double stepMM, qint16 sign,
                                const JogLimits &limits, JogPrecision precision) {
  if (!axis.Loaded || axis.StepSize == 0)
    return std::nullopt;
  double sum = 0;
  if (precision == JogPrecision::Single) {
    // Every term in single precision: 0.1 mm at 0.0125 mm per step is 8
    // steps, not 7.99999.
    const float move = static_cast<float>(sign) * static_cast<float>(stepMM) / axis.StepSize;
    sum = static_cast<double>(static_cast<float>(current) + move);
  } else {
    sum = current + static_cast<double>(sign) * stepMM / static_cast<double>(axis.StepSize);
  }
  // An infinite or NaN sum has no whole step to round to.
  if (!std::isfinite(sum))
    return std::nullopt;
  const std::optional<qint32> target = conv::StepRound(sum);
  if (!target || !WithinLimits(*target, limits))
    return std::nullopt;
  return target;
}
