// Opening the port: the hardware discovery and what it writes into
// Pellion.ini and into the axis targets.

#include "linktesthelpers.h"

#include <gmock/gmock.h>

using ::testing::ElementsAre;

namespace {

struct Written {
  const char *section;
  const char *key;
  const char *value;
};

} // namespace

class PortOpenTest : public LinkTest {
protected:
  // Runs the discovery from a closed port; the received lines start here.
  MachineControl &Discover() {
    MachineControl &mc = Create();
    mc.setPortOpen(true);
    return mc;
  }

  void ExpectWritten(std::initializer_list<Written> values) {
    for (const Written &w : values)
      EXPECT_EQ(Get(QString::fromLatin1(w.section), QString::fromLatin1(w.key)), QString::fromLatin1(w.value))
          << w.section << " " << w.key;
  }

  void SetUp() override {
    LinkTest::SetUp();
    // Values the discovery is to replace.
    Set(QStringLiteral("DeviceType"), QStringLiteral("Installed"), QStringLiteral("2"));
    Set(QStringLiteral("CageType"), QStringLiteral("Installed"), QStringLiteral("2"));
    Set(QStringLiteral("PumpControl"), QStringLiteral("ModuleInstalled"), QStringLiteral("0"));
  }
};

TEST_F(PortOpenTest, MicrotiterCageWithHeadIdentifiedByItsTag) {
  StartSim(QStringLiteral("set firmware 2.3.1\nset rfid_model H384\nset magazine OPEN\nset slider OPEN\n"
                          "axis X pos 1234\naxis Y pos 55\n"));
  MachineControl &mc = Discover();
  EXPECT_THAT(Received(), ElementsAre(u"REV", u"STATUS_STAGE", u"STATUS_MECH", u"STATUS PIPETTE", u"STATUS MAGAZINE",
                                      u"STATUS RFID", u"RFID READ_PERSISTENT MODEL", u"STATUS PUMPS", u"POS X",
                                      u"STATUS SLIDER", u"POS Y"));
  ExpectWritten({{"DeviceType", "Firmware", "2.3.1"},
                 {"DeviceType", "Installed", "1"},
                 {"CageType", "Installed", "1"},
                 {"HeadType", "Installed", "2"},
                 {"HeadType", "RFIDFastReadEnabled", "1"},
                 {"TipType", "Installed", "0"},
                 {"PumpControl", "ModuleInstalled", "1"}});
  EXPECT_EQ(mc.Targets().X, 1234);
  EXPECT_EQ(mc.Targets().Y, 55);
  EXPECT_EQ(mc.Targets().Slider, u"OPEN");
  EXPECT_FALSE(mc.Abort());
}

TEST_F(PortOpenTest, SerialDiluteCageSetsCollisionDetectionAsConfigured) {
  struct Case {
    const char *switches;  // [DeviceType] SDXYEncodersEnable and CollisionDetectEnableZ
    const char *detection; // what the instrument reports at first
    const char *sdCommand;
    const char *zCommand;
    const char *status;
  };
  const Case cases[] = {
      {"", "ON", "SD_COLLISION OFF", "OB_Z_COLLISION OFF", "0"},
      {"1", "OFF", "SD_COLLISION ON", "OB_Z_COLLISION ON", "1"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.switches);
    testsupport::CopyFixture(QStringLiteral("link/Pellion.ini"));
    Set(QStringLiteral("DeviceType"), QStringLiteral("SDXYEncodersEnable"), QString::fromLatin1(c.switches));
    Set(QStringLiteral("DeviceType"), QStringLiteral("CollisionDetectEnableZ"), QString::fromLatin1(c.switches));
    StartSim(QStringLiteral("set mech SD\nset sd_collision %1\nset z_collision %1\nset rfid OFF\n"
                            "set rfid_fast_read no\nset rfid_model H8\naxis SD_X pos 321\naxis SD_Y pos 654\n")
                 .arg(QString::fromLatin1(c.detection)));
    MachineControl &mc = Discover();
    const QString sd = QString::fromLatin1(c.sdCommand);
    const QString z = QString::fromLatin1(c.zCommand);
    EXPECT_THAT(Received(),
                ElementsAre(u"REV", u"STATUS_STAGE", u"STATUS_MECH", u"STATUS SD_COLLISION", sd, u"STATUS SD_COLLISION",
                            u"STATUS Z_COLLISION", z, u"STATUS Z_COLLISION", u"STATUS RFID", u"RFID ON",
                            u"RFID READ_PERSISTENT MODEL", u"RFID READ_PERSISTENT", u"STATUS PUMPS", u"POS SD_X",
                            u"POS SD_Y", u"POS X", u"STATUS SLIDER", u"POS Y"));
    const QByteArray status = c.status;
    ExpectWritten({{"CageType", "Installed", "2"},
                   {"DeviceType", "SDXYEncoderStatus", status.constData()},
                   {"DeviceType", "SDXYCollisionStatus", status.constData()},
                   {"DeviceType", "ZCollisionStatus", status.constData()},
                   {"HeadType", "Installed", "3"},
                   {"HeadType", "RFIDFastReadEnabled", "0"}});
    EXPECT_EQ(mc.Targets().SDX, 321);
    EXPECT_EQ(mc.Targets().SDY, 654);
    link.reset();
    sim.Stop();
  }
}

