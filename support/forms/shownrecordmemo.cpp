#include "shownrecordmemo.h"

#include "fields.h"

#include <algorithm>
#include <cstring>


namespace {

// Enough alike commands for any real file; beyond it the kept outcomes
// start afresh rather than grow with a file of all different commands.
constexpr qsizetype kMostKept = 4096;
// And as many layouts of fields (commands from files of older programs).
constexpr qsizetype kMostLayouts = 64;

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
  // Writes over bytes already put, from `at`.
  template <class T> void PatchRaw(qsizetype at, const T &value) {
    std::memcpy(out_ + at, &value, sizeof value);
  }
  void PutText(const QString &text) {
    PutRaw(qint64(text.size()));
    Put(text.utf16(), text.size() * 2);
  }

private:
  QByteArray &bytes_;
  char *out_ = nullptr;
  qsizetype used_ = 0;
};

// Whether two values are the same exactly: the same type and the same bits
// or text. A value of another type is never taken for the same.
bool SameExactValue(const QVariant &a, const QVariant &b) {
  if (a.typeId() != b.typeId())
    return false;
  switch (a.typeId()) {
  case QMetaType::UnknownType: return true;
  case QMetaType::Bool: return a.toBool() == b.toBool();
  case QMetaType::Short: return a.value<qint16>() == b.value<qint16>();
  case QMetaType::Int: return a.toInt() == b.toInt();
  case QMetaType::LongLong: return a.toLongLong() == b.toLongLong();
  case QMetaType::Float: {
    const float x = a.toFloat(), y = b.toFloat();
    return std::memcmp(&x, &y, sizeof x) == 0;
  }
  case QMetaType::Double: {
    const double x = a.toDouble(), y = b.toDouble();
    return std::memcmp(&x, &y, sizeof x) == 0;
  }
  case QMetaType::QString:
    return *static_cast<const QString *>(a.constData()) == *static_cast<const QString *>(b.constData());
  default: return false;
  }
}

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

bool ShownRecordMemo::writeKey(Kept &kept, const Fields &record) {
  if (kept.layouts.size() >= kMostLayouts) {
    kept.outcomes.clear();
    kept.layouts.clear();
    kept.lastLayout = -1;
  }
  qsizetype layout = kept.lastLayout;
  {
    KeyWriter out(scratch_);
    out.PutRaw(qint64(0)); // the layout's number, once known
    const QList<QString> *names = layout >= 0 ? &kept.layouts.at(layout) : nullptr;
    bool same = names && names->size() == record.Count();
    const int count = record.Count();
    for (int position = 1; position <= count; ++position) {
      const Field &field = record.At(position);
      if (same) {
        // Most names are the very same shared text.
        const QString &name = names->at(position - 1);
        const QString &key = field.Key;
        same = (name.constData() == key.constData() && name.size() == key.size()) || name == key;
      }
      if (!WriteExactValue(out, field.Value))
        return false;
    }
    if (!same) {
      QList<QString> mine;
      mine.reserve(record.Count());
      for (const auto &field : record)
        mine.append(field->Key.text());
      layout = kept.layouts.indexOf(mine);
      if (layout < 0) {
        layout = kept.layouts.size();
        kept.layouts.append(std::move(mine));
      }
      kept.lastLayout = layout;
    }
    out.PatchRaw(0, qint64(layout));
  }
  return true;
}

void ShownRecordMemo::Apply(Fields &record, const std::function<void()> &show) {
  Kept &kept = *kept_.Get([] { return std::make_shared<Kept>(); });
  if (!writeKey(kept, record)) {
    show();
    return;
  }
  // Looked up in place; copied only when kept.
  if (const auto found = kept.outcomes.constFind(QByteArray::fromRawData(scratch_.constData(), scratch_.size()));
      found != kept.outcomes.cend()) {
    // The key holds every stored value exactly, so only the values showing
    // changed need setting.
    for (const auto &[position, value] : found->values)
      record.Item(position)->Value = value;
    record.Text = found->text;
    record.Changed = found->changed;
    return;
  }
  const QByteArray stored(scratch_.constData(), scratch_.size());
  const Flags before = FlagsOf(record);
  QList<QVariant> storedValues;
  storedValues.reserve(record.Count());
  for (const auto &field : record)
    storedValues.append(field->Value);
  show();
  if (!(FlagsOf(record) == before))
    return;
  Outcome outcome;
  int position = 0;
  for (const auto &field : record) {
    ++position;
    if (!SameExactValue(field->Value, storedValues.at(position - 1)))
      outcome.values.append({position, field->Value});
  }
  outcome.text = record.Text;
  outcome.changed = record.Changed;
  if (kept.outcomes.size() >= kMostKept)
    kept.outcomes.clear();
  kept.outcomes.insert(stored, std::move(outcome));
}
