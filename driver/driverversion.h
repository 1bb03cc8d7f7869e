#pragma once
// The driver's version text: "<major>.<minor>.<revision>.1". It is written
// into Pellion.ini and into every sequence file, so its shape never changes.

#include <QString>

namespace pellion {

QString VersionText(int major, int minor, int revision);
// The version of this build of the driver.
QString DriverVersion();

} // namespace pellion
