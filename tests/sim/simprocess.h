#pragma once
// Starts pellion-sim for one test and stops it again.
//
//   SimProcess sim;
//   ASSERT_TRUE(sim.Start("set firmware 2.3.1\non \"MOVE Z *\" pause cover\n")) << sim.ErrorText();
//   ... point the program's port at sim.LinkPath() ...
//   EXPECT_TRUE(sim.WaitForReceived("RESUME"));
//   EXPECT_THAT(sim.ReceivedLines(), ...);
//
// Each instance works in a temporary folder of its own (link, scenario copy,
// log), so tests may run side by side. The destructor stops the process.
// Other test areas include this header by relative path ("../sim/simprocess.h")
// and add `add_dependencies(<their tests> pellion-sim)` so the tool is built.

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <memory>

class SimProcess final {
public:
  SimProcess() = default;
  SimProcess(const SimProcess &) = delete;
  SimProcess &operator=(const SimProcess &) = delete;
  ~SimProcess() { Stop(); }

  // The simulator's executable in the build tree.
  static QString Program() {
#ifdef ORBELLE_BIN_DIR
    return QStringLiteral(ORBELLE_BIN_DIR "/pellion-sim");
#else
    return QCoreApplication::applicationDirPath() + QStringLiteral("/pellion-sim");
#endif
  }

  // Starts with the given scenario text (empty: the defaults) and waits until
  // the simulator reports ready. False with ErrorText() when it did not start.
  bool Start(const QString &scenarioText = QString(), int timeoutMs = 10000) {
    if (!Prepare())
      return false;
    const QString path = dir_->filePath(QStringLiteral("scenario.txt"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(scenarioText.toLatin1()) < 0) {
      error_ = QStringLiteral("cannot write %1").arg(path);
      return false;
    }
    file.close();
    return Launch(path, timeoutMs);
  }

  // Starts with a scenario file as it stands (for instance a fixture).
  bool StartWithFile(const QString &scenarioPath, int timeoutMs = 10000) {
    if (!Prepare())
      return false;
    return Launch(scenarioPath, timeoutMs);
  }

  // Sends SIGTERM and waits. True when the simulator ended by itself with
  // exit code 0; it is killed when it does not end within the time.
  bool Stop(int timeoutMs = 5000) {
    if (!process_ || process_->state() == QProcess::NotRunning) {
      const bool clean = process_ && process_->exitStatus() == QProcess::NormalExit && process_->exitCode() == 0;
      process_.reset();
      return clean;
    }
    process_->terminate();
    bool clean = process_->waitForFinished(timeoutMs);
    if (!clean) {
      process_->kill();
      process_->waitForFinished(timeoutMs);
    }
    clean = clean && process_->exitStatus() == QProcess::NormalExit && process_->exitCode() == 0;
    stderrText_ += QString::fromLocal8Bit(process_->readAllStandardError());
    process_.reset();
    return clean;
  }

  // Further command-line options for the next Start (for instance "--operator").
  void SetExtraArguments(const QStringList &arguments) { extraArguments_ = arguments; }

  bool IsRunning() const { return process_ && process_->state() == QProcess::Running; }
  // The symbolic link to the terminal device: the program's port path.
  QString LinkPath() const { return dir_ ? dir_->filePath(QStringLiteral("pellion-tty")) : QString(); }
  // The terminal device itself, as reported on the "ready" line.
  QString DevicePath() const { return device_; }
  QString LogPath() const { return dir_ ? dir_->filePath(QStringLiteral("received.log")) : QString(); }
  // The simulator's --state file.
  QString StatePath() const { return dir_ ? dir_->filePath(QStringLiteral("state.ini")) : QString(); }
  // Why Start failed, with what the simulator wrote on standard error.
  QString ErrorText() const {
    return error_ + (stderrText_.isEmpty() ? QString() : QStringLiteral("\n") + stderrText_);
  }
  QProcess *Process() const { return process_.get(); }

  // Every message the simulator has received so far, in order.
  QStringList ReceivedLines() const {
    QFile file(LogPath());
    if (!file.open(QIODevice::ReadOnly))
      return {};
    QStringList lines = QString::fromLatin1(file.readAll()).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
      lines.removeLast();
    return lines;
  }

  // Waits until the simulator has received `line` at least `count` times.
  // The wait processes events, so a program under test keeps running.
  bool WaitForReceived(const QString &line, int timeoutMs = 5000, int count = 1) const {
    QElapsedTimer timer;
    timer.start();
    for (;;) {
      if (ReceivedLines().count(line) >= count)
        return true;
      if (timer.elapsed() > timeoutMs)
        return false;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      QThread::msleep(5);
    }
  }

private:
  bool Prepare() {
    Stop();
    error_.clear();
    stderrText_.clear();
    device_.clear();
    dir_ = std::make_unique<QTemporaryDir>();
    if (!dir_->isValid()) {
      error_ = QStringLiteral("cannot create a temporary folder");
      return false;
    }
    return true;
  }

  bool Launch(const QString &scenarioPath, int timeoutMs) {
    process_ = std::make_unique<QProcess>();
    process_->setProgram(Program());
    process_->setArguments(QStringList{QStringLiteral("--link"), LinkPath(), QStringLiteral("--scenario"), scenarioPath,
                                       QStringLiteral("--log"), LogPath(), QStringLiteral("--state"), StatePath()} +
                           extraArguments_);
    process_->start();
    if (!process_->waitForStarted(timeoutMs)) {
      error_ = QStringLiteral("cannot start %1: %2").arg(Program(), process_->errorString());
      process_.reset();
      return false;
    }
    QElapsedTimer timer;
    timer.start();
    QByteArray out;
    while (!out.contains('\n')) {
      const int left = timeoutMs - static_cast<int>(timer.elapsed());
      if (left <= 0 || process_->state() != QProcess::Running) {
        stderrText_ = QString::fromLocal8Bit(process_->readAllStandardError());
        error_ = QStringLiteral("pellion-sim did not report ready");
        Stop();
        return false;
      }
      process_->waitForReadyRead(std::min(left, 100));
      out += process_->readAllStandardOutput();
    }
    const QByteArray first = out.left(out.indexOf('\n')).trimmed();
    if (!first.startsWith("ready ")) {
      error_ = QStringLiteral("unexpected first line: %1").arg(QString::fromLocal8Bit(first));
      Stop();
      return false;
    }
    device_ = QString::fromLocal8Bit(first.mid(6));
    return true;
  }

  std::unique_ptr<QTemporaryDir> dir_;
  std::unique_ptr<QProcess> process_;
  QString device_;
  QStringList extraArguments_;
  QString error_;
  QString stderrText_;
};
