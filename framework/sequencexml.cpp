#include "sequencexml.h"

#include "sequencefile.h"

#include <QHash>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QtEndian>
#include <array>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace sequencefile {

namespace {

// In the order of XmlName.
const char16_t *const kKnownNames[kFirstOtherName] = {
    u"value",       u"field",      u"name",     u"type",       u"caption",       u"command",     u"failtext",
    u"template",    u"index",      u"selected", u"valid",      u"module",        u"progid",      u"sequencefile",
    u"header",      u"modules",    u"sequence", u"validation", u"inifile",       u"filecaption", u"lastrundate",
    u"lastruntime", u"password",   u"runlock",  u"editlock",   u"sequencevalid", u"section",     u"key",
    u"inifilename", u"paramindex", u"message"};

constexpr qint64 kChunkSize = 64 * 1024;

bool isAscii(const QByteArray &bytes) {
  for (const char c : bytes)
    if (uchar(c) >= 0x80)
      return false;
  return true;
}

// The character of more than one byte at p, when it is well-formed UTF-8
// (no overlong form, no surrogate, nothing above U+10FFFF): its code point
// and length.
bool decodeMultiByte(const char *p, const char *end, uint &cp, int &length) {
  const uchar c = uchar(*p);
  uint min;
  if ((c & 0xE0) == 0xC0)
    length = 2, min = 0x80, cp = c & 0x1F;
  else if ((c & 0xF0) == 0xE0)
    length = 3, min = 0x800, cp = c & 0x0F;
  else if ((c & 0xF8) == 0xF0)
    length = 4, min = 0x10000, cp = c & 0x07;
  else
    return false;
  if (end - p < length)
    return false;
  for (int k = 1; k < length; ++k) {
    if ((uchar(p[k]) & 0xC0) != 0x80)
      return false;
    cp = (cp << 6) | (uchar(p[k]) & 0x3F);
  }
  return cp >= min && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
}

// Well-formed UTF-8 throughout.
bool isUtf8(const QByteArray &bytes) {
  const char *p = bytes.constData();
  const char *const end = p + bytes.size();
  while (p < end) {
    if (uchar(*p) < 0x80) {
      ++p;
      continue;
    }
    uint cp;
    int length;
    if (!decodeMultiByte(p, end, cp, length))
      return false;
    p += length;
  }
  return true;
}

// Where the bytes read so far can be handed on without cutting a reference,
// a character, or the marks that open and close a CDATA section or a
// comment in two: after the last ">", else some bytes before the end, moved
// back in front of a reference or mark that may still go on.
qsizetype cutPoint(const QByteArray &data) {
  const qsizetype gt = data.lastIndexOf('>');
  if (gt >= 0)
    return gt + 1;
  qsizetype cut = qMax<qsizetype>(0, data.size() - 32);
  while (cut > 0 && (uchar(data.at(cut)) & 0xC0) == 0x80)
    --cut;
  // A reference is at most "&#x10FFFF;" long, a mark at most "<![CDATA[";
  // the five entity names are shorter still.
  for (qsizetype i = cut - 1; i >= 0 && i >= cut - 12; --i) {
    const char c = data.at(i);
    if (c == ';')
      break;
    if (c == '&' || c == '<') {
      cut = i;
      break;
    }
  }
  for (int k = 0; k < 2 && cut > 0 && (data.at(cut - 1) == ']' || data.at(cut - 1) == '-'); ++k)
    --cut;
  return cut;
}

// A piece of the file as the parser is to see it: a file in the code page
// is handed on as UTF-8, whatever its declaration says it is.
QByteArray asParsed(QByteArray data, bool first, bool codePage) {
  if (!codePage)
    return data;
  data = FromCodePage(data).toUtf8();
  if (first) {
    static const QRegularExpression declaredEncoding(
        QStringLiteral("^(\\s*<\\?xml[^>]*?)\\s+encoding\\s*=\\s*(\"[^\"]*\"|'[^']*')"));
    const QString head = QString::fromUtf8(data.left(256));
    const auto m = declaredEncoding.match(head);
    if (m.hasMatch())
      data = m.captured(1).toUtf8() + data.mid(m.captured(0).toUtf8().size());
  }
  return data;
}

} // namespace

// The rules that make the parsed tree from the parser's tokens, the same
// whichever tokenizer reads the bytes.
class Q_DECL_HIDDEN TreeBuilder {
protected:
  explicit TreeBuilder(int maxDepth) : maxDepth_(maxDepth) {}

  static constexpr qsizetype kLongestSharedValue = 32;
  struct ValueSlot {
    enum State : quint8 { Empty, Held, Forgotten };
    quint32 hash = 0;
    qint32 at = 0;
    qint32 length = 0;
    State state = Empty;
    quint64 head = 0; // see headOf
  };
  // The short plain values met last, by their bytes, in front of the table:
  // a written file repeats a few dozen names and types all through, which
  // are found here without a hash of them or a look into the table, whose
  // slots lie far apart in memory.
  struct RecentValue {
    uchar bytes[kLongestSharedValue]; // what follows the value is anything
    qint32 length = 0;
    qint32 at = 0;
    // Whether `value`, of this length and readable for kLongestSharedValue
    // bytes, is this one.
    bool same(const uchar *value) const {
#ifdef __SSE2__
      static_assert(kLongestSharedValue == 32);
      const auto load = [](const uchar *p) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p)); };
      const quint32 equal = quint32(_mm_movemask_epi8(_mm_cmpeq_epi8(load(bytes), load(value)))) |
                            quint32(_mm_movemask_epi8(_mm_cmpeq_epi8(load(bytes + 16), load(value + 16)))) << 16;
      const quint32 wanted = length == 32 ? ~quint32(0) : (quint32(1) << length) - 1;
      return (equal & wanted) == wanted;
#else
      return std::memcmp(bytes, value, size_t(length)) == 0;
