#include "zaxis.h"

#include "calibrationlines.h"
#include "conversions.h"
#include "recordwriters.h"

#include <cmath>

namespace calibratez {

namespace {

// The height of the plate's surface under the teach tool, in millimetres.
double ReferenceHeight(const ZCalibrationRecord &z, const QString &cageKind) {
  if (cageKind == QLatin1String("MICROTITER"))
    return z.MountHeight - z.HeadDepth_TeachTool_96_384 - z.StageHeightLower;
  if (cageKind == QLatin1String("SERIALDILUTE"))
    return z.MountHeight - z.HeadDepth_TeachTool_1Ch - z.StageHeightLower;
  return 0;
}

} // namespace

std::optional<qint32> MeasuredDeltaZ(const QString &zBox, const ZCalibrationRecord &z, const QString &cageKind,
                                     float zStepSize) {
  if (zStepSize == 0)
    return std::nullopt;
  const double step = zStepSize;
  const std::optional<qint32> reference = conv::StepRound(ReferenceHeight(z, cageKind) / step);
  const std::optional<qint32> measured =
      conv::ToInt32(std::abs(conv::LeadingNumber(zBox)) + z.CalibrationPlateDepth / step);
  if (!reference || !measured)
    return std::nullopt;
  return conv::ToInt32(double(*measured) - double(*reference));
}

bool WithinTolerance(qint32 deltaZ, const ZCalibrationRecord &z) {
  return std::abs(double(deltaZ)) <= z.DeltaZTolerance;
}

QString ToleranceMessage(qint32 deltaZ, const ZCalibrationRecord &z, float zStepSize) {
  const double step = zStepSize;
  return QStringLiteral("Error: The Z Axis calibration measurement (") + TwoDecimals(step * std::abs(double(deltaZ))) +
         QStringLiteral("mm) \r\nis outside the recommended tolerance (") + TwoDecimals(step * z.DeltaZTolerance) +
         QStringLiteral("mm)");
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
