#include "inihelper.h"

#include "atomicsave.h"
#include "inibatch.h"
#include "conversions.h"
#include "waiting.h"
#include "writefailures.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>

#include <sys/stat.h>

#include <memory>
#include <optional>
#include <vector>

namespace {

const QByteArray kBom("\xEF\xBB\xBF");

// One line of the file as read, and what it means.
struct Line {
  QString raw; // without its line end
  enum Kind { Other, Section, Key } kind = Other;
  QString name;  // section name or key name, trimmed
  QString value; // key value, trimmed
};

struct Stamp {
  qint64 size = -1;
  qint64 mtimeNs = 0;
  quint64 inode = 0;
  bool operator==(const Stamp &) const = default;
};

struct SectionIndex {
  QHash<QString, int> keys; // lower-case key -> line index (first occurrence)
  QStringList keyOrder;
  int header = -1;
  int lastLine = -1; // last key line of the section, or the header
};

struct ParsedFile {
  Stamp stamp;
  bool exists = false;
  // The check round in which the stamp was last compared with the disk.
  quint64 checkedRound = 0;
  // Identifies the file's text: equal texts, equal ids; "" for no file.
  QByteArray textId;
  QByteArray eol = "\r\n";
  bool endsWithEol = true;
  // Files are in the single-byte code page unless they start with the UTF-8
  // byte-order mark, which a file gets once it must hold a character the
  // code page lacks.
  bool utf8 = false;
  // Shared by the copies of a file kept to be put back (see
  // IniKeptInMemory::Save) until one is written.
  QList<Line> lines;
  // The hashes the id of a text held in memory is made of (see heldTextId).
  size_t held[2] = {0, 0};
  QHash<QString, SectionIndex> sections; // lower-case section -> index (first occurrence)

  // The line of a key of a section (its first occurrence); -1 when there
  // is none.
  int lineOf(const QString &section, const QString &key) const {
    const auto sit = sections.constFind(section.trimmed().toLower());
    if (sit == sections.constEnd())
      return -1;
    const auto kit = sit->keys.constFind(key.trimmed().toLower());
    return kit == sit->keys.constEnd() ? -1 : *kit;
  }

  void index() {
    sections.clear();
    SectionIndex *current = nullptr;
    for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
      const Line &l = lines.at(i);
      if (l.kind == Line::Section) {
        const QString k = l.name.toLower();
        auto it = sections.find(k);
        if (it == sections.end()) {
          it = sections.insert(k, SectionIndex{});
          it->header = i;
        }
        current = &*it;
        current->lastLine = i;
      } else if (l.kind == Line::Key && current) {
        const QString k = l.name.toLower();
        if (!current->keys.contains(k)) {
          current->keys.insert(k, i);
          current->keyOrder.append(l.name);
        }
        current->lastLine = i;
      }
    }
  }
};

Line parseLine(const QString &raw) {
  Line l;
  l.raw = raw;
  const QString text = raw.trimmed();
  if (text.isEmpty() || text.startsWith(u';') || text.startsWith(u'#'))
    return l;
  if (text.startsWith(u'[')) {
    const int close = text.indexOf(u']');
    if (close > 0) {
      l.kind = Line::Section;
      l.name = text.mid(1, close - 1).trimmed();
    }
    return l;
  }
  const int eq = text.indexOf(u'=');
  if (eq <= 0)
    return l;
  l.kind = Line::Key;
  l.name = text.left(eq).trimmed();
  l.value = text.mid(eq + 1).trimmed();
  return l;
}

std::optional<Stamp> stampOf(const QString &path) {
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0)
    return std::nullopt;
  Stamp s;
  s.size = st.st_size;
  s.mtimeNs = static_cast<qint64>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
  s.inode = st.st_ino;
  return s;
}

// The file's name is matched without regard to case when the exact spelling
// is not there (the original tools name the files in several spellings).
QString resolvePath(const QString &file) {
  if (file.isEmpty() || stampOf(file))
    return file;
  const QFileInfo fi(file);
  const QDir dir = fi.absoluteDir();
  if (!dir.exists())
    return file;
  const QStringList names = dir.entryList(QDir::Files | QDir::Hidden);
  for (const QString &n : names)
    if (n.compare(fi.fileName(), Qt::CaseInsensitive) == 0)
      return dir.filePath(n);
  return file;
}

