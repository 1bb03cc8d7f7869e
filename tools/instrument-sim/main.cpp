// pellion-sim: a simulated Pellion instrument on a pseudo-terminal.
//
//   pellion-sim --link PATH [--scenario FILE] [--log FILE] [--state FILE] [--verbose]
//               [--operator [--operator-heads MODEL,...]]
//
// Creates a pseudo-terminal, makes PATH a symbolic link to its device, prints
// "ready <device>" and answers on it until SIGTERM or SIGINT, when the link is
// removed. See README.md for the scenario format.
//
// One instrument per link: a lock file beside the link ("PATH.lock") is held
// while the simulator runs, and a second simulator on the same link refuses
// to start, so it can neither take the link over nor remove it.

#include "framelink.h"
#include "scenario.h"
#include "simulator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <pty.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

// The write end of the pipe that carries signals into the event loop. A
// signal handler can reach nothing else safely, so this one value is global.
int gSignalWriteFd = -1;

void OnSignal(int) {
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = ::write(gSignalWriteFd, &byte, 1);
}

void Complain(const QString &text) {
  std::fprintf(stderr, "pellion-sim: %s\n", qPrintable(text));
  std::fflush(stderr);
}

QString ErrnoText() { return QString::fromLocal8Bit(std::strerror(errno)); }

// Points linkPath at target, replacing an earlier symbolic link in one step;
// anything else already at that path is left alone.
bool PlaceLink(const QString &linkPath, const QByteArray &target, QString *error) {
  const QByteArray path = QFile::encodeName(linkPath);
  struct stat st {};
  if (::lstat(path.constData(), &st) == 0 && !S_ISLNK(st.st_mode)) {
    *error = QStringLiteral("%1 exists and is not a symbolic link").arg(linkPath);
    return false;
  }
  const QByteArray temporary = path + ".new-" + QByteArray::number(::getpid());
  ::unlink(temporary.constData());
  if (::symlink(target.constData(), temporary.constData()) != 0) {
    *error = QStringLiteral("cannot create %1: %2").arg(QFile::decodeName(temporary), ErrnoText());
    return false;
  }
  if (::rename(temporary.constData(), path.constData()) != 0) {
    *error = QStringLiteral("cannot place %1: %2").arg(linkPath, ErrnoText());
    ::unlink(temporary.constData());
    return false;
  }
  return true;
}

// Removes the link only while it still points at this instrument's device.
void RemoveLink(const QString &linkPath, const QByteArray &target) {
  const QByteArray path = QFile::encodeName(linkPath);
  char buffer[4096];
  const ssize_t n = ::readlink(path.constData(), buffer, sizeof buffer - 1);
  if (n < 0 || QByteArray(buffer, static_cast<int>(n)) != target)
    return;
  ::unlink(path.constData());
}

bool SetCloseOnExec(int fd) { return ::fcntl(fd, F_SETFD, FD_CLOEXEC) == 0; }

