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
  // batch), the key found last still holds for the same instrument file (a
  // stand-in for it, such as validation's scratch copy, is another file).
  struct Known {
    quint64 generation = 0;
    QString file;
    QByteArray key;
  };
  static Known known;
  const quint64 generation = IniTrustedGeneration();
  QString file = DefaultInstrumentFile();
  if (generation != 0 && generation == known.generation &&
      (file.constData() == known.file.constData() || file == known.file))
    return known.key;
  QByteArray key = ReadSettingsTextKey();
  // Taken after the files were read: reading them may have moved it.
  known.generation = IniTrustedGeneration();
  known.file = std::move(file);
  known.key = key;
  return key;
}
