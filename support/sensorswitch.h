#pragma once
// The sensor switches of the instrument ([DeviceType] of Pellion.ini).

#include <QString>

// A sensor switch ("SensorEnableHeadInstalled", "SensorEnableTipsInstalled",
// ...): its Boolean value; a value that is not a Boolean leaves the sensor
// on (it is there to be used), and a missing one gives `whenMissing`.
bool SensorSwitch(const QString &key, bool whenMissing = true);
