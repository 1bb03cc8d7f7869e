#pragma once
// Values of global values as the global-value commands convert, show and
// compare them.
//
// A global value's type is one of the words "Numeric", "Text" and "Boolean"
// (whatever language the pages show). Numbers turn into text and back with
// "." as the decimal point in every locale.

#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

class CmdFields;
class Fields;

namespace globalvalues {

inline const QString kNumeric = QStringLiteral("Numeric");
inline const QString kText = QStringLiteral("Text");
inline const QString kBoolean = QStringLiteral("Boolean");

// The record of the global value `name` in `list` ("GLOBALVALUE." + name),
// or nullptr.
std::shared_ptr<Fields> GlobalValueRecord(const CmdFields &list, const QString &name);
// Its current value (an invalid QVariant without record or field).
QVariant CurrentValue(const Fields &record);

// `value` converted to the global-value type `type`:
//   "Numeric"  a single-precision number; True is -1, False 0, a text must
//              be a number ("." as the decimal point; an empty text is none)
//   "Text"     a text: numbers in their shortest form, "True"/"False"
//   "Boolean"  True or False: a number is True when not 0; "True"/"False" in
//              any case and texts that are numbers convert
//   any other type: an empty value (an invalid QVariant).
// Nothing when the value does not convert.
std::optional<QVariant> TypedValue(const QString &type, const QVariant &value);

// The type class of a value: "Numeric" for numbers, "Text" for texts,
// "Boolean" for Booleans, "" for an empty value and any other kind (a date).
QString TypeClass(const QVariant &value);

// The text form of a value: a single by its shortest text (0.3, not
// 0.300000011920929), other numbers by their shortest text up to 15
// significant digits, Booleans "True"/"False", an empty value "".
QString ValueText(const QVariant &value);

// The comparison operators of a condition: "=", ">", "<", "<>".
// Compares two values: numbers by value (True -1, False 0); two texts by
// character codes (upper and lower case distinct, a beginning is less); a
// text against a number as a number, never holding when the text is none;
// an empty side is 0 against a number, "" against a text. An unknown
// operator never holds.
bool Compare(const QVariant &left, const QString &op, const QVariant &right);

// A calculation over global values, read strictly from left to right: the
// result as a single-precision number and the expression in its normal form
// (single blanks around the operators, unknown names dropped with the
// operator before them, a held operand taking the place of the next one).
struct Calculation {
  float Result = 0.0f;
  QString Text;
};
// `exists` tells whether a global value of a name is declared; `current`
// gives its current value (nothing leaves the operand's value as it was).
Calculation CalculateValue(const QString &expression, const std::function<bool(const QString &)> &exists,
                           const std::function<std::optional<QVariant>(const QString &)> &current);
// The same over one list: names exist and values are read in `list`.
Calculation CalculateValue(const QString &expression, const CmdFields &list);

} // namespace globalvalues
