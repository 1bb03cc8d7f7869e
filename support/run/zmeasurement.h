#pragma once
// The Z correction measured with the teach tool on the calibration plate,
// and its tolerance check; the calibration window and the Z tool share it.

#include "records.h"

#include <QString>

#include <optional>

namespace calibration {

// Where the configured heights put the plate under the teach tool of the
// module `cageKind` (a module of another kind measures from 0), where the
// tool met it (the box's number, whatever its sign, plus the plate's depth)
// and the difference, all in Z steps. Nothing without a finite Z step size
// or when a number leaves 32 bits.
struct ZDifference {
  qint32 RefSteps = 0;
  qint32 Measured = 0;
  qint32 DeltaZ = 0;
  bool operator==(const ZDifference &) const = default;
};
std::optional<ZDifference> MeasureDeltaZ(const QString &cageKind, const ZCalibrationRecord &z, float zStep,
                                         const QString &zBox);

// Whether the correction lies within the tolerance (both in Z steps; the
// tolerance itself passes).
bool DeltaZWithinTolerance(qint32 deltaZ, double tolerance);

// The message for a correction beyond the tolerance, both in millimetres;
// nothing within it.
std::optional<QString> DeltaZRefusal(qint32 deltaZ, double tolerance, float zStep);

} // namespace calibration
