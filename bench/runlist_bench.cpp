// Building the run list of a long Repeat Loop: time and memory per entry
// must not grow with the length of the list.
// The command forms of the run-list tests stand in for the plug-ins.
#include "../tests/runlist/flowcommands.h"

#include <QApplication>

#include <benchmark/benchmark.h>
#include <malloc.h>

namespace {

// The builder lets window events through on every record and field it adds,
// as in the program, and shows its progress in a window: it needs the
// application object of a program with windows.
void EnsureApplication() {
  static int argc = 1;
  static char name[] = "runlist_bench";
  static char *argv[] = {name, nullptr};
  if (!QCoreApplication::instance())
    qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication *app = QCoreApplication::instance() ? nullptr : new QApplication(argc, argv);
  (void)app;
}

size_t HeapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

// A loop of entries / 10 passes over 10 commands.
void BM_RunListOfLongLoop(benchmark::State &state) {
  EnsureApplication();
  const int entries = static_cast<int>(state.range(0));
  FlowCommands commands;
  Sequence seq(commands);
  const QString loop = seq.AddLoop(entries / 10);
  for (int i = 0; i < 5; ++i) {
    seq.Add("ASPIRATE", loop);
    seq.Add("DISPENSE", loop);
  }
  double bytesPerEntry = 0;
  for (auto _ : state) {
    const size_t before = HeapInUse();
    auto run = seq.BuildRunList();
    bytesPerEntry = static_cast<double>(HeapInUse() - before) / entries;
    if (run->Count() != entries + 2)
      state.SkipWithError("wrong number of entries");
    state.PauseTiming();
    run.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * entries);
  state.counters["bytes_per_entry"] = bytesPerEntry;
}

} // namespace

BENCHMARK(BM_RunListOfLongLoop)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
