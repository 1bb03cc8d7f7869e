#pragma once
// The Z-axis calibration without its widgets: the Z correction that the
// teach tool's position on the calibration plate gives, its tolerance, and
// the heights the instrument keeps in its memory.

#include "currentrecords.h"
#include "records.h"

#include <QString>

#include <optional>

namespace calibratez {

// The difference in Z steps between where the teach tool met the plate
// (the box's number, whatever its sign, plus the plate's depth) and where
// the configured heights put it on the module `cageKind` (a module of
// another kind measures from 0). Nothing without a Z step size or when a
// number leaves 32 bits.
std::optional<qint32> MeasuredDeltaZ(const QString &zBox, const ZCalibrationRecord &z, const QString &cageKind,
                                     float zStepSize);

// Whether the correction lies within DeltaZTolerance (both in Z steps).
bool WithinTolerance(qint32 deltaZ, const ZCalibrationRecord &z);

// The refusal of a correction beyond the tolerance, both in millimetres.
QString ToleranceMessage(qint32 deltaZ, const ZCalibrationRecord &z, float zStepSize);

// The heights, the 96-channel head's and the serial-dilute heads' and tips'
// heights and every nest's slot heights, then "SET_CALIBRATION SAVE", from
// `records` (its Z calibration as the save leaves it).
QString UploadText(const CurrentRecords &records);

} // namespace calibratez