QByteArray textIdOf(const QByteArray &bytes) { return QCryptographicHash::hash(bytes, QCryptographicHash::Sha1); }

class Cache {
public:
  static Cache &instance() {
    static Cache c;
    return c;
  }

  // The parsed file, re-read when it changed on disk since it was parsed.
  // Outside a batch every call compares the file's stamp with the disk; in
  // a batch the first call of the batch does, and the others trust it
  // (unless `fresh`: a write starts from the file as it is on disk).
  std::shared_ptr<ParsedFile> get(const QString &path, bool fresh = false) {
    auto it = files_.find(path);
    if (it != files_.end() && (inMemory_.contains(path) || (!fresh && batches_ > 0 && (*it)->checkedRound == round_)))
      return *it;
    const auto stamp = stampOf(path);
    if (it != files_.end()) {
      const auto &pf = *it;
      if ((!stamp && !pf->exists) || (stamp && pf->exists && pf->stamp == *stamp)) {
        pf->checkedRound = round_;
        return pf;
      }
    }
    auto pf = load(path, stamp);
    pf->checkedRound = round_;
    files_.insert(path, pf);
    ++generation_;
    return pf;
  }

  // The file's name as it is spelled on disk (see resolvePath), looked up
  // once per batch.
  QString resolve(const QString &file) {
    if (batches_ == 0)
      return resolvePath(file);
    auto it = resolved_.constFind(file);
    if (it == resolved_.cend())
      it = resolved_.insert(file, resolvePath(file));
    return *it;
  }

  void put(const QString &path, std::shared_ptr<ParsedFile> pf) {
    pf->checkedRound = round_;
    files_.insert(path, std::move(pf));
    resolved_.clear(); // the write may have made the file
    ++writes_;
    ++generation_;
  }
  void clear() {
    // A file kept in memory has no other copy of what was written to it.
    QHash<QString, std::shared_ptr<ParsedFile>> kept;
    for (auto it = inMemory_.cbegin(); it != inMemory_.cend(); ++it)
      if (const auto pf = files_.value(it.key()))
        kept.insert(it.key(), pf);
    files_ = std::move(kept);
    resolved_.clear();
    ++round_;
    ++writes_;
    ++generation_;
  }
  quint64 writes() const { return writes_; }
  bool inMemory(const QString &path) const { return inMemory_.contains(path); }
  void keepInMemory(const QString &path) {
    get(path, true);
    ++inMemory_[path];
  }
  void releaseFromMemory(const QString &path) {
    auto it = inMemory_.find(path);
    if (it == inMemory_.end() || --*it > 0)
      return;
    inMemory_.erase(it);
    // What was written stays in no one's reads: the next read takes the disk.
    files_.remove(path);
    ++generation_;
  }
  quint64 trustedGeneration() const { return batches_ > 0 ? generation_ : 0; }

  void beginBatch() {
    if (batches_++ == 0) {
      ++round_;
      ++generation_;
      resolved_.clear();
    }
  }
  void endBatch() { --batches_; }

private:
  static std::shared_ptr<ParsedFile> load(const QString &path, const std::optional<Stamp> &stamp) {
    auto pf = std::make_shared<ParsedFile>();
    if (!stamp)
      return pf;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
      return pf;
    QByteArray data = f.readAll();
    pf->exists = true;
    pf->stamp = *stamp;
    pf->textId = textIdOf(data);
    pf->utf8 = data.startsWith(kBom);
    if (pf->utf8)
      data.remove(0, kBom.size());
    const QString text = pf->utf8 ? QString::fromUtf8(data) : conv::FromCodePage(data);
    // CR LF, LF and CR all end a line; a write uses the file's first one.
    const qsizetype firstEnd = text.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
    if (firstEnd >= 0)
      pf->eol = text.mid(firstEnd, 2) == u"\r\n" ? QByteArray("\r\n")
                : text.at(firstEnd) == u'\n'     ? QByteArray("\n")
                                                 : QByteArray("\r");
    pf->endsWithEol = text.isEmpty() || text.endsWith(u'\n') || text.endsWith(u'\r');
    qsizetype start = 0;
    while (start < text.size()) {
      qsizetype end = start;
      while (end < text.size() && text.at(end) != u'\r' && text.at(end) != u'\n')
        ++end;
      pf->lines.push_back(parseLine(text.mid(start, end - start)));
      if (end + 1 < text.size() && text.at(end) == u'\r' && text.at(end + 1) == u'\n')
        ++end;
      start = end + 1;
    }
    pf->index();
    return pf;
  }

