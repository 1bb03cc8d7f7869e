// Z calibration and the Z reference of the stage surface.

#include "headdepth.h"
#include "recordfields.h"
#include "recordreaders.h"
#include "recordwriters.h"
#include "settingstext.h"

#include <cmath>

using namespace records_internal;

namespace {

const QString kZSection = QStringLiteral("Z_Calibration");

// The keys of [Z_Calibration], each with its member, in the record's order.
struct ZKey {
  const char *name;
  double ZCalibrationRecord::*member;
};
const ZKey kZKeys[] = {
    {"MountHeight", &ZCalibrationRecord::MountHeight},
    {"StageHeightLower", &ZCalibrationRecord::StageHeightLower},
    {"StageHeightUpper", &ZCalibrationRecord::StageHeightUpper},
    {"HeadDepth_1ch_Short", &ZCalibrationRecord::HeadDepth_1ch_Short},
    {"Headdepth_1ch_Long", &ZCalibrationRecord::Headdepth_1ch_Long},
    {"HeadDepth_8ch", &ZCalibrationRecord::HeadDepth_8ch},
    {"HeadDepth_12ch", &ZCalibrationRecord::HeadDepth_12ch},
    {"HeadDepth_96_384", &ZCalibrationRecord::HeadDepth_96_384},
    {"HeadDepth_TeachTool_1Ch", &ZCalibrationRecord::HeadDepth_TeachTool_1Ch},
    {"HeadDepth_TeachTool_96_384", &ZCalibrationRecord::HeadDepth_TeachTool_96_384},
    {"NestDepth_Y", &ZCalibrationRecord::NestDepth_Y},
    {"NestDepth_XY_6", &ZCalibrationRecord::NestDepth_XY_6},
    {"TipMountDepth12", &ZCalibrationRecord::TipMountDepth12},
    {"TipMountDepth30", &ZCalibrationRecord::TipMountDepth30},
    {"TipMountDepth125", &ZCalibrationRecord::TipMountDepth125},
    {"TipMountDepth300", &ZCalibrationRecord::TipMountDepth300},
    {"TipMountDepth1250", &ZCalibrationRecord::TipMountDepth1250},
    {"CalibrationPlateDepth", &ZCalibrationRecord::CalibrationPlateDepth},
    {"DeltaZ", &ZCalibrationRecord::DeltaZ},
    {"DeltaZTolerance", &ZCalibrationRecord::DeltaZTolerance},
};

} // namespace

ZCalibrationRecord ReadZCalibration(const CurrentRecords &records, const QString &iniFile) {
  const QString file = FileOrDefault(iniFile, DefaultInstrumentFile());
  // Every Z reference reads it, for every pass of every move of a run.
  static ReadRecordMemo<ZCalibrationRecord> kept;
  return kept.Get({file}, QString(), [&] {
    ZCalibrationRecord z;
    for (const ZKey &key : kZKeys) {
      // Without a tolerance the Z calibration accepts offsets up to 1000 steps.
      const QString def = key.member == &ZCalibrationRecord::DeltaZTolerance ? QStringLiteral("1000") : QString();
      z.*key.member = KeyLeading(records.Ini, kZSection, QString::fromLatin1(key.name), file, def);
    }
    return z;
  });
}

bool WriteZCalibration(const ZCalibrationRecord &z, const QString &file) {
  const IniHelper ini;
  bool written = true;
  for (const ZKey &key : kZKeys)
    written = ini.WriteValue(kZSection, QString::fromLatin1(key.name), file, Decimal(z.*key.member)) && written;
  return written;
}

double GetTipMountDepth(const CurrentRecords &records, double tipVolume) {
  const ZCalibrationRecord &z = records.ZCalibration;
  if (tipVolume == 12.5)
    return z.TipMountDepth12;
  if (tipVolume == 30)
    return z.TipMountDepth30;
  if (tipVolume == 125)
    return z.TipMountDepth125;
  if (tipVolume == 300)
    return z.TipMountDepth300;
  if (tipVolume == 1250)
    return z.TipMountDepth1250;
  return 0;
}

double GetHeadDepth(const ZCalibrationRecord &z, const HeadTypeRecord &head, HeadDepthRule rule) {
  const bool nest = rule == HeadDepthRule::InNest;
  switch (head.Channels) {
  case 0:
    if (nest)
      return 0;
    [[fallthrough]];
  case 1:
    if (head.HeadTypeName != u"1_CH_SHORT")
      return z.Headdepth_1ch_Long;
    if (head.Kind == u"SERIALDILUTE")
      return z.HeadDepth_1ch_Short;
    if (head.Kind == u"CALIBRATE")
      return z.HeadDepth_TeachTool_1Ch;
    return 0;
  case 8: return z.HeadDepth_8ch;
  case 12: return z.HeadDepth_12ch;
  case 96:
  case 384:
    if (nest)
      return 0;
    if (head.Kind == u"MICROTITER")
      return z.HeadDepth_96_384;
    if (head.Kind == u"CALIBRATE")
      return z.HeadDepth_TeachTool_96_384;
    return 0;
  default: return 0;
  }
}

namespace {

// The Z reference with the head depth of `head` (none without it) and the
// depth of `tip` (none without it); a tip record without a caption means no
// tips, and then the tip mounts of `mountHead` reach down instead.
std::optional<qint32> ZReference(const CurrentRecords &records, bool lowerStage, const HeadTypeRecord *head,
                                 const TipTypeRecord *tip, const HeadTypeRecord &mountHead) {
  // Without a Z step size no position can be computed; a caller that moved
  // on a made-up value would drive the head into the stage.
  const double stepSize = records.AxisZ.StepSize;
  if (stepSize == 0 || !std::isfinite(stepSize))
    return std::nullopt;

  // Always the file as it is now: a calibration tool may just have changed it.
  const ZCalibrationRecord z = ReadZCalibration(records, QString());
  const double headDepth = head ? GetHeadDepth(z, *head, HeadDepthRule::OnMount) : 0;
  const double stage = lowerStage ? z.StageHeightLower : z.StageHeightUpper;
  double tipDepth = 0;
  if (tip)
    tipDepth = tip->Caption.isEmpty() ? mountHead.TipMountDepth : tip->TipDepth;

  const double steps =
      ((z.MountHeight - headDepth - stage - tipDepth) / stepSize) * static_cast<double>(records.AxisZ.SignZ2) -
      z.DeltaZ;
  return conv::StepRound(steps);
}

} // namespace

std::optional<qint32> GetZReference(const CurrentRecords &records, bool lowerStage, bool withoutHead, bool withoutTip) {
  return ZReference(records, lowerStage, withoutHead ? nullptr : &records.Head, withoutTip ? nullptr : &records.Tip,
                    records.Head);
}

std::optional<qint32> GetZReference(const CurrentRecords &records, bool lowerStage, const HeadTypeRecord &head,
                                    const TipTypeRecord &tip) {
  return ZReference(records, lowerStage, &head, &tip, head);
}
