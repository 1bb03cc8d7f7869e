// A run of 1,000 entries of one instrument line each, through the run engine
// and the real driver, against pellion-sim answering at once. Reported per
// entry: the wall time, the CPU time this program spends, and for comparison
// the time the entry's two exchanges ("STATUS MOTION" and the line, with
// their replies and acknowledgements) take on a real line at 115200 baud.
// The program's own time must stay a small fraction of the wire time.

#include "../../tests/sim/simprocess.h"
#include "testcommand.h"

#include "appdata.h"
#include "cmdtemplates.h"
#include "connect.h"
#include "driverversion.h"
#include "inihelper.h"
#include "runform.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <sys/resource.h>

namespace {

constexpr int kEntries = 1000;
constexpr double kBaud = 115200.0;
constexpr double kBitsPerCharacter = 10.0;

// A message of n characters in its frame, and the acknowledgement of it.
constexpr int Message(int n) { return 2 + n + 3; }
// "STATUS MOTION" answered "MOTION=WORKING", then the line answered "OK"; each
// reply closed by "END".
constexpr int kEntryBytes = Message(13) + Message(14) + Message(3) + Message(15) + Message(2) + Message(3);

double WireMicroseconds(int bytes) { return bytes * kBitsPerCharacter / kBaud * 1e6; }

double ProcessCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval &tv) { return static_cast<double>(tv.tv_sec) + tv.tv_usec * 1e-6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct Bench {
  SimProcess sim;
  std::shared_ptr<pellion::Connect> driver;
  std::shared_ptr<TestCommand> command = std::make_shared<TestCommand>(QStringLiteral("TESTCMD"));
  std::shared_ptr<TestCommand> mainSequence = std::make_shared<TestCommand>(QStringLiteral("MAINSEQUENCE"));
  std::shared_ptr<frmRun> form;
};
Bench *bench = nullptr;

std::shared_ptr<CmdFields> RunList() {
  auto list = std::make_shared<CmdFields>();
  auto main = list->Add(nullptr, QString(), QStringLiteral("MAINSEQUENCE.1.1"));
  main->Selected = true;
  main->Add(QStringLiteral("96/384 cage"), QStringLiteral("cboPellionCageType"));
  for (int i = 0; i < kEntries; ++i) {
    auto entry = list->Add(nullptr, QString(), QStringLiteral("TESTCMD.%1").arg(i + 2));
    entry->Selected = true;
    entry->Add(QStringLiteral("SET_SPEED S 100"), QStringLiteral("T:Main"));
  }
  return list;
}

void BM_RunOneLineEntries(benchmark::State &state) {
  double cpu = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const auto list = RunList();
    bench->form->setCmdFields(list);
    state.ResumeTiming();
    const double start = ProcessCpuSeconds();
    bench->form->StartRun();
    cpu += ProcessCpuSeconds() - start;
  }
  const double entries = static_cast<double>(state.iterations()) * kEntries;
  state.counters["own_cpu_us_per_entry"] = cpu / entries * 1e6;
  state.counters["wire_us_per_entry"] = WireMicroseconds(kEntryBytes);
  state.counters["own_share_of_wire"] = cpu / entries * 1e6 / WireMicroseconds(kEntryBytes);
  const qsizetype sent = bench->sim.ReceivedLines().count(QStringLiteral("SET_SPEED S 100"));
  if (sent < state.iterations() * kEntries)
    state.SkipWithError("entries were not sent");
}

BENCHMARK(BM_RunOneLineEntries)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

bool Prepare(Bench &b) {
  const QString ini = AppDataFile(QStringLiteral("Pellion.ini"));
  if (!QFile::copy(QStringLiteral(ORBELLE_FIXTURES_DIR "/run/Pellion.ini"), ini))
    return false;
  QFile::setPermissions(ini, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  IniHelper().WriteValue(QStringLiteral("Modules"), QStringLiteral("ModuleVersionNumber"), ini,
                         pellion::DriverVersion());
  IniHelper().WriteValue(QStringLiteral("Settings_Communication"), QStringLiteral("PortLog"), ini, QStringLiteral("0"));
  if (!b.sim.Start()) {
    std::fprintf(stderr, "pellion-sim: %s\n", qPrintable(b.sim.ErrorText()));
    return false;
  }
  IniHelper().WriteValue(QStringLiteral("Ports"), QStringLiteral("COM7"), AppDataFile(QStringLiteral("Orbelle.ini")),
                         b.sim.LinkPath());
  b.driver = pellion::Connect::Create([](const QString &) { return nullptr; });
  b.driver->CmdTemplates()->Add(b.command);
  b.driver->CmdTemplates()->Add(b.mainSequence);
  b.form = std::make_shared<frmRun>();
  b.form->setObjectParent(b.driver);
  b.form->setOrbelleCmds(b.driver);
  return true;
}

} // namespace

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QTemporaryDir dir;
  qputenv("ORBELLE_DATA_DIR", QFile::encodeName(dir.path()));
  Bench b;
  if (!Prepare(b)) {
    std::fprintf(stderr, "the run against pellion-sim could not be set up\n");
    return 1;
  }
  bench = &b;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  bench = nullptr;
  b.form.reset();
  b.driver.reset();
  return 0;
}
