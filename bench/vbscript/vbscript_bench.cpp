// The VBScript engine's speed on a script's everyday work: a loop of
// 1,000,000 passes doing arithmetic and building text (goal: under 1 s in
// a Release build).
#include "vbsengine.h"

#include <benchmark/benchmark.h>

namespace {

const char *const kLoop =
    "Function Work()\n"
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
const char *const kCalls =
    "Function Add(a, ByVal b)\n Add = a + b\nEnd Function\n"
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

} // namespace
