/*
 * Puts instrument lines together as text, on two levels. The free functions mostly give one
 * instruction without its line end; the two forms of Line close theirs with CR LF. The members of
 * Lines append to one growing string: most hand an instruction to Add, while moves with a numeric
 * target take a shorter way through AppendMove, and both ways must keep giving the same text. The
 * building members return the object itself, so calls can be chained in the order the lines are to
 * be sent. Words go in as given, so the caller answers for their spelling.
 */
#include "instrumenttext.h"

// Every command builds its lines from these, several for each entry of a
// run: each text is put together in one piece (QStringBuilder's %).
#include <QStringBuilder>

#include <charconv>

namespace instrument {

QString Line(const QString &text) { return text % QLatin1String("\r\n"); }
// Verb "MOVE Z" and value 120 become "MOVE Z 120" and CR LF; a negative value keeps its minus
// sign.
QString Line(const QString &verb, qint64 value) {
  return verb % QChar(u' ') % QString::number(value) % QLatin1String("\r\n");
}

QString PumpName(qint64 number) { return QLatin1String("PUMP_") % QString::number(number); }

// QString::number follows no locale, so 12000 stays "12000" whatever the operator's language.
QString Move(const QString &axis, qint64 steps) { return Move(axis, QString::number(steps)); }
QString Move(const QString &axis, const QString &steps) { return QLatin1String("MOVE ") % axis % QChar(u' ') % steps; }
QString MoveTo(const QString &target) { return QLatin1String("MOVE ") % target; }
QString Home(const QString &axis) { return QLatin1String("HOME ") % axis; }
QString SetSpeed(const QString &axis, const QString &speed) {
  return QLatin1String("SET_SPEED ") % axis % QChar(u' ') % speed;
}
QString Status(const QString &what) { return QLatin1String("STATUS ") % what; }
QString Position(const QString &axis) { return QLatin1String("POS ") % axis; }
QString SetDirection(const QString &device, const QString &direction) {
  return QLatin1String("SET_DIR ") % device % QChar(u' ') % direction;
}
QString Start(const QString &device) { return QLatin1String("START ") % device; }
QString Stop(const QString &device) { return QLatin1String("STOP ") % device; }
// Joined by a comma, not by a blank as the other instructions are.
QString Pause(const QString &seconds) { return QLatin1String("INTERNAL_PAUSE,") % seconds; }
QString SetCalibration(const QString &key, const QString &value) {
  return QLatin1String("SET_CALIBRATION ") % key % QChar(u' ') % value;
}
QString SaveCalibration() { return QStringLiteral("SET_CALIBRATION SAVE"); }
QString GetCalibration(const QString &key) { return QLatin1String("GET_CALIBRATION ") % key; }
QString End() { return QStringLiteral("END"); }
QString Rfid(const QString &what) { return QLatin1String("RFID ") % what; }
QString Revision() { return QStringLiteral("REV"); }
QString StageStatus() { return QStringLiteral("STATUS_STAGE"); }
QString MechStatus() { return QStringLiteral("STATUS_MECH"); }

// Adds the line end itself: text that already ends in CR LF belongs in Append, or an empty line
// would follow it.
Lines &Lines::Add(const QString &line) {
  text_ += line % QLatin1String("\r\n");
  return *this;
}

// Adds no line end, so a last line lacking its CR LF would run into whatever is added next.
Lines &Lines::Append(const QString &lines) {
  text_ += lines;
  return *this;
}

namespace {
// "MOVE <axis> <steps>\r\n" written onto `text` in place; the steps as
// QString::number writes them.
template <class Axis> void AppendMove(QString &text, const Axis &axis, qint64 steps) {
  // The longest qint64, -9223372036854775808, takes 20 characters, so to_chars always has room
  // here.
  char digits[24];
  const auto written = std::to_chars(digits, digits + sizeof digits, steps);
  text += QLatin1String("MOVE ");
  text += axis;
  text += QChar(u' ');
  // to_chars writes no terminating zero, so the length has to be passed.
  text += QLatin1String(digits, written.ptr - digits);
  text += QLatin1String("\r\n");
}
} // namespace

Lines &Lines::Move(const QString &axis, qint64 steps) {
  AppendMove(text_, axis, steps);
  return *this;
}
// The qualified name is needed: inside the class a plain Move finds the members, not the free
// function that builds the instruction.
Lines &Lines::Move(const QString &axis, const QString &steps) { return Add(instrument::Move(axis, steps)); }

// An empty optional leaves the text untouched and the chain goes on; a target of 0 is a value and
// is written.
Lines &Lines::Move(const QString &axis, std::optional<qint32> steps) {
  return steps ? Move(axis, qint64(*steps)) : *this;
}

Lines &Lines::Move(const char *axis, qint64 steps) {
  AppendMove(text_, QLatin1String(axis), steps);
  return *this;
}
Lines &Lines::Move(const char *axis, std::optional<qint32> steps) { return steps ? Move(axis, qint64(*steps)) : *this; }
Lines &Lines::Move(const char *axis, const QString &steps) { return Move(QString::fromLatin1(axis), steps); }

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
