#pragma once
// Where a jog of one axis lands and whether the axis may go there: the rule
// of every page that moves an axis by a step chosen in millimetres.

#include "records.h"

#include <optional>

// The arithmetic of the step: the stage and serial-dilute axes work in
// single precision, as their boxes and records hold the values; the syringe
// axis in double precision.
enum class JogPrecision { Single, Double };

// The travel limits of one axis, in steps. The far limit refuses values
// above it when it is 0 or more and values below it when it is negative; the
// near limit refuses values below it when negative, above it when positive,
// and nothing when 0.
struct JogLimits {
  qint32 Far = 0;
  qint32 Near = 0;
};

// The limits of `axis`: TravelLimitB (TravelLimitBAlt when `alternateFar`,
// as for X at the lower stage height) and TravelLimitA.
JogLimits AxisJogLimits(const AxisRecord &axis, bool alternateFar = false);

bool WithinLimits(qint32 value, const JogLimits &limits);

// The new position of an axis at `current` steps moved by sign x stepMM
// millimetres: current + sign x stepMM / StepSize, rounded to whole steps
// with halves away from zero, when the axis may go there. Nothing when the
// axis has no line (or no step size), when the result is no 32-bit number of
// steps, or when it lies beyond `limits`: the caller then sends nothing.
std::optional<qint32> JogTarget(const AxisRecord &axis, double current, double stepMM, qint16 sign,
                                const JogLimits &limits, JogPrecision precision);