// Takes the lock beside the link for the life of the process (the system
// drops it when the process ends, however it ends). Returns its descriptor,
// or -1 with the reason (naming the simulator that holds it).
int LockLink(const QString &linkPath, QString *error) {
  const QByteArray lockPath = QFile::encodeName(linkPath) + ".lock";
  const int fd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    *error = QStringLiteral("cannot create %1: %2").arg(QFile::decodeName(lockPath), ErrnoText());
    return -1;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const bool busy = errno == EWOULDBLOCK;
    char owner[32] = {};
    [[maybe_unused]] const ssize_t n = ::pread(fd, owner, sizeof owner - 1, 0);
    *error = busy ? QStringLiteral("%1 is in use by another simulator (process %2)")
                        .arg(linkPath, QString::fromLatin1(owner).trimmed())
                  : QStringLiteral("cannot lock %1: %2").arg(QFile::decodeName(lockPath), ErrnoText());
    ::close(fd);
    return -1;
  }
  const QByteArray pid = QByteArray::number(::getpid()) + '\n';
  if (::ftruncate(fd, 0) == 0) {
    [[maybe_unused]] const ssize_t n = ::pwrite(fd, pid.constData(), static_cast<size_t>(pid.size()), 0);
  }
  return fd;
}

} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("pellion-sim"));

  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("A simulated Pellion instrument on a pseudo-terminal."));
  parser.addHelpOption();
  const QCommandLineOption linkOption(QStringLiteral("link"),
                                      QStringLiteral("Symbolic link to create for the terminal device."),
                                      QStringLiteral("path"));
  const QCommandLineOption scenarioOption(QStringLiteral("scenario"), QStringLiteral("Scenario file."),
                                          QStringLiteral("file"));
  const QCommandLineOption logOption(QStringLiteral("log"), QStringLiteral("Write every received message here."),
                                     QStringLiteral("file"));
  const QCommandLineOption verboseOption(QStringLiteral("verbose"),
                                         QStringLiteral("Report messages and link faults on standard error."));
  const QCommandLineOption stateOption(QStringLiteral("state"),
                                       QStringLiteral("Rewrite the instrument's state here after every command."),
                                       QStringLiteral("file"));
  const QCommandLineOption operatorOption(
      QStringLiteral("operator"),
      QStringLiteral("Play the operator: do what the change wizards ask before they check."));
  const QCommandLineOption headsOption(
      QStringLiteral("operator-heads"),
      QStringLiteral("RFID models of the heads on the operator's bench (default H384)."), QStringLiteral("models"));
  const QCommandLineOption configOption(
      QStringLiteral("config"),
      QStringLiteral("Instrument configuration whose travel limits the instrument keeps (default: the shipped one)."),
      QStringLiteral("file"));
  parser.addOptions(
      {linkOption, scenarioOption, logOption, verboseOption, stateOption, operatorOption, headsOption, configOption});
  parser.process(app);

  if (!parser.isSet(linkOption) || parser.value(linkOption).isEmpty()) {
    Complain(QStringLiteral("--link PATH is required"));
    return 2;
  }
  const QString linkPath = parser.value(linkOption);
  const bool verbose = parser.isSet(verboseOption);

  pellionsim::Scenario scenario;
  if (parser.isSet(scenarioOption)) {
    QString error;
    auto loaded = pellionsim::LoadScenario(parser.value(scenarioOption), &error);
    if (!loaded) {
      Complain(error);
      return 2;
    }
    scenario = *loaded;
  }

  if (parser.isSet(configOption)) {
    QFile config(parser.value(configOption));
    if (!config.open(QIODevice::ReadOnly)) {
      Complain(QStringLiteral("cannot read %1: %2").arg(config.fileName(), config.errorString()));
      return 2;
    }
    QString error;
    const auto table = pellionsim::TravelTable::Parse(QString::fromLatin1(config.readAll()), &error);
    if (!table || table->Empty()) {
      Complain(config.fileName() + QStringLiteral(": ") +
               (table ? QStringLiteral("no travel limits of X, Y, SD X or SD Y in any [Device_Type<n>_Cage<n>] section")
                      : error));
      return 2;
    }
    scenario.settings.travel = *table;
  } else if (const QString data = qEnvironmentVariable("ORBELLE_DATA_DIR"); !data.isEmpty()) {
    // The configuration the program of that data folder loads: its travel,
    // or none where it declares none. A limit no motor position can hold
    // describes no instrument, and this one does not start on it.
    QFile config(data + QStringLiteral("/Pellion.ini"));
    if (config.open(QIODevice::ReadOnly)) {
      QString error;
      const auto table = pellionsim::TravelTable::Parse(QString::fromLatin1(config.readAll()), &error);
      if (!table) {
        Complain(config.fileName() + QStringLiteral(": ") + error);
        return 2;
      }
      scenario.settings.travel = *table;
    }
  }

  QString lockError;
  const int lockFd = LockLink(linkPath, &lockError);
  if (lockFd < 0) {
    Complain(lockError);
    return 3;
  }

  int master = -1;
  int slave = -1;
  char slaveName[256] = {};
  if (::openpty(&master, &slave, slaveName, nullptr, nullptr) != 0) {
    Complain(QStringLiteral("cannot create a pseudo-terminal: %1").arg(ErrnoText()));
    return 1;
  }
  // Raw, no echo: the bytes pass unchanged both ways. The instrument keeps
  // its own handle on the device open so that the terminal survives while
  // the program closes and reopens the port.
  termios tio{};
  if (::tcgetattr(slave, &tio) == 0) {
    ::cfmakeraw(&tio);
    ::tcsetattr(slave, TCSANOW, &tio);
  }
  SetCloseOnExec(master);
  SetCloseOnExec(slave);
  ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
  const QByteArray device(slaveName);

  QString error;
  if (!PlaceLink(linkPath, device, &error)) {
    Complain(error);
    ::close(slave);
    ::close(master);
    return 1;
  }

  QFile logFile;
  if (parser.isSet(logOption)) {
    logFile.setFileName(parser.value(logOption));
    if (!logFile.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
      Complain(QStringLiteral("cannot write %1: %2").arg(logFile.fileName(), logFile.errorString()));
      RemoveLink(linkPath, device);
      ::close(slave);
      ::close(master);
      return 1;
    }
  }

  int signalPipe[2] = {-1, -1};
  if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    Complain(QStringLiteral("cannot create a pipe: %1").arg(ErrnoText()));
    RemoveLink(linkPath, device);
    ::close(slave);
    ::close(master);
    return 1;
  }
  gSignalWriteFd = signalPipe[1];
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int sig : {SIGTERM, SIGINT, SIGHUP})
    ::sigaction(sig, &action, nullptr);
  QSocketNotifier signalNotifier(signalPipe[0], QSocketNotifier::Read);
  QObject::connect(&signalNotifier, &QSocketNotifier::activated, &app, [&] {
    char drain[16];
    while (::read(signalPipe[0], drain, sizeof drain) > 0) {
    }
    QCoreApplication::quit();
  });

  int result = 0;
  {
    pellionsim::FrameLink link(master);
    pellionsim::Simulator simulator(scenario, &link, logFile.isOpen() ? &logFile : nullptr);
    if (parser.isSet(operatorOption)) {
      pellionsim::OperatorSettings settings;
      if (parser.isSet(headsOption))
        settings.bench = parser.value(headsOption).split(QLatin1Char(','), Qt::SkipEmptyParts);
      simulator.SetOperator(settings);
    }
    if (parser.isSet(stateOption)) {
      simulator.SetStateFile(parser.value(stateOption));
      if (!simulator.WriteState()) {
        Complain(QStringLiteral("cannot write %1").arg(parser.value(stateOption)));
        result = 1;
      }
    }
    if (verbose) {
      auto report = [](const QString &text) { Complain(text); };
      QObject::connect(&link, &pellionsim::FrameLink::Diagnostic, &app, report);
      QObject::connect(&simulator, &pellionsim::Simulator::Diagnostic, &app, report);
      QObject::connect(&link, &pellionsim::FrameLink::MessageReceived, &app, [](const QByteArray &text) {
        Complain(QStringLiteral("rx %1").arg(QString::fromLatin1(text)));
      });
    }

    if (result == 0) {
      std::printf("ready %s\n", slaveName);
      std::fflush(stdout);
      result = app.exec();
    }
  }

  RemoveLink(linkPath, device);
  logFile.close();
  ::close(slave);
  ::close(master);
  ::close(signalPipe[0]);
  ::close(signalPipe[1]);
  ::close(lockFd);
  return result;
}
