#pragma once
// What an instrument configuration says of the axes the instrument has:
// which axes the fitted device and module carry, the travel of each (the
// instrument refuses a move beyond it, as a real one stops at its end
// switches), and the release positions of Z and S that lie beyond their
// travel by design.

#include "travelrule.h"

#include <QMap>
#include <QSet>
#include <QString>

#include <optional>

namespace pellionsim {

class TravelTable final {
public:
  // The axis lines of every [Device_Type<d>_Cage<c>] section of an
  // instrument configuration's text, read as the program reads them: the
  // keys Axis1, Axis2, ... up to the first empty one, each line from an
  // empty record, the axis named exactly (double quotes removed), a later
  // line of the same axis in place of an earlier one. Limits (fields 5, 6
  // and 7) by the program's own rule (travelrule): a negative limit bounds a
  // target from below, a positive one from above, 0 bounds nothing; the near
  // limit (field 5) and the far one (field 6, or field 7 for X while the
  // slider is open) both apply; a field the line lacks or leaves empty is 0.
  // The serial-dilute near and far limits are millimetres times the
  // device's step factor (SDXYEncoderMMStepFactorOn or ...Off, by
  // SDXYEncoderStatus). A section's module is the kind of its [CageType]
  // item (cage 1 the 96/384 module, cage 2 the serial-dilute one when the
  // item is not there), its device the [DeviceType] item's stage word.
  //
  // Nothing, with the reason naming the section, line and value at fault,
  // when a limit in any section (also one of a device or module the file
  // does not list) is written but no number of steps a motor position can
  // hold, or the step factor makes one so: an instrument built to such a
  // file cannot be. A text without axis lines reads as an empty table.
  static std::optional<TravelTable> Parse(const QString &iniText, QString *error);
  // The shipped configuration's table (built into the program).
  static const TravelTable &Shipped();

  // Whether any line of a deck axis (X, Y, SD X, SD Y) was read.
  bool Empty() const { return !deckLines_; }

  // The travel of `axis` on the device whose stage word is `stage` ("XY6",
  // "Y3") with the module `mech` reports ("96/384", "SD"); X has its
  // alternative far limit while the slider is open. Nothing for an axis the
  // table has no line of.
  std::optional<travelrule::Travel> Of(const QString &stage, const QString &mech, const QString &axis,
                                       bool sliderOpen) const;
  // The release positions of Z and S with that device and module (all 0,
  // within any travel, when the file names none).
  travelrule::ReleasePositions Release(const QString &stage, const QString &mech) const;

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
  // "<stage>|<mech>" -> the module's release positions.
  QMap<QString, travelrule::ReleasePositions> release_;
  bool deckLines_ = false;
};

} // namespace pellionsim
