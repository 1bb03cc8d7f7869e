// The instrument link sending commands to pellion-sim, which answers at
// once. Reported per command: the wall time (mostly the wait for the other
// end and the link's polling slices), the CPU time this program spends, and
// for comparison the time the command frame and the whole exchange take on
// a real line at 115200 baud (10 bits a character). The program's own time
// must stay a small fraction of the frame's wire time.
//
// The calls the process makes on the port and on the file system are
// counted by wrapping the C library's entry points in this executable: the
// writes to the line per frame, and the calls that look a file or folder up
// by name per exchange. The line is known by the descriptor its device was
// opened on, so the counting itself adds no system call.

#include "../tests/sim/simprocess.h"

#include "appdata.h"
#include "icmds.h"
#include "inihelper.h"
#include "machinecontrol.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <dlfcn.h>
#include <fcntl.h>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

// ---- counting wrappers ------------------------------------------------------

namespace counting {
std::atomic<long> lineWrites{0};
std::atomic<long> fileSystemCalls{0};
// The device of the line to the simulator and the descriptor it is open on
// (-1 while it is not).
QByteArray linePath;
std::atomic<int> lineFd{-1};

template <typename F> F next(const char *name) { return reinterpret_cast<F>(dlsym(RTLD_NEXT, name)); }

int noteOpened(const char *path, int fd) {
  if (fd >= 0 && !linePath.isEmpty() && path && linePath == path)
    lineFd = fd;
  return fd;
}
} // namespace counting

