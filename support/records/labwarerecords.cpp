// Labware, stage positions and stage risers.

#include "recordfields.h"
#include "recordreaders.h"
#include "recordwriters.h"

#include "iniitemindex.h"
#include "settingstext.h"

using namespace records_internal;

namespace {

const QString kPlateSection = QStringLiteral("PlateType");

// Reads one numbered entry of the current device's own position list. Fields that are missing or
// do not convert keep the defaults of PositionRecord, so an absent entry comes back with an empty
// name and caption, which the callers test.
PositionRecord ReadPositionEntry(const CurrentRecords &records, const QString &index, const QString &file,
                                 double sdxyFactor) {
  const CommaFields f = ItemFields(records.Ini, QStringLiteral("Position_") + records.Device.Key, index, file);
  PositionRecord r;
  r.Key = index;
  Take(r.Name, f.Text(0));
  Take(r.Caption, f.UnquotedText(1));
  Take(r.PositionType, f.Text(2));
  Take(r.X, f.LeadingInt32(3));
  Take(r.Y, f.LeadingInt32(4));
  // Fields 5 to 10 are scaled by the serial-dilute step factor, while X and Y above are taken as
  // they stand in the file.
  Take(r.Field5, f.ScaledSteps(5, sdxyFactor));
  Take(r.Field6, f.ScaledSteps(6, sdxyFactor));
  Take(r.Field7, f.ScaledSteps(7, sdxyFactor));
  Take(r.Field8, f.ScaledSteps(8, sdxyFactor));
  Take(r.Field9, f.ScaledSteps(9, sdxyFactor));
  Take(r.Field10, f.ScaledSteps(10, sdxyFactor));
  // Both stage flags stay false when the field does not convert.
  if (const auto lower = f.Boolean(11)) {
    // One field sets both flags, so once it converts exactly one of them is true.
    r.LowerStage = *lower;
    r.UpperStage = !*lower;
  }
  Take(r.Field12, f.Boolean(12));
  Take(r.Field13, f.Text(13));
  Take(r.Field14, f.Boolean(14));
  Take(r.Field15, f.Boolean(15));
  Take(r.Field16, f.LeadingInt16(16));
  // Field 17 is read twice, once as a flag and once as a number, and both results are kept.
  Take(r.Field17, f.LeadingFlag(17));
  Take(r.Value17, f.Leading(17));
  Take(r.Field18, f.Boolean(18));
  Take(r.Field19, f.Boolean(19));
  return r;
}

// Declared ahead because ReadPlateRecord, which has to stand outside the unnamed namespace, calls
// it before its definition further down.
PlateTypeRecord ReadPlateEntry(const IniHelper &ini, const QString &plateType, const QString &file,
                               const QString &keyFile);

// Reader and writer both take the section name from here, so a reference is written to the list it
// is read from.
QString CalibrationSection(const CurrentRecords &records) {
  return QStringLiteral("Calibration_") + records.Device.Key;
}

// Reads one numbered reference of the current device. The caption is field 0 and serves as the
// name that ReadCalibrationPosition searches by.
CalibrationPositionRecord ReadCalibrationEntry(const CurrentRecords &records, const QString &index, const QString &file,
                                               double sdxyFactor) {
  const CommaFields f = ItemFields(records.Ini, CalibrationSection(records), index, file);
  CalibrationPositionRecord r;
  r.Key = index;
  Take(r.Caption, f.Text(0));
  Take(r.X, f.LeadingInt32(1));
  Take(r.Y, f.LeadingInt32(2));
  // Unlike a position, a reference rounds its serial-dilute values halves
  // to even.
  qint32 *pairs[] = {&r.SD1X, &r.SD1Y, &r.SD2X, &r.SD2Y, &r.SD3X, &r.SD3Y};
  // Pair i comes from field 3 + i, so SD1X is field 3 and SD3Y field 8. With a factor of 0.5 a
  // file value of 5 gives 2.5 and becomes 2, while 7 gives 3.5 and becomes 4.
  for (int i = 0; i < 6; ++i)
    if (const auto v = f.Leading(3 + i))
      Take(*pairs[i], conv::ToInt32(*v * sdxyFactor));
  Take(r.ApplyXYDelta, f.Boolean(9));
  return r;
}

} // namespace