  QHash<QString, std::shared_ptr<ParsedFile>> files_;
  QHash<QString, QString> resolved_;
  // Files whose writes stay in the parsed copy (IniKeptInMemory), by count
  // of keepers.
  QHash<QString, int> inMemory_;
  quint64 round_ = 1;
  int batches_ = 0;
  // Moves whenever what the cache holds may read otherwise: a file loaded,
  // written or dropped, or a new batch that compares files with the disk.
  quint64 generation_ = 1;
  quint64 writes_ = 0;
};

QString cleanedValue(const QString &value) {
  // A line break inside a value would start a new line of the file and could
  // forge keys; instrument replies and user text are kept on one line.
  QString v = value;
  v.remove(u'\r');
  v.replace(u'\n', u' ');
  return v;
}

} // namespace

QString IniHelper::ReadValue(const QString &section, const QString &key, const QString &file,
                             const QString &defaultValue) const {
  if (file.isEmpty())
    return defaultValue;
  auto pf = Cache::instance().get(file);
  if (!pf->exists) {
    const QString resolved = Cache::instance().resolve(file);
    if (resolved != file)
      pf = Cache::instance().get(resolved);
  }
  const int at = pf->lineOf(section, key);
  return at < 0 ? defaultValue : pf->lines.at(at).value;
}

QStringList IniHelper::SectionKeys(const QString &section, const QString &file) const {
  if (file.isEmpty())
    return {};
  const auto pf = Cache::instance().get(Cache::instance().resolve(file));
  const auto sit = pf->sections.constFind(section.trimmed().toLower());
  return sit == pf->sections.constEnd() ? QStringList{} : sit->keyOrder;
}

namespace {
// Gives a key's line the value, keeping what stands before its "=";
// false when the line already holds it.
bool replaceValue(Line &line, const QString &value) {
  if (line.value == value)
    return false;
  line = parseLine(line.raw.left(line.raw.indexOf(u'=') + 1) + value);
  return true;
}

// The id of a text as the program holds it (the same lines, the same id):
// every line's hash, by its place, combined so that a line replaced in
// place changes the id by its own hashes alone.
size_t heldLineHash(const QString &raw, size_t at, size_t seed) { return qHash(raw, seed ^ (at * 0x9E3779B97F4A7C15ULL)); }

void heldLine(ParsedFile &pf, size_t at, const QString &raw) {
  pf.held[0] ^= heldLineHash(raw, at, 0x5bd1e995);
  pf.held[1] ^= heldLineHash(raw, at, 0x27d4eb2f165667c5ULL);
}

QByteArray heldTextId(ParsedFile &pf, bool whole) {
  if (whole) {
    pf.held[0] = pf.held[1] = 0;
    for (qsizetype at = 0; at < pf.lines.size(); ++at)
      heldLine(pf, size_t(at), pf.lines.at(at).raw);
  }
  QByteArray id("memory:");
  id.append(reinterpret_cast<const char *>(pf.held), sizeof pf.held);
  return id;
}

// A write of a file kept in memory that replaces the value of a key it
// has: the line changes in place, as nothing but the cache holds the parsed
// file. False when the key must be added (the general write does that).
bool writeInMemory(const QString &path, const QString &section, const QString &key, const QString &value) {
  const auto pf = Cache::instance().get(path);
  const int at = pf->lineOf(section, key);
  if (at < 0)
    return false;
  Line &l = pf->lines[at];
  const QString before = l.raw;
  if (!replaceValue(l, value))
    return true;
  const bool whole = !pf->textId.startsWith("memory:"); // first written here
  if (!whole) {
    heldLine(*pf, size_t(at), before);
    heldLine(*pf, size_t(at), l.raw);
  }
  pf->textId = heldTextId(*pf, whole);
  Cache::instance().put(path, pf);
  return true;
}
} // namespace

