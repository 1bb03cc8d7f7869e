/*
 * Builds a text from a module's ini file in the data folder and watches that file for changes. The
 * two functions share no state: the watcher only calls back, and the callback has to read the text
 * again itself.
 */
#include "pipettor.h"

#include "appdata.h"
#include "conversions.h"
#include "inihelper.h"

#include <QFileInfo>
#include <QFileSystemWatcher>

namespace {

// Text that yields no number counts as 0, which the head and tip checks below take as none
// installed.
qint16 Number(const QString &text) { return conv::ToInt16(conv::LeadingNumber(text)).value_or(0); }

// Quotes go before the split, so a comma inside them still ends the field: "A,B",5 gives A.
QString FirstField(const QString &item) {
  QString text = item;
  text.remove(QLatin1Char('"'));
  return text.section(QLatin1Char(','), 0, 0);
}

} // namespace

QString GetPipettorDescription(const QString &sModule) {
  if (!IsPlainFileName(sModule + QStringLiteral(".ini")))
    return {};
  const QString file = AppDataFile(sModule + QStringLiteral(".ini"));
  IniHelper ini;
  auto read = [&](const QString &section, const QString &key) { return ini.ReadValue(section, key, file, QString()); };

  const QString installed = read(QStringLiteral("HeadType"), QStringLiteral("Installed"));
  // A missing or empty entry falls back to the Pipettor section; a 0 does not, and is reported as
  // no head.
  if (installed.isEmpty()) {
    const qint16 n = Number(read(QStringLiteral("Pipettor"), QStringLiteral("Default")));
    return FirstField(read(QStringLiteral("Pipettor"), QStringLiteral("Item%1").arg(n)));
  }
  const qint16 head = Number(installed);
  const QString headText = head == 0 ? QStringLiteral("No pipette head installed")
                                     : FirstField(read(QStringLiteral("HeadType"), QStringLiteral("Item%1").arg(head)));
  const qint16 tip = Number(read(QStringLiteral("TipType"), QStringLiteral("Installed")));
  if (tip == 0)
    return headText + QStringLiteral(" / No tips installed");
  return headText + QStringLiteral(" / ") +
         FirstField(read(QStringLiteral("TipType"), QStringLiteral("Item%1").arg(tip)));
}

void FollowPipettorFile(QObject *owner, const QString &sModule, std::function<void()> changed) {
  if (!owner || !IsPlainFileName(sModule + QStringLiteral(".ini")))
    return;
  const QString file = AppDataFile(sModule + QStringLiteral(".ini"));
  const QString name = QStringLiteral("pipettorFileWatch");
  auto *watch = owner->findChild<QFileSystemWatcher *>(name, Qt::FindDirectChildrenOnly);
  // For the same file the existing watch and its first callback stay, and the new callback is
  // dropped.
  if (watch && watch->property("file").toString() == file)
    return;
  // Deleting the old watcher also ends its connections, so the former module's callback no longer
  // runs.
  delete watch;
  watch = new QFileSystemWatcher(owner);
  watch->setObjectName(name);
  watch->setProperty("file", file);
  // Every write replaces the file, which ends a watch on the file itself:
  // the folder is watched too, and the file is watched again once it is
  // back.
  const QString folder = QFileInfo(file).absolutePath();
  watch->addPath(folder);
  if (QFileInfo::exists(file))
    watch->addPath(file);
  const auto seen = [watch, file, changed = std::move(changed)] {
    if (!watch->files().contains(file) && QFileInfo::exists(file))
      watch->addPath(file);
    // Runs for folder events too, so another file's coming or going also triggers it, and one
    // write may do so more than once: the callback must bear repeating.
    changed();
  };
  QObject::connect(watch, &QFileSystemWatcher::fileChanged, watch, seen);
  QObject::connect(watch, &QFileSystemWatcher::directoryChanged, watch, seen);
}
