#include "driverversion.h"

#include "orbelle_version.h"

namespace pellion {

QString VersionText(int major, int minor, int revision) {
  // The fourth number has always been 1; files written by earlier releases
  // compare against the whole text.
  return QStringLiteral("%1.%2.%3.1").arg(major).arg(minor).arg(revision);
}

QString DriverVersion() { return VersionText(ORBELLE_VERSION_MAJOR, ORBELLE_VERSION_MINOR, ORBELLE_VERSION_PATCH); }

} // namespace pellion
