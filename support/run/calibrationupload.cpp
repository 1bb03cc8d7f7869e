// Stage position writer and volume-correction lines.

#include "calibrationupload.h"

#include "conversions.h"
#include "instrumenttext.h"
#include "recordreaders.h"
#include "recordwriters.h"

#include <QStringList>

bool WriteStagePosition(const CurrentRecords &records, const PositionRecord &position, const QString &iniFile,
                        PositionField17 field17) {
  // No empty location is added: it would end every search of the list.
  if (position.Key.isEmpty() || position.Name.isEmpty())
    return false;
  // Fields 5 to 10 are converted together before any output is built, so a failed conversion
  // returns before the stored item is touched.
  const auto pairs = SerialDiluteFileValues(
      {position.Field5, position.Field6, position.Field7, position.Field8, position.Field9, position.Field10},
      GetSDXYStepFactor(records.Device));
  if (!pairs)
    return false;
  // Order is the file format: name, caption, type, X and Y take places 0 to 4, the six
  // serial-dilute values 5 to 10, and LowerStage 11, so Field12 to Field19 land at the places
  // their numbers give.
  QStringList fields{position.Name, Quoted(position.Caption), position.PositionType, QString::number(position.X),
                     QString::number(position.Y)};
  fields << *pairs << Flag(position.LowerStage) << Flag(position.Field12) << position.Field13 << Flag(position.Field14)
         << Flag(position.Field15) << QString::number(position.Field16)
         << (field17 == PositionField17::Number ? Decimal(position.Value17) : Flag(position.Field17))
         << Flag(position.Field18) << Flag(position.Field19);
  const QString file = iniFile.isEmpty() ? DefaultInstrumentFile() : iniFile;
  return WriteIniRecord(QStringLiteral("Position_") + records.Device.Key, QStringLiteral("Item") + position.Key, fields,
                        file);
}

namespace {

// Items are counted with 16 bits.
constexpr int kLastCorrectionItem = 32767;

} // namespace

QString UploadVolumeCorrections(const CurrentRecords &records, const QString &headType, const QString &volume,
                                const QString &section, CorrectionUpload upload) {
  const QString name = section.isEmpty() ? QStringLiteral("VolumeCorrection_") + headType + u'_' + volume : section;
  const QString file = DefaultInstrumentFile();
  instrument::Lines text;
  const bool eraseFirst = upload == CorrectionUpload::ErasedTable;
  const int lastItem = eraseFirst ? 20 : kLastCorrectionItem;
  // Starting as true for EveryPoint keeps the ERASE branch below from ever running in that mode.
  bool erased = !eraseFirst;
  for (int n = 1; n <= lastItem; ++n) {
    const QString entry = records.Ini.ReadValue(name, QStringLiteral("Item%1").arg(n), file, QString());
    // The first empty item ends the table, so points stored after a gap in the numbering are not
    // sent.
    if (entry.isEmpty())
      break;
    const QStringList f = entry.split(u',');
    // value() gives an empty string when the entry has fewer than three parts, so a short entry is
    // skipped as keyless.
    QString key = f.value(2);
    key.remove(u'"');
    if (key.isEmpty())
      continue;
    const auto factor = conv::LocaleNumber(f.value(1));
    // A factor of 1.025 goes out as 102500.
    const auto value = factor ? conv::StepRound(*factor * 100000) : std::nullopt;
    // This comes before the factor is tested, so a first point with an unusable factor still
    // supplies the prefix: key "A_50_3" erases "A_50".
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
