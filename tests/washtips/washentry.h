#pragma once
// The Wash Tips entry the execution and run tests start from: one cycle of
// 50 uL at the "Wash Station" into the chimneys, drawing from the "Trough"
// at its well bottom when the location is the reservoir (refilled every 2
// cycles, fill pump speed 3), pre-air gap 5 uL, blow-out 10 uL and tip touch
// off; head and tip registers 1 and `tipRegister`.

#include "fields.h"

#include <QVariant>

#include <utility>

namespace washtest {

inline void AddWashFields(Fields &entry, qint16 tipRegister) {
  const std::pair<const char *, QVariant> fields[] = {
      {"txtCycles", QStringLiteral("1")},
      {"chkPreAirGap", false},
      {"txtPreAirGap", 5.0},
      {"txtVolume", 50.0},
      {"cboAspirateLocation", QStringLiteral("Wash Station")},
      {"cboVesselType", QStringLiteral("Trough")},
      {"optPredefinedHeight", true},
      {"cboAspirateHeight", 1}, // well bottom
      {"optSpecificHeight", false},
      {"txtZAxisOffset", 0.0},
      {"txtFillCycles", 2.0},
      {"hsbSpeed", QVariant::fromValue(qint16(3))},
      {"cboDispenseLocation", QStringLiteral("Into wash chimneys")},
      {"chkBlowOut", false},
      {"txtBlowOut", 10.0},
      {"chkTipTouch", false},
      {"VALIDATE:Register1", QVariant::fromValue(qint16(1))},
      {"VALIDATE:Register2", QVariant::fromValue(tipRegister)},
  };
  for (const auto &[key, value] : fields)
    entry.Add(value, QString::fromLatin1(key));
}

} // namespace washtest
