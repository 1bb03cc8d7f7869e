/*
 * Links the form to the shared Z measurement and builds the text that carries the resulting
 * heights. The check and the refusal message take the tolerance from the same record, so both
 * judge a correction alike. The upload takes its values from the records it is given, which must
 * already hold the new correction.
 */
#include "zaxis.h"

#include "calibrationlines.h"
#include "zmeasurement.h"

namespace calibratez {

std::optional<qint32> MeasuredDeltaZ(const QString &zBox, const ZCalibrationRecord &z, const QString &cageKind,
                                     float zStepSize) {
  const std::optional<calibration::ZDifference> difference = calibration::MeasureDeltaZ(cageKind, z, zStepSize, zBox);
  if (!difference)
    return std::nullopt;
  return difference->DeltaZ;
}

bool WithinTolerance(qint32 deltaZ, const ZCalibrationRecord &z) {
  return calibration::DeltaZWithinTolerance(deltaZ, z.DeltaZTolerance);
}

QString ToleranceMessage(qint32 deltaZ, const ZCalibrationRecord &z, float zStepSize) {
  // The text is empty when nothing is refused, so it is of use only after WithinTolerance has
  // returned false.
  return calibration::DeltaZRefusal(deltaZ, z.DeltaZTolerance, zStepSize).value_or(QString());
}

QString UploadText(const CurrentRecords &records) {
  calibration::GroupOptions options;
  options.TipChange = calibration::TipChangeZ::FromHead; // the 96-channel head's drop-off height
  options.TipChuteClearOffset = false;
  CurrentRecords scratch = records;
  calibration::CalibrationLines text;
  calibration::ZHeights(scratch, text);
  calibration::MicrotiterHead(scratch, text, options);
  calibration::SerialDiluteHeads(scratch, text, options);
  calibration::SerialDiluteTips(scratch, text, options);
  calibration::NestHeights(scratch, text);
  text.Save();
  return text.Text();
}

} // namespace calibratez
