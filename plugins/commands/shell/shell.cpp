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

#include <cerrno>
#include <csignal>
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
  const QString captionOf[] = {captions.Filename,           captions.Parameters,      captions.Wait,
                               QStringLiteral("Visible"),   QStringLiteral("Normal"), QStringLiteral("Minimized"),
                               QStringLiteral("Maximized"), QStringLiteral("Hidden"), captions.Message};
  for (int i = 0; i < int(std::size(fields)); ++i) {
    if (!record.Item(fields[i].first))
      record.Add(fields[i].second, fields[i].first);
    if (const auto field = record.Item(fields[i].first))
      field->Caption = captionOf[i];
  }
  record.Text = NodeText(captions.Title, Text(record, kFilename));
}

QString NodeText(const QString &title, const QString &filename) { return title + u' ' + filename; }

int ShowWindowValue(bool visible, bool normal, bool minimized) {
  if (!visible)
    return 0;
  return normal ? 1 : minimized ? 2 : 3;
}

QStringList SplitArguments(const QString &parameters) { return QProcess::splitCommand(parameters); }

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

StartResult StartProgram(const QString &name, const QString &parameters) {
  StartResult result;
  const auto program = ResolveProgram(name);
  if (!program) {
    const QFileInfo info(name);
    result.Error = info.exists() ? qt_error_string(EACCES) : qt_error_string(ENOENT);
    return result;
  }
  CloseOnExec();
  QProcess process;
  process.setProgram(*program);
  process.setArguments(SplitArguments(parameters));
  if (!process.startDetached(&result.Pid)) {
    result.Pid = 0;
    result.Error = process.errorString();
  }
  return result;
}

bool ProcessRunning(qint64 pid) {
  if (pid <= 0)
    return false;
  if (::kill(pid_t(pid), 0) != 0 && errno != EPERM)
    return false;
  // A program that has ended but whose parent has not yet collected it
  // counts as ended.
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly))
    return false;
  const QByteArray line = stat.readAll();
  const qsizetype close = line.lastIndexOf(')');
  return close < 0 || close + 2 >= line.size() || line.at(close + 2) != 'Z';
}

void WaitForProcess(qint64 pid) {
  waiting::WaitUntil([pid] { return !ProcessRunning(pid); }, -1);
}

QString Execute(CmdFields &list, const QString &sKey, const ShowMessage &showMessage) {
  if (runstate::EndPassWithoutQueries(list) != runstate::Pass::Main)
    return {};
  // The operator chose to go on without the program.
  if (runstate::Ignored(list))
    return {};
  const auto entry = list.Item(sKey);
  if (!entry)
    return {};
  const QString name = Text(*entry, kFilename);
  const StartResult started = StartProgram(name, Text(*entry, kParameters));
  if (!started.Error.isEmpty()) {
    runstate::RaiseQueryFail(list);
    return QStringLiteral("Unable to start \"%1\": %2").arg(name, started.Error);
  }
  const QString message = Text(*entry, kMessage);
  if (IsTrue(*entry, kViewHidden) && !message.isEmpty() && showMessage)
    showMessage(message, started.Pid);
  if (IsTrue(*entry, kWait))
    WaitForProcess(started.Pid);
  return {};
}

} // namespace shell
