#pragma once
// What a Delay command stores and hands the run: a timed pause with an
// optional alarm, or a wait for the operator, with a message. The run carries
// out the pause itself from the text "PAUSED,<seconds>,<alarm>,<message>";
// nothing is sent to the instrument.

#include <QString>

class CmdFields;
class Fields;

namespace delay {

// The label captions the command's texts are made of.
struct Captions {
  QString Title = QStringLiteral("Delay");
  QString Duration = QStringLiteral("Duration");                     // lblField(0)
  QString Seconds = QStringLiteral("seconds");                       // lblField(1)
  QString WaitForUser = QStringLiteral("Wait for user");             // lblField(2)
  QString Alarm = QStringLiteral("Sound alarm when pause complete"); // lblField(3)
};

// The limits of a named value among the sequence rules: [Rules] Limit_01,
// Limit_02, ... up to the first empty one; the first entry whose name (the
// piece before the first ",") equals `name` without regard to case gives
// `min` and `max` (its second and third pieces, as far as there are any).
// Nothing found leaves both as they were.
void ReadRuleLimits(const QString &name, QString &min, QString &max, const QString &file);

struct Range {
  int Min = 1;
  int Max = 3600;
};
// The range of a delay's seconds: 1 to 3600, each end replaced by the
// "PAUSETIME" rule's limit when that is a whole number.
Range PauseTimeRange(Range range = {});

// "Delay 10 seconds", "Delay 10 seconds Sound alarm when pause complete",
// "Delay Wait for user", from a command's fields.
QString SummaryText(const Fields &command, const Captions &captions);

// The pause text of a command: "PAUSED,10,True,Pause" for a timed delay,
// "PAUSED,0,0,<message>" for a wait; commas in the message become the
// character of code 255 so the text keeps four pieces.
QString PauseText(const Fields &command);

// Entry `key` of the run list for the pass "QUERY" asks for: the pause text
// in the main pass, nothing in the query passes. The entry's text is
// refreshed in every pass.
QString Execute(CmdFields &runList, const QString &key, const Captions &captions);

// The range check of a timed delay's seconds; a wait is not checked. With
// auto-correct the seconds become the limit: the command is then valid, but
// the result stays False because something had to be corrected.
bool ValidateDelay(Fields &command, bool autoCorrect, Range range);

} // namespace delay
