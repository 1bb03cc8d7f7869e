#include "sequencexml.h"

#include "sequencefile.h"

#include <QHash>
#include <QRegularExpression>
#include <QXmlStreamReader>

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

// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isUtf8(const QByteArray &bytes) {
  const auto *p = reinterpret_cast<const uchar *>(bytes.constData());
  const qsizetype n = bytes.size();
  for (qsizetype i = 0; i < n;) {
    const uchar c = p[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    int length;
    uint min, cp;
    if ((c & 0xE0) == 0xC0) {
      length = 2, min = 0x80, cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      length = 3, min = 0x800, cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      length = 4, min = 0x10000, cp = c & 0x07;
    } else {
      return false;
    }
    if (i + length > n)
      return false;
    for (int k = 1; k < length; ++k) {
      if ((p[i + k] & 0xC0) != 0x80)
        return false;
      cp = (cp << 6) | (p[i + k] & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += length;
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

} // namespace

class XmlBuilder final {
public:
  XmlBuilder(int maxDepth, bool codePage) : maxDepth_(maxDepth), codePage_(codePage) {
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
    if (codePage_) {
      data = FromCodePage(data).toUtf8();
      if (first) {
        // The text is handed on as UTF-8 whatever the file says it is.
        static const QRegularExpression declaredEncoding(
            QStringLiteral("^(\\s*<\\?xml[^>]*?)\\s+encoding\\s*=\\s*(\"[^\"]*\"|'[^']*')"));
        const QString head = QString::fromUtf8(data.left(256));
        const auto m = declaredEncoding.match(head);
        if (m.hasMatch())
          data = m.captured(1).toUtf8() + data.mid(m.captured(0).toUtf8().size());
      }
    } else if (!isAscii(data) && !isUtf8(data)) {
      notUtf8_ = true;
      error = QStringLiteral("the file is not UTF-8");
      return false;
    }
    QByteArray marked;
    if (!marker_.Mark(data, marked, error))
      return false;
    reader_.addData(marked);
    return true;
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
    auto &nodes = parsed_.nodes_;
    switch (token) {
    case QXmlStreamReader::StartElement: {
      if (open_.size() >= size_t(maxDepth_)) {
        error = QStringLiteral("elements are nested too deeply");
        return false;
      }
      if (open_.empty() && !nodes.empty()) {
        error = QStringLiteral("more than one document element");
        return false;
      }
      // White space between elements is no text of theirs.
      if (whitespaceBegin_ >= 0)
        parsed_.text_.truncate(whitespaceBegin_);
      whitespaceBegin_ = -1;
      ParsedXml::Element element{};
      element.name = intern(reader_.name());
      element.attributeBegin = qint32(parsed_.attributes_.size());
      const QXmlStreamAttributes attributes = reader_.attributes();
      for (const QXmlStreamAttribute &a : attributes) {
        const QStringView value = a.value();
        parsed_.attributes_.push_back({intern(a.name()), qint32(parsed_.attributeText_.size()), qint32(value.size())});
        parsed_.attributeText_ += value;
      }
      if (parsed_.attributeText_.size() > 0x7FFFFFF0 || nodes.size() > 0x7FFFFFF0) {
        error = QStringLiteral("it is too large");
        return false;
      }
      element.textBegin = qint32(parsed_.text_.size());
      open_.push_back(qint32(nodes.size()));
      openLines_.push_back(reader_.lineNumber());
      nodes.push_back(element);
      return true;
    }
    case QXmlStreamReader::EndElement: {
      const qint32 n = open_.back();
      const qint64 line = openLines_.back();
      open_.pop_back();
      openLines_.pop_back();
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
    case QXmlStreamReader::Characters:
      if (open_.empty())
        return true;
      if (reader_.isWhitespace() && whitespaceBegin_ < 0)
        whitespaceBegin_ = qint32(parsed_.text_.size());
      else if (!reader_.isWhitespace())
        whitespaceBegin_ = -1;
      parsed_.text_ += reader_.text();
      if (parsed_.text_.size() > 0x7FFFFFF0) {
        error = QStringLiteral("it is too large");
        return false;
      }
      return true;
    case QXmlStreamReader::EntityReference:
      error = QStringLiteral("it refers to the entity \"%1\", which is not one of XML's own").arg(reader_.name());
      return false;
    default: return true;
    }
  }

  int maxDepth_;
  bool codePage_;
  bool notUtf8_ = false;
  bool rootClosed_ = false;
  qint32 whitespaceBegin_ = -1; // where trailing white-space-only text began
  QXmlStreamReader reader_;
  ReferenceMarker marker_;
  std::vector<qint32> open_;
  std::vector<qint64> openLines_; // the line each open element starts on
  std::vector<QString> names_;
  QHash<QString, qint32> otherNames_;
  ParsedXml parsed_;
};

std::optional<ParsedXml> ParsedXml::Parse(QIODevice &file, int maxDepth, QString &error) {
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

QString ParsedXml::Attribute(Node n, qint32 name) const {
  const qint32 end = size_t(n) + 1 < nodes_.size() ? nodes_[size_t(n) + 1].attributeBegin : qint32(attributes_.size());
  for (qint32 i = nodes_[size_t(n)].attributeBegin; i < end; ++i) {
    const Attr &a = attributes_[size_t(i)];
    if (a.name == name)
      return DecodeMarkers(attributeText_.mid(a.begin, a.length));
  }
  return QStringLiteral("");
}

QString ParsedXml::Text(Node n) const {
  const Element &e = nodes_[size_t(n)];
  return DecodeMarkers(text_.mid(e.textBegin, e.textEnd - e.textBegin));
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
  qint64 count = 0;
  for (const Element &e : nodes_)
    count += e.name == name;
  return count;
}

qint64 ParsedXml::Count(qint32 name, Node n) const {
  qint64 count = 0;
  for (Node i = n + 1; i < nodes_[size_t(n)].subtreeEnd; ++i)
    count += nodes_[size_t(i)].name == name;
  return count;
}

} // namespace sequencefile
