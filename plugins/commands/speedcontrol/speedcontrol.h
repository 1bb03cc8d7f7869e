#pragma once
// What a Speed Control command stores and sends: for each ticked axis a
// speed in percent of the axis's speed range, sent as "SET_SPEED <axis> <n>".

#include "currentrecords.h"

#include <QString>
#include <optional>
#include <vector>

class CmdFields;
class Fields;

namespace speedcontrol {

// One axis row of the command.
struct AxisRow {
  QString Box;        // check-box field, e.g. "chkSyringe"
  QString Slider;     // slider field, e.g. "hsbSyringe"
  QString Caption;    // caption of the check-box field ("" = the page's label)
  QString IniBox;     // [Settings_SpeedControl] key of the tick
  QString IniSpeed;   // [Settings_SpeedControl] key of the speed
  QString LineAxis;   // axis word of the instrument line
  QString QueryField; // field of "QUERY" that takes the percentage
  QString Summary;    // word of the command text
  const AxisRecord CurrentRecords::*Axis;
};

// The rows in the order the command stores its fields: S, Z, Y, X, SD_Y, SD_X.
const std::vector<AxisRow> &FieldOrder();
// The order of the instrument lines: S, Z, X, Y, SD_X, SD_Y.
const std::vector<AxisRow> &LineOrder();
// The order of the command text: S, X, Y, Z, SD_X, SD_Y.
const std::vector<AxisRow> &SummaryOrder();
// The order the defaults are written: S, Z, X, Y, SD_X, SD_Y.
const std::vector<AxisRow> &SaveOrder();

// The percentage that stands for a missing stored speed: default speed /
// highest speed x 100, whole. No value for an axis without a highest speed.
std::optional<qint32> DefaultPercent(const AxisRecord &axis);
// The speed sent for `percent` of the axis's range (highest - lowest + 1),
// whole, halves away from zero. No value for 0 % or a range too large.
std::optional<qint32> SpeedNumber(const AxisRecord &axis, double percent);

// "Speed Control: Syringe 50%,X 30" from the stored fields; the title alone
// when no axis is ticked.
QString SummaryText(const Fields &record, const QString &title);

// The instrument text of run-list entry `key` for the pass that "QUERY" asks
// for; records must be loaded.
QString Execute(CmdFields &runList, const QString &key, const CurrentRecords &records);

} // namespace speedcontrol
