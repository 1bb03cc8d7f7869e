/*
 * Turns stored reference positions and a taught offset into new stage positions. A reference is
 * found by its name, the difference between it and the current position is taken, and that
 * difference is added to the references again to rewrite the stage locations; the text built from
 * the records then carries the result to the instrument. Because positions are recomputed from the
 * references and not from the stored locations, repeated saves do not add up.
 */
#include "xy.h"

#include "calibrationlines.h"
#include "calibrationupload.h"
#include "conversions.h"
#include "recordreaders.h"

namespace calibratexy {

namespace {

constexpr int kLastItem = 32767; // item numbers are 16-bit

// The sum of two step counts; nothing when it leaves 32 bits.
std::optional<qint32> Sum(qint64 a, qint64 b) { return conv::ToInt32(double(a + b)); }

} // namespace

std::optional<XY> ReferenceXY(const CurrentRecords &records, const QString &name) {
  std::optional<XY> found;
  for (int n = 1; n <= kLastItem; ++n) {
    const CalibrationPositionRecord reference = ReadCalibrationPosition(records, QString::number(n));
    // The item numbers must have no gap: the first entry without a caption ends the walk, and
    // entries behind it are not seen.
    if (reference.Caption.isEmpty())
      break;
    if (reference.Caption == name)
      found = XY{reference.X, reference.Y};
  }
  return found;
}

std::optional<XY> ShownReference(const CurrentRecords &records, const PositionRecord &location, bool calibrated) {
  if (calibrated)
    return XY{location.X, location.Y};
  return ReferenceXY(records, location.Name);
}

std::optional<XY> TaughtDifference(const CurrentRecords &records, const QString &name, const XY &current) {
  if (name.isEmpty())
    return std::nullopt;
  const std::optional<XY> reference = ReferenceXY(records, name);
  if (!reference)
    return std::nullopt;
  // Current 1200 less reference 1000 gives 200; the axes are tested separately, so one that does
  // not fit leaves the other intact.
  return XY{Sum(current.first, -qint64(reference->first)).value_or(0),
            Sum(current.second, -qint64(reference->second)).value_or(0)};
}

std::optional<QString> SaveLocations(const CurrentRecords &records, const XY &difference) {
  for (int n = 1; n <= kLastItem; ++n) {
    const CalibrationPositionRecord reference = ReadCalibrationPosition(records, QString::number(n));
    if (reference.Caption.isEmpty())
      return std::nullopt;
    PositionRecord location = ReadStagePosition(records, QString(), reference.Caption, QString());
    if (location.Name != reference.Caption)
      continue; // no stage location of that name: nothing to recalculate
    // With a difference of (200, -50), a reference at (1000, 400) gives (1200, 350) if it follows
    // the calibration, else (1000, 400).
    const XY shift = reference.ApplyXYDelta ? difference : XY{0, 0};
    // A coordinate that would leave 32 bits keeps its stored value.
    location.X = Sum(reference.X, shift.first).value_or(location.X);
    location.Y = Sum(reference.Y, shift.second).value_or(location.Y);
    // Locations written before a failure stay written.
    if (!WriteStagePosition(records, location, QString(), PositionField17::Number))
      return location.Name;
  }
  return std::nullopt;
}

QString UploadText(const CurrentRecords &records) {
  calibration::GroupOptions options;
  options.SkipMissingLocations = true; // a made-up 0 would overwrite the instrument's value
  options.TipEjectChute = false;
  options.HeadCorrections = false;
  options.Corrections = CorrectionUpload::EveryPoint; // over the tables the instrument holds
  CurrentRecords scratch = records;
  calibration::CalibrationLines text;
  calibration::StageXY(scratch, text, options);
  calibration::VolumePrecision(scratch, text, options);
  text.Save();
  return text.Text();
}

qint32 BoxSteps(const QString &text) { return conv::ToInt32(conv::LeadingNumber(text)).value_or(0); }

} // namespace calibratexy
