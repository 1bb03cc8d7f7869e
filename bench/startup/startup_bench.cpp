// Start-up to the main window shown, on the shipped configuration in a
// temporary data folder (the splash's pause set to 0 there).

#include "inihelper.h"
#include "shell/frmmain.h"
#include "shell/startup.h"

#include <QApplication>
#include <QFile>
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

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir data;
  qputenv("ORBELLE_DATA_DIR", data.path().toUtf8());
  QFile::copy(QStringLiteral(ORBELLE_SOURCE_DIR "/resources/Orbelle.ini"), data.filePath("Orbelle.ini"));
  QFile::copy(QStringLiteral(ORBELLE_SOURCE_DIR "/resources/Pellion.ini.new"), data.filePath("Pellion.new"));
  QFile(data.filePath("Orbelle.ini")).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
  IniHelper().WriteValue("General", "SplashSeconds", data.filePath("Orbelle.ini"), "0");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
