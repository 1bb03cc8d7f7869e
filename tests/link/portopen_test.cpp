// Opening the port: the hardware discovery and what it writes into
// Pellion.ini and into the axis targets.

#include "linktesthelpers.h"

#include <gmock/gmock.h>

using ::testing::ElementsAre;

namespace {

// Opening the port makes the link query the instrument step by step, and each answer decides what
// is asked next and what is stored. The tests describe an instrument in a scenario, run the
// discovery through Discover(), and compare the lines the simulator received, the keys in
// Pellion.ini and the state of the link. Nothing here calls Mark(), so Received() starts with the
// first query, REV. The tests that loop over cases copy the configuration afresh each time,
// because a discovery leaves its results in it.
struct Written {
  const char *section;
  const char *key;
  const char *value;
};

} // namespace

// Starts from a configuration that disagrees with the simulated instrument, so that a key the
// discovery failed to write is noticed.
class PortOpenTest : public LinkTest {
protected:
  // Runs the discovery from a closed port; the received lines start here.
  MachineControl &Discover() {
    // Open() would not do here: it calls Mark() once the port is open, which would hide the very
    // queries these tests check.
    MachineControl &mc = Create();
    mc.setPortOpen(true);
    return mc;
  }

  // A key that is absent reads as "<missing>", so it cannot pass for an empty value. All the pairs
  // are checked even after one fails.
  void ExpectWritten(std::initializer_list<Written> values) {
    for (const Written &w : values)
      EXPECT_EQ(Get(QString::fromLatin1(w.section), QString::fromLatin1(w.key)), QString::fromLatin1(w.value))
          << w.section << " " << w.key;
  }

  void SetUp() override {
    // Must come first: it copies the configuration and sets ini, the path that Set() writes to.
    LinkTest::SetUp();
    // Values the discovery is to replace.
    Set(QStringLiteral("DeviceType"), QStringLiteral("Installed"), QStringLiteral("2"));
    Set(QStringLiteral("CageType"), QStringLiteral("Installed"), QStringLiteral("2"));
    Set(QStringLiteral("PumpControl"), QStringLiteral("ModuleInstalled"), QStringLiteral("0"));
  }
};

// This cage is asked for its pipette and magazine, which the serial dilute cage is not. The tag
// H384 gives head 2 and is read by the fast command alone, so RFIDFastReadEnabled becomes 1.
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
  // The positions found become the targets. A resume after a pause compares the axes with these,
  // so an axis that was never commanded is not moved away from where it stood at opening.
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
  // The instrument starts in the opposite state to the configured one, so a switching command has
  // to be sent. With empty switches and detection ON, the link sends OFF and stores 0; with "1"
  // and OFF it sends ON and stores 1.
  const Case cases[] = {
      {"", "ON", "SD_COLLISION OFF", "OB_Z_COLLISION OFF", "0"},
      {"1", "OFF", "SD_COLLISION ON", "OB_Z_COLLISION ON", "1"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.switches);
    // Brings back the fixture's own values, which also removes those planted in SetUp(). The path
    // stays the one in ini, so the result is not needed.
    testsupport::CopyFixture(QStringLiteral("link/Pellion.ini"));
    Set(QStringLiteral("DeviceType"), QStringLiteral("SDXYEncodersEnable"), QString::fromLatin1(c.switches));
    Set(QStringLiteral("DeviceType"), QStringLiteral("CollisionDetectEnableZ"), QString::fromLatin1(c.switches));
    // The one argument fills both places marked %1, so the two detections start in the same state.
    StartSim(QStringLiteral("set mech SD\nset sd_collision %1\nset z_collision %1\nset rfid OFF\n"
                            "set rfid_fast_read no\nset rfid_model H8\naxis SD_X pos 321\naxis SD_Y pos 654\n")
                 .arg(QString::fromLatin1(c.detection)));
    MachineControl &mc = Discover();
    const QString sd = QString::fromLatin1(c.sdCommand);
    const QString z = QString::fromLatin1(c.zCommand);
    // Each detection is read, switched and read again, so the stored status is what the instrument
    // reports and not what was asked for. The reader is off and must be switched on before the tag
    // is read. As it has no fast read, READ_PERSISTENT follows the MODEL query, and H8 gives head
    // 3.
    EXPECT_THAT(Received(),
                ElementsAre(u"REV", u"STATUS_STAGE", u"STATUS_MECH", u"STATUS SD_COLLISION", sd, u"STATUS SD_COLLISION",
                            u"STATUS Z_COLLISION", z, u"STATUS Z_COLLISION", u"STATUS RFID", u"RFID ON",
                            u"RFID READ_PERSISTENT MODEL", u"RFID READ_PERSISTENT", u"STATUS PUMPS", u"POS SD_X",
                            u"POS SD_Y", u"POS X", u"STATUS SLIDER", u"POS Y"));
    // The list below keeps only pointers into this array, so it has to outlive the call.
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

// With tag reading off, the pipette sensor decides: OPEN gives head 0, otherwise head 1. With it
// on, a tag without a known model gives head 0 whatever that sensor says. The magazine is not set
// to OPEN here, so the tips read 2, against 0 in the test with an open magazine.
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
    // The tag commands come just before STATUS PUMPS, so its neighbour is the last of them. If
    // STATUS PUMPS is absent the index is -2, for which value() gives an empty string and the
    // check fails without a crash.
    EXPECT_EQ(received.value(received.indexOf(QStringLiteral("STATUS PUMPS")) - 1),
              QString::fromLatin1(c.lastRfidCommand));
    link.reset();
    sim.Stop();
  }
}

