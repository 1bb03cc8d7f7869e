#include "sdxy.h"

#include "calibrationlines.h"
#include "calibrationupload.h"
#include "recordreaders.h"

namespace calibratesdxy {

std::optional<Pair> PairFor(const PositionRecord &location, qint16 channels) {
  switch (channels) {
  case 1:
    return Pair{location.Field5, location.Field6};
  case 8:
    return Pair{location.Field7, location.Field8};
  case 12:
    return Pair{location.Field9, location.Field10};
  default:
    return std::nullopt;
  }
}

namespace {

std::optional<Pair> FactoryPair(const PositionRecord &location, qint16 channels, const FactoryReferences &factory) {
  if (!factory.ByName || location.Name.isEmpty())
    return std::nullopt;
  const std::optional<PositionRecord> reference = factory.ByName(location.Name);
  return reference ? PairFor(*reference, channels) : std::nullopt;
}

} // namespace

Pair ReferencePair(const PositionRecord &location, qint16 channels, bool calibrated,
                   const FactoryReferences &factory) {
  const std::optional<Pair> pair =
      calibrated ? PairFor(location, channels) : FactoryPair(location, channels, factory);
  return pair.value_or(Pair{0, 0});
}

Pair TaughtDifference(const PositionRecord &location, qint16 channels, const Pair &current, const Pair &shown,
                      const FactoryReferences &factory) {
  const Pair base = FactoryPair(location, channels, factory).value_or(shown);
  return {current.first - base.first, current.second - base.second};
}

std::optional<QString> SaveLocations(const CurrentRecords &records, const Pair &difference,
                                     const FactoryReferences &factory) {
  if (!factory.At)
    return std::nullopt;
  for (int n = 1;; ++n) {
    const std::optional<PositionRecord> reference = factory.At(n);
    if (!reference || reference->Name.isEmpty())
      return std::nullopt;
    PositionRecord location = ReadStagePosition(records, QString(), reference->Name, QString());
    if (location.Name.isEmpty())
      continue; // no stage location of that name: nothing to recalculate
    location.Field5 = reference->Field5 + difference.first;
    location.Field7 = reference->Field7 + difference.first;
    location.Field9 = reference->Field9 + difference.first;
    location.Field6 = reference->Field6 + difference.second;
    location.Field8 = reference->Field8 + difference.second;
    location.Field10 = reference->Field10 + difference.second;
    if (!WriteStagePosition(records, location))
      return location.Name;
  }
}

QString UploadText(const CurrentRecords &records) {
  calibration::CalibrationLines text;
  const std::pair<const char *, const char *> locations[] = {{"STAGE1", "WELL_A1_SD"}, {"TIPCHUTE", "CHUTE_SD"}};
  for (const auto &[name, key] : locations) {
    const PositionRecord p = ReadStagePosition(records, QString(), QString::fromLatin1(name), QString());
    if (p.Name.isEmpty())
      continue; // a made-up 0 would overwrite the instrument's own value
    text.Add(QString::fromLatin1(key) + QStringLiteral("_X"), calibration::Whole(p.Field5));
    text.Add(QString::fromLatin1(key) + QStringLiteral("_Y"), calibration::Whole(p.Field6));
  }
  const std::pair<const char *, const char *> tables[] = {
      {"1_CH_LONG", "12.5"}, {"1_CH_LONG", "30"}, {"1_CH_LONG", "125"}, {"1_CH_LONG", "300"},
      {"1_CH_SHORT", "1250"}, {"8_CH", "12.5"},   {"8_CH", "30"},       {"8_CH", "300"},
      {"12_CH", "12.5"},      {"12_CH", "30"},    {"12_CH", "300"}};
  for (const auto &[head, volume] : tables)
    text.Append(UploadVolumeCorrections(records, QString::fromLatin1(head), QString::fromLatin1(volume), QString()));
  text.Save();
  return text.Text();
}

} // namespace calibratesdxy
