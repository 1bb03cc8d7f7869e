#include "shownrecordmemo.h"

#include "fields.h"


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

template <class T> void AppendRaw(QByteArray &bytes, const T &value) {
  bytes.append(reinterpret_cast<const char *>(&value), sizeof value);
}

void AppendText(QByteArray &bytes, const QString &text) {
  AppendRaw(bytes, qint64(text.size()));
  bytes.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
}

} // namespace

QByteArray RecordValuesKey(const Fields &record) {
  QByteArray bytes;
  bytes.reserve(record.Count() * 64);
  for (const auto &field : record) {
    const QVariant &value = field->Value;
    AppendText(bytes, field->Key);
    const int type = value.typeId();
    AppendRaw(bytes, qint32(type));
    // The common types by their exact bits; others by their exact text.
    switch (type) {
    case QMetaType::UnknownType: break;
    case QMetaType::Bool: bytes.append(value.toBool() ? '1' : '0'); break;
    case QMetaType::Short: AppendRaw(bytes, value.value<qint16>()); break;
    case QMetaType::Int: AppendRaw(bytes, value.toInt()); break;
    case QMetaType::LongLong: AppendRaw(bytes, value.toLongLong()); break;
    case QMetaType::Float: AppendRaw(bytes, value.toFloat()); break;
    case QMetaType::Double: AppendRaw(bytes, value.toDouble()); break;
    case QMetaType::QString: AppendText(bytes, *static_cast<const QString *>(value.constData())); break;
    default:
      if (!value.canConvert<QString>())
        return {};
      AppendText(bytes, value.toString());
      break;
    }
  }
  return bytes;
}

void ShownRecordMemo::Apply(Fields &record, const std::function<void()> &show) {
  Kept &kept = *kept_.Get([] { return std::make_shared<Kept>(); });
  const QByteArray stored = RecordValuesKey(record);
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
