// What the sequence file writer and readers share: the code page, the escape
// rule, the texts of field values and dates, and the kind of a file.
#include "sequencefile.h"

#include "conversions.h"
#include "numberform.h"
#include "runstatekeys.h"
#include "unreadnumber.h"

#include <QFile>
#include <QLocale>
#include <QTime>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

namespace sequencefile {

namespace {

// The marker that stands for a character reference while a file is parsed: a
// noncharacter, which a single-byte file cannot hold and which the markers
// themselves escape.
constexpr char16_t kMarker = kReferenceMarker;

constexpr char kHex[] = "0123456789ABCDEF";

char *appendHex(char *out, uint value, int minDigits) {
  char digits[8];
  int n = 0;
  do {
    digits[n++] = kHex[value & 0xF];
    value >>= 4;
  } while (value != 0);
  while (n < minDigits)
    digits[n++] = '0';
  *out++ = '&';
  *out++ = '#';
  *out++ = 'x';
  while (n > 0)
    *out++ = digits[--n];
  *out++ = ';';
  return out;
}

char *appendText(char *out, const char *text) {
  while (*text)
    *out++ = *text++;
  return out;
}

char *escapeInto(char *out, QStringView text, bool validationBlock) {
  const qsizetype size = text.size();
  const char16_t *data = text.utf16();
  for (qsizetype i = 0; i < size; ++i) {
    const char16_t c = data[i];
    if (c >= 32 && c <= 126) {
      switch (c) {
      case u'&': out = appendText(out, "&amp;"); continue;
      case u'<': out = appendText(out, "&lt;"); continue;
      case u'>': out = appendText(out, "&gt;"); continue;
      case u'"': out = appendText(out, "&quot;"); continue;
      case u'\'': out = validationBlock ? appendText(out, "'") : appendText(out, "&apos;"); continue;
      case u'%': out = validationBlock ? appendText(out, "%") : appendText(out, "&#x25;"); continue;
      default: *out++ = char(c); continue;
      }
    }
    if (c == u'\r') {
      if (i + 1 < size && data[i + 1] == u'\n') {
        out = appendText(out, "&#x0D;");
        ++i;
      } else {
        out = appendText(out, "&#13;");
      }
      continue;
    }
    if (QChar::isHighSurrogate(c) && i + 1 < size && QChar::isLowSurrogate(data[i + 1])) {
      out = appendHex(out, QChar::surrogateToUcs4(c, data[i + 1]), 4);
      ++i;
      continue;
    }
    if (QChar::isSurrogate(c)) {
      // Half a character: nothing to keep.
      *out++ = '?';
      continue;
    }
    if (const auto byte = CodePageByte(c))
      out = appendHex(out, *byte, 2);
    else
      out = appendHex(out, c, 4);
  }
  return out;
}

void appendEscaped(QByteArray &buffer, const QString &text, bool validationBlock) {
  const qsizetype start = buffer.size();
  buffer.resize(start + text.size() * kMaxEscapedPerUnit);
  char *out = escapeInto(buffer.data() + start, text, validationBlock);
  buffer.resize(out - buffer.constData());
}

bool isHexDigit(char16_t c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }
bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// A numeric reference body ("x0D", "233") from data[from]: the index of its
// ";" and its code point, or nothing when it is not one.
struct Reference {
  qsizetype end = 0;
  uint codePoint = 0;
};

template <typename Char> std::optional<Reference> parseReference(const Char *data, qsizetype size, qsizetype from) {
  qsizetype i = from;
  const bool hex = i < size && data[i] == Char('x');
  if (hex)
    ++i;
  const qsizetype digitsStart = i;
  uint value = 0;
  while (i < size && (hex ? isHexDigit(char16_t(uchar(data[i]))) : isDigit(char16_t(uchar(data[i]))))) {
    const char16_t c = char16_t(uchar(data[i]));
    const uint digit = isDigit(c) ? uint(c - u'0') : uint((c | 0x20) - u'a' + 10);
    value = value * (hex ? 16 : 10) + digit;
    if (value > 0x10FFFF)
      return std::nullopt;
    ++i;
  }
  if (i == digitsStart || i >= size || data[i] != Char(';'))
    return std::nullopt;
  return Reference{i, value};
}

void appendCodePoint(QString &out, uint codePoint) {
  if (QChar::requiresSurrogates(codePoint)) {
    out += QChar(QChar::highSurrogate(codePoint));
    out += QChar(QChar::lowSurrogate(codePoint));
  } else {
    out += QChar(char16_t(codePoint));
  }
}

// The marker in UTF-8.
constexpr char kMarkerUtf8[] = "\xEF\xB7\x90";

template <typename T> std::optional<T> fromChars(const char *begin, const char *end) {
  // The standard reader takes no "+" and is handed the text behind it: only
  // a text that is one number as it stands may go to it ("+-1" is none).
  if (!conv::IsNumberForm(begin, end))
    return std::nullopt;
  if (begin != end && *begin == '+')
    ++begin;
  T value{};
  const auto result = std::from_chars(begin, end, value);
  if (result.ec != std::errc() || result.ptr != end || begin == end)
    return std::nullopt;
  return value;
}

// The number a whole text reads as, blanks around it allowed (as trimmed()
// takes them), in the same form in every locale.
template <typename T> std::optional<T> fromChars(const QString &text) {
  const QStringView view = QStringView(text).trimmed();
  constexpr qsizetype kOnStack = 128;
  const qsizetype n = view.size();
  if (n > kOnStack) {
    const QByteArray latin = view.toLatin1();
    return fromChars<T>(latin.constData(), latin.constData() + latin.size());
  }
  char latin[kOnStack];
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t c = view[i].unicode();
    // A character outside ASCII is never part of a number.
    if (c >= 128)
      return std::nullopt;
    latin[i] = char(c);
  }
  return fromChars<T>(latin, latin + n);
}

template <typename T> QString toChars(T value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return QString::fromLatin1(buffer, result.ptr - buffer);
}

// A double or single in the form the settings files give a number
// (conv::NumberText): plain digits while the first significant digit stands
// from the fourth place after the point to the fifteenth before it
// ("100000", "0.0001"), else one digit, the rest after a point and an
// exponent of at least two digits ("1E-05", "1E+20", "3.4028235E+38"). The
// digits are the fewest that read back as the very value, in its own type:
// up to fifteen they are the settings form's own, a double that needs
// sixteen or seventeen keeps them, and a single has its own few ("0.1", not
// the double nearest to it). A negative zero keeps its sign.
template <typename T> QString numberText(T value) {
  if (!std::isfinite(value))
    return toChars(value); // no number a file restores: kept as it reads
  char scientific[64];
  const char *end = std::to_chars(scientific, scientific + sizeof scientific, value, std::chars_format::scientific).ptr;
  // "-d.ddde+XX": the sign, the digits and the exponent's text.
  const char *p = scientific;
  const bool negative = *p == '-';
  if (negative)
    ++p;
  const char *mark = std::find(p, end, 'e');
  char digits[40];
  int count = 0;
  for (const char *q = p; q < mark; ++q)
    if (*q != '.')
      digits[count++] = *q;
  int exponent = 0;
  std::from_chars(mark + 1 + (mark[1] == '+' ? 1 : 0), end, exponent);
  char out[64];
  char *o = out;
  if (negative)
    *o++ = '-';
  if (value == 0) {
    *o++ = '0';
  } else if (exponent < -4 || exponent >= 15) {
    *o++ = digits[0];
    if (count > 1) {
      *o++ = '.';
      o = std::copy(digits + 1, digits + count, o);
    }
    *o++ = 'E';
    o = std::copy(mark + 1, end, o); // sign and at least two digits
  } else if (exponent >= 0) {
    for (int i = 0; i <= exponent; ++i)
      *o++ = i < count ? digits[i] : '0';
    if (count > exponent + 1) {
      *o++ = '.';
      o = std::copy(digits + exponent + 1, digits + count, o);
    }
  } else {
    *o++ = '0';
    *o++ = '.';
    o = std::fill_n(o, -exponent - 1, '0');
    o = std::copy(digits, digits + count, o);
  }
  return QString::fromLatin1(out, o - out);
}

// Fixed-width digits, faster than the general date formatting of a locale.
void appendDigits(QString &out, int value, int width) {
  char16_t digits[10];
  for (int i = width - 1; i >= 0; --i) {
    digits[i] = char16_t(u'0' + value % 10);
    value /= 10;
  }
  out.append(QStringView(digits, width));
}

// "yyyy-MM-dd"; years outside 1..9999 in Qt's own form.
QString dateText(const QDate &date) {
  if (!date.isValid() || date.year() < 1 || date.year() > 9999)
    return date.toString(Qt::ISODate);
  QString out;
  out.reserve(10);
  appendDigits(out, date.year(), 4);
  out += u'-';
  appendDigits(out, date.month(), 2);
  out += u'-';
  appendDigits(out, date.day(), 2);
  return out;
}

// "HH:mm:ss", with ".zzz" when there are milliseconds.
QString timeText(const QTime &time) {
  if (!time.isValid())
    return {};
  QString out;
  out.reserve(12);
  appendDigits(out, time.hour(), 2);
  out += u':';
  appendDigits(out, time.minute(), 2);
  out += u':';
  appendDigits(out, time.second(), 2);
  if (time.msec()) {
    out += u'.';
    appendDigits(out, time.msec(), 3);
  }
  return out;
}

std::optional<QVariant> parseDate(const QString &text) {
  const QString t = text.trimmed();
  if (t.contains(u'T')) {
    const QDateTime dt = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (dt.isValid())
      return QVariant(dt);
  }
  if (const QDate d = QDate::fromString(t, Qt::ISODate); d.isValid() && t.size() == 10)
    return QVariant(d);
  if (const QTime tm = QTime::fromString(t, Qt::ISODateWithMs); tm.isValid())
    return QVariant(tm);
  // Files written under the date rules of a particular system.
  const QLocale system = QLocale::system();
  if (const QDateTime dt = system.toDateTime(t, QLocale::ShortFormat); dt.isValid())
    return QVariant(dt);
  if (const QDate d = system.toDate(t, QLocale::ShortFormat); d.isValid())
    return QVariant(d);
  return std::nullopt;
}

} // namespace

