#include "recentfiles.h"

#include "inihelper.h"

namespace recentfiles {

namespace {
QString KeyName(int n) { return QStringLiteral("MRU_%1").arg(n); }
const QString kSection = QStringLiteral("General");
} // namespace

QStringList Merge(const QStringList &stored, const QString &newPath) {
  QStringList result;
  auto add = [&](const QString &path) {
    if (path.isEmpty() || result.size() >= kMaxFiles || result.contains(path, Qt::CaseInsensitive))
      return;
    result << path;
  };
  add(newPath);
  for (const QString &path : stored)
    add(path);
  return result;
}

QStringList Read(const QString &iniFile) {
  IniHelper ini;
  QStringList values;
  for (int n = 1; n <= kStoredKeys; ++n)
    values << ini.ReadValue(kSection, KeyName(n), iniFile, QString());
  return values;
}

void Write(const QString &iniFile, const QStringList &files) {
  IniHelper ini;
  for (int n = 1; n <= files.size() && n <= kMaxFiles; ++n) {
    // Leave a file untouched when nothing changes (a start-up must not
    // rewrite the settings of a user whose list is as stored).
    if (ini.ReadValue(kSection, KeyName(n), iniFile, QString()) != files[n - 1])
      ini.WriteValue(kSection, KeyName(n), iniFile, files[n - 1]);
  }
}

} // namespace recentfiles