extern "C" {
ssize_t write(int fd, const void *buffer, size_t size) {
  static const auto real = counting::next<ssize_t (*)(int, const void *, size_t)>("write");
  if (fd == counting::lineFd)
    ++counting::lineWrites;
  return real(fd, buffer, size);
}

int close(int fd) {
  static const auto real = counting::next<int (*)(int)>("close");
  int expected = fd;
  counting::lineFd.compare_exchange_strong(expected, -1);
  return real(fd);
}

#define ORBELLE_COUNT_PATH_CALL(name, ...)                                                                             \
  ++counting::fileSystemCalls;                                                                                         \
  static const auto real = counting::next<decltype(&name)>(#name);                                                     \
  return real(__VA_ARGS__);
#define ORBELLE_COUNT_OPEN_CALL(name, path, ...)                                                                       \
  ++counting::fileSystemCalls;                                                                                         \
  static const auto real = counting::next<decltype(&name)>(#name);                                                     \
  return counting::noteOpened(path, real(__VA_ARGS__));

int stat(const char *path, struct stat *buf) noexcept { ORBELLE_COUNT_PATH_CALL(stat, path, buf) }
int lstat(const char *path, struct stat *buf) noexcept { ORBELLE_COUNT_PATH_CALL(lstat, path, buf) }
int fstatat(int dir, const char *path, struct stat *buf, int flags) noexcept {
  ORBELLE_COUNT_PATH_CALL(fstatat, dir, path, buf, flags)
}
int statx(int dir, const char *path, int flags, unsigned int mask, struct statx *buf) noexcept {
  ORBELLE_COUNT_PATH_CALL(statx, dir, path, flags, mask, buf)
}
// The large-file names are the ones Qt calls.
int stat64(const char *path, struct stat64 *buf) noexcept { ORBELLE_COUNT_PATH_CALL(stat64, path, buf) }
int lstat64(const char *path, struct stat64 *buf) noexcept { ORBELLE_COUNT_PATH_CALL(lstat64, path, buf) }
int fstatat64(int dir, const char *path, struct stat64 *buf, int flags) noexcept {
  ORBELLE_COUNT_PATH_CALL(fstatat64, dir, path, buf, flags)
}
int access(const char *path, int mode) noexcept { ORBELLE_COUNT_PATH_CALL(access, path, mode) }
int mkdir(const char *path, mode_t mode) noexcept { ORBELLE_COUNT_PATH_CALL(mkdir, path, mode) }
int open(const char *path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? va_arg(args, mode_t) : 0;
  va_end(args);
  ORBELLE_COUNT_OPEN_CALL(open, path, path, flags, mode)
}
int openat(int dir, const char *path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? va_arg(args, mode_t) : 0;
  va_end(args);
  ORBELLE_COUNT_OPEN_CALL(openat, path, dir, path, flags, mode)
}
int open64(const char *path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? va_arg(args, mode_t) : 0;
  va_end(args);
  ORBELLE_COUNT_OPEN_CALL(open64, path, path, flags, mode)
}
int openat64(int dir, const char *path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? va_arg(args, mode_t) : 0;
  va_end(args);
  ORBELLE_COUNT_OPEN_CALL(openat64, path, dir, path, flags, mode)
}
#undef ORBELLE_COUNT_PATH_CALL
#undef ORBELLE_COUNT_OPEN_CALL
}

namespace {

constexpr int kCommands = 1000;
constexpr double kBaud = 115200.0;
constexpr double kBitsPerCharacter = 10.0;

// The command and what goes over the line for it: the frame, the
// instrument's acknowledgement, "OK" and "END" with their acknowledgements.
const QString kCommand = QStringLiteral("SET_SPEED S 100");
const int kFrameBytes = 2 + 15;
const int kExchangeBytes = kFrameBytes + 3 + (2 + 2) + 3 + (2 + 3) + 3;
// The frames this program sends in one exchange: the command and the two
// acknowledgements.
constexpr double kFramesSentPerExchange = 3;

double WireMicroseconds(int bytes) { return bytes * kBitsPerCharacter / kBaud * 1e6; }

// CPU seconds of this process, in user space and in the system on its
// behalf, and the times it went to sleep waiting (each a switch away and
// back, which costs the system most of an exchange's time).
struct CpuTime {
  double user = 0;
  double system = 0;
  long sleeps = 0;
};
CpuTime ProcessCpu() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval &tv) { return static_cast<double>(tv.tv_sec) + tv.tv_usec * 1e-6; };
  return {seconds(usage.ru_utime), seconds(usage.ru_stime), usage.ru_nvcsw};
}

class MemoryLog final : public ICmds {
public:
  void LogText(const QString &text) override {
    if (lines_.size() > 10000)
      lines_.clear();
    lines_.append(text);
  }

private:
  QStringList lines_;
};

struct Bench {
  SimProcess sim;
  std::shared_ptr<MachineControl> link;
};
Bench *bench = nullptr;

void SendCommands(benchmark::State &state, const char *portLog) {
  IniHelper().WriteValue(QStringLiteral("Settings_Communication"), QStringLiteral("PortLog"),
                         AppDataFile(QStringLiteral("Pellion.ini")), QString::fromLatin1(portLog));
  bench->link->setPortOpen(true); // open already: only the settings are applied
  const auto log = std::make_shared<MemoryLog>();
  bench->link->setObjectParent(log);

  qint64 failures = 0;
  const long writesBefore = counting::lineWrites;
  const long callsBefore = counting::fileSystemCalls;
  const CpuTime start = ProcessCpu();
  for (auto _ : state) {
    QString reply;
    if (!bench->link->SendCommand(kCommand, &reply) || reply != u"OK")
      ++failures;
  }
  const CpuTime end = ProcessCpu();
  const double lineWrites = double(counting::lineWrites - writesBefore);
  const double fileSystemCalls = double(counting::fileSystemCalls - callsBefore);
  bench->link->setObjectParent(nullptr);

  const double n = static_cast<double>(state.iterations());
  const double cpu = (end.user - start.user) + (end.system - start.system);
  state.counters["own_cpu_us"] = cpu / n * 1e6;
  state.counters["own_user_us"] = (end.user - start.user) / n * 1e6;
  state.counters["own_system_us"] = (end.system - start.system) / n * 1e6;
  state.counters["sleeps_per_exchange"] = static_cast<double>(end.sleeps - start.sleeps) / n;
  state.counters["frame_wire_us"] = WireMicroseconds(kFrameBytes);
  state.counters["exchange_wire_us"] = WireMicroseconds(kExchangeBytes);
  state.counters["own_share_of_frame"] = cpu / n * 1e6 / WireMicroseconds(kFrameBytes);
  state.counters["failures"] = static_cast<double>(failures);
  // What goes out per exchange: the command's frame and the acknowledgements
  // of "OK" and "END", each in one write when the link writes a frame at once.
  state.counters["line_writes_per_exchange"] = lineWrites / n;
  state.counters["line_writes_per_frame"] = lineWrites / (n * kFramesSentPerExchange);
  // The goal in the common form: the frame's wire time as the reference.
  state.counters["reference_us"] = WireMicroseconds(kFrameBytes);
  state.counters["program_us"] = cpu / n * 1e6;
  state.counters["ratio"] = cpu / n * 1e6 / WireMicroseconds(kFrameBytes);
  state.counters["file_system_calls_per_exchange"] = fileSystemCalls / n;
  if (failures)
    state.SkipWithError("commands failed");
}

void BM_SendCommand(benchmark::State &state) { SendCommands(state, ""); }
void BM_SendCommandFullPortLog(benchmark::State &state) { SendCommands(state, "FULL"); }

BENCHMARK(BM_SendCommand)->Iterations(kCommands)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_SendCommandFullPortLog)->Iterations(kCommands)->Unit(benchmark::kMicrosecond)->UseRealTime();

