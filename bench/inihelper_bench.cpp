// Reads many values from a large settings file. The readers of the instrument
// configuration call ReadValue thousands of times, so the file must be parsed
// once and reused: the per-read time must not grow with the file's size.

#include "inihelper.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

QString makeFile(const QTemporaryDir &dir, int lines) {
  const QString path = dir.path() + QStringLiteral("/Pellion.ini");
  QFile f(path);
  f.open(QIODevice::WriteOnly);
  const int perSection = 50;
  for (int i = 0; i < lines; ++i) {
    if (i % perSection == 0)
      f.write(QStringLiteral("[Section%1]\r\n").arg(i / perSection).toLatin1());
    f.write(QStringLiteral("Item%1=\"Plate %1\",%1,12.5,8,96,0.1,1\r\n").arg(i % perSection + 1).toLatin1());
  }
  return path;
}

// 100,000 reads spread over a 5,000-line file.
void BM_ReadValues(benchmark::State &state) {
  QTemporaryDir dir;
  const QString path = makeFile(dir, static_cast<int>(state.range(0)));
  IniHelper ini;
  const int sections = static_cast<int>(state.range(0)) / 50;
  for (auto _ : state) {
    for (int i = 0; i < 100000; ++i) {
      const QString v = ini.ReadValue(QStringLiteral("Section%1").arg(i % sections),
                                      QStringLiteral("Item%1").arg(i % 50 + 1), path, QString());
      benchmark::DoNotOptimize(v);
    }
  }
  state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_ReadValues)->Arg(500)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);

} // namespace
