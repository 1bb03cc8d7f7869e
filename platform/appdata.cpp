#include "appdata.h"

#include <QDir>
#include <QStandardPaths>
#include <QTextStream>

#include <cstdio>

QString GetAppDataFolder() {
  QString folder = qEnvironmentVariable("ORBELLE_DATA_DIR");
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

QString AppDataFile(const QString &name) {
  const QString folder = GetAppDataFolder();
  return folder.isEmpty() ? QString() : folder + u'/' + name;
}

bool IsPlainFileName(const QString &name) {
  if (name.isEmpty() || name == u"." || name.contains(u".."))
    return false;
  return !name.contains(u'/') && !name.contains(u'\\') && !name.contains(QChar(0));
}
