#pragma once
// What an instrument configuration says of the axes the instrument has: the
// travel of the deck axes (X, Y, SD_X, SD_Y), which the instrument refuses a
// move beyond, as a real one stops at its end switches, and which axes the
// fitted device and module carry at all. The cage-release heights of Z and
// the clamp positions of S lie outside their working travel by design, so
// those axes keep only what a scenario sets.

#include "travelrule.h"

#include <QMap>
#include <QSet>
#include <QString>

#include <optional>

namespace pellionsim {

class TravelTable final {
public:
  // The axis lines of every [Device_Type<d>_Cage<c>] section of an
  // instrument configuration's text (cage 1 the 96/384 module, cage 2 the
  // serial-dilute one), by the program's own rule (travelrule): a negative
  // limit bounds a target from below, a positive one from above, 0 bounds
  // nothing; the near limit (field 5) and the far one (field 6, or field 7
  // for X while the slider is open) both apply. The serial-dilute limits
  // are millimetres times the device's step factor
  // (SDXYEncoderMMStepFactorOn or ...Off, by SDXYEncoderStatus).
  //
  // Nothing, with the reason naming the section, axis and value, when a
  // deck axis's limit is no number of steps a motor position can hold: an
  // instrument built to such a file cannot be. A text without axis lines
  // reads as an empty table.
  static std::optional<TravelTable> Parse(const QString &iniText, QString *error);
  // The shipped configuration's table (built into the program).
  static const TravelTable &Shipped();

  // Whether any deck axis's travel was read.
  bool Empty() const { return limits_.isEmpty(); }

  // The travel of `axis` on the device whose stage word is `stage` ("XY6",
  // "Y3") with the module `mech` reports ("96/384", "SD"); X has its
  // alternative far limit while the slider is open. Nothing for an axis the
  // table does not bound.
  std::optional<travelrule::Travel> Of(const QString &stage, const QString &mech, const QString &axis,
                                       bool sliderOpen) const;

  // Whether that device with that module carries `axis` (X, Y, Z, S, SD_X,
  // SD_Y): it does when its section has a line for it. Nothing when the
  // configuration has no section for that device and module, and so says
  // nothing of its axes.
  std::optional<bool> Fits(const QString &stage, const QString &mech, const QString &axis) const;

private:
  // "<stage>|<mech>|<axis>", and "...|X|OPEN" for the open slider.
  QMap<QString, travelrule::Travel> limits_;
  // "<stage>|<mech>" -> the axes of its section's lines.
  QMap<QString, QSet<QString>> fitted_;
};

} // namespace pellionsim
