// The VBScript fuzz target, run over its stored corpus only (the fuzzing
// itself is a separate, longer run with the clang build).
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <cstdint>
#include <gtest/gtest.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {

TEST(VBScriptFuzzCorpus, EveryStoredScriptRunsWithoutAFinding) {
  const QDir dir(QStringLiteral(ORBELLE_FUZZ_CORPUS "/vbscript"));
  const QStringList names = dir.entryList(QDir::Files, QDir::Name);
  EXPECT_FALSE(names.isEmpty());
  for (const QString &name : names) {
    QFile file(dir.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    const QByteArray bytes = file.readAll();
    SCOPED_TRACE(name.toStdString());
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()));
  }
}

} // namespace
