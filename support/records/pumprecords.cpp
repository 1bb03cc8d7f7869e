/*
 * Reads one pump of the instrument's configuration and names the speed steps. ReadPumpRecord
 * settles the file first, then answers through a static memo shared by all callers; ReadPumpEntry
 * does the reading and splits the entry into the record. GetSpeedPercentText stands apart and
 * reads nothing.
 */
#include "pumprecords.h"

#include "conversions.h"
#include "currentrecords.h"
#include "inihelper.h"
#include "settingstext.h"

#include <QStringList>

namespace {
const QString kSection = QStringLiteral("PumpControl");
}

namespace {
PumpRecord ReadPumpEntry(const QString &itemKey, const QString &role, const QString &file);
}

PumpRecord ReadPumpRecord(const QString &itemKey, const QString &role, const QString &iniFile) {
  const QString file = iniFile.isEmpty() ? DefaultInstrumentFile() : iniFile;
  // Every pass of every wash reads its pumps.
  static ReadRecordMemo<PumpRecord> kept;
  // The separator keeps item key and role apart: without it, item "1" with role "2" and item "12"
  // without a role would share one memo key.
  return kept.Get({file}, itemKey + u'\x1f' + role, [&] { return ReadPumpEntry(itemKey, role, file); });
}

namespace {

PumpRecord ReadPumpEntry(const QString &itemKey, const QString &role, const QString &file) {
  const IniHelper ini;
  QString text;
  if (!itemKey.isEmpty())
    text = ini.ReadValue(kSection, QStringLiteral("Item") + itemKey, file, QString());
  if (!role.isEmpty()) {
    for (int n = 1; n <= std::numeric_limits<qint16>::max(); ++n) {
      text = ini.ReadValue(kSection, QStringLiteral("Item%1").arg(n), file, QString());
      if (text.isEmpty())
        break;
      QStringList fields;
      ini.Split(fields, QStringLiteral(","), text);
      // value(1) is empty for an entry without a second field, so such an entry never matches and
      // the search goes on.
      if (fields.value(1) == role)
        break;
    }
  }

  PumpRecord pump;
  pump.Key = itemKey;
  if (text.isEmpty())
    return pump;
  QStringList fields;
  ini.Split(fields, QStringLiteral(","), text);
  pump.Caption = fields.value(0).remove(u'"');
  pump.Role = fields.value(1);
  // A number that does not convert to 16 bits gives 0, the same as a missing field.
  if (fields.size() > 2)
    pump.Number = conv::ToInt16(conv::LeadingNumber(fields.at(2))).value_or(0);
  if (fields.size() > 3)
    pump.TimeLimit = conv::LeadingNumber(fields.at(3));
  return pump;
}

} // namespace

QString GetSpeedPercentText(qint16 step) {
  switch (step) {
  case 1: return QStringLiteral("10%");
  case 2: return QStringLiteral("25%");
  case 3: return QStringLiteral("50%");
  case 4: return QStringLiteral("75%");
  case 5: return QStringLiteral("100%");
  default: return {};
  }
}
