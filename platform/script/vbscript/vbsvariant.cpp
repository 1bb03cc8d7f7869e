/*
 * Carries out the conversions between a script value's subtypes, along with the number and date
 * text handling and the array indexing behind them. A conversion switches on the subtype tag,
 * reads the payload that tag uses, and sends text through ParseNumber or ParseDate and objects
 * through DefaultValue, whose result is converted in turn. The two parsers answer false for text
 * they cannot read; the conversions turn that into a thrown ScriptError through Raise. Dates are
 * plain doubles, so the date helpers split and rebuild a day number counted from kEpoch.
 */
#include "vbsvariant.h"

#include "conversions.h"

#include <QDate>
#include <QRegularExpression>
#include <cmath>
#include <limits>

namespace vbs {

QString ErrorDescription(int number) {
  switch (number) {
  case 5: return QStringLiteral("Invalid procedure call or argument");
  case 6: return QStringLiteral("Overflow");
  case 7: return QStringLiteral("Out of memory");
  case 9: return QStringLiteral("Subscript out of range");
  case 10: return QStringLiteral("This array is fixed or temporarily locked");
  case 11: return QStringLiteral("Division by zero");
  case 13: return QStringLiteral("Type mismatch");
  case 28: return QStringLiteral("Out of stack space");
  case 35: return QStringLiteral("Sub or Function not defined");
  case 52: return QStringLiteral("Bad file name or number");
  case 53: return QStringLiteral("File not found");
  case 54: return QStringLiteral("Bad file mode");
  case 58: return QStringLiteral("File already exists");
  case 62: return QStringLiteral("Input past end of file");
  case 70: return QStringLiteral("Permission denied");
  case 76: return QStringLiteral("Path not found");
  case 91: return QStringLiteral("Object variable not set");
  case 92: return QStringLiteral("For loop not initialized");
  case 94: return QStringLiteral("Invalid use of Null");
  case 424: return QStringLiteral("Object required");
  case 429: return QStringLiteral("Cannot create object");
  case 438: return QStringLiteral("Object doesn't support this property or method");
  case 450: return QStringLiteral("Wrong number of arguments or invalid property assignment");
  case 451: return QStringLiteral("Object not a collection");
  case 500: return QStringLiteral("Variable is undefined");
  case 501: return QStringLiteral("Illegal assignment");
  case 1002: return QStringLiteral("Syntax error");
  default: return QStringLiteral("Unknown runtime error");
  }
}

// Throws by value and leaves source and line at their defaults. Being noreturn, it can end a
// switch case without a break or return.
void Raise(int number, const QString &detail) {
  ScriptError e;
  e.number = number;
  e.description = ErrorDescription(number);
  if (!detail.isEmpty())
    e.description += QStringLiteral(": '") + detail + u'\'';
  throw e;
}

Variant Variant::Cur(double d) {
  Variant v;
  v.type_ = VType::Currency;
  // Keeps four decimals, ties away from zero: 1.23456 becomes 12346 / 10000 = 1.2346. The range
  // test follows the rounding, and isfinite also stops a NaN, which would pass the magnitude
  // comparison.
  v.d_ = std::round(d * 10000.0) / 10000.0;
  if (!std::isfinite(v.d_) || std::fabs(v.d_) > 922337203685477.0)
    Raise(6);
  return v;
}

// Expects a whole number, since the casts would drop a fraction. 32767 gives an Integer, 32768 a
// Long and 2147483648 a Double; a NaN fails both range tests and also ends as a Double.
Variant Variant::Whole(double n) {
  if (n >= -32768 && n <= 32767)
    return Int(int(n));
  if (n >= -2147483648.0 && n <= 2147483647.0)
    return Long(qint32(n));
  return Dbl(n);
}

bool Variant::IsNumeric() const {
  switch (type_) {
  case VType::Integer:
  case VType::Long:
  case VType::Single:
  case VType::Double:
  case VType::Currency:
  case VType::Date:
  case VType::Boolean:
  case VType::Byte: return true;
  default: return false;
  }
}

// Needs a non-null array. The copy duplicates the items, but arrays nested in them stay shared
// until MutableArray is called on those items too.
ArrayData &Variant::MutableArray() {
  if (a_.use_count() > 1)
    a_ = std::make_shared<ArrayData>(*a_);
  return *a_;
}

double Variant::ToDouble() const {
  switch (type_) {
  case VType::Empty: return 0;
  case VType::Null: Raise(94);
  case VType::Integer:
  case VType::Long:
  case VType::Boolean:
  // True is stored as -1, so it converts to -1 and not 1.
  case VType::Byte: return i_;
  case VType::Single:
  case VType::Double:
  case VType::Currency:
  case VType::Date: return d_;
  case VType::String: {
    double d;
    if (ParseNumber(s_, d))
      return d;
    Raise(13);
  }
  case VType::Object:
    // The default value may itself be text or another object, so it goes through the whole
    // conversion again. An object variable holding Nothing raises 91 instead of 13.
    if (o_)
      return o_->DefaultValue().ToDouble();
    Raise(91);
  case VType::Array: Raise(13);
  }
  Raise(13);
}

// 2.5 gives 2 and 3.5 gives 4. The result follows the thread's current floating-point rounding
// mode, so changing that mode would change every conversion that rounds here.
double RoundEven(double d) {
  double r = std::nearbyint(d); // the default rounding mode is to nearest, ties to even
  return r;
}

qint32 Variant::ToLong() const {
  if (IsIntegral())
    return i_;
  double d = RoundEven(ToDouble());
  // Tested after rounding, because 2147483647.5 rounds up out of range. The negated form also
  // catches NaN, for which both comparisons are false; casting it would be undefined.
  if (!(d >= -2147483648.0 && d <= 2147483647.0))
    Raise(6);
  return qint32(d);
}

qint16 Variant::ToInteger() const {
  // A Long also passes the range test below, so 40000 raises 6 although it is already integral.
  double d = IsIntegral() ? double(i_) : RoundEven(ToDouble());
  if (!(d >= -32768 && d <= 32767))
    Raise(6);
  return qint16(d);
}

bool Variant::ToBool() const {
  switch (type_) {
  case VType::Empty: return false;
  case VType::Boolean: return i_ != 0;
  case VType::String: {
    const QString t = s_.trimmed();
    // The words are tried before the number, as ParseNumber would reject them. Text that is
    // neither, the empty text included, raises 13.
    if (t.compare(u"true", Qt::CaseInsensitive) == 0)
      return true;
    if (t.compare(u"false", Qt::CaseInsensitive) == 0)
      return false;
    double d;
    if (ParseNumber(t, d))
      return d != 0;
    Raise(13);
  }
  default: return ToDouble() != 0;
  }
}

QString NumberToText(double d) {
  if (std::isnan(d))
    return QStringLiteral("NaN");
  if (std::isinf(d))
    return d > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
  return conv::NumberText(d);
}

QString SingleToText(double d) {
  // Negative zero also equals 0 and so prints without a sign.
  if (d == 0)
    return QStringLiteral("0");
  // Seven significant digits hide the noise of widening a float to double: a stored 0.1 prints as
  // 0.1. An exponent gets a capital letter, as in 1E+10.
  QString s = QString::number(float(d), 'g', 7);
  return s.replace(u'e', u'E');
}

QString Variant::ToString() const {
  switch (type_) {
  case VType::Empty: return QString();
  case VType::Null: Raise(94);
  case VType::Integer:
  case VType::Long:
  case VType::Byte: return QString::number(i_);
  case VType::Boolean: return i_ ? QStringLiteral("True") : QStringLiteral("False");
  case VType::Single: return SingleToText(d_);
  case VType::Double:
  case VType::Currency: return NumberToText(d_);
  case VType::Date: return DateToText(d_);
  case VType::String: return s_;
  case VType::Object:
    if (o_)
      return o_->DefaultValue().ToString();
    Raise(91);
  case VType::Array: Raise(13);
  }
  Raise(13);
}

double Variant::ToDate() const {
  if (type_ == VType::String) {
    double d;
    // Date text goes first; text that is no date may still be a day number, so "1.5" means noon on
    // day 1.
    if (ParseDate(s_, d))
      return d;
    if (ParseNumber(s_, d))
      return d;
    Raise(13);
  }
  return ToDouble();
}

// Text becomes a Double even when it reads "5", while the numeric subtypes keep their own tag.
// Null is passed through without an error, so a caller has to handle it before doing arithmetic.
Variant Variant::ToNumber() const {
  switch (type_) {
  case VType::Empty: return Int(0);
  case VType::String: {
    double d;
    if (ParseNumber(s_, d))
      return Dbl(d);
    Raise(13);
  }
  case VType::Object:
    if (o_)
      return o_->DefaultValue().ToNumber();
    Raise(91);
  case VType::Array: Raise(13);
  case VType::Null: return *this;
  default: return *this;
  }
}

QString Variant::TypeName() const {
  switch (type_) {
  case VType::Empty: return QStringLiteral("Empty");
  case VType::Null: return QStringLiteral("Null");
  case VType::Integer: return QStringLiteral("Integer");
  case VType::Long: return QStringLiteral("Long");
  case VType::Single: return QStringLiteral("Single");
  case VType::Double: return QStringLiteral("Double");
  case VType::Currency: return QStringLiteral("Currency");
  case VType::Date: return QStringLiteral("Date");
  case VType::String: return QStringLiteral("String");
  case VType::Boolean: return QStringLiteral("Boolean");
  case VType::Byte: return QStringLiteral("Byte");
  case VType::Object: return o_ ? o_->TypeName() : QStringLiteral("Nothing");
  case VType::Array: return QStringLiteral("Variant()");
  }
  return QString();
}

// Folds the subscripts from left to right. With upper bounds {2, 3}, subscripts (1, 2) give 1,
// then 1 * 4 + 2 = 6.
size_t ArrayData::Index(const std::vector<qint32> &subs) const {
  if (subs.size() != upper.size())
    Raise(9);
  size_t index = 0;
  for (size_t k = 0; k < subs.size(); ++k) {
    // Must precede the cast to size_t, which would turn a negative subscript into a huge index.
    if (subs[k] < 0 || subs[k] > upper[k])
      Raise(9);
    index = index * size_t(upper[k] + 1) + size_t(subs[k]);
  }
  return index;
}

void ArrayData::NoteItem(const Variant &item) {
  constexpr int kMaxDepth = 64;
  if (!item.IsArray())
    return;
  // A flat array has depth 1, so storing one makes this 2. An item of depth 63 is accepted and one
  // of 64 raises 28. The depth never shrinks when a nested array is replaced.
  depth = std::max(depth, item.RawArray()->depth + 1);
  if (depth > kMaxDepth)
    Raise(28);
}

Object::~Object() = default;

// The base versions are the fallback for names a subclass does not handle; the name becomes the
// error's detail.
Variant Object::Invoke(const QString &lowerName, std::vector<Variant> &) { Raise(438, lowerName); }

void Object::Assign(const QString &lowerName, std::vector<Variant> &, const Variant &) { Raise(438, lowerName); }

// Converting an object that has no default value therefore fails with 438, not with a type
// mismatch.
Variant Object::DefaultValue() { Raise(438); }

bool Object::IsProperty(const QString &) const { return false; }

// The value in out counts only when the result is true; it may already have been written when the
// final finiteness test fails.
bool ParseNumber(const QString &text, double &out) {
  const QString t = text.trimmed();
  if (t.isEmpty())
    return false;
  // A bare "&H" is too short for this branch and is then rejected by the decimal pattern.
  if (t.size() > 2 && t[0] == u'&' && (t[1] == u'h' || t[1] == u'H' || t[1] == u'o' || t[1] == u'O')) {
    const bool hex = t[1] == u'h' || t[1] == u'H';
    quint64 v = 0;
    for (int k = 2; k < t.size(); ++k) {
      const QChar c = t[k];
      int digit = -1;
      if (c.isDigit())
        digit = c.digitValue();
      else if (hex && c.toLower() >= u'a' && c.toLower() <= u'f')
        digit = c.toLower().unicode() - u'a' + 10;
      if (digit < 0 || (!hex && digit > 7))
        return false;
      v = v * (hex ? 16 : 8) + quint64(digit);
      // Checked after each digit, so v cannot wrap around its 64 bits however long the text is.
      if (v > 0xFFFFFFFFull)
        return false;
    }
    // As the language reads them: four hex digits are a 16-bit value.
    if (v <= 0xFFFF && (t.size() - 2) <= (hex ? 4 : 6))
      out = qint16(quint16(v));
    else
      out = qint32(quint32(v));
    return true;
  }
  // Accepts "1.", ".5" and a D exponent, but not a lone point.
  static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eEdD][+-]?\\d+)?$"));
  if (!number.match(t).hasMatch())
    return false;
  out = conv::LeadingNumber(t);
  return std::isfinite(out);
}

