#include "shownrecordmemo.h"

#include "fields.h"

#include <QDataStream>
#include <QIODevice>

namespace {

// Enough alike commands for any real file; beyond it the kept outcomes
// start afresh rather than grow with a file of all different commands.
constexpr qsizetype kMostKept = 4096;

// The record's stored values, exactly (each field's name, type and text);
// empty when a value has no exact text.
QByteArray StoredValues(const Fields &record) {
  QByteArray bytes;
  QDataStream out(&bytes, QIODevice::WriteOnly);
  for (const auto &field : record) {
    const QVariant &value = field->Value;
    if (value.isValid() && !value.canConvert<QString>())
      return {};
    out << field->Key << qint32(value.typeId()) << value.toString();
  }
  return bytes;
}

// What the record's flags and text other than the outcome are: showing a
// command must leave them as they were for its outcome to be kept.
struct Flags {
  bool selected;
  bool valid;
  QString failText;
  int count;
  bool operator==(const Flags &) const = default;
};
Flags FlagsOf(const Fields &record) { return {record.Selected, record.Valid, record.FailText, record.Count()}; }

} // namespace

void ShownRecordMemo::Apply(Fields &record, const std::function<void()> &show) {
  Kept &kept = *kept_.Get([] { return std::make_shared<Kept>(); });
  const QByteArray stored = StoredValues(record);
  if (stored.isEmpty() && record.Count() > 0) {
    show();
    return;
  }
  if (const auto found = kept.constFind(stored); found != kept.cend()) {
    int i = 0;
    for (const auto &field : record)
      field->Value = found->values.at(i++);
    record.Text = found->text;
    record.Changed = found->changed;
    return;
  }
  const Flags before = FlagsOf(record);
  show();
  if (!(FlagsOf(record) == before))
    return;
  Outcome outcome;
  outcome.values.reserve(record.Count());
  for (const auto &field : record)
    outcome.values.append(field->Value);
  outcome.text = record.Text;
  outcome.changed = record.Changed;
  if (kept.size() >= kMostKept)
    kept.clear();
  kept.insert(stored, std::move(outcome));
}
