/*
 * Starts an external program for a run and checks its name and parameters beforehand. Execute
 * takes the run-list entry to StartProgram (detached) or RunProgram (waited for); both go through
 * Prepare, which resolves the name, splits the parameters and marks our descriptors close-on-exec
 * before anything starts. Errors travel as text in StartResult, where an empty text means success.
 * CheckProgram and CheckParameters use the same resolving and splitting as Prepare, so validation
 * and run follow the same rules.
 */
#include "shell.h"

#include "cmdfields.h"
#include "fields.h"
#include "runstate.h"
#include "waiting.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <glib.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace shell {

namespace {

bool IsTrue(const Fields &record, const QString &key) { return runstate::FieldIsTrue(&record, key); }
QString Text(const Fields &record, const QString &key) { return record.Value(key).toString(); }

// Keeps every descriptor of ours (the instrument's port above all) out of
// the programs we start.
void CloseOnExec() {
  // The listing itself opens a descriptor that is closed again by the time the loop runs, so
  // F_GETFD can fail for an entry; the flags >= 0 test skips it.
  const QStringList open = QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System);
  for (const QString &name : open) {
    bool number = false;
    const int fd = name.toInt(&number);
    if (!number || fd <= STDERR_FILENO)
      continue;
    const int flags = ::fcntl(fd, F_GETFD);
    if (flags >= 0 && !(flags & FD_CLOEXEC))
      ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
  }
}

} // namespace

void AddRecordFields(Fields &record, const Settings &values, const Captions &captions) {
  const std::pair<QString, QVariant> fields[] = {
      {kFilename, values.Filename},
      {kParameters, values.Parameters},
      {kWait, values.Wait},
      {kViewVisible, values.ViewVisible},
      {kWindowNormal, values.WindowNormal},
      {kWindowMinimized, values.WindowMinimized},
      {kWindowMaximized, values.WindowMaximized},
      {kViewHidden, values.ViewHidden},
      {kMessage, values.Message},
  };
  // Matched to fields by index, so a row added or moved in one array must be added or moved in the
  // other.
  const QString captionOf[] = {captions.Filename,           captions.Parameters,      captions.Wait,
                               QStringLiteral("Visible"),   QStringLiteral("Normal"), QStringLiteral("Minimized"),
                               QStringLiteral("Maximized"), QStringLiteral("Hidden"), captions.Message};
  for (int i = 0; i < int(std::size(fields)); ++i) {
    if (!record.Item(fields[i].first))
      record.Add(fields[i].second, fields[i].first);
    if (const auto field = record.Item(fields[i].first))
      field->Caption = captionOf[i];
  }
  // Read back from the record and not from values, since a filename the record already held wins.
  record.Text = NodeText(captions.Title, Text(record, kFilename));
}

QString NodeText(const QString &title, const QString &filename) { return title + u' ' + filename; }

int ShowWindowValue(bool visible, bool normal, bool minimized) {
  if (!visible)
    return 0;
  return normal ? 1 : minimized ? 2 : 3;
}

std::optional<QStringList> SplitArguments(const QString &parameters, QString *error) {
  // GLib reports an empty text as an error, but a program without parameters is fine, so a blank
  // text gives an empty list before the parser sees it.
  if (parameters.trimmed().isEmpty())
    return QStringList();
  const QByteArray text = parameters.toUtf8();
  gint argc = 0;
  gchar **argv = nullptr;
  GError *failure = nullptr;
  if (!g_shell_parse_argv(text.constData(), &argc, &argv, &failure)) {
    if (error)
      *error = failure ? QString::fromUtf8(failure->message) : QString();
    g_clear_error(&failure);
    return std::nullopt;
  }
  QStringList out;
  for (gint i = 0; i < argc; ++i)
    out << QString::fromUtf8(argv[i]);
  g_strfreev(argv);
  return out;
}

QString CheckParameters(const QString &parameters) {
  QString error;
  if (SplitArguments(parameters, &error))
    return {};
  // Both texts go into one arg call, so a "%2" typed in the parameters is not taken for the place
  // of the error.
  return QStringLiteral("Unable to split the parameters \"%1\" : %2").arg(parameters, error);
}

QString EndText(const QString &program, bool crashed, int code) {
  if (crashed) {
    // For a crash the code is taken as a signal number: 15 gives "TERM" and so "SIGTERM". A number
    // without an abbreviation gives null and is shown as digits.
    const char *abbrev = sigabbrev_np(code);
    const QString name = abbrev ? QStringLiteral("SIG") + QString::fromLatin1(abbrev) : QString::number(code);
    return QStringLiteral("%1 ended by signal %2").arg(program, name);
  }
  return code == 0 ? QString() : QStringLiteral("%1 ended with status %2").arg(program).arg(code);
}

std::optional<QString> ResolveProgram(const QString &name) {
  if (name.isEmpty())
    return std::nullopt;
  const QString path = name.contains(u'/') ? name : QStandardPaths::findExecutable(name);
  const QFileInfo info(path);
  if (path.isEmpty() || !info.isFile() || !info.isExecutable())
    return std::nullopt;
  return path;
}