std::optional<uchar> CodePageByte(char16_t c) { return conv::CodePageByte(c); }
QChar CodePageChar(uchar byte) { return conv::CodePageChar(byte); }
QString FromCodePage(const QByteArray &bytes) { return conv::FromCodePage(bytes); }

bool IsStoredField(QStringView key) {
  // Every field of a command is asked about when it is saved: a key without
  // a colon or a capital C, as most are, is answered at one look.
  bool colon = false;
  bool capitalC = false;
  for (const QChar c : key) {
    colon = colon || c == u':';
    capitalC = capitalC || c == u'C';
  }
  if (colon && key.contains(runstatekey::HiddenPrefix))
    return false;
  if (!capitalC || !key.contains(u"Current"))
    return true;
  return !key.contains(u"CurrentIndex") && !key.contains(u"CurrentRow") && !key.contains(u"CurrentCol");
}

void AppendXmlEscaped(QByteArray &out, const QString &text) { appendEscaped(out, text, false); }

char *WriteXmlEscaped(char *out, QStringView text) { return escapeInto(out, text, false); }

QByteArray XmlEscape(const QString &text) {
  QByteArray out;
  out.reserve(text.size() + 16);
  appendEscaped(out, text, false);
  return out;
}

void AppendValidationEscaped(QByteArray &out, const QString &text) { appendEscaped(out, text, true); }

