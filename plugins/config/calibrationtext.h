#pragma once
// The calibration set the instrument keeps in its own memory, built from
// Pellion.ini as "SET_CALIBRATION <key> <value>" lines ending with
// "SET_CALIBRATION SAVE". Building sends nothing.

#include "currentrecords.h"
#include "records.h"
#include "recordwriters.h" // Decimal

#include <QString>
#include <functional>
#include <optional>

namespace calibration {

// The value formats of the calibration lines.
QString Whole(qint64 value);
// Rounded to a whole number, halves away from zero; nothing on overflow.
std::optional<QString> Rounded(double value);
// A literal "-" before the rounded size of the value.
std::optional<QString> Negated(double value);
// Hundredths of a millimetre, rounded.
std::optional<QString> Hundredths(double value);

// Reads a head like ReadHeadRecord and, for a serial-dilute head or the
// teach tool, leaves the axis records of the serial-dilute module (cage "2")
// in place for the conversions that follow.
HeadTypeRecord ReadHeadKeepingAxes(CurrentRecords &records, const QString &headType);

// What the boxes of the "Stage Positions" page make of a stored position:
// X and Y for a microtiter module; for a serial-dilute module the pair the
// channel text names takes the boxes' values and the other two pairs move
// by the same distance. Box numbers are in steps.
struct StepBoxes {
  double X = 0, Y = 0, SDX = 0, SDY = 0;
  QString Channels;
};
PositionRecord AdjustedPosition(PositionRecord position, const QString &cageKind, const StepBoxes &boxes);

// The whole calibration text (CR LF after every line). `status` receives the
// group texts as the groups are built.
QString BuildCalibrationText(CurrentRecords &records, const std::function<void(const QString &)> &status = {});

} // namespace calibration
