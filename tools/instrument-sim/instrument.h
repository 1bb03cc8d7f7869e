#pragma once
// The instrument itself: answers one command text at a time from its live
// state. It knows nothing of frames or timers; time comes from the clock it
// is given, so motion, pauses and recovery are worked out whenever asked.

#include "scenario.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace pellionsim {

class Instrument final {
public:
  // Milliseconds from any fixed origin; must never go backwards.
  using Clock = std::function<qint64()>;

  struct Options {
    std::optional<PauseSpec> pause;
    std::optional<CollisionSpec> collision;
    std::optional<int> motionMs;
  };

  Instrument(InstrumentSettings settings, Clock clock);

  // The reply lines to a command, without the closing "END".
  QStringList Execute(const QString &command, const Options &options = {});

  // Changes a named value of the live state ("set NAME VALUE").
  bool Apply(const QString &name, const QString &value, QString *error);

  // The live state, with every motion that has finished by now applied.
  const InstrumentSettings &State();

  // What "SET_CALIBRATION SAVE" last made permanent (the scenario's values at start).
  const QMap<QString, QString> &SavedCalibration() const { return savedCalibration_; }

  // The numbers of the pumps started and not stopped since, in order.
  QList<int> RunningPumps() const;

  static QString PositionKeyword(const QString &axis);

private:
  struct Motion {
    qint64 durationMs = 0;
    QMap<QString, qint64> targets;
    std::optional<QString> slider;
  };
  enum class Halt { None, Paused, Collided, Recovering };
  struct Pump {
    qint64 speed = 0;
    bool forward = true;
    bool running = false;
  };

  QStringList Dispatch(const QStringList &words, const QStringList &upper, int motionMs);
  QStringList Status(const QStringList &args);
  QStringList Move(const QStringList &args, int motionMs);
  QStringList Home(const QString &axis, int motionMs);
  QStringList SetSpeed(const QString &target, const QString &value);
  QStringList PumpCommand(const QString &verb, const QString &target, const QString &argument);
  QStringList Rfid(const QStringList &args);
  QStringList Calibration(const QStringList &words, const QStringList &upper);
  QStringList Resume();
  QStringList AllStatus();
  // The reservoir and wash-station sensors, with the filling reservoir and
  // the overflowing wash station of the scenario.
  QString ReservoirReading();
  QString WashStationReading() const;

  void Queue(Motion motion);
  void Settle();
  void StartPause(const PauseSpec &spec);
  void StartCollision(const CollisionSpec &spec);
  QString MotionWord();
  QString DoorReading(bool consume);
  QString ShieldReading(bool consume);
  std::optional<int> PumpNumber(const QString &name) const;
  bool AxisUsable(const QString &axis) const;
  // Whether the configuration fits `axis` to the device and module the
  // instrument reports (the serial-dilute axes only with that module, X
  // only on a device with an X axis): a move of any other is refused.
  bool FittedByConfiguration(const QString &axis) const;
  // Whether the instrument takes `target` of `axis` by the travel the
  // configuration declares for the fitted device and module: within it, or
  // at a release position of Z or S.
  bool WithinConfiguredTravel(const QString &axis, qint64 target) const;

  InstrumentSettings state_;
  Clock clock_;
  QList<Motion> motions_;
  qint64 headStartedAt_ = 0;
  Halt halt_ = Halt::None;
  QString haltWord_;
  qint64 haltedAt_ = 0;
  qint64 recoveryEndsAt_ = 0;
  int doorOpenReads_ = 0;
  int shieldOpenReads_ = 0;
  qint64 doorOpenUntil_ = -1;
  qint64 shieldOpenUntil_ = -1;
  QMap<int, Pump> pumps_;
  int reservoirReads_ = 0; // reservoir readings while the fill pump ran forward
  QMap<QString, QString> savedCalibration_;
};

} // namespace pellionsim
