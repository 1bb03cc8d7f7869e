#include "zmeasurement.h"

#include "conversions.h"
#include "recordwriters.h"

#include <cmath>

namespace calibration {

std::optional<ZDifference> MeasureDeltaZ(const QString &cageKind, const ZCalibrationRecord &z, float zStep,
                                         const QString &zBox) {
  if (zStep == 0 || !std::isfinite(zStep))
    return std::nullopt;
  // The Z axis's step size is kept in single precision; every height is
  // divided by it as such.
  const double step = static_cast<double>(zStep);
  double refMM = 0;
  if (cageKind == QLatin1String("MICROTITER"))
    refMM = z.MountHeight - z.HeadDepth_TeachTool_96_384 - z.StageHeightLower;
  else if (cageKind == QLatin1String("SERIALDILUTE"))
    refMM = z.MountHeight - z.HeadDepth_TeachTool_1Ch - z.StageHeightLower;
  const std::optional<qint32> refSteps = conv::StepRound(refMM / step);
  // The depth of the plate is added to how far down the tool went; the sum
  // rounds halves to the even neighbour.
  const std::optional<qint32> measured =
      conv::ToInt32(std::fabs(conv::LeadingNumber(zBox)) + z.CalibrationPlateDepth / step);
  if (!refSteps || !measured)
    return std::nullopt;
  const std::optional<qint32> delta = conv::ToInt32(static_cast<double>(*measured) - *refSteps);
  if (!delta)
    return std::nullopt;
  return ZDifference{*refSteps, *measured, *delta};
}

bool DeltaZWithinTolerance(qint32 deltaZ, double tolerance) {
  return std::fabs(static_cast<double>(deltaZ)) <= tolerance;
}

std::optional<QString> DeltaZRefusal(qint32 deltaZ, double tolerance, float zStep) {
  if (DeltaZWithinTolerance(deltaZ, tolerance))
    return std::nullopt;
  const double size = std::fabs(static_cast<double>(deltaZ));
  const double step = static_cast<double>(zStep);
  return QStringLiteral("Error: The Z Axis calibration measurement (") + TwoDecimals(size * step) +
         QStringLiteral("mm) \r\nis outside the recommended tolerance (") + TwoDecimals(step * tolerance) +
         QStringLiteral("mm)");
}

} // namespace calibration
