#include "instrumenttext.h"

namespace instrument {

QString Line(const QString &text) { return text + QStringLiteral("\r\n"); }
QString Line(const QString &verb, qint64 value) { return Line(verb + u' ' + QString::number(value)); }

QString PumpName(qint64 number) { return QStringLiteral("PUMP_") + QString::number(number); }

Lines &Lines::Add(const QString &line) {
  text_ += Line(line);
  return *this;
}

Lines &Lines::Append(const QString &lines) {
  text_ += lines;
  return *this;
}

Lines &Lines::Move(const QString &axis, qint64 steps) {
  return Add(QStringLiteral("MOVE ") + axis + u' ' + QString::number(steps));
}

Lines &Lines::Move(const QString &axis, std::optional<qint32> steps) {
  return steps ? Move(axis, qint64(*steps)) : *this;
}

Lines &Lines::MoveTo(const QString &target) { return Add(QStringLiteral("MOVE ") + target); }
Lines &Lines::Home(const QString &axis) { return Add(QStringLiteral("HOME ") + axis); }
Lines &Lines::SetSpeed(const QString &axis, qint64 speed) { return SetSpeed(axis, QString::number(speed)); }
Lines &Lines::SetSpeed(const QString &axis, const QString &speed) {
  return Add(QStringLiteral("SET_SPEED ") + axis + u' ' + speed);
}
Lines &Lines::Status(const QString &what) { return Add(QStringLiteral("STATUS ") + what); }
Lines &Lines::Position(const QString &axis) { return Add(QStringLiteral("POS ") + axis); }
Lines &Lines::SetDirection(const QString &device, const QString &direction) {
  return Add(QStringLiteral("SET_DIR ") + device + u' ' + direction);
}
Lines &Lines::Start(const QString &device) { return Add(QStringLiteral("START ") + device); }
Lines &Lines::Stop(const QString &device) { return Add(QStringLiteral("STOP ") + device); }
Lines &Lines::Pause(const QString &seconds) { return Add(QStringLiteral("INTERNAL_PAUSE,") + seconds); }

} // namespace instrument
