/*
 * Converts, prints and compares the loosely typed values of global values and does arithmetic over
 * them. IsNumber and NumberOf decide what counts as a number, TypeClass and ValueText sort and
 * print values, and TypedValue and Compare combine these with the text readers in conv.
 * CalculateValue cuts an expression into pieces and folds them one by one into a running result,
 * asking two callbacks which names exist and what they hold; the overload over a list binds those
 * callbacks to its records. Nothing is kept between calls.
 */
#include "globalvaluekit.h"

#include "cmdfields.h"
#include "conversions.h"
#include "fields.h"
#include "listhelpers.h"
#include "runstate.h"

#include <QStringList>

#include <cmath>

namespace globalvalues {

namespace {
const QString kKeyPart = QStringLiteral("GLOBALVALUE.");
const QString kCurrentValue = runstate::key::CurrentValue;

bool IsNumber(const QVariant &value) {
  switch (value.typeId()) {
  case QMetaType::Float:
  case QMetaType::Double:
  case QMetaType::Short:
  case QMetaType::UShort:
  case QMetaType::Int:
  case QMetaType::UInt:
  case QMetaType::Long:
  case QMetaType::LongLong:
  case QMetaType::ULongLong:
  case QMetaType::UChar:
  case QMetaType::SChar: return true;
  default: return false;
  }
}

// A number, a Boolean (True -1) or an empty value as a number.
std::optional<double> NumberOf(const QVariant &value) {
  if (!value.isValid())
    return 0.0;
  if (value.typeId() == QMetaType::Bool)
    return value.toBool() ? -1.0 : 0.0;
  if (IsNumber(value))
    return value.toDouble();
  return std::nullopt;
}
} // namespace

std::shared_ptr<Fields> GlobalValueRecord(const CmdFields &list, const QString &name) {
  return list.Item(kKeyPart + name);
}

QVariant CurrentValue(const Fields &record) { return record.Value(kCurrentValue); }

std::optional<QVariant> TypedValue(const QString &type, const QVariant &value) {
  if (type == kNumeric) {
    // NumberOf reads an empty value as 0, so that converts here; only texts and other kinds go on
    // to the text reader.
    if (const auto number = NumberOf(value))
      return QVariant(static_cast<float>(*number));
    if (const auto read = conv::LocaleNumber(value.toString()))
      return QVariant(static_cast<float>(*read));
    return std::nullopt;
  }
  if (type == kText)
    return QVariant(ValueText(value));
  if (type == kBoolean) {
    if (value.typeId() == QMetaType::Bool)
      return QVariant(value.toBool());
    if (const auto number = NumberOf(value))
      return QVariant(*number != 0.0);
    if (const auto flag = conv::ToBoolean(conv::TrimSpaces(value.toString())))
      return QVariant(*flag);
    return std::nullopt;
  }
  // Unlike nullopt, this counts as a successful conversion whose result is an empty value.
  return QVariant();
}

QString TypeClass(const QVariant &value) {
  if (value.typeId() == QMetaType::Bool)
    return kBoolean;
  if (IsNumber(value))
    return kNumeric;
  if (value.typeId() == QMetaType::QString)
    return kText;
  return {}; // empty, or a kind without a type (a date)
}

QString ValueText(const QVariant &value) {
  if (!value.isValid())
    return {};
  if (value.typeId() == QMetaType::Bool)
    return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
  // Has to come before the general number case, which would widen the single to a double and print
  // its rounding error.
  if (value.typeId() == QMetaType::Float)
    return SingleText(value.toFloat());
  if (IsNumber(value))
    return conv::NumberText(value.toDouble());
  return value.toString();
}

bool Compare(const QVariant &left, const QString &op, const QVariant &right) {
  int order = 0;
  const bool leftText = TypeClass(left) == kText;
  const bool rightText = TypeClass(right) == kText;
  // A side without a value fits either branch: two empty sides meet here as equal texts, while an
  // empty side against a number is read as 0 below.
  if ((leftText || !left.isValid()) && (rightText || !right.isValid())) {
    // Two texts (an empty side counts as the empty text).
    order = ValueText(left).compare(ValueText(right), Qt::CaseSensitive);
  } else {
    const auto readSide = [](const QVariant &side) -> std::optional<double> {
      if (TypeClass(side) == kText)
        return conv::LocaleNumber(side.toString());
      return NumberOf(side);
    };
    const auto a = readSide(left);
    const auto b = readSide(right);
    // A side that gives no number makes every operator fail, "<>" included: "abc" <> 5 is false.
    if (!a || !b)
      return false;
    order = *a < *b ? -1 : (*a > *b ? 1 : 0);
  }
  if (op == QLatin1String("="))
    return order == 0;
  if (op == QLatin1String(">"))
    return order > 0;
  if (op == QLatin1String("<"))
    return order < 0;
  if (op == QLatin1String("<>"))
    return order != 0;
  return false;
}

namespace {
bool IsOperator(const QString &piece) { return piece == u'+' || piece == u'-' || piece == u'*' || piece == u'/'; }

// The names, numbers and operators of an expression: each operator a piece
// of its own, the rest split at blanks. (As splitting at blanks once each
// operator has a blank either side of it, in one pass: an assignment
// calculates before every run of its command.)
QStringList Pieces(const QString &expression) {
  QStringList pieces;
  // The start of the open piece, or -1 between pieces. "A+10 *B" comes out as A, +, 10, *, B.
  qsizetype start = -1;
  const auto endPiece = [&](qsizetype at) {
    if (start >= 0)
      pieces.append(expression.mid(start, at - start));
    start = -1;
  };
  for (qsizetype at = 0; at < expression.size(); ++at) {
    const QChar c = expression.at(at);
    if (c == u' ') {
      endPiece(at);
    } else if (c == u'+' || c == u'-' || c == u'/' || c == u'*') {
      endPiece(at);
      pieces.append(QString(c));
    } else if (start < 0) {
      start = at;
    }
  }
  endPiece(expression.size());
  return pieces;
}
} // namespace

// Takes one operator and one operand at a time and applies them as soon as both are there, without
// precedence: "2 + 3 * 4" gives 20. After each step op is empty, so a second operand in a row is
// held until an operator comes and is then used at once: "5 3 + 2" gives 8 with the text "5 + 3",
// and the 2 is left waiting.
Calculation CalculateValue(const QString &expression, const std::function<bool(const QString &)> &exists,
                           const std::function<std::optional<QVariant>(const QString &)> &current) {
  const QString none = QStringLiteral("none");
  Calculation calc;
  QString op = none;
  QString operand;
  QString value;
  for (const QString &piece : Pieces(expression)) {
    if (IsOperator(piece)) {
      // Until a first operand is in the text an operator has nothing on its left, so the next
      // operand simply starts the calculation. Of two operators in a row the later one counts.
      op = calc.Text.isEmpty() ? none : piece;
    } else if (const double number = conv::LeadingNumber(piece); number > 0) {
      value = conv::NumberText(number);
      operand = value;
    } else if (!exists(piece)) {
      // The operator before a name no global value bears goes with it.
      value.clear();
      // With op empty, the operator that follows takes over: in "5 + X * 3" with X unknown the
      // plus is dropped and 5 * 3 gives 15.
      op.clear();
    } else {
      if (const auto read = current(piece))
        value = ValueText(*read);
      operand = piece;
    }
    if (op.isEmpty() || operand.isEmpty())
      continue;
    const double right = conv::LeadingNumber(value);
    if (op == none) {
      calc.Text = operand;
      calc.Result = static_cast<float>(right);
    } else {
      calc.Text += u' ' + op + u' ' + operand;
      const double left = calc.Result;
      double result = 0.0;
      switch (op.at(0).unicode()) {
      case u'+': result = left + right; break;
      case u'-': result = left - right; break;
      case u'*': result = left * right; break;
      default: result = left / right; break; // x/0 is infinite, 0/0 not a number
      }
      // Each intermediate result is rounded to single precision, and the next step starts from
      // that rounded value.
      calc.Result = static_cast<float>(result);
    }
    op.clear();
    operand.clear();
    value.clear();
  }
  return calc;
}

Calculation CalculateValue(const QString &expression, const CmdFields &list) {
  return CalculateValue(
      expression, [&list](const QString &name) { return GlobalValueRecord(list, name) != nullptr; },
      [&list](const QString &name) -> std::optional<QVariant> {
        const auto record = GlobalValueRecord(list, name);
        // Reports a missing field as nothing rather than as an empty value, because nothing leaves
        // the operand's value text untouched.
        if (!record || !record->Get(kCurrentValue))
          return std::nullopt;
        return CurrentValue(*record);
      });
}

} // namespace globalvalues