bool IniHelper::WriteValue(const QString &section, const QString &key, const QString &file,
                           const QString &value) const {
  if (file.isEmpty() || section.trimmed().isEmpty() || key.trimmed().isEmpty())
    return false;
  // A file held in memory is there under the name it was taken by: a run
  // writes it over and over, and asking the disk each time would cost more
  // than the write.
  const QString path = Cache::instance().inMemory(file) ? file : resolvePath(file);
  if (Cache::instance().inMemory(path) && writeInMemory(path, section, key, cleanedValue(value)))
    return true;
  const auto current = Cache::instance().get(path, true);
  auto pf = std::make_shared<ParsedFile>(*current); // the cached copy stays intact on failure
  const QString v = cleanedValue(value);

  const auto sit = pf->sections.constFind(section.trimmed().toLower());
  if (const int at = pf->lineOf(section, key); at >= 0) {
    if (!replaceValue(pf->lines[at], v))
      return true;
  } else if (sit != pf->sections.constEnd()) {
    pf->lines.insert(pf->lines.begin() + sit->lastLine + 1, parseLine(key.trimmed() + u'=' + v));
  } else {
    if (!pf->lines.empty() && !pf->lines.back().raw.trimmed().isEmpty())
      pf->lines.push_back(parseLine(QString()));
    pf->lines.push_back(parseLine(u'[' + section.trimmed() + u']'));
    pf->lines.push_back(parseLine(key.trimmed() + u'=' + v));
  }
  pf->index();
  if (Cache::instance().inMemory(path)) {
    // Nothing goes to the disk: the id is the text's as the program holds it.
    pf->exists = true;
    pf->endsWithEol = true;
    pf->textId = heldTextId(*pf, true);
    Cache::instance().put(path, pf);
    return true;
  }

  QString text;
  for (qsizetype i = 0; i < pf->lines.size(); ++i) {
    text += pf->lines.at(i).raw;
    if (i + 1 < pf->lines.size() || pf->endsWithEol || !pf->exists)
      text += QLatin1String(pf->eol);
  }
  QByteArray out;
  if (!pf->utf8) {
    if (const auto bytes = conv::ToCodePage(text))
      out = *bytes;
    else
      pf->utf8 = true; // a character the code page lacks: never written as "?"
  }
  if (pf->utf8)
    out = kBom + text.toUtf8();

  QString reason;
  if (!AtomicSave::Save(path, out, &reason)) {
    writefailures::Note(path, reason); // the parsed file keeps what the disk still holds
    return false;
  }
  writefailures::Note(path, QString());
  const auto stamp = stampOf(path);
  if (!stamp)
    return false;
  pf->exists = true;
  pf->endsWithEol = true;
  pf->stamp = *stamp;
  pf->textId = textIdOf(out);
  Cache::instance().put(path, pf);
  return true;
}

void IniHelper::Wait(double seconds) const { waiting::Wait(seconds); }

int IniHelper::Split(QStringList &parts, const QString &delimiter, const QString &text) const {
  parts.clear();
  if (text.isEmpty())
    return 0;
  if (delimiter.isEmpty())
    parts.append(text);
  else
    parts = text.split(delimiter, Qt::KeepEmptyParts, Qt::CaseSensitive);
  return static_cast<int>(parts.size());
}

void IniHelper::ClearCache() { Cache::instance().clear(); }

QString IniHelper::OpenedFile(const QString &file) { return resolvePath(file); }

quint64 IniWriteCount() { return Cache::instance().writes(); }
quint64 IniTrustedGeneration() { return Cache::instance().trustedGeneration(); }

QByteArray IniTextId(const QString &file) {
  if (file.isEmpty())
    return {};
  auto pf = Cache::instance().get(file);
  if (!pf->exists) {
    const QString resolved = Cache::instance().resolve(file);
    if (resolved != file)
      pf = Cache::instance().get(resolved);
  }
  return pf->textId;
}

IniBatch::IniBatch() { Cache::instance().beginBatch(); }
IniKeptInMemory::IniKeptInMemory(const QString &file) : path_(resolvePath(file)) {
  Cache::instance().keepInMemory(path_);
}
IniKeptInMemory::~IniKeptInMemory() { Cache::instance().releaseFromMemory(path_); }
IniKeptInMemory::Text IniKeptInMemory::Save() const {
  // Writes in memory change the parsed file in place: the text kept is a
  // copy of its own, whose lines are shared until either is written.
  Text text;
  text.parsed_ = std::make_shared<const ParsedFile>(*Cache::instance().get(path_));
  return text;
}
void IniKeptInMemory::Restore(const Text &text) const {
  if (const auto parsed = std::static_pointer_cast<const ParsedFile>(text.parsed_))
    Cache::instance().put(path_, std::make_shared<ParsedFile>(*parsed));
}
IniBatch::~IniBatch() { Cache::instance().endBatch(); }
