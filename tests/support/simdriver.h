#pragma once
// The real driver on pellion-sim, set up the way every test of a page, a run
// or a tool against the simulated instrument needs it: Pellion.ini from a
// fixture, kept as the driver's own version (so the driver keeps the file
// instead of upgrading it); the simulator on a pseudo-terminal; Orbelle.ini
// [Ports] COM<n> pointing at it; the driver made on that port. TearDown
// closes the driver's port before the simulator stops.
//
// Only test areas that link PellionDriver and depend on pellion-sim include
// it. A fixture drops its page first, then calls SimDriverTest::TearDown().

#include "../sim/simprocess.h"

#include "appdata.h"
#include "connect.h"
#include "driverversion.h"
#include "imachinecontrol.h"
#include "inihelper.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <memory>

class SimDriverTest : public ::testing::Test {
protected:
  void TearDown() override {
    if (driver && driver->MachineControl())
      driver->MachineControl()->setPortOpen(false);
    driver.reset();
    sim.Stop();
  }

  // Pellion.ini from the fixture at `relative` (under tests/fixtures).
  void UseSettings(const QString &relative) {
    ini = testsupport::CopyFixture(relative, QStringLiteral("Pellion.ini"));
    KeepSettings();
  }
  // Pellion.ini holding `text`.
  void UseSettingsText(const QByteArray &text) {
    ini = testsupport::WriteFile(testsupport::DataDir() + QStringLiteral("/Pellion.ini"), text);
    IniHelper::ClearCache();
    KeepSettings();
  }

  // Starts the simulator with `scenario`; the test stops when it cannot.
  void StartSimulator(const QString &scenario = QString()) {
    ASSERT_TRUE(sim.Start(scenario)) << qPrintable(sim.ErrorText());
  }

  // The driver on the instrument at `linkPath`, reached through port `port`.
  void ConnectDriver(const QString &linkPath, int port = 7) {
    testsupport::PointPortAt(port, linkPath);
    driver = pellion::Connect::Create([](const QString &) { return nullptr; });
  }

  void Set(const QString &section, const QString &key, const QString &value) {
    IniHelper().WriteValue(section, key, ini, value);
  }
  QString Get(const QString &section, const QString &key) {
    return IniHelper().ReadValue(section, key, ini, QStringLiteral("<missing>"));
  }

  SimProcess sim;
  QString ini;
  std::shared_ptr<pellion::Connect> driver;

private:
  void KeepSettings() {
    Set(QStringLiteral("Modules"), QStringLiteral("ModuleVersionNumber"), pellion::DriverVersion());
  }
};