void PointPortAt(const QString &path) {
  IniHelper().WriteValue(QStringLiteral("Ports"), QStringLiteral("COM7"), AppDataFile(QStringLiteral("Orbelle.ini")),
                         path);
}

// Opening a port whose device does not exist, then a command on it.
void BM_MissingPortFails(benchmark::State &state) {
  PointPortAt(AppDataFile(QStringLiteral("no-such-tty")));
  qint64 wrongOutcomes = 0;
  for (auto _ : state) {
    MachineControl link;
    link.setPortOpen(true);
    link.setAbort(false);
    if (link.SendCommand(kCommand) || !link.Status().toString().contains(QStringLiteral("no-such-tty")))
      ++wrongOutcomes;
  }
  PointPortAt(bench->sim.LinkPath());
  if (wrongOutcomes)
    state.SkipWithError("a command on a missing port did not fail naming the port");
}

// The instrument killed while a command waits for its (held back) reply:
// the time from the kill until the command has failed.
void BM_PortRemovedDuringCommand(benchmark::State &state) {
  qint64 wrongOutcomes = 0;
  for (auto _ : state) {
    SimProcess sim;
    if (!sim.Start(QStringLiteral("on \"POS Z\" delay 20000\n"))) {
      state.SkipWithError("pellion-sim did not start");
      break;
    }
    PointPortAt(sim.LinkPath());
    MachineControl link;
    link.setPortOpen(true);
    QElapsedTimer sinceKill;
    QTimer::singleShot(50, [&] {
      sinceKill.start();
      sim.Process()->kill();
    });
    const bool sent = link.SendCommand(QStringLiteral("POS Z"));
    state.SetIterationTime(sinceKill.isValid() ? static_cast<double>(sinceKill.nsecsElapsed()) * 1e-9 : 0.0);
    if (sent || !sinceKill.isValid() || !link.Status().toString().contains(sim.LinkPath()))
      ++wrongOutcomes;
    sim.Stop();
  }
  PointPortAt(bench->sim.LinkPath());
  if (wrongOutcomes)
    state.SkipWithError("a command on a removed port did not fail naming the port");
}

BENCHMARK(BM_MissingPortFails)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PortRemovedDuringCommand)->Iterations(5)->Unit(benchmark::kMillisecond)->UseManualTime();

bool Prepare(Bench &b) {
  const QByteArray ini = "[Settings_Communication]\r\nComPort=7\r\nTimeout=25\r\n"
                         "InputMask=ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789=_.,/\r\n"
                         "[Timeout]\r\nDefault=3000\r\n";
  QFile file(AppDataFile(QStringLiteral("Pellion.ini")));
  if (!file.open(QIODevice::WriteOnly) || file.write(ini) != ini.size())
    return false;
  file.close();
  if (!b.sim.Start()) {
    std::fprintf(stderr, "pellion-sim: %s\n", qPrintable(b.sim.ErrorText()));
    return false;
  }
  IniHelper().WriteValue(QStringLiteral("Ports"), QStringLiteral("COM7"), AppDataFile(QStringLiteral("Orbelle.ini")),
                         b.sim.LinkPath());
  counting::linePath = QFile::encodeName(b.sim.LinkPath());
  b.link = std::make_shared<MachineControl>();
  b.link->setPortOpen(true);
  QString reply;
  return b.link->SendCommand(kCommand, &reply) && reply == u"OK";
}

} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir dir;
  qputenv("ORBELLE_DATA_DIR", QFile::encodeName(dir.path()));
  Bench b;
  if (!Prepare(b)) {
    std::fprintf(stderr, "the link to pellion-sim could not be set up\n");
    return 1;
  }
  bench = &b;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  bench = nullptr;
  b.link.reset();
  return 0;
}