TEST_F(PortOpenTest, HeadAndTipsAsTheSensorsReport) {
  struct Case {
    const char *scenario;
    const char *rfidSwitch;
    const char *head;
    const char *tip;
    const char *lastRfidCommand;
  };
  const Case cases[] = {
      // RFID reading switched off: the reader is switched off too, and only
      // the pipette sensor says no head is fitted.
      {"set pipette OPEN\n", "0", "0", "2", "RFID OFF"},
      {"", "0", "1", "2", "RFID OFF"},
      // A tag that names no known head, and a tag that cannot be read.
      {"set rfid_model H999\n", "1", "0", "2", "RFID READ_PERSISTENT MODEL"},
      {"set rfid_model \"\"\n", "1", "0", "2", "RFID READ_PERSISTENT MODEL"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.scenario);
    testsupport::CopyFixture(QStringLiteral("link/Pellion.ini"));
    Set(QStringLiteral("DeviceType"), QStringLiteral("SensorEnableRFID"), QString::fromLatin1(c.rfidSwitch));
    StartSim(QString::fromLatin1(c.scenario));
    Discover();
    ExpectWritten({{"HeadType", "Installed", c.head}, {"TipType", "Installed", c.tip}});
    const QStringList received = Received();
    EXPECT_EQ(received.value(received.indexOf(QStringLiteral("STATUS PUMPS")) - 1),
              QString::fromLatin1(c.lastRfidCommand));
    link.reset();
    sim.Stop();
  }
}

TEST_F(PortOpenTest, SilentPumpModuleIsNotReportedInstalled) {
  Set(QStringLiteral("PumpControl"), QStringLiteral("ModuleInstalled"), QStringLiteral("1"));
  Set(QStringLiteral("Timeout"), QStringLiteral("Item3"), QStringLiteral("STATUS PUMPS,300"));
  StartSim(QStringLiteral("on \"STATUS PUMPS\" drop\n"));
  Discover();
  ExpectWritten({{"PumpControl", "ModuleInstalled", "0"}});
}

TEST_F(PortOpenTest, UnknownModuleStopsTheDiscovery) {
  StartSim(QStringLiteral("set mech XYZ\n"));
  Discover();
  EXPECT_THAT(Received(), ElementsAre(u"REV", u"STATUS_STAGE", u"STATUS_MECH"));
  ExpectWritten({{"CageType", "Installed", "0"}, {"DeviceType", "Installed", "1"}});
}

TEST_F(PortOpenTest, AbortSetBeforehandWritesNothing) {
  StartSim();
  const QByteArray before = testsupport::ReadFile(ini);
  MachineControl &mc = Create();
  mc.setAbort(true);
  mc.setPortOpen(true);
  EXPECT_TRUE(sim.WaitForReceived(QStringLiteral("STATUS_MECH")));
  EXPECT_THAT(Received(), ElementsAre(u"REV", u"STATUS_STAGE", u"STATUS_MECH"));
  EXPECT_EQ(testsupport::ReadFile(ini), before);
}

TEST_F(PortOpenTest, OpeningAnOpenPortSendsNothingAndClosingAllowsANewDiscovery) {
  StartSim();
  MachineControl &mc = Discover();
  const qsizetype first = Received().size();
  const QByteArray before = testsupport::ReadFile(ini);
  mc.setPortOpen(true);
  EXPECT_EQ(Received().size(), first);
  EXPECT_EQ(testsupport::ReadFile(ini), before);

  mc.setPortOpen(false);
  mc.setPortOpen(false); // closing a closed port is passed over
  mc.setPortOpen(true);
  EXPECT_EQ(Received().size(), 2 * first);
}
