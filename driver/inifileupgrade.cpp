#include "inifileupgrade.h"

#include "appdata.h"
#include "atomicsave.h"
#include "dialogs.h"
#include "inihelper.h"

#include <QFile>
#include <QFileInfo>

namespace pellion {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// Replaces (or creates) target with the bytes of source, all or nothing: the
// target is only swapped once the new text is completely on disk.
bool copyReplacing(const QString &source, const QString &target) {
  QFile in(source);
  if (!in.open(QIODevice::ReadOnly))
    return false;
  const QByteArray bytes = in.readAll();
  if (in.error() != QFileDevice::NoError)
    return false;
  return AtomicSave::Save(target, bytes);
}

// Copies source to a file that does not exist yet.
bool copyToNewFile(const QString &source, const QString &target) {
  if (QFileInfo::exists(target) || QFileInfo(target).isSymLink())
    return false;
  return copyReplacing(source, target);
}

} // namespace

QString UpgradeMessageTitle() { return QStringLiteral("Orbelle Configuration"); }

QString UpgradeMessage(const QString &name, const QString &backupName) {
  return QStringLiteral("The previous configuration settings file '") + name +
         QStringLiteral(".ini' has been renamed to '") + backupName + QStringLiteral("'.") + kCrLf + kCrLf +
         QStringLiteral(
             "Any changes that you may have made to the original file, eg new labware entries, have not been "
             "copied to the new configuration file.") +
         kCrLf + kCrLf +
         QStringLiteral("Please contact your Pellion supplier should you wish to use some of the previous "
                        "configuration values.");
}

QString BackupFailedMessage(const QString &name) {
  return QStringLiteral("The configuration settings file '") + name +
         QStringLiteral(".ini' was written for another version of the program, but no backup copy of it could be "
                        "made, so it has not been replaced by the new configuration file.") +
         kCrLf + kCrLf + QStringLiteral("Please make sure that the folder '") + GetAppDataFolder() +
         QStringLiteral("' can be written and has free space, then start the program again.");
}

QString BackupFileName(const QString &folder, const QString &name, const QDateTime &when) {
  const QString stem = name + when.toString(QStringLiteral("'_'yyyyMMdd'_'HHmm"));
  for (int n = 1; n <= 999; ++n) {
    const QString candidate = n == 1 ? stem + QStringLiteral(".bak") : stem + QStringLiteral("_%1.bak").arg(n);
    const QString path = folder + u'/' + candidate;
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
      return candidate;
  }
  return {};
}

void UpgradeIniFile(const QString &name, const QString &version) {
  const QString folder = GetAppDataFolder();
  if (folder.isEmpty())
    return;
  const IniHelper ini;
  const QString iniFile = folder + u'/' + name + QStringLiteral(".ini");
  const QString templateFile = folder + u'/' + name + QStringLiteral(".new");

  if (!QFileInfo(iniFile).isFile()) {
    copyReplacing(templateFile, iniFile); // no template: the version alone is written below
  } else {
    const QString current =
        ini.ReadValue(QStringLiteral("Modules"), QStringLiteral("ModuleVersionNumber"), iniFile, QString()).trimmed();
    if (current != version) {
      const QString backupName = BackupFileName(folder, name, QDateTime::currentDateTime());
      if (backupName.isEmpty() || !copyToNewFile(iniFile, folder + u'/' + backupName)) {
        // Replacing the file now would lose every setting in it. Keep it,
        // leave its version as it is so the next start tries again, and say so.
        MsgBox(BackupFailedMessage(name), msgbox::OKOnly + msgbox::Exclamation, UpgradeMessageTitle());
        return;
      }
      copyReplacing(templateFile, iniFile); // a missing template leaves the old file in place
      MsgBox(UpgradeMessage(name, backupName), msgbox::OKOnly + msgbox::Information, UpgradeMessageTitle());
    }
  }
  ini.WriteValue(QStringLiteral("Modules"), QStringLiteral("ModuleVersionNumber"), iniFile, version);
}

} // namespace pellion
