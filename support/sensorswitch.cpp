/*
 * Reads one sensor switch from the instrument file, with a marker as default to tell a missing key
 * from an unreadable value.
 */
#include "sensorswitch.h"

#include "conversions.h"
#include "currentrecords.h"
#include "inihelper.h"

bool SensorSwitch(const QString &key, bool whenMissing) {
  const QString missing = QStringLiteral("\x01missing");
  const QString text = IniHelper().ReadValue(QStringLiteral("DeviceType"), key, DefaultInstrumentFile(), missing);
  if (text == missing)
    return whenMissing;
  return conv::ToBoolean(text).value_or(true);
}