#endif
    }
  };
  static constexpr size_t kRecentValues = 256;
  // The slot of a value of plain bytes, from its first and last eight.
  static size_t recentSlot(const uchar *value, qsizetype length) {
    const quint64 head = headOf(value, length);
    const quint64 tail = length > 8 ? qFromLittleEndian<quint64>(value + length - 8) : 0;
    const quint64 mixed = (head ^ (tail * 0xC2B2AE3D27D4EB4Full) ^ quint64(length)) * 0x9E3779B97F4A7C15ull;
    return size_t(mixed >> 56);
  }

  // The first eight characters of a value as bytes, the rest zero; all ones
  // where one of them is not below U+0100. Most values are told apart, and
  // the short ones found equal, by it alone.
  static constexpr quint64 kWideHead = ~quint64(0);
  static quint64 headOf(const char16_t *value, qsizetype length) {
    quint64 head = 0;
    for (qsizetype k = 0; k < length && k < 8; ++k) {
      if (value[k] >= 0x100)
        return kWideHead;
      head |= quint64(value[k]) << (8 * k);
    }
    return head;
  }
  // `bytes` can be read up to eight bytes on.
  static quint64 headOf(const uchar *bytes, qsizetype length) {
    quint64 head = qFromLittleEndian<quint64>(bytes);
    if (length < 8)
      head &= ~quint64(0) >> (64 - 8 * length);
    return head;
  }

  // Before an element's name and attributes are taken.
  bool beginElement(QString &error) {
    if (open_.size() >= size_t(maxDepth_)) {
      error = QStringLiteral("elements are nested too deeply");
      return false;
    }
    if (open_.empty() && !parsed_.nodes_.empty()) {
      error = QStringLiteral("more than one document element");
      return false;
    }
    // White space between elements is no text of theirs.
    if (whitespaceBegin_ >= 0)
      parsed_.text_.truncate(whitespaceBegin_);
    whitespaceBegin_ = -1;
    return true;
  }

  // The element, its attributes taken from attributeBegin on; `line` is the
  // line its start tag ends on.
  bool pushElement(qint32 name, qint32 attributeBegin, qint64 line, QString &error) {
    auto &nodes = parsed_.nodes_;
    if (parsed_.attributeText_.size() > 0x7FFFFFF0 || nodes.size() > 0x7FFFFFF0) {
      error = QStringLiteral("it is too large");
      return false;
    }
    open_.push_back(qint32(nodes.size()));
    if (keepLines_)
      openLines_.push_back(line);
    // Made where it is held, field by field: an element put together
    // elsewhere and copied in whole is read back before its parts are
    // written, which stalls on every element.
    ParsedXml::Element &element = nodes.emplace_back();
    element.name = name;
    parsed_.commands_ += name == kCommand;
    element.attributeBegin = attributeBegin;
    element.textBegin = qint32(parsed_.text_.size());
    return true;
  }

  bool endElement(QString &error) {
    auto &nodes = parsed_.nodes_;
    const qint32 n = open_.back();
    open_.pop_back();
    qint64 line = 0;
    if (keepLines_) {
      line = openLines_.back();
      openLines_.pop_back();
    }
    ParsedXml::Element &element = nodes[size_t(n)];
    const bool hasChildren = size_t(n) + 1 < nodes.size();
    if (element.name == kCommand && !hasAttribute(element, kTemplate) && !hasAttribute(element, kIndex) &&
        (hasChildren || !insideCommand())) {
      // A command that names nothing could only become a record under a
      // made-up key; the file is refused rather than read into one.
      error = QStringLiteral("the command element at line %1 has neither a template nor an index").arg(line);
      return false;
    }
    if (whitespaceBegin_ >= 0 && hasChildren)
      parsed_.text_.truncate(whitespaceBegin_);
    whitespaceBegin_ = -1;
    element.textEnd = qint32(parsed_.text_.size());
    element.subtreeEnd = qint32(nodes.size());
    if (open_.empty())
      rootClosed_ = true;
    return true;
  }

  // Character data inside the document element, just appended to the text
  // from `begin` on.
  bool characters(qsizetype begin, bool whitespace, QString &error) {
    if (whitespace && whitespaceBegin_ < 0)
      whitespaceBegin_ = qint32(begin);
    else if (!whitespace)
      whitespaceBegin_ = -1;
    if (parsed_.text_.size() > 0x7FFFFFF0) {
      error = QStringLiteral("it is too large");
      return false;
    }
    return true;
  }

  // The attribute value just appended to the attribute text from `at` on:
  // where it is held. Values repeat from element to element (field names,
  // types, flags), so an equal short one held before is used, and the new
  // copy dropped.
  qint32 keepAttributeValue(qsizetype at) {
    QString &held = parsed_.attributeText_;
    const qsizetype length = held.size() - at;
    if (length == 0 || length > kLongestSharedValue)
      return qint32(at);
    const char16_t *value = reinterpret_cast<const char16_t *>(held.constData()) + at;
    const quint32 hash = valueHash(value, length);
    const quint64 head = headOf(value, length);
    ValueSlot *empty = nullptr;
    if (const qint32 found = heldValue(value, length, hash, head, empty); found >= 0) {
      held.truncate(at);
      return found;
    }
    *empty = {hash, qint32(at), qint32(length), ValueSlot::Held, head};
    ++valueSlotsTaken_;
    return qint32(at);
  }
  // The hash of a short value, eight bytes at a time: of its characters
  // as bytes where all are below U+0100 (so that a value of plain bytes
  // hashes alike before it is widened), else of its UTF-16.
  static quint32 valueHash(const char16_t *value, qsizetype length) {
    uchar narrow[kLongestSharedValue * 2] = {};
    char16_t wide = 0;
    for (qsizetype k = 0; k < length; ++k) {
      narrow[k] = uchar(value[k]);
      wide |= value[k];
    }
    if (wide < 0x100)
      return bytesHash(narrow, length);
    std::memcpy(narrow, value, size_t(length) * sizeof(char16_t));
    return bytesHash(narrow, length * 2);
  }
  // `bytes` can be read up to the next multiple of eight past `length`.
  static quint32 bytesHash(const uchar *bytes, qsizetype length) {
    quint64 hash = quint64(length) * 0x9E3779B97F4A7C15ull;
    for (qsizetype k = 0; k < length; k += 8) {
      quint64 word;
      std::memcpy(&word, bytes + k, 8);
      if (length - k < 8)
        word &= ~quint64(0) >> (64 - 8 * (length - k));
      hash = (hash ^ word) * 0xFF51AFD7ED558CCDull;
      hash ^= hash >> 29;
    }
    hash *= 0xC4CEB9FE1A85EC53ull;
    return quint32(hash ^ (hash >> 32));
  }
  // Where a value equal to this one is held, or -1 with `empty` the slot
  // that is to hold it.
  template <typename Char>
  qint32 heldValue(const Char *value, qsizetype length, quint32 hash, quint64 head, ValueSlot *&empty) {
    if (size_t(valueSlotsTaken_) * 2 >= valueSlots_.size())
      growValueSlots();
    // Past the head, where the head holds all its value's first characters.
    const qsizetype from = head == kWideHead ? 0 : qMin<qsizetype>(length, 8);
    const char16_t *held = reinterpret_cast<const char16_t *>(parsed_.attributeText_.constData());
    const size_t mask = valueSlots_.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
      ValueSlot &slot = valueSlots_[i];
      if (slot.state == ValueSlot::Empty) {
        empty = &slot;
        return -1;
      }
      if (slot.state == ValueSlot::Held && slot.hash == hash && slot.head == head && slot.length == length &&
          std::equal(value + from, value + length, held + slot.at + from))
        return slot.at;
    }
  }
  // Forgets the values held from `size` on, which are taken back.
  void forgetAttributeValuesFrom(qsizetype size) {
    for (ValueSlot &slot : valueSlots_)
      if (slot.state == ValueSlot::Held && slot.at >= size)
        slot.state = ValueSlot::Forgotten;
    for (RecentValue &recent : recentValues_)
      if (recent.at >= size)
        recent.length = 0;
  }

  // Whether the element has the attribute, its attributes running up to the
  // next element's (or the end of the list, for the element just closed
  // when it has no children).
  bool hasAttribute(const ParsedXml::Element &element, qint32 name) const {
    const auto &nodes = parsed_.nodes_;
    const size_t index = size_t(&element - nodes.data());
    const qint32 end = index + 1 < nodes.size() ? nodes[index + 1].attributeBegin : qint32(parsed_.attributes_.size());
    for (qint32 a = element.attributeBegin; a < end; ++a)
      if (parsed_.attributes_[size_t(a)].name == name)
        return true;
    return false;
  }
  // Whether one of the elements still open is a command.
  bool insideCommand() const {
    for (const qint32 n : open_)
      if (parsed_.nodes_[size_t(n)].name == kCommand)
        return true;
    return false;
  }

  void growValueSlots() {
    std::vector<ValueSlot> old(valueSlots_.size() * 2);
    old.swap(valueSlots_);
    valueSlotsTaken_ = 0;
    const size_t mask = valueSlots_.size() - 1;
    for (const ValueSlot &slot : old) {
      if (slot.state != ValueSlot::Held)
        continue;
      size_t i = slot.hash & mask;
      while (valueSlots_[i].state != ValueSlot::Empty)
        i = (i + 1) & mask;
      valueSlots_[i] = slot;
      ++valueSlotsTaken_;
    }
  }

  int maxDepth_;
  bool rootClosed_ = false;
  std::vector<ValueSlot> valueSlots_ = std::vector<ValueSlot>(256);
  qint32 valueSlotsTaken_ = 0; // held or forgotten
  std::array<RecentValue, kRecentValues> recentValues_{};
  qint32 whitespaceBegin_ = -1; // where trailing white-space-only text began
  std::vector<qint32> open_;
  // The line each open element starts on, kept where an error names it.
  bool keepLines_ = true;
  std::vector<qint64> openLines_;
  ParsedXml parsed_;
};

// Qt's stream reader over the file, its numeric references marked first.
class Q_DECL_HIDDEN XmlBuilder final : public TreeBuilder {
public:
  XmlBuilder(int maxDepth, bool codePage) : TreeBuilder(maxDepth), codePage_(codePage) {
    for (const char16_t *name : kKnownNames)
      names_.push_back(QString::fromUtf16(name));
  }

  bool NotUtf8() const { return notUtf8_; }

  std::optional<ParsedXml> Run(QIODevice &file, QString &error) {
    QByteArray chunk(kChunkSize, Qt::Uninitialized);
    QByteArray carry;
    bool eof = false;
    bool first = true;
    for (;;) {
      const QXmlStreamReader::TokenType token = reader_.readNext();
      if (token == QXmlStreamReader::Invalid) {
        if (reader_.error() != QXmlStreamReader::PrematureEndOfDocumentError || eof) {
          if (reader_.error() == QXmlStreamReader::PrematureEndOfDocumentError && rootClosed_)
            break; // nothing but white space after the document element
          error = QStringLiteral("%1 (line %2, column %3)")
                      .arg(reader_.errorString())
                      .arg(reader_.lineNumber())
                      .arg(reader_.columnNumber());
          return std::nullopt;
        }
        const qint64 got = file.read(chunk.data(), kChunkSize);
        if (got < 0) {
          error = file.errorString();
          return std::nullopt;
        }
        eof = got == 0;
        QByteArray data = carry;
        data.append(chunk.constData(), got);
        const qsizetype cut = eof ? data.size() : cutPoint(data);
        carry = data.mid(cut);
        data.truncate(cut);
        if (!feed(data, first, error))
          return std::nullopt;
        first = false;
        continue;
      }
      if (!take(token, error))
        return std::nullopt;
      if (token == QXmlStreamReader::EndDocument)
        break;
    }
    if (!rootClosed_) {
      error = QStringLiteral("it holds no elements");
      return std::nullopt;
    }
    return std::move(parsed_);
  }

private:
  bool feed(QByteArray data, bool first, QString &error) {
    if (!codePage_ && !isAscii(data) && !isUtf8(data)) {
      notUtf8_ = true;
      error = QStringLiteral("the file is not UTF-8");
      return false;
    }
    data = asParsed(std::move(data), first, codePage_);
    QByteArray marked;
    if (!marker_.Mark(data, marked, error))
      return false;
    reader_.addData(marked);
    return true;
  }

