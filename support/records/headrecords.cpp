// Cage and head records: the pipetting module and the pipetting head fitted.

#include "recordfields.h"
#include "recordreaders.h"
#include "recordwriters.h"

using namespace records_internal;

namespace {

// Both sections mix two kinds of values: entries named "Item" plus a type key, each a comma list,
// and plain keys that belong to the section as a whole and are shared by all its entries.
const QString kCageSection = QStringLiteral("CageType");
const QString kHeadSection = QStringLiteral("HeadType");

// A serial-dilute head, or the single-channel teach tool that stands in for one.
bool IsSerialDiluteHead(const HeadTypeRecord &head) {
  // A CALIBRATE head counts only under the type name 1_CH_SHORT. Both comparisons mind letter case
  // and need Kind and HeadTypeName already filled in, so call this only after those fields are
  // read.
  return head.Kind == u"SERIALDILUTE" || (head.Kind == u"CALIBRATE" && head.HeadTypeName == u"1_CH_SHORT");
}

// A [HeadType] millimetre key of the default file in steps of an axis.
std::optional<double> SerialDiluteSteps(const IniHelper &ini, const char *key, const QString &defaultFile,
                                        float stepSize) {
  // Text that is no number ends in no value, and Take then leaves the record's field at its
  // default instead of setting it to 0.
  const auto mm = conv::LocaleNumber(ini.ReadValue(kHeadSection, QString::fromLatin1(key), defaultFile, QString()));
  if (!mm)
    return std::nullopt;
  // Millimetres divided by millimetres per step: 10 mm on an axis of 0.25 mm per step gives 40
  // steps.
  const auto steps = conv::StepRound(*mm / static_cast<double>(stepSize));
  return steps ? std::optional<double>(*steps) : std::nullopt;
}

} // namespace

// Combines one entry of the section, picked by cageType or else the installed type, with the two
// release heights, which are keys of the section and do not depend on the cage type.
CageTypeRecord ReadCageRecord(const CurrentRecords &records, const QString &cageType, const QString &iniFile,
                              SectionKeys keys) {
  const IniHelper &ini = records.Ini;
  const QString defaultFile = DefaultInstrumentFile();
  const QString file = FileOrDefault(iniFile, defaultFile);
  const QString key = TypeOrInstalled(ini, kCageSection, cageType, file);
  const CommaFields f = ItemFields(ini, kCageSection, key, file);
  // A caller reading another file still gets the instrument's own release heights unless it passes
  // FromGivenFile; the entry itself comes from the given file either way.
  const QString keyFile = keys == SectionKeys::FromGivenFile ? file : defaultFile;

  CageTypeRecord r;
  r.Key = key;
  Take(r.Caption, f.UnquotedText(0));
  Take(r.Kind, f.Text(1));
  Take(r.HasSDAxes, f.Boolean(2));
  // The release heights have no place in the comma list, so the field numbers run on from 2 to 3
  // across these two reads.
  Take(r.CageReleaseBarHeight,
       conv::ToInt32(KeyLeading(ini, kCageSection, QStringLiteral("CageReleaseBarHeight"), keyFile)));
  Take(r.CageReleaseHeight, conv::ToInt32(KeyLeading(ini, kCageSection, QStringLiteral("CageReleaseHeight"), keyFile)));
  Take(r.CageFlag3, f.Boolean(3));
  Take(r.CageFlag4, f.Boolean(4));
  Take(r.ClampApproachS, f.LeadingInt32(5));
  Take(r.CageNumber6, f.LeadingInt32(6));
  Take(r.ClampReleaseS, f.LeadingInt32(7));
  Take(r.HeadClampS, f.LeadingInt32(8));
  Take(r.ClampSpeedS, f.LeadingInt32(9));
  Take(r.ClampZ, f.LeadingInt32(10));
  return r;
}

