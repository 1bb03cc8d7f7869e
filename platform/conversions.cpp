#include "conversions.h"
#include "numberform.h"

#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <array>
#include <cfenv>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace conv {

namespace {

bool isSkipped(QChar c) { return c == u' ' || c == u'\t' || c == u'\n'; }

// Whole numbers written with &H / &O read as the smallest of 16 or 32 bits
// that holds their digits, two's complement, the way the settings files were
// written by the original tools ("&HFFFF" is -1).
double radixNumber(const QString &digits, int radix) {
  quint64 value = 0;
  bool any = false;
  for (QChar c : digits) {
    const int d = c.isDigit()                                                   ? c.digitValue()
                  : (radix == 16 && c.toLower() >= u'a' && c.toLower() <= u'f') ? c.toLower().unicode() - u'a' + 10
                                                                                : -1;
    if (d < 0 || d >= radix)
      break;
    value = value * radix + d;
    any = true;
    if (value > 0xFFFFFFFFull)
      return static_cast<double>(value);
  }
  if (!any)
    return 0;
  if (value <= 0xFFFF)
    return static_cast<qint16>(static_cast<quint16>(value));
  return static_cast<qint32>(static_cast<quint32>(value));
}

} // namespace

double LeadingNumber(const QString &text) {
  QString s;
  s.reserve(text.size());
  for (QChar c : text)
    if (!isSkipped(c))
      s.append(c);

  if (s.size() >= 2 && s[0] == u'&') {
    const QChar kind = s[1].toUpper();
    if (kind == u'H')
      return radixNumber(s.mid(2), 16);
    if (kind == u'O')
      return radixNumber(s.mid(2), 8);
    return 0;
  }

  std::string n;
  int i = 0;
  const int len = static_cast<int>(s.size());
  if (i < len && (s[i] == u'+' || s[i] == u'-'))
    n += static_cast<char>(s[i++].unicode());
  bool digits = false;
  while (i < len && s[i].isDigit() && s[i].unicode() < 128) {
    n += static_cast<char>(s[i++].unicode());
    digits = true;
  }
  if (i < len && s[i] == u'.') {
    n += '.';
    ++i;
    while (i < len && s[i].isDigit() && s[i].unicode() < 128) {
      n += static_cast<char>(s[i++].unicode());
      digits = true;
    }
  }
  if (!digits)
    return 0;
  if (i < len && (s[i].toUpper() == u'E' || s[i].toUpper() == u'D')) {
    std::string exp = "e";
    int j = i + 1;
    if (j < len && (s[j] == u'+' || s[j] == u'-'))
      exp += static_cast<char>(s[j++].unicode());
    bool expDigits = false;
    while (j < len && s[j].isDigit() && s[j].unicode() < 128) {
      exp += static_cast<char>(s[j++].unicode());
      expDigits = true;
    }
    if (expDigits)
      n += exp;
  }
  // from_chars reads the same in every locale; it takes no "+" sign.
  bool negative = false;
  if (!n.empty() && (n[0] == '+' || n[0] == '-')) {
    negative = n[0] == '-';
    n.erase(0, 1);
  }
  double value = 0;
  const auto res = std::from_chars(n.data(), n.data() + n.size(), value);
  if (res.ec == std::errc::result_out_of_range)
    value = n.find("e-") != std::string::npos ? 0.0 : std::numeric_limits<double>::infinity();
  return negative ? -value : value;
}

double LeadingDecimal(const QString &text) {
  static const QRegularExpression leading(QStringLiteral("^\\s*([+-]?(\\d+\\.?\\d*|\\.\\d+))"));
  const auto match = leading.match(text);
  return match.hasMatch() ? match.captured(1).toDouble() : 0.0;
}

