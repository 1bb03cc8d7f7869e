#include "appdata.h"

#include <QDir>
#include <QStandardPaths>
#include <QTextStream>

#include <cstdio>

namespace {
// The folder is looked up and created once for each value of the setting
// that names it: settings are read thousands of times while a sequence
// opens, and a mkdir for each read is time the user waits.
struct KnownFolder {
  bool known = false;
  QString setting;
  QString folder;
};

KnownFolder &knownFolder() {
  static KnownFolder known;
  return known;
}

QString findAppDataFolder(const QString &setting) {
  QString folder = setting;
  if (folder.isEmpty()) {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty()) {
      std::fprintf(stderr, "Orbelle: no data folder could be found for this user\n");
      return {};
    }
    folder = base + QStringLiteral("/Orbelle");
  }
  while (folder.size() > 1 && folder.endsWith(u'/'))
    folder.chop(1);
  if (!QDir().mkpath(folder)) {
    std::fprintf(stderr, "Orbelle: the data folder %s cannot be created\n", qPrintable(folder));
    return {};
  }
  return folder;
}
} // namespace

QString GetAppDataFolder() {
  const QString setting = qEnvironmentVariable("ORBELLE_DATA_DIR");
  KnownFolder &known = knownFolder();
  if (known.known && known.setting == setting)
    return known.folder;
  const QString folder = findAppDataFolder(setting);
  // A folder that cannot be had is looked for again next time.
  known.known = !folder.isEmpty();
  known.setting = setting;
  known.folder = folder;
  return folder;
}

QString AppDataFile(const QString &name) {
  const QString folder = GetAppDataFolder();
  return folder.isEmpty() ? QString() : folder + u'/' + name;
}

bool IsPlainFileName(const QString &name) {
  if (name.isEmpty() || name == u"." || name.contains(u".."))
    return false;
  return !name.contains(u'/') && !name.contains(u'\\') && !name.contains(QChar(0));
}
