// Reading sequence files of the older, non-XML format.
#include "oldsequencereader.h"

#include "cmdfields.h"
#include "cmdtemplates.h"
#include "conversions.h"
#include "icmd.h"
#include "icmdform.h"
#include "passwordcodec.h"
#include "sequencefile.h"

#include <QDateTime>
#include <QFile>
#include <QSet>
#include <QtEndian>
#include <cmath>
#include <cstring>
#include <vector>

namespace sequencefile {

namespace {

// Reads the items of the format from the file's bytes; every read fails at
// the end of the data instead of returning part of an item.
class ItemReader final {
public:
  explicit ItemReader(const QByteArray &data) : data_(data) {}

  qsizetype Position() const { return pos_; }
  bool AtEnd() const { return pos_ >= data_.size(); }

  std::optional<QString> Text() {
    const auto length = Int16();
    if (!length || *length < 0 || data_.size() - pos_ < *length)
      return std::nullopt;
    const QString text = FromCodePage(data_.mid(pos_, *length));
    pos_ += *length;
    return text;
  }
  std::optional<qint16> Int16() { return fixed<qint16>(); }
  std::optional<qint32> Int32() { return fixed<qint32>(); }
  std::optional<double> Double() {
    const auto bits = fixed<quint64>();
    if (!bits)
      return std::nullopt;
    double value;
    std::memcpy(&value, &*bits, sizeof value);
    return value;
  }
  std::optional<float> Single() {
    const auto bits = fixed<quint32>();
    if (!bits)
      return std::nullopt;
    float value;
    std::memcpy(&value, &*bits, sizeof value);
    return value;
  }

private:
  template <typename T> std::optional<T> fixed() {
    if (data_.size() - pos_ < qsizetype(sizeof(T)))
      return std::nullopt;
    const T value = qFromLittleEndian<T>(data_.constData() + pos_);
    pos_ += sizeof(T);
    return value;
  }