namespace {
template <typename Char> bool isNumberForm(const Char *p, const Char *end) {
  const auto digit = [](Char c) { return c >= Char('0') && c <= Char('9'); };
  const auto sign = [](Char c) { return c == Char('+') || c == Char('-'); };
  if (p != end && sign(*p))
    ++p;
  bool digits = false;
  while (p != end && digit(*p)) {
    ++p;
    digits = true;
  }
  if (p != end && *p == Char('.')) {
    ++p;
    while (p != end && digit(*p)) {
      ++p;
      digits = true;
    }
  }
  if (!digits)
    return false;
  if (p != end && (*p == Char('E') || *p == Char('e'))) {
    ++p;
    if (p != end && sign(*p))
      ++p;
    if (p == end || !digit(*p))
      return false;
    while (p != end && digit(*p))
      ++p;
  }
  return p == end;
}
} // namespace

bool IsNumberForm(QStringView text) { return isNumberForm(text.utf16(), text.utf16() + text.size()); }
bool IsNumberForm(const char *begin, const char *end) { return isNumberForm(begin, end); }

std::optional<double> LocaleNumber(const QString &text) {
  // Mostly a whole number of a few digits (an answer, a step count): read
  // at once, as the full reading below reads it.
  if (const QStringView whole = QStringView(text).trimmed(); !whole.isEmpty() && whole.size() <= 15) {
    const bool negative = whole.front() == u'-';
    const qsizetype first = negative || whole.front() == u'+' ? 1 : 0;
    if (first < whole.size()) {
      qint64 value = 0;
      qsizetype i = first;
      for (; i < whole.size(); ++i) {
        const char16_t c = whole[i].unicode();
        if (c < u'0' || c > u'9')
          break;
        value = value * 10 + (c - u'0');
      }
      if (i == whole.size()) // at most 15 digits: exact as a double
        return negative ? -double(value) : double(value);
    }
  }
  QString t = text.trimmed();
  if (t.isEmpty())
    return std::nullopt;
  // "." is the decimal point; a text without one may use "," instead (files
  // written under a decimal-comma locale). Never a thousands separator.
  if (!t.contains(u'.') && t.count(u',') == 1)
    t.replace(u',', u'.');
  // One form of a number for every reader of the files (see IsNumberForm),
  // whatever the locale's reader would make of other texts.
  if (!IsNumberForm(t))
    return std::nullopt;
  static const QLocale c = [] {
    QLocale locale = QLocale::c();
    locale.setNumberOptions(QLocale::RejectGroupSeparator);
    return locale;
  }();
  bool ok = false;
  const double v = c.toDouble(t, &ok);
  if (!ok || !std::isfinite(v))
    return std::nullopt;
  return v;
}

std::optional<bool> ToBoolean(const QString &text) {
  const QString t = text.trimmed();
  if (t.compare(u"true", Qt::CaseInsensitive) == 0)
    return true;
  if (t.compare(u"false", Qt::CaseInsensitive) == 0)
    return false;
  const auto n = LocaleNumber(t);
  if (!n)
    return std::nullopt;
  return *n != 0.0;
}

namespace {
template <typename Int> std::optional<Int> roundHalfEven(double value) {
  if (!std::isfinite(value))
    return std::nullopt;
  // Half to even, whatever rounding mode the process is in.
  const double r = value - std::floor(value);
  double whole = std::floor(value);
  if (r > 0.5 || (r == 0.5 && std::fmod(whole, 2.0) != 0.0))
    whole += 1.0;
  if (whole < static_cast<double>(std::numeric_limits<Int>::min()) ||
      whole > static_cast<double>(std::numeric_limits<Int>::max()))
    return std::nullopt;
  return static_cast<Int>(whole);
}
} // namespace

std::optional<qint16> ToInt16(double value) { return roundHalfEven<qint16>(value); }
std::optional<qint32> ToInt32(double value) { return roundHalfEven<qint32>(value); }

std::optional<qint16> ToInt16(const QString &text) {
  const auto n = LocaleNumber(text);
  return n ? ToInt16(*n) : std::nullopt;
}

