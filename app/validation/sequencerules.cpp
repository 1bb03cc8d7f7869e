/*
 * Keeps running counts over a sequence and tests them against limits read from an ini file.
 * LoadRules comes first, because RuleSet and RuleCheck silently skip a name that has no rule yet.
 * For a command, RuleSet then changes the current values of the rules named in its template line,
 * and RuleCheck compares those values with the limits and leaves the fail texts on the command.
 * The current values live in the shared SequenceRules object and carry over from one command to
 * the next, so the order of the calls decides the result.
 */
#include "validation/sequencerules.h"

#include "conversions.h"
#include "fields.h"
#include "inihelper.h"

#include <QLocale>
#include <QRegularExpression>

namespace {

const QString kRules = QStringLiteral("Rules");

QString Read(const QString &section, const QString &key, const QString &iniFile) {
  return IniHelper().ReadValue(section, key, iniFile, QString());
}

QStringList SplitComma(const QString &text) {
  QStringList parts;
  IniHelper().Split(parts, QStringLiteral(","), text);
  return parts;
}

// The limit of a rule as a number; nothing when it is not one.
std::optional<double> LimitOf(const Rule &rule, const SequenceRules &rules) {
  if (rule.Value.typeId() == QMetaType::QString) {
    const QString text = rule.Value.toString();
    if (!text.startsWith(u'$'))
      return std::nullopt;
    const auto other = rules.Item(text.mid(1));
    if (!other)
      return std::nullopt;
    return other->CurrentValue.isValid() ? rules::NumberValue(other->CurrentValue) : 0.0;
  }
  return rules::NumberValue(rule.Value);
}

enum class Kind { Text, Number, Boolean, Other };

// An invalid variant falls to Other, which Condition answers with false and NumberValue with
// nothing. Short has to stay in the list because rules start from a qint16 zero.
Kind KindOf(const QVariant &value) {
  switch (value.typeId()) {
  case QMetaType::QString: return Kind::Text;
  case QMetaType::Double:
  case QMetaType::Float:
  case QMetaType::Int:
  case QMetaType::Short:
  case QMetaType::LongLong:
  case QMetaType::UInt:
  case QMetaType::UShort: return Kind::Number;
  case QMetaType::Bool: return Kind::Boolean;
  default: return Kind::Other;
  }
}

// Both sides must already have one type; an operator outside the condition set gives false.
template <typename T> bool Compare(const T &left, const QString &op, const T &right) {
  if (op == QLatin1String("="))
    return left == right;
  if (op == QLatin1String("<>"))
    return left != right;
  if (op == QLatin1String("<="))
    return left <= right;
  if (op == QLatin1String(">="))
    return left >= right;
  if (op == QLatin1String("<"))
    return left < right;
  if (op == QLatin1String(">"))
    return left > right;
  return false;
}

// The condition of a guarded assignment ("@txtVolume>1000"); nothing when it
// is no condition at all.
std::optional<bool> Condition(const Fields &command, const QString &condition) {
  const auto parts = rules::SplitAtOperator(condition, rules::ConditionOperators());
  if (!parts)
    return std::nullopt;
  const auto &[leftText, op, rightText] = *parts;
  const QVariant left = command.Value(leftText.mid(1));
  const QVariant right = rightText.startsWith(u'@') ? command.Value(rightText.mid(1)) : QVariant(rightText);
  switch (KindOf(left)) {
  case Kind::Text: return Compare(left.toString(), op, right.toString());
  case Kind::Number: {
    const auto l = rules::NumberValue(left);
    // A literal is read by its leading number, while a field's value goes through NumberValue,
    // which needs the whole text to be a number.
    const auto r = right.typeId() == QMetaType::QString && !rightText.startsWith(u'@')
                       ? std::optional<double>(conv::LeadingNumber(right.toString()))
                       : rules::NumberValue(right);
    return l && r && Compare(*l, op, *r);
  }
  case Kind::Boolean: {
    // The right side may be a Boolean, a text or a number; for a number, anything but 0 is true.
    std::optional<bool> r;
    if (right.typeId() == QMetaType::Bool)
      r = right.toBool();
    else if (right.typeId() == QMetaType::QString)
      r = conv::ToBoolean(right.toString());
    else if (const auto n = rules::NumberValue(right))
      r = *n != 0;
    if (!r)
      return false;
    // Booleans order as the stored numbers: True = -1 below False = 0.
    return Compare(conv::BoolValue(left.toBool()), op, conv::BoolValue(*r));
  }
  case Kind::Other: return false;
  }
  return false;
}

} // namespace

