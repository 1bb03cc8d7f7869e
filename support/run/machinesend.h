#pragma once
// Talking to the instrument line by line from a tool window: one command
// line (SendMachineCommand) and a text of CR LF-ended command lines
// (SendCommandText), as every maintenance tool does it.

#include <QString>

#include <functional>
#include <memory>

class ICmds;
class IMachineControl;

// Sends one command line: clears the link's Abort, opens the port and waits
// for the instrument's answer, which is left in `reply` (upper case, without
// the line end). False when the instrument did not take the line, when the
// link gave up or when there is no driver or link at all.
bool SendMachineCommand(ICmds *cmds, const QString &line, QString &reply);
bool SendMachineCommand(IMachineControl *link, const QString &line, QString &reply);

// Why `line` got no answer, for a message that names the true cause: the
// link's own words when the serial port could not be opened or went away
// (they name the device), else that the instrument did not acknowledge the
// line the link gave up on, else that it did not answer `line`.
QString UnansweredReason(const IMachineControl &link, const QString &line);

// How a command text ended.
enum class TextOutcome {
  Completed, // every line was sent and taken
  Failed,    // a line was refused: the lines after it were not sent
  Aborted,   // Abort was set: a line was passed over, so the text is not complete
};

// Where a text stopped short: the line the instrument did not take, with
// its answer (empty when none came), or the first line passed over because
// the link's Abort was set.
struct TextStop {
  QString Line;
  QString Reply;
  bool PassedOver = false;
};

struct SendTextPolicy {
  // How often one line is sent while the instrument refuses it and Abort
  // stays clear; 1 stops the text at the first refused line. A line that is
  // still refused after the last try ends the text as aborted when more than
  // one try was allowed (the operator's tool gave up), else as failed.
  int TriesPerLine = 1;
  // The tool's own way of sending one line (for a tool that reports a
  // refused line itself); the plain SendMachineCommand when empty.
  std::function<bool(const QString &line, QString &reply)> Send;
  // Called after each line that was taken (a tool that lets the axes settle).
  std::function<void(const QString &line)> AfterLine;
  // Told where the text stopped, when it did not complete.
  TextStop *StoppedAt = nullptr;
};

// Why a text stopped at `stop`, naming the line and the instrument's answer
// (or why none came), to follow "... not completed: " in a tool's status.
QString StopReason(const IMachineControl *link, const TextStop &stop);

// Splits `text` at CR LF and sends the non-empty lines in order. A line whose
// turn comes while the link's Abort is set is passed over (so after a Stop
// every remaining line is), and the text then counts as aborted, never as
// completed.
TextOutcome SendCommandText(ICmds *cmds, const QString &text, const SendTextPolicy &policy = {});
