// Start-up to the main window shown, on the shipped configuration in a
// temporary data folder (the splash's pause set to 0 there): in process, and
// as ./run.sh does it once built (the data folder readied by
// scripts/prepare-data.sh, the simulated instrument started and ready, the
// program started until it has shown its main window). Goal: under 0.5 s.

#include "inihelper.h"
#include "shell/frmmain.h"
#include "shell/startup.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

static void BM_StartupToMainWindowShown(benchmark::State &state) {
  for (auto _ : state) {
    StartupOptions options;
    options.splash = true;
    auto main = StartOrbelle(options);
    benchmark::DoNotOptimize(main->isVisible());
    state.PauseTiming();
    main->close();
    main.reset();
    QCoreApplication::processEvents();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_StartupToMainWindowShown)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The steps of ./run.sh after its build, each start in a fresh data folder.
// The program's main() runs with the test's start-up probe, which reports
// the main window and toolbox once shown (ORBELLE_STARTUP_REPORT) and ends.
static void BM_RunShStartToMainWindowShown(benchmark::State &state) {
  const QString bin = QStringLiteral(ORBELLE_BIN_DIR);
  for (auto _ : state) {
    state.PauseTiming();
    QTemporaryDir data;
    const QString link = data.filePath(QStringLiteral("pellion-sim.tty"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ORBELLE_DATA_DIR"), data.path());
    env.insert(QStringLiteral("ORBELLE_STARTUP_REPORT"), data.filePath(QStringLiteral("report.txt")));
    state.ResumeTiming();

    QProcess prepare;
    prepare.start(QStringLiteral("bash"),
                  {QStringLiteral(ORBELLE_SOURCE_DIR "/scripts/prepare-data.sh"), data.path(), link});
    prepare.waitForFinished(30000);
    QProcess sim;
    sim.start(bin + QStringLiteral("/pellion-sim"),
              {QStringLiteral("--link"), link, QStringLiteral("--state"), data.filePath(QStringLiteral("sim.state"))});
    while (!sim.readAllStandardOutput().startsWith("ready") && sim.waitForReadyRead(5000)) {
    }
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(bin + QStringLiteral("/orbelle-startup-probe"));
    program.waitForFinished(30000);

    state.PauseTiming();
    if (!QFile(data.filePath(QStringLiteral("report.txt"))).exists() || program.exitCode() != 0)
      state.SkipWithError("the program did not report its main window");
    sim.terminate();
    sim.waitForFinished(5000);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_RunShStartToMainWindowShown)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir data;
  qputenv("ORBELLE_DATA_DIR", data.path().toUtf8());
  QFile::copy(QStringLiteral(ORBELLE_SOURCE_DIR "/resources/Orbelle.ini"), data.filePath("Orbelle.ini"));
  QFile::copy(QStringLiteral(ORBELLE_SOURCE_DIR "/resources/Pellion.ini.new"), data.filePath("Pellion.new"));
  QFile(data.filePath("Orbelle.ini")).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
