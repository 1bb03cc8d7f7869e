#pragma once
// Small routines of the driver: where its two settings files are. The
// exclusion flag and the list look-up are shared with the plug-ins
// (instrumentlists.h).

#include "instrumentlists.h"

#include <QString>

namespace pellion {

// Pellion.ini and Orbelle.ini in the data folder ("" when there is none).
QString PellionIniFile();
QString OrbelleIniFile();

} // namespace pellion