// The records are not const here because a serial-dilute head makes this method load other axes
// into them for a while.
HeadTypeRecord ReadHeadRecord(CurrentRecords &records, const QString &headType, const QString &iniFile) {
  // Only a "0" passed in means no head and gives a default record. The test comes before the
  // installed type is looked up, so it does not apply to a key found that way.
  if (headType == u"0")
    return {};
  const IniHelper &ini = records.Ini;
  const QString defaultFile = DefaultInstrumentFile();
  const QString file = FileOrDefault(iniFile, defaultFile);
  const QString key = TypeOrInstalled(ini, kHeadSection, headType, file);
  const CommaFields f = ItemFields(ini, kHeadSection, key, file);

  HeadTypeRecord r;
  r.Key = key;
  Take(r.Caption, f.UnquotedText(0));
  Take(r.Kind, f.Text(1));
  Take(r.MinVolume, f.Leading(2));
  Take(r.MaxVolume, f.Leading(3));
  Take(r.SStartVolume, f.Leading(4));
  Take(r.Channels, f.LeadingInt16(5));
  Take(r.VolumeFactor, f.Leading(6));
  Take(r.HeadFlag7, f.Boolean(7));
  Take(r.HeadFlag8, f.Boolean(8));
  Take(r.HeadFlag9, f.Boolean(9));
  Take(r.HeadNumber10, f.LeadingInt32(10));
  Take(r.HeadNumber11, f.LeadingInt32(11));
  Take(r.SStartBase, f.LeadingInt32(12));
  Take(r.SEjectTravel, f.Leading(13));
  Take(r.HeadValue14, f.Leading(14));
  Take(r.HeadValue15, f.Leading(15));
  Take(r.HeadTypeName, f.Text(16));
  Take(r.HeadFlag17, f.Boolean(17));
  Take(r.HeadIdentifier, f.UnquotedText(18));
  Take(r.VolumeCorrectionEnabled, f.Boolean(19));
  Take(r.HeadValue20, f.Leading(20));
  // Looked up from the maximum volume, so it has to follow the read of field 3; the depth is not
  // itself a field of the entry.
  r.TipMountDepth = GetTipMountDepth(records, r.MaxVolume);

  // Relies on fields 1 and 16 being read by now. For other heads the SD fields keep their defaults
  // and the axes are left alone.
  if (IsSerialDiluteHead(r)) {
    // The offsets are kept in millimetres and converted with the axes of the
    // serial-dilute module (cage 2), whatever module is current.
    LoadAxisRecords(records, QString(), QStringLiteral("2"));
    // Taken only after the load above, so that these are the step sizes of cage 2. Offsets along S
    // use the first, the two heights use the second.
    const float sStep = records.AxisS.StepSize;
    const float zStep = records.AxisZ.StepSize;
    Take(r.SDTeachToolOffset, SerialDiluteSteps(ini, "SDTeachToolOffsetMM", defaultFile, sStep));
    Take(r.SDHomeSensorSeekOffset, SerialDiluteSteps(ini, "SDHomeSensorSeekOffsetMM", defaultFile, sStep));
    Take(r.SDPreCollectHeight, SerialDiluteSteps(ini, "SDPreCollectHeightMM", defaultFile, zStep));
    Take(r.SDRFIDReadHeight, SerialDiluteSteps(ini, "SDRFIDReadHeightMM", defaultFile, zStep));
    Take(r.SDHeadEjectOffset, SerialDiluteSteps(ini, "SDHeadEjectOffsetMM", defaultFile, sStep));
    // A missing key counts as "1", which switches the pre-eject on.
    Take(r.SDPreTipEjectEnabled,
         KeyBoolean(ini, kHeadSection, QStringLiteral("SDPreTipEjectEnabled"), defaultFile, QStringLiteral("1")));
    // Loads the axes once more with no module named, so that those of cage 2 do not stay behind in
    // the caller's records. A return added between the two loads would leave them there.
    LoadAxisRecords(records, QString(), QString());
  }
  return r;
}

// Stores the section's two release heights and then the entry, stopping at the first write that
// fails. As ReadCageRecord takes the heights from the same keys for every type, writing one cage
// changes them for the others in that file too.
bool WriteCageRecord(const CageTypeRecord &r, const QString &file) {
  if (r.Key.isEmpty())
    return false;
  const IniHelper ini;
  if (!ini.WriteValue(kCageSection, QStringLiteral("CageReleaseBarHeight"), file,
                      QString::number(r.CageReleaseBarHeight)) ||
      !ini.WriteValue(kCageSection, QStringLiteral("CageReleaseHeight"), file, QString::number(r.CageReleaseHeight)))
    return false;
  // The order is the field numbering of ReadCageRecord, 0 to 10; a value added or moved here must
  // move there as well.
  return WriteIniRecord(kCageSection, QStringLiteral("Item") + r.Key,
                        {Quoted(r.Caption), r.Kind, Flag(r.HasSDAxes), Flag(r.CageFlag3), Flag(r.CageFlag4),
                         QString::number(r.ClampApproachS), QString::number(r.CageNumber6),
                         QString::number(r.ClampReleaseS), QString::number(r.HeadClampS),
                         QString::number(r.ClampSpeedS), QString::number(r.ClampZ)},
                        file);
}

// Writes the comma entry only. The tip mount depth and the SD offsets are not fields of it: the
// first is derived on reading, the others come from keys of the section.
bool WriteHeadRecord(const HeadTypeRecord &r, const QString &file) {
  if (r.Key.isEmpty())
    return false;
  // Where the instrument ejects a serial-dilute head: the aspirate origin
  // moved on by the eject offset. Other heads are not ejected by S.
  const QString headEject =
      IsSerialDiluteHead(r) ? Decimal(static_cast<double>(r.SStartBase) + r.SDHeadEjectOffset) : QStringLiteral("0");
  // The values stand in the order of ReadHeadRecord's field numbers, 0 to 20. Field 10 is worked
  // out above and not taken from HeadNumber10: a serial-dilute head with SStartBase 1000 and an
  // eject offset of 250 gets 1250.
  return WriteIniRecord(kHeadSection, QStringLiteral("Item") + r.Key,
                        {Quoted(r.Caption),
                         r.Kind,
                         Decimal(r.MinVolume),
                         Decimal(r.MaxVolume),
                         Decimal(r.SStartVolume),
                         QString::number(r.Channels),
                         Decimal(r.VolumeFactor),
                         Flag(r.HeadFlag7),
                         Flag(r.HeadFlag8),
                         Flag(r.HeadFlag9),
                         headEject,
                         QString::number(r.HeadNumber11),
                         QString::number(r.SStartBase),
                         Decimal(r.SEjectTravel),
                         Decimal(r.HeadValue14),
                         Decimal(r.HeadValue15),
                         r.HeadTypeName,
                         Flag(r.HeadFlag17),
                         Quoted(r.HeadIdentifier),
                         Flag(r.VolumeCorrectionEnabled),
                         Decimal(r.HeadValue20)},
                        file);
}
