/*
 * Works out reference pairs and applies a taught shift to the stored serial-dilute positions. The
 * head's channel count selects a pair, and a location is matched to its factory record by name.
 * The shift is the jogged position less the factory pair, and SaveLocations adds it to factory
 * values, not to stored ones, so repeated saves do not accumulate. UploadText then builds the
 * instrument's lines from the records and belongs after the save.
 */
#include "sdxy.h"

#include "calibrationlines.h"
#include "calibrationsteps.h"
#include "calibrationupload.h"
#include "recordreaders.h"

namespace calibratesdxy {

FactoryReferences FactoryFromFile(const CurrentRecords &records) {
  return {[&records](int n) {
            return calibration::FactoryLocation(ReadCalibrationPosition(records, QString::number(n)));
          },
          calibration::FactoryByName(records)};
}

// In each pair the odd-numbered field is the X value and the even-numbered one the Y value;
// SaveLocations relies on the same layout.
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
  // Calling an empty std::function would throw, so a missing lookup counts as no factory pair, as
  // does a location without a name.
  if (!factory.ByName || location.Name.isEmpty())
    return std::nullopt;
  const std::optional<PositionRecord> reference = factory.ByName(location.Name);
  return reference ? PairFor(*reference, channels) : std::nullopt;
}

} // namespace

Pair ReferencePair(const PositionRecord &location, qint16 channels, bool calibrated,
                   const FactoryReferences &factory) {
  // A calibrated location does not fall back on the factory: with an unsupported channel count it
  // gives (0, 0).
  const std::optional<Pair> pair =
      calibrated ? PairFor(location, channels) : FactoryPair(location, channels, factory);
  return pair.value_or(Pair{0, 0});
}

Pair TaughtDifference(const PositionRecord &location, qint16 channels, const Pair &current, const Pair &shown,
                      const FactoryReferences &factory) {
  // With a factory pair of (1000, 2000) and a current position of (1040, 1990) the difference is
  // (40, -10).
  const Pair base = FactoryPair(location, channels, factory).value_or(shown);
  return {current.first - base.first, current.second - base.second};
}

std::optional<QString> SaveLocations(const CurrentRecords &records, const Pair &difference,
                                     const FactoryReferences &factory) {
  // An empty result means no write failed, which includes having no references to go through.
  if (!factory.At)
    return std::nullopt;
  for (int n = 1;; ++n) {
    const std::optional<PositionRecord> reference = factory.At(n);
    // The first missing or unnamed item ends the loop, so the references must be numbered without
    // gaps.
    if (!reference || reference->Name.isEmpty())
      return std::nullopt;
    PositionRecord location = ReadStagePosition(records, QString(), reference->Name, QString());
    if (location.Name.isEmpty())
      continue; // no stage location of that name: nothing to recalculate
    // One head is taught, but all three pairs move by the same shift: with a difference of (40,
    // -10), factory values 500 and 700 become 540 and 690. The other fields keep what was read
    // from the stage location.
    location.Field5 = reference->Field5 + difference.first;
    location.Field7 = reference->Field7 + difference.first;
    location.Field9 = reference->Field9 + difference.first;
    location.Field6 = reference->Field6 + difference.second;
    location.Field8 = reference->Field8 + difference.second;
    location.Field10 = reference->Field10 + difference.second;
    if (!WriteStagePosition(records, location, QString(), PositionField17::Number))
      return location.Name;
  }
}

QString UploadText(const CurrentRecords &records) {
  calibration::GroupOptions options;
  options.SkipMissingLocations = true; // a made-up 0 would overwrite the instrument's value
  options.NestStageSD = false;
  options.TipCorrections = false;
  options.Corrections = CorrectionUpload::EveryPoint; // over the tables the instrument holds
  // The line builders work on a copy, so nothing they load into it reaches the caller's records.
  CurrentRecords scratch = records;
  calibration::CalibrationLines text;
  calibration::SerialDiluteLocations(scratch, text, options);
  calibration::VolumePrecision(scratch, text, options);
  // Comes last so that the save command follows the values it is to keep.
  text.Save();
  return text.Text();
}

} // namespace calibratesdxy