  qint32 intern(QStringView name) {
    for (size_t i = 0; i < names_.size() && i < 64; ++i)
      if (names_[i] == name)
        return qint32(i);
    const QString key = name.toString();
    if (const auto it = otherNames_.constFind(key); it != otherNames_.cend())
      return *it;
    const qint32 id = qint32(names_.size());
    names_.push_back(key);
    otherNames_.insert(key, id);
    return id;
  }

  bool take(QXmlStreamReader::TokenType token, QString &error) {
    switch (token) {
    case QXmlStreamReader::StartElement: {
      if (!beginElement(error))
        return false;
      const qint32 name = intern(reader_.name());
      const qint32 attributeBegin = qint32(parsed_.attributes_.size());
      const QXmlStreamAttributes attributes = reader_.attributes();
      for (const QXmlStreamAttribute &a : attributes) {
        const QStringView value = a.value();
        const qint32 attributeName = intern(a.name());
        const qsizetype at = parsed_.attributeText_.size();
        parsed_.attributeText_ += value;
        parsed_.attributes_.push_back({attributeName, keepAttributeValue(at), qint32(value.size())});
      }
      return pushElement(name, attributeBegin, reader_.lineNumber(), error);
    }
    case QXmlStreamReader::EndElement: return endElement(error);
    case QXmlStreamReader::Characters: {
      if (open_.empty())
        return true;
      const qsizetype begin = parsed_.text_.size();
      parsed_.text_ += reader_.text();
      return characters(begin, reader_.isWhitespace(), error);
    }
    case QXmlStreamReader::EntityReference:
      error = QStringLiteral("it refers to the entity \"%1\", which is not one of XML's own").arg(reader_.name());
      return false;
    default: return true;
    }
  }

  bool codePage_;
  bool notUtf8_ = false;
  QXmlStreamReader reader_;
  ReferenceMarker marker_;
  std::vector<QString> names_;
  QHash<QString, qint32> otherNames_;
};

// Our own tokenizer: the bytes are read in place, references marked as they
// are met, and the tree made by the same rules as from Qt's reader. It takes
// the plain XML the program writes and reads: the declaration, comments,
// processing instructions, a document type of element and attribute-list
// declarations whose attributes are text without defaults, elements with
// ASCII names, attributes, character data, CDATA sections, the five entities
// and numeric references. Anything else, every error included, it leaves to
// Qt's reader: Run then gives nothing.
class Q_DECL_HIDDEN FastXmlBuilder final : public TreeBuilder {
public:
  explicit FastXmlBuilder(int maxDepth) : TreeBuilder(maxDepth) {
    keepLines_ = false; // what it declines is read again by Qt's reader
    for (qint32 id = 0; id < kFirstOtherName; ++id)
      lookUp(QString::fromUtf16(kKnownNames[id]).toLatin1(), true);
  }

  std::optional<ParsedXml> Run(QIODevice &file) {
    if (!file.seek(0) || !readHead(file))
      return std::nullopt;
    // Room for about one element and one attribute in 32 bytes of the file,
    // more than a written file holds: the arrays then never grow by copying,
    // which would hold them twice for a moment, and the pages of the room
    // not used are never touched.
    const qint64 size = file.size();
    if (size > 0 && !file.isSequential()) {
      parsed_.nodes_.reserve(size_t(size / 32));
      parsed_.attributes_.reserve(size_t(size / 32));
      // The texts too, from what a written file holds (about a character
      // in 24 bytes): a string grown by doubling from small is copied over
      // and over. A file of more text grows it on from there.
      parsed_.text_.reserve(qsizetype(qMin<qint64>(size / 8, 0x7FFFFFF0)));
    }
    for (;;) {
      if (pos_ == qsizetype(buf_.size())) {
        if (eof_)
          break;
        if (!readMore(file))
          return std::nullopt;
        continue;
      }
      const Step step = started_ && !open_.empty() ? common() : next();
      if (step == Decline)
        return std::nullopt;
      if (step == More && (eof_ || !readMore(file)))
        return std::nullopt;
    }
    if (!rootClosed_)
      return std::nullopt;
    return std::move(parsed_);
  }

private:
  enum Step { Taken, More, Decline };
  static constexpr qsizetype kReadSize = 256 * 1024;

  // The file's first piece, cut where Qt's reader is handed its first: it
  // decides whether the file is read in the code page, and only it has its
  // declared encoding dropped there.
  bool readHead(QIODevice &file) {
    QByteArray data(kChunkSize, Qt::Uninitialized);
    const qint64 got = file.read(data.data(), kChunkSize);
    if (got <= 0)
      return false;
    data.truncate(got);
    const qsizetype cut = cutPoint(data);
    QByteArray head = data.left(cut);
    codePage_ = !isAscii(head) && !isUtf8(head);
    buf_ = asParsed(std::move(head), true, codePage_);
    buf_ += codePage_ ? FromCodePage(data.mid(cut)).toUtf8() : data.mid(cut);
    return true;
  }

  // Reads on into the buffer behind what is not taken yet. The buffer is
  // kept: what is left of it is moved to its front, so that its memory is
  // not allocated (and faulted in) afresh for each piece. It grows only
  // while one token is longer than a piece.
  bool readMore(QIODevice &file) {
    const qsizetype had = buf_.size() - pos_;
    if (pos_ > 0) {
      char *data = buf_.data();
      std::memmove(data, data + pos_, size_t(had));
      buf_.truncate(had);
      pos_ = 0;
    }
    const qsizetype want = qMax(kReadSize, had);
    buf_.resize(had + want);
    const qint64 got = file.read(buf_.data() + had, want);
    if (got < 0)
      return false;
    buf_.truncate(had + got);
    if (codePage_ && got > 0)
      buf_ = buf_.left(had) + FromCodePage(buf_.mid(had)).toUtf8();
    eof_ = got == 0;
    return true;
  }

  static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
  // The bytes of the names taken: 1 may start one, 2 only follow.
  static constexpr std::array<uchar, 256> kNameBytes = [] {
    std::array<uchar, 256> table{};
    for (int c = 0; c < 256; ++c)
      if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_')
        table[size_t(c)] = 1;
      else if ((c >= '0' && c <= '9') || c == '.' || c == '-')
        table[size_t(c)] = 2;
    return table;
  }();
  // The bytes that stand for themselves in every text.
  static constexpr std::array<bool, 256> kPlainBytes = [] {
    std::array<bool, 256> table{};
    for (int c = 0x20; c < 0x80; ++c)
      table[size_t(c)] = c != '&' && c != ']' && c != '<';
    return table;
  }();
  static bool isNameStart(char c) { return kNameBytes[uchar(c)] == 1; }
  static bool isNameChar(char c) { return kNameBytes[uchar(c)] != 0; }
  // A character of more than one byte at p (the bytes are UTF-8): its code
  // point and length, or nothing when it is not well-formed or is no XML
  // character.
  static bool multiByte(const char *p, const char *end, uint &cp, int &length) {
    return decodeMultiByte(p, end, cp, length) && (cp & 0xFFFE) != 0xFFFE;
  }
  // Whether the bytes from p to end are characters an XML document may hold.
  static bool plainChars(const char *p, const char *end) {
    while (p < end) {
      const uchar c = uchar(*p);
      if (c < 0x80) {
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
          return false;
        ++p;
        continue;
      }
      uint cp;
      int length;
      if (!multiByte(p, end, cp, length))
        return false;
      p += length;
    }
    return true;
  }
  static const char *find(const char *from, const char *end, const char *text) {
    const size_t n = std::strlen(text);
    if (end - from < qsizetype(n))
      return nullptr;
    return static_cast<const char *>(memmem(from, size_t(end - from), text, n));
  }
  static bool startsWith(const char *p, const char *end, const char *text) {
    for (; *text; ++text, ++p)
      if (p >= end || *p != *text)
        return false;
    return true;
  }
#ifdef __SSE2__
  // Sixteen bytes from p, as a mask of those that are white space.
  static unsigned spaceMask(const char *p) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    const __m128i blank = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\n')));
    const __m128i control =
        _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\t')));
    return unsigned(_mm_movemask_epi8(_mm_or_si128(blank, control)));
  }
#endif
  // The files are laid out with a line end and blanks before each tag:
  // these are passed sixteen bytes at a time.
  static const char *skipSpace(const char *p, const char *end) {
#ifdef __SSE2__
    if (end - p >= 2 && !isSpace(p[0]))
      return p;
    while (end - p >= 16) {
      const unsigned other = ~spaceMask(p) & 0xFFFF;
      if (other)
        return p + __builtin_ctz(other);
      p += 16;
    }
#endif
    while (p < end && isSpace(*p))
      ++p;
    return p;
  }
  // The first c from p on, or nothing.
  static const char *findByte(const char *p, const char *end, char c) {
#ifdef __SSE2__
    // Most texts and values are short: looked at before a call.
    if (end - p >= 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
      const unsigned found = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(c))));
      if (found)
        return p + __builtin_ctz(found);
      p += 16;
    }
