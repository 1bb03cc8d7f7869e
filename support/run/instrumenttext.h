#pragma once
// The one builder of instrument text. Every command, the run engine and the
// configuration window spell their lines through it: one line per
// instruction, each ended by CR LF, in the words the instrument knows
// ("MOVE Z 120", "HOME Y", "SET_SPEED S 400", "STATUS SLIDER", "POS X",
// "STOP PUMP_1", "INTERNAL_PAUSE,2").

#include <QString>
#include <QStringView>
#include <QtGlobal>
#include <optional>

namespace instrument {

// One line of instrument text: `text` ended by CR LF.
QString Line(const QString &text);
// "<verb> <value>" as one line.
QString Line(const QString &verb, qint64 value);

// The name of pump `number` as the instrument knows it ("PUMP_1").
QString PumpName(qint64 number);

// One instruction on its own, without a line end: the form in which a
// question or a single instruction is sent by itself and in which a run
// keeps its answer. `Lines` ends each of these with CR LF.
QString Move(const QString &axis, qint64 steps);
QString Move(const QString &axis, const QString &steps);
QString MoveTo(const QString &target);
QString Home(const QString &axis);
QString SetSpeed(const QString &axis, const QString &speed);
QString Status(const QString &what);
QString Position(const QString &axis);
QString SetDirection(const QString &device, const QString &direction);
QString Start(const QString &device);
QString Stop(const QString &device);
QString Pause(const QString &seconds);
QString SetCalibration(const QString &key, const QString &value);
// "SET_CALIBRATION SAVE": the values sent so far are kept by the instrument.
QString SaveCalibration();
// "GET_CALIBRATION <key>": the value the instrument keeps.
QString GetCalibration(const QString &key);
// "END": the last line of a block the instrument keeps and runs itself.
QString End();
// "RFID <what>": the head-tag reader ("RFID ON", "RFID READ_PERSISTENT").
QString Rfid(const QString &what);
// The instrument's own questions named by one word: "REV" (its firmware),
// "STATUS_STAGE" and "STATUS_MECH".
QString Revision();
QString StageStatus();
QString MechStatus();

class Lines final {
public:
  Lines() = default;

  // Any line as it is.
  Lines &Add(const QString &line);
  // Text of lines already ended.
  Lines &Append(const QString &lines);
  // "MOVE <axis> <steps>"; with no target, nothing.
  Lines &Move(const QString &axis, qint64 steps);
  Lines &Move(const QString &axis, std::optional<qint32> steps);
  // A target already written as text (a number the operator typed).
  Lines &Move(const QString &axis, const QString &steps);
  // The same with the axis named by a Latin-1 literal ("Z"), written into
  // the text without a string made of it: every pass of every liquid
  // command writes many such lines.
  Lines &Move(const char *axis, qint64 steps);
  Lines &Move(const char *axis, std::optional<qint32> steps);
  Lines &Move(const char *axis, const QString &steps);
  // "MOVE <target>": a named movement such as SLIDER_OPEN.
  Lines &MoveTo(const QString &target);
  // "HOME <axis>".
  Lines &Home(const QString &axis);
  // "SET_SPEED <axis or device> <speed>".
  Lines &SetSpeed(const QString &axis, qint64 speed);
  Lines &SetSpeed(const QString &axis, const QString &speed);
  // "STATUS <what>" and "POS <axis>": questions whose answers the run keeps.
  Lines &Status(const QString &what);
  Lines &Position(const QString &axis);
  // Pumps: "SET_DIR <pump> <direction>", "START <pump>", "STOP <pump>".
  Lines &SetDirection(const QString &device, const QString &direction);
  Lines &Start(const QString &device);
  Lines &Stop(const QString &device);
  // "INTERNAL_PAUSE,<seconds>": a pause the instrument times itself.
  Lines &Pause(const QString &seconds);
  // "SET_CALIBRATION <key> <value>": one value the instrument stores.
  Lines &SetCalibration(const QString &key, const QString &value);
  Lines &SaveCalibration();
  // "END".
  Lines &End();
  // "RFID <what>".
  Lines &Rfid(const QString &what);

  const QString &Text() const { return text_; }
  operator const QString &() const { return text_; }
  bool IsEmpty() const { return text_.isEmpty(); }

private:
  QString text_;
};

// Calls `each` with every line of `text`, a view of it without its CR LF,
// leaving out empty lines; stops, and gives false, at the first call that
// gives false. Every line a run sends and every answer it stores goes
// through here: a line is found by its line feed, which a search for a
// single character finds at once.
template <class Each> bool EachLine(QStringView text, Each &&each) {
  qsizetype from = 0;
  for (qsizetype at = text.indexOf(u'\n'); at >= 0; at = text.indexOf(u'\n', at + 1)) {
    if (at == 0 || text[at - 1] != u'\r')
      continue; // a line ends only at CR LF
    if (at - 1 > from && !each(text.sliced(from, at - 1 - from)))
      return false;
    from = at + 1;
  }
  return from >= text.size() || each(text.sliced(from));
}

} // namespace instrument
