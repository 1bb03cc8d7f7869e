#include "appdata.h"

#include <QDir>
#include <QStandardPaths>
#include <QTextStream>

#include <cstdio>
#include <cstdlib>

namespace {
// The folder is looked up and created once for each value of the setting
// that names it: settings are read thousands of times while a sequence
// opens, and a mkdir for each read is time the user waits.
struct KnownFolder {
  bool known = false;
  bool set = false;   // whether the setting was there
  QByteArray setting; // as the environment holds it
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
  // The setting is compared as the environment holds it: this runs for
  // every settings read, and decoding it each time is most of its cost.
  const char *raw = std::getenv("ORBELLE_DATA_DIR");
  KnownFolder &known = knownFolder();
  if (known.known && known.set == (raw != nullptr) && (!raw || known.setting == raw))
    return known.folder;
  const QString folder = findAppDataFolder(raw ? QString::fromLocal8Bit(raw) : QString());
  // A folder that cannot be had is looked for again next time.
  known.known = !folder.isEmpty();
  known.set = raw != nullptr;
  known.setting = raw ? QByteArray(raw) : QByteArray();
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
