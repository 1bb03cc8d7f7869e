// Nest and tip records.

#include "recordfields.h"
#include "recordreaders.h"
#include "recordwriters.h"
#include "settingstext.h"

#include <cmath>

using namespace records_internal;

namespace {

const QString kNestSection = QStringLiteral("NestType");
const QString kTipSection = QStringLiteral("TipType");
const QString kNestCalibrationSection = QStringLiteral("NestCalibration");

// Declared ahead for ReadTipRecord, which calls it from outside the unnamed namespace before its
// definition.
TipTypeRecord ReadTipEntry(const IniHelper &ini, const QString &tipType, const QString &file,
                           const QString &defaultFile);

// Reads one numbered calibration entry: the caption in field 0, then three X and Y pairs.
NestCalibrationRecord ReadNestCalibrationEntry(const CurrentRecords &records, const QString &index, const QString &file,
                                               double sdxyFactor) {
  const CommaFields f = ItemFields(records.Ini, kNestCalibrationSection, index, file);
  NestCalibrationRecord r;
  r.Key = index;
  Take(r.Caption, f.Text(0));
  qint32 *coordinates[] = {&r.X1, &r.Y1, &r.X2, &r.Y2, &r.X3, &r.Y3};
  // Coordinate i is field 1 + i, so X1 is field 1 and Y3 field 6. The array above fixes this
  // order, and WriteNestCalibration writes the same one.
  for (int i = 0; i < 6; ++i)
    Take(*coordinates[i], f.ScaledSteps(1 + i, sdxyFactor));
  return r;
}

// Reads a nest and its three slots. The heights are converted with the Z axis held in the records,
// so the right axes must be loaded before the call.
NestTypeRecord ReadNestEntry(const CurrentRecords &records, const QString &nestType, const QString &file,
                             double sdxyFactor) {
  const CommaFields f = ItemFields(records.Ini, kNestSection, nestType, file);
  // Slot heights are millimetres in the file and steps in the record: 25 mm at 0.25 mm per step
  // becomes 100.
  const double zStep = records.AxisZ.StepSize;

  NestTypeRecord r;
  r.Key = nestType;
  Take(r.Caption, f.UnquotedText(0));
  Take(r.StagePosition, f.Text(1));
  for (int k = 0; k < 3; ++k) {
    NestSlotRecord &slot = r.Slots[k];
    // Each slot takes six fields after the caption and the stage position, so the slots begin at
    // fields 2, 8 and 14. In the second slot the name is field 8, X field 11 and the height field
    // 13.
    const int base = 2 + 6 * k;
    slot.Key = QString::number(k + 1);
    Take(slot.Name, f.UnquotedText(base));
    // The name alone decides whether a slot exists; the other five fields are read even for a slot
    // without one.
    slot.Defined = !slot.Name.isEmpty();
    Take(slot.HeadTypeName, f.Text(base + 1));
    Take(slot.Number, f.LeadingInt16(base + 2));
    Take(slot.X, f.ScaledSteps(base + 3, sdxyFactor));
    Take(slot.Y, f.ScaledSteps(base + 4, sdxyFactor));
    // Nest heights are not signed by the Z axis: the nest calibration
    // stores them as positive step counts.
    if (const auto mm = f.Leading(base + 5))
      Take(slot.Z, conv::StepRound(*mm / zStep));
  }
  return r;
}

} // namespace

// Picks the nest in one of three ways: by its type if one is given, else by the stage position it
// stands at, else the installed one. A position name passed along with a type is ignored.
NestTypeRecord ReadNestRecord(const CurrentRecords &records, const QString &nestType, const QString &positionName,
                              const QString &iniFile) {
  const double factor = GetSDXYStepFactor(records.Device);
  const QString defaultFile = DefaultInstrumentFile();
  const QString file = FileOrDefault(iniFile, defaultFile);

  // This way out does not use iniFile; only the lookup by type below reads the given file.
  if (nestType.isEmpty() && !positionName.isEmpty()) {
    // The nest standing at a stage position: the entries of the default file
    // in turn, up to the first without a caption.
    return SearchEntries([&](const QString &n) { return ReadNestEntry(records, n, defaultFile, factor); },
                         [&](const NestTypeRecord &r) { return r.StagePosition == positionName; },
                         [](const NestTypeRecord &r) { return r.Caption.isEmpty(); });
  }
  // An empty type becomes the installed nest of the same file the entry is then read from.
  const QString key = TypeOrInstalled(records.Ini, kNestSection, nestType, file);
  return ReadNestEntry(records, key, file, factor);
}

