// Nest and tip records.

#include "recordfields.h"
#include "recordreaders.h"

using namespace records_internal;

namespace {

const QString kNestSection = QStringLiteral("NestType");
const QString kTipSection = QStringLiteral("TipType");

NestTypeRecord ReadNestEntry(const CurrentRecords &records, const QString &nestType, const QString &file,
                             double sdxyFactor) {
  const CommaFields f = ItemFields(records.Ini, kNestSection, nestType, file);
  const double zStep = records.AxisZ.StepSize;

  NestTypeRecord r;
  r.Key = nestType;
  Take(r.Caption, f.UnquotedText(0));
  Take(r.StagePosition, f.Text(1));
  for (int k = 0; k < 3; ++k) {
    NestSlotRecord &slot = r.Slots[k];
    const int base = 2 + 6 * k;
    slot.Key = QString::number(k + 1);
    Take(slot.Name, f.UnquotedText(base));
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

NestTypeRecord ReadNestRecord(const CurrentRecords &records, const QString &nestType, const QString &positionName,
                              const QString &iniFile) {
  const double factor = GetSDXYStepFactor(records.Device);
  const QString defaultFile = DefaultInstrumentFile();
  const QString file = FileOrDefault(iniFile, defaultFile);

  if (nestType.isEmpty() && !positionName.isEmpty()) {
    // The nest standing at a stage position: the entries of the default file
    // in turn, up to the first without a caption.
    NestTypeRecord r;
    for (int i = 1; i <= kLastSearchEntry; ++i) {
      r = ReadNestEntry(records, QString::number(i), defaultFile, factor);
      if (r.StagePosition == positionName || r.Caption.isEmpty())
        break;
    }
    return r;
  }
  const QString key = TypeOrInstalled(records.Ini, kNestSection, nestType, file);
  return ReadNestEntry(records, key, file, factor);
}

TipTypeRecord ReadTipRecord(const CurrentRecords &records, const QString &tipType, const QString &iniFile) {
  if (tipType == u"0")
    return {};
  const IniHelper &ini = records.Ini;
  const QString defaultFile = DefaultInstrumentFile();
  const QString file = FileOrDefault(iniFile, defaultFile);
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
  if (clear == standardClearance)
    r.TipChuteClearOffset = 12.5;
  else
    Take(r.TipChuteClearOffset, conv::LocaleNumber(clear));
  Take(r.TipLength, f.Leading(19));
  Take(r.Field20, f.Boolean(20));
  Take(r.Field21, f.Boolean(21));
  Take(r.Field22, f.LeadingInt16(22));
  return r;
}
