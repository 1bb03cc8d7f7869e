// Loads every record of the shipped instrument file: what a plug-in does
// before it builds instrument text, plus every entry of each list that the
// command forms fill their drop-down lists from. Each iteration is one full
// load; the run makes 1,000 of them.

#include "recordreaders.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

QString ShippedTemplate() {
  const QByteArray overridden = qgetenv("ORBELLE_PELLION_TEMPLATE");
  if (!overridden.isEmpty())
    return QString::fromLocal8Bit(overridden);
  return QStringLiteral(ORBELLE_SOURCE_DIR "/resources/Pellion.ini.new");
}

// Every entry of a list, up to the first without a caption.
template <typename Read> int ReadList(Read read) {
  int n = 1;
  while (!read(QString::number(n)).Caption.isEmpty())
    ++n;
  return n - 1;
}

int LoadAll(CurrentRecords &records) {
  LoadCurrentRecords(records);
  int count = 0;
  count += ReadList([&](const QString &n) { return ReadDeviceRecord(records, n, QString()); });
  count += ReadList([&](const QString &n) { return ReadCageRecord(records, n, QString()); });
  for (const char *device : {"1", "2"})
    for (const char *cage : {"1", "2"})
      LoadAxisRecords(records, QString::fromLatin1(device), QString::fromLatin1(cage));
  LoadAxisRecords(records, QString(), QString());
  count += ReadList([&](const QString &n) {
    const HeadTypeRecord head = ReadHeadRecord(records, n, QString());
    for (double part : {0.02, 0.3, 1.0})
      benchmark::DoNotOptimize(GetVolumeFactor(records, head.MaxVolume * part, head, QString()));
    return head;
  });
  count += ReadList([&](const QString &n) { return ReadTipRecord(records, n, QString()); });
  count += ReadList([&](const QString &n) { return ReadNestRecord(records, n, QString(), QString()); });
  count += ReadList([&](const QString &n) { return ReadPlateRecord(records, n, QString()); });
  count += ReadList([&](const QString &n) { return ReadStagePosition(records, n, QString(), QString()); });
  count += ReadList([&](const QString &n) { return ReadStageRiserRecord(records, n, QString()); });
  count += ReadList([&](const QString &n) { return ReadLiquidRecord(records, n, QString()); });
  benchmark::DoNotOptimize(GetZReference(records, false, false, false));
  return count;
}

void BM_LoadAllRecords(benchmark::State &state) {
  QTemporaryDir dir;
  const QString file = dir.path() + QStringLiteral("/Pellion.ini");
  if (!QFile::copy(ShippedTemplate(), file)) {
    state.SkipWithError("the shipped Pellion.ini.new was not found");
    return;
  }
  qputenv("ORBELLE_DATA_DIR", dir.path().toLocal8Bit());
  CurrentRecords records;
  int entries = 0;
  for (auto _ : state)
    entries = LoadAll(records);
  state.counters["entries"] = entries;
  if (entries < 50)
    state.SkipWithError("the shipped file holds too few entries");
}
BENCHMARK(BM_LoadAllRecords)->Iterations(1000)->Unit(benchmark::kMicrosecond);

} // namespace