TipTypeRecord ReadTipRecord(const CurrentRecords &records, const QString &tipType, const QString &iniFile) {
  // Only a "0" passed in means no tip. An empty type goes on and is resolved to the installed one
  // in ReadTipEntry.
  if (tipType == u"0")
    return {};
  const QString defaultFile = DefaultInstrumentFile();
  const QString file = FileOrDefault(iniFile, defaultFile);
  // Every pass of every tip command and wash reads it.
  static ReadRecordMemo<TipTypeRecord> kept;
  // Both files are named because the entry comes from the first and the chute clearance from the
  // second. An empty tip type is kept under the empty text, as its lookup happens inside the kept
  // read.
  return kept.Get({file, defaultFile}, tipType,
                  [&] { return ReadTipEntry(records.Ini, tipType, file, defaultFile); });
}

namespace {

TipTypeRecord ReadTipEntry(const IniHelper &ini, const QString &tipType, const QString &file,
                           const QString &defaultFile) {
  // An Installed "0" is an entry number here, not "no tip".
  const QString key = TypeOrInstalled(ini, kTipSection, tipType, file);
  const CommaFields f = ItemFields(ini, kTipSection, key, file);

  TipTypeRecord r;
  r.Key = key;
  Take(r.Caption, f.UnquotedText(0));
  Take(r.Field1, f.Text(1));
  Take(r.Field2, f.Leading(2));
  Take(r.Field3, f.Leading(3));
  Take(r.Field4, f.LeadingInt16(4));
  Take(r.Field5, f.Leading(5));
  Take(r.Field6, f.Boolean(6));
  Take(r.Field7, f.LeadingInt32(7));
  Take(r.Field8, f.LeadingInt32(8));
  Take(r.Field9, f.LeadingInt32(9));
  Take(r.TipDepth, f.Leading(10));
  Take(r.Field11, f.Leading(11));
  Take(r.Head96, f.Boolean(12));
  Take(r.Head384, f.Boolean(13));
  Take(r.Head1chShort, f.Boolean(14));
  Take(r.Head1chLong, f.Boolean(15));
  Take(r.Head8ch, f.Boolean(16));
  Take(r.Head12ch, f.Boolean(17));
  Take(r.VolumeCorrectionSection, f.UnquotedText(18));
  // A missing key is the standard clearance of 12.5 mm, in every locale; a
  // value of the file is written in the user's locale.
  const QString standardClearance = QStringLiteral("12.5");
  const QString clear =
      ini.ReadValue(kTipSection, QStringLiteral("TipChuteClearOffset"), defaultFile, standardClearance);
  // The fallback text is compared before any conversion, because a locale with a decimal comma
  // need not read "12.5" as twelve and a half. A file that holds exactly this text gets the same
  // value.
  if (clear == standardClearance)
    r.TipChuteClearOffset = 12.5;
  else
    Take(r.TipChuteClearOffset, conv::LocaleNumber(clear));
  // The chute clearance is a key of the section and takes no field number, so the entry continues
  // with field 19 after the correction section in field 18.
  Take(r.TipLength, f.Leading(19));
  Take(r.Field20, f.Boolean(20));
  Take(r.Field21, f.Boolean(21));
  Take(r.Field22, f.LeadingInt16(22));
  return r;
}

} // namespace