QString TypeName(const QVariant &value) {
  if (const UnreadNumber *unread = AsUnreadNumber(value))
    return unread->Type;
  switch (value.typeId()) {
  case QMetaType::UnknownType: return QStringLiteral("empty");
  case QMetaType::QString: return QStringLiteral("string");
  case QMetaType::Short: return QStringLiteral("integer");
  case QMetaType::Int: return QStringLiteral("long");
  case QMetaType::Bool: return QStringLiteral("boolean");
  case QMetaType::QDate:
  case QMetaType::QDateTime:
  case QMetaType::QTime: return QStringLiteral("date");
  case QMetaType::Double: return QStringLiteral("double");
  case QMetaType::Float: return QStringLiteral("single");
  default: return QString::fromLatin1(value.metaType().name()).toLower();
  }
}

QString ValueText(const QVariant &value) {
  if (const UnreadNumber *unread = AsUnreadNumber(value))
    return unread->Text;
  switch (value.typeId()) {
  case QMetaType::UnknownType: return {};
  case QMetaType::Bool: return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
  // Numbers and dates in fixed forms, the same on every system: numbers as
  // the settings files write them, with as many digits as the value needs
  // to come back exactly.
  case QMetaType::Double: return numberText(value.toDouble());
  case QMetaType::Float: return numberText(value.value<float>());
  case QMetaType::QDate: return dateText(value.toDate());
  case QMetaType::QTime: return timeText(value.toTime());
  case QMetaType::QDateTime: {
    const QDateTime dt = value.toDateTime();
    // Local times as they are; other time specs with their offset.
    if (dt.timeSpec() != Qt::LocalTime || !dt.isValid() || dt.date().year() < 1 || dt.date().year() > 9999)
      return dt.toString(dt.time().msec() ? Qt::ISODateWithMs : Qt::ISODate);
    return dateText(dt.date()) + u'T' + timeText(dt.time());
  }
  default: return value.toString();
  }
}

