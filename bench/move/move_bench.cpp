// A sequence of 1,000 Move commands built as opening a file builds them:
// each new command loads the stored defaults into the page (refilling its
// lists) before it takes its fields. Goal: under a second for the 1,000.
#include "cmdfields.h"
#include "inihelper.h"
#include "move/frmcmd.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

void BM_ThousandMoves(benchmark::State &state) {
  QTemporaryDir dir;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("ORBELLE_DATA_DIR", dir.path().toLocal8Bit());
  if (!QFile::copy(QStringLiteral(ORBELLE_FIXTURES_DIR "/move/pellion.ini"), dir.path() + "/Pellion.ini")) {
    state.SkipWithError("the test instrument file was not found");
    return;
  }
  // A running program has its own settings file beside the instrument's
  // (the page's texts look their language up in it).
  QFile settings(dir.path() + "/Orbelle.ini");
  if (!settings.open(QIODevice::WriteOnly) || settings.write("[General]\r\nLanguage=1\r\n") < 0) {
    state.SkipWithError("the settings file could not be written");
    return;
  }
  settings.close();
  IniHelper::ClearCache();
  static int argc = 1;
  static char name[] = "bench_move";
  static char *argv[] = {name, nullptr};
  static auto *app = new QApplication(argc, argv);
  (void)app;
  move::frmCmd form;
  form.Load();
  for (auto _ : state) {
    CmdFields doc;
    for (int i = 1; i <= 1000; ++i)
      benchmark::DoNotOptimize(doc.Add(&form, QStringLiteral("MAINSEQUENCE.1"), QStringLiteral("MOVE.%1").arg(i)));
  }
}
BENCHMARK(BM_ThousandMoves)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
