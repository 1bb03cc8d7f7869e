// The sequence file fuzz target, run over its stored corpus only (the
// fuzzing itself is a separate, longer run with the clang build).
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <cstdint>
#include <gtest/gtest.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {

void replay(const char *folder, const QByteArray &prefix) {
  const QDir dir(QStringLiteral(ORBELLE_FUZZ_CORPUS "/") + QLatin1String(folder));
  const QStringList names = dir.entryList(QDir::Files, QDir::Name);
  EXPECT_FALSE(names.isEmpty()) << folder;
  for (const QString &name : names) {
    QFile file(dir.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    const QByteArray bytes = prefix + file.readAll();
    SCOPED_TRACE(name.toStdString());
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()));
  }
}

TEST(SequenceFuzzCorpus, XmlFilesReadSaveAndReadBackEqual) { replay("xml", QByteArray()); }

// The older-format target puts the format's mark in front of its input.
TEST(SequenceFuzzCorpus, OlderFormatFilesReadSaveAndReadBackEqual) {
  replay("legacy", QByteArray("\x07\x00Orbelle", 9));
}

} // namespace