#endif
    return static_cast<const char *>(std::memchr(p, c, size_t(end - p)));
  }
#ifdef __SSE2__
  // Of the sixteen bytes in v, those that do not stand for themselves (see
  // kPlainBytes): below 0x20 or, as signed, 0x80 and above; and the three
  // marks.
  static unsigned notPlainMask(__m128i v) {
    __m128i bad = _mm_cmplt_epi8(v, _mm_set1_epi8(0x20));
    bad = _mm_or_si128(bad, _mm_cmpeq_epi8(v, _mm_set1_epi8('&')));
    bad = _mm_or_si128(bad, _mm_cmpeq_epi8(v, _mm_set1_epi8('<')));
    bad = _mm_or_si128(bad, _mm_cmpeq_epi8(v, _mm_set1_epi8(']')));
    return unsigned(_mm_movemask_epi8(bad));
  }
#endif
  // The closing quote of a value from p on, or nothing; `plain` whether all
  // bytes before it stand for themselves (see kPlainBytes).
  static const char *closingQuote(const char *p, const char *end, char quote, bool &plain) {
    plain = true;
#ifdef __SSE2__
    while (end - p >= 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
      const unsigned badMask = notPlainMask(v);
      const unsigned found = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(quote))));
      if (found) {
        const int at = __builtin_ctz(found);
        plain = plain && (badMask & ((1u << at) - 1)) == 0;
        return p + at;
      }
      plain = plain && badMask == 0;
      p += 16;
    }
#endif
    for (; p < end; ++p) {
      if (*p == quote)
        return p;
      plain = plain && kPlainBytes[uchar(*p)];
    }
    return nullptr;
  }
  static const char *name(const char *p, const char *end) {
    if (p >= end || !isNameStart(*p))
      return p;
    ++p;
#ifdef __SSE2__
    while (end - p >= 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
      // Letters of either case (bytes from 0x80 on are below 'a' as signed),
      // digits, and the three marks.
      const __m128i lower = _mm_or_si128(v, _mm_set1_epi8(0x20));
      __m128i ok =
          _mm_and_si128(_mm_cmpgt_epi8(lower, _mm_set1_epi8('a' - 1)), _mm_cmplt_epi8(lower, _mm_set1_epi8('z' + 1)));
      ok = _mm_or_si128(
          ok, _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8('0' - 1)), _mm_cmplt_epi8(v, _mm_set1_epi8('9' + 1))));
      ok = _mm_or_si128(ok, _mm_cmpeq_epi8(v, _mm_set1_epi8('_')));
      ok = _mm_or_si128(ok, _mm_cmpeq_epi8(v, _mm_set1_epi8('.')));
      ok = _mm_or_si128(ok, _mm_cmpeq_epi8(v, _mm_set1_epi8('-')));
      const unsigned other = ~unsigned(_mm_movemask_epi8(ok)) & 0xFFFF;
      if (other)
        return p + __builtin_ctz(other);
      p += 16;
    }
#endif
    while (p < end && isNameChar(*p))
      ++p;
    return p;
  }
  // The first '<' from p on, where every byte before it stands for itself
  // (see kPlainBytes); else nothing.
  static const char *plainUntilTag(const char *p, const char *end) {
#ifdef __SSE2__
    while (end - p >= 16) {
      const unsigned badMask = notPlainMask(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p)));
      if (badMask) {
        const char *at = p + __builtin_ctz(badMask);
        return *at == '<' ? at : nullptr;
      }
      p += 16;
    }
#endif
    for (; p < end; ++p)
      if (!kPlainBytes[uchar(*p)])
        return *p == '<' ? p : nullptr;
    return nullptr;
  }

  // Element and attribute names get their numbers in the order they are
  // first met, as from Qt's reader; a small table of our own finds them
  // without making a string of each.
  qint32 lookUp(QByteArrayView name, bool add) {
    quint32 hash = 2166136261u;
    for (const char c : name)
      hash = (hash ^ uchar(c)) * 16777619u;
    const size_t mask = nameSlots_.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
      NameSlot &slot = nameSlots_[i];
      if (slot.id < 0) {
        if (!add)
          return -1;
        if (size_t(nameCount_) * 2 >= nameSlots_.size()) {
          growNames();
          return lookUp(name, add);
        }
        slot = {hash, nameCount_++, nameBytes_.size(), name.size()};
        nameBytes_.append(name);
        char padded[16] = {};
        NameWord word{0, qint32(name.size())};
        std::memcpy(padded, name.data(), size_t(qMin<qsizetype>(name.size(), 16)));
        if (!shortName(padded, name.size(), padded + 16, word.word))
          word.word = 0;
        nameWords_.push_back(word);
        return slot.id;
      }
      if (slot.hash == hash && slot.length == name.size() &&
          std::memcmp(nameBytes_.constData() + slot.at, name.data(), size_t(name.size())) == 0)
        return slot.id;
    }
  }
  void growNames() {
    std::vector<NameSlot> old(nameSlots_.size() * 2);
    old.swap(nameSlots_);
    const size_t mask = nameSlots_.size() - 1;
    for (const NameSlot &slot : old) {
      if (slot.id < 0)
        continue;
      size_t i = slot.hash & mask;
      while (nameSlots_[i].id >= 0)
        i = (i + 1) & mask;
      nameSlots_[i] = slot;
    }
  }
  // A name of up to eight bytes as one number: its bytes, the rest zero.
  // Names hold no zero byte, so the number tells the length too.
  static bool shortName(const char *p, qsizetype n, const char *end, quint64 &word) {
    if (n > 8 || end - p < 8)
      return false;
    std::memcpy(&word, p, 8);
    word &= ~quint64(0) >> (64 - 8 * n);
    return true;
  }
  static size_t shortNameSlot(quint64 word) { return size_t((word * 0x9E3779B97F4A7C15ull) >> 58); }
  // The names of a sequence file are short and few: the last met in each
  // of a few slots are found by their number alone.
  qint32 intern(const char *p, qsizetype n, const char *end) {
    quint64 word;
    if (!shortName(p, n, end, word))
      return lookUp(QByteArrayView(p, n), true);
    ShortName &slot = shortNames_[shortNameSlot(word)];
    if (slot.word != word || slot.id < 0)
      slot = {word, lookUp(QByteArrayView(p, n), true)};
    return slot.id;
  }
  // Whether the n bytes at p are the name of the element open last.
  bool isOpenName(const char *p, qsizetype n, const char *end) {
    const qint32 open = parsed_.nodes_[size_t(open_.back())].name;
    quint64 word;
    if (shortName(p, n, end, word)) {
      const ShortName &slot = shortNames_[shortNameSlot(word)];
      if (slot.word == word && slot.id >= 0)
        return slot.id == open;
    }
    return lookUp(QByteArrayView(p, n), false) == open;
  }

  // Appends the characters of the bytes from p to end to `out`, as Qt's
  // reader gives them: line ends (CR LF, a lone CR) as LF in text, as a
  // blank in attribute values, where tabs and LFs are blanks too; numeric
  // references and the marker character marked. False where the bytes
  // hold what the tokenizer leaves to Qt's reader.
  enum class Kind { Text, Attribute, Cdata };
  // Short pieces come by the hundred thousand: widened here without the
  // set-up of a general conversion, into the string's own room where it has
  // enough (a call to resize for each would cost more than the widening).
  static void appendLatin1(QString &out, const char *p, qsizetype n) {
    QString::DataPointer &d = out.data_ptr();
    if (d.needsDetach() || d.freeSpaceAtEnd() < n) {
      const qsizetype at = out.size();
      out.resize(at + n);
      widen(reinterpret_cast<char16_t *>(out.data()) + at, p, n);
      return;
    }
    char16_t *o = d.data() + d.size;
    widen(o, p, n);
    d.size += n;
    o[n] = u'\0';
  }
  static void widen(char16_t *o, const char *p, qsizetype n) {
    qsizetype k = 0;
#ifdef __SSE2__
    for (; n - k >= 16; k += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + k));
      const __m128i zero = _mm_setzero_si128();
      _mm_storeu_si128(reinterpret_cast<__m128i *>(o + k), _mm_unpacklo_epi8(v, zero));
      _mm_storeu_si128(reinterpret_cast<__m128i *>(o + k + 8), _mm_unpackhi_epi8(v, zero));
    }
