#include "settingstext.h"

#include "appdata.h"
#include "currentrecords.h"
#include "inibatch.h"

QByteArray SettingsTextKey() {
  const QByteArray instrument = IniTextId(DefaultInstrumentFile());
  if (instrument.isEmpty())
    return {};
  return instrument + IniTextId(AppDataFile(QStringLiteral("Orbelle.ini")));
}