// The rule handed back is the one in the list, so what the caller sets on it afterwards, as
// LoadRules does with Placeholder, holds for later lookups.
std::shared_ptr<Rule> SequenceRules::Add(const QString &name, const QString &op, const QVariant &value,
                                         const QString &failText) {
  auto rule = std::make_shared<Rule>();
  rule->Name = name;
  rule->Operator = op;
  rule->Value = value;
  rule->FailText = failText;
  list_.Add(name, rule);
  return rule;
}

// Commands of one kind share a line: the key "Wash.12" is cut at its first dot and looks in the
// section "Settings_Wash". The recent lines are tried before fileLine, which has to build a joined
// text for its lookup.
const QString &SequenceRules::TemplateLine(const QString &commandKey, const QString &key, const QString &iniFile) {
  const qsizetype dot = commandKey.indexOf(u'.');
  const QStringView kind = dot < 0 ? QStringView(commandKey) : QStringView(commandKey).left(dot);
  if (const RecentLine *recent = recent_.Find([&](const RecentLine &r) {
        // A null view equals an empty one, so without the null test a key with nothing before its
        // dot could match a slot that holds no line.
        return !r.kind.isNull() && QStringView(r.kind) == kind && SameText(r.key, key) && SameText(r.iniFile, iniFile);
      }))
    return recent->line;
  const QString &line = fileLine(kind, key, iniFile);
  return recent_.Put({iniFile, kind.toString(), key, line}).line;
}

const QString &SequenceRules::fileLine(QStringView kind, const QString &key, const QString &iniFile) {
  // The line breaks keep the three parts apart; without them "ab" + "c" and "a" + "bc" would share
  // one entry.
  QString id;
  id.reserve(iniFile.size() + kind.size() + key.size() + 2);
  id.append(iniFile).append(u'\n').append(kind).append(u'\n').append(key);
  auto found = lines_.find(id);
  // An absent line is stored as well, so each file, kind and key is read once, and a later change
  // of the file is not seen through this object.
  if (found == lines_.end())
    found = lines_.insert(id, Read(QStringLiteral("Settings_") + kind.toString(), key, iniFile));
  return *found;
}

