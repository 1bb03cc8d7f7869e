/*
 * Builds script values and takes them apart again: the factories set a type tag and a variant
 * payload together, and the accessors test the tag before they touch the payload. The two must
 * stay in step, since std::get throws when the variant holds another alternative. Some types share
 * an alternative, so the tag alone tells a Date from a Double. ToText and ToNumber switch on the
 * tag and then go through the accessors.
 */
#include "scriptvalue.h"

#include "conversions.h"

#include <QTimeZone>

#include <cmath>

namespace {
// Day 0 of the day count, built on first use. Both directions of the date conversion count from
// it, so they change together or not at all.
const QDateTime &Epoch() {
  static const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0));
  return epoch;
}
} // namespace

ScriptObject::~ScriptObject() = default;
bool ScriptObject::IsProperty(const QString &) const { return false; }

ScriptValue ScriptValue::Null() {
  ScriptValue v;
  v.type_ = Type::Null;
  return v;
}
ScriptValue ScriptValue::Boolean(bool b) {
  ScriptValue v;
  v.type_ = Type::Boolean;
  v.data_ = b;
  return v;
}
ScriptValue ScriptValue::Integer(qint16 i) {
  ScriptValue v;
  v.type_ = Type::Integer;
  // Stored as qint32 like a Long, which is what AsInteger takes out for both types.
  v.data_ = qint32(i);
  return v;
}
ScriptValue ScriptValue::Long(qint32 l) {
  ScriptValue v;
  v.type_ = Type::Long;
  v.data_ = l;
  return v;
}
ScriptValue ScriptValue::Double(double d) {
  ScriptValue v;
  v.type_ = Type::Double;
  v.data_ = d;
  return v;
}
ScriptValue ScriptValue::Date(double oleDays) {
  ScriptValue v;
  v.type_ = Type::Date;
  v.data_ = oleDays;
  return v;
}
ScriptValue ScriptValue::Date(const QDateTime &moment) {
  // Whole days and the time of day apart, so a day of a clock change still
  // gives its wall-clock time.
  const QDateTime local = moment.toLocalTime();
  const double days = double(Epoch().date().daysTo(local.date()));
  const double time = local.time().msecsSinceStartOfDay() / 86400000.0;
  // Before the epoch the fraction still counts forward from midnight, but the
  // day count's sign carries it (-1.25 is 1899-12-29 06:00).
  return Date(days < 0 ? days - time : days + time);
}
ScriptValue ScriptValue::String(const QString &s) {
  ScriptValue v;
  v.type_ = Type::String;
  v.data_ = s;
  return v;
}
ScriptValue ScriptValue::Object(std::shared_ptr<ScriptObject> object) {
  // A null handle turns into Null, so an Object value holds a real object; ToText relies on that
  // when it calls TypeName without a test.
  if (!object)
    return Null();
  ScriptValue v;
  v.type_ = Type::Object;
  v.data_ = std::move(object);
  return v;
}
ScriptValue ScriptValue::Array(std::shared_ptr<ScriptArray> array) {
  if (!array)
    array = std::make_shared<ScriptArray>();
  ScriptValue v;
  v.type_ = Type::Array;
  v.data_ = std::move(array);
  return v;
}

bool ScriptValue::AsBoolean() const { return type_ == Type::Boolean && std::get<bool>(data_); }
qint32 ScriptValue::AsInteger() const {
  return (type_ == Type::Integer || type_ == Type::Long) ? std::get<qint32>(data_) : 0;
}
double ScriptValue::AsDouble() const {
  return (type_ == Type::Double || type_ == Type::Date) ? std::get<double>(data_) : 0.0;
}
QString ScriptValue::AsString() const { return type_ == Type::String ? std::get<QString>(data_) : QString(); }
std::shared_ptr<ScriptObject> ScriptValue::AsObject() const {
  return type_ == Type::Object ? std::get<std::shared_ptr<ScriptObject>>(data_) : nullptr;
}
std::shared_ptr<ScriptArray> ScriptValue::AsArray() const {
  return type_ == Type::Array ? std::get<std::shared_ptr<ScriptArray>>(data_) : nullptr;
}
QDateTime ScriptValue::AsDateTime() const {
  if (type_ != Type::Date)
    return {};
  const double d = std::get<double>(data_);
  // The sign belongs to the day count alone: -1.25 splits into day -1 and 0.25 of a day, 21600000
  // ms, which is 06:00 on 1899-12-29. Rounding to the nearest millisecond absorbs the error of the
  // double.
  const double whole = std::trunc(d);
  const double frac = std::fabs(d - whole);
  const qint64 ms = qint64(std::llround(frac * 86400000.0));
  return QDateTime(Epoch().date().addDays(qint64(whole)), QTime(0, 0)).addMSecs(ms);
}

namespace {
QString DoubleText(double d) {
  if (std::isnan(d))
    return QStringLiteral("NaN");
  if (std::isinf(d))
    return d > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
  // Catches -0.0 too, which compares equal to 0 and would otherwise come out as "-0".
  if (d == 0)
    return QStringLiteral("0");
  QString s = QString::number(d, 'g', 15);
  // "1e+20" -> "1E+20", as the desktop languages write exponents.
  s.replace(QLatin1Char('e'), QLatin1Char('E'));
  return s;
}
} // namespace

QString ScriptValue::ToText() const {
  switch (type_) {
  case Type::Empty:
  case Type::Null:
  case Type::Array: return QString();
  case Type::Boolean: return AsBoolean() ? QStringLiteral("True") : QStringLiteral("False");
  case Type::Integer:
  case Type::Long: return QString::number(AsInteger());
  case Type::Double: return DoubleText(AsDouble());
  case Type::Date: {
    const QDateTime dt = AsDateTime();
    // Day 0 with a time prints the time alone, so 0.25 is "06:00:00". Day 0 at midnight has
    // neither part and falls through to the last line, as "1899-12-30".
    const bool hasTime = dt.time() != QTime(0, 0);
    const bool hasDate = std::trunc(AsDouble()) != 0;
    if (hasDate && hasTime)
      return dt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    if (hasTime)
      return dt.toString(QStringLiteral("hh:mm:ss"));
    return dt.toString(QStringLiteral("yyyy-MM-dd"));
  }
  case Type::String: return AsString();
  case Type::Object: return AsObject()->TypeName();
  }
  return QString();
}

double ScriptValue::ToNumber() const {
  switch (type_) {
  case Type::Boolean: return AsBoolean() ? -1.0 : 0.0;
  case Type::Integer:
  case Type::Long: return AsInteger();
  case Type::Double:
  case Type::Date: return AsDouble();
  case Type::String: return conv::LeadingNumber(AsString());
  default: return 0.0;
  }
}

// The payload alone would not do: Integer 5 and Long 5 hold the same qint32, and Empty and Null
// hold the same monostate. A NaN is not equal to itself.
bool operator==(const ScriptValue &a, const ScriptValue &b) { return a.type_ == b.type_ && a.data_ == b.data_; }