#endif
    for (; k < n; ++k)
      o[k] = uchar(p[k]);
  }
  static bool decode(const char *p, const char *end, QString &out, Kind kind) {
    // Most texts are plain ASCII: widened at once.
    const char *plainEnd = p;
    while (plainEnd < end && kPlainBytes[uchar(*plainEnd)])
      ++plainEnd;
    if (plainEnd != p)
      appendLatin1(out, p, plainEnd - p);
    if (plainEnd == end)
      return true;
    p = plainEnd;
    const qsizetype at = out.size();
    out.resize(at + 3 * (end - p));
    char16_t *o = reinterpret_cast<char16_t *>(out.data()) + at;
    const bool attribute = kind == Kind::Attribute;
    while (p < end) {
      const uchar c = uchar(*p);
      if (c >= 0x20 && c < 0x80 && c != '&' && c != ']' && c != '<') {
        *o++ = c;
        ++p;
        continue;
      }
      switch (c) {
      case '\t':
        *o++ = attribute ? u' ' : u'\t';
        ++p;
        continue;
      case '\n':
        *o++ = attribute ? u' ' : u'\n';
        ++p;
        continue;
      case '\r':
        *o++ = attribute ? u' ' : u'\n';
        p += p + 1 < end && p[1] == '\n' ? 2 : 1;
        continue;
      case ']':
        if (kind == Kind::Text && end - p >= 3 && p[1] == ']' && p[2] == '>')
          return false;
        *o++ = u']';
        ++p;
        continue;
      case '<':
        if (kind != Kind::Cdata)
          return false;
        *o++ = u'<';
        ++p;
        continue;
      case '&': {
        if (kind == Kind::Cdata) {
          *o++ = u'&';
          ++p;
          continue;
        }
        if (p + 1 < end && p[1] == '#') {
          const auto refEnd = ReferenceEnd(p, end - p, 2);
          if (!refEnd)
            return false;
          *o++ = kReferenceMarker;
          for (qsizetype k = 2; k <= *refEnd; ++k)
            *o++ = char16_t(p[k]);
          p += *refEnd + 1;
          continue;
        }
        static constexpr struct {
          const char *text;
          char16_t c;
        } kEntities[] = {{"&amp;", u'&'}, {"&lt;", u'<'}, {"&gt;", u'>'}, {"&quot;", u'"'}, {"&apos;", u'\''}};
        bool found = false;
        for (const auto &entity : kEntities)
          if (startsWith(p, end, entity.text)) {
            *o++ = entity.c;
            p += std::strlen(entity.text);
            found = true;
            break;
          }
        if (!found)
          return false;
        continue;
      }
      default: break;
      }
      if (c < 0x80)
        return false; // a control character
      uint cp;
      int length;
      if (!multiByte(p, end, cp, length))
        return false;
      p += length;
      if (cp == kReferenceMarker) {
        *o++ = kReferenceMarker;
        for (const char16_t m : u"xFDD0;")
          if (m)
            *o++ = m;
      } else if (cp > 0xFFFF) {
        *o++ = QChar::highSurrogate(cp);
        *o++ = QChar::lowSurrogate(cp);
      } else {
        *o++ = char16_t(cp);
      }
    }
    out.resize(o - reinterpret_cast<const char16_t *>(out.constData()));
    return true;
  }

  // Takes the next token from the buffer: Taken, More when it goes on past
  // what has been read, or Decline.
  Step next() {
    const char *const begin = buf_.constData();
    const char *const end = begin + buf_.size();
    const char *p = begin + pos_;
    if (!started_) {
      if (!codePage_ && startsWith(p, end, "\xEF\xBB\xBF"))
        p += 3;
      else if (end - p < 3 && !eof_)
        return More;
      if (end - p < 6 && !eof_)
        return More;
      started_ = true;
      pos_ = p - begin;
      if (p == end)
        return taken(p);
      if (startsWith(p, end, "<?xml") && end - p > 5 && isSpace(p[5])) {
        // Looked at again from the start when it goes on past what is read.
        const Step step = declaration(p, end);
        started_ = step != More;
        return step;
      }
    }
    if (*p != '<')
      return text(p, end);
    if (end - p < 9 && !eof_)
      return More; // long enough to tell every kind of mark apart
    if (p + 1 >= end)
      return Decline;
    switch (p[1]) {
    case '/': return endTag(p, end);
    case '?': return processingInstruction(p, end);
    case '!':
      if (startsWith(p, end, "<!--"))
        return comment(p, end);
      if (startsWith(p, end, "<![CDATA["))
        return cdata(p, end);
      if (startsWith(p, end, "<!DOCTYPE"))
        return documentType(p, end);
      return Decline;
    default: return startTag(p, end);
    }
  }

  // Takes the tokens a written file is mostly made of one after another,
  // inside the document element: tags, and the white space that lays them
  // out. Whatever else comes, and what is near the end of what has been
  // read, is taken by next(). The same rules as there: only the way there is
  // shorter.
  Step common() {
    const char *const begin = buf_.constData();
    const char *const end = begin + buf_.size();
    for (;;) {
      const char *p = begin + pos_;
      if (end - p < 16 || open_.empty())
        return next();
      if (*p != '<') {
        // White space before a start tag, or before the end tag of an
        // element with children, is dropped (see text()).
        if (!isSpace(*p))
          return next();
        const char *lt = skipSpace(p, end);
        if (end - lt < 16 || *lt != '<')
          return next();
        if (!isNameStart(lt[1]) && (lt[1] != '/' || size_t(open_.back()) + 1 >= parsed_.nodes_.size()))
          return next();
        p = lt;
        pos_ = p - begin;
      }
      Step step;
      if (isNameStart(p[1]))
        step = startTag(p, end);
      else if (p[1] == '/')
        step = endTag(p, end);
      else
        return next();
      if (step != Taken)
        return step;
    }
  }

  Step taken(const char *p) {
    pos_ = p - buf_.constData();
    return Taken;
  }

  Step text(const char *p, const char *end) {
    // Mostly the white space that lays out the elements: skipped first.
    const char *blank = skipSpace(p, end);
    const char *lt = blank < end && *blank == '<' ? blank : findByte(blank, end, '<');
    if (open_.empty()) {
      // Only white space outside the document element.
      const char *stop = lt ? lt : end;
      const char *q = skipSpace(p, stop);
      if (q != stop)
        return Decline;
      return taken(q);
    }
    if (!lt)
      return More;
    const bool whitespace = blank == lt;
    if (whitespace && lt + 1 < end) {
      // White space before a start tag, or before the end tag of an element
      // with children, is dropped there: it need not be kept till then.
      const bool startTagNext = isNameStart(lt[1]);
      const bool hasChildren = size_t(open_.back()) + 1 < parsed_.nodes_.size();
      if (startTagNext || (lt[1] == '/' && hasChildren))
        return taken(lt);
    }
    const qsizetype at = parsed_.text_.size();
    if (!decode(p, lt, parsed_.text_, Kind::Text))
      return Decline;
    QString error;
    if (!characters(at, whitespace, error))
      return Decline;
    return taken(lt);
  }

  Step cdata(const char *p, const char *end) {
    if (open_.empty())
      return Decline;
    const char *content = p + 9;
    const char *close = find(content, end, "]]>");
    if (!close)
      return More;
    const qsizetype at = parsed_.text_.size();
    if (!decode(content, close, parsed_.text_, Kind::Cdata))
      return Decline;
    QString error;
    if (!characters(at, false, error))
      return Decline;
    return taken(close + 3);
  }

  Step comment(const char *p, const char *end) {
    const char *content = p + 4;
    const char *dashes = find(content, end, "--");
    if (!dashes || dashes + 2 >= end)
      return More;
    if (dashes[2] != '>' || !plainChars(content, dashes))
      return Decline;
    return taken(dashes + 3);
  }

  Step processingInstruction(const char *p, const char *end) {
    const char *target = p + 2;
    const char *targetEnd = name(target, end);
    if (targetEnd == target)
      return targetEnd >= end ? More : Decline;
    if (targetEnd >= end)
      return More;
    if (targetEnd - target == 3 && QByteArray(target, 3).toLower() == "xml")
      return Decline; // a declaration out of place
    const char *close = find(targetEnd, end, "?>");
    if (!close)
      return More;
    if (close != targetEnd && !isSpace(*targetEnd))
      return Decline;
    // The reference marker takes these for sections of their own, and
    // looks at references here.
    if (find(targetEnd, close, "<!--") || find(targetEnd, close, "<![CDATA[") ||
        std::memchr(targetEnd, '&', size_t(close - targetEnd)))
      return Decline;
    if (!plainChars(targetEnd, close))
      return Decline;
    return taken(close + 2);
  }

  // A quoted value from p: its bytes between the quotes, or nothing.
  static std::optional<QByteArrayView> quoted(const char *&p, const char *end) {
    if (p >= end || (*p != '"' && *p != '\''))
      return std::nullopt;
    const char *close = static_cast<const char *>(std::memchr(p + 1, *p, size_t(end - p - 1)));
    if (!close)
      return std::nullopt;
    const QByteArrayView value(p + 1, close - p - 1);
    p = close + 1;
    return value;
  }
  // `S? "=" S?` from p.
  static bool equals(const char *&p, const char *end) {
    p = skipSpace(p, end);
    if (p >= end || *p != '=')
      return false;
    p = skipSpace(p + 1, end);
    return true;
  }
  // S name Eq quoted value, from p; false (p unchanged) when it does not
  // follow.
  static std::optional<QByteArrayView> pseudoAttribute(const char *&p, const char *end, const char *attribute) {
    const char *q = skipSpace(p, end);
    if (q == p || !startsWith(q, end, attribute))
      return std::nullopt;
    q += std::strlen(attribute);
    if (!equals(q, end))
      return std::nullopt;
    const auto value = quoted(q, end);
    if (value)
      p = q;
    return value;
  }

  // The XML declaration at the start of the file.
  Step declaration(const char *p, const char *end) {
    const char *close = find(p, end, "?>");
    if (!close)
      return eof_ ? Decline : More;
    const char *q = p + 5;
    const auto version = pseudoAttribute(q, close, "version");
    if (!version || *version != "1.0")
      return Decline;
    if (const auto encoding = pseudoAttribute(q, close, "encoding"))
      if (codePage_ || encoding->toByteArray().toUpper() != "UTF-8")
        return Decline;
    if (const auto standalone = pseudoAttribute(q, close, "standalone"))
      if (*standalone != "yes" && *standalone != "no")
        return Decline;
    if (skipSpace(q, close) != close)
      return Decline;
    return taken(close + 2);
  }

  // The document type, before the document element and only once: element
  // declarations and attribute lists of text attributes without defaults,
  // which change nothing the reader gives.
  Step documentType(const char *p, const char *end) {
    if (seenDocumentType_ || !parsed_.nodes_.empty())
      return Decline;
    const char *q = p + 9;
    const char *s = skipSpace(q, end);
    if (s == q)
      return s >= end ? More : Decline;
    q = name(s, end);
    if (q == s)
      return q >= end ? More : Decline;
    q = skipSpace(q, end);
    if (q >= end)
      return More;
    if (*q == '[') {
      ++q;
      for (;;) {
        q = skipSpace(q, end);
        if (q >= end)
          return More;
        if (*q == ']')
          break;
        if (end - q < 10 && !eof_)
          return More;
        Step step;
        if (startsWith(q, end, "<!--")) {
          const char *dashes = find(q + 4, end, "--");
          if (!dashes || dashes + 2 >= end)
            return More;
          if (dashes[2] != '>' || !plainChars(q + 4, dashes))
            return Decline;
          q = dashes + 3;
          continue;
        }
        if (startsWith(q, end, "<?")) {
          const qsizetype at = pos_;
          pos_ = q - buf_.constData();
          step = processingInstruction(q, end);
          q = buf_.constData() + pos_;
          pos_ = at;
        } else if (startsWith(q, end, "<!ELEMENT")) {
          step = elementDeclaration(q, end);
        } else if (startsWith(q, end, "<!ATTLIST")) {
          step = attributeList(q, end);
        } else {
          return Decline;
        }
        if (step != Taken)
          return step;
      }
      q = skipSpace(q + 1, end);
      if (q >= end)
        return More;
    }
    if (*q != '>')
      return Decline;
    seenDocumentType_ = true;
    return taken(q + 1);
  }

  // A declaration at q ("<!ELEMENT" or "<!ATTLIST"): where it closes, and
  // past the white space and the name after its keyword.
  Step declarationHead(const char *q, const char *end, const char *&close, const char *&afterName) const {
    close = static_cast<const char *>(std::memchr(q, '>', size_t(end - q)));
    if (!close)
      return More;
    const char *r = q + 9;
    const char *s = skipSpace(r, close);
    if (s == r)
      return Decline;
    afterName = name(s, close);
    return afterName == s ? Decline : Taken;
  }

  // "<!ELEMENT" S name S contentspec S? ">" from q, q moved past it.
  Step elementDeclaration(const char *&q, const char *end) {
    const char *close = nullptr;
    const char *r = nullptr;
    if (const Step step = declarationHead(q, end, close, r); step != Taken)
      return step;
    const char *s = skipSpace(r, close);
    if (s == r)
      return Decline;
    r = s;
    if (startsWith(r, close, "EMPTY"))
      r += 5;
    else if (startsWith(r, close, "ANY"))
      r += 3;
    else if (!contentModel(r, close, 0))
      return Decline;
    if (skipSpace(r, close) != close)
      return Decline;
    q = close + 1;
    return Taken;
  }

  // A content model from its "(": mixed content or children.
  static bool contentModel(const char *&r, const char *end, int depth) {
    if (r >= end || *r != '(' || depth > 32)
      return false;
    r = skipSpace(r + 1, end);
    if (depth == 0 && startsWith(r, end, "#PCDATA")) {
      r = skipSpace(r + 7, end);
      if (r < end && *r == ')') {
        ++r;
        if (r < end && *r == '*')
          ++r;
        return true;
      }
      while (r < end && *r == '|') {
        r = skipSpace(r + 1, end);
        const char *n = name(r, end);
        if (n == r)
          return false;
        r = skipSpace(n, end);
      }
      if (!startsWith(r, end, ")*"))
        return false;
      r += 2;
      return true;
    }
    char separator = 0;
    for (;;) {
      // A content particle: a name or a group, with its repetition.
      if (r < end && *r == '(') {
        if (!contentModel(r, end, depth + 1))
          return false;
      } else {
        const char *n = name(r, end);
        if (n == r)
          return false;
        r = n;
        if (r < end && (*r == '?' || *r == '*' || *r == '+'))
          ++r;
      }
      r = skipSpace(r, end);
      if (r >= end)
        return false;
      if (*r == ')')
        break;
      if ((*r != ',' && *r != '|') || (separator && *r != separator))
        return false;
      separator = *r;
      r = skipSpace(r + 1, end);
    }
    ++r;
    if (r < end && (*r == '?' || *r == '*' || *r == '+'))
      ++r;
    return true;
  }

  // "<!ATTLIST" S name (S name S "CDATA" S ("#REQUIRED" | "#IMPLIED"))* S? ">".
  Step attributeList(const char *&q, const char *end) {
    const char *close = nullptr;
    const char *r = nullptr;
    if (const Step step = declarationHead(q, end, close, r); step != Taken)
      return step;
    const char *s;
    for (;;) {
      s = skipSpace(r, close);
      if (s == close)
        break;
      if (s == r)
        return Decline;
      r = name(s, close);
      if (r == s)
        return Decline;
      s = skipSpace(r, close);
      if (s == r || !startsWith(s, close, "CDATA"))
        return Decline;
      r = s + 5;
      s = skipSpace(r, close);
      if (s == r)
        return Decline;
      if (startsWith(s, close, "#REQUIRED"))
        r = s + 9;
      else if (startsWith(s, close, "#IMPLIED"))
        r = s + 8;
      else
        return Decline;
    }
    q = close + 1;
    return Taken;
  }

  Step startTag(const char *p, const char *end) {
    if (rootClosed_)
      return Decline;
    // A tag met before, byte for byte, is read as it was then.
    KnownTag *known = nullptr;
    qsizetype tagLength = 0;
    KnownTag *deeper = nullptr;
    KnownTag *&before = open_.size() < lastAtDepth_.size() ? lastAtDepth_[open_.size()] : deeper;
    if (end - p >= KnownTag::kLongest) {
      const TagHead head(p);
      tagLength = head.length();
      if (tagLength > 0) {
        // Mostly the one that came after the tag before it last time, found
        // so without the slot worked out.
        known = before ? before->next : nullptr;
        if (!known || !head.is(*known))
          known = &knownTags_[head.slot()];
        if (head.is(*known)) {
          if (before)
            before->next = known;
          before = known;
          const qint32 attributeBegin = qint32(parsed_.attributes_.size());
          for (qint32 k = 0; k < known->count; ++k)
            parsed_.attributes_.push_back(known->attributes[k]);
          return openElement(known->name, attributeBegin, p + tagLength, end, known->empty);
        }
      }
    }
    const char *n = p + 1;
    const char *q = name(n, end);
    if (q == n)
      return q >= end ? More : Decline;
    if (q >= end)
      return More;
    const qint32 elementName = intern(n, q - n, end);
    const qint32 attributeBegin = qint32(parsed_.attributes_.size());
    const qsizetype textSize = parsed_.attributeText_.size();
    const auto undo = [&](Step step) {
      parsed_.attributes_.resize(size_t(attributeBegin));
      if (parsed_.attributeText_.size() > textSize)
        forgetAttributeValuesFrom(textSize);
      parsed_.attributeText_.truncate(textSize);
      return step;
    };
    // Whether the tag reads the same wherever its bytes come again: its
    // values are held once each (and so found where they were), and it
    // ends at its first '>'.
    bool knowable = known != nullptr;
    bool empty = false;
    for (;;) {
      const char *s = skipSpace(q, end);
      if (s >= end)
        return undo(More);
      if (*s == '>') {
        q = s + 1;
        break;
      }
      if (*s == '/') {
        if (s + 1 >= end)
          return undo(More);
        if (s[1] != '>')
          return undo(Decline);
        q = s + 2;
        empty = true;
        break;
      }
      if (s == q)
        return undo(Decline);
      const char *a = name(s, end);
      if (a == s)
        return undo(Decline);
      if (a >= end)
        return undo(More);
      if (a - s >= 5 && startsWith(s, a, "xmlns"))
        return undo(Decline); // a namespace, which Qt's reader takes apart
      const qint32 attributeName = intern(s, a - s, end);
      q = a;
      if (!equals(q, end))
        return undo(q >= end ? More : Decline);
      if (q >= end)
        return undo(More);
      if (*q != '"' && *q != '\'')
        return undo(Decline);
      bool plain = false;
      const char *close = closingQuote(q + 1, end, *q, plain);
      if (!close)
        return undo(More);
      for (size_t k = size_t(attributeBegin); k < parsed_.attributes_.size(); ++k)
        if (parsed_.attributes_[k].name == attributeName)
          return undo(Decline);
      parsed_.attributes_.push_back({attributeName, 0, 0});
      ParsedXml::Attr &attribute = parsed_.attributes_.back();
      bool shared = false;
      if (!attributeValue(q + 1, close, end, plain, attribute, shared))
        return undo(Decline);
      knowable = knowable && shared;
      q = close + 1;
    }
    const qint32 count = qint32(parsed_.attributes_.size()) - attributeBegin;
    if (knowable && q - p == tagLength && count <= KnownTag::kMostAttributes) {
      std::memcpy(known->bytes, p, KnownTag::kLongest);
      known->length = qint32(tagLength);
      known->name = elementName;
      known->count = count;
      known->empty = empty;
      std::copy_n(parsed_.attributes_.data() + attributeBegin, count, known->attributes);
      known->next = nullptr;
      if (before)
        before->next = known;
      before = known;
    } else {
      before = nullptr;
    }
    return openElement(elementName, attributeBegin, q, end, empty);
  }

  // The element of a start tag that ends before q, its attributes those
  // from attributeBegin on.
  Step openElement(qint32 elementName, qint32 attributeBegin, const char *q, const char *end, bool empty) {
    QString error;
    if (!beginElement(error))
      return Decline;
    if (!pushElement(elementName, attributeBegin, 0, error))
      return Decline;
    if (empty)
      return endElement(error) ? taken(q) : Decline;
    // Most elements with text hold one plain text and end right after it:
    // taken at once, as text() and endTag() would take them.
    const NameWord &word = nameWords_[size_t(elementName)];
    if (!word.word)
      return taken(q);
    const char *lt = plainUntilTag(q, end);
    quint64 endName;
    if (!lt || end - lt < 2 + 8 + 1 || lt[1] != '/' || !shortName(lt + 2, word.length, end, endName) ||
        endName != word.word || lt[2 + word.length] != '>')
      return taken(q);
    if (lt != q) {
      const qsizetype at = parsed_.text_.size();
      appendLatin1(parsed_.text_, q, lt - q);
      // Kept whole however blank it is: the element has no children.
      if (!characters(at, false, error))
        return Decline;
    }
    return endElement(error) ? taken(lt + 3 + word.length) : Decline;
  }

  // Where the value between p and end is held, and its length. A short
  // value of plain characters is looked for among those held by its bytes,
  // before it is decoded: most values are the same few names and types.
  // `plain` whether they all stand for themselves; the bytes are there up
  // to bufferEnd.
  // `shared` whether it is held once for all values of its bytes.
  bool attributeValue(const char *p, const char *end, const char *bufferEnd, bool plain, ParsedXml::Attr &attribute,
                      bool &shared) {
    const qsizetype length = end - p;
    if (plain && length > 0 && length <= kLongestSharedValue) {
      const auto *bytes = reinterpret_cast<const uchar *>(p);
      uchar padded[kLongestSharedValue] = {};
      if (bufferEnd - p < kLongestSharedValue)
        std::memcpy(padded, bytes, size_t(length)); // the hash reads on past the value
      const uchar *readable = bufferEnd - p < kLongestSharedValue ? padded : bytes;
      RecentValue &recent = recentValues_[recentSlot(readable, length)];
      shared = true;
      if (recent.length == length && recent.same(readable)) {
        attribute.begin = recent.at;
        attribute.length = qint32(length);
        return true;
      }
      const quint32 hash = bytesHash(readable, length);
      const quint64 head = headOf(readable, length);
      ValueSlot *empty = nullptr;
      qint32 at = heldValue(bytes, length, hash, head, empty);
      if (at < 0) {
        at = qint32(parsed_.attributeText_.size());
        appendLatin1(parsed_.attributeText_, p, length);
        *empty = {hash, at, qint32(length), ValueSlot::Held, head};
        ++valueSlotsTaken_;
      }
      std::memcpy(recent.bytes, readable, kLongestSharedValue);
      recent.length = qint32(length);
      recent.at = at;
      attribute.begin = at;
      attribute.length = qint32(length);
      return true;
    }
    const qsizetype at = parsed_.attributeText_.size();
    if (!decode(p, end, parsed_.attributeText_, Kind::Attribute))
      return false;
    attribute.length = qint32(parsed_.attributeText_.size() - at);
    attribute.begin = keepAttributeValue(at);
    return true;
  }

  Step endTag(const char *p, const char *end) {
    const char *n = p + 2;
    // Mostly the open element's short name: its bytes are compared at once.
    if (!open_.empty() && end - n > 8) {
      const NameWord &open = nameWords_[size_t(parsed_.nodes_[size_t(open_.back())].name)];
      quint64 word;
      if (open.word && shortName(n, open.length, end, word) && word == open.word && !isNameChar(n[open.length])) {
        const char *q = skipSpace(n + open.length, end);
        if (q >= end)
          return More;
        if (*q != '>')
          return Decline;
        QString error;
        if (!endElement(error))
          return Decline;
        return taken(q + 1);
      }
    }
    const char *const nameEnd = name(n, end);
    if (nameEnd == n)
      return nameEnd >= end ? More : Decline;
    const char *q = skipSpace(nameEnd, end);
    if (q >= end)
      return More;
    if (*q != '>' || open_.empty())
      return Decline;
    if (!isOpenName(n, nameEnd - n, end))
      return Decline;
    QString error;
    if (!endElement(error))
      return Decline;
    return taken(q + 1);
  }

  // Start tags met before, by their bytes: a written file repeats a few
  // hundred tags (a field's name and type) all through. Only a tag that
  // ends at its first '>' and whose values are all held once is kept, so
  // that the same bytes read the same wherever they come. (A tag taken
  // back is never kept: the values it held, which are forgotten, are in
  // no tag kept.)
  static constexpr int kKnownTagBits = 11;
  struct KnownTag {
    static constexpr qsizetype kLongest = 64;
    static constexpr qint32 kMostAttributes = 4;
    char bytes[kLongest];
    qint32 length = 0;
    qint32 name = 0;
    qint32 count = 0;
    bool empty = false;
    ParsedXml::Attr attributes[kMostAttributes];
    // The tag that came next at the same depth last time (a field's next
    // field, the text element in a field), whatever is kept there now.
    KnownTag *next = nullptr;
  };
  // The first KnownTag::kLongest bytes at a '<', read once for the tag's
  // length, its slot and its comparison with the tag kept there.
  class TagHead {
  public:
    static constexpr qsizetype kLongest = KnownTag::kLongest;
    explicit TagHead(const char *p) {
      quint64 closes = 0;
#ifdef __SSE2__
      // Most tags end in their first sixteen or forty-eight bytes: the
      // blocks past the first '>' are loaded (the slot masks them off) but
      // not looked through.
      for (int k = 0; k < 4; ++k)
        blocks_[k] = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16 * k));
      for (int k = 0; k < 4 && closes == 0; ++k)
        closes = quint64(quint32(_mm_movemask_epi8(_mm_cmpeq_epi8(blocks_[k], _mm_set1_epi8('>'))))) << (16 * k);