// Finds a nest calibration by entry number or by exact caption and converts it with the current
// device's step factor. Nothing is kept, so each call reads the settings again.
NestCalibrationRecord ReadNestCalibration(const CurrentRecords &records, const QString &index, const QString &caption,
                                          const QString &iniFile) {
  const double factor = GetSDXYStepFactor(records.Device);
  return ReadByIndexOrSearch(
      index, !caption.isEmpty(), iniFile, DefaultInstrumentFile(),
      [&](const QString &n, const QString &file) { return ReadNestCalibrationEntry(records, n, file, factor); },
      [&](const NestCalibrationRecord &r) { return r.Caption == caption; },
      [](const NestCalibrationRecord &r) { return r.Caption.isEmpty(); });
}

// Writes the nest back in the form ReadNestEntry reads, using the device's step factor and the Z
// axis held in the records; these should be the ones it was read with. An entry without a caption
// is refused, since it would end the search by stage position early.
bool WriteNestRecord(const CurrentRecords &records, const NestTypeRecord &r, const QString &file) {
  if (r.Key.isEmpty() || r.Caption.isEmpty())
    return false;
  // Without the Z axis's step size every slot height would be written as 0.
  const double zStep = records.AxisZ.StepSize;
  if (zStep == 0 || !std::isfinite(zStep))
    return false;
  QStringList fields{Quoted(r.Caption), r.StagePosition};
  // Slots without a name are written too. Leaving one out would shift the fields of those behind
  // it, because a slot is known only by its place in the list.
  for (const NestSlotRecord &slot : r.Slots) {
    // A slot whose coordinates cannot be turned back ends the method before anything reaches the
    // file, so no half-converted nest is stored.
    const auto xy = SerialDiluteFileValues({slot.X, slot.Y}, GetSDXYStepFactor(records.Device));
    if (!xy)
      return false;
    // The height goes back to millimetres, the reverse of the read: 100 steps of 0.25 mm are
    // written as 25 mm.
    fields << Quoted(slot.Name) << slot.HeadTypeName << QString::number(slot.Number) << *xy
           << TwoDecimals(slot.Z * zStep);
  }
  return WriteIniRecord(kNestSection, QStringLiteral("Item") + r.Key, fields, file);
}

// Writes only the entry. TipChuteClearOffset is a key of the whole section and is not stored here,
// so a changed clearance in the record does not reach the file this way.
bool WriteTipRecord(const TipTypeRecord &r, const QString &file) {
  if (r.Key.isEmpty())
    return false;
  // The order matches the field numbers of ReadTipEntry, 0 to 22, so a new field has to be added
  // at the same place in both.
  return WriteIniRecord(kTipSection, QStringLiteral("Item") + r.Key,
                        {Quoted(r.Caption),
                         r.Field1,
                         Decimal(r.Field2),
                         Decimal(r.Field3),
                         QString::number(r.Field4),
                         Decimal(r.Field5),
                         Flag(r.Field6),
                         QString::number(r.Field7),
                         QString::number(r.Field8),
                         QString::number(r.Field9),
                         Decimal(r.TipDepth),
                         Decimal(r.Field11),
                         Flag(r.Head96),
                         Flag(r.Head384),
                         Flag(r.Head1chShort),
                         Flag(r.Head1chLong),
                         Flag(r.Head8ch),
                         Flag(r.Head12ch),
                         Quoted(r.VolumeCorrectionSection),
                         Decimal(r.TipLength),
                         Flag(r.Field20),
                         Flag(r.Field21),
                         QString::number(r.Field22)},
                        file);
}

// Key and caption are both required: the key names the entry, and an empty caption would stop the
// search by caption before later entries.
bool WriteNestCalibration(const CurrentRecords &records, const NestCalibrationRecord &r, const QString &file) {
  if (r.Key.isEmpty() || r.Caption.isEmpty())
    return false;
  // Undoes the scaling of ReadNestCalibrationEntry with the current device's factor, so the same
  // device should be set as when the values were read.
  const auto coordinates =
      SerialDiluteFileValues({r.X1, r.Y1, r.X2, r.Y2, r.X3, r.Y3}, GetSDXYStepFactor(records.Device));
  if (!coordinates)
    return false;
  return WriteIniRecord(kNestCalibrationSection, QStringLiteral("Item") + r.Key, QStringList{r.Caption} + *coordinates,
                        file);
}
