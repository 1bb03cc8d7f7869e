/*
 * Answers questions about the installed equipment from the default instrument file, reading it
 * afresh on each call.
 */
#include "instrumentlists.h"

#include "conversions.h"
#include "currentrecords.h"
#include "inihelper.h"

std::optional<bool> IsKVXExcluded() {
  const IniHelper ini;
  return conv::ToBoolean(ini.ReadValue(QStringLiteral("Modules"), QStringLiteral("KVXExcluded"),
                                       DefaultInstrumentFile(), QStringLiteral("1")));
}

bool IsInIniList(const QString &section, const QString &name) {
  const IniHelper ini;
  const QString file = DefaultInstrumentFile();
  // Entries are numbered from 1 without gaps: the first empty one ends the search, so an Item4
  // after a missing Item3 is not found.
  for (int n = 1;; ++n) {
    const QString item = ini.ReadValue(section, QStringLiteral("Item%1").arg(n), file, QString());
    if (item.isEmpty())
      return false;
    if (item == name)
      return true;
  }
}

bool SensorSwitch(const QString &key, bool whenMissing) {
  const QString missing = QStringLiteral("\x01missing");
  const QString text = IniHelper().ReadValue(QStringLiteral("DeviceType"), key, DefaultInstrumentFile(), missing);
  if (text == missing)
    return whenMissing;
  // A switch that is present but not readable as a Boolean counts as on.
  return conv::ToBoolean(text).value_or(true);
}