#else
      p_ = p;
      for (int k = 0; k < kLongest; ++k)
        closes |= quint64(p[k] == '>') << k;
#endif
      length_ = closes ? __builtin_ctzll(closes) + 1 : 0;
    }
    // Up to the first '>', or 0 when none comes within kLongest bytes.
    qsizetype length() const { return length_; }

    // From all the tag's bytes, since tags differ anywhere.
    size_t slot() const {
#ifdef __SSE2__
      // The bytes past the tag masked off; each sixteen turned another way
      // before they are folded, so that equal bytes in two of them do not
      // cancel out.
      alignas(16) static constexpr std::array<char, 2 *kLongest> kMask = [] {
        std::array<char, 2 * kLongest> mask{};
        for (qsizetype k = 0; k < kLongest; ++k)
          mask[size_t(k)] = char(0xFF);
        return mask;
      }();
      const char *mask = kMask.data() + kLongest - length_;
      const auto block = [&](int k) {
        return _mm_and_si128(blocks_[k], _mm_loadu_si128(reinterpret_cast<const __m128i *>(mask + 16 * k)));
      };
      __m128i folded = _mm_xor_si128(block(0), _mm_shuffle_epi32(block(1), 0x39));
      folded = _mm_xor_si128(folded, _mm_shuffle_epi32(block(2), 0x4E));
      folded = _mm_xor_si128(folded, _mm_shuffle_epi32(block(3), 0x93));
      const quint64 low = quint64(_mm_cvtsi128_si64(folded));
      const quint64 high = quint64(_mm_cvtsi128_si64(_mm_unpackhi_epi64(folded, folded)));
      const quint64 hash = (low * 0x9E3779B97F4A7C15ull) ^ (high * 0xC2B2AE3D27D4EB4Full) ^ quint64(length_);
      return size_t((hash ^ (hash >> 31)) * 0xFF51AFD7ED558CCDull >> (64 - kKnownTagBits));
#else
      quint64 hash = quint64(length_);
      for (qsizetype k = 0; k < length_; ++k)
        hash = (hash ^ uchar(p_[k])) * 0x100000001B3ull;
      return size_t(hash >> (64 - kKnownTagBits));
#endif
    }

    // Whether the tag is the one kept.
    bool is(const KnownTag &known) const {
      if (known.length != length_)
        return false;
#ifdef __SSE2__
      // Sixteen bytes at a time, up to the tag's end: most tags that differ
      // do in their first sixteen.
      for (int k = 0; k < 4 && 16 * k < length_; ++k) {
        const __m128i kept = _mm_loadu_si128(reinterpret_cast<const __m128i *>(known.bytes + 16 * k));
        const unsigned equal = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(kept, blocks_[k])));
        const qsizetype rest = length_ - 16 * k;
        const unsigned wanted = rest >= 16 ? 0xFFFFu : (1u << rest) - 1;
        if ((equal & wanted) != wanted)
          return false;
      }
      return true;
