#pragma once
// The data folder of a test that starts the whole program on the real
// driver: the shipped Orbelle.ini without the splash pause, and the run
// tests' instrument file stamped with this driver's version, so the driver
// keeps it as it is.

#include "driverversion.h"
#include "inihelper.h"
#include "testsupport.h"

#include <QFile>

namespace testsupport {

// Returns the path of the instrument file (Pellion.ini).
inline QString ReadyProgramDataFolder() {
  const QString folder = DataDir();
  QFile::copy(Resource("Orbelle.ini"), folder + "/Orbelle.ini");
  IniHelper().WriteValue("General", "SplashSeconds", folder + "/Orbelle.ini", "0");
  const QString pellionIni = CopyFixture("run/Pellion.ini", "Pellion.ini");
  IniHelper().WriteValue("Modules", "ModuleVersionNumber", pellionIni, pellion::DriverVersion());
  return pellionIni;
}

} // namespace testsupport
