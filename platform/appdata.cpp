#include "appdata.h"

#include <QDir>
#include <QHash>
#include <QStandardPaths>
#include <QTextStream>

#include <atomic>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {
// The folder is looked up and created once for each value of the setting
// that names it: settings are read thousands of times while a sequence
// opens, and a mkdir for each read is time the user waits.
struct KnownFolder {
  bool known = false;
  bool set = false;   // whether the setting was there
  QByteArray setting; // as the environment holds it
  QString folder;
  // Where the environment's list held the setting when it was last looked
  // at (entry, its text), or its length and last entry without one.
  char **environment = nullptr;
  qsizetype entry = -2; // -1: no setting; -2: not looked at
  const char *entryText = nullptr;
  qsizetype count = 0;
  const char *lastText = nullptr;
};

void noteEnvironment(KnownFolder &known) {
  static constexpr char kName[] = "ORBELLE_DATA_DIR=";
  known.environment = environ;
  known.entry = -1;
  known.count = 0;
  for (char **entry = environ; entry && *entry; ++entry, ++known.count)
    if (std::strncmp(*entry, kName, sizeof kName - 1) == 0) {
      known.entry = known.count;
      known.entryText = *entry;
    }
  known.lastText = known.count > 0 ? environ[known.count - 1] : nullptr;
  if (!environ)
    known.entry = -2;
}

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
  KnownFolder &known = knownFolder();
  // Asked for several times for every command of a sequence being read,
  // so a change of the setting is told without a search of the
  // environment: setenv and unsetenv change the entries of its list, never
  // an entry's text, and a variable set anew is added at the list's end.
  // While the setting's own entry stands where it stood (or, with no
  // setting, the list ends where it ended), the setting is as it was.
  if (known.known && known.environment == environ && environ) {
    const bool same = known.entry >= 0 ? environ[known.entry] == known.entryText
                                       : known.entry == -1 && environ[known.count] == nullptr &&
                                             (known.count == 0 || environ[known.count - 1] == known.lastText);
    if (same)
      return known.folder;
  }
  // The setting is compared as the environment holds it: decoding it each
  // time is most of the cost of a look.
  const char *raw = std::getenv("ORBELLE_DATA_DIR");
  if (known.known && known.set == (raw != nullptr) && (!raw || known.setting == raw)) {
    noteEnvironment(known);
    return known.folder;
  }
  const QString folder = findAppDataFolder(raw ? QString::fromLocal8Bit(raw) : QString());
  // A folder that cannot be had is looked for again next time.
  known.known = !folder.isEmpty();
  known.set = raw != nullptr;
  known.setting = raw ? QByteArray(raw) : QByteArray();
  known.folder = folder;
  noteEnvironment(known);
  return folder;
}

namespace {
// The files that stand in for files of the settings folder, by name.
QHash<QString, QString> &standIns() {
  static QHash<QString, QString> files;
  return files;
}

std::atomic<quint64> &standInsGeneration() {
  static std::atomic<quint64> generation{1};
  return generation;
}
} // namespace

quint64 AppDataStandInsGeneration() { return standInsGeneration().load(std::memory_order_relaxed); }

AppDataFileStandIn::AppDataFileStandIn(const QString &name, const QString &path) : name_(name), path_(path) {
  Resume();
}

AppDataFileStandIn::~AppDataFileStandIn() { Suspend(); }

void AppDataFileStandIn::Suspend() {
  if (!active_)
    return;
  active_ = false;
  if (before_.isEmpty())
    standIns().remove(name_);
  else
    standIns().insert(name_, before_);
  standInsGeneration().fetch_add(1, std::memory_order_relaxed);
}

void AppDataFileStandIn::Resume() {
  if (active_)
    return;
  active_ = true;
  before_ = standIns().value(name_);
  standIns().insert(name_, path_);
  standInsGeneration().fetch_add(1, std::memory_order_relaxed);
}

QString AppDataFile(const QString &name) {
  if (const QHash<QString, QString> &files = standIns(); !files.isEmpty())
    if (const auto found = files.constFind(name); found != files.cend())
      return *found;
  const QString folder = GetAppDataFolder();
  return folder.isEmpty() ? QString() : folder + u'/' + name;
}

bool IsPlainFileName(const QString &name) {
  if (name.isEmpty() || name == u"." || name.contains(u".."))
    return false;
  return !name.contains(u'/') && !name.contains(u'\\') && !name.contains(QChar(0));
}
