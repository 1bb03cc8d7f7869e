// What a script call costs the program: one call of an ordinary procedure
// through the script control, in each language; and 1,000 Script File
// Execute entries, each calling its procedure once while the run list is
// built and once in the run's main pass.

#include "cmdfields.h"
#include "fields.h"
#include "scriptcontrol.h"
#include "scriptfileexecute/frmcmd.h"
#include "scriptfileexecute/scriptfileexecute.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kEntries = 1000;
// Set by main before the benchmarks run. BM_ScriptFileExecuteEntries puts it into each record as
// the folder of add.vbs, so it must name a folder that still exists then.
QString folder;

// Serves both languages: each registration below passes its own source, and both sources define an
// Add of two arguments, so the same call works for either.
void BM_ControlCall(benchmark::State &state, const char *language, const char *code) {
  ScriptControl control;
  control.SetLanguage(QString::fromLatin1(language));
  if (!control.AddCode(QString::fromLatin1(code))) {
    state.SkipWithError("the script does not compile");
    return;
  }
  ScriptValue result;
  // Made outside the timed loop, so that what only a first call costs stays out of the figure. A
  // failure here is not looked at; the checked calls in the loop report it.
  control.Run(QStringLiteral("Add"), {ScriptValue::Long(1), ScriptValue::Long(2)}, result); // started
  for (auto _ : state) {
    if (!control.Run(QStringLiteral("Add"), {ScriptValue::Long(1), ScriptValue::Long(2)}, result)) {
      state.SkipWithError("the call failed");
      return;
    }
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK_CAPTURE(BM_ControlCall, VBScript, "vbscript", "Function Add(a, b)\n Add = a + b\nEnd Function\n")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ControlCall, JScript, "JScript", "function Add(a, b) { return a + b; }\n")
    ->Unit(benchmark::kMicrosecond);

// The document of 1,000 records is made once, untimed. Each iteration then builds a new run list
// from it and executes the entries.
void BM_ScriptFileExecuteEntries(benchmark::State &state) {
  using namespace scriptfileexecute;
  scriptfileexecute::frmCmd form;
  form.Load();
  CmdFields doc;
  doc.Add(&form, QString(), QStringLiteral("MAINSEQUENCE.1"));
  QStringList keys;
  for (int i = 0; i < kEntries; ++i) {
    const QString key = QStringLiteral("SCRIPTFILEEXECUTE.%1").arg(doc.NextKey());
    auto record = doc.Add(&form, QStringLiteral("MAINSEQUENCE.1"), key);
    record->SetValue(kFilePath, folder);
    record->SetValue(kFilename, QStringLiteral("add.vbs"));
    record->SetValue(kLanguage, QStringLiteral("VBScript"));
    record->SetValue(kProcedure, QStringLiteral("Add"));
    // The first argument differs from entry to entry and the second stays 1: entry 0 calls Add(0,
    // 1), entry 999 calls Add(999, 1).
    record->SetValue(ParamKey(1), i);
    record->SetValue(ParamTypeKey(1), kNumeric);
    record->SetValue(ParamKey(2), 1);
    record->SetValue(ParamTypeKey(2), kNumeric);
    keys << key;
  }
  for (auto _ : state) {
    CmdFields run;
    auto query = run.Add(nullptr, QString(), QStringLiteral("QUERY"));
    // The run list is new in each iteration, so its QUERY record and these flags, all false, are
    // made again before the first entry is added.
    for (const char *flag :
         {"HIDDEN:CheckPostQuery", "HIDDEN:GetQuery", "HIDDEN:PostQuery", "HIDDEN:FailQuery", "HIDDEN:IgnoreQuery"})
      query->Add(false, QString::fromLatin1(flag));
    for (const QString &key : keys) {
      bool reset = false;
      const auto entry = form.AddToList(nullptr, doc, run, key, reset);
      // AddToList must come first, as it yields the entry that these calls work on. They address
      // it by its own key in the run list, not by the document's key.
      form.Execute(run, entry->Key);
      form.GetFields(run, entry->Key);
      form.Execute(run, entry->Key);
    }
  }
  // The rate is entries times iterations over the measured time, and kInvert turns it into seconds
  // per entry: 3 iterations in 6 s give 500 entries a second, shown as 0.002 s.
  state.counters["per entry"] =
      benchmark::Counter(double(kEntries), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ScriptFileExecuteEntries)->Unit(benchmark::kMillisecond)->Iterations(3);

// Checking a JavaScript file's syntax without running it, as validation and
// a page show do, on a lab-like script of 1 MB and of the 4 MB a script file
// may hold at most.
QString LabJavaScript(qsizetype bytes) {
  QString text;
  // One block is shorter than the spare 1024 characters, so the last one, which may pass the
  // requested size, still fits without a reallocation.
  text.reserve(bytes + 1024);
  for (int n = 1; n == 1 || text.size() < bytes; ++n) {
    // The number goes into both function names of a block, so no function redefines an earlier
    // one.
    const QString i = QString::number(n);
    text += QStringLiteral("// Plate block ") + i + QStringLiteral(": wells, volumes and the run log\r\n") +
            QStringLiteral("function WellName") + i +
            QStringLiteral("(row, col) {\r\n  var letters = \"ABCDEFGHIJKLMNOP\";\r\n"
                           "  if (row < 1 || row > 16 || col < 1 || col > 24) { return \"\"; }\r\n"
                           "  return letters.charAt(row - 1) + (\"0\" + col).slice(-2);\r\n}\r\n") +
            QStringLiteral("function Dilution") + i +
            QStringLiteral("(stock, target, total, steps) {\r\n  var v = 0, factor = 1;\r\n"
                           "  for (var k = 1; k <= steps; k++) {\r\n    v = total * target / stock * factor;\r\n"
                           "    switch (k % 4) { case 0: case 1: factor *= 2; break; default: factor -= 0.25; }\r\n"
                           "  }\r\n  while (v > 1000) { v /= 10; }\r\n  return Math.round(v * 100) / 100;\r\n}\r\n");
  }
  return text;
}

void BM_ParseJavaScript(benchmark::State &state) {
  const QString code = LabJavaScript(state.range(0));
  QList<ScriptProcedure> procedures;
  for (auto _ : state) {
    // A control keeps what a text gave: a fresh one reads it anew.
    state.PauseTiming();
    ScriptControl fresh;
    fresh.SetLanguage(QStringLiteral("JScript"));
    // Timed from here to the end of the pass: the parse and also the destruction of the control.
    state.ResumeTiming();
    if (!fresh.Parse(code, procedures)) {
      state.SkipWithError("the script does not read");
      return;
    }
  }
  state.counters["procedures"] = double(procedures.size());
  // The text is plain ASCII, so its count of characters is also its size in bytes.
  state.SetBytesProcessed(int64_t(state.iterations()) * code.size());
}
BENCHMARK(BM_ParseJavaScript)->Unit(benchmark::kMillisecond)->Arg(1024 * 1024)->Arg(4 * 1024 * 1024)->Iterations(3);

} // namespace

int main(int argc, char **argv) {
  // Qt chooses its platform plug-in when the QApplication is constructed, so this has to be set
  // before.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // Deletes the folder when destroyed; living until main returns, it keeps add.vbs in place for
  // the whole run.
  QTemporaryDir dir;
  qputenv("ORBELLE_DATA_DIR", QFile::encodeName(dir.path()));
  folder = dir.path();
  QFile script(dir.filePath(QStringLiteral("add.vbs")));
  if (!script.open(QIODevice::WriteOnly))
    return 1;
  // The script-level counter starts out Empty, which VBScript adds as 0. It changes with each call
  // but does not enter the sum returned.
  script.write("Dim calls\r\nFunction Add(a, b)\r\n calls = calls + 1\r\n Add = a + b\r\nEnd Function\r\n");
  // Closing flushes the buffered text to disk before a benchmark reads the script.
  script.close();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
