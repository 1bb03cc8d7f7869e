#include "shownrecordmemo.h"

#include "fields.h"

#include <algorithm>
#include <cstring>


namespace {

// Enough alike commands for any real file; beyond it the kept outcomes
// start afresh rather than grow with a file of all different commands.
constexpr qsizetype kMostKept = 4096;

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

// Writes bytes into a buffer that keeps its capacity from record to record:
// keys are built for every command of a long sequence, mostly to be looked
// up and dropped.
class KeyWriter {
public:
  explicit KeyWriter(QByteArray &bytes) : bytes_(bytes) {
    if (bytes_.size() < bytes_.capacity())
      bytes_.resize(bytes_.capacity());
    out_ = bytes_.data();
  }
  ~KeyWriter() { bytes_.resize(used_); }
  KeyWriter(const KeyWriter &) = delete;
  KeyWriter &operator=(const KeyWriter &) = delete;

  void Put(const void *data, qsizetype size) {
    if (size <= 0)
      return;
    if (used_ + size > bytes_.size()) {
      bytes_.resize(std::max(used_ + size, bytes_.size() * 2 + 1024));
      out_ = bytes_.data();
    }
    std::memcpy(out_ + used_, data, size_t(size));
    used_ += size;
  }
  template <class T> void PutRaw(const T &value) { Put(&value, sizeof value); }
  void PutText(const QString &text) {
    PutRaw(qint64(text.size()));
    Put(text.utf16(), text.size() * 2);
  }

private:
  QByteArray &bytes_;
  char *out_ = nullptr;
  qsizetype used_ = 0;
};

} // namespace

bool WriteRecordValuesKey(const Fields &record, QByteArray &bytes) {
  KeyWriter out(bytes);
  for (const auto &field : record) {
    out.PutText(field->Key);
    if (!WriteExactValue(out, field->Value))
      return false;
  }
  return true;
}

QByteArray RecordValuesKey(const Fields &record) {
  QByteArray bytes;
  if (!WriteRecordValuesKey(record, bytes))
    return {};
  return bytes;
}

void ShownRecordMemo::Apply(Fields &record, const std::function<void()> &show) {
  Kept &kept = *kept_.Get([] { return std::make_shared<Kept>(); });
  if (!WriteRecordValuesKey(record, scratch_) || (scratch_.isEmpty() && record.Count() > 0)) {
    show();
    return;
  }
  // Looked up in place; copied only when kept.
  if (const auto found = kept.constFind(QByteArray::fromRawData(scratch_.constData(), scratch_.size()));
      found != kept.cend()) {
    int i = 0;
    for (const auto &field : record)
      field->Value = found->values.at(i++);
    record.Text = found->text;
    record.Changed = found->changed;
    return;
  }
  const QByteArray stored(scratch_.constData(), scratch_.size());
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
