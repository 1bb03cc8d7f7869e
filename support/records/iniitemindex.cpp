#include "iniitemindex.h"

#include "currentrecords.h"
#include "inihelper.h"
#include "settingstext.h"

#include <QStringBuilder>
#include <QStringList>

#include <limits>

namespace {
qint16 ReadIniItemIndex(const QString &section, const QString &text, qint16 fieldNumber, const QString &file) {
  const IniHelper ini;
  // Entries are counted with 16 bits.
  for (int n = 1; n <= std::numeric_limits<qint16>::max(); ++n) {
    QString value = ini.ReadValue(section, QStringLiteral("Item") + QString::number(n), file, QString());
    if (value.isEmpty())
      return 0;
    value.remove(u'"');
    QStringList fields;
    ini.Split(fields, QStringLiteral(","), value);
    if (fieldNumber >= 0 && fieldNumber < fields.size() &&
        fields.at(fieldNumber).compare(text, Qt::CaseInsensitive) == 0)
      return qint16(n);
  }
  return 0;
}
} // namespace

qint16 FindIniItemIndex(const QString &section, const QString &text, qint16 fieldNumber, const QString &iniFile) {
  const QString file = iniFile.isEmpty() ? DefaultInstrumentFile() : iniFile;
  if (file != DefaultInstrumentFile())
    return ReadIniItemIndex(section, text, fieldNumber, file);
  // Commands look their labware, stage and tips up in every pass of a run:
  // the instrument file's lists are searched once per text of it.
  static SettingsTextTable<qint16> found;
  // Under the texts as asked: a text asked in another letter case is
  // searched once more, and finds the same item.
  const QString key = section % QChar(u'\x1f') % text % QChar(u'\x1f') % QString::number(fieldNumber);
  return found.Get(key, [&] { return ReadIniItemIndex(section, text, fieldNumber, file); });
}
