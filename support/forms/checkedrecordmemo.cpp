#include "checkedrecordmemo.h"

#include "fields.h"
#include "shownrecordmemo.h"

namespace {

// Enough distinct commands for any real file; beyond it the kept outcomes
// start afresh rather than grow with a file of all different commands.
constexpr qsizetype kMostKept = 4096;

// What a check may read of a record: its values, its text and the validity
// it starts from. Empty when a value has no exact text.
QByteArray CheckedState(const Fields &record) {
  QByteArray state = RecordValuesKey(record);
  if (state.isEmpty() && record.Count() > 0)
    return {};
  state.append(record.Valid ? '1' : '0');
  state.append(reinterpret_cast<const char *>(record.Text.utf16()), record.Text.size() * 2);
  state.append('\0');
  state.append(reinterpret_cast<const char *>(record.FailText.utf16()), record.FailText.size() * 2);
  return state;
}

} // namespace

bool CheckedRecordMemo::Check(Fields &record, const std::function<bool()> &check) {
  Kept &kept = *kept_.Get([] { return std::make_shared<Kept>(); });
  const QByteArray before = CheckedState(record);
  if (before.isEmpty())
    return check();
  if (const auto found = kept.constFind(before); found != kept.cend()) {
    record.Valid = found->valid;
    record.FailText = found->failText;
    return found->result;
  }
  const QByteArray values = RecordValuesKey(record);
  const QString text = record.Text;
  const bool selected = record.Selected;
  const bool changed = record.Changed;
  const bool result = check();
  if (RecordValuesKey(record) != values || record.Text != text || record.Selected != selected ||
      record.Changed != changed)
    return result;
  if (kept.size() >= kMostKept)
    kept.clear();
  kept.insert(before, Outcome{result, record.Valid, record.FailText});
  return result;
}
