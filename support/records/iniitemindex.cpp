#include "iniitemindex.h"

#include "currentrecords.h"
#include "inihelper.h"

#include <QStringList>

#include <limits>

qint16 FindIniItemIndex(const QString &section, const QString &text, qint16 fieldNumber, const QString &iniFile) {
  const IniHelper ini;
  const QString file = iniFile.isEmpty() ? DefaultInstrumentFile() : iniFile;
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
