#pragma once
// A link to pellion-sim for one test: the simulator on a pseudo-terminal,
// Orbelle.ini [Ports] COM7 pointing at it, the link fixture as Pellion.ini
// and a recording driver that keeps the port-log lines.

#include "../sim/simprocess.h"

#include "appdata.h"
#include "driverdoubles.h"
#include "icmds.h"
#include "inihelper.h"
#include "machinecontrol.h"
#include "scripteddialogs.h"

#include <testsupport.h>

#include <QElapsedTimer>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// Readable failure messages.
inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }

inline const QString kSTX = QStringLiteral("\x02");
inline const QString kETX = QStringLiteral("\x03");
inline const QString kACKFrame = QStringLiteral("\x02\x06\x03");

class LinkTest : public ::testing::Test {
protected:
  void SetUp() override { ini = testsupport::CopyFixture(QStringLiteral("link/Pellion.ini")); }

  void TearDown() override {
    link.reset();
    sim.Stop();
  }

  // Starts the simulator with a scenario; the test stops when it cannot.
  void StartSim(const QString &scenario = QString()) {
    ASSERT_TRUE(sim.Start(scenario)) << qPrintable(sim.ErrorText());
    testsupport::PointPortAt(7, sim.LinkPath());
  }

  void Set(const QString &section, const QString &key, const QString &value) {
    IniHelper().WriteValue(section, key, ini, value);
  }
  QString Get(const QString &section, const QString &key) {
    return IniHelper().ReadValue(section, key, ini, QStringLiteral("<missing>"));
  }

  // A fresh link with the driver as its parent, not yet open.
  MachineControl &Create() {
    link = std::make_shared<MachineControl>();
    link->setObjectParent(driver);
    return *link;
  }

  // A fresh link, opened (hardware discovery included); the port log and
  // what the simulator received so far are set aside.
  MachineControl &Open() {
    Create();
    link->setPortOpen(true);
    Mark();
    return *link;
  }

  // Forgets the port log and the simulator's received lines up to now.
  void Mark() {
    driver->Logged.clear();
    receivedMark = sim.ReceivedLines().size();
  }

  // What the simulator received since the last Mark.
  QStringList Received() const { return sim.ReceivedLines().mid(receivedMark); }
  // The same without the motion polls.
  QStringList ReceivedCommands() const {
    QStringList lines = Received();
    lines.removeAll(QStringLiteral("STATUS MOTION"));
    return lines;
  }

  static QStringList Prompts() { return testsupport::Prompts(); }

  SimProcess sim;
  QString ini;
  std::shared_ptr<RecordingDriver> driver = std::make_shared<RecordingDriver>();
  std::shared_ptr<MachineControl> link;
  qsizetype receivedMark = 0;
};
