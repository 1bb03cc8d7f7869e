// The calibration lines: stage positions, heights, serial-dilute positions,
// tip-rack offsets, volume corrections and calibration state, group by group.

#include "calibrationlines.h"

#include "conversions.h"
#include "recordreaders.h"
#include "recordwriters.h"

#include <QHash>
#include <QStringList>
#include <algorithm>
#include <cmath>

namespace calibration {

namespace {

// Library sections are walked to the first entry without a caption.
constexpr int kLastEntry = 32767;

// Kinds as the records spell them. The comparisons are case-sensitive, so a record whose kind is
// written in another case matches none of them.
const QString kSerialDilute = QStringLiteral("SERIALDILUTE");
const QString kMicrotiter = QStringLiteral("MICROTITER");
const QString kCalibrate = QStringLiteral("CALIBRATE");

// A product with an axis of no step size is 0, as the instrument expects
// rather than an arbitrary line.
double Product(float stepSize, double steps) { return stepSize == 0 ? 0 : static_cast<double>(stepSize) * steps; }

// A division by an axis without step size cannot be computed.
std::optional<QString> RoundedPer(double mm, float stepSize) {
  if (stepSize == 0)
    return std::nullopt;
  // For example, 12.25 mm at a step of 0.5 mm is 24.5 steps and becomes "25". A quotient that does
  // not fit a 32-bit number gives nothing, like a step size of 0.
  return Rounded(mm / static_cast<double>(stepSize));
}

// Returns the first record that match accepts, reading entries 1, 2, 3 and so on. An entry with an
// empty caption ends the search, so a match behind a gap is not found. The caller names Record,
// since it cannot be deduced from the arguments.
template <typename Record, typename Reader, typename Match> std::optional<Record> Search(Reader read, Match match) {
  for (int n = 1; n <= kLastEntry; ++n) {
    Record r = read(QString::number(n));
    if (r.Caption.isEmpty())
      return std::nullopt;
    if (match(r))
      return r;
  }
  return std::nullopt;
}

// Visits every entry before the first gap, for groups where several entries may each add lines.
// The record lives only for one turn of the loop, so visit must not keep a reference to it.
template <typename Record, typename Reader, typename Visit> void Walk(Reader read, Visit visit) {
  for (int n = 1; n <= kLastEntry; ++n) {
    Record r = read(QString::number(n));
    if (r.Caption.isEmpty())
      return;
    visit(r);
  }
}

// The position of a location by name; nothing when the section lacks it
// and the options say to send nothing for it.
std::optional<PositionRecord> Location(CurrentRecords &records, const QString &name, const GroupOptions &options) {
  PositionRecord p = ReadStagePosition(records, QString(), name, QString());
  // A record that comes back under another name means the section lacks the location. With
  // SkipMissingLocations off, the values the reader returned are sent all the same.
  if (options.SkipMissingLocations && p.Name != name)
    return std::nullopt;
  return p;
}

} // namespace

// Adds X and Y of the six stages first, then of the tip chute, then of the nests, reservoir, wash
// and tip racks. Each goes through Location, so the options decide for all of them whether a
// missing location is left out.
void StageXY(CurrentRecords &records, CalibrationLines &text, const GroupOptions &options) {
  const auto addXY = [&](const QString &name, const QString &key) {
    if (const auto p = Location(records, name, options)) {
      text.Add(key + QStringLiteral("_X"), Whole(p->X));
      text.Add(key + QStringLiteral("_Y"), Whole(p->Y));
    }
  };
  for (int stage = 1; stage <= 6; ++stage)
    addXY(QStringLiteral("STAGE%1").arg(stage), QStringLiteral("STAGE%1").arg(stage));
  if (const auto chute = Location(records, QStringLiteral("TIPCHUTE"), options)) {
    text.Add(QStringLiteral("CHUTESTAGE_X"), Whole(chute->X));
    text.Add(QStringLiteral("CHUTESTAGE_Y"), Whole(chute->Y));
    // Fields 5 to 10 hold three X and Y pairs, for 1, 8 and 12 channels in that order.
    // AdjustedPosition relies on the same layout.
    if (options.TipEjectChute) {
      text.Add(QStringLiteral("TipEjectChute_1CH_SD_X"), Whole(chute->Field5));
      text.Add(QStringLiteral("TipEjectChute_1CH_SD_Y"), Whole(chute->Field6));
      text.Add(QStringLiteral("TipEjectChute_8CH_SD_X"), Whole(chute->Field7));
      text.Add(QStringLiteral("TipEjectChute_8CH_SD_Y"), Whole(chute->Field8));
      text.Add(QStringLiteral("TipEjectChute_12CH_SD_X"), Whole(chute->Field9));
      text.Add(QStringLiteral("TipEjectChute_12CH_SD_Y"), Whole(chute->Field10));
    }
  }
  // Some names in the position records differ from the keys of the lines: TIPWASH is sent as
  // WASH_X and WASH_Y, NEST8 as NEST8_STAGE_X and NEST8_STAGE_Y.
  const struct {
    const char *name;
    const char *key;
  } plain[] = {{"NEST8", "NEST8_STAGE"}, {"NEST12", "NEST12_STAGE"},       {"RESERVOIR", "RESERVOIR"},
               {"TIPWASH", "WASH"},      {"TIPRACKSTAGE1", "RACK_STAGE1"}, {"TIPRACKSTAGE2", "RACK_STAGE2"}};
  for (const auto &row : plain)
    addXY(QString::fromLatin1(row.name), QString::fromLatin1(row.key));
}

namespace {

// With KeepSerialDiluteAxes set, reading a serial-dilute head or the teach tool also calls
// LoadAxisRecords on the shared records, so a head read is then more than a lookup.
HeadTypeRecord ReadHead(CurrentRecords &records, const QString &n, const GroupOptions &options) {
  return options.KeepSerialDiluteAxes ? ReadHeadKeepingAxes(records, n) : ReadHeadRecord(records, n, QString());
}

// The returned lambda refers to records and options without copying them, so it must not outlive
// either. The callers hand it straight to Search or Walk.
auto HeadReader(CurrentRecords &records, const GroupOptions &options) {
  return [&records, &options](const QString &n) { return ReadHead(records, n, options); };
}
auto TipReader(CurrentRecords &records) {
  return [&records](const QString &n) { return ReadTipRecord(records, n, QString()); };
}
auto NestReader(CurrentRecords &records) {
  return [&records](const QString &n) { return ReadNestRecord(records, n, QString(), QString()); };
}

// Kind and type name must both match, because the type name alone does not single out a head: the
// teach tool and a serial-dilute head can both be 1_CH_SHORT.
std::optional<HeadTypeRecord> FirstHead(CurrentRecords &records, const GroupOptions &options, const QString &kind,
                                        const char *type) {
  return Search<HeadTypeRecord>(HeadReader(records, options), [&](const HeadTypeRecord &h) {
    return h.Kind == kind && h.HeadTypeName == QLatin1String(type);
  });
}

// The flag is a pointer to a bool member, so one search serves each head column: with Head96 it
// finds the first tip of the kind that has Head96 set.
std::optional<TipTypeRecord> FirstTip(CurrentRecords &records, const QString &kind, bool TipTypeRecord::*flag) {
  return Search<TipTypeRecord>(TipReader(records),
                               [&kind, flag](const TipTypeRecord &t) { return t.Field1 == kind && t.*flag; });
}

// A rack offset: exactly "0" when the plate's A1 is 0, else the distance
// from the library's A1 reference in hundredths.
std::optional<QString> RackOffset(double a1, double reference) {
  // An A1 of 0 would otherwise be sent as the negated reference: 0 against 14.25 would give
  // "-1425". An A1 of 14.5 against the same reference gives 0.25 and is sent as "25".
  if (a1 == 0)
    return QStringLiteral("0");
  return Hundredths(a1 - reference);
}

} // namespace

// Sends the loaded Z calibration with its millimetre values turned into whole Z steps. It takes
// records.ZCalibration as it stands and does not read the file, so the caller must have loaded
// both that record and the Z axis's step size.
void ZHeights(CurrentRecords &records, CalibrationLines &text) {
  const ZCalibrationRecord &z = records.ZCalibration;
  // The keys are not spelled as in the ini file: HeadDepth_1ch_Short is sent as
  // HeadDepth_1ChShort. Deriving one from the other would change the lines.
  const std::pair<const char *, double> depths[] = {{"MountHeight", z.MountHeight},
                                                    {"StageHeightLower", z.StageHeightLower},
                                                    {"StageHeightUpper", z.StageHeightUpper},
                                                    {"HeadDepth_1ChShort", z.HeadDepth_1ch_Short},
                                                    {"HeadDepth_1ChLong", z.Headdepth_1ch_Long},
                                                    {"HeadDepth_8Ch", z.HeadDepth_8ch},
                                                    {"HeadDepth_12Ch", z.HeadDepth_12ch},
                                                    {"HeadDepth_96_384", z.HeadDepth_96_384},
                                                    {"HeadDepth_TeachTool_1Ch", z.HeadDepth_TeachTool_1Ch},
                                                    {"HeadDepth_TeachTool_96_384", z.HeadDepth_TeachTool_96_384},
                                                    {"NestDepth_Y", z.NestDepth_Y},
                                                    {"NestDepth_XY_6", z.NestDepth_XY_6},
                                                    {"TipMountDepth12", z.TipMountDepth12},
                                                    {"TipMountDepth30", z.TipMountDepth30},
                                                    {"TipMountDepth125", z.TipMountDepth125},
                                                    {"TipMountDepth300", z.TipMountDepth300},
                                                    {"TipMountDepth1250", z.TipMountDepth1250}};
  for (const auto &[key, mm] : depths)
    text.Add(QString::fromLatin1(key), RoundedPer(mm, records.AxisZ.StepSize));
  // Delta Z is already in steps: ZReference subtracts it after dividing by the step size. It is
  // sent unrounded because VerifyDeviceCalibration later compares the instrument's value with the
  // stored one exactly, and a rounded 12.5 would be reported as a mismatch.
  text.Add(QStringLiteral("Delta_Z"), Decimal(z.DeltaZ));
}

// Combines three libraries: the first 96-channel microtiter head gives the Z values and the
// aspirate origin, the first microtiter cage gives the S values, and the first microtiter tip with
// Head96 set may give TipChange_Z. Without such a head the cage values are not sent either.
void MicrotiterHead(CurrentRecords &records, CalibrationLines &text, const GroupOptions &options) {
  const auto readCage = [&records](const QString &n) { return ReadCageRecord(records, n, QString()); };
  // The cage only supplies the microtiter head's values: zeros without one.
  const CageTypeRecord cage = Search<CageTypeRecord>(readCage, [](const CageTypeRecord &c) {
                                return c.Kind == kMicrotiter;
                              }).value_or(CageTypeRecord{});
  if (const auto head = Search<HeadTypeRecord>(HeadReader(records, options), [](const HeadTypeRecord &h) {
        return h.Kind == kMicrotiter && h.Channels == 96;
      })) {
    // In this mode TipChange_Z and HeadChange_Z carry the same value, HeadValue14.
    if (options.TipChange == TipChangeZ::FromHead)
      text.Add(QStringLiteral("TipChange_Z"), Decimal(head->HeadValue14));
    text.Add(QStringLiteral("TipChange_S"), Whole(cage.ClampReleaseS));
    text.Add(QStringLiteral("HeadChange_Z"), Decimal(head->HeadValue14));
    text.Add(QStringLiteral("HeadChange_S"), Whole(cage.ClampApproachS));
    text.Add(QStringLiteral("AspirateOrigin_96_384"), Whole(head->SStartBase));
  }
  // This stands outside the head's block, so the tip's value is sent even when the library has no
  // 96-channel microtiter head.
  if (options.TipChange == TipChangeZ::FromTip) {
    if (const auto tip = FirstTip(records, kMicrotiter, &TipTypeRecord::Head96))
      text.Add(QStringLiteral("TipChange_Z"), Whole(tip->Field8));
  }
}

// The short single-channel head is handled apart because it alone supplies the eject, lock, seek,
// pre-collect and RFID lines. The remaining heads add only a pick-up and a drop-off height, and a
// head the library lacks adds nothing.
void SerialDiluteHeads(CurrentRecords &records, CalibrationLines &text, const GroupOptions &options) {
  if (const auto h = FirstHead(records, options, kSerialDilute, "1_CH_SHORT")) {
    if (options.HeadEjectLock) {
      text.Add(QStringLiteral("HeadEject_SD_S"), Whole(h->HeadNumber10));
      text.Add(QStringLiteral("HeadLock_SD_S"), Whole(h->HeadNumber11));
    }
    // The record holds this offset and the two heights below in steps, so they are multiplied back
    // to millimetres and sent in hundredths: 200 steps of 0.25 mm are 50 mm, sent as "5000". The
    // offset uses the S axis, the heights the Z axis.
    text.Add(QStringLiteral("SDHomeSensorSeekOffsetMM"),
             Hundredths(Product(records.AxisS.StepSize, h->SDHomeSensorSeekOffset)));
    text.Add(QStringLiteral("SDPreCollectHeightMM"),
             Hundredths(Product(records.AxisZ.StepSize, h->SDPreCollectHeight)));
    text.Add(QStringLiteral("SDRFIDReadHeightMM"), Hundredths(Product(records.AxisZ.StepSize, h->SDRFIDReadHeight)));
    text.Add(QStringLiteral("PickUp_1ChShort_Z"), Decimal(h->HeadValue15));
    text.Add(QStringLiteral("DropOff_1ChShort_Z"), Decimal(h->HeadValue14));
  }
  // The last row has the same type name as the short head above and differs only in kind, so both
  // columns are needed to find the teach tool.
  const struct {
    const QString &kind;
    const char *type;
    const char *suffix;
  } pairs[] = {{kSerialDilute, "1_CH_LONG", "1ChLong"},
               {kSerialDilute, "8_CH", "8Ch"},
               {kSerialDilute, "12_CH", "12Ch"},
               {kCalibrate, "1_CH_SHORT", "TeachTool"}};
  for (const auto &row : pairs) {
    if (const auto h = FirstHead(records, options, row.kind, row.type)) {
      text.Add(QStringLiteral("PickUp_%1_Z").arg(QLatin1String(row.suffix)), Decimal(h->HeadValue15));
      text.Add(QStringLiteral("DropOff_%1_Z").arg(QLatin1String(row.suffix)), Decimal(h->HeadValue14));
    }
  }
}

// One tip stands for each rack group: the first serial-dilute tip with Head1chLong set for 12_300,
// the first with Head1chShort set for 1250. Later tips with the same flag are not looked at.
// Field7 and Field8 are divided by the Z step size, while Field9 is sent undivided.
void SerialDiluteTips(CurrentRecords &records, CalibrationLines &text, const GroupOptions &options) {
  if (const auto t = FirstTip(records, kSerialDilute, &TipTypeRecord::Head1chLong)) {
    text.Add(QStringLiteral("RackPickup_12_300_Z"), RoundedPer(t->Field8, records.AxisZ.StepSize));
    text.Add(QStringLiteral("RackEject_12_300_Z"), RoundedPer(t->Field7, records.AxisZ.StepSize));
    text.Add(QStringLiteral("ChuteEject_Z"), Whole(t->Field9));
  }
  if (const auto t = FirstTip(records, kSerialDilute, &TipTypeRecord::Head1chShort)) {
    text.Add(QStringLiteral("RackPickup_1250_Z"), RoundedPer(t->Field8, records.AxisZ.StepSize));
    text.Add(QStringLiteral("RackEject_1250_Z"), RoundedPer(t->Field7, records.AxisZ.StepSize));
    // This offset is divided by the X axis's step size, unlike the rack lines above it, which use
    // Z.
    if (options.TipChuteClearOffset)
      text.Add(QStringLiteral("TipChuteClearOffset"), RoundedPer(t->TipChuteClearOffset, records.AxisX.StepSize));
  }
}

namespace {

// The key part of a head's stroke lines ("8Ch_12_S"); nothing for a volume
// without one.
std::optional<QString> StrokeKeyPart(const HeadTypeRecord &h) {
  QString volume;
  // 12.5 has its own branch because Decimal would put "12.5" into the key where "12" is wanted.
  // The other volumes use their own digits, so 8 channels and 300 give "8Ch_300_S". All five
  // volumes are exact in binary, so comparing with == is sound.
  if (h.MaxVolume == 12.5)
    volume = QStringLiteral("Ch_12_S");
  else if (h.MaxVolume == 30 || h.MaxVolume == 125 || h.MaxVolume == 300 || h.MaxVolume == 1250)
    volume = QStringLiteral("Ch_") + Decimal(h.MaxVolume) + QStringLiteral("_S");
  else
    return std::nullopt;
  return QString::number(h.Channels) + volume;
}

void AddStroke(const CurrentRecords &records, CalibrationLines &text, const QString &part, const HeadTypeRecord &h) {
  const float sStep = records.AxisS.StepSize;
  // The travel is divided into steps and sent with its sign turned: 30 at a step size of 0.5 is 60
  // steps and goes out as "-60". The test for 0 keeps the division from being made without a step
  // size.
  text.Add(QStringLiteral("TipEject_") + part,
           sStep == 0 ? std::nullopt : Negated(h.SEjectTravel / static_cast<double>(sStep)));
}

} // namespace

// Adds the stroke and origin of one given head. The origin comes from the caller and not from the
// head's SStartBase, so a value that is not in the record can be sent.
void TipEjectStroke(const CurrentRecords &records, CalibrationLines &text, const HeadTypeRecord &head,
                    qint32 aspirateOrigin) {
  const std::optional<QString> part = StrokeKeyPart(head);
  if (!part)
    return;
  AddStroke(records, text, *part, head);
  text.Add(QStringLiteral("AspirateOrigin_") + *part, Whole(aspirateOrigin));
}

// Adds the same two lines as TipEjectStroke for every serial-dilute head of the library. When the
// options carry a TaughtSReference function, the origins come from it and the teach tool is
// included too.
void TipEjectStrokes(CurrentRecords &records, CalibrationLines &text, const GroupOptions &options) {
  const bool taught = static_cast<bool>(options.TaughtSReference);
  Walk<HeadTypeRecord>(HeadReader(records, options), [&](const HeadTypeRecord &h) {
    const bool teachTool = h.Kind == kCalibrate && h.HeadTypeName == QLatin1String("1_CH_SHORT");
    if (h.Kind != kSerialDilute && !(taught && teachTool))
      return;
    const std::optional<QString> part = StrokeKeyPart(h);
    if (!part)
      return;
    AddStroke(records, text, *part, h);
    // The stored SStartBase is always present, so only a taught reference can be missing. In that
    // case just the origin line is left out; the stroke line has already been added.
    const std::optional<qint32> origin = taught ? options.TaughtSReference(h) : h.SStartBase;
    if (origin)
      text.Add(QStringLiteral("AspirateOrigin_") + *part, Whole(*origin));
  });
}

// Every nest entry placed at NEST8 or NEST12 adds the Z of its three slots, and other entries add
// nothing. The key arrays follow the order of Slots, which NestSerialDilute must share: slot 0 of
// NEST8 is 1A, slot 1 is 8B and slot 2 is 1C.
void NestHeights(CurrentRecords &records, CalibrationLines &text) {
  Walk<NestTypeRecord>(NestReader(records), [&](const NestTypeRecord &n) {
    const char *const *keys = nullptr;
    static const char *const nest8[] = {"Nest_1A_Z", "Nest_8B_Z", "Nest_1C_Z"};
    static const char *const nest12[] = {"Nest_1E_Z", "Nest_12D_Z", "Nest_1F_Z"};
    if (n.StagePosition == QLatin1String("NEST8"))
      keys = nest8;
    else if (n.StagePosition == QLatin1String("NEST12"))
      keys = nest12;
    if (!keys)
      return;
    for (int k = 0; k < 3; ++k)
      text.Add(QString::fromLatin1(keys[k]), Whole(n.Slots[k].Z));
  });
}

// ZHeights comes before any head is read, so it divides by the Z step size the caller loaded. With
// KeepSerialDiluteAxes set, head reads in the later groups may call LoadAxisRecords.
void Heights(CurrentRecords &records, CalibrationLines &text, const GroupOptions &options) {
  ZHeights(records, text);
  MicrotiterHead(records, text, options);
  SerialDiluteHeads(records, text, options);
  SerialDiluteTips(records, text, options);
  TipEjectStrokes(records, text, options);
  NestHeights(records, text);
}

void SerialDiluteLocations(CurrentRecords &records, CalibrationLines &text, const GroupOptions &options) {
  // The stage and chute rows share one switch and the two nest rows another, so a caller can send
  // either pair alone.
  const struct {
    const char *name;
    const char *key;
    bool sent;
  } locations[] = {{"STAGE1", "WELL_A1_SD", options.WellAndChuteSD},
                   {"TIPCHUTE", "CHUTE_SD", options.WellAndChuteSD},
                   {"NEST8", "NEST8_SD", options.NestStageSD},
                   {"NEST12", "NEST12_SD", options.NestStageSD}};
  for (const auto &[name, key, sent] : locations) {
    if (!sent)
      continue;
    if (const auto p = Location(records, QString::fromLatin1(name), options)) {
      // VerifyDeviceCalibration compares WELL_A1_SD_X and NEST8_SD_X with this same Field5.
      // Sending another field here would make that check report a mismatch.
      text.Add(QString::fromLatin1(key) + QStringLiteral("_X"), Whole(p->Field5));
      text.Add(QString::fromLatin1(key) + QStringLiteral("_Y"), Whole(p->Field6));
    }
  }
}

void NestSerialDilute(CurrentRecords &records, CalibrationLines &text) {
  struct NestRow {
    const char *nest;
    const char *slotNames[3];
  };
  const NestRow nests[] = {{"NEST8", {"1A", "8B", "1C"}}, {"NEST12", {"1E", "12D", "1F"}}};
  for (const auto &row : nests) {
    // Only the first nest entry at the position counts here, whereas NestHeights visits every one.
    // A position without an entry is passed over and the other nest is still sent.
    const auto nest = Search<NestTypeRecord>(
        NestReader(records), [&row](const NestTypeRecord &n) { return n.StagePosition == QLatin1String(row.nest); });
    if (!nest)
      continue;
    for (int k = 0; k < 3; ++k) {
      const QString key = QStringLiteral("NEST_") + QLatin1String(row.slotNames[k]) + QStringLiteral("_SD_");
      // Slot positions are in steps and each direction has its own serial-dilute axis: 120 steps
      // of 0.25 mm are 30 mm, sent as "3000". An axis without a step size gives "0", not a missing
      // value.
      text.Add(key + u'X', Hundredths(Product(records.AxisSDX.StepSize, nest->Slots[k].X)));
      text.Add(key + u'Y', Hundredths(Product(records.AxisSDY.StepSize, nest->Slots[k].Y)));
    }
  }
}

void SerialDiluteXY(CurrentRecords &records, CalibrationLines &text) {
  SerialDiluteLocations(records, text);
  NestSerialDilute(records, text);
}

void TipRackOffsets(CurrentRecords &records, CalibrationLines &text) {
  const auto readPlate = [&records](const QString &n) { return ReadPlateRecord(records, n, QString()); };
  // A tip rack may have both usage flags set, and its offsets are then sent under both groups of
  // keys. Other labware is passed over without ending the walk.
  Walk<PlateTypeRecord>(readPlate, [&](const PlateTypeRecord &p) {
    if (p.VesselType != QLatin1String("TIPRACK"))
      return;
    if (p.HeadUsage1chSmall) {
      text.Add(QStringLiteral("RACK_12_300_OFFSET_X"), RackOffset(p.OffsetX, p.SBSA1Xmm));
      text.Add(QStringLiteral("RACK_12_300_OFFSET_Y"), RackOffset(p.OffsetY, p.SBSA1Ymm));
    }
    if (p.HeadUsage1ch1250) {
      text.Add(QStringLiteral("RACK_1250_OFFSET_X"), RackOffset(p.OffsetX, p.SBSA1Xmm));
      text.Add(QStringLiteral("RACK_1250_OFFSET_Y"), RackOffset(p.OffsetY, p.SBSA1Ymm));
    }
  });
}

namespace {

// Calls tables in two ways: with a head type and volume and an empty section for heads, or with
// only a section for tips. A function supplied by a caller has to handle both forms.
void VolumeTables(CurrentRecords &records, CalibrationLines &text, const VolumeCorrections &tables, bool heads,
                  bool tips) {
  // This list is fixed and not taken from the head library, so a table is asked for even when the
  // library has no such head. Only 1_CH_LONG has a 125 row.
  const std::pair<const char *, const char *> headTables[] = {
      {"1_CH_LONG", "12.5"},  {"1_CH_LONG", "30"}, {"1_CH_LONG", "125"}, {"1_CH_LONG", "300"},
      {"1_CH_SHORT", "1250"}, {"8_CH", "12.5"},    {"8_CH", "30"},       {"8_CH", "300"},
      {"12_CH", "12.5"},      {"12_CH", "30"},     {"12_CH", "300"}};
  if (heads)
    for (const auto &[head, volume] : headTables)
      text.Append(tables(records, QString::fromLatin1(head), QString::fromLatin1(volume), QString()));
  if (tips)
    Walk<TipTypeRecord>(TipReader(records), [&](const TipTypeRecord &t) {
      if (!t.VolumeCorrectionSection.isEmpty())
        text.Append(tables(records, QString(), QString(), t.VolumeCorrectionSection));
    });
}

// The upload mode is captured by value, so the returned function stays valid after this call ends.
VolumeCorrections TablesAs(CorrectionUpload upload) {
  return [upload](const CurrentRecords &r, const QString &head, const QString &volume, const QString &section) {
    return UploadVolumeCorrections(r, head, volume, section, upload);
  };
}

} // namespace

// An empty tables function falls back to the standard upload in ErasedTable mode. This overload
// covers heads and tips, while the one taking options can leave out either.
void VolumePrecision(CurrentRecords &records, CalibrationLines &text, const VolumeCorrections &tables) {
  VolumeTables(records, text, tables ? tables : TablesAs(CorrectionUpload::ErasedTable), true, true);
}

void VolumePrecision(CurrentRecords &records, CalibrationLines &text, const GroupOptions &options) {
  VolumeTables(records, text, TablesAs(options.Corrections), options.HeadCorrections, options.TipCorrections);
}

std::span<const CalibrationFlag> CalibrationStateFlags() {
  // The array is static because the returned span only points at it. Pairing each key with its
  // member lets CalibrationState send the flags in this order without naming them again.
  static const CalibrationFlag flags[] = {{"MicrotiterIsCalibrated", &DeviceTypeRecord::MicrotiterIsCalibrated},
                                          {"SerialDiluteIsCalibrated", &DeviceTypeRecord::SerialDiluteIsCalibrated},
                                          {"AxisCalibratedXY", &DeviceTypeRecord::AxisCalibratedXY},
                                          {"AxisCalibratedSDXY", &DeviceTypeRecord::AxisCalibratedSDXY},
                                          {"AxisCalibratedSDNest", &DeviceTypeRecord::AxisCalibratedSDNest},
                                          {"AxisCalibratedZ", &DeviceTypeRecord::AxisCalibratedZ},
                                          {"AxisCalibratedS", &DeviceTypeRecord::AxisCalibratedS}};
  return flags;
}

void CalibrationState(const DeviceTypeRecord &device, CalibrationLines &text) {
  for (const CalibrationFlag &flag : CalibrationStateFlags())
    text.Add(QString::fromLatin1(flag.Key), OnOff(device.*flag.Flag));
}

QString OnOff(bool flag) { return flag ? QStringLiteral("ON") : QStringLiteral("OFF"); }

QString Whole(qint64 value) { return QString::number(value); }

std::optional<QString> Rounded(double value) { return RoundedText(value); }

std::optional<QString> Negated(double value) {
  // A result of 60 gives "-60" and one of -60 gives "60". The size is taken in 64 bits because the
  // lowest 32-bit number has no positive counterpart in 32 bits.
  const auto r = conv::StepRound(value);
  if (!r)
    return std::nullopt;
  // The format puts its "-" before the size: a negative stroke is sent as
  // its size rather than as "--".
  if (*r < 0)
    return QString::number(-static_cast<qint64>(*r));
  return u'-' + QString::number(*r);
}

// For example, 12.25 gives "1225". Nothing is returned when the value times 100 no longer fits a
// 32-bit number.
std::optional<QString> Hundredths(double value) { return Rounded(value * 100); }

// Works on a copy and returns it. For a microtiter cage the boxes replace X and Y; for a
// serial-dilute cage they shift all three channel pairs alike. Any other cage kind or channel
// count returns the position unchanged.
PositionRecord AdjustedPosition(PositionRecord position, const QString &cageKind, const StepBoxes &boxes) {
  if (cageKind == kMicrotiter) {
    const auto x = conv::ToInt32(boxes.X);
    const auto y = conv::ToInt32(boxes.Y);
    // Both boxes must convert before either is used, so X and Y never come from different sources.
    if (x && y) {
      position.X = *x;
      position.Y = *y;
    }
  } else if (cageKind == kSerialDilute) {
    qint32 pairX = 0, pairY = 0;
    if (boxes.Channels == QLatin1String("1"))
      pairX = position.Field5, pairY = position.Field6;
    else if (boxes.Channels == QLatin1String("8"))
      pairX = position.Field7, pairY = position.Field8;
    else if (boxes.Channels == QLatin1String("12"))
      pairX = position.Field9, pairY = position.Field10;
    else
      return position;
    // The shift is the chosen pair's distance from the boxes. With 8 channels, a Field7 of 5000
    // and a box of 4990, dX is 10, and Fields 5, 7 and 9 each drop by 10. Field7 then equals the
    // box and the spacing between the pairs is kept.
    const auto dX = conv::ToInt32(pairX - boxes.SDX);
    const auto dY = conv::ToInt32(pairY - boxes.SDY);
    if (!dX || !dY)
      return position;
    for (qint32 *x : {&position.Field5, &position.Field7, &position.Field9})
      *x -= *dX;
    for (qint32 *y : {&position.Field6, &position.Field8, &position.Field10})
      *y -= *dY;
  }
  return position;
}

HeadTypeRecord ReadHeadKeepingAxes(CurrentRecords &records, const QString &headType) {
  HeadTypeRecord head = ReadHeadRecord(records, headType, QString());
  // These are the head kinds whose strokes TipEjectStrokes can send. Other heads do not trigger
  // the axis load.
  if (head.Kind == kSerialDilute || (head.Kind == kCalibrate && head.HeadTypeName == QLatin1String("1_CH_SHORT")))
    LoadAxisRecords(records, QString(), QStringLiteral("2"));
  return head;
}

// Builds the full set of lines with default options, saves it and returns the text. The status
// function may be empty; when given, it is called before each group and once more after the save.
QString BuildCalibrationText(CurrentRecords &records, const std::function<void(const QString &)> &status) {
  const auto show = [&status](const char *text) {
    if (status)
      status(QString::fromLatin1(text));
  };
  const GroupOptions options;
  CalibrationLines text;
  show("Uploading Data to Pellion...Stage XY");
  // Replaces the device record the caller had loaded. The Z calibration and the axis step sizes
  // are not loaded here, so they must be in records beforehand.
  records.Device = ReadDeviceRecord(records, QString(), QString());
  StageXY(records, text, options);
  show("Uploading Data to Pellion...Heights");
  Heights(records, text, options);
  show("Uploading Data to Pellion...SD XY");
  SerialDiluteXY(records, text);
  // The configuration window sends the tip racks' offsets with the
  // serial-dilute positions.
  TipRackOffsets(records, text);
  show("Uploading Data to Pellion...Volume Precision");
  VolumePrecision(records, text);
  text.Save();
  show("Uploading Data to Pellion");
  return text.Text();
}

} // namespace calibration
