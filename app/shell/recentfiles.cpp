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
  for (int n = 1; n <= kMaxFiles; ++n)
    values << ini.ReadValue(kSection, KeyName(n), iniFile, QString());
  return values;
}

void Write(const QString &iniFile, const QStringList &files) {
  IniHelper ini;
  const QStringList stored = Read(iniFile);
  for (int n = 1; n <= kMaxFiles; ++n) {
    const QString value = n <= files.size() ? files[n - 1] : QString();
    // Leave a file untouched when nothing changes (a start-up must not
    // rewrite the settings of a user who has no recent files).
    if (stored.value(n - 1) != value)
      ini.WriteValue(kSection, KeyName(n), iniFile, value);
  }
}

} // namespace recentfiles