#else
      quint64 equal = 0;
      for (int k = 0; k < kLongest; ++k)
        equal |= quint64(known.bytes[k] == p_[k]) << k;
      const quint64 wanted = length_ == 64 ? ~quint64(0) : (quint64(1) << length_) - 1;
      return (equal & wanted) == wanted;
#endif
    }

  private:
    qsizetype length_;
#ifdef __SSE2__
    __m128i blocks_[4];
#else
    const char *p_;
#endif
  };
  // Room for the tags of a file of many kinds of command, so that few of
  // them share a place and put each other out in turn (the places taken
  // are what is touched); held apart from the builder, which is on the stack.
  std::vector<KnownTag> knownTags_ = std::vector<KnownTag>(size_t(1) << kKnownTagBits);
  // By depth, the kept tag of the element opened last there, if it was one.
  std::array<KnownTag *, 32> lastAtDepth_{};

  QByteArray buf_;
  qsizetype pos_ = 0;
  bool eof_ = false;
  bool codePage_ = false;
  bool started_ = false;
  bool seenDocumentType_ = false;
  struct NameSlot {
    quint32 hash = 0;
    qint32 id = -1;
    qsizetype at = 0; // in nameBytes_
    qsizetype length = 0;
  };
  std::vector<NameSlot> nameSlots_ = std::vector<NameSlot>(256);
  struct ShortName {
    quint64 word = 0;
    qint32 id = -1;
  };
  std::array<ShortName, 64> shortNames_{};
  // By number, each name as one number (0 for a longer name), and its length.
  struct NameWord {
    quint64 word = 0;
    qint32 length = 0;
  };
  std::vector<NameWord> nameWords_;
  QByteArray nameBytes_;
  qint32 nameCount_ = 0;
};