namespace rules {

// Order matters here, since FindOperator takes the first operator in the list that occurs: with
// "=" before "+=", "Vol+=5" would split into "Vol+" and "5".
const QStringList &DefinitionOperators() {
  static const QStringList ops{"<=", ">=", "+=", "-=", "<", ">", "="};
  return ops;
}

const QStringList &ConditionOperators() {
  static const QStringList ops{"<>", "<=", ">=", "=", "<", ">"};
  return ops;
}

void StripChr(QString &text, QChar c) { text.remove(c); }

// Goes by the order of the list, not by the place in the text: an operator further right wins if
// it is listed earlier. Returns its position and its index in the list.
std::optional<std::pair<qsizetype, int>> FindOperator(const QString &text, const QStringList &operators) {
  for (int i = 0; i < operators.size(); ++i) {
    const qsizetype at = text.indexOf(operators.at(i));
    if (at >= 0)
      return std::make_pair(at, i);
  }
  return std::nullopt;
}

// All blanks go before the split, also those inside names and values, so "Vol <= 1000" gives
// "Vol", "<=" and "1000".
std::optional<std::array<QString, 3>> SplitAtOperator(const QString &text, const QStringList &operators) {
  QString copy = text;
  StripChr(copy, u' ');
  const auto found = FindOperator(copy, operators);
  if (!found)
    return std::nullopt;
  const QString &op = operators.at(found->second);
  return std::array<QString, 3>{copy.left(found->first), op, copy.mid(found->first + op.size())};
}

// Only the start has to look like a number, so "50ul" passes and "ul50" gives nothing; NumberValue
// is stricter and wants the whole text.
std::optional<double> NumberText(const QString &text) {
  static const QRegularExpression start(QStringLiteral(R"(^\s*[+-]?(\d|\.\d))"));
  if (!start.match(text).hasMatch())
    return std::nullopt;
  return conv::LeadingNumber(text);
}

std::optional<double> NumberValue(const QVariant &value) {
  switch (KindOf(value)) {
  case Kind::Number: return value.toDouble();
  // True counts as -1, as in the stored numbers, so adding a ticked field to a rule lowers it by
  // one.
  case Kind::Boolean: return value.toBool() ? -1.0 : 0.0;
  case Kind::Text: {
    bool ok = false;
    const double number = QLocale::c().toDouble(value.toString().trimmed(), &ok);
    return ok ? std::optional<double>(number) : std::nullopt;
  }
  case Kind::Other: return std::nullopt;
  }
  return std::nullopt;
}

// Reads Sequence_01, Sequence_02 and so on up to the first blank or absent line; definitions after
// a gap in the numbering are not reached. A bad line is reported and passed over, and the rest
// still load.
QStringList LoadRules(SequenceRules &rules, const QString &iniFile) {
  QStringList problems;
  for (int n = 1;; ++n) {
    const QString key = QStringLiteral("Sequence_%1").arg(n, 2, 10, QChar(u'0'));
    const QString line = Read(kRules, key, iniFile);
    if (line.trimmed().isEmpty())
      break;
    const auto report = [&](const QString &why) { problems.append(key + QStringLiteral(": ") + why); };
    const QStringList fields = SplitComma(line);
    if (fields.size() < 2) {
      report(QStringLiteral("\"%1\" has no fail text after a comma.").arg(line));
      continue;
    }
    const auto parts = SplitAtOperator(fields.at(0), DefinitionOperators());
    if (!parts) {
      report(QStringLiteral("\"%1\" has no operator.").arg(fields.at(0)));
      continue;
    }
    const auto &[name, op, valueText] = *parts;
    if (name.isEmpty()) {
      report(QStringLiteral("\"%1\" names no rule.").arg(fields.at(0)));
      continue;
    }
    QVariant value;
    if (valueText.startsWith(u'@')) {
      // The text is cut by position: eight characters of key, one skipped, then three that choose
      // the bound. "@Range_01.MIN" with the line "Tips,5,200" gives 5; anything but MIN takes the
      // next piece, 200.
      const QString limitKey = valueText.mid(1, 8);
      const QStringList limit = SplitComma(Read(kRules, limitKey, iniFile));
      const int index = valueText.mid(10, 3) == QLatin1String("MIN") ? 1 : 2;
      const auto number = index < limit.size() ? NumberText(limit.at(index)) : std::nullopt;
      if (!number) {
        report(QStringLiteral("the limit %1 cannot be read as a number.").arg(valueText));
        continue;
      }
      value = *number;
    } else if (valueText.startsWith(u'$')) {
      const QString other = valueText.mid(1);
      if (other.isEmpty()) {
        report(QStringLiteral("\"%1\" names no rule after \"$\".").arg(fields.at(0)));
        continue;
      }
      // The rule referred to may be defined further down, so an entry is made for it now and
      // filled in when its own line comes.
      if (!rules.Item(other))
        rules.Add(other, QStringLiteral("="), QVariant::fromValue<qint16>(0), QString())->Placeholder = true;
      // Kept as text with its "$", so LimitOf looks up the other rule's value at each check.
      value = valueText;
    } else {
      const auto number = NumberText(valueText);
      if (!number) {
        report(QStringLiteral("the limit \"%1\" is not a number.").arg(valueText));
        continue;
      }
      value = *number;
    }
    // A rule first met as a "$" reference gets its own definition now.
    if (const auto existing = rules.Item(name); existing && existing->Placeholder) {
      existing->Operator = op;
      existing->Value = value;
      existing->FailText = fields.at(1);
      existing->Placeholder = false;
      continue;
    }
    rules.Add(name, op, value, fields.at(1));
  }
  return problems;
}

// Carries out the items of the command's line in order, each seeing what the earlier ones left.
// From an unset rule, "Vol+=250" gives 250 and a following "Vol-=50" gives 200.
QStringList RuleSet(const Fields &command, SequenceRules &rules, const QString &iniFile) {
  QStringList problems;
  const QString &line = rules.TemplateLine(command.Key, QStringLiteral("Sequence_Rule_Set"), iniFile);
  if (line.isEmpty())
    return problems;
  for (QString item : SplitComma(line)) {
    if (item.contains(u'?')) {
      const auto guarded = SplitAtOperator(item, {QStringLiteral("?")});
      const auto holds = guarded ? Condition(command, guarded->at(0)) : std::nullopt;
      // "@txtVolume>1000?Vol+=5" becomes "Vol+=5" when the condition holds; otherwise the item
      // becomes empty, finds no operator below and changes nothing.
      if (holds)
        item = *holds ? guarded->at(2) : QString();
    }
    const auto parts = SplitAtOperator(item, DefinitionOperators());
    if (!parts)
      continue;
    const auto &[target, op, valueText] = *parts;
    const auto rule = rules.Item(target);
    if (!rule || (op != QLatin1String("+=") && op != QLatin1String("-=") && op != QLatin1String("=")))
      continue;
    const auto value =
        valueText.startsWith(u'@') ? NumberValue(command.Value(valueText.mid(1))) : NumberText(valueText);
    if (!value) {
      problems.append(QStringLiteral("%1: the value %2 is not a number.").arg(item.trimmed(), valueText));
      continue;
    }
    const double current = rule->CurrentValue.isValid() ? NumberValue(rule->CurrentValue).value_or(0) : 0;
    if (op == QLatin1String("+="))
      rule->CurrentValue = current + *value;
    else if (op == QLatin1String("-="))
      rule->CurrentValue = current - *value;
    else
      rule->CurrentValue = *value;
  }
  return problems;
}

// A rule's operator states when it fails, not what is allowed: with ">" and limit 1000, a current
// value of 1200 fails and 1000 passes. The fail texts of all failing rules are joined, one to a
// line; on success the command's FailText is left as it was.
bool RuleCheck(Fields &command, SequenceRules &rules, const QString &iniFile) {
  QString line = rules.TemplateLine(command.Key, QStringLiteral("Sequence_Rule_Check"), iniFile);
  QString failText;
  // Rule names were stored without blanks, so the names looked up must lose theirs too. The line
  // is a copy, which leaves the stored template line unchanged.
  StripChr(line, u' ');
  if (!line.isEmpty()) {
    for (const QString &name : SplitComma(line)) {
      const auto rule = rules.Item(name);
      if (!rule)
        continue;
      const auto limit = LimitOf(*rule, rules);
      // A rule that no command has changed yet is checked as 0, and that 0 stays in the rule.
      if (!rule->CurrentValue.isValid())
        rule->CurrentValue = QVariant::fromValue<qint16>(0);
      const auto current = NumberValue(rule->CurrentValue);
      if (!limit || !current)
        continue;
      const QString &op = rule->Operator;
      // "+=" and "-=" are accepted in a definition but compare nothing, so such a rule never
      // fails.
      const bool fails = op == QLatin1String("+=") || op == QLatin1String("-=") ? false
                         : op == QLatin1String("<")                             ? *current < *limit
                         : op == QLatin1String(">")                             ? *current > *limit
                         : op == QLatin1String("<=")                            ? *current <= *limit
                         : op == QLatin1String(">=")                            ? *current >= *limit
                         : op == QLatin1String("=")                             ? *current == *limit
                                                                                : false;
      if (fails)
        failText += rule->FailText + QStringLiteral("\r\n");
    }
  }
  if (failText.isEmpty())
    return true;
  command.FailText = failText;
  return false;
}

} // namespace rules
