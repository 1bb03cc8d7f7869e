// Feeds any bytes to the sequence file reader as a file, into a document
// that holds the editor's two sections. A file that reads must save, what is
// saved must read again without warnings, and the document read back must
// equal the one saved; nothing may crash. The XML parse is made both ways
// too: what our own tokenizer takes, Qt's reader must take alike.
#include "fakeplugins.h"

#include "sequencefile.h"
#include "sequencexml.h"

#include <QBuffer>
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

// What a document holds that a save and a read must keep: every record with
// its flags, texts and stored values, and the order of the children of each.
// A file keeps the fail text of invalid records only.
QString snapshot(const CmdFields &doc) {
  QStringList records;
  for (const auto &r : doc) {
    QString s = r->Key + u'<' + r->ParentKey + u'|' + r->Text + u'|' + QString::number(r->Selected) +
                QString::number(r->Valid) + u'|' + (r->Valid ? QString() : r->FailText) + u'|' +
                QString::number(bool(r->NotInstalled));
    for (const auto &field : *r)
      if (sequencefile::IsStoredField(field->Key.text()))
        s += u'\n' + field->Key + u'=' + sequencefile::TypeName(field->Value) + u':' +
             sequencefile::ValueText(field->Value);
    s += QStringLiteral("\nchildren:");
    for (const auto &child : doc.Children(r->Key))
      s += u' ' + child->Key;
    records << s;
  }
  records.sort();
  const ::FileInfo &info = doc.FileInfo();
  return records.join(u'\n') + u'\n' + info.Description + u'|' + QString::number(info.EditLock != 0) +
         QString::number(info.RunLock != 0);
}

// The bytes handed over a few at a time, as a slow device would.
class PieceByPiece final : public QBuffer {
public:
  PieceByPiece(QByteArray *data, qint64 piece) : QBuffer(data), piece_(piece) {}

protected:
  qint64 readData(char *data, qint64 maxSize) override { return QBuffer::readData(data, qMin(maxSize, piece_)); }

private:
  qint64 piece_;
};

// What our own tokenizer takes, Qt's reader must take too, to the same parse;
// read in pieces, the tokenizer takes it to the same parse or leaves it.
void parseBothWays(const QByteArray &bytes) {
  QByteArray data = bytes;
  QBuffer buffer(&data);
  if (!buffer.open(QIODevice::ReadOnly))
    return;
  constexpr int kMaxDepth = 1024;
  const auto fast = sequencefile::ParsedXml::ParseFast(buffer, kMaxDepth);
  if (!fast)
    return;
  QString why;
  const auto qt = sequencefile::ParsedXml::ParseWithQt(buffer, kMaxDepth, why);
  if (!qt)
    fail(qPrintable(QStringLiteral("the tokenizer took what Qt's reader refuses: ") + why));
  if (!(*fast == *qt))
    fail("the tokenizer and Qt's reader parse the bytes differently");
  // Pieces of a few bytes, and of more than a tag: what the tokenizer
  // takes at once is met cut at the end of a piece too.
  PieceByPiece pieces(&data, 1 + (bytes.isEmpty() ? 0 : uchar(bytes.back()) % 160));
  if (!pieces.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
    return;
  const auto inPieces = sequencefile::ParsedXml::ParseFast(pieces, kMaxDepth);
  if (inPieces && !(*inPieces == *qt))
    fail("the tokenizer parses the bytes read in pieces differently");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FuzzSetup &s = setup();
  QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
#ifdef FUZZ_LEGACY_FORMAT
  bytes.prepend(QByteArray("\x07\x00Orbelle", 9));
#else
  parseBothWays(bytes);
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
  filetest::AddRoots(again, s.plugins);
  again.FileInfo().Path = s.dir.path();
  again.FileInfo().Filename = QStringLiteral("saved.obs");
  if (!again.ReadFile(&s.plugins.templates))
    fail(qPrintable(QStringLiteral("a saved file does not read: ") + again.LastError()));
  if (!again.ReadWarnings().isEmpty())
    fail(qPrintable(QStringLiteral("a saved file reads with warnings: ") + again.ReadWarnings().join(u'\n')));
  const QStringList saved = snapshot(doc).split(u'\n'), back = snapshot(again).split(u'\n');
  for (qsizetype i = 0; i < qMax(saved.size(), back.size()); ++i)
    if (saved.value(i) != back.value(i))
      fail(qPrintable(QStringLiteral("the document read back differs at line %1:\n%2\n----\n%3")
                          .arg(i + 1)
                          .arg(saved.value(i), back.value(i))));
  if (doc.CheckEditLock(s.path("input.obs")) != (doc.FileInfo().EditLock != 0))
    fail("the reader and CheckEditLock disagree on the edit lock");
  return 0;
}
