// Feeds any bytes to the sequence file reader as a file. A file that reads
// must save, and what is saved must read again; nothing may crash.
#include "fakeplugins.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

namespace {

struct FuzzSetup {
  FuzzSetup() {
    qputenv("ORBELLE_DATA_DIR", dir.path().toLocal8Bit());
    QFile ini(dir.path() + QStringLiteral("/Pellion.ini"));
    if (ini.open(QIODevice::WriteOnly))
      ini.write("[HeadType]\r\nInstalled=3\r\n");
  }
  QString path(const char *name) const { return dir.path() + u'/' + QLatin1String(name); }
  QTemporaryDir dir;
  filetest::TestPlugins plugins;
};

FuzzSetup &setup() {
  static FuzzSetup s;
  return s;
}

void fail(const char *what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FuzzSetup &s = setup();
  QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
#ifdef FUZZ_LEGACY_FORMAT
  bytes.prepend(QByteArray("\x07\x00Orbelle", 9));
#endif
  {
    QFile file(s.path("input.obs"));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
      return 0;
  }
  CmdFields doc;
  filetest::AddRoots(doc, s.plugins);
  doc.FileInfo().Path = s.dir.path();
  doc.FileInfo().Filename = QStringLiteral("input.obs");
  const int before = doc.Count();
  const bool read = doc.ReadFile(&s.plugins.templates);
  doc.CheckEditLock(s.path("input.obs"));
  if (!read) {
    if (doc.Count() != before)
      fail("a failed read changed the document");
    if (doc.LastError().isEmpty())
      fail("a failed read gave no reason");
    return 0;
  }
  // The stored password is hashed on saving, which is slow by design and
  // not what is tested here.
  doc.FileInfo().Password.Clear();
  doc.FileInfo().Filename = QStringLiteral("saved.obs");
  if (!doc.SaveFile(&s.plugins.templates))
    fail("a document that was read could not be saved");
  CmdFields again;
  again.FileInfo().Path = s.dir.path();
  again.FileInfo().Filename = QStringLiteral("saved.obs");
  if (!again.ReadFile(&s.plugins.templates))
    fail(qPrintable(QStringLiteral("a saved file does not read: ") + again.LastError()));
  return 0;
}