std::optional<qint32> ToInt32(const QString &text) {
  const auto n = LocaleNumber(text);
  return n ? ToInt32(*n) : std::nullopt;
}

std::optional<qint32> StepRound(double steps) {
  if (!std::isfinite(steps))
    return std::nullopt;
  const double whole = std::round(steps); // a half away from zero
  if (whole < static_cast<double>(std::numeric_limits<qint32>::min()) ||
      whole > static_cast<double>(std::numeric_limits<qint32>::max()))
    return std::nullopt;
  return static_cast<qint32>(whole);
}

QString TrimSpaces(const QString &text) {
  qsizetype begin = 0;
  qsizetype end = text.size();
  while (begin < end && text.at(begin) == u' ')
    ++begin;
  while (end > begin && text.at(end - 1) == u' ')
    --end;
  return text.mid(begin, end - begin);
}

QString NumberText(double value) {
  if (value == 0.0)
    return QStringLiteral("0");
  // The same few values are written over and over (every command of a
  // kind shows its volumes and speeds): the texts made last are kept by
  // the value's bits.
  struct Made {
    quint64 bits = 0;
    QString text;
  };
  thread_local std::array<Made, 16> made;
  quint64 bits;
  std::memcpy(&bits, &value, sizeof bits);
  Made &slot = made[size_t((bits * 0x9E3779B97F4A7C15ull) >> 60)];
  if (slot.bits == bits && !slot.text.isEmpty())
    return slot.text;
  // The plain form (no exponent) of a value of at most fifteen significant
  // digits, as most values are, straight from the standard library: the
  // same text as Qt's, which is far slower to make it. (Rounded to fifteen
  // digits such a value gives those digits back, with no tie for the two
  // to round apart.)
  QString s;
  char digits[32];
  const auto shortest = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::scientific);
  const char *mark = shortest.ec == std::errc() ? std::find(digits, shortest.ptr, 'e') : nullptr;
  // The digits of the shortest text that reads back as the value
  // ("-d.ddde+XX"), before its exponent.
  const auto significant =
      mark ? std::count_if(static_cast<const char *>(digits), mark, [](char c) { return c >= '0' && c <= '9'; }) : 99;
  std::to_chars_result plain{};
  if (std::isfinite(value) && significant <= 15)
    plain = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, 15);
  if (plain.ptr && plain.ec == std::errc() && !std::memchr(digits, 'e', size_t(plain.ptr - digits))) {
    s = QString::fromLatin1(digits, plain.ptr - digits);
  } else {
    s = QString::number(value, 'g', 15);
    s.replace(u'e', u'E');
  }
  slot = {bits, s};
  return s;
}

namespace {
// Windows-1252 at 0x80..0x9F.
constexpr char16_t kHighControls[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                        0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                        0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
} // namespace

std::optional<uchar> CodePageByte(char16_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
    return uchar(c);
  for (int i = 0; i < 32; ++i)
    if (kHighControls[i] == c)
      return uchar(0x80 + i);
  return std::nullopt;
}

QChar CodePageChar(uchar byte) {
  if (byte >= 0x80 && byte < 0xA0)
    return QChar(kHighControls[byte - 0x80]);
  return QChar(char16_t(byte));
}

QString FromCodePage(const QByteArray &bytes) {
  QString text(bytes.size(), Qt::Uninitialized);
  QChar *out = text.data();
  for (const char b : bytes)
    *out++ = CodePageChar(uchar(b));
  return text;
}

std::optional<QByteArray> ToCodePage(const QString &text) {
  QByteArray bytes(text.size(), Qt::Uninitialized);
  char *out = bytes.data();
  for (const QChar c : text) {
    const auto b = CodePageByte(c.unicode());
    if (!b)
      return std::nullopt;
    *out++ = char(*b);
  }
  return bytes;
}

} // namespace conv
