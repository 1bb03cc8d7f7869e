#pragma once
// The stage XY calibration without its widgets: the reference X/Y a location
// shows, the recalculation of every stage location from its reference, and
// the text that puts the new positions into the instrument's memory.

#include "currentrecords.h"
#include "records.h"

#include <QString>

#include <optional>
#include <utility>

namespace calibratexy {

using XY = std::pair<qint32, qint32>;

// The X/Y of the reference location ([Calibration_<device>]) named `name`:
// the references are walked to the first without a name and a later one of
// the same name wins. Nothing when none bears the name.
std::optional<XY> ReferenceXY(const CurrentRecords &records, const QString &name);

// What a location shows as its reference: its own X/Y once the stage was
// calibrated, else its reference location's (nothing when it has none, and
// the boxes keep what they showed).
std::optional<XY> ShownReference(const CurrentRecords &records, const PositionRecord &location, bool calibrated);

// The taught difference: `current` less the reference X/Y of the location
// named `name`, whatever the boxes showed as reference, so a second save
// keeps an earlier calibration. Nothing when the location has no reference.
// A difference that does not fit 32 bits is 0.
std::optional<XY> TaughtDifference(const CurrentRecords &records, const QString &name, const XY &current);

// Rewrites every stage location that has a reference: a reference that
// follows the stage calibration gives its X/Y plus the difference, any other
// its own X/Y. A reference without a stage location of its name is passed
// over. Stops at the first location that cannot be written and returns its
// name.
std::optional<QString> SaveLocations(const CurrentRecords &records, const XY &difference);

// The lines that put the new positions into the instrument's memory: X and Y
// of the thirteen named locations the position section holds, the
// volume corrections every tip type names, then "SET_CALIBRATION SAVE".
QString UploadText(const CurrentRecords &records);

// The whole number of steps in a box ("1234 steps" gives 1234; halves to
// even; 0 when it is no 32-bit number).
qint32 BoxSteps(const QString &text);

} // namespace calibratexy