// The plate type is used as given: unlike cages, heads, nests and tips, an empty one is not
// replaced by an installed type.
PlateTypeRecord ReadPlateRecord(const CurrentRecords &records, const QString &plateType, const QString &iniFile,
                                SectionKeys keys) {
  // "0" stands for no plate and gives a default record without touching the files.
  if (plateType == u"0")
    return {};
  const IniHelper &ini = records.Ini;
  const QString defaultFile = DefaultInstrumentFile();
  const QString file = FileOrDefault(iniFile, defaultFile);
  // The A1 reference of the whole library, of the instrument's file unless
  // a backup's own is asked for.
  const QString keyFile = keys == SectionKeys::FromGivenFile ? file : defaultFile;
  // Every pass of every move to a plate reads it.
  static ReadRecordMemo<PlateTypeRecord> kept;
  // The two files and the plate type are all that ReadPlateEntry's result depends on. If it comes
  // to use anything else, such as the device, that has to join the key, or a kept record would be
  // returned for the wrong case.
  return kept.Get({file, keyFile}, plateType, [&] { return ReadPlateEntry(ini, plateType, file, keyFile); });
}

namespace {

PlateTypeRecord ReadPlateEntry(const IniHelper &ini, const QString &plateType, const QString &file,
                               const QString &keyFile) {
  const CommaFields f = ItemFields(ini, kPlateSection, plateType, file);

  PlateTypeRecord r;
  r.Key = plateType;
  Take(r.Caption, f.UnquotedText(0));
  Take(r.VesselType, f.Text(1));
  // The counts and dimensions up to field 13 go through the locale readers, but fields 28 and 29
  // at the end through the leading-number reader; keep each field with its own.
  Take(r.Rows, f.LocaleInt16(2));
  Take(r.Columns, f.LocaleInt16(3));
  Take(r.PlateHeight, f.Locale(4));
  Take(r.WellWidth, f.Locale(5));
  Take(r.SpacingX, f.Locale(6));
  Take(r.SpacingY, f.Locale(7));
  Take(r.OffsetX, f.Locale(8));
  Take(r.OffsetY, f.Locale(9));
  Take(r.WellShape, f.Text(10));
  Take(r.WellDepth, f.Locale(11));
  Take(r.WellAspirate, f.Locale(12));
  Take(r.WellDispense, f.Locale(13));
  Take(r.AllowIncrements, f.Boolean(14));
  // The A1 reference is a pair of section keys shared by all plate types, so it takes no field
  // number and the entry goes on with field 15 below.
  Take(r.SBSA1Xmm, conv::LocaleNumber(ini.ReadValue(kPlateSection, QStringLiteral("SBSA1Xmm"), keyFile, {})));
  Take(r.SBSA1Ymm, conv::LocaleNumber(ini.ReadValue(kPlateSection, QStringLiteral("SBSA1Ymm"), keyFile, {})));
  Take(r.HeadUsage96, f.Boolean(15));
  Take(r.HeadUsage384, f.Boolean(16));
  Take(r.HeadUsage1ch1250, f.Boolean(17));
  Take(r.HeadUsage1chSmall, f.Boolean(18));
  Take(r.HeadUsage8, f.Boolean(19));
  Take(r.HeadUsage12, f.Boolean(20));
  Take(r.StageUsage1, f.Boolean(21));
  Take(r.StageUsage2, f.Boolean(22));
  Take(r.StageUsage3, f.Boolean(23));
  Take(r.StageUsage4, f.Boolean(24));
  Take(r.StageUsage5, f.Boolean(25));
  Take(r.StageUsage6, f.Boolean(26));
  Take(r.Available, f.Boolean(27));
  Take(r.TravelHeight, f.Leading(28));
  Take(r.Field29, f.Leading(29));
  return r;
}

} // namespace

// Finds a position by its entry number or, with an index left empty, by its exact name, and keeps
// the result for later calls.
PositionRecord ReadStagePosition(const CurrentRecords &records, const QString &index, const QString &positionName,
                                 const QString &iniFile) {
  const double factor = GetSDXYStepFactor(records.Device);
  const QString defaultFile = DefaultInstrumentFile();
  // Every pass of every move to a stage position reads it; it depends on
  // the device (its section and step factor) besides the files.
  static ReadRecordMemo<PositionRecord> kept;
  // 17 significant digits tell any two different factors apart. The separator keeps the parts from
  // running together: without it index "1" with name "2A" and index "12" with name "A" would share
  // one key.
  const QString key = QStringList{records.Device.Key, QString::number(factor, 'g', 17), index, positionName}.join(
      QChar(u'\x1f'));
  // The default file is listed beside the given one because a search by name reads it whatever
  // iniFile says.
  return kept.Get({FileOrDefault(iniFile, defaultFile), defaultFile}, key, [&] {
    // By name: the entries of the default file in turn, up to the first
    // without a caption.
    return ReadByIndexOrSearch(
        index, !positionName.isEmpty(), iniFile, defaultFile,
        [&](const QString &n, const QString &file) { return ReadPositionEntry(records, n, file, factor); },
        [&](const PositionRecord &r) { return r.Name == positionName; },
        [](const PositionRecord &r) { return r.Caption.isEmpty(); });
  });
}

