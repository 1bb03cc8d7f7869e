#include "instrumenttext.h"

namespace instrument {

QString Line(const QString &text) { return text + QStringLiteral("\r\n"); }
QString Line(const QString &verb, qint64 value) { return Line(verb + u' ' + QString::number(value)); }

QString PumpName(qint64 number) { return QStringLiteral("PUMP_") + QString::number(number); }

QString Move(const QString &axis, qint64 steps) { return Move(axis, QString::number(steps)); }
QString Move(const QString &axis, const QString &steps) { return QStringLiteral("MOVE ") + axis + u' ' + steps; }
QString MoveTo(const QString &target) { return QStringLiteral("MOVE ") + target; }
QString Home(const QString &axis) { return QStringLiteral("HOME ") + axis; }
QString SetSpeed(const QString &axis, const QString &speed) {
  return QStringLiteral("SET_SPEED ") + axis + u' ' + speed;
}
QString Status(const QString &what) { return QStringLiteral("STATUS ") + what; }
QString Position(const QString &axis) { return QStringLiteral("POS ") + axis; }
QString SetDirection(const QString &device, const QString &direction) {
  return QStringLiteral("SET_DIR ") + device + u' ' + direction;
}
QString Start(const QString &device) { return QStringLiteral("START ") + device; }
QString Stop(const QString &device) { return QStringLiteral("STOP ") + device; }
QString Pause(const QString &seconds) { return QStringLiteral("INTERNAL_PAUSE,") + seconds; }
QString SetCalibration(const QString &key, const QString &value) {
  return QStringLiteral("SET_CALIBRATION ") + key + u' ' + value;
}
QString SaveCalibration() { return QStringLiteral("SET_CALIBRATION SAVE"); }
QString GetCalibration(const QString &key) { return QStringLiteral("GET_CALIBRATION ") + key; }
QString End() { return QStringLiteral("END"); }
QString Rfid(const QString &what) { return QStringLiteral("RFID ") + what; }
QString Revision() { return QStringLiteral("REV"); }
QString StageStatus() { return QStringLiteral("STATUS_STAGE"); }
QString MechStatus() { return QStringLiteral("STATUS_MECH"); }

Lines &Lines::Add(const QString &line) {
  text_ += Line(line);
  return *this;
}

Lines &Lines::Append(const QString &lines) {
  text_ += lines;
  return *this;
}

Lines &Lines::Move(const QString &axis, qint64 steps) { return Add(instrument::Move(axis, steps)); }
Lines &Lines::Move(const QString &axis, const QString &steps) { return Add(instrument::Move(axis, steps)); }

Lines &Lines::Move(const QString &axis, std::optional<qint32> steps) {
  return steps ? Move(axis, qint64(*steps)) : *this;
}

Lines &Lines::MoveTo(const QString &target) { return Add(instrument::MoveTo(target)); }
Lines &Lines::Home(const QString &axis) { return Add(instrument::Home(axis)); }
Lines &Lines::SetSpeed(const QString &axis, qint64 speed) { return SetSpeed(axis, QString::number(speed)); }
Lines &Lines::SetSpeed(const QString &axis, const QString &speed) { return Add(instrument::SetSpeed(axis, speed)); }
Lines &Lines::Status(const QString &what) { return Add(instrument::Status(what)); }
Lines &Lines::Position(const QString &axis) { return Add(instrument::Position(axis)); }
Lines &Lines::SetDirection(const QString &device, const QString &direction) {
  return Add(instrument::SetDirection(device, direction));
}
Lines &Lines::Start(const QString &device) { return Add(instrument::Start(device)); }
Lines &Lines::Stop(const QString &device) { return Add(instrument::Stop(device)); }
Lines &Lines::Pause(const QString &seconds) { return Add(instrument::Pause(seconds)); }
Lines &Lines::SetCalibration(const QString &key, const QString &value) {
  return Add(instrument::SetCalibration(key, value));
}
Lines &Lines::SaveCalibration() { return Add(instrument::SaveCalibration()); }
Lines &Lines::End() { return Add(instrument::End()); }
Lines &Lines::Rfid(const QString &what) { return Add(instrument::Rfid(what)); }

} // namespace instrument
