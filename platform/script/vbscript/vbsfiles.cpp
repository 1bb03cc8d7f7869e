/*
 * Lets scripts test, delete, read and write text files. The functions in files work on paths, a
 * TextStream holds one opened file, and the two Object classes at the end turn member names and
 * Variant arguments into these calls. A reading stream loads the text when it is opened and then
 * only moves pos_ through it, keeping no file handle; a writing stream keeps its QFile open and
 * encodes text as it is written. Failures leave as script errors with a number, and a closed
 * stream refuses reads and writes.
 */
#include "vbsfiles.h"
#include "vbsinterp.h"

#include "conversions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vbs {

namespace files {

namespace {

// Gives one byte per UTF-16 unit, so the result is as long as the text; a unit the code page lacks
// becomes '?' instead of failing the write.
QByteArray Encode(const QString &text) {
  QByteArray bytes;
  bytes.reserve(text.size());
  for (QChar c : text) {
    const auto b = conv::CodePageByte(c.unicode());
    bytes.append(char(b ? *b : uchar('?')));
  }
  return bytes;
}

// A file a script opens must be a plain file: reading a device or a pipe
// could block for good or never end (/dev/zero, a FIFO without a writer).
void RequireRegularFile(const QFileInfo &info, const QString &path) {
  // A path that does not exist passes, since Open may still create it or raise 53 itself.
  if (info.exists() && !info.isFile()) {
    ScriptError e;
    e.number = 52;
    e.description = QStringLiteral("'%1' is not a regular file").arg(path);
    throw e;
  }
}

// No more than the longest text a script can hold is read from a file.
QByteArray ReadCapped(QFile &f, const QString &path) {
  constexpr qint64 kLongestText = qint64(1) << 25;
  // The reported size refuses a large file before any of it is loaded.
  if (f.size() > kLongestText)
    Raise(7, path);
  // Asking for one byte beyond the limit catches a file that holds more than its reported size:
  // exactly 33554432 bytes pass, one more raises 7.
  const QByteArray bytes = f.read(kLongestText + 1);
  if (bytes.size() > kLongestText)
    Raise(7, path);
  return bytes;
}

} // namespace

QString LocalPath(const QString &path) {
  QString p = path;
  p.replace(u'\\', u'/');
  return p;
}

// Anything that exists and is not a folder counts, so a device or pipe gives true here although
// Open refuses it.
bool FileExists(const QString &path) {
  const QFileInfo info(LocalPath(path));
  return !path.isEmpty() && info.exists() && !info.isDir();
}

bool FolderExists(const QString &path) {
  const QFileInfo info(LocalPath(path));
  return !path.isEmpty() && info.isDir();
}

void DeleteFile(const QString &path) {
  // A folder raises 53 just as a missing file does, so 70 is left for a file that is there but
  // could not be removed.
  if (!FileExists(path))
    Raise(53, path);
  if (!QFile::remove(LocalPath(path)))
    Raise(70, path);
}

// The order of the checks decides which error a script sees. The parent folder is tested before
// the file, because a file in a missing folder is missing too and would otherwise raise 53, or 70
// when create is set.
std::unique_ptr<TextStream> TextStream::Open(const QString &path, int mode, bool create) {
  if (mode != ForReading && mode != ForWriting && mode != ForAppending)
    Raise(5, QStringLiteral("OpenTextFile"));
  const QString local = LocalPath(path);
  const QFileInfo info(local);
  if (path.isEmpty() || info.isDir())
    Raise(52, path);
  RequireRegularFile(info, path);
  if (!info.absoluteDir().exists())
    Raise(76, path);
  if (!info.exists() && !create)
    Raise(53, path);
  // The constructor is private, which rules out make_unique here.
  std::unique_ptr<TextStream> stream(new TextStream);
  if (mode == ForReading) {
    stream->reading_ = true;
    if (info.exists()) {
      QFile f(local);
      if (!f.open(QIODevice::ReadOnly))
        Raise(70, path);
      stream->text_ = conv::FromCodePage(ReadCapped(f, path));
    } else {
      // Reading a missing file with create set makes an empty one; the handle closes at the end of
      // this block and text_ stays empty, so the stream starts at its end.
      QFile f(local);
      if (!f.open(QIODevice::WriteOnly))
        Raise(70, path);
    }
    return stream;
  }
  stream->file_ = std::make_unique<QFile>(local);
  // Neither mode sets QIODevice::Text, so the CR LF that WriteLine adds reaches the disk unchanged
  // on every platform.
  const QIODevice::OpenMode how =
      mode == ForWriting ? (QIODevice::WriteOnly | QIODevice::Truncate) : (QIODevice::WriteOnly | QIODevice::Append);
  if (!stream->file_->open(how))
    Raise(70, path);
  return stream;
}

std::unique_ptr<TextStream> TextStream::Create(const QString &path, bool overwrite) {
  // A folder of that name passes this test, and Open then refuses it with 52.
  if (!overwrite && FileExists(path))
    Raise(58, path);
  return Open(path, ForWriting, true);
}

// Defined here because QFile is only declared in the header and unique_ptr needs the full type to
// delete it. A stream the script never closed has its file closed here.
TextStream::~TextStream() = default;

void TextStream::CheckReading() const {
  if (closed_ || !reading_)
    Raise(54);
}

void TextStream::CheckWriting() const {
  if (closed_ || reading_)
    Raise(54);
}

bool TextStream::AtEndOfStream() const {
  CheckReading();
  return pos_ >= text_.size();
}

bool TextStream::AtEndOfLine() const {
  CheckReading();
  return pos_ >= text_.size() || text_[pos_] == u'\r' || text_[pos_] == u'\n';
}

// Returns the text up to the next line break and steps over the break. With "a\r\nb" at position
// 0, end stops at 1, the CR LF pair moves it to 3, line_ becomes 2 and "a" is returned. A last
// line without a break leaves line_ as it is.
QString TextStream::ReadLine() {
  CheckReading();
  if (pos_ >= text_.size())
    Raise(62);
  int end = pos_;
  while (end < text_.size() && text_[end] != u'\r' && text_[end] != u'\n')
    ++end;
  const QString line = text_.mid(pos_, end - pos_);
  if (end < text_.size()) {
    if (text_[end] == u'\r' && end + 1 < text_.size() && text_[end + 1] == u'\n')
      ++end;
    ++end;
    ++line_;
  }
  pos_ = end;
  return line;
}

void TextStream::SkipLine() { ReadLine(); }

QString TextStream::ReadAll() {
  CheckReading();
  if (pos_ >= text_.size())
    Raise(62);
  const QString rest = text_.mid(pos_);
  line_ += int(rest.count(u'\n'));
  pos_ = int(text_.size());
  return rest;
}

QString TextStream::Read(int count) {
  CheckReading();
  if (count < 0)
    Raise(5, QStringLiteral("Read"));
  if (pos_ >= text_.size())
    Raise(62);
  // mid stops at the end of the text, so a count that is too large returns what is left and pos_
  // moves by the length really read.
  const QString part = text_.mid(pos_, count);
  line_ += int(part.count(u'\n'));
  pos_ += int(part.size());
  return part;
}

void TextStream::Write(const QString &text) {
  // Must come first: a reading stream has no file_ to write to.
  CheckWriting();
  const QByteArray bytes = Encode(text);
  // A partial write counts as a failure too.
  if (file_->write(bytes) != bytes.size())
    Raise(70);
}

void TextStream::WriteLine(const QString &text) { Write(text + QStringLiteral("\r\n")); }

void TextStream::WriteBlankLines(int count) {
  if (count < 0)
    Raise(5, QStringLiteral("WriteBlankLines"));
  // The product is taken in 64 bits and checked before the text is built, as twice a large count
  // does not fit an int.
  CheckLength(qint64(count) * 2);
  Write(QStringLiteral("\r\n").repeated(count));
}

void TextStream::Close() {
  if (file_)
    file_->close();
  closed_ = true;
}

} // namespace files