std::optional<ParsedXml> ParsedXml::Parse(QIODevice &file, int maxDepth, QString &error) {
  if (auto parsed = ParseFast(file, maxDepth))
    return parsed;
  return ParseWithQt(file, maxDepth, error);
}

std::optional<ParsedXml> ParsedXml::ParseFast(QIODevice &file, int maxDepth) {
  FastXmlBuilder builder(maxDepth);
  return builder.Run(file);
}

std::optional<ParsedXml> ParsedXml::ParseWithQt(QIODevice &file, int maxDepth, QString &error) {
  for (const bool codePage : {false, true}) {
    if (!file.seek(0)) {
      error = file.errorString();
      return std::nullopt;
    }
    XmlBuilder builder(maxDepth, codePage);
    auto parsed = builder.Run(file, error);
    if (parsed || !builder.NotUtf8())
      return parsed;
  }
  return std::nullopt;
}

bool ParsedXml::operator==(const ParsedXml &other) const {
  return nodes_ == other.nodes_ && attributes_ == other.attributes_ && attributeText_ == other.attributeText_ &&
         text_ == other.text_;
}

QString ParsedXml::Attribute(Node n, qint32 name) const {
  for (const Attr &a : attributesOf(n)) {
    if (a.name == name)
      return DecodeMarkers(attributeText_.mid(a.begin, a.length));
  }
  return QStringLiteral("");
}

QStringView ParsedXml::AttributeView(Node n, qint32 name) const {
  for (const Attr &a : attributesOf(n)) {
    if (a.name == name)
      return QStringView(attributeText_).mid(a.begin, a.length);
  }
  return {};
}

QString ParsedXml::Text(Node n) const {
  // Always a copy of its own: a text that shared the whole of text_ would
  // see the parts Release gives back.
  return DecodeMarkers(TextView(n).toString());
}

bool ParsedXml::HasChildNodes(Node n) const {
  if (FirstChild(n) != kNone)
    return true;
  const Element &e = nodes_[size_t(n)];
  for (qint32 i = e.textBegin; i < e.textEnd; ++i)
    if (!text_.at(i).isSpace())
      return true;
  return false;
}

ParsedXml::Node ParsedXml::FirstDescendant(Node n, qint32 name) const {
  for (Node i = n + 1; i < nodes_[size_t(n)].subtreeEnd; ++i)
    if (nodes_[size_t(i)].name == name)
      return i;
  return kNone;
}

qint64 ParsedXml::Count(qint32 name) const {
  if (name == kCommand)
    return commands_;
  qint64 count = 0;
  for (const Element &e : nodes_)
    count += e.name == name;
  return count;
}

void ParsedXml::Release(Node n) {
  const qint64 held = qint64(nodes_.size() * sizeof(Element) + attributes_.size() * sizeof(Attr)) +
                      qint64(text_.size() + attributeText_.size()) * qint64(sizeof(QChar));
  if (held < releasingFrom_)
    return;
  const size_t first = size_t(n);
  const size_t end = size_t(nodes_[first].subtreeEnd);
  const Element &element = nodes_[first];
  const qint64 attributesEnd = end < nodes_.size() ? nodes_[end].attributeBegin : qint64(attributes_.size());
  releasedAttributes_.Add(attributes_.data(), qint64(element.attributeBegin * sizeof(Attr)),
                          qint64(attributesEnd * sizeof(Attr)));
  releasedText_.Add(text_.constData(), qint64(element.textBegin * sizeof(QChar)),
                    qint64(element.textEnd * sizeof(QChar)));
  releasedNodes_.Add(nodes_.data(), qint64(first * sizeof(Element)), qint64(end * sizeof(Element)));
}

void ParsedXml::Released::Add(const void *array, qint64 from, qint64 to) {
  if (to <= from || array == nullptr)
    return;
  // Whether [from, to) meets or overlaps the stretch [b, e).
  const auto meets = [&](qint64 b, qint64 e) { return e > b && from <= e && to >= b; };
  if (meets(nextBegin, nextEnd)) {
    from = qMin(from, nextBegin);
    to = qMax(to, nextEnd);
    nextBegin = nextEnd = 0;
  }
  if (end <= begin) {
    begin = from;
    end = to;
    returnedBegin = returnedEnd = 0;
  } else if (meets(begin, end)) {
    begin = qMin(begin, from);
    end = qMax(end, to);
  } else {
    // Apart from the stretch: it waits to be joined to it.
    nextBegin = from;
    nextEnd = to;
    return;
  }
  // Whole pages only, and a good many at a time: a system call per command
  // read would cost more than the memory is worth.
  static const qint64 page = qMax<qint64>(sysconf(_SC_PAGESIZE), 4096);
  constexpr qint64 kAtLeast = 256 * 1024;
  const qint64 base = qint64(quintptr(array));
  const qint64 pagesBegin = ((base + begin + page - 1) / page) * page - base;
  const qint64 pagesEnd = ((base + end) / page) * page - base;
  const auto giveBack = [&](qint64 a, qint64 b) {
    madvise(reinterpret_cast<char *>(base + a), size_t(b - a), MADV_DONTNEED);
  };
  if (returnedEnd <= returnedBegin) {
    if (pagesEnd - pagesBegin >= kAtLeast) {
      giveBack(pagesBegin, pagesEnd);
      returnedBegin = pagesBegin;
      returnedEnd = pagesEnd;
    }
    return;
  }
  if (pagesEnd - returnedEnd >= kAtLeast) {
    giveBack(returnedEnd, pagesEnd);
    returnedEnd = pagesEnd;
  }
  if (returnedBegin - pagesBegin >= kAtLeast) {
    giveBack(pagesBegin, returnedBegin);
    returnedBegin = pagesBegin;
  }
}

qint64 ParsedXml::Count(qint32 name, Node n) const {
  qint64 count = 0;
  for (Node i = n + 1; i < nodes_[size_t(n)].subtreeEnd; ++i)
    count += nodes_[size_t(i)].name == name;
  return count;
}

} // namespace sequencefile
