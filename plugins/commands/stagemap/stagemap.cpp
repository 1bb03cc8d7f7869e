/*
 * Builds the choice of labware for one stage position by walking the numbered records of the
 * settings file, dropping those not allowed there, and sorting the rest by name with an entry for
 * an empty position.
 */
#include "stagemap.h"

#include "conversions.h"
#include "currentrecords.h"
#include "inihelper.h"

#include <algorithm>

namespace stagemap {

QList<VesselEntry> VesselEntries(int position) {
  QList<VesselEntry> entries;
  const IniHelper ini;
  const QString file = DefaultInstrumentFile();
  for (int n = 1; n <= std::numeric_limits<qint16>::max(); ++n) {
    const QString value = ini.ReadValue(QStringLiteral("PlateType"), QStringLiteral("Item%1").arg(n), file, QString());
    if (value.isEmpty())
      break;
    QStringList fields;
    ini.Split(fields, QStringLiteral(","), value);
    // Index 27 is the highest read below, so shorter records are skipped before at() could go out
    // of range.
    if (fields.size() < 28)
      continue;
    const auto available = conv::ToBoolean(fields.at(27));
    const auto usable = conv::ToBoolean(fields.at(20 + position));
    if (!available || !usable || !*available || !*usable)
      continue;
    entries.append({QString(fields.at(0)).remove(u'"'), n});
  }
  entries.append({QStringLiteral("Position Empty"), 0});
  // The sort is stable, so entries whose names differ only in case keep their record order.
  std::stable_sort(entries.begin(), entries.end(), [](const VesselEntry &a, const VesselEntry &b) {
    return a.Description.compare(b.Description, Qt::CaseInsensitive) < 0;
  });
  return entries;
}

QString VesselCaption(int position) { return QStringLiteral("Vessel at Stage Position %1").arg(position); }

} // namespace stagemap