namespace {

void ArgCount(const std::vector<Variant> &args, size_t min, size_t max, const QString &name) {
  if (args.size() < min || args.size() > max)
    Raise(450, name);
}

// An argument left out between commas arrives as Empty, so OpenTextFile(p, , True) still gets the
// default mode. A variable holding Empty counts as left out as well.
bool Given(const std::vector<Variant> &args, size_t k) { return k < args.size() && !args[k].IsEmpty(); }

// Owns its stream, so the file closes when the last script reference to the object goes. Names are
// compared in lower case; the mixed-case spellings serve the error messages.
class TextStreamObject final : public Object {
public:
  explicit TextStreamObject(std::unique_ptr<files::TextStream> stream) : stream_(std::move(stream)) {}
  QString TypeName() const override { return QStringLiteral("TextStream"); }
  bool IsProperty(const QString &name) const override {
    return name == u"atendofstream" || name == u"atendofline" || name == u"line";
  }
  Variant Invoke(const QString &name, std::vector<Variant> &args) override {
    files::TextStream &s = *stream_;
    if (name == u"readline") {
      ArgCount(args, 0, 0, QStringLiteral("ReadLine"));
      return Variant::Str(s.ReadLine());
    }
    if (name == u"readall") {
      ArgCount(args, 0, 0, QStringLiteral("ReadAll"));
      return Variant::Str(s.ReadAll());
    }
    if (name == u"read") {
      ArgCount(args, 1, 1, QStringLiteral("Read"));
      return Variant::Str(s.Read(args[0].ToLong()));
    }
    if (name == u"skipline") {
      ArgCount(args, 0, 0, QStringLiteral("SkipLine"));
      s.SkipLine();
      return Variant();
    }
    if (name == u"atendofstream") {
      ArgCount(args, 0, 0, QStringLiteral("AtEndOfStream"));
      return Variant::Bool(s.AtEndOfStream());
    }
    if (name == u"atendofline") {
      ArgCount(args, 0, 0, QStringLiteral("AtEndOfLine"));
      return Variant::Bool(s.AtEndOfLine());
    }
    if (name == u"line") {
      ArgCount(args, 0, 0, QStringLiteral("Line"));
      return Variant::Long(s.Line());
    }
    if (name == u"write") {
      ArgCount(args, 1, 1, QStringLiteral("Write"));
      s.Write(args[0].ToString());
      return Variant();
    }
    if (name == u"writeline") {
      ArgCount(args, 0, 1, QStringLiteral("WriteLine"));
      s.WriteLine(args.empty() ? QString() : args[0].ToString());
      return Variant();
    }
    if (name == u"writeblanklines") {
      ArgCount(args, 1, 1, QStringLiteral("WriteBlankLines"));
      s.WriteBlankLines(args[0].ToLong());
      return Variant();
    }
    if (name == u"close") {
      ArgCount(args, 0, 0, QStringLiteral("Close"));
      s.Close();
      return Variant();
    }
    Raise(438, name);
  }

private:
  std::unique_ptr<files::TextStream> stream_;
};

// Holds no state: the streams it returns live on their own.
class FileSystemObject final : public Object {
public:
  QString TypeName() const override { return QStringLiteral("FileSystemObject"); }
  Variant Invoke(const QString &name, std::vector<Variant> &args) override {
    if (name == u"fileexists") {
      ArgCount(args, 1, 1, QStringLiteral("FileExists"));
      return Variant::Bool(files::FileExists(args[0].ToString()));
    }
    if (name == u"folderexists") {
      ArgCount(args, 1, 1, QStringLiteral("FolderExists"));
      return Variant::Bool(files::FolderExists(args[0].ToString()));
    }
    if (name == u"deletefile") {
      ArgCount(args, 1, 2, QStringLiteral("DeleteFile"));
      files::DeleteFile(args[0].ToString());
      return Variant();
    }
    if (name == u"opentextfile") {
      ArgCount(args, 1, 4, QStringLiteral("OpenTextFile"));
      const int mode = Given(args, 1) ? args[1].ToLong() : files::ForReading;
      const bool create = Given(args, 2) && args[2].ToBool();
      return Variant::Obj(
          std::make_shared<TextStreamObject>(files::TextStream::Open(args[0].ToString(), mode, create)));
    }
    if (name == u"createtextfile") {
      ArgCount(args, 1, 3, QStringLiteral("CreateTextFile"));
      // Left out, overwrite counts as True and an existing file is emptied.
      const bool overwrite = !Given(args, 1) || args[1].ToBool();
      return Variant::Obj(std::make_shared<TextStreamObject>(files::TextStream::Create(args[0].ToString(), overwrite)));
    }
    Raise(438, name);
  }
};

} // namespace

std::shared_ptr<Object> MakeFileSystemObject() { return std::make_shared<FileSystemObject>(); }

} // namespace vbs
