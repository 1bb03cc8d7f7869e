#pragma once
// The values that pass between the script control, its callers and the
// language backends: arguments of a procedure, its result, and the values an
// object made for a script takes and gives.
//
// A value is one of
//   Empty    nothing assigned (a procedure that returns nothing, undefined)
//   Null     the explicit no-value
//   Boolean  true / false
//   Integer  16-bit whole number          (stored in qint32, range -32768..32767)
//   Long     32-bit whole number
//   Double   double-precision number
//   Date     a moment, kept as the day count the desktop scripting languages
//            use: days since 1899-12-30 00:00, the fraction the time of day
//   String   text
//   Object   a shared handle to a ScriptObject (see below); never null
//   Array    a shared, possibly multi-dimensional array of values
// Copying a value copies an Object or Array handle, not what it holds.

#include "script_export.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>
#include <variant>

class ScriptObject;
struct ScriptArray;

// An error of a script: raised while code is added (number, description and
// the 1-based line of the added text) or inside a running procedure (line 0
// when the language does not tell it). number 0 with an empty description
// means no error.
struct ORBELLE_SCRIPT_EXPORT ScriptError {
  int number = 0;
  QString description;
  int line = 0;
  bool IsSet() const { return number != 0 || !description.isEmpty(); }
};

class ORBELLE_SCRIPT_EXPORT ScriptValue {
public:
  enum class Type { Empty, Null, Boolean, Integer, Long, Double, Date, String, Object, Array };

  ScriptValue() = default; // Empty
  static ScriptValue Null();
  static ScriptValue Boolean(bool b);
  static ScriptValue Integer(qint16 i);
  static ScriptValue Long(qint32 l);
  static ScriptValue Double(double d);
  static ScriptValue Date(double oleDays);
  static ScriptValue Date(const QDateTime &moment); // local time
  static ScriptValue String(const QString &s);
  static ScriptValue Object(std::shared_ptr<ScriptObject> object);
  static ScriptValue Array(std::shared_ptr<ScriptArray> array);

  Type type() const { return type_; }
  bool IsEmpty() const { return type_ == Type::Empty; }
  bool IsNull() const { return type_ == Type::Null; }
  bool IsNumber() const { return type_ == Type::Integer || type_ == Type::Long || type_ == Type::Double; }

  // Access by type; asking for another type than the value's gives false /
  // 0 / "" / nullptr (no conversion: use ToText / ToNumber for that).
  bool AsBoolean() const;
  qint32 AsInteger() const; // Integer or Long
  double AsDouble() const;  // Double or Date (day count)
  QString AsString() const;
  std::shared_ptr<ScriptObject> AsObject() const;
  std::shared_ptr<ScriptArray> AsArray() const;
  QDateTime AsDateTime() const; // Date only, local time

  // The text the desktop scripting languages give a value: Empty "", Null
  // "", Boolean "True"/"False", numbers with "." as decimal point and up to
  // 15 significant digits ("3.5", "12", "1E+20"), Date as
  // "yyyy-MM-dd hh:mm:ss" (date or time part alone when the other is zero),
  // String itself, Object its type name, Array "".
  QString ToText() const;
  // A number: Boolean True -1, False 0; numbers themselves; Date its day
  // count; String by the locale-free leading-number reader; others 0.
  double ToNumber() const;

  friend bool operator==(const ScriptValue &a,
                         const ScriptValue &b); // same type and same content (handles by identity)

private:
  Type type_ = Type::Empty;
  std::variant<std::monostate, bool, qint32, double, QString, std::shared_ptr<ScriptObject>,
               std::shared_ptr<ScriptArray>>
      data_;
};

// Row-major items with the upper bound of each dimension (lower bounds are 0):
// a one-dimensional array of n items has upperBounds {n - 1}.
struct ORBELLE_SCRIPT_EXPORT ScriptArray {
  QList<int> upperBounds;
  QList<ScriptValue> items;
};

// An object a script can use (made through ScriptControl's object
// factories, e.g. for "Scripting.FileSystemObject"). Members are found by
// name without regard to letter case.
class ORBELLE_SCRIPT_EXPORT ScriptObject {
public:
  enum class Call { Method, PropertyGet, PropertyPut };
  virtual ~ScriptObject();
  // The name a script sees for the object's type ("FileSystemObject").
  virtual QString TypeName() const = 0;
  // Calls a method or reads / writes a property (a put passes the new value
  // as the last argument). Returns false and fills error (e.g. 438 "Object
  // doesn't support this property or method") on failure.
  virtual bool Invoke(const QString &member, Call call, const QList<ScriptValue> &args, ScriptValue &result,
                      ScriptError &error) = 0;
  // Whether the member is a property (read as a value) rather than a method.
  // Languages that tell the two apart (JScript's `f.AtEndOfStream` against
  // `f.ReadLine()`) ask; the default is a method.
  virtual bool IsProperty(const QString &member) const;
};
