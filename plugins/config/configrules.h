#pragma once
// The rules of the stage positions page that do not depend on widgets:
// which positions the list offers and which arrows may move.

#include "records.h"

#include <QString>
#include <optional>

namespace configrules {

// Whether a stored stage position is offered in the position list. The
// nests are never offered; tip racks and tip ejects only with the
// serial-dilution module in use.
bool ListsPosition(const PositionRecord &position, bool hideSerialDilution);

// The arrows (and so the axes) that may be jogged at a position.
struct ArrowStates {
  bool X = false;
  bool Y = false;
  bool SDX = false;
  bool SDY = false;
  bool Z = false;
  bool operator==(const ArrowStates &) const = default;
};
ArrowStates AllowedArrows(const QString &cageKind, const AxisRecord &x, const AxisRecord &y, const AxisRecord &sdx,
                          const AxisRecord &sdy, const AxisRecord &z, const PositionRecord &position);

// The arrow buttons of the page, by index.
enum class JogAxisName { X, Y, Z, SDX, SDY };
struct ArrowButton {
  JogAxisName Axis;
  QString Name;  // as the instrument names the axis: "X", "SD_X" ...
  int SignField; // the axis record's sign field the arrow takes (8 to 13)
};
// The arrow of button `index` (6 to 15), nothing for another index.
std::optional<ArrowButton> ArrowOf(int index);
// The sign field `field` (8 to 13) of an axis record.
qint16 AxisSign(const AxisRecord &axis, int field);

// The texts of the step and millimetre boxes ("1234 steps", "15.4 mm").
QString StepText(qint64 steps);
QString MillimetreText(float mmPerStep, double steps);

// The number at the start of a box or combo text ("1008 steps" gives 1008).
double LeadingValue(const QString &text);

// The number an instrument reply holds after its first "=" (the whole reply
// when there is none); nothing when that text does not start with a number.
std::optional<double> ReplyNumber(const QString &reply);

} // namespace configrules