namespace {
// Day 0 as a Julian day; subtracting it from a Julian day gives a script date.
const qint64 kEpoch = QDate(1899, 12, 30).toJulianDay();
// Lower case because monthOf lowers its input, and in calendar order because the index gives the
// month number.
const char *const kMonths[] = {"january", "february", "march",     "april",   "may",      "june",
                               "july",    "august",   "september", "october", "november", "december"};
} // namespace

double DateFromParts(int y, int m, int d) {
  // Months beyond 12 or below 1 carry into the year; days carry through the
  // month, as DateSerial does.
  int months = y * 12 + (m - 1);
  // Division that rounds down, so months before year 0 land in the right year. Year 2024 with
  // month 14 gives 24301 months, hence year 2025 and month 2; month 0 gives December 2023.
  int yy = months >= 0 ? months / 12 : -((-months + 11) / 12);
  int mm = months - yy * 12 + 1;
  QDate first(yy, mm, 1);
  // QDate has no year 0, so parts that lead there raise 5.
  if (!first.isValid())
    Raise(5);
  // Day 0 is the last day of the month before: 2024, 3, 0 gives 29 February 2024.
  return double(first.toJulianDay() - kEpoch + (d - 1));
}

void DateToParts(double date, int &y, int &m, int &d) {
  // Bounds the value before the cast to an integer, which is undefined for NaN or a huge double.
  if (!std::isfinite(date) || std::fabs(date) > 3e6)
    Raise(5);
  // Truncates toward zero, because the fraction of a negative date still counts forward in its
  // day: -1.25 is 29 December 1899 at 6:00.
  const QDate q = QDate::fromJulianDay(kEpoch + qint64(std::trunc(date)));
  y = q.year();
  m = q.month();
  d = q.day();
}