TEST_F(PortOpenTest, UnknownModuleStopsTheDiscoveryAndKeepsTheCage) {
  StartSim(QStringLiteral("set mech XYZ\n"));
  MachineControl &mc = Discover();
  EXPECT_THAT(Received(), ElementsAre(u"REV", u"STATUS_STAGE", u"STATUS_MECH"));
  // The stage was identified before the fault, so its planted 2 has become 1. The cage still holds
  // its planted 2, since the answer XYZ names no cage.
  ExpectWritten({{"CageType", "Installed", "2"}, {"DeviceType", "Installed", "1"}});
  EXPECT_EQ(mc.ConnectionFault(), "The instrument gave an unexpected answer to STATUS_MECH: \"XYZ\"");
}

// A query without a usable reply changes nothing: after a discovery that
// learnt everything, the same instrument with the fault leaves Pellion.ini
// byte for byte, and the connection names the query (in Status and in the
// port log).
TEST_F(PortOpenTest, AQueryWithoutAUsableReplyChangesNothingAndIsNamed) {
  struct Case {
    const char *hardware;
    const char *fault;
    const char *named;
  };
  // The hardware text steers the discovery to the query under test: the collision queries are sent
  // only for the SD cage, and RFID READ_PERSISTENT only when the fast read is not available.
  const Case cases[] = {
      {"", "on \"REV\" drop\n", "The instrument did not answer REV"},
      {"", "on \"STATUS_STAGE\" drop\n", "The instrument did not answer STATUS_STAGE"},
      {"", "set stage NOSUCH\n", "The instrument gave an unexpected answer to STATUS_STAGE: \"NOSUCH\""},
      {"", "on \"STATUS_MECH\" drop\n", "The instrument did not answer STATUS_MECH"},
      {"", "on \"STATUS_MECH\" reply NOHEAD\n",
       "The instrument gave an unexpected answer to STATUS_MECH: \"NOHEAD\""},
      {"set rfid_model H384\n", "on \"RFID READ_PERSISTENT MODEL\" drop\n",
       "The instrument did not answer RFID READ_PERSISTENT MODEL"},
      {"set rfid_fast_read no\nset rfid_model H8\n", "on \"RFID READ_PERSISTENT\" reply H8,H9\n",
       "The instrument gave an unexpected answer to RFID READ_PERSISTENT: \"H8,H9\""},
      {"", "on \"STATUS PUMPS\" drop\n", "The instrument did not answer STATUS PUMPS"},
      {"set mech SD\n", "on \"STATUS SD_COLLISION\" drop\n", "The instrument did not answer STATUS SD_COLLISION"},
      {"set mech SD\n", "on \"STATUS Z_COLLISION\" drop\n", "The instrument did not answer STATUS Z_COLLISION"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.fault);
    testsupport::CopyFixture(QStringLiteral("link/Pellion.ini"));
    // Keeps the cases with a dropped reply short, as the link waits this long before it gives up.
    Set(QStringLiteral("Timeout"), QStringLiteral("Default"), QStringLiteral("300"));
    StartSim(QString::fromLatin1(c.hardware));
    // This first run must be free of faults, or the bytes kept below would not hold everything the
    // instrument can tell.
    EXPECT_EQ(Discover().ConnectionFault(), QString());
    link.reset();
    sim.Stop();
    const QByteArray learnt = testsupport::ReadFile(ini);

    // The same hardware text is used again, so queries answered before the fault write the values
    // already there. A difference in the file can then only come from the faulty query or from
    // what follows it.
    StartSim(QString::fromLatin1(c.hardware) + QString::fromLatin1(c.fault));
    // Drops the lines of the first run, so the fault found below was logged by the second.
    driver->Logged.clear();
    MachineControl &mc = Discover();
    EXPECT_EQ(testsupport::ReadFile(ini), learnt);
    EXPECT_EQ(mc.ConnectionFault(), QString::fromLatin1(c.named));
    EXPECT_EQ(mc.Status().toString(), QString::fromLatin1(c.named));
    EXPECT_TRUE(driver->Logged.contains(QStringLiteral("Err \t") + QString::fromLatin1(c.named)))
        << driver->Logged.join(u'\n').toStdString();
    // A failed discovery is reported but is not an abort.
    EXPECT_FALSE(mc.Abort());
    link.reset();
    sim.Stop();
  }
}