ValueType ValueTypeOf(QStringView type) {
  static const struct {
    QStringView name;
    ValueType type;
  } kTypes[] = {
      {u"string", ValueType::String}, {u"empty", ValueType::Empty},     {u"integer", ValueType::Integer},
      {u"long", ValueType::Long},     {u"boolean", ValueType::Boolean}, {u"double", ValueType::Double},
      {u"single", ValueType::Single}, {u"date", ValueType::Date},
  };
  for (const auto &known : kTypes)
    if (type == known.name)
      return known.type;
  return ValueType::Other;
}

std::optional<QVariant> ParseValue(const QString &type, const QString &text) {
  return ParseValue(ValueTypeOf(type), text);
}

std::optional<QVariant> ParseValue(ValueType type, const QString &text) {
  switch (type) {
  case ValueType::String: return QVariant(text);
  // A value that was never set stays unset, so it is saved as "empty" again.
  case ValueType::Empty: return QVariant();
  case ValueType::Integer:
  case ValueType::Long: {
    // A 16-bit value stays 16-bit; one that does not fit is kept as 32-bit
    // rather than lost.
    std::optional<qint32> whole = fromChars<qint32>(text);
    if (!whole)
      whole = conv::ToInt32(text);
    if (!whole)
      return std::nullopt;
    if (type == ValueType::Integer && *whole >= -32768 && *whole <= 32767)
      return QVariant::fromValue<qint16>(qint16(*whole));
    return QVariant::fromValue<qint32>(*whole);
  }
  case ValueType::Boolean: {
    const auto flag = conv::ToBoolean(text);
    return flag ? std::optional<QVariant>(QVariant(*flag)) : std::nullopt;
  }
  // "NaN" and the infinities are no number a command can use.
  case ValueType::Double:
    if (const auto d = fromChars<double>(text); d && std::isfinite(*d))
      return QVariant(*d);
    if (const auto d = conv::LocaleNumber(text))
      return QVariant(*d);
    return std::nullopt;
  case ValueType::Single:
    if (const auto f = fromChars<float>(text); f && std::isfinite(*f))
      return QVariant::fromValue<float>(*f);
    if (const auto d = conv::LocaleNumber(text); d && std::isfinite(float(*d)))
      return QVariant::fromValue<float>(float(*d));
    return std::nullopt;
  case ValueType::Date: return parseDate(text);
  case ValueType::Other: break;
  }
  return std::nullopt;
}

bool IsNumberType(const QString &type) { return IsNumberType(ValueTypeOf(type)); }

