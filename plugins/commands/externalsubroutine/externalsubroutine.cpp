/*
 * Finds the file a record names, compares its stamp with the stored one and writes the verdict
 * into the record.
 */
#include "externalsubroutine.h"

#include "conversions.h"
#include "fields.h"

namespace externalsubroutine {

QString FilePath(const Fields &record, const QString &baseFolder) {
  const QString name = record.Value(kFilenameField).toString();
  // Without a name there is no file, so the path stays empty even if a folder is stored.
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
  // A changed file with the option off still returns true, but the record stays valid.
  const QString failText = changed && flowcontrol::IsSet(record, kCheckField) ? kChangedFailText : QString();
  record.Valid = failText.isEmpty();
  record.FailText = failText;
  return changed;
}

} // namespace externalsubroutine
