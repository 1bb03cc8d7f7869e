#pragma once
// The value every VBScript expression yields: a tagged union of the
// language's subtypes, with the conversions between them. Arrays keep value
// semantics through copy-on-write; objects are shared references.

#include <QString>
#include <memory>
#include <vector>

namespace vbs {

class Object;
struct ArrayData;

// Subtype numbers as VarType reports them.
enum class VType : int {
  Empty = 0,
  Null = 1,
  Integer = 2,
  Long = 3,
  Single = 4,
  Double = 5,
  Currency = 6,
  Date = 7,
  String = 8,
  Object = 9,
  Boolean = 11,
  Byte = 17,
  Array = 8204, // an array of Variants
};

// A run-time error with the language's number; the engine adds the line.
struct ScriptError {
  int number = 0;
  QString description;
  QString source;
  int line = 0;
};

// Raises error <number> with its usual description (and a detail, if given:
// "Type mismatch: 'foo'").
[[noreturn]] void Raise(int number, const QString &detail = QString());
QString ErrorDescription(int number);

class Variant {
public:
  Variant() = default;
  static Variant Null() {
    Variant v;
    v.type_ = VType::Null;
    return v;
  }
  static Variant Bool(bool b) {
    Variant v;
    v.type_ = VType::Boolean;
    v.i_ = b ? -1 : 0;
    return v;
  }
  static Variant Int(int i) {
    Variant v;
    v.type_ = VType::Integer;
    v.i_ = i;
    return v;
  }
  static Variant Long(qint32 i) {
    Variant v;
    v.type_ = VType::Long;
    v.i_ = i;
    return v;
  }
  static Variant Byte(int i) {
    Variant v;
    v.type_ = VType::Byte;
    v.i_ = i;
    return v;
  }
  static Variant Dbl(double d) {
    Variant v;
    v.type_ = VType::Double;
    v.d_ = d;
    return v;
  }
  static Variant Sng(double d) {
    Variant v;
    v.type_ = VType::Single;
    v.d_ = double(float(d));
    return v;
  }
  static Variant Cur(double d);
  static Variant Date(double d) {
    Variant v;
    v.type_ = VType::Date;
    v.d_ = d;
    return v;
  }
  static Variant Str(QString s) {
    Variant v;
    v.type_ = VType::String;
    v.s_ = std::move(s);
    return v;
  }
  static Variant Obj(std::shared_ptr<Object> o) {
    Variant v;
    v.type_ = VType::Object;
    v.o_ = std::move(o);
    return v;
  }
  static Variant Nothing() { return Obj(nullptr); }
  static Variant Arr(std::shared_ptr<ArrayData> a) {
    Variant v;
    v.type_ = VType::Array;
    v.a_ = std::move(a);
    return v;
  }
  // The smallest integer subtype that holds n (Integer, Long), else Double.
  static Variant Whole(double n);

  VType Type() const { return type_; }
  bool IsEmpty() const { return type_ == VType::Empty; }
  bool IsNull() const { return type_ == VType::Null; }
  bool IsString() const { return type_ == VType::String; }
  bool IsObject() const { return type_ == VType::Object; }
  bool IsArray() const { return type_ == VType::Array; }
  bool IsNumeric() const; // a numeric subtype (Boolean and Date included)
  bool IsIntegral() const {
    return type_ == VType::Integer || type_ == VType::Long || type_ == VType::Byte || type_ == VType::Boolean;
  }

  // Raw access (caller knows the subtype).
  qint32 RawInt() const { return i_; }
  double RawDouble() const { return d_; }
  const QString &RawString() const { return s_; }
  QString &MutableString() { return s_; }
  const std::shared_ptr<Object> &RawObject() const { return o_; }
  const std::shared_ptr<ArrayData> &RawArray() const { return a_; }
  // The array, unshared first so that a change does not reach other copies.
  ArrayData &MutableArray();

  // Conversions with the language's rules; each raises 13 (or 94 for Null)
  // when the value does not convert.
  double ToDouble() const;
  qint32 ToLong() const; // rounds half to even; 6 on overflow
  qint16 ToInteger() const;
  bool ToBool() const;
  QString ToString() const;
  double ToDate() const;
  // A number or a numeric text as a number Variant; 13 otherwise.
  Variant ToNumber() const;

  QString TypeName() const;

private:
  VType type_ = VType::Empty;
  qint32 i_ = 0;
  double d_ = 0;
  QString s_;
  std::shared_ptr<Object> o_;
  std::shared_ptr<ArrayData> a_;
};

struct ArrayData {
  std::vector<int> upper;     // upper bound of each dimension (lower bounds are 0)
  std::vector<Variant> items; // row-major, last index fastest
  bool fixed = false;         // declared with a size by Dim: ReDim refuses it
  int depth = 1;              // arrays nested in this one, itself counted
  // Notes an array stored as an item; raises "Out of stack space" when
  // arrays nest too deep to be walked safely.
  void NoteItem(const Variant &item);
  // The flat index of a set of subscripts; 9 when out of range.
  size_t Index(const std::vector<qint32> &subs) const;
};

// An object a script holds: FileSystemObject, TextStream, Err.
class Object : public std::enable_shared_from_this<Object> {
public:
  virtual ~Object();
  virtual QString TypeName() const = 0;
  // Method call or property read; raises 438 for a member it lacks.
  virtual Variant Invoke(const QString &lowerName, std::vector<Variant> &args);
  // Property write.
  virtual void Assign(const QString &lowerName, std::vector<Variant> &args, const Variant &value);
  // The value of the object used without a member.
  virtual Variant DefaultValue();
  // Whether a member is a property (languages other than VBScript read it
  // without a call).
  virtual bool IsProperty(const QString &lowerName) const;
};

// Text <-> number rules, locale independent ("." is the decimal point).
// A whole text as a number: blanks around, a sign, digits with one ".", an
// exponent, or "&H"/"&O" forms; nothing when it is not a number.
bool ParseNumber(const QString &text, double &out);
QString NumberToText(double d);
QString SingleToText(double d);

// Dates are days since 30 December 1899, the fraction the time of day.
bool ParseDate(const QString &text, double &out);
QString DateToText(double d);
double DateFromParts(int y, int m, int d);
void DateToParts(double date, int &y, int &m, int &d);
void TimeToParts(double date, int &h, int &n, int &s);
double TimeFromParts(int h, int n, int s);

// Half-to-even rounding to a whole number.
double RoundEven(double d);

} // namespace vbs
