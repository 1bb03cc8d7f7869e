#include "settingstext.h"

#include "appdata.h"
#include "currentrecords.h"
#include "inibatch.h"

namespace {
QByteArray ReadSettingsTextKey() {
  const QByteArray instrument = IniTextId(DefaultInstrumentFile());
  if (instrument.isEmpty())
    return {};
  return instrument + IniTextId(AppDataFile(QStringLiteral("Orbelle.ini")));
}
} // namespace

QByteArray SettingsTextKey() {
  // Asked for several times for every command of a sequence being read:
  // while the settings cache vouches that no file reads otherwise (inside a
  // batch), the key found last still holds for the same data folder.
  struct Known {
    quint64 generation = 0;
    QString folder;
    QByteArray key;
  };
  static Known known;
  const quint64 generation = IniTrustedGeneration();
  QString folder = GetAppDataFolder();
  if (generation != 0 && generation == known.generation && SameText(folder, known.folder))
    return known.key;
  QByteArray key = ReadSettingsTextKey();
  // Taken after the files were read: reading them may have moved it.
  known.generation = IniTrustedGeneration();
  known.folder = std::move(folder);
  known.key = key;
  return key;
}