std::optional<QDate> ParseRunDate(const QString &text) {
  const QString t = text.trimmed();
  if (t.isEmpty())
    return std::nullopt;
  const QLocale c = QLocale::c();
  for (const char *format : {"d-MMM-yyyy", "d-M-yyyy", "d/M/yyyy", "d.M.yyyy", "yyyy-M-d"}) {
    const QDate d = c.toDate(t, QString::fromLatin1(format));
    if (d.isValid())
      return d;
  }
  return std::nullopt;
}

QString FileRunDate(const QDate &date) { return QLocale::c().toString(date, QStringLiteral("dd-MM-yyyy")); }
QString RunDateText(const QDate &date) { return QLocale::c().toString(date, QStringLiteral("dd-MMM-yyyy")); }

namespace {

bool startsWith(const char *data, qsizetype size, qsizetype at, const char *text) {
  for (qsizetype k = 0; text[k]; ++k)
    if (at + k >= size || data[at + k] != text[k])
      return false;
  return true;
}

bool isNameByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == ':' ||
         c == '-' || c == '.' || uchar(c) >= 0x80;
}

} // namespace

bool ReferenceMarker::Mark(const QByteArray &utf8, QByteArray &out, QString &error) {
  const char *data = utf8.constData();
  const qsizetype size = utf8.size();
  out.clear();
  out.reserve(size + size / 8);
  qsizetype copied = 0;
  for (qsizetype i = 0; i < size; ++i) {
    const char c = data[i];
    if (c == '\xEF' && i + 2 < size && data[i + 1] == '\xB7' && data[i + 2] == '\x90') {
      out.append(data + copied, i - copied);
      out += kMarkerUtf8;
      out += "xFDD0;";
      copied = i + 3;
      i += 2;
      continue;
    }
    switch (state_) {
    case Cdata:
      if (c == ']' && startsWith(data, size, i, "]]>")) {
        state_ = Content;
        i += 2;
      }
      continue;
    case Comment:
      if (c == '-' && startsWith(data, size, i, "-->")) {
        state_ = Content;
        i += 2;
      }
      continue;
    case Content: break;
    }
    if (c == '<') {
      if (startsWith(data, size, i, "<![CDATA[")) {
        state_ = Cdata;
        i += 8;
      } else if (startsWith(data, size, i, "<!--")) {
        state_ = Comment;
        i += 3;
      }
      continue;
    }
    if (c != '&' || i + 1 >= size)
      continue;
    if (data[i + 1] != '#') {
      // Only the five entities of XML itself; anything else would be
      // resolved from a definition the file may not even carry, or dropped.
      qsizetype end = i + 1;
      while (end < size && isNameByte(data[end]))
        ++end;
      if (end >= size || data[end] != ';' || end == i + 1)
        continue; // left for the parser to refuse
      const QByteArray name(data + i + 1, end - i - 1);
      if (name != "amp" && name != "lt" && name != "gt" && name != "quot" && name != "apos") {
        error = QStringLiteral("it refers to the entity \"%1\", which is not one of XML's own")
                    .arg(QString::fromUtf8(name));
        return false;
      }
      i = end;
      continue;
    }
    const auto ref = parseReference(data, size, i + 2);
    if (!ref)
      continue; // left for the parser to refuse
    out.append(data + copied, i - copied);
    out += kMarkerUtf8;
    out.append(data + i + 2, ref->end + 1 - (i + 2));
    copied = ref->end + 1;
    i = ref->end;
  }
  out.append(data + copied, size - copied);
  return true;
}

std::optional<qsizetype> ReferenceEnd(const char *data, qsizetype size, qsizetype from) {
  const auto ref = parseReference(data, size, from);
  if (!ref)
    return std::nullopt;
  return ref->end;
}

QByteArray MarkReferences(const QByteArray &utf8) {
  ReferenceMarker marker;
  QByteArray out;
  QString error;
  if (!marker.Mark(utf8, out, error))
    return utf8;
  return out;
}

