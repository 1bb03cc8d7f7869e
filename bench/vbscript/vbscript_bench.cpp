// The VBScript engine's speed on a script's everyday work: a loop of
// 1,000,000 passes doing arithmetic and building text (goal: under 1 s in
// a Release build); and reading a lab's 1 MB script without running it, as
// opening a sequence, showing its command and validating it do (goal: at
// least 10 MB/s, so under 0.1 s).
#include "labscript.h"
#include "scriptcontrol.h"
#include "scriptengines.h"
#include "vbsengine.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <memory>

namespace {

const char *const kLoop = "Function Work()\n"
                          " Dim i, total, s, n\n"
                          " total = 0\n"
                          " For i = 1 To 1000000\n"
                          "  total = total + (i * 3 Mod 7) \\ 2 - 1\n"
                          "  s = s & Chr(65 + i Mod 26)\n"
                          "  If Len(s) >= 64 Then\n"
                          "   n = n + Len(s)\n"
                          "   s = \"\"\n"
                          "  End If\n"
                          " Next\n"
                          " Work = total + n\n"
                          "End Function\n";

void BM_MillionLoopPasses(benchmark::State &state) {
  vbs::Engine engine;
  if (engine.AddCode(QString::fromLatin1(kLoop)).error) {
    state.SkipWithError("the script does not compile");
    return;
  }
  for (auto _ : state) {
    const vbs::RunResult result = engine.Run(QStringLiteral("Work"), {});
    if (result.error) {
      state.SkipWithError("the script failed");
      return;
    }
    benchmark::DoNotOptimize(result.value.RawDouble());
  }
}
BENCHMARK(BM_MillionLoopPasses)->Unit(benchmark::kMillisecond)->Iterations(3);

// Calling a procedure from the loop: arguments, a frame and the return.
const char *const kCalls = "Function Add(a, ByVal b)\n Add = a + b\nEnd Function\n"
                           "Function Work()\n"
                           " Dim i, t\n"
                           " For i = 1 To 200000\n"
                           "  t = Add(t, i)\n"
                           " Next\n"
                           " Work = t\n"
                           "End Function\n";

void BM_ProcedureCalls(benchmark::State &state) {
  vbs::Engine engine;
  engine.AddCode(QString::fromLatin1(kCalls));
  for (auto _ : state)
    benchmark::DoNotOptimize(engine.Run(QStringLiteral("Work"), {}).value.RawDouble());
}
BENCHMARK(BM_ProcedureCalls)->Unit(benchmark::kMillisecond)->Iterations(3);

// Reading a 1 MB lab script: the parser alone (what validation and a page
// show cost when the text is new to the control's reading), and the control
// listing its procedures.
constexpr qsizetype kLabScriptBytes = 1024 * 1024;
constexpr double kGoalMBPerSecond = 10;

void ReportSpeed(benchmark::State &state, qsizetype bytes) {
  state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
  state.counters["MB_per_s"] =
      benchmark::Counter(double(bytes) / (1024.0 * 1024.0), benchmark::Counter::kIsIterationInvariantRate);
}

double ThreadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

QString GoalText(double rate) {
  return QStringLiteral("%1 MB/s (%2)")
      .arg(rate, 0, 'f', 1)
      .arg(rate >= kGoalMBPerSecond ? QStringLiteral("met") : QStringLiteral("NOT met"));
}

void BM_ParseLabScript(benchmark::State &state) {
  const QString code = QString::fromLatin1(labscript::Script(state.range(0)));
  QList<ScriptProcedure> procedures;
  ScriptError error;
  std::chrono::duration<double> wall{0};
  double cpu = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = ThreadCpuSeconds();
    const bool read = ParseScript(QStringLiteral("vbscript"), code, procedures, error);
    cpu += ThreadCpuSeconds() - cpuStart;
    wall += std::chrono::steady_clock::now() - start;
    if (!read) {
      state.SkipWithError("the script does not read");
      return;
    }
    benchmark::DoNotOptimize(procedures.size());
  }
  state.counters["procedures"] = double(procedures.size());
  ReportSpeed(state, code.size());
  // The goal is the operator's wait, the wall clock; on a busy machine the
  // CPU time shows what the reading itself costs.
  const double megabytes = double(code.size()) * double(state.iterations()) / (1024.0 * 1024.0);
  state.SetLabel(QStringLiteral("goal at least %1 MB/s: wall %2, cpu %3")
                     .arg(kGoalMBPerSecond)
                     .arg(GoalText(megabytes / wall.count()), GoalText(megabytes / cpu))
                     .toStdString());
}
// 1 MB is the goal's size; a quarter and four times it show how the time grows.
BENCHMARK(BM_ParseLabScript)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5)
    ->Arg(kLabScriptBytes / 4)
    ->Arg(kLabScriptBytes)
    ->Arg(kLabScriptBytes * 4);

void BM_DeclareLabScript(benchmark::State &state) {
  const QString code = QString::fromLatin1(labscript::Script(kLabScriptBytes));
  for (auto _ : state) {
    // A fresh control each time: a control reads a text it has read before
    // from what it kept.
    state.PauseTiming();
    auto control = std::make_unique<ScriptControl>();
    control->SetLanguage(QStringLiteral("vbscript"));
    state.ResumeTiming();
    if (!control->Declare(code)) {
      state.SkipWithError("the script does not read");
      return;
    }
    benchmark::DoNotOptimize(control->Procedures().size());
    state.PauseTiming();
    control.reset();
    state.ResumeTiming();
  }
  ReportSpeed(state, code.size());
}
BENCHMARK(BM_DeclareLabScript)->Unit(benchmark::kMillisecond)->MinTime(0.5);

// The same text declared again: what a second page show costs.
void BM_DeclareLabScriptAgain(benchmark::State &state) {
  const QString code = QString::fromLatin1(labscript::Script(kLabScriptBytes));
  ScriptControl control;
  control.SetLanguage(QStringLiteral("vbscript"));
  control.Declare(code);
  for (auto _ : state)
    benchmark::DoNotOptimize(control.Declare(code));
  ReportSpeed(state, code.size());
}
BENCHMARK(BM_DeclareLabScriptAgain)->Unit(benchmark::kMillisecond);

} // namespace
