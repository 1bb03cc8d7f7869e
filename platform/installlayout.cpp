/*
 * Finds the program's plug-ins, default settings and help file relative to the running executable,
 * and seeds a user's data folder from those defaults. Each lookup builds its path from the
 * executable's folder and tries the build layout, the installed one or both. Nothing is cached, so
 * every call looks at the disk afresh.
 */
#include "installlayout.h"

#include "atomicsave.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace installlayout {

namespace {

// Empty until the application object exists; the lookups below then come back empty too.
QString programFolder() { return QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString(); }

QString besideProgram(const char *relative) {
  const QString folder = programFolder();
  if (folder.isEmpty())
    return {};
  // Cleaning folds ".." as text: "/opt/bin" with "../share" gives "/opt/share".
  return QDir::cleanPath(folder + QLatin1Char('/') + QString::fromUtf8(relative));
}

} // namespace

QStringList PluginFolders() {
  QStringList folders;
  if (programFolder().isEmpty())
    return folders;
  folders << besideProgram("plugins");
  const QString installed = besideProgram(ORBELLE_REL_PLUGIN_DIR);
  // Both paths are cleaned, so equal spellings list the folder once.
  if (installed != folders.first())
    folders << installed;
  return folders;
}

QString DataFolder() {
  const QString folder = besideProgram(ORBELLE_REL_DATA_DIR);
  // The build folder has no share/orbelle: its defaults are copied by
  // ./run.sh from the sources.
  return !folder.isEmpty() && QFileInfo(folder + QStringLiteral("/Pellion.ini.new")).isFile() ? folder : QString();
}

QString HelpFile() {
  const QString built = besideProgram("help/orbelle.qch");
  if (built.isEmpty() || QFileInfo(built).isFile())
    return built;
  const QString installed = besideProgram(ORBELLE_REL_DATA_DIR "/help/orbelle.qch");
  // With neither file there, the build path is returned, so callers may get a path that doesn't
  // exist.
  return QFileInfo(installed).isFile() ? installed : built;
}

QString PrepareDataFolder(const QString &dataFolder) {
  const QString shared = DataFolder();
  // An empty result also means there was nothing to copy.
  if (shared.isEmpty() || dataFolder.isEmpty())
    return {};
  QStringList failed;
  const auto copy = [&](const QString &from, const QString &to) {
    QFile source(shared + QLatin1Char('/') + from);
    const QString target = dataFolder + QLatin1Char('/') + to;
    if (!source.open(QIODevice::ReadOnly) || !AtomicSave::Save(target, source.readAll()))
      failed << target;
  };
  // An existing Orbelle.ini is kept, while Pellion.new is rewritten on every call.
  if (!QFileInfo::exists(dataFolder + QStringLiteral("/Orbelle.ini")))
    copy(QStringLiteral("Orbelle.ini"), QStringLiteral("Orbelle.ini"));
  copy(QStringLiteral("Pellion.ini.new"), QStringLiteral("Pellion.new"));
  return failed.isEmpty() ? QString()
                          : QStringLiteral("The default settings could not be written to %1").arg(failed.join(", "));
}

} // namespace installlayout