// Time-outs that cannot be read are named at once: nothing is sent and
// nothing written.
TEST_F(PortOpenTest, AnUnreadableTimeoutIsNamedBeforeAnythingIsSent) {
  const std::pair<const char *, const char *> cases[] = {
      {"Default", "Pellion.ini: [Timeout] Default is not a number"},
      {"Item2", "Pellion.ini: [Timeout] Item2 is not a number"},
  };
  for (const auto &[key, named] : cases) {
    testsupport::CopyFixture(QStringLiteral("link/Pellion.ini"));
    // An item holds a command name and a number, as in "POS,500"; here only the number part is
    // spoiled. The view compares the text of the key, where the bare pointers would compare
    // addresses.
    Set(QStringLiteral("Timeout"), QString::fromLatin1(key),
        std::string_view(key) == "Default" ? QStringLiteral("soon") : QStringLiteral("MOVE,later"));
    // The simulator runs although nothing should reach it; without it the empty list of received
    // lines would prove nothing.
    StartSim();
    const QByteArray before = testsupport::ReadFile(ini);
    MachineControl &mc = Discover();
    EXPECT_EQ(mc.ConnectionFault(), QString::fromLatin1(named));
    EXPECT_EQ(mc.Status().toString(), QString::fromLatin1(named));
    EXPECT_TRUE(Received().isEmpty());
    EXPECT_EQ(testsupport::ReadFile(ini), before);
    link.reset();
    sim.Stop();
  }
}

// A Pellion.ini without [Settings_Communication] takes the section of the
// shipped configuration beside it, so the replies get through; the port log
// says so.
TEST_F(PortOpenTest, AMissingCommunicationSectionComesFromTheShippedConfiguration) {
  QByteArray text = testsupport::ReadFile(ini);
  const qsizetype start = text.indexOf("[Settings_Communication]");
  // Finds the line end in front of the next section. The 2 added below takes that line end along:
  // with start 100 and end 300, bytes 100 to 301 are cut out, and the next "[" moves to 100, still
  // at the start of a line.
  const qsizetype end = text.indexOf("\r\n[", start + 1);
  // Fails when the section is absent, and also when it is the last one, since no further "[" is
  // then found.
  ASSERT_TRUE(start >= 0 && end > start);
  const QByteArray section = text.mid(start, end + 2 - start);
  text.remove(start, end + 2 - start);
  testsupport::WriteFile(ini, text);
  testsupport::WriteFile(testsupport::DataDir() + "/Pellion.new", section);
  // The file was rewritten without going through IniHelper, which could otherwise go on serving
  // the section just removed.
  IniHelper::ClearCache();
  StartSim(QStringLiteral("set firmware 9.9.9\n"));
  MachineControl &mc = Discover();
  EXPECT_EQ(mc.ConnectionFault(), QString());
  // The stored version shows that the reply to REV was read with the settings taken over.
  ExpectWritten({{"DeviceType", "Firmware", "9.9.9"}});
  EXPECT_TRUE(driver->Logged.contains(
      QStringLiteral("Err \tPellion.ini: [Settings_Communication] is missing; the shipped settings are used")))
      << driver->Logged.join(u'\n').toStdString();
}

TEST_F(PortOpenTest, AbortSetBeforehandWritesNothing) {
  StartSim();
  const QByteArray before = testsupport::ReadFile(ini);
  MachineControl &mc = Create();
  // Set between creating and opening the link, which is why Discover() is not used.
  mc.setAbort(true);
  mc.setPortOpen(true);
  // The call above may return before the simulator has noted all three lines, so the test waits
  // for the last one before comparing the list.
  EXPECT_TRUE(sim.WaitForReceived(QStringLiteral("STATUS_MECH")));
  EXPECT_THAT(Received(), ElementsAre(u"REV", u"STATUS_STAGE", u"STATUS_MECH"));
  EXPECT_EQ(testsupport::ReadFile(ini), before);
}

TEST_F(PortOpenTest, OpeningAnOpenPortSendsNothingAndClosingAllowsANewDiscovery) {
  StartSim();
  MachineControl &mc = Discover();
  // The lines of one full discovery, the measure for the counts below.
  const qsizetype first = Received().size();
  const QByteArray before = testsupport::ReadFile(ini);
  mc.setPortOpen(true);
  EXPECT_EQ(Received().size(), first);
  EXPECT_EQ(testsupport::ReadFile(ini), before);

  mc.setPortOpen(false);
  mc.setPortOpen(false); // closing a closed port is passed over
  mc.setPortOpen(true);
  // Exactly twice the first count: the new discovery asks everything again, and neither the second
  // opening nor the closing sent a line of its own.
  EXPECT_EQ(Received().size(), 2 * first);
}
