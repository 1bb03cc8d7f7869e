// The language's operators over Variants: numeric results widen (Byte,
// Integer, Long, Double) instead of overflowing, "+" joins two texts, a
// numeric text meets a number as a number.

#include "vbsinterp.h"

#include <cmath>

namespace vbs {

namespace {

// Counted in QString units of 16 bits: 1 shifted left by 25 is 33,554,432 of them.
constexpr qint64 kMaxTextLength = qint64(1) << 25;

// Rank of a numeric subtype in arithmetic: the result takes the higher.
int Rank(VType t) {
  // Byte ranks lowest, so Byte with Byte can stay a Byte, while Byte with Empty or Boolean gives
  // rank 1 and an Integer. A text ranks as Double. Currency and Date rank above Double, so they
  // decide the type of a mixed result.
  switch (t) {
  case VType::Empty: return 1;
  case VType::Byte: return 0;
  case VType::Boolean: return 1;
  case VType::Integer: return 1;
  case VType::Long: return 2;
  case VType::Single: return 3;
  case VType::Double: return 4;
  case VType::String: return 4;
  case VType::Currency: return 5;
  case VType::Date: return 6;
  default: return 4;
  }
}

// Picks the narrowest subtype that holds v, but none below the operands' rank. Two Bytes 200 + 100
// give 300, which misses the Byte range and becomes an Integer; 5 - 10 gives the Integer -5.
// Beyond the Long range the value goes on as a Double, so no whole-number result raises an error
// here.
Variant IntegerResult(qint64 v, int rank) {
  if (rank == 0 && v >= 0 && v <= 255)
    return Variant::Byte(int(v));
  if (rank <= 1 && v >= -32768 && v <= 32767)
    return Variant::Int(int(v));
  if (v >= -2147483648LL && v <= 2147483647LL)
    return Variant::Long(qint32(v));
  return Variant::Dbl(double(v));
}

// Turns an infinite or NaN result into a script error, so that neither is stored in a variable by
// the operators that end here.
Variant Finite(double d) {
  if (!std::isfinite(d))
    Raise(6);
  return Variant::Dbl(d);
}

// Operands as numbers: Empty is 0, a text must be a number.
Variant Numeric(const Variant &v) {
  // A default value may itself be an object, so this recurses until a plain value is reached.
  // Nothing has no object behind it and ends in the type error below, as arrays do.
  if (v.IsObject() && v.RawObject())
    return Numeric(v.RawObject()->DefaultValue());
  if (v.IsArray() || v.IsObject())
    Raise(13);
  return v.ToNumber();
}

} // namespace

// Takes the length before the text is built, so a refused text costs no memory.
void CheckLength(qint64 length) {
  if (length > kMaxTextLength)
    Raise(7);
}

// Null, Empty and arrays pass through unchanged; only objects are replaced. Nothing has no default
// value to give and raises an error.
Variant LetValue(const Variant &v) {
  if (v.IsObject()) {
    if (!v.RawObject())
      Raise(91);
    return v.RawObject()->DefaultValue();
  }
  return v;
}

// Null counts as an empty text when the other side has a value; the result is Null only when both
// sides are. Both lengths are added as 64-bit numbers before joining, so the sum cannot wrap
// before it is checked.
Variant Concat(const Variant &a, const Variant &b) {
  if (a.IsNull() && b.IsNull())
    return Variant::Null();
  QString left = a.IsNull() ? QString() : LetValue(a).ToString();
  const QString right = b.IsNull() ? QString() : LetValue(b).ToString();
  CheckLength(qint64(left.size()) + right.size());
  left += right;
  return Variant::Str(std::move(left));
}

Variant Arith(Op op, const Variant &a0, const Variant &b0) {
  // The common cases first: two whole numbers, two doubles.
  const VType ta0 = a0.Type(), tb0 = b0.Type();
  // Whole operands of at most 32 bits are computed in 64 bits, where even the largest product
  // fits, and IntegerResult then picks the subtype. Division and power are not handled here; they
  // leave the switch and go on to the general path below.
  if ((ta0 == VType::Integer || ta0 == VType::Long) && (tb0 == VType::Integer || tb0 == VType::Long)) {
    const int rank = (ta0 == VType::Long || tb0 == VType::Long) ? 2 : 1;
    const qint64 x = a0.RawInt(), y = b0.RawInt();
    switch (op) {
    case Op::Add: return IntegerResult(x + y, rank);
    case Op::Sub: return IntegerResult(x - y, rank);
    case Op::Mul: return IntegerResult(x * y, rank);
    case Op::IntDiv:
    case Op::Mod:
      if (y == 0)
        Raise(11);
      return IntegerResult(op == Op::IntDiv ? x / y : x % y, rank);
    default: break;
    }
  } else if (ta0 == VType::Double && tb0 == VType::Double) {
    const double x = a0.RawDouble(), y = b0.RawDouble();
    switch (op) {
    case Op::Add: return Finite(x + y);
    case Op::Sub: return Finite(x - y);
    case Op::Mul: return Finite(x * y);
    default: break;
    }
  }
  // Null must be caught before LetValue and Numeric, because it makes the whole result Null
  // instead of being converted to a number.
  if (a0.IsNull() || b0.IsNull())
    return Variant::Null();
  const Variant a1 = LetValue(a0), b1 = LetValue(b0);
  // Two texts join, so "1" + "2" is "12", and Empty beside a text counts as an empty text. A text
  // beside a number fails this test and is added as a number: "1" + 2 is 3.
  if (op == Op::Add && a1.IsString() && (b1.IsString() || b1.IsEmpty()))
    return Concat(a1, b1);
  if (op == Op::Add && b1.IsString() && a1.IsEmpty())
    return Concat(a1, b1);
  const Variant a = Numeric(a1), b = Numeric(b1);
  const VType ta = a.Type() == VType::Empty && b.Type() == VType::Empty ? VType::Integer : a.Type();
  const int rank = std::max(Rank(ta), Rank(b.Type()));
  switch (op) {
  case Op::Add:
  case Op::Sub:
  case Op::Mul: {
    // Ranks up to 2 are Byte, Boolean, Integer, Long and Empty, so the raw integers are exact and
    // the result can widen. Higher ranks are computed as Double and then given the subtype of the
    // highest rank.
    if (rank <= 2) {
      const qint64 x = a.IsEmpty() ? 0 : a.RawInt(), y = b.IsEmpty() ? 0 : b.RawInt();
      const qint64 r = op == Op::Add ? x + y : op == Op::Sub ? x - y : x * y;
      return IntegerResult(r, rank);
    }
    const double x = a.ToDouble(), y = b.ToDouble();
    const double r = op == Op::Add ? x + y : op == Op::Sub ? x - y : x * y;
    if (rank == 6) {
      // A date moved by a number stays a date; the distance of two dates is a number.
      if (op != Op::Mul && !(a.Type() == VType::Date && b.Type() == VType::Date && op == Op::Sub))
        return Variant::Date(r);
      return Finite(r);
    }
    if (rank == 5)
      return Variant::Cur(r);
    // Single is kept beside Byte, Boolean, Integer, Empty or another Single, provided the result
    // fits a float. Beside a Long the result is a Double.
    if (rank == 3 && a.Type() != VType::Long && b.Type() != VType::Long) {
      if (!std::isfinite(float(r)))
        Raise(6);
      return Variant::Sng(r);
    }
    return Finite(r);
  }
  case Op::Div: {
    const double x = a.ToDouble(), y = b.ToDouble();
    // Zero divided by zero raises a different error from any other number divided by zero. The
    // quotient is a Double even for whole operands.
    if (y == 0)
      Raise(x == 0 ? 6 : 11);
    return Finite(x / y);
  }
  case Op::IntDiv:
  case Op::Mod: {
    // Both operands are converted to Long before dividing, so fractions are gone by then, and the
    // zero test must look at the converted divisor: a small fraction may have become 0.
    const qint64 x = a.ToLong(), y = b.ToLong();
    if (y == 0)
      Raise(11);
    const qint64 r = op == Op::IntDiv ? x / y : x % y;
    // Ranks 0 and 1 give at least an Integer, so two Bytes do not give a Byte here; any higher
    // rank starts at Long.
    return IntegerResult(r, rank <= 1 ? std::max(1, rank) : 2);
  }
  case Op::Pow: {
    const double r = std::pow(a.ToDouble(), b.ToDouble());
    // A negative base with a fractional exponent, such as (-8) ^ 0.5, has no real result and gives
    // NaN. An infinite result, as from 0 ^ -1, is left to Finite.
    if (std::isnan(r))
      Raise(5);
    return Finite(r);
  }
  default:
    Raise(5);
  }
}

// Keeps the subtype where the value allows it. The negation is done in 64 bits, so the Integer
// -32768 becomes the Long 32768 and the Long -2147483648 becomes a Double.
Variant Negate(const Variant &a0) {
  if (a0.IsNull())
    return a0;
  const Variant a = Numeric(LetValue(a0));
  switch (a.Type()) {
  case VType::Empty: return Variant::Int(0);
  case VType::Byte: case VType::Boolean: case VType::Integer: return IntegerResult(-qint64(a.RawInt()), 1);
  case VType::Long: return IntegerResult(-qint64(a.RawInt()), 2);
  case VType::Single: return Variant::Sng(-a.RawDouble());
  case VType::Currency: return Variant::Cur(-a.RawDouble());
  case VType::Date: return Variant::Date(-a.RawDouble());
  default: return Variant::Dbl(-a.ToDouble());
  }
}

// A Boolean is flipped as a truth value and other values bit by bit within their own width: the
// Byte 5 gives 250, the Integer 5 gives -6, and Empty counts as 0 and gives -1. The texts "true"
// and "false" give a Boolean, and whatever is left is converted to Long.
Variant LogicNot(const Variant &a0) {
  if (a0.IsNull())
    return a0;
  const Variant a = LetValue(a0);
  if (a.Type() == VType::Boolean)
    return Variant::Bool(a.RawInt() == 0);
  if (a.Type() == VType::Byte)
    return Variant::Byte(255 - a.RawInt());
  if (a.Type() == VType::Integer || a.IsEmpty())
    return Variant::Int(~(a.IsEmpty() ? 0 : a.RawInt()));
  if (a.IsString() && a.RawString().trimmed().compare(u"true", Qt::CaseInsensitive) == 0)
    return Variant::Bool(false);
  if (a.IsString() && a.RawString().trimmed().compare(u"false", Qt::CaseInsensitive) == 0)
    return Variant::Bool(true);
  return Variant::Long(~Numeric(a).ToLong());
}

Variant Logic(Op op, const Variant &a0, const Variant &b0) {
  const Variant a = a0.IsNull() ? a0 : LetValue(a0), b = b0.IsNull() ? b0 : LetValue(b0);
  // True has all bits set, hence -1, which lets one set of bitwise operators serve both truth
  // values and numbers.
  auto bits = [](const Variant &v) -> qint32 {
    if (v.IsString()) {
      const QString t = v.RawString().trimmed();
      if (t.compare(u"true", Qt::CaseInsensitive) == 0)
        return -1;
      if (t.compare(u"false", Qt::CaseInsensitive) == 0)
        return 0;
    }
    return Numeric(v).ToLong();
  };
  // Null gives way only where the known side settles the result: 0 for And, all bits set for Or, a
  // true right side or a false left side for Imp. Thus Null Or 5 stays Null, and so do Xor and Eqv
  // with Null.
  if (a.IsNull() || b.IsNull()) {
    // Three-valued: False And Null is False, True Or Null is True.
    const Variant &other = a.IsNull() ? b : a;
    if (!other.IsNull()) {
      const qint32 v = bits(other);
      if (op == Op::And && v == 0)
        return other.Type() == VType::Boolean ? Variant::Bool(false) : Variant::Int(0);
      if (op == Op::Or && v == -1)
        return other.Type() == VType::Boolean ? Variant::Bool(true) : Variant::Int(-1);
      if (op == Op::Imp && a.IsNull() && v == -1)
        return Variant::Bool(true);
      if (op == Op::Imp && b.IsNull() && v == 0)
        return Variant::Bool(true);
    }
    return Variant::Null();
  }
  const qint32 x = bits(a), y = bits(b);
  qint32 r = 0;
  switch (op) {
  case Op::And: r = x & y; break;
  case Op::Or: r = x | y; break;
  case Op::Xor: r = x ^ y; break;
  case Op::Eqv: r = ~(x ^ y); break;
  case Op::Imp: r = ~x | y; break;
  default: Raise(5);
  }
  const bool boolA = a.Type() == VType::Boolean, boolB = b.Type() == VType::Boolean;
  if (boolA && boolB)
    return Variant::Bool(r != 0);
  auto small = [](const Variant &v) {
    return v.Type() == VType::Boolean || v.Type() == VType::Integer || v.Type() == VType::Byte || v.IsEmpty();
  };
  // Both operands fit in 16 bits, so the cut to qint16 loses nothing. Two Bytes are masked to 8
  // bits because Eqv and Imp set the high bits: 5 Eqv 5 is -1 as a qint32 and 255 as a Byte.
  if (small(a) && small(b)) {
    if (a.Type() == VType::Byte && b.Type() == VType::Byte)
      return Variant::Byte(r & 0xFF);
    return Variant::Int(qint16(r));
  }
  return Variant::Long(r);
}

// Two texts compare as texts, with Empty as the empty text, and textCompare matters only there.
// For a text beside a number, the number is compared with the parsed text and the sign is turned
// when the text is on the left: "10" against 9 gives -1 for 9 - 10, returned as 1.
std::optional<int> Compare(const Variant &a0, const Variant &b0, bool textCompare) {
  if (a0.IsNull() || b0.IsNull())
    return std::nullopt;
  const Variant a = LetValue(a0), b = LetValue(b0);
  if (a.IsArray() || b.IsArray())
    Raise(13);
  auto sign = [](double d) { return d < 0 ? -1 : d > 0 ? 1 : 0; };
  auto text = [&](const QString &x, const QString &y) {
    const int c = x.compare(y, textCompare ? Qt::CaseInsensitive : Qt::CaseSensitive);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
  };
  if (a.IsString() && b.IsString())
    return text(a.RawString(), b.RawString());
  if (a.IsString() && b.IsEmpty())
    return text(a.RawString(), QString());
  if (b.IsString() && a.IsEmpty())
    return text(QString(), b.RawString());
  if (a.IsString() || b.IsString()) {
    const Variant &s = a.IsString() ? a : b;
    const Variant &n = a.IsString() ? b : a;
    double d;
    if (ParseNumber(s.RawString(), d)) {
      const int c = sign(n.ToDouble() - d);
      return a.IsString() ? -c : c;
    }
    // A number sorts before any text that is not one.
    return a.IsString() ? 1 : -1;
  }
  const double x = a.ToDouble(), y = b.ToDouble();
  return x < y ? -1 : x > y ? 1 : 0;
}

// Whole numbers skip the copies and conversions made by Compare. With Null on either side there is
// no order, so each of the six operators answers Null, not False.
Variant CompareOp(Op op, const Variant &a, const Variant &b) {
  std::optional<int> c;
  const VType ta = a.Type(), tb = b.Type();
  if ((ta == VType::Integer || ta == VType::Long) && (tb == VType::Integer || tb == VType::Long))
    c = a.RawInt() < b.RawInt() ? -1 : a.RawInt() > b.RawInt() ? 1 : 0;
  else
    c = Compare(a, b);
  if (!c)
    return Variant::Null();
  switch (op) {
  case Op::Eq: return Variant::Bool(*c == 0);
  case Op::Ne: return Variant::Bool(*c != 0);
  case Op::Lt: return Variant::Bool(*c < 0);
  case Op::Gt: return Variant::Bool(*c > 0);
  case Op::Le: return Variant::Bool(*c <= 0);
  case Op::Ge: return Variant::Bool(*c >= 0);
  default: Raise(5);
  }
}

} // namespace vbs
