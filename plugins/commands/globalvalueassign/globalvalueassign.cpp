/*
 * Creates the record of an assignment and carries it out on a command list. AddRecordFields gives
 * a record its fields, and Execute later reads them back under the same keys. Execute first lets
 * ConditionHolds decide, then changes the target global value, the linked field of the parent, or
 * both. One call does either the before or the after pass; HIDDEN:PreAssign in the record says
 * which, and Execute reads that flag without changing it.
 */
#include "globalvalueassign.h"

#include "cmdfields.h"
#include "conversions.h"
#include "fields.h"
#include "globalvaluekit.h"
#include "runstate.h"

#include <utility>

namespace globalvalueassign {

using globalvalues::GlobalValueRecord;
using globalvalues::TypedValue;

namespace {
const QString kValueType = QStringLiteral("cboValueType");
const QString kCurrentValue = runstate::key::CurrentValue;
} // namespace

void AddRecordFields(Fields &record, const NewAssignment &values, const Captions &captions) {
  const std::pair<QString, QVariant> fields[] = {
      {kParent, record.ParentKey},
      {kGlobalValue, values.GlobalValue},
      {kCaption, values.Caption},
      {kLinkToField, true},
      {kField, QString()},
      {kFieldIndex, QVariant::fromValue<qint16>(0)},
      {kComments, QString()},
      {kAlways, values.Always},
      {kIf, values.If},
      {kIfWhen, QString()},
      {kIfOperand, values.IfOperand},
      {kIfValue, QString()},
      {kUpdateField, true},
      {kBefore, false},
      {kAfter, false},
      {kValueCurrent, values.ValueCurrent},
      {kValueFixed, values.ValueFixed},
      {kFixedValue, QString()},
      {kValueCalculate, values.ValueCalculate},
      {kCalculation, QString()},
      {kPreAssign, true},
  };
  for (const auto &[key, value] : fields)
    record.Add(value, key);
  // Pairs by position with the first 20 entries of `fields`, so a field added or moved there needs
  // the same change here. The last field, kPreAssign, gets no caption.
  const QString captionOf[] = {
      QStringLiteral("Parent"), captions.GlobalValue,     captions.Conditional,
      captions.LinkToField,     captions.AssociatedField, QStringLiteral("FieldIndex"),
      captions.Comments,        captions.Always,          captions.Conditional,
      captions.OnlyWhen,        captions.OnlyWhen,        captions.OnlyWhen,
      captions.UpdateField,     captions.Before,          captions.After,
      captions.CurrentValue,    captions.FixedValue,      captions.Value,
      captions.Calculate,       captions.Value,
  };
  for (int i = 0; i < int(std::size(captionOf)); ++i)
    if (const auto field = record.Item(fields[i].first))
      field->Caption = captionOf[i];
  record.Text = BuildCommandText(captions.Title, QString(), values.Caption);
}

QString BuildCommandText(const QString &title, const QString &comments, const QString &caption) {
  QString shown = caption;
  // A comment of exactly 40 characters is shown whole; one of 41 becomes its first 40 plus "...",
  // 43 in all.
  if (!comments.isEmpty())
    shown = comments.size() > 40 ? comments.left(40) + QStringLiteral("...") : comments;
  return title + QStringLiteral(" : ") + shown;
}

QString ConditionOperator(const QString &entry) { return entry.left(2).trimmed(); }

namespace {
QString Text(const Fields &record, const QString &key) { return record.Value(key).toString(); }
bool Flag(const Fields &record, const QString &key) { return runstate::FieldIsTrue(&record, key); }

// The value of a global value converted to `type`; empty when the record is
// missing or the value does not convert.
QVariant Side(const CmdFields &list, const QString &name, const QString &type) {
  const auto record = GlobalValueRecord(list, name);
  if (!record)
    return {};
  return TypedValue(type, globalvalues::CurrentValue(*record)).value_or(QVariant());
}
} // namespace

bool ConditionHolds(const CmdFields &list, const Fields &entry) {
  if (Flag(entry, kAlways))
    return true;
  const QString whenName = Text(entry, kIfWhen);
  const QString valueName = Text(entry, kIfValue);
  const auto when = GlobalValueRecord(list, whenName);
  // The left global value's type decides the comparison: a right side given by name is converted
  // to it as well, while a number stays a double.
  const QString type = when ? Text(*when, kValueType) : QString();
  const QVariant left = Side(list, whenName, type);
  const double number = conv::LeadingNumber(valueName);
  // A right side that begins with a number above 0 is that number; anything
  // else names a global value (so -3 or 0 are names, and 2X reads as 2).
  const QVariant right = number > 0 ? QVariant(number) : Side(list, valueName, type);
  return globalvalues::Compare(left, ConditionOperator(Text(entry, kIfOperand)), right);
}

namespace {
// The global value's current value becomes `value` converted to its type
// (the type is the target's: without a target there is nothing to convert by).
void AssignTyped(Fields *target, const QString &type, const QVariant &value) {
  if (!target)
    return;
  // A value that does not convert leaves the old current value in place.
  if (const auto typed = TypedValue(type, value))
    target->SetValue(kCurrentValue, *typed);
}

// Writes a field of the parent, converted to the global value's type rather than any type of the
// field's own.
void WriteTyped(Field *field, const QString &type, const QVariant &value) {
  if (!field)
    return;
  if (const auto typed = TypedValue(type, value))
    field->Value = *typed;
}
} // namespace

QString Execute(CmdFields &list, const QString &sKey) {
  // EndPassWithoutQueries is called only while Query reports a query pass. If it answers Main, the
  // assignment goes on within this same call.
  if (runstate::Query(list) && runstate::EndPassWithoutQueries(list) != runstate::Pass::Main)
    return {};
  const auto entry = list.Item(sKey);
  if (!entry)
    return {};
  // A missing parent only rules out the linked field; a fixed value or a calculation still reaches
  // the global value.
  const auto parent = list.Item(Text(*entry, kParent));
  if (!ConditionHolds(list, *entry))
    return {};
  const bool before = Flag(*entry, kBefore);
  const bool after = Flag(*entry, kAfter);
  const bool link = Flag(*entry, kLinkToField);
  const bool writeBack = Flag(*entry, kUpdateField) && link;
  const auto target = GlobalValueRecord(list, Text(*entry, kGlobalValue));
  const QString type = target ? Text(*target, kValueType) : QString();
  const auto index = conv::ToInt32(conv::LeadingNumber(entry->Value(kFieldIndex).toString()));
  // Positions count from 1, so the index 0 of a new record means no field.
  const auto field = parent && index && *index >= 1 ? parent->Item(*index) : nullptr;
  const bool prePass = Flag(*entry, kPreAssign);

  if (Flag(*entry, kValueCurrent)) {
    if (prePass) {
      // The global value is set before the field is written back. With both switched on, the field
      // gets its own value back, converted to the global value's type.
      if (before && link && field)
        AssignTyped(target.get(), type, field->Value);
      if (writeBack && target)
        WriteTyped(field.get(), type, globalvalues::CurrentValue(*target));
    } else if (after && link && field) {
      AssignTyped(target.get(), type, field->Value);
    }
  } else if (Flag(*entry, kValueFixed)) {
    const QString fixed = Text(*entry, kFixedValue);
    if (prePass) {
      if (before)
        AssignTyped(target.get(), type, fixed);
      // Does not depend on `before`: the field can receive the fixed value while the global value
      // keeps its own.
      if (writeBack && target)
        WriteTyped(field.get(), type, fixed);
    } else if (after) {
      AssignTyped(target.get(), type, fixed);
    }
  } else {
    // Starts from the target's current value, so a pass that does not calculate writes that value
    // to the field; without a numeric one it writes 0.
    float result = 0.0f;
    if (target)
      if (const auto current = TypedValue(globalvalues::kNumeric, globalvalues::CurrentValue(*target)))
        result = current->toFloat();
    // With both boxes ticked each pass calculates anew: adding 1 to a target at 4 gives 5 in the
    // before pass and 6 in the after pass.
    const bool calculate = prePass ? before : after;
    if (calculate) {
      result = globalvalues::CalculateValue(Text(*entry, kCalculation), list).Result;
      if (target)
        target->SetValue(kCurrentValue, result);
    }
    if (prePass && writeBack && field)
      field->Value = result;
  }
  return {};
}

} // namespace globalvalueassign
