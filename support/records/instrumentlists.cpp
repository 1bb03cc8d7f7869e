/*
 * Answers two questions from the instrument's default settings file, one flag from a single key
 * and one name from a numbered list, reading through a fresh IniHelper on each call and keeping no
 * result between calls.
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
  for (int n = 1;; ++n) {
    const QString item = ini.ReadValue(section, QStringLiteral("Item%1").arg(n), file, QString());
    if (item.isEmpty())
      return false;
    if (item == name)
      return true;
  }
}
