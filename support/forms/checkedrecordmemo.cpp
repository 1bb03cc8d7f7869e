#include "checkedrecordmemo.h"

#include "fields.h"
#include "sameowner.h"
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

bool CheckedRecordMemo::takeLast(Fields &record, const std::shared_ptr<Kept> &kept, bool &result) {
  const std::weak_ptr<const void> fields = record.SharedFieldsToken();
  if (fields.expired())
    return false;
  const Last *last = recent_.Find([&](const Last &l) {
    return SameOwner(l.fields, fields) && SameOwner(l.kept, kept) && l.count == record.Count() &&
           l.valid == record.Valid && l.text == record.Text && l.failText == record.FailText;
  });
  if (!last)
    return false;
  record.Valid = last->outcome.valid;
  record.FailText = last->outcome.failText;
  result = last->outcome.result;
  return true;
}

void CheckedRecordMemo::noteLast(const Fields &record, const std::shared_ptr<Kept> &kept, bool validBefore,
                                 const QString &failTextBefore, const Outcome &outcome) {
  const std::weak_ptr<const void> fields = record.SharedFieldsToken();
  if (fields.expired())
    return;
  // A record of those fields met before with another start takes its place.
  recent_.Put(Last{fields, kept, record.Count(), validBefore, record.Text, failTextBefore, outcome},
              [&](const Last &l) { return SameOwner(l.fields, fields); });
}

bool CheckedRecordMemo::Check(Fields &record, const std::function<bool()> &check) {
  const std::shared_ptr<Kept> keptShare = kept_.Get([] { return std::make_shared<Kept>(); });
  Kept &kept = *keptShare;
  bool taken = false;
  if (takeLast(record, keptShare, taken))
    return taken;
  qsizetype valuesSize = 0;
  if (!WriteCheckedState(record, scratch_, valuesSize))
    return check();
  // Looked up in place: most commands of a long sequence find their outcome.
  if (const auto found = kept.constFind(QByteArray::fromRawData(scratch_.constData(), scratch_.size()));
      found != kept.cend()) {
    const Outcome outcome = *found;
    const bool validBefore = record.Valid;
    const QString failTextBefore = record.FailText;
    record.Valid = outcome.valid;
    record.FailText = outcome.failText;
    noteLast(record, keptShare, validBefore, failTextBefore, outcome);
    return outcome.result;
  }
  const QByteArray before(scratch_.constData(), scratch_.size());
  const QString text = record.Text;
  const bool selected = record.Selected;
  const bool changed = record.Changed;
  const bool validBefore = record.Valid;
  const QString failTextBefore = record.FailText;
  const bool result = check();
  // A check that changed more than the validity and the failure text is
  // not kept. (The check may have used the scratch buffer itself.)
  if (!WriteRecordValuesKey(record, scratch_) || scratch_.size() != valuesSize ||
      std::memcmp(scratch_.constData(), before.constData(), size_t(valuesSize)) != 0 || record.Text != text ||
      record.Selected != selected || record.Changed != changed)
    return result;
  if (kept.size() >= kMostKept)
    kept.clear();
  const Outcome outcome{result, record.Valid, record.FailText};
  kept.insert(before, outcome);
  noteLast(record, keptShare, validBefore, failTextBefore, outcome);
  return result;
}