void TimeToParts(double date, int &h, int &n, int &s) {
  if (!std::isfinite(date))
    Raise(5);
  double frac = std::fabs(date - std::trunc(date));
  qint64 secs = qint64(std::llround(frac * 86400.0));
  // A fraction such as 0.999999 rounds up to 86400 seconds. DateToParts does not carry into the
  // next day, so the time stops at 23:59:59 instead of wrapping to midnight of the same day.
  if (secs >= 86400)
    secs = 86399;
  h = int(secs / 3600);
  n = int(secs / 60 % 60);
  s = int(secs % 60);
}

double TimeFromParts(int h, int n, int s) { return (double(h) * 3600 + double(n) * 60 + s) / 86400.0; }

QString DateToText(double d) {
  int y, m, day, h, n, s;
  DateToParts(d, y, m, day);
  TimeToParts(d, h, n, s);
  const QString datePart = QStringLiteral("%1/%2/%3").arg(m).arg(day).arg(y);
  // Hours 0 and 12 both show as 12 on the twelve-hour clock.
  const int h12 = h % 12 == 0 ? 12 : h % 12;
  const QString timePart = QStringLiteral("%1:%2:%3 %4")
                               .arg(h12)
                               .arg(n, 2, 10, QLatin1Char('0'))
                               .arg(s, 2, 10, QLatin1Char('0'))
                               .arg(h < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
  const bool hasTime = h || n || s;
  // Day 0 stands for a time without a date: 0.5 prints "12:00:00 PM" and 2.25 prints "1/1/1900
  // 6:00:00 AM". Plain 0 has no time and prints its date.
  if (std::trunc(d) == 0 && hasTime)
    return timePart;
  return hasTime ? datePart + u' ' + timePart : datePart;
}

bool ParseDate(const QString &text, double &out) {
  const QString t = text.trimmed();
  if (t.isEmpty())
    return false;
  // Date: m/d/yyyy, m-d-yyyy, yyyy-m-d, "d monthname yyyy", "monthname d, yyyy";
  // time: h:mm[:ss] [AM|PM]. Either may stand alone.
  static const QRegularExpression re(QStringLiteral(
      "^(?:(\\d{1,4})[/-](\\d{1,2})(?:[/"
      "-](\\d{1,4}))?|([A-Za-z]+)\\s+(\\d{1,2}),?\\s+(\\d{1,4})|(\\d{1,2})\\s+([A-Za-z]+)\\s+(\\d{1,4}))?"
      "\\s*(?:(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?\\s*([AaPp][Mm])?)?$"));
  const auto mt = re.match(t);
  if (!mt.hasMatch())
    return false;
  double date = 0;
  bool any = false;
  auto monthOf = [](const QString &name) {
    const QString l = name.toLower();
    // Three letters tell the months apart; "ju" would fit both June and July. The 0 returned for
    // an unknown name fails the validity test later.
    if (l.size() < 3)
      return 0;
    for (int k = 0; k < 12; ++k)
      if (QString::fromLatin1(kMonths[k]).startsWith(l))
        return k + 1;
    return 0;
  };
  // Two-digit years pivot at 30: 29 means 2029 and 30 means 1930. The digit count decides, so
  // "0029" stays 29 and is refused below.
  auto fullYear = [](int y, int digits) { return digits <= 2 ? (y < 30 ? 2000 + y : 1900 + y) : y; };
  int y = 0, m = 0, d = 0;
  // Groups 1 to 3 hold the numeric form, 4 to 6 the form with the month name first, 7 to 9 the
  // form with the day first, and 10 to 13 the time.
  if (!mt.captured(1).isEmpty()) {
    const int a = mt.captured(1).toInt(), b = mt.captured(2).toInt();
    if (mt.captured(3).isEmpty()) {
      // m/d: the current year.
      m = a;
      d = b;
      y = QDate::currentDate().year();
    } else if (mt.captured(1).size() > 2) {
      y = a;
      m = b;
      d = mt.captured(3).toInt();
    } else {
      m = a;
      d = b;
      y = fullYear(mt.captured(3).toInt(), int(mt.captured(3).size()));
    }
    any = true;
  } else if (!mt.captured(4).isEmpty()) {
    m = monthOf(mt.captured(4));
    d = mt.captured(5).toInt();
    y = fullYear(mt.captured(6).toInt(), int(mt.captured(6).size()));
    any = true;
  } else if (!mt.captured(8).isEmpty()) {
    d = mt.captured(7).toInt();
    m = monthOf(mt.captured(8));
    y = fullYear(mt.captured(9).toInt(), int(mt.captured(9).size()));
    any = true;
  }
  if (any) {
    // Also refuses days the month lacks, such as 2/30, which the pattern lets through.
    if (!QDate(y, m, d).isValid() || y < 100 || y > 9999)
      return false;
    date = double(QDate(y, m, d).toJulianDay() - kEpoch);
  }
  if (!mt.captured(10).isEmpty()) {
    int h = mt.captured(10).toInt();
    const int n = mt.captured(11).toInt();
    const int s = mt.captured(12).isEmpty() ? 0 : mt.captured(12).toInt();
    const QString ampm = mt.captured(13).toLower();
    if (!ampm.isEmpty()) {
      if (h < 1 || h > 12)
        return false;
      // 12 AM becomes 0 and 12 PM becomes 12.
      h = h % 12 + (ampm == u"pm" ? 12 : 0);
    }
    if (h > 23 || n > 59 || s > 59)
      return false;
    const double time = TimeFromParts(h, n, s);
    // Before day 0 the time is subtracted, matching how TimeToParts reads the fraction: 12/29/1899
    // 6:00 is -1 - 0.25 = -1.25.
    date = date < 0 ? date - time : date + time;
    any = true;
  }
  if (!any)
    return false;
  out = date;
  return true;
}

} // namespace vbs
