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
  // Writes from `from` on (the bytes before it stay).
  explicit KeyWriter(QByteArray &bytes, qsizetype from = 0) : bytes_(bytes), used_(from) {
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
  template <class T> void PatchRaw(qsizetype at, const T &value) { std::memcpy(out_ + at, &value, sizeof value); }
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

bool AppendRecordValuesKey(const Fields &record, QByteArray &bytes, const Field *leftOut) {
  KeyWriter out(bytes, bytes.size());
  for (const Field &field : record.ReadOnly()) {
    out.PutText(field.Key);
    if (&field != leftOut && !WriteExactValue(out, field.Value))
      return false;
  }
  return true;
}

bool WriteRecordValuesKey(const Fields &record, QByteArray &bytes) {
  bytes.resize(0);
  return AppendRecordValuesKey(record, bytes, nullptr);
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
    kept.recent.clear(); // they name their layouts
    kept.lastRecent = -1;
    kept.replaced = 0;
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
      for (const Field &field : record.ReadOnly())
        mine.append(field.Key.text());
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

namespace {
// Stored values of the record, in order.
QList<QVariant> ValuesOf(const Fields &record) {
  QList<QVariant> values;
  const int count = record.Count();
  values.reserve(count);
  for (int position = 1; position <= count; ++position)
    values.append(record.At(position).Value);
  return values;
}

// As many recent records as a file mostly alternates between.
constexpr qsizetype kMostRecent = 8;
} // namespace

bool ShownRecordMemo::sameAsRecent(const Kept &kept, Recent &recent, const Fields &record) {
  const int count = record.Count();
  if (recent.values.size() != count || recent.layout < 0 || recent.layout >= kept.layouts.size() ||
      kept.layouts.at(recent.layout).size() != count)
    return false;
  const QString *names = kept.layouts.at(recent.layout).constData();
  QVariant *values = recent.values.data();
  for (int position = 1; position <= count; ++position) {
    const Field &field = record.At(position);
    const QString &name = names[position - 1];
    const QString &key = field.Key;
    if (!((name.constData() == key.constData() && name.size() == key.size()) || name == key))
      return false;
    QVariant &value = values[position - 1];
    if (std::memcmp(static_cast<const void *>(&value), static_cast<const void *>(&field.Value), sizeof(QVariant)) == 0)
      continue;
    if (!SameExactValue(field.Value, value))
      return false;
    // The same value read anew (from another file, say): the records after
    // this one mostly hold copies of it, found alike by their bits alone.
    value = field.Value;
  }
  return true;
}

const ShownRecordMemo::Outcome *ShownRecordMemo::recentOutcome(Kept &kept, const Fields &record) {
  if (!kept.recentLooks.Looks())
    return nullptr;
  const Outcome *outcome = matchRecent(kept, record);
  kept.recentLooks.Found(outcome != nullptr);
  return outcome;
}

const ShownRecordMemo::Outcome *ShownRecordMemo::matchRecent(Kept &kept, const Fields &record) {
  const qsizetype predicted = kept.lastRecent >= 0 ? kept.recent.at(kept.lastRecent).next : -1;
  if (predicted >= 0 && sameAsRecent(kept, kept.recent[predicted], record)) {
    kept.lastRecent = predicted;
    return &kept.recent.at(predicted).outcome;
  }
  for (qsizetype i = 0; i < kept.recent.size(); ++i)
    if (i != predicted && sameAsRecent(kept, kept.recent[i], record)) {
      followed(kept, i);
      return &kept.recent.at(i).outcome;
    }
  return nullptr;
}

void ShownRecordMemo::followed(Kept &kept, qsizetype at) {
  if (kept.lastRecent >= 0)
    kept.recent[kept.lastRecent].next = at;
  kept.lastRecent = at;
}

void ShownRecordMemo::keepRecent(Kept &kept, qsizetype layout, QList<QVariant> values, const Outcome &outcome) {
  Recent recent;
  recent.layout = layout;
  recent.values = std::move(values);
  recent.outcome = outcome;
  qsizetype at = kept.recent.size();
  if (at < kMostRecent) {
    kept.recent.append(std::move(recent));
  } else {
    at = kept.replaced;
    kept.replaced = (kept.replaced + 1) % kMostRecent;
    kept.recent[at] = std::move(recent);
  }
  followed(kept, at);
}

void ShownRecordMemo::applyOutcome(Fields &record, const Outcome &outcome) {
  // The outcome's record held every stored value exactly as this one does,
  // so only the values showing changed need setting.
  for (const auto &[position, value] : outcome.values)
    record.Item(position)->Value = value;
  record.Text = outcome.text;
  record.Changed = outcome.changed;
}

void ShownRecordMemo::Apply(Fields &record, const std::function<void()> &show) {
  Kept &kept = *kept_.Get([] { return std::make_shared<Kept>(); });
  if (const Outcome *recent = recentOutcome(kept, record)) {
    applyOutcome(record, *recent);
    return;
  }
  if (!writeKey(kept, record)) {
    show();
    return;
  }
  // Looked up in place; copied only when kept.
  if (const auto found = kept.outcomes.constFind(QByteArray::fromRawData(scratch_.constData(), scratch_.size()));
      found != kept.outcomes.cend()) {
    // Not made a recent one: a file that goes over more sets of values
    // than are kept recent (positions, labware, quadrants varying) would
    // only push them out in turn, each at the cost of a copy.
    applyOutcome(record, *found);
    return;
  }
  const QByteArray stored(scratch_.constData(), scratch_.size());
  const qsizetype layout = kept.lastLayout;
  const Flags before = FlagsOf(record);
  QList<QVariant> storedValues = ValuesOf(record);
  show();
  if (!(FlagsOf(record) == before))
    return;
  Outcome outcome;
  int position = 0;
  for (const Field &field : record.ReadOnly()) {
    ++position;
    if (!SameExactValue(field.Value, storedValues.at(position - 1)))
      outcome.values.append({position, field.Value});
  }
  outcome.text = record.Text;
  outcome.changed = record.Changed;
  keepRecent(kept, layout, std::move(storedValues), outcome);
  if (kept.outcomes.size() >= kMostKept)
    kept.outcomes.clear();
  kept.outcomes.insert(stored, std::move(outcome));
}
