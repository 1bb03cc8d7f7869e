#pragma once
// The logic of an External Procedure File: the file it names and whether
// that file has changed since its procedures were brought in.

#include "flowcontrol.h"

#include <QString>

class Fields;

namespace externalsubroutine {

inline const QString kFilenameField = QStringLiteral("txtFilename");
inline const QString kPathField = QStringLiteral("txtPath");
inline const QString kDateField = QStringLiteral("lblFileDate");
inline const QString kTimeField = QStringLiteral("lblFileTime");
inline const QString kCheckField = QStringLiteral("chkCheckFile");
// The file's size when it was last loaded; files of older versions lack it.
inline const QString kSizeField = QStringLiteral("lblFileSize");
inline const QString kChangedFailText =
    QStringLiteral("External file has changed, please reselect the required procedure\r\n");

// The full path of the file the record names; a relative one is taken
// beside the sequence in `baseFolder`.
QString FilePath(const Fields &record, const QString &baseFolder);
// The stamp the record holds.
flowcontrol::FileStamp StoredStamp(const Fields &record);
// Whether the named file differs from the stamp the record holds.
bool FileChanged(const Fields &record, const QString &baseFolder);

// The check: a changed file makes the record invalid when its check option
// is set. Returns whether the file has changed (for the warning), and sets
// Valid and FailText of the record.
bool Check(Fields &record, const QString &baseFolder);

} // namespace externalsubroutine
