// Axis records: the seven current axes of the installed device and cage.

#include "recordfields.h"
#include "recordreaders.h"
#include "settingstext.h"

#include <array>
#include <cmath>
#include <limits>

using namespace records_internal;

namespace {

// The fifteen comma fields of an Axis<n> line, each a step of its own.
void FillAxis(AxisRecord &axis, const CommaFields &f) {
  axis.Loaded = true;
  Take(axis.Name, f.UnquotedText(0));
  if (const auto step = f.Locale(1); step && std::fabs(*step) <= std::numeric_limits<float>::max())
    axis.StepSize = static_cast<float>(*step);
  Take(axis.MinSpeed, f.LocaleInt32(2));
  Take(axis.MaxSpeed, f.LocaleInt32(3));
  Take(axis.DefaultSpeed, f.LeadingInt32(4));
  Take(axis.TravelLimitA, f.LocaleInt32(5));
  Take(axis.TravelLimitB, f.LocaleInt32(6));
  Take(axis.TravelLimitBAlt, f.LocaleInt32(7));
  Take(axis.SignX1, f.LocaleInt16(8));
  Take(axis.SignX2, f.LocaleInt16(9));
  Take(axis.SignY1, f.LocaleInt16(10));
  Take(axis.SignY2, f.LocaleInt16(11));
  Take(axis.SignZ1, f.LocaleInt16(12));
  Take(axis.SignZ2, f.LocaleInt16(13));
  Take(axis.ParkPosition, f.LeadingInt32(14));
}

// The serial-dilute X and Y lines are written in units of the encoder
// scale; the step factor turns them into motor steps. Each value is scaled
// on its own: one that cannot be (a zero factor for the step size, an
// overflow) stays as written.
void ScaleSerialDilute(AxisRecord &axis, double factor) {
  const double step = static_cast<double>(axis.StepSize) / factor;
  if (std::isfinite(step) && std::fabs(step) <= std::numeric_limits<float>::max())
    axis.StepSize = static_cast<float>(step);
  Take(axis.TravelLimitA, conv::ToInt32(axis.TravelLimitA * factor));
  Take(axis.TravelLimitB, conv::ToInt32(axis.TravelLimitB * factor));
  Take(axis.ParkPosition, conv::ToInt32(axis.ParkPosition * factor));
}

} // namespace

void LoadAxisRecords(CurrentRecords &records, const QString &deviceType, const QString &cageType,
                     const QString &iniFile) {
  const QString device = deviceType.isEmpty() ? records.Device.Key : deviceType;
  const QString cage = cageType.isEmpty() ? records.Cage.Key : cageType;
  const double factor = GetSDXYStepFactor(records.Device);
  const QString file = FileOrDefault(iniFile, DefaultInstrumentFile());
  const QString section = QStringLiteral("Device_Type") + device + QStringLiteral("_Cage") + cage;

  const std::array<AxisRecord *, 7> current{&records.AxisX,   &records.AxisY,   &records.AxisZ,  &records.AxisS,
                                             &records.AxisSDX, &records.AxisSDY, &records.AxisSDS};
  // Every pass of every liquid command reads them; they depend on the
  // section and the step factor besides the file.
  static ReadRecordMemo<std::array<AxisRecord, 7>> kept;
  const QString key = QStringList{device, cage, QString::number(factor, 'g', 17)}.join(QChar(u'\x1f'));
  const auto axes = kept.Get({file}, key, [&] {
    std::array<AxisRecord, 7> read{};
    for (int n = 1;; ++n) {
      const QString value = records.Ini.ReadValue(section, QStringLiteral("Axis%1").arg(n), file, QString());
      if (value.isEmpty())
        break;
      // Every line starts from an empty record: a short line must not pick
      // up the limits or signs of the axis read before it.
      AxisRecord axis;
      FillAxis(axis, CommaFields(records.Ini, value));

      if (axis.Name == u"X")
        read[0] = axis;
      else if (axis.Name == u"Y")
        read[1] = axis;
      else if (axis.Name == u"Z")
        read[2] = axis;
      else if (axis.Name == u"S")
        read[3] = axis;
      else if (axis.Name == u"SDX") {
        ScaleSerialDilute(axis, factor);
        read[4] = axis;
      } else if (axis.Name == u"SDY") {
        ScaleSerialDilute(axis, factor);
        read[5] = axis;
      } else if (axis.Name == u"SDS")
        read[6] = axis;
    }
    return read;
  });
  for (size_t i = 0; i < current.size(); ++i)
    *current[i] = axes[i];
}
