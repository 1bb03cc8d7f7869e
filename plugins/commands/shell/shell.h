#pragma once
// What a Shell command is and does: while a run goes it starts an external
// program with a parameter text, may wait until the program has ended, and
// may show a message window while a hidden program runs. It never sends
// anything to the instrument.
//
// The program and its arguments come from a sequence file (and through
// assignments from global values), so they are handed to the program as an
// argument list and never to a shell: a parameter text cannot run anything
// but the program named.

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>
#include <optional>

class CmdFields;
class Fields;

namespace shell {

inline const QString kFilename = QStringLiteral("txtFilename");
inline const QString kParameters = QStringLiteral("txtParameters");
inline const QString kWait = QStringLiteral("chkWait");
inline const QString kViewVisible = QStringLiteral("optViewVisible");
inline const QString kWindowNormal = QStringLiteral("optWindowNormal");
inline const QString kWindowMinimized = QStringLiteral("optWindowMinimized");
inline const QString kWindowMaximized = QStringLiteral("optWindowMaximized");
inline const QString kViewHidden = QStringLiteral("optViewHidden");
inline const QString kMessage = QStringLiteral("txtMessage");

// The captions the fields take from the page's labels.
struct Captions {
  QString Title = QStringLiteral("Execute External Application");
  QString Filename = QStringLiteral("Filename");          // label 0
  QString Parameters = QStringLiteral("Parameters");      // label 1
  QString Wait = QStringLiteral("Wait until complete");   // label 2
  QString Message = QStringLiteral("Message to display"); // label 4
};

// What the page shows for a new command, or the stored defaults.
struct Settings {
  QString Filename;
  QString Parameters;
  bool Wait = true;
  bool ViewVisible = true;
  bool WindowNormal = true;
  bool WindowMinimized = false;
  bool WindowMaximized = false;
  bool ViewHidden = false;
  QString Message;
};

// Adds the nine fields of a Shell command to `record` in their order (fields
// it holds keep their values), with their captions, and sets its text.
void AddRecordFields(Fields &record, const Settings &values, const Captions &captions);

// The tree text: the title, one blank and the file name as typed.
QString NodeText(const QString &title, const QString &filename);

// The show-window value of the window choice: 0 hidden; shown 1 normal,
// 2 minimised, 3 maximised. The program's window is not placed by us (no
// portable way exists here), so every value starts the program alike.
int ShowWindowValue(bool visible, bool normal, bool minimized);

// The arguments of a parameter text, split as a POSIX shell splits words
// (blanks separate; single quotes, double quotes and a backslash group and
// escape) with nothing expanded: "$(id)", ";" and "~" stay as they are.
// Nothing, with the reason in `error` when given, for a text that does not
// split (an unterminated quote, a trailing backslash).
std::optional<QStringList> SplitArguments(const QString &parameters, QString *error = nullptr);

// The validation of a parameter text: "" when it splits, else the failure
// text naming it.
QString CheckParameters(const QString &parameters);

// How a waited-for program ended when it did not end well: "<program> ended
// with status 2", "<program> ended by signal SIGTERM"; "" for status 0.
QString EndText(const QString &program, bool crashed, int code);

// The program a name starts: a name with a "/" as it stands, a bare name
// looked up on the path. Nothing when it is not an executable regular file.
std::optional<QString> ResolveProgram(const QString &name);

// The validation: "" when the program can be started, else the failure text
// `notFound` + " : " + the quoted name.
QString CheckProgram(const QString &name, const QString &notFound);

// Starts the program detached (it outlives the run and this program) with
// the caller's environment and folder; the process id, or the reason.
struct StartResult {
  qint64 Pid = 0;
  QString Error;
};
StartResult StartProgram(const QString &name, const QString &parameters);

// Starts the program as StartProgram does and waits, with window events going
// on, until it has ended (a run's Stop does not end the wait: the program is
// left to finish); onStarted is told its process id first. Error holds the
// reason it could not start, or else EndText of how it ended.
StartResult RunProgram(const QString &name, const QString &parameters,
                       const std::function<void(qint64 pid)> &onStarted);

// Whether the process `pid` still runs.
bool ProcessRunning(qint64 pid);
// Waits, with window events going on, until the process has ended. A run's
// Stop does not end the wait: the program is left to finish.
void WaitForProcess(qint64 pid);

// Shows the message window watching process `pid`.
using ShowMessage = std::function<void(const QString &message, qint64 pid)>;

// Tells the run how a waited-for program ended (port log and status).
using ReportEnd = std::function<void(const QString &text)>;

// Runs entry sKey: the query and post-query passes only end; the main pass
// starts the program, shows the message for a hidden one and waits when
// asked. A program that cannot be started makes the run ask "Query fail"
// and gives the reason; the call after an Ignore starts nothing. A waited-for
// program that ends with a non-zero status or by a signal is reported and
// the run goes on. Else "".
QString Execute(CmdFields &list, const QString &sKey, const ShowMessage &showMessage, const ReportEnd &reportEnd = {});

} // namespace shell
