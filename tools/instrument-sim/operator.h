#pragma once
// The operator at the simulated instrument (pellion-sim --operator): the
// hands that the head and tip change and the module change ask for. It
// watches the commands the instrument takes and, by the time the program
// checks, has done what was asked: tip magazine out or in, head out and a
// head from the bench in, cable unplugged and plugged, release bar down and
// up, module exchanged. README.md beside this file tells what it reacts to.

#include "instrument.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

namespace pellionsim {

// A place where the operator sees the teach tool's point touch what a
// calibration teaches: on a module of kind `mech` ("96/384" or "SD"), every
// axis named at its position (the first place that fits is the one).
struct TeachTouch {
  QString name;
  QString mech;
  QList<std::pair<QString, qint64>> at;
};

// Where the teach tool touches on the simulated instrument. Its calibration
// plate and head nests stand a little off the shipped configuration's
// values, as on a real instrument, so each calibration has something to
// teach and its checks accept what is taught (README.md tells the numbers):
// - "PLATE": the plate at stage position 2 stands 1.5 mm (300 Z steps)
//   lower than configured: the Z calibration stores Delta Z 300.
// - "STAGE2": its reference point lies 2 mm to the right (SD X) and 1 mm
//   to the back (SD Y) of the shipped reference.
// - "NEST8", "NEST12": each nest's reference point lies 3 mm to the right
//   and 2 mm to the back of its own: the serial-dilute axes' offset and
//   1 mm each way of the nest holder's.
QList<TeachTouch> DefaultTeachTouches();

struct OperatorSettings {
  // Where the default pipetting module's clamps open (the shipped
  // configuration's 96/384 module): S positions of the tip magazine clamp
  // and of the head clamp (100 steps on the blowing-out side of the clamp
  // approach at 1800), Z positions of the release bar and of the module
  // clamp's release.
  qint64 magazineReleaseS = 2400;
  qint64 headReleaseS = 1700;
  qint64 barHeightZ = 4200;
  qint64 releaseHeightZ = 3800;
  // The RFID models of the heads on the bench, taken from the front; a head
  // taken off goes to the back.
  QStringList bench{QStringLiteral("H384")};
  QList<TeachTouch> touches = DefaultTeachTouches();
};

class Operator final {
public:
  explicit Operator(OperatorSettings settings = {});

  // Before the instrument answers `command`: what the operator did while the
  // program asked for it.
  void BeforeAnswer(const QString &command, Instrument &instrument);
  // Once the instrument has answered `command` with `reply`: what the
  // operator does as the instrument moves.
  void AfterAnswer(const QString &command, const QStringList &reply, Instrument &instrument);

  const QStringList &Bench() const { return settings_.bench; }
  // What the teach tool touches where the instrument stands now (the name
  // of a TeachTouch), empty when nothing.
  QString Touching(const InstrumentSettings &state) const;

private:
  void Set(Instrument &instrument, const char *name, const QString &value);
  // Takes the head (and the tip magazine) off the module; the head goes to the bench.
  void ClearModule(Instrument &instrument);

  OperatorSettings settings_;
  QString previous_;       // the command before, without motion polls
  bool exchanged_ = false; // the module was exchanged; its bar and cable are still to do
};

} // namespace pellionsim