std::optional<QString> ResolveReference(QStringView body) {
  const auto ref = parseReference(body.utf16(), body.size(), 0);
  if (!ref || ref->end != body.size() - 1)
    return std::nullopt;
  const bool hex = body.front() == u'x';
  const qsizetype digits = body.size() - 1 - (hex ? 1 : 0);
  if (hex && digits == 2 && ref->codePoint == 0x0D)
    return QStringLiteral("\r\n"); // the writer's form of a CR LF pair
  if (hex && digits == 2 && ref->codePoint >= 0x80 && ref->codePoint < 0xA0)
    return QString(CodePageChar(uchar(ref->codePoint))); // two digits name a byte of the code page
  QString out;
  appendCodePoint(out, ref->codePoint);
  return out;
}

QString DecodeMarkers(const QString &text) {
  const qsizetype first = text.indexOf(QChar(kMarker));
  if (first < 0)
    return text;
  const char16_t *data = reinterpret_cast<const char16_t *>(text.constData());
  const qsizetype size = text.size();
  QString out;
  out.reserve(size);
  out.append(QStringView(data, first));
  for (qsizetype i = first; i < size; ++i) {
    if (data[i] != kMarker) {
      out += QChar(data[i]);
      continue;
    }
    const auto ref = parseReference(data, size, i + 1);
    if (!ref)
      continue;
    if (const auto chars = ResolveReference(QStringView(data + i + 1, ref->end - i)))
      out += *chars;
    i = ref->end;
  }
  return out;
}

QString DecodeFailText(QStringView marked) {
  const char16_t *data = marked.utf16();
  const qsizetype size = marked.size();
  QString out;
  out.reserve(size + 8);
  // The code point of the reference whose marker stands at data[at], and
  // where it ends.
  const auto referenceAt = [&](qsizetype at) -> std::optional<Reference> {
    if (at >= size || data[at] != kMarker)
      return std::nullopt;
    return parseReference(data, size, at + 1);
  };
  for (qsizetype i = 0; i < size; ++i) {
    const char16_t c = data[i];
    if (c == u'\n') {
      out += QLatin1String("\r\n");
      continue;
    }
    if (c != kMarker) {
      out += QChar(c);
      continue;
    }
    const auto ref = referenceAt(i);
    if (!ref)
      continue;
    const qsizetype end = ref->end;
    if (ref->codePoint == 0x0D) {
      // The line feed of the pair, given after it as a line end of the file
      // or as a reference, belongs to the pair.
      if (end + 1 < size && data[end + 1] == u'\n') {
        out += QLatin1String("\r\n");
        i = end + 1;
        continue;
      }
      if (const auto next = referenceAt(end + 1); next && next->codePoint == 0x0A) {
        out += QLatin1String("\r\n");
        i = next->end;
        continue;
      }
      // A carriage return on its own is one, whichever way it is written:
      // in a fail text the writer's pair form is "|", so "&#x0D;" is no
      // pair here.
      out += u'\r';
      i = end;
      continue;
    }
    if (const auto chars = ResolveReference(QStringView(data + i + 1, end - i)))
      out += *chars;
    i = end;
  }
  return out;
}

namespace {
constexpr qint64 kFirstLineLimit = 64 * 1024;
} // namespace

SequenceFileKind GetSequenceFileKind(const QString &path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return NotASequenceFile;
  // The first line, up to the first carriage return, and no further than a
  // declaration can stand: a large file without line ends is not read whole.
  // Read a little at a time: the line mostly ends within the first few
  // dozen bytes, and a buffer of the whole limit costs more than the look.
  constexpr qint64 kPiece = 4096;
  QByteArray line;
  while (line.size() < kFirstLineLimit) {
    const QByteArray piece = file.read(qMin(kPiece, kFirstLineLimit - line.size()));
    if (piece.isEmpty())
      break;
    const qsizetype cr = piece.indexOf('\r');
    line += cr >= 0 ? piece.first(cr) : piece;
    if (cr >= 0)
      break;
  }
  if (line.contains("<?xml"))
    return XmlSequenceFile;
  if (!file.seek(0))
    return NotASequenceFile;
  const QByteArray head = file.read(2 + 7);
  if (head.size() == 9 && uchar(head[0]) == 7 && head[1] == 0 && head.mid(2) == "Orbelle")
    return LegacySequenceFile;
  return NotASequenceFile;
}

} // namespace sequencefile
