#pragma once
// The travel of the deck axes (X, Y, SD_X, SD_Y) as an instrument
// configuration declares it: the instrument refuses a move beyond it, as a
// real one stops at its end switches. The cage-release heights of Z and the
// clamp positions of S lie outside their working travel by design, so those
// axes keep only what a scenario sets.

#include <QMap>
#include <QString>

#include <optional>

namespace pellionsim {

struct Travel {
  std::optional<qint64> minimum;
  std::optional<qint64> maximum;

  bool Allows(qint64 target) const { return !(minimum && target < *minimum) && !(maximum && target > *maximum); }
};

class TravelTable final {
public:
  // The axis lines of every [Device_Type<d>_Cage<c>] section of an
  // instrument configuration's text. A far limit of 0 or more bounds a
  // target from above, a negative one from below; the near limit likewise,
  // except that 0 sets no bound. The serial-dilute limits are millimetres
  // times the device's step factor (SDXYEncoderMMStepFactorOn or ...Off, by
  // SDXYEncoderStatus). Nothing, with the reason, when no axis line reads.
  static std::optional<TravelTable> Parse(const QString &iniText, QString *error);
  // The shipped configuration's table (built into the program).
  static const TravelTable &Shipped();

  // The travel of `axis` on the device whose stage word is `stage` ("XY6",
  // "Y3") with the module `mech` reports ("96/384", "SD"); X has its
  // alternative far limit while the slider is open. Nothing for an axis the
  // table does not bound.
  std::optional<Travel> Of(const QString &stage, const QString &mech, const QString &axis, bool sliderOpen) const;

private:
  // "<stage>|<cage>|<axis>", and "...|X|OPEN" for the open slider.
  QMap<QString, Travel> limits_;
};

} // namespace pellionsim
