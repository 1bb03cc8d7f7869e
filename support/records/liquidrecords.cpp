// Liquids and the volume factor of a head.

#include "recordfields.h"
#include "recordreaders.h"

#include <cmath>

using namespace records_internal;

LiquidTypeRecord ReadLiquidRecord(const CurrentRecords &records, const QString &liquid, const QString &iniFile) {
  const IniHelper &ini = records.Ini;
  const QString section = QStringLiteral("Volumetric");
  const QString file = FileOrDefault(iniFile, DefaultInstrumentFile());
  const QString key = liquid.isEmpty() ? ini.ReadValue(section, QStringLiteral("Default"), file, QString()) : liquid;
  const CommaFields f = ItemFields(ini, section, key, file);

  LiquidTypeRecord r;
  r.Key = key;
  Take(r.Caption, f.UnquotedText(0));
  Take(r.TempMin, f.Leading(1));
  Take(r.TempMax, f.Leading(2));
  Take(r.Volume, f.Leading(3));
  Take(r.Factor, f.Leading(4));
  Take(r.StepFactor, f.Leading(5));
  return r;
}

double GetVolumeFactor(const CurrentRecords &records, double volume, const HeadTypeRecord &head,
                       const QString &section) {
  if (!head.VolumeCorrectionEnabled)
    return head.VolumeFactor;
  // The table names carry the nominal volume with "." whatever the user's
  // locale ("VolumeCorrection_1_CH_LONG_12.5"), as the tools that write and
  // upload them do.
  const QString table = section.isEmpty() ? QStringLiteral("VolumeCorrection_") + head.HeadTypeName + u'_' +
                                                conv::NumberText(head.MaxVolume)
                                          : section;
  const QString defaultFile = DefaultInstrumentFile();

  double result = 0;
  double p = 0, f = 0;   // the point as read; a missing factor keeps the last one
  double pv = 0, pf = 0; // the previous point
  double slope = 0;
  bool anyPoint = false;
  for (int i = 1; i <= kLastSearchEntry; ++i) {
    const QString value = records.Ini.ReadValue(table, QStringLiteral("Item%1").arg(i), defaultFile, QString());
    if (value.isEmpty()) {
      if (i == 1)
        result = head.VolumeFactor;
      break;
    }
    const CommaFields point(records.Ini, value);
    Take(p, point.Leading(0));
    Take(f, point.Leading(1));
    const double v = p / 100.0 * head.MaxVolume;
    anyPoint = true;
    if (i == 1) {
      pv = v;
      pf = f;
    }
    if (v >= volume) {
      if (i == 1) {
        result = f; // no extrapolation below the first point
      } else {
        if (v - pv != 0)
          slope = (f - pf) / (v - pv);
        const double intercept = pf - slope * pv;
        result = std::fabs(slope * volume + intercept);
      }
    }
    pv = v;
    pf = f;
    if (result > 0)
      break;
  }
  // Past the end of the table: the last point's factor rather than 0, which
  // would make the plunger move not at all.
  if (result <= 0 && anyPoint)
    result = pf;
  return result;
}
