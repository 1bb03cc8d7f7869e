// Stage position writer and volume-correction lines.

#include "calibrationupload.h"

#include "conversions.h"
#include "instrumenttext.h"
#include "recordreaders.h"

#include <QStringList>

namespace {

QString Flag(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }

} // namespace

bool WriteStagePosition(const CurrentRecords &records, const PositionRecord &position, const QString &iniFile) {
  if (position.Key.isEmpty())
    return false;
  const double factor = GetSDXYStepFactor(records.Device);
  if (factor == 0)
    return false;
  QStringList fields{position.Name, u'"' + position.Caption + u'"', position.PositionType, QString::number(position.X),
                     QString::number(position.Y)};
  for (const qint32 steps :
       {position.Field5, position.Field6, position.Field7, position.Field8, position.Field9, position.Field10}) {
    const auto mm = conv::StepRound(steps / factor);
    if (!mm)
      return false;
    fields << QString::number(*mm);
  }
  fields << Flag(position.LowerStage) << Flag(position.Field12) << position.Field13 << Flag(position.Field14)
         << Flag(position.Field15) << QString::number(position.Field16) << Flag(position.Field17)
         << Flag(position.Field18) << Flag(position.Field19);
  QString value = fields.join(u',');
  while (value.endsWith(u','))
    value.chop(1);
  const QString file = iniFile.isEmpty() ? DefaultInstrumentFile() : iniFile;
  return records.Ini.WriteValue(QStringLiteral("Position_") + records.Device.Key, QStringLiteral("Item") + position.Key,
                                file, value);
}

QString UploadVolumeCorrections(const CurrentRecords &records, const QString &headType, const QString &volume,
                                const QString &section) {
  const QString name = section.isEmpty() ? QStringLiteral("VolumeCorrection_") + headType + u'_' + volume : section;
  const QString file = DefaultInstrumentFile();
  instrument::Lines text;
  bool erased = false;
  for (int n = 1; n <= 20; ++n) {
    const QString entry = records.Ini.ReadValue(name, QStringLiteral("Item%1").arg(n), file, QString());
    if (entry.isEmpty())
      break;
    const QStringList f = entry.split(u',');
    QString key = f.value(2);
    key.remove(u'"');
    if (key.isEmpty())
      continue;
    const auto factor = conv::LocaleNumber(f.value(1));
    const auto value = factor ? conv::StepRound(*factor * 100000) : std::nullopt;
    if (!erased) {
      const qsizetype cut = key.lastIndexOf(u'_');
      if (cut >= 0) {
        text.SetCalibration(key.left(cut), QStringLiteral("ERASE"));
        erased = true;
      }
    }
    if (value)
      text.SetCalibration(key, QString::number(*value));
  }
  return text.Text();
}