QString CheckProgram(const QString &name, const QString &notFound) {
  if (ResolveProgram(name))
    return {};
  return notFound + QStringLiteral(" : \"") + name + u'"';
}

namespace {

// The program and its arguments set on `process`; the reason when they
// cannot be.
QString Prepare(QProcess &process, const QString &name, const QString &parameters) {
  const auto program = ResolveProgram(name);
  if (!program) {
    const QFileInfo info(name);
    // ResolveProgram does not say why it refused. A name that exists is a folder or lacks the
    // execute permission, hence EACCES; otherwise nothing was found.
    return info.exists() ? qt_error_string(EACCES) : qt_error_string(ENOENT);
  }
  QString error;
  const auto arguments = SplitArguments(parameters, &error);
  if (!arguments)
    return error;
  CloseOnExec();
  process.setProgram(*program);
  process.setArguments(*arguments);
  return {};
}

} // namespace

StartResult RunProgram(const QString &name, const QString &parameters,
                       const std::function<void(qint64 pid)> &onStarted) {
  StartResult result;
  QProcess process;
  result.Error = Prepare(process, name, parameters);
  if (!result.Error.isEmpty())
    return result;
  // As a detached program would: our own standard channels.
  process.setProcessChannelMode(QProcess::ForwardedChannels);
  process.setInputChannelMode(QProcess::ForwardedInputChannel);
  process.start();
  // Blocks without a time limit until the program runs or fails to. onStarted is called only after
  // success, which is how Execute tells a failed start from a bad end.
  if (!process.waitForStarted(-1)) {
    result.Error = process.errorString();
    return result;
  }
  result.Pid = process.processId();
  if (onStarted)
    onStarted(result.Pid);
  // process is a local whose destructor kills a program that still runs, so the function must not
  // return before the state is NotRunning. waitForFinished lets QProcess notice the end.
  waiting::WaitOn([&] { return process.state() == QProcess::NotRunning; }, -1, {},
                  [&](int ms) {
                    process.waitForFinished(ms);
                    return true;
                  });
  result.Error = EndText(name, process.exitStatus() == QProcess::CrashExit, process.exitCode());
  return result;
}

StartResult StartProgram(const QString &name, const QString &parameters) {
  StartResult result;
  QProcess process;
  result.Error = Prepare(process, name, parameters);
  if (!result.Error.isEmpty())
    return result;
  if (!process.startDetached(&result.Pid)) {
    result.Pid = 0;
    result.Error = process.errorString();
  }
  return result;
}

bool ProcessRunning(qint64 pid) {
  // kill treats 0 and negative ids as process groups, so they are turned away here.
  if (pid <= 0)
    return false;
  // Signal 0 delivers nothing and only tests for the process; EPERM means it exists but belongs to
  // another user.
  if (::kill(pid_t(pid), 0) != 0 && errno != EPERM)
    return false;
  // A program that has ended but whose parent has not yet collected it
  // counts as ended.
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly))
    return false;
  const QByteArray line = stat.readAll();
  // The state letter follows the program name in brackets, as in "4711 (a) b) Z 1". The name may
  // hold a ")" itself, so the last one is sought and the letter stands two places on. A line too
  // short to tell counts as running.
  const qsizetype close = line.lastIndexOf(')');
  return close < 0 || close + 2 >= line.size() || line.at(close + 2) != 'Z';
}

void WaitForProcess(qint64 pid) {
  waiting::WaitUntil([pid] { return !ProcessRunning(pid); }, -1);
}

QString Execute(CmdFields &list, const QString &sKey, const ShowMessage &showMessage, const ReportEnd &reportEnd) {
  if (runstate::EndPassWithoutQueries(list) != runstate::Pass::Main)
    return {};
  // The operator chose to go on without the program; validation's walk
  // starts no program.
  if (runstate::Ignored(list) || runstate::Walking(list))
    return {};
  const auto entry = list.Item(sKey);
  if (!entry)
    return {};
  const QString name = Text(*entry, kFilename);
  const QString message = Text(*entry, kMessage);
  const auto startedMessage = [&](qint64 pid) {
    if (IsTrue(*entry, kViewHidden) && !message.isEmpty() && showMessage)
      showMessage(message, pid);
  };
  if (IsTrue(*entry, kWait)) {
    bool started = false;
    const StartResult ended = RunProgram(name, Text(*entry, kParameters), [&](qint64 pid) {
      started = true;
      startedMessage(pid);
    });
    // Error is also filled when a started program ends badly, so the flag and not the text decides
    // whether the run asks "Query fail". An exit status of 2 goes to reportEnd instead, and "" is
    // returned.
    if (!started) {
      runstate::RaiseQueryFail(list);
      return QStringLiteral("Unable to start \"%1\": %2").arg(name, ended.Error);
    }
    // A program that failed is the run's news, not its end.
    if (!ended.Error.isEmpty() && reportEnd)
      reportEnd(ended.Error);
    return {};
  }
  const StartResult started = StartProgram(name, Text(*entry, kParameters));
  if (!started.Error.isEmpty()) {
    runstate::RaiseQueryFail(list);
    return QStringLiteral("Unable to start \"%1\": %2").arg(name, started.Error);
  }
  startedMessage(started.Pid);
  return {};
}

} // namespace shell
