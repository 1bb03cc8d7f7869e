// Feeds any bytes to the VBScript engine as script text: it compiles, runs
// its module-level code and then every procedure it declares with Empty
// arguments. Whatever the text, the engine must answer with a value or an
// error and stay usable; nothing may crash or hang (a short time limit ends
// endless loops). Scripts get no objects and no dialogs here, so the fuzzer
// never touches files or waits on a window.
#include "vbsengine.h"

#include <QString>
#include <chrono>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > 64 * 1024)
    return 0;
  const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
  vbs::Engine engine;
  engine.SetAllowUI(false);
  engine.SetObjectMaker([](const QString &) { return nullptr; });
  auto limit = [&] { engine.SetDeadline(std::chrono::steady_clock::now() + std::chrono::milliseconds(100)); };
  limit();
  const vbs::RunResult added = engine.AddCode(text);
  if (added.error && added.error->number == 0) {
    std::fprintf(stderr, "an error without a number\n");
    std::abort();
  }
  for (const vbs::ProcedureInfo &p : engine.Procedures()) {
    limit();
    const vbs::RunResult run = engine.Run(p.name, std::vector<vbs::Variant>(size_t(p.numArgs)));
    if (run.error && run.error->number == 0) {
      std::fprintf(stderr, "an error without a number\n");
      std::abort();
    }
  }
  // The engine still works after whatever the text did.
  engine.Reset();
  limit();
  const vbs::RunResult after = engine.AddCode(QStringLiteral("Function F(a)\n F = a * 2\nEnd Function\n"));
  if (after.error || engine.Run(QStringLiteral("F"), {vbs::Variant::Int(21)}).value.ToString() != QStringLiteral("42")) {
    std::fprintf(stderr, "the engine is no longer usable\n");
    std::abort();
  }
  return 0;
}
