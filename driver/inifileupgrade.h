#pragma once
// Keeps the configuration file tied to the driver's version: a missing file
// or one written for another version is replaced by the template shipped
// beside it ("<name>.new"), after a dated backup of the old one.

#include <QDateTime>
#include <QString>

namespace pellion {

// Brings "<name>.ini" in the data folder up to "version" and writes the
// version into [Modules] ModuleVersionNumber. A file that would be replaced
// but cannot be backed up is left as it was (and the user is told), so no
// settings are ever lost; the upgrade is tried again at the next start.
void UpgradeIniFile(const QString &name, const QString &version);

// "<name>_YYYYMMDD_HHmm.bak" for the moment given; when that file (or an
// earlier backup of the same minute) exists, "_2", "_3", ... is added before
// ".bak", so an earlier backup is never overwritten. "" when the folder holds
// no free name.
QString BackupFileName(const QString &folder, const QString &name, const QDateTime &when);

// The texts of the two messages, for callers and tests.
QString UpgradeMessage(const QString &name, const QString &backupName);
QString BackupFailedMessage(const QString &name);
QString UpgradeMessageTitle();

} // namespace pellion
