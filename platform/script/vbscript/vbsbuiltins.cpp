// The language's built-in functions and constants.

#include "vbsfiles.h"
#include "vbsinterp.h"

#include "conversions.h"
#include "dialogs.h"

#include <QDateTime>
#include <QHash>
#include <cmath>

namespace vbs {

namespace {

using Args = std::vector<Variant>;

// An argument passed as Empty counts as left out, so Mid(s, 2, Empty) runs to the end of the text
// like Mid(s, 2). An index past the end of the list gives false.
bool Given(const Args &a, size_t k) { return k < a.size() && !a[k].IsEmpty(); }
QString Text(const Variant &v) { return LetValue(v).ToString(); }
qint32 Whole(const Variant &v) { return LetValue(v).ToLong(); }
double Num(const Variant &v) { return LetValue(v).ToNumber().ToDouble(); }
// Reads the optional compare argument at index k: left out or 0 is case-sensitive, 1 ignores case,
// other numbers raise error 5.
bool TextCompare(const Args &a, size_t k) {
  if (!Given(a, k))
    return false;
  const qint32 c = Whole(a[k]);
  if (c < 0 || c > 1)
    Raise(5);
  return c == 1;
}
Qt::CaseSensitivity Cs(bool text) { return text ? Qt::CaseInsensitive : Qt::CaseSensitive; }

// Strings.
Variant Len(Interp &, Args &a) {
  if (a[0].IsNull())
    return a[0];
  return Variant::Long(qint32(Text(a[0]).size()));
}
Variant Left(Interp &, Args &a) {
  if (a[0].IsNull())
    return a[0];
  const qint32 n = Whole(a[1]);
  // A count longer than the text is fine, as QString::left then returns the whole text. It would
  // do the same for a negative count, so that is rejected here.
  if (n < 0)
    Raise(5, QStringLiteral("Left"));
  return Variant::Str(Text(a[0]).left(n));
}
Variant Right(Interp &, Args &a) {
  if (a[0].IsNull())
    return a[0];
  const qint32 n = Whole(a[1]);
  if (n < 0)
    Raise(5, QStringLiteral("Right"));
  return Variant::Str(Text(a[0]).right(n));
}
Variant Mid(Interp &, Args &a) {
  if (a[0].IsNull())
    return a[0];
  const qint32 start = Whole(a[1]);
  // Positions are 1-based in the script and 0-based in QString, hence start - 1 below:
  // Mid("abcdef", 3, 2) takes index 2 and returns "cd".
  if (start < 1)
    Raise(5, QStringLiteral("Mid"));
  const QString s = Text(a[0]);
  if (Given(a, 2)) {
    const qint32 n = Whole(a[2]);
    if (n < 0)
      Raise(5, QStringLiteral("Mid"));
    return Variant::Str(s.mid(start - 1, n));
  }
  return Variant::Str(start - 1 >= s.size() ? QString() : s.mid(start - 1));
}
Variant InStr(Interp &, Args &a) {
  // InStr([start,] text, part[, compare])
  size_t k = 0;
  qint32 start = 1;
  // With three arguments or more the first is the start position, so a compare mode can be passed
  // only together with a start. k is then the index of the text to search.
  if (a.size() >= 3) {
    if (a[0].IsNull())
      Raise(94);
    start = Whole(a[0]);
    k = 1;
  }
  if (a.size() < k + 2)
    Raise(450, QStringLiteral("InStr"));
  if (start < 1)
    Raise(5, QStringLiteral("InStr"));
  if (a[k].IsNull() || a[k + 1].IsNull())
    return Variant::Null();
  const QString s = Text(a[k]), part = Text(a[k + 1]);
  const bool text = TextCompare(a, k + 2);
  // Tested before the empty part, so an empty text gives 0 even when the part is empty too.
  // Otherwise an empty part is found at start itself.
  if (start > s.size())
    return Variant::Long(0);
  if (part.isEmpty())
    return Variant::Long(start);
  // indexOf gives -1 for no match, so adding 1 yields both the 1-based position and 0 for not
  // found: InStr(3, "banana", "an") searches from index 2, hits index 3 and returns 4.
  return Variant::Long(qint32(s.indexOf(part, start - 1, Cs(text)) + 1));
}
Variant InStrRev(Interp &, Args &a) {
  if (a[0].IsNull() || a[1].IsNull())
    return Variant::Null();
  const QString s = Text(a[0]), part = Text(a[1]);
  qint32 start = Given(a, 2) ? Whole(a[2]) : -1;
  if (start == 0 || start < -1)
    Raise(5, QStringLiteral("InStrRev"));
  if (start == -1)
    start = qint32(s.size());
  if (start > s.size())
    return Variant::Long(0);
  if (part.isEmpty())
    return Variant::Long(start);
  // start is the last character a match may cover, not where it may begin, so the search goes back
  // from start - part.size(). For "banana", "an" and start 4 that is index 2, the hit is index 1
  // and the result 2. A part longer than start cannot fit and gives 0.
  const qsizetype from = start - part.size();
  if (from < 0)
    return Variant::Long(0);
  return Variant::Long(qint32(s.lastIndexOf(part, from, Cs(TextCompare(a, 3))) + 1));
}
Variant Replace(Interp &, Args &a) {
  if (a[0].IsNull())
    return a[0];
  const QString s = Text(a[0]), find = Text(a[1]), with = Text(a[2]);
  const qint32 start = Given(a, 3) ? Whole(a[3]) : 1;
  const qint32 count = Given(a, 4) ? Whole(a[4]) : -1;
  if (start < 1 || count < -1)
    Raise(5, QStringLiteral("Replace"));
  const Qt::CaseSensitivity cs = Cs(TextCompare(a, 5));
  // The result begins at the start position, as the language has it.
  QString rest = s.mid(start - 1);
  // An empty search text has to leave here: indexOf would find it at pos again and again, and with
  // a count of -1 the loop would not end.
  if (find.isEmpty() || count == 0)
    return Variant::Str(rest);
  QString out;
  qsizetype pos = 0;
  qint32 done = 0;
  // The search goes on behind each hit in the source, so inserted text is not searched again:
  // Replace("aaa", "aa", "b") gives "ba". The length is checked while the result grows, not once
  // at the end.
  while (count < 0 || done < count) {
    const qsizetype hit = rest.indexOf(find, pos, cs);
    if (hit < 0)
      break;
    out += QStringView(rest).mid(pos, hit - pos);
    out += with;
    CheckLength(out.size());
    pos = hit + find.size();
    ++done;
  }
  out += QStringView(rest).mid(pos);
  return Variant::Str(out);
}
// Strips the space character alone; tabs and line breaks stay. Comparing b with e stops both loops
// on a text of nothing but spaces.
QString TrimSpaces(const QString &s, bool left, bool right) {
  qsizetype b = 0, e = s.size();
  if (left)
    while (b < e && s[b] == u' ')
      ++b;
  if (right)
    while (e > b && s[e - 1] == u' ')
      --e;
  return s.mid(b, e - b);
}
Variant LTrim(Interp &, Args &a) { return a[0].IsNull() ? a[0] : Variant::Str(TrimSpaces(Text(a[0]), true, false)); }
Variant RTrim(Interp &, Args &a) { return a[0].IsNull() ? a[0] : Variant::Str(TrimSpaces(Text(a[0]), false, true)); }
Variant Trim(Interp &, Args &a) { return a[0].IsNull() ? a[0] : Variant::Str(TrimSpaces(Text(a[0]), true, true)); }
Variant UCase(Interp &, Args &a) { return a[0].IsNull() ? a[0] : Variant::Str(Text(a[0]).toUpper()); }
Variant LCase(Interp &, Args &a) { return a[0].IsNull() ? a[0] : Variant::Str(Text(a[0]).toLower()); }
// Builds an array of one dimension. No parts gives the upper bound -1, so a loop from 0 to UBound
// does not run.
Variant StringArray(const QStringList &parts) {
  auto data = std::make_shared<ArrayData>();
  data->upper.push_back(qint32(parts.size()) - 1);
  for (const QString &p : parts)
    data->items.push_back(Variant::Str(p));
  return Variant::Arr(std::move(data));
}
Variant Split(Interp &, Args &a) {
  if (a[0].IsNull())
    Raise(94);
  const QString s = Text(a[0]);
  // A delimiter left out means a space, but an explicit empty one is kept and returns the whole
  // text as one item below. It must not reach the loop, where it would match at pos without end.
  const QString delim = a.size() > 1 && !a[1].IsEmpty() ? Text(a[1]) : QStringLiteral(" ");
  const qint32 limit = Given(a, 2) ? Whole(a[2]) : -1;
  if (limit == 0 || limit < -1)
    return StringArray({});
  if (s.isEmpty())
    return StringArray({});
  if (delim.isEmpty())
    return StringArray({s});
  const Qt::CaseSensitivity cs = Cs(TextCompare(a, 3));
  QStringList parts;
  qsizetype pos = 0;
  for (;;) {
    // Stops one part short of the limit so that the rest of the text becomes the last part: with
    // limit 2, "a,b,c" split at "," gives "a" and "b,c".
    if (limit > 0 && parts.size() == limit - 1)
      break;
    const qsizetype hit = s.indexOf(delim, pos, cs);
    if (hit < 0)
      break;
    parts << s.mid(pos, hit - pos);
    pos = hit + delim.size();
  }
  parts << s.mid(pos);
  return StringArray(parts);
}
Variant Join(Interp &, Args &a) {
  if (!a[0].IsArray() || a[0].RawArray()->upper.size() != 1)
    Raise(13, QStringLiteral("Join"));
  const QString delim = a.size() > 1 ? Text(a[1]) : QStringLiteral(" ");
  QString out;
  bool first = true;
  for (const Variant &item : a[0].RawArray()->items) {
    // A flag rather than a test for empty output, as the first items may be empty and still need
    // their delimiter. A Null item adds no text but keeps its delimiter: "a", Null, "b" joined
    // with "," gives "a,,b".
    if (!first)
      out += delim;
    first = false;
    if (!item.IsNull())
      out += Text(item);
    CheckLength(out.size());
  }
  return Variant::Str(out);
}
Variant Chr(Interp &, Args &a) {
  const qint32 n = Whole(a[0]);
  if (n < 0 || n > 255)
    Raise(5, QStringLiteral("Chr"));
  return Variant::Str(QString(conv::CodePageChar(uchar(n))));
}
Variant ChrW(Interp &, Args &a) {
  // Accepts the signed and the unsigned form of a 16-bit code, which the mask makes one: -1 and
  // 65535 both give U+FFFF. AscW returns the signed form, so its results can be passed back here.
  qint32 n = Whole(a[0]);
  if (n < -32768 || n > 65535)
    Raise(5, QStringLiteral("ChrW"));
  return Variant::Str(QString(QChar(char16_t(n & 0xFFFF))));
}
Variant Asc(Interp &, Args &a) {
  const QString s = Text(a[0]);
  if (s.isEmpty())
    Raise(5, QStringLiteral("Asc"));
  const auto b = conv::CodePageByte(s[0].unicode());
  return Variant::Int(b ? *b : '?');
}
Variant AscW(Interp &, Args &a) {
  const QString s = Text(a[0]);
  if (s.isEmpty())
    Raise(5, QStringLiteral("AscW"));
  return Variant::Int(qint16(s[0].unicode()));
}
Variant Space(Interp &, Args &a) {
  const qint32 n = Whole(a[0]);
  if (n < 0)
    Raise(5, QStringLiteral("Space"));
  // Checked before the text is built, since n comes straight from the script and sets the size of
  // the allocation.
  CheckLength(n);
  return Variant::Str(QString(n, u' '));
}
Variant StringFn(Interp &, Args &a) {
  const qint32 n = Whole(a[0]);
  if (n < 0)
    Raise(5, QStringLiteral("String"));
  if (a[1].IsNull())
    return a[1];
  CheckLength(n);
  QChar c;
  if (a[1].IsString()) {
    if (a[1].RawString().isEmpty())
      Raise(5, QStringLiteral("String"));
    c = a[1].RawString()[0];
  } else {
    // A number is cut to its low byte instead of being rejected: 321 is 141 in hex and gives
    // character 65.
    c = conv::CodePageChar(uchar(Whole(a[1]) & 0xFF));
  }
  return Variant::Str(QString(n, c));
}
Variant StrComp(Interp &, Args &a) {
  if (a[0].IsNull() || a[1].IsNull())
    return Variant::Null();
  const int c = Text(a[0]).compare(Text(a[1]), Cs(TextCompare(a, 2)));
  return Variant::Int(c < 0 ? -1 : c > 0 ? 1 : 0);
}
Variant StrReverse(Interp &, Args &a) {
  if (a[0].IsNull())
    Raise(94);
  QString s = Text(a[0]);
  std::reverse(s.begin(), s.end());
  return Variant::Str(s);
}

// Numbers.
Variant KeepType(const Variant &v, double d) {
  // Gives a result back in the kind of number the argument was, so Abs of a Currency stays a
  // Currency. Byte and Boolean go with the integers through Whole; types without a case become
  // Double.
  switch (v.Type()) {
  case VType::Integer: case VType::Byte: case VType::Boolean: case VType::Long: return Variant::Whole(d);
  case VType::Single: return Variant::Sng(d);
  case VType::Currency: return Variant::Cur(d);
  case VType::Date: return Variant::Date(d);
  default: return Variant::Dbl(d);
  }
}
Variant NumberArg(const Variant &v) { return LetValue(v).ToNumber(); }
Variant Abs(Interp &, Args &a) {
  if (a[0].IsNull())
    return a[0];
  const Variant v = NumberArg(a[0]);
  if (v.IsEmpty())
    return Variant::Int(0);
  return KeepType(v, std::fabs(v.ToDouble()));
}
Variant Int(Interp &, Args &a) {
  if (a[0].IsNull())
    return a[0];
  const Variant v = NumberArg(a[0]);
  // Int goes down and Fix towards zero, which differs below zero: Int(-2.5) is -3, Fix(-2.5) is
  // -2.
  return v.IsEmpty() ? Variant::Int(0) : KeepType(v, std::floor(v.ToDouble()));
}
Variant Fix(Interp &, Args &a) {
  if (a[0].IsNull())
    return a[0];
  const Variant v = NumberArg(a[0]);
  return v.IsEmpty() ? Variant::Int(0) : KeepType(v, std::trunc(v.ToDouble()));
}
Variant Round(Interp &, Args &a) {
  if (a[0].IsNull())
    return a[0];
  const Variant v = NumberArg(a[0]);
  const qint32 places = Given(a, 1) ? Whole(a[1]) : 0;
  if (places < 0 || places > 15)
    Raise(5, QStringLiteral("Round"));
  // Moves the wanted places before the decimal point, rounds there and moves them back: 2.346 with
  // 2 places is rounded as 234.6 and ends as 2.35.
  const double scale = std::pow(10.0, places);
  const double d = v.ToDouble();
  const double r = RoundEven(d * scale) / scale;
  if (v.IsEmpty())
    return Variant::Int(0);
  if (v.Type() == VType::Boolean)
    return Variant::Int(v.RawInt());
  return KeepType(v, r);
}
Variant Math(Args &a, double (*f)(double), bool positive, bool nonNegative) {
  // The common frame of the functions below. positive and nonNegative state the domain of f, with
  // error 5 outside it; a result that is infinite or not a number, such as that of Exp(1000),
  // raises error 6 and does not reach the script.
  const double d = Num(a[0]);
  if ((positive && d <= 0) || (nonNegative && d < 0))
    Raise(5);
  const double r = f(d);
  if (!std::isfinite(r))
    Raise(6);
  return Variant::Dbl(r);
}
Variant Sqr(Interp &, Args &a) { return Math(a, [](double d) { return std::sqrt(d); }, false, true); }
Variant Exp(Interp &, Args &a) { return Math(a, [](double d) { return std::exp(d); }, false, false); }
Variant Log(Interp &, Args &a) { return Math(a, [](double d) { return std::log(d); }, true, false); }
Variant Sin(Interp &, Args &a) { return Math(a, [](double d) { return std::sin(d); }, false, false); }
Variant Cos(Interp &, Args &a) { return Math(a, [](double d) { return std::cos(d); }, false, false); }
Variant Tan(Interp &, Args &a) { return Math(a, [](double d) { return std::tan(d); }, false, false); }
Variant Atn(Interp &, Args &a) { return Math(a, [](double d) { return std::atan(d); }, false, false); }
Variant Sgn(Interp &, Args &a) {
  const double d = Num(a[0]);
  return Variant::Int(d < 0 ? -1 : d > 0 ? 1 : 0);
}
Variant Rnd(Interp &in, Args &a) {
  // The classic 24-bit generator, so that a seeded sequence repeats.
  const double n = a.empty() ? 1 : Num(a[0]);
  // A negative argument seeds the generator from the bits of its float form, adding the top byte
  // to the low 24 bits, so the same argument gives the same number whatever came before. For -1
  // the bits are BF800000 in hex, and the seed becomes 800000 + BF = 8000BF.
  if (n < 0) {
    quint32 bits;
    const float f = float(n);
    std::memcpy(&bits, &f, sizeof bits);
    in.rndSeed = ((bits & 0xFFFFFF) + (bits >> 24)) & 0xFFFFFF;
  }
  // 0 skips this step and so returns the number of the current seed again. Other arguments, and
  // none at all, move on by one; a negative one does so from its new seed.
  if (n != 0)
    in.rndSeed = (in.rndSeed * 1140671485u + 12820163u) & 0xFFFFFFu;
  // The mask keeps the seed below 2^24 = 16777216, so the result runs from 0 up to, but not
  // including, 1.
  in.lastRnd = double(in.rndSeed) / 16777216.0;
  return Variant::Sng(in.lastRnd);
}
Variant HexOct(const Variant &v0, int base) {
  if (v0.IsNull())
    return v0;
  const Variant v = NumberArg(v0);
  const qint32 n = v.ToLong();
  quint32 bits = quint32(n);
  // A negative 16-bit number shows its 16-bit pattern, a Long all 32 bits: an Integer -1 gives
  // "FFFF", a Long -1 "FFFFFFFF".
  if (n < 0 && (v.Type() == VType::Integer || v.Type() == VType::Byte || v.Type() == VType::Boolean))
    bits &= 0xFFFF;
  return Variant::Str(QString::number(bits, base).toUpper());
}
Variant Hex(Interp &, Args &a) { return HexOct(a[0], 16); }
Variant Oct(Interp &, Args &a) { return HexOct(a[0], 8); }

// Conversions.
Variant CBool(Interp &, Args &a) { return Variant::Bool(LetValue(a[0]).ToBool()); }
Variant CByte(Interp &, Args &a) {
  // The range is tested on the rounded number, so 255.3 still passes as 255.
  const double d = RoundEven(Num(a[0]));
  if (d < 0 || d > 255)
    Raise(6);
  return Variant::Byte(int(d));
}
Variant CCur(Interp &, Args &a) { return Variant::Cur(Num(a[0])); }
Variant CDate(Interp &, Args &a) { return Variant::Date(LetValue(a[0]).ToDate()); }
Variant CDbl(Interp &, Args &a) { return Variant::Dbl(Num(a[0])); }
Variant CInt(Interp &, Args &a) { return Variant::Int(LetValue(a[0]).ToNumber().ToInteger()); }
Variant CLng(Interp &, Args &a) { return Variant::Long(LetValue(a[0]).ToNumber().ToLong()); }
Variant CSng(Interp &, Args &a) {
  const double d = Num(a[0]);
  if (std::fabs(d) > 3.402823466e38)
    Raise(6);
  return Variant::Sng(d);
}
Variant CStr(Interp &, Args &a) { return Variant::Str(Text(a[0])); }

// Tests.
Variant IsArray(Interp &, Args &a) { return Variant::Bool(a[0].IsArray()); }
Variant IsEmpty(Interp &, Args &a) { return Variant::Bool(a[0].IsEmpty()); }
Variant IsNull(Interp &, Args &a) { return Variant::Bool(a[0].IsNull()); }
Variant IsObject(Interp &, Args &a) { return Variant::Bool(a[0].IsObject()); }
Variant IsNumeric(Interp &, Args &a) {
  const Variant &v = a[0];
  // A text is numeric when ParseNumber reads it. Of the other values Empty counts as a number, and
  // a Date is ruled out by name.
  if (v.IsString()) {
    double d;
    return Variant::Bool(ParseNumber(v.RawString(), d));
  }
  return Variant::Bool(v.IsEmpty() || (v.IsNumeric() && v.Type() != VType::Date));
}
Variant IsDate(Interp &, Args &a) {
  const Variant &v = a[0];
  double d;
  return Variant::Bool(v.Type() == VType::Date || (v.IsString() && ParseDate(v.RawString(), d)));
}
Variant TypeName(Interp &, Args &a) { return Variant::Str(a[0].TypeName()); }
// Hands VType's own numbers to the script, which can compare them with vbinteger, vbstring and the
// like from Constants. Renumbering the enum would change what scripts see.
Variant VarType(Interp &, Args &a) { return Variant::Int(int(a[0].Type())); }

// Arrays.
Variant ArrayFn(Interp &, Args &a) {
  auto data = std::make_shared<ArrayData>();
  data->upper.push_back(qint32(a.size()) - 1);
  for (const Variant &item : a)
    data->NoteItem(item);
  data->items = a;
  return Variant::Arr(std::move(data));
}
Variant Bound(Args &a, bool upper) {
  if (!a[0].IsArray())
    Raise(13, upper ? QStringLiteral("UBound") : QStringLiteral("LBound"));
  const ArrayData &data = *a[0].RawArray();
  const qint32 dim = Given(a, 1) ? Whole(a[1]) : 1;
  // Dimensions count from 1, so UBound(a, 2) reads upper[1]. An array without dimensions fails
  // with error 9 even for the default of 1.
  if (dim < 1 || size_t(dim) > data.upper.size())
    Raise(9);
  return Variant::Long(upper ? data.upper[size_t(dim - 1)] : 0);
}
Variant UBound(Interp &, Args &a) { return Bound(a, true); }
Variant LBound(Interp &, Args &a) { return Bound(a, false); }

// Dates.
double NowValue(bool date, bool time) {
  // The clock is read once, so the date and the time belong to the same moment even around
  // midnight. Milliseconds are dropped here, while Timer keeps them.
  const QDateTime now = QDateTime::currentDateTime();
  const QDate d = now.date();
  const QTime t = now.time();
  double v = 0;
  if (date)
    v += DateFromParts(d.year(), d.month(), d.day());
  if (time)
    v += TimeFromParts(t.hour(), t.minute(), t.second());
  return v;
}
Variant Now(Interp &, Args &) { return Variant::Date(NowValue(true, true)); }
Variant DateFn(Interp &, Args &) { return Variant::Date(NowValue(true, false)); }
Variant TimeFn(Interp &, Args &) { return Variant::Date(NowValue(false, true)); }
Variant Timer(Interp &, Args &) {
  const QTime t = QTime::currentTime();
  return Variant::Sng(t.msecsSinceStartOfDay() / 1000.0);
}
double DateArg(const Variant &v) {
  // Null raises error 94 here, so functions that return Null for Null, like Year and Weekday, test
  // for it before they get this far.
  if (v.IsNull())
    Raise(94);
  return LetValue(v).ToDate();
}
int Part(const Variant &v, char which) {
  int y, m, d, h, n, s;
  const double date = DateArg(v);
  DateToParts(date, y, m, d);
  TimeToParts(date, h, n, s);
  switch (which) {
  case 'y': return y;
  case 'm': return m;
  case 'd': return d;
  case 'h': return h;
  case 'n': return n;
  default: return s;
  }
}
Variant Year(Interp &, Args &a) { return a[0].IsNull() ? a[0] : Variant::Int(Part(a[0], 'y')); }
Variant Month(Interp &, Args &a) { return a[0].IsNull() ? a[0] : Variant::Int(Part(a[0], 'm')); }
Variant Day(Interp &, Args &a) { return a[0].IsNull() ? a[0] : Variant::Int(Part(a[0], 'd')); }
Variant Hour(Interp &, Args &a) { return a[0].IsNull() ? a[0] : Variant::Int(Part(a[0], 'h')); }
Variant Minute(Interp &, Args &a) { return a[0].IsNull() ? a[0] : Variant::Int(Part(a[0], 'n')); }
Variant Second(Interp &, Args &a) { return a[0].IsNull() ? a[0] : Variant::Int(Part(a[0], 's')); }
QDate ToQDate(double date) {
  int y, m, d;
  DateToParts(date, y, m, d);
  return QDate(y, m, d);
}
int WeekdayOf(double date, int firstDay) {
  // Qt counts Monday 1 to Sunday 7, the language Sunday 1 to Saturday 7: Sunday is 7 % 7 + 1 = 1,
  // Monday 1 % 7 + 1 = 2. The next line counts from firstDay instead; with firstDay 2 a Sunday
  // gives (1 - 2 + 7) % 7 + 1 = 7. Adding 7 keeps the left side of % from going negative.
  const int vb = ToQDate(date).dayOfWeek() % 7 + 1; // Sunday 1
  return (vb - firstDay + 7) % 7 + 1;
}
int FirstDay(const Args &a, size_t k) {
  const int f = Given(a, k) ? Whole(a[k]) : 1;
  if (f < 0 || f > 7)
    Raise(5);
  // 0, which scripts write as vbusesystemdayofweek, is taken as Sunday, like an argument left out.
  return f == 0 ? 1 : f;
}
Variant Weekday(Interp &, Args &a) {
  if (a[0].IsNull())
    return a[0];
  return Variant::Int(WeekdayOf(DateArg(a[0]), FirstDay(a, 1)));
}
Variant MonthName(Interp &, Args &a) {
  const qint32 m = Whole(a[0]);
  if (m < 1 || m > 12)
    Raise(5, QStringLiteral("MonthName"));
  const bool abbreviate = Given(a, 1) && LetValue(a[1]).ToBool();
  // The C locale gives English names whatever the user's settings are.
  const QString name = QLocale::c().monthName(m, abbreviate ? QLocale::ShortFormat : QLocale::LongFormat);
  return Variant::Str(name);
}
Variant WeekdayName(Interp &, Args &a) {
  const qint32 w = Whole(a[0]);
  if (w < 1 || w > 7)
    Raise(5, QStringLiteral("WeekdayName"));
  const bool abbreviate = Given(a, 1) && LetValue(a[1]).ToBool();
  const int first = FirstDay(a, 2);
  // w counts from the week's first day, so it is turned into a Sunday-based number and then into
  // Qt's Monday-based one. With first 2, w 1 gives 2 and qtDay 1, Monday; w 7 gives (6 + 1) % 7 +
  // 1 = 1 and qtDay 7, Sunday.
  const int sundayBased = (w - 1 + first - 1) % 7 + 1; // 1 Sunday
  const int qtDay = sundayBased == 1 ? 7 : sundayBased - 1;
  return Variant::Str(QLocale::c().dayName(qtDay, abbreviate ? QLocale::ShortFormat : QLocale::LongFormat));
}
// Puts the original's time of day onto another day. Before the epoch the time is subtracted, since
// the sign belongs to the day count: day -1 at 06:00 is -1.25.
double WithTime(const QDate &day, double original) {
  const double base = DateFromParts(day.year(), day.month(), day.day());
  const double frac = std::fabs(original - std::trunc(original));
  return base < 0 ? base - frac : base + frac;
}
Variant DateAdd(Interp &, Args &a) {
  const QString interval = Text(a[0]).toLower();
  // Fractions are cut off: 1.9 months adds one. The limit below also keeps the conversion to int,
  // and the factor 3 for quarters, within range.
  const double number = std::trunc(Num(a[1]));
  const double date = DateArg(a[2]);
  if (std::fabs(number) > 4e6)
    Raise(5, QStringLiteral("DateAdd"));
  const QDate day = ToQDate(date);
  QDate moved;
  double result;
  // Years, quarters and months go through QDate, which falls back to the last day of a month that
  // is too short: 31 January plus one month is 28 or 29 February.
  if (interval == u"yyyy") {
    moved = day.addYears(int(number));
  } else if (interval == u"q") {
    moved = day.addMonths(int(number) * 3);
  } else if (interval == u"m") {
    moved = day.addMonths(int(number));
  } else if (interval == u"y" || interval == u"d" || interval == u"w") {
    result = date + number;
    return Variant::Date(result);
  } else if (interval == u"ww") {
    return Variant::Date(date + number * 7);
  } else if (interval == u"h" || interval == u"n" || interval == u"s") {
    const double unit = interval == u"h" ? 1.0 / 24 : interval == u"n" ? 1.0 / 1440 : 1.0 / 86400;
    // Whole seconds, so that adding time never leaves a rounding residue.
    const double secs = std::round(date * 86400.0) + std::round(number * unit * 86400.0);
    return Variant::Date(secs / 86400.0);
  } else {
    Raise(5, QStringLiteral("DateAdd"));
  }
  // Reached by the calendar steps alone. They moved a bare day, so WithTime puts the time back.
  if (!moved.isValid() || moved.year() < 100 || moved.year() > 9999)
    Raise(5, QStringLiteral("DateAdd"));
  return Variant::Date(WithTime(moved, date));
}
Variant DateDiff(Interp &, Args &a) {
  const QString interval = Text(a[0]).toLower();
  const double d1 = DateArg(a[1]), d2 = DateArg(a[2]);
  int y1, m1, dd1, y2, m2, dd2;
  DateToParts(d1, y1, m1, dd1);
  DateToParts(d2, y2, m2, dd2);
  const double days = std::floor(d2) - std::floor(d1);
  double r = 0;
  // Years, quarters and months count the borders between the two dates, not full spans: 31
  // December to 1 January is 1 in each of them. Quarters and months are numbered on through the
  // years, so the difference holds across a year's end.
  if (interval == u"yyyy")
    r = y2 - y1;
  else if (interval == u"q")
    r = (y2 * 4 + (m2 - 1) / 3) - (y1 * 4 + (m1 - 1) / 3);
  else if (interval == u"m")
    r = (y2 * 12 + m2) - (y1 * 12 + m1);
  else if (interval == u"y" || interval == u"d")
    r = days;
  else if (interval == u"w")
    r = std::trunc(days / 7);
  else if (interval == u"ww") {
    // "ww" counts the week starts between the dates, "w" full spans of seven days. From a Saturday
    // d to the next day, with Sunday first, weekStart goes from d - 6 to d + 1, so "ww" gives 7 /
    // 7 = 1 and "w" gives 0.
    const int first = FirstDay(a, 3);
    auto weekStart = [&](double d) { return std::floor(d) - (WeekdayOf(d, first) - 1); };
    r = (weekStart(d2) - weekStart(d1)) / 7;
  } else if (interval == u"h" || interval == u"n" || interval == u"s") {
    const double unit = interval == u"h" ? 3600 : interval == u"n" ? 60 : 1;
    // Rounded to whole seconds before the division, so a time stored slightly below a full hour
    // still counts as that hour. Borders count here too: 10:59:59 to 11:00:00 is 1 hour.
    const double s1 = std::round(d1 * 86400.0), s2 = std::round(d2 * 86400.0);
    r = std::floor(s2 / unit) - std::floor(s1 / unit);
  } else {
    Raise(5, QStringLiteral("DateDiff"));
  }
  // Seconds over some 68 years no longer fit a Long and come back as a Double.
  return std::fabs(r) <= 2147483647.0 ? Variant::Long(qint32(r)) : Variant::Dbl(r);
}
Variant DatePart(Interp &, Args &a) {
  const QString interval = Text(a[0]).toLower();
  const double date = DateArg(a[1]);
  const QDate day = ToQDate(date);
  if (interval == u"yyyy")
    return Variant::Int(day.year());
  if (interval == u"q")
    return Variant::Int((day.month() - 1) / 3 + 1);
  if (interval == u"m")
    return Variant::Int(day.month());
  if (interval == u"y")
    return Variant::Int(day.dayOfYear());
  if (interval == u"d")
    return Variant::Int(day.day());
  if (interval == u"w")
    return Variant::Int(WeekdayOf(date, FirstDay(a, 2)));
  if (interval == u"ww") {
    const int first = FirstDay(a, 2);
    const double jan1 = DateFromParts(day.year(), 1, 1);
    // Week 1 is the week that holds 1 January, even if it began in the old year. If that day is a
    // Wednesday and weeks start on Sunday, start is jan1 - 3: 4 January has (3 + 3) / 7, cut to 0,
    // and is in week 1; 5 January has (4 + 3) / 7 = 1 and is in week 2.
    const double start = jan1 - (WeekdayOf(jan1, first) - 1);
    return Variant::Int(int((std::floor(date) - start) / 7) + 1);
  }
  int h, n, s;
  TimeToParts(date, h, n, s);
  if (interval == u"h")
    return Variant::Int(h);
  if (interval == u"n")
    return Variant::Int(n);
  if (interval == u"s")
    return Variant::Int(s);
  Raise(5, QStringLiteral("DatePart"));
}
Variant DateSerial(Interp &, Args &a) {
  qint32 y = Whole(a[0]);
  const qint32 m = Whole(a[1]), d = Whole(a[2]);
  // Years below 100 get a century, split at 30: 29 becomes 2029, 30 becomes 1930.
  if (y >= 0 && y < 30)
    y += 2000;
  else if (y >= 30 && y < 100)
    y += 1900;
  // Months past 12 and days past 31 are let through and go to DateFromParts as they are; the
  // limits just bound their size.
  if (y < 100 || y > 9999 || std::abs(m) > 120000 || std::abs(d) > 4000000)
    Raise(5, QStringLiteral("DateSerial"));
  return Variant::Date(DateFromParts(y, m, d));
}
Variant TimeSerial(Interp &, Args &a) {
  // Held as doubles so that a large hour count times 3600 cannot overflow 32 bits. Parts may
  // exceed their usual range: 0, 90, 0 gives 5400 / 86400 = 0.0625, which is 01:30.
  const double h = Whole(a[0]), n = Whole(a[1]), s = Whole(a[2]);
  return Variant::Date((h * 3600 + n * 60 + s) / 86400.0);
}
Variant DateValue(Interp &, Args &a) {
  const double d = DateArg(a[0]);
  // trunc and not floor, because before the epoch too the fraction counts forward from midnight:
  // -1.25 belongs to day -1, and floor would give -2. TimeValue takes 0.25 from the same value.
  return Variant::Date(std::trunc(d));
}
Variant TimeValue(Interp &, Args &a) {
  const double d = DateArg(a[0]);
  return Variant::Date(std::fabs(d - std::trunc(d)));
}
Variant FormatDateTime(Interp &, Args &a) {
  if (a[0].IsNull())
    Raise(94);
  const double date = DateArg(a[0]);
  const qint32 format = Given(a, 1) ? Whole(a[1]) : 0;
  int y, m, d, h, n, s;
  DateToParts(date, y, m, d);
  TimeToParts(date, h, n, s);
  switch (format) {
  case 0: return Variant::Str(DateToText(date));
  case 1: {
    const QDate q(y, m, d);
    return Variant::Str(QLocale::c().dayName(q.dayOfWeek()) + QStringLiteral(", ") + QLocale::c().monthName(m) +
                        QStringLiteral(" %1, %2").arg(d).arg(y));
  }
  case 2: return Variant::Str(QStringLiteral("%1/%2/%3").arg(m).arg(d).arg(y));
  case 3:
    // A twelve-hour clock, where hours 0 and 12 both show as 12: 00:05:09 gives "12:05:09 AM".
    return Variant::Str(QStringLiteral("%1:%2:%3 %4")
                            .arg(h % 12 == 0 ? 12 : h % 12)
                            .arg(n, 2, 10, QLatin1Char('0'))
                            .arg(s, 2, 10, QLatin1Char('0'))
                            .arg(h < 12 ? QStringLiteral("AM") : QStringLiteral("PM")));
  case 4: return Variant::Str(QStringLiteral("%1:%2").arg(h, 2, 10, QLatin1Char('0')).arg(n, 2, 10, QLatin1Char('0')));
  default: Raise(5, QStringLiteral("FormatDateTime"));
  }
}
QString FormatFixed(double value, int digits, bool leading, bool parens, bool group) {
  const bool negative = value < 0;
  QString body = QString::number(std::fabs(value), 'f', digits);
  if (group) {
    const qsizetype dot = body.indexOf(u'.');
    qsizetype end = dot < 0 ? body.size() : dot;
    // Goes from right to left, so a comma put in does not shift the places still to come:
    // "1234567.50" has end 7 and gets commas at 4 and 1, which makes "1,234,567.50". k > 0 keeps a
    // comma off the front of "123".
    for (qsizetype k = end - 3; k > 0; k -= 3)
      body.insert(k, u',');
  }
  // Turns "0.50" into ".50"; a bare "0" without decimals does not match and stays.
  if (!leading && body.startsWith(QStringLiteral("0.")))
    body.remove(0, 1);
  // Looks at the rounded text, so -0.001 with two digits is "0.00" and gets no minus sign or
  // parentheses.
  const bool zero = body.count(u'0') + body.count(u'.') + body.count(u',') == body.size();
  if (negative && !zero)
    body = parens ? u'(' + body + u')' : u'-' + body;
  return body;
}
Variant FormatNumberLike(Args &a, double scale, const QString &suffix) {
  if (a[0].IsNull())
    Raise(94);
  const double value = Num(a[0]) * scale;
  const qint32 digits = Given(a, 1) && Whole(a[1]) != -1 ? Whole(a[1]) : 2;
  if (digits < 0 || digits > 255)
    Raise(5);
  // Reads a three-way switch: left out or -2 (vbusedefault) takes the default, 0 is off, other
  // numbers are on.
  auto tristate = [&](size_t k, bool def) {
    if (!Given(a, k))
      return def;
    const qint32 v = Whole(a[k]);
    return v == -2 ? def : v != 0;
  };
  return Variant::Str(FormatFixed(value, digits, tristate(2, true), tristate(3, false), tristate(4, true)) + suffix);
}
Variant FormatNumber(Interp &, Args &a) { return FormatNumberLike(a, 1, QString()); }
Variant FormatPercent(Interp &, Args &a) { return FormatNumberLike(a, 100, QStringLiteral("%")); }

// Dialogs, through the program's one seam.
// Tells the caller's time limit to pause while a dialog waits.
struct DialogHold {
  // Pairs the two calls by lifetime, so the second one comes even when the dialog leaves by an
  // exception. in_ is a reference, so the hold must end before the interpreter does. dialogHold
  // may be unset.
  explicit DialogHold(Interp &in) : in_(in) {
    if (in_.dialogHold)
      in_.dialogHold(true);
  }
  ~DialogHold() {
    if (in_.dialogHold)
      in_.dialogHold(false);
  }
  Interp &in_;
};
Variant MsgBoxFn(Interp &in, Args &a) {
  if (!in.allowUI)
    Raise(70, QStringLiteral("MsgBox"));
  const QString prompt = a[0].IsNull() ? QString() : Text(a[0]);
  const qint32 style = Given(a, 1) ? Whole(a[1]) : 0;
  const QString title = Given(a, 2) ? Text(a[2]) : QStringLiteral("VBScript");
  // Made after the arguments are converted, so the hold covers the dialog alone.
  DialogHold hold(in);
  return Variant::Int(Dialogs::Instance().MsgBox(prompt, style, title));
}
Variant InputBoxFn(Interp &in, Args &a) {
  if (!in.allowUI)
    Raise(70, QStringLiteral("InputBox"));
  const QString prompt = Text(a[0]);
  const QString title = Given(a, 1) ? Text(a[1]) : QStringLiteral("VBScript");
  const QString def = Given(a, 2) ? Text(a[2]) : QString();
  DialogHold hold(in);
  const std::optional<QString> answer = Dialogs::Instance().InputBox(prompt, title, def);
  // No answer gives Empty, which IsEmpty tells from an empty text that was entered.
  return answer ? Variant::Str(*answer) : Variant();
}

// Objects: only the file object exists here.
[[noreturn]] void CannotCreate(const QString &name) {
  // Fills in the error itself so that the text can name the object asked for. Being noreturn, it
  // lets its callers end without a return.
  ScriptError e;
  e.number = 429;
  e.description = QStringLiteral("Cannot create object \"%1\": only Scripting.FileSystemObject is available").arg(name);
  throw e;
}
Variant CreateObject(Interp &in, Args &a) {
  const QString name = Text(a[0]);
  // A maker that is set decides alone: when it returns nothing the call fails with 429, and the
  // built-in file object is not tried. Without one, the name is matched without regard to case or
  // surrounding blanks.
  if (in.objectMaker) {
    if (auto object = in.objectMaker(name))
      return Variant::Obj(std::move(object));
  } else if (name.trimmed().compare(u"Scripting.FileSystemObject", Qt::CaseInsensitive) == 0) {
    return Variant::Obj(MakeFileSystemObject());
  }
  CannotCreate(name);
}
// Fails on each call with error 429. The message names the second argument when there is one,
// otherwise the first.
Variant GetObject(Interp &, Args &a) { CannotCreate(a.size() > 1 && !a[1].IsEmpty() ? Text(a[1]) : a.empty() ? QString() : Text(a[0])); }

// Handlers by lower-case name, each with its least and greatest number of arguments. Handlers read
// required arguments by index without testing the count, so a new entry's minimum has to cover
// each index its handler takes for granted.
const QHash<QString, Builtin> &Table() {
  static const QHash<QString, Builtin> table = {
      {QStringLiteral("len"), {Len, 1, 1}},
      {QStringLiteral("left"), {Left, 2, 2}},
      {QStringLiteral("right"), {Right, 2, 2}},
      {QStringLiteral("mid"), {Mid, 2, 3}},
      {QStringLiteral("instr"), {InStr, 2, 4}},
      {QStringLiteral("instrrev"), {InStrRev, 2, 4}},
      {QStringLiteral("replace"), {Replace, 3, 6}},
      {QStringLiteral("ltrim"), {LTrim, 1, 1}},
      {QStringLiteral("rtrim"), {RTrim, 1, 1}},
      {QStringLiteral("trim"), {Trim, 1, 1}},
      {QStringLiteral("ucase"), {UCase, 1, 1}},
      {QStringLiteral("lcase"), {LCase, 1, 1}},
      {QStringLiteral("split"), {Split, 1, 4}},
      {QStringLiteral("join"), {Join, 1, 2}},
      {QStringLiteral("chr"), {Chr, 1, 1}},
      {QStringLiteral("chrw"), {ChrW, 1, 1}},
      {QStringLiteral("asc"), {Asc, 1, 1}},
      {QStringLiteral("ascw"), {AscW, 1, 1}},
      {QStringLiteral("space"), {Space, 1, 1}},
      {QStringLiteral("string"), {StringFn, 2, 2}},
      {QStringLiteral("strcomp"), {StrComp, 2, 3}},
      {QStringLiteral("strreverse"), {StrReverse, 1, 1}},
      {QStringLiteral("abs"), {Abs, 1, 1}},
      {QStringLiteral("int"), {Int, 1, 1}},
      {QStringLiteral("fix"), {Fix, 1, 1}},
      {QStringLiteral("round"), {Round, 1, 2}},
      {QStringLiteral("sqr"), {Sqr, 1, 1}},
      {QStringLiteral("sgn"), {Sgn, 1, 1}},
      {QStringLiteral("exp"), {Exp, 1, 1}},
      {QStringLiteral("log"), {Log, 1, 1}},
      {QStringLiteral("sin"), {Sin, 1, 1}},
      {QStringLiteral("cos"), {Cos, 1, 1}},
      {QStringLiteral("tan"), {Tan, 1, 1}},
      {QStringLiteral("atn"), {Atn, 1, 1}},
      {QStringLiteral("rnd"), {Rnd, 0, 1}},
      {QStringLiteral("hex"), {Hex, 1, 1}},
      {QStringLiteral("oct"), {Oct, 1, 1}},
      {QStringLiteral("cbool"), {CBool, 1, 1}},
      {QStringLiteral("cbyte"), {CByte, 1, 1}},
      {QStringLiteral("ccur"), {CCur, 1, 1}},
      {QStringLiteral("cdate"), {CDate, 1, 1}},
      {QStringLiteral("cdbl"), {CDbl, 1, 1}},
      {QStringLiteral("cint"), {CInt, 1, 1}},
      {QStringLiteral("clng"), {CLng, 1, 1}},
      {QStringLiteral("csng"), {CSng, 1, 1}},
      {QStringLiteral("cstr"), {CStr, 1, 1}},
      {QStringLiteral("isarray"), {IsArray, 1, 1}},
      {QStringLiteral("isdate"), {IsDate, 1, 1}},
      {QStringLiteral("isempty"), {IsEmpty, 1, 1}},
      {QStringLiteral("isnull"), {IsNull, 1, 1}},
      {QStringLiteral("isnumeric"), {IsNumeric, 1, 1}},
      {QStringLiteral("isobject"), {IsObject, 1, 1}},
      {QStringLiteral("typename"), {TypeName, 1, 1}},
      {QStringLiteral("vartype"), {VarType, 1, 1}},
      {QStringLiteral("array"), {ArrayFn, 0, 100000}},
      {QStringLiteral("ubound"), {UBound, 1, 2}},
      {QStringLiteral("lbound"), {LBound, 1, 2}},
      {QStringLiteral("now"), {Now, 0, 0}},
      {QStringLiteral("date"), {DateFn, 0, 0}},
      {QStringLiteral("time"), {TimeFn, 0, 0}},
      {QStringLiteral("timer"), {Timer, 0, 0}},
      {QStringLiteral("year"), {Year, 1, 1}},
      {QStringLiteral("month"), {Month, 1, 1}},
      {QStringLiteral("day"), {Day, 1, 1}},
      {QStringLiteral("hour"), {Hour, 1, 1}},
      {QStringLiteral("minute"), {Minute, 1, 1}},
      {QStringLiteral("second"), {Second, 1, 1}},
      {QStringLiteral("weekday"), {Weekday, 1, 2}},
      {QStringLiteral("monthname"), {MonthName, 1, 2}},
      {QStringLiteral("weekdayname"), {WeekdayName, 1, 3}},
      {QStringLiteral("dateadd"), {DateAdd, 3, 3}},
      {QStringLiteral("datediff"), {DateDiff, 3, 5}},
      {QStringLiteral("datepart"), {DatePart, 2, 4}},
      {QStringLiteral("dateserial"), {DateSerial, 3, 3}},
      {QStringLiteral("timeserial"), {TimeSerial, 3, 3}},
      {QStringLiteral("datevalue"), {DateValue, 1, 1}},
      {QStringLiteral("timevalue"), {TimeValue, 1, 1}},
      {QStringLiteral("formatdatetime"), {FormatDateTime, 1, 2}},
      {QStringLiteral("formatnumber"), {FormatNumber, 1, 5}},
      {QStringLiteral("formatpercent"), {FormatPercent, 1, 5}},
      {QStringLiteral("msgbox"), {MsgBoxFn, 1, 5}},
      {QStringLiteral("inputbox"), {InputBoxFn, 1, 7}},
      {QStringLiteral("createobject"), {CreateObject, 1, 2}},
      {QStringLiteral("getobject"), {GetObject, 0, 2}},
  };
  return table;
}

const QHash<QString, Variant> &Constants() {
  // Filled by the lambda on first use and const from then on, so the pointers FindConstant hands
  // out stay valid while the program runs.
  static const QHash<QString, Variant> constants = [] {
    QHash<QString, Variant> c;
    auto s = [&](const char *name, const QString &v) { c.insert(QString::fromLatin1(name), Variant::Str(v)); };
    auto n = [&](const char *name, qint32 v) { c.insert(QString::fromLatin1(name), Variant::Whole(v)); };
    s("vbcrlf", QStringLiteral("\r\n"));
    s("vbnewline", QStringLiteral("\r\n"));
    s("vbcr", QStringLiteral("\r"));
    s("vblf", QStringLiteral("\n"));
    s("vbtab", QStringLiteral("\t"));
    s("vbnullstring", QString());
    s("vbnullchar", QString(QChar(0)));
    s("vbformfeed", QStringLiteral("\f"));
    s("vbverticaltab", QStringLiteral("\v"));
    // Given its type outright: as a signed 32-bit Long, 80040000 in hex is -2147221504.
    c.insert(QStringLiteral("vbobjecterror"), Variant::Long(qint32(0x80040000u)));
    // Handlers test the bare numbers, not these names, so the two have to agree: TextCompare takes
    // 0 and 1, and FirstDay the days 0 to 7.
    n("vbbinarycompare", 0); n("vbtextcompare", 1);
    n("vbokonly", 0); n("vbokcancel", 1); n("vbabortretryignore", 2); n("vbyesnocancel", 3); n("vbyesno", 4);
    n("vbretrycancel", 5); n("vbcritical", 16); n("vbquestion", 32); n("vbexclamation", 48); n("vbinformation", 64);
    n("vbdefaultbutton1", 0); n("vbdefaultbutton2", 256); n("vbdefaultbutton3", 512);
    n("vbok", 1); n("vbcancel", 2); n("vbabort", 3); n("vbretry", 4); n("vbignore", 5); n("vbyes", 6); n("vbno", 7);
    n("vbempty", 0); n("vbnull", 1); n("vbinteger", 2); n("vblong", 3); n("vbsingle", 4); n("vbdouble", 5);
    n("vbcurrency", 6); n("vbdate", 7); n("vbstring", 8); n("vbobject", 9); n("vberror", 10); n("vbboolean", 11);
    n("vbvariant", 12); n("vbbyte", 17); n("vbarray", 8192);
    n("vbgeneraldate", 0); n("vblongdate", 1); n("vbshortdate", 2); n("vblongtime", 3); n("vbshorttime", 4);
    n("vbusedefault", -2); n("vbtrue", -1); n("vbfalse", 0);
    n("vbusesystemdayofweek", 0); n("vbsunday", 1); n("vbmonday", 2); n("vbtuesday", 3); n("vbwednesday", 4);
    n("vbthursday", 5); n("vbfriday", 6); n("vbsaturday", 7);
    return c;
  }();
  return constants;
}

} // namespace

// The lookup is exact, so the caller has to lower the name first; nullptr means there is no such
// function. The pointer leads into the unchanging static table and can be kept, which suits
// Expr::builtin.
const Builtin *FindBuiltin(const QString &lowerName) {
  const auto &table = Table();
  auto it = table.constFind(lowerName);
  return it == table.constEnd() ? nullptr : &it.value();
}

const Variant *FindConstant(const QString &lowerName) {
  const auto &c = Constants();
  auto it = c.constFind(lowerName);
  return it == c.constEnd() ? nullptr : &it.value();
}

} // namespace vbs
