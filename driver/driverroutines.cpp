/*
 * Gives two settings paths, one from the shared default and one by file name.
 */
#include "driverroutines.h"

#include "appdata.h"
#include "conversions.h"
#include "currentrecords.h"
#include "inihelper.h"

namespace pellion {

QString PellionIniFile() { return DefaultInstrumentFile(); }
QString OrbelleIniFile() { return AppDataFile(QStringLiteral("Orbelle.ini")); }

} // namespace pellion
