#include "externalsubroutine.h"

#include "conversions.h"
#include "fields.h"

namespace externalsubroutine {

QString FilePath(const Fields &record, const QString &baseFolder) {
  const QString name = record.Value(kFilenameField).toString();
  if (name.isEmpty())
    return {};
  return flowcontrol::SequenceFilePath(record.Value(kPathField).toString(), name, baseFolder);
}

flowcontrol::FileStamp StoredStamp(const Fields &record) {
  return {record.Value(kDateField).toString(), record.Value(kTimeField).toString(),
          record.Value(kSizeField).toString()};
}

bool FileChanged(const Fields &record, const QString &baseFolder) {
  return flowcontrol::StampChanged(StoredStamp(record), flowcontrol::ReadFileStamp(FilePath(record, baseFolder)));
}

bool Check(Fields &record, const QString &baseFolder) {
  const bool changed = FileChanged(record, baseFolder);
  const QVariant option = record.Value(kCheckField);
  const bool checkOption = option.typeId() == QMetaType::QString ? conv::ToBoolean(option.toString()).value_or(false)
                                                                 : option.toBool() || option.toDouble() != 0;
  const QString failText = changed && checkOption ? kChangedFailText : QString();
  record.Valid = failText.isEmpty();
  record.FailText = failText;
  return changed;
}

} // namespace externalsubroutine