  const QByteArray &data_;
  qsizetype pos_ = 0;
};

// An OLE Automation date: days since 30 December 1899; the fraction is the
// time of day, counted forward also for days before that date.
std::optional<QDateTime> oleDate(double days) {
  if (!std::isfinite(days) || std::fabs(days) > 3.0e6)
    return std::nullopt;
  const double whole = std::trunc(days);
  const qint64 ms = qint64(std::llround(std::fabs(days - whole) * 86400000.0));
  const QDate date = QDate(1899, 12, 30).addDays(qint64(whole));
  if (!date.isValid())
    return std::nullopt;
  return QDateTime(date, QTime(0, 0)).addMSecs(ms);
}

// One item of the type of `value` (the default the command's form gave the
// field). A value of another type takes no bytes and gives an empty value;
// nothing when the file ends inside the item.
std::optional<QVariant> ReadTypedValue(ItemReader &in, const QVariant &value) {
  switch (value.typeId()) {
  case QMetaType::QString:
    if (const auto t = in.Text())
      return QVariant(*t);
    return std::nullopt;
  case QMetaType::Short:
    if (const auto v = in.Int16())
      return QVariant::fromValue<qint16>(*v);
    return std::nullopt;
  case QMetaType::Int:
    if (const auto v = in.Int32())
      return QVariant::fromValue<qint32>(*v);
    return std::nullopt;
  case QMetaType::Bool:
    if (const auto v = in.Int16())
      return QVariant(*v != 0);
    return std::nullopt;
  case QMetaType::Double:
    if (const auto v = in.Double())
      return QVariant(*v);
    return std::nullopt;
  case QMetaType::Float:
    if (const auto v = in.Single())
      return QVariant::fromValue<float>(*v);
    return std::nullopt;
  case QMetaType::QDate:
  case QMetaType::QDateTime:
  case QMetaType::QTime: {
    const auto days = in.Double();
    if (!days)
      return std::nullopt;
    const auto dt = oleDate(*days);
    if (!dt)
      return value; // not a date: the field keeps its default
    if (value.typeId() == QMetaType::QDate)
      return QVariant(dt->date());
    if (value.typeId() == QMetaType::QTime)
      return QVariant(dt->time());
    return QVariant(*dt);
  }
  default: return QVariant();
  }
}

struct LegacyRecord {
  QString parentKey;
  QString key;
  std::shared_ptr<ICmdForm> form;
  bool selected = false;
  std::vector<std::pair<QString, QVariant>> values;
};

QString endsEarly(const QString &path) {
  return QStringLiteral("The sequence file \"%1\" is damaged: it ends early.").arg(path);
}

} // namespace

bool ReadLegacySequenceFile(CmdFields &doc, CmdTemplates *templates, const QString &path, FileProgress &progress,
                            QString &error, QStringList &warnings) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    error = QStringLiteral("The file \"%1\" could not be opened: %2").arg(path, file.errorString());
    return false;
  }
  const QByteArray data = file.readAll();
  file.close();
  progress.SetMax(data.size());
  ItemReader in(data);

  // The header.
  std::optional<QString> texts[6];
  for (auto &t : texts)
    if (!(t = in.Text()))
      break;
  const auto editLock = texts[5] ? in.Int16() : std::nullopt;
  const auto runLock = editLock ? in.Int16() : std::nullopt;
  const auto password = runLock ? in.Text() : std::nullopt;
  if (!password || *texts[0] != u"Orbelle") {
    error = endsEarly(path);
    return false;
  }

  // The records. Their layout is the field list the command's form makes, so
  // each is laid out in a scratch document first; the real one is filled
  // only once the whole file has been read.
  std::vector<LegacyRecord> records;
  CmdFields scratch;
  while (!in.AtEnd()) {
    LegacyRecord r;
    const auto parentKey = in.Text();
    const auto key = parentKey ? in.Text() : std::nullopt;
    if (!key) {
      error = endsEarly(path);
      return false;
    }
    r.parentKey = *parentKey;
    r.key = *key;
    const qsizetype dot = r.key.indexOf(u'.');
    if (dot < 0) {
      error =
          QStringLiteral("The sequence file \"%1\" is damaged: the command key \"%2\" has no number.").arg(path, r.key);
      return false;
    }
    const QString templateKey = r.key.left(dot);
    const auto cmd = templates ? templates->Item(templateKey) : nullptr;
    r.form = cmd ? cmd->Form() : nullptr;
    if (!r.form) {
      error = QStringLiteral("The sequence file \"%1\" uses the command \"%2\", which is not installed.")
                  .arg(path, templateKey);
      return false;
    }
    const auto selected = in.Int16();
    if (!selected) {
      error = endsEarly(path);
      return false;
    }
    r.selected = *selected != 0;
    scratch.Remove(r.key);
    const auto layout = scratch.AddFields(r.form.get(), r.parentKey, r.key);
    for (const auto &field : *layout) {
      if (field->PostXML)
        continue;
      const auto value = ReadTypedValue(in, field->Value);
      if (!value) {
        error = endsEarly(path);
        return false;
      }
      r.values.emplace_back(field->Key, *value);
    }
    scratch.Remove(r.key);
    records.push_back(std::move(r));
    progress.SetValue(in.Position());
  }

  // The whole file is read: fill the document.
  ::FileInfo &info = doc.FileInfo();
  info.Description = *texts[3];
  const auto runDate = ParseRunDate(*texts[4]);
  info.LastRunDate = runDate ? RunDateText(*runDate) : *texts[4];
  info.LastRunDuration = *texts[5];
  info.EditLock = *editLock;
  info.RunLock = *runLock;
  // The older format held the password in clear text.
  info.Password = LockPassword::FromClearText(doc.Codec().Decode(*password));
  if (info.EditLock == 0 && info.RunLock == 0)
    info.Password.Clear();
  // A record is kept when its parent is in the document or was kept before
  // it (the file holds parents first); a key the document already holds
  // adds nothing, except the main sequence and the document's own sections.
  QSet<QString> kept;
  for (const LegacyRecord &r : records) {
    const QString folded = KeyedList<Fields>::fold(r.key);
    const auto existing = doc.Item(r.key);
    if (existing && r.key != u"MAINSEQUENCE.1" &&
        (kept.contains(folded) || !r.parentKey.isEmpty() || !existing->ParentKey.isEmpty())) {
      warnings.append(
          QStringLiteral("The command \"%1\" was left out: the file holds its key a second time.").arg(r.key));
      continue;
    }
    const auto parent = r.parentKey.isEmpty() ? nullptr : doc.Item(r.parentKey);
    if (!r.parentKey.isEmpty() && !parent) {
      warnings.append(QStringLiteral("The command \"%1\" was left out: it belongs to \"%2\", which is not in "
                                     "the file.")
                          .arg(r.key, r.parentKey));
      continue;
    }
    kept.insert(folded);
    // Under the parent's key as the document holds it, whatever its case.
    const auto record = doc.AddFields(r.form.get(), parent ? parent->Key : r.parentKey, r.key);
    const auto number = conv::ToInt32(conv::LeadingNumber(r.key.mid(r.key.indexOf(u'.') + 1)));
    if (number && *number > doc.CurrentKey())
      doc.setNextKey(*number);
    record->Selected = r.selected;
    for (const auto &[fieldKey, value] : r.values) {
      const auto field = record->Item(fieldKey);
      if (!field)
        continue;
      field->Value = value;
      doc.SetField(r.form.get(), r.key, fieldKey, value);
    }
    r.form->ValidateFields(*record, false);
    record->Changed = false;
    progress.Serve();
  }
  return true;
}

std::optional<bool> LegacyEditLock(const QString &path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return std::nullopt;
  // Six texts of at most 32,767 characters and the lock.
  const QByteArray data = file.read(6 * (2 + 32767) + 2);
  ItemReader in(data);
  const auto mark = in.Text();
  if (!mark || *mark != u"Orbelle")
    return std::nullopt;
  for (int i = 0; i < 5; ++i)
    if (!in.Text())
      return std::nullopt;
  const auto lock = in.Int16();
  if (!lock)
    return std::nullopt;
  return *lock != 0;
}

} // namespace sequencefile
