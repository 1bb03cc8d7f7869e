#include "checkedrecordmemo.h"

#include "fields.h"
#include "shownrecordmemo.h"

#include <cstring>

namespace {

// Enough distinct commands for any real file; beyond it the kept outcomes
// start afresh rather than grow with a file of all different commands.
constexpr qsizetype kMostKept = 4096;

void AppendText(QByteArray &bytes, const QString &text) {
  bytes.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
}

// What a check may read of a record, written over `state`: its values, its
// text and the validity it starts from. False when a value has no exact
// text. The values come first, `valuesSize` bytes of them.
bool WriteCheckedState(const Fields &record, QByteArray &state, qsizetype &valuesSize) {
  if (!WriteRecordValuesKey(record, state) || (state.isEmpty() && record.Count() > 0))
    return false;
  valuesSize = state.size();
  state.append(record.Valid ? '1' : '0');
  AppendText(state, record.Text);
  state.append('\0');
  AppendText(state, record.FailText);
  return true;
}

} // namespace

bool CheckedRecordMemo::Check(Fields &record, const std::function<bool()> &check) {
  Kept &kept = *kept_.Get([] { return std::make_shared<Kept>(); });
  qsizetype valuesSize = 0;
  if (!WriteCheckedState(record, scratch_, valuesSize))
    return check();
  // Looked up in place: most commands of a long sequence find their outcome.
  if (const auto found = kept.constFind(QByteArray::fromRawData(scratch_.constData(), scratch_.size()));
      found != kept.cend()) {
    record.Valid = found->valid;
    record.FailText = found->failText;
    return found->result;
  }
  const QByteArray before(scratch_.constData(), scratch_.size());
  const QString text = record.Text;
  const bool selected = record.Selected;
  const bool changed = record.Changed;
  const bool result = check();
  // A check that changed more than the validity and the failure text is
  // not kept. (The check may have used the scratch buffer itself.)
  if (!WriteRecordValuesKey(record, scratch_) || scratch_.size() != valuesSize ||
      std::memcmp(scratch_.constData(), before.constData(), size_t(valuesSize)) != 0 || record.Text != text ||
      record.Selected != selected || record.Changed != changed)
    return result;
  if (kept.size() >= kMostKept)
    kept.clear();
  kept.insert(before, Outcome{result, record.Valid, record.FailText});
  return result;
}