// Goes from a text to an entry number, ignoring letter case, and then reads that entry by number.
// Field numbers count from 0, so 0 searches the names and 1 the captions; both steps use the
// default file.
std::optional<PositionRecord> FindStagePosition(const CurrentRecords &records, const QString &text, qint16 field) {
  const qint16 n = FindIniItemIndex(QStringLiteral("Position_") + records.Device.Key, text, field);
  // FindIniItemIndex gives 0 when nothing matches, and entries are numbered from 1.
  if (n <= 0)
    return std::nullopt;
  PositionRecord position = ReadStagePosition(records, QString::number(n), QString(), QString());
  // An entry can match on another field and still have no name; such a one counts as not found.
  if (IsMissingPosition(position))
    return std::nullopt;
  return position;
}

// The name decides, not the caption: a record whose entry was absent keeps its empty default name.
bool IsMissingPosition(const PositionRecord &position) { return position.Name.isEmpty(); }

// The nest holds only the name of its position, so this searches by name, and letter case matters
// here, unlike in FindStagePosition. No value comes back if the nest names no position or the name
// is not listed.
std::optional<PositionRecord> NestStagePosition(const CurrentRecords &records, const NestTypeRecord &nest) {
  if (nest.StagePosition.isEmpty())
    return std::nullopt;
  // The empty index is what selects the search by name.
  PositionRecord position = ReadStagePosition(records, QString(), nest.StagePosition, QString());
  if (IsMissingPosition(position))
    return std::nullopt;
  return position;
}

QString MissingPositionReason(const QString &text) {
  return QStringLiteral("the position \"%1\" is not in the instrument configuration").arg(text);
}

StageRiserRecord ReadStageRiserRecord(const CurrentRecords &records, const QString &riserType, const QString &iniFile) {
  const QString file = FileOrDefault(iniFile, DefaultInstrumentFile());
  const CommaFields f = ItemFields(records.Ini, QStringLiteral("StageRiserType"), riserType, file);
  StageRiserRecord r;
  r.Key = riserType;
  Take(r.Caption, f.UnquotedText(0));
  Take(r.Height, f.Leading(1));
  bool *flags[] = {&r.Field2, &r.Field3, &r.Field4, &r.Field5,  &r.Field6,
                   &r.Field7, &r.Field8, &r.Field9, &r.Field10, &r.Field11};
  // Flag i comes from field 2 + i, so the array above must stay in field order: the first is
  // Field2, the last Field11. A field that does not convert leaves its flag alone.
  for (int i = 0; i < 10; ++i)
    Take(*flags[i], f.Boolean(2 + i));
  return r;
}

// Works like ReadStagePosition, with the caption in place of the name, but keeps nothing: each
// call goes back to the settings.
CalibrationPositionRecord ReadCalibrationPosition(const CurrentRecords &records, const QString &index,
                                                  const QString &caption, const QString &iniFile) {
  const double factor = GetSDXYStepFactor(records.Device);
  return ReadByIndexOrSearch(
      index, !caption.isEmpty(), iniFile, DefaultInstrumentFile(),
      [&](const QString &n, const QString &file) { return ReadCalibrationEntry(records, n, file, factor); },
      [&](const CalibrationPositionRecord &r) { return r.Caption == caption; },
      [](const CalibrationPositionRecord &r) { return r.Caption.isEmpty(); });
}

// An empty caption is refused because the search by caption stops at the first entry without one,
// which would hide every entry after it.
bool WriteCalibrationPosition(const CurrentRecords &records, const CalibrationPositionRecord &r, const QString &file) {
  if (r.Key.isEmpty() || r.Caption.isEmpty())
    return false;
  // Reading multiplied these six values by the step factor, so they are turned back into file
  // values with the same factor. If that cannot be done, nothing is written.
  const auto pairs =
      SerialDiluteFileValues({r.SD1X, r.SD1Y, r.SD2X, r.SD2Y, r.SD3X, r.SD3Y}, GetSDXYStepFactor(records.Device));
  if (!pairs)
    return false;
  // Ten fields in the order ReadCalibrationEntry expects: caption, X, Y, the six serial-dilute
  // values as fields 3 to 8, and the delta flag as field 9.
  return WriteIniRecord(CalibrationSection(records), QStringLiteral("Item") + r.Key,
                        QStringList{r.Caption, QString::number(r.X), QString::number(r.Y)} + *pairs +
                            QStringList{Flag(r.ApplyXYDelta)},
                        file);
}
