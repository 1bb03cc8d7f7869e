// A Head Collect and a Head Eject through the run engine and the real driver
// against pellion-sim: the collection that reads the chosen head's tag, the
// operator's Ignore after a wrong tag and after no tag at all, a collection
// whose heights cannot be computed, and what the instrument holds afterwards.

#include "../run/runtesthelpers.h"
#include "../sim/simclient.h"

#include "componentfactory.h"
#include "dialogs.h"
#include "icmd.h"

#include <gtest/gtest.h>

namespace {

// The serial-dilute module fitted, with heads of 8 (tag "SD8") and 12
// channels (tag "SD12"), the nest "Nest 8" (upper stage, SD_X 400) holding
// the 8 channel head in slot 1 (SD offsets 1, 2; Z 3 mm), and Z collision
// detection in use (the connection to the module switches it on). Axis Z
// of the run instrument counts 100 steps a millimetre upwards (both
// factors 1).
class HeadRun : public RunTest {
protected:
  void SetUp() override {
    RunTest::SetUp();
    Set("HeadType", "Item4", "\"SD 8\",SERIALDILUTE,1,300,10,8,1,0,0,-1,1600,0,0,0,5,7,8_CH,0,SD8,0,0");
    Set("HeadType", "Item5", "\"SD 12\",SERIALDILUTE,1,300,10,12,1,0,0,-1,1500,0,0,0,5,7,12_CH,0,SD12,0,0");
    Set("HeadType", "SDPreCollectHeightMM", "5");
    Set("HeadType", "SDRFIDReadHeightMM", "2");
    Set("HeadType", "SDHomeSensorSeekOffsetMM", "1");
    Set("NestType", "Item1", "\"Nest 8\",NEST8,\"S1\",8_CH,1,1,2,3,\"S2\",1_CH_SHORT,2,3,4,4,\"S3\",12_CH,3,5,6,5");
    Set("Z_Calibration", "MountHeight", "200");
    Set("Z_Calibration", "StageHeightUpper", "40");
    Set("Z_Calibration", "HeadDepth_8ch", "30");
    Set("Z_Calibration", "NestDepth_XY_6", "12");
    Set("DeviceType", "CollisionDetectEnableZ", "1");
    Set("CageType", "Installed", "2");
  }

  // Runs a Head Collect of "SD 8" from "Nest 8" and (unless `withEject` is
  // false) a Head Eject on an instrument started with `scenario`, the
  // operator answering `answers`.
  void CollectThenEject(const QString &scenario, std::initializer_list<int> answers = {}, bool withEject = true) {
    // Z collision detection starts off: the connection switches it on.
    Start(QStringLiteral("set firmware 2.10.0\nset mech SD\nset rfid_fast_read yes\nset slider CLOSED\n"
                         "set z_collision OFF\n") +
          scenario);
    for (const char *name : {"OBPHeadCollect.Connect", "OBPHeadEject.Connect"}) {
      const auto cmd = std::dynamic_pointer_cast<ICmd>(ComponentFactory::Create(QString::fromLatin1(name)));
      ASSERT_TRUE(cmd) << name;
      driver->CmdTemplates()->Add(cmd);
    }
    for (const int answer : answers)
      testsupport::Dialogs().QueueMsgBoxResult(answer);
    AddMainSequence()->SetValue(QStringLiteral("cboPellionCageType"), QStringLiteral("Serial dilute cage"));
    AddCommand(QStringLiteral("HeadCollect.2.1"),
               {{"cboPosition", QStringLiteral("Nest 8")}, {"cboHeadType", QStringLiteral("SD 8")}});
    if (withEject)
      AddCommand(QStringLiteral("HeadEject.3.2"), {});
    form->StartRun();
    EXPECT_EQ(host.Status.last(), "Run completed, ready");
    sent = WithoutPolls(ReceivedAfterInit());
    form.reset();
    driver->MachineControl()->setPortOpen(false);
    driver.reset();
  }

  // After a collection and the ejection: detection and reader on, as the
  // instrument answers once the run has closed the port; no head and no
  // tips recorded.
  void ExpectCollectedAndEjected() {
    SimClient instrument(sim.LinkPath());
    ASSERT_TRUE(instrument.IsOpen());
    EXPECT_EQ(instrument.Query("STATUS Z_COLLISION"), "ON");
    EXPECT_EQ(instrument.Query("STATUS RFID"), "RFID=ON");
    EXPECT_EQ(Get("HeadType", "Installed"), "0");
    EXPECT_EQ(Get("TipType", "Installed"), "0");
    EXPECT_EQ(Get("NestType", "Installed"), "1");
  }

  QString QueryFailPrompt(const QString &message) const {
    return QStringLiteral("Collect SD 8 from Nest 8\r\n\r\n") + message; // the run asks under the summary text
  }

  QStringList sent;

  // The reference of the upper stage without head: (200 - 40) / 0.01 - 12
  // (DeltaZ) = 15988; nest depth 1200, 8 channel head 3000, slot 1 300:
  // nest base 20488. Pre-collect 500 and collect offset 7: 20995. RFID read
  // 200 and the pre-collect 500 again: 21695. Collect: 21895.
  const QStringList approach = {"STATUS SPEED Z", "STATUS SPEED S", "STATUS SLIDER",
                                // S homed from the seek offset of the head the driver identified (1 mm).
                                "SET_SPEED S 100", "MOVE S 100", "HOME S", "SET_SPEED S 800", "MOVE Z 0", "MOVE Y 0",
                                "HOME Y", "MOVE X 0", "MOVE Y 0", "MOVE SD_X 401", "MOVE SD_Y 2", "MOVE Z 20995",
                                "OB_Z_COLLISION OFF", "MOVE Z 21695"};
  const QStringList lowerAgain = {"MOVE Z 20995", "OB_Z_COLLISION OFF", "RFID OFF", "RFID ON", "MOVE Z 21695"};
  const QStringList collect = {"SET_SPEED S 100", "MOVE S 1600",      "SET_SPEED Z 500", "MOVE Z 21895",
                               "MOVE S 100",      "HOME S",           "SET_SPEED S 800", "SET_SPEED Z 1500",
                               "MOVE Z 0",        "OB_Z_COLLISION ON"};
  // The head back into slot 1: the reference with the 8 channel head
  // carried (200 - 30 - 40) / 0.01 - 12 = 12988, nest depth 1200, slot 300,
  // eject offset 5: 14493.
  const QStringList eject = {"STATUS SLIDER", "STATUS SPEED S", "SET_SPEED S 100", "MOVE Z 0",     "MOVE X 0",
                             "MOVE Y 0",      "MOVE SD_X 401",  "MOVE SD_Y 2",     "MOVE Z 14493", "MOVE S 1600",
                             "MOVE Z 0",      "MOVE S 0",       "SET_SPEED S 800"};
  // The default speeds of the serial-dilute module's axes as the run ends.
  const QStringList reset = {"SET_SPEED S 800",    "SET_SPEED Z 1500",   "SET_SPEED X 2000", "SET_SPEED Y 2500",
                             "SET_SPEED SD_X 700", "SET_SPEED SD_Y 750", "STOP PUMP_1",      "STOP PUMP_2",
                             "STOP PUMP_3",        "MOVE Z 1200"};
};

TEST_F(HeadRun, TheTagNamesTheChosenHead) {
  CollectThenEject(QStringLiteral("set rfid_model SD8\n"));
  EXPECT_EQ(sent, approach + QStringList({"RFID READ_PERSISTENT MODEL"}) + collect + eject + reset)
      << qPrintable(sent.join(u'|'));
  EXPECT_TRUE(Prompts().isEmpty()) << qPrintable(Prompts().join(u'|'));
  ExpectCollectedAndEjected();
}

TEST_F(HeadRun, AWrongTagAnsweredIgnoreCollectsTheChosenHeadFromTheReadHeight) {
  CollectThenEject(QStringLiteral("set rfid_model SD12\n"), {msgbox::Ignore});
  EXPECT_EQ(sent, approach + QStringList({"RFID READ_PERSISTENT MODEL", "MOVE Z 0"}) + collect + eject + reset)
      << qPrintable(sent.join(u'|'));
  ASSERT_EQ(testsupport::Dialogs().Questions().size(), 1);
  const auto &question = testsupport::Dialogs().Questions().first();
  EXPECT_EQ(question.title, "Query fail");
  EXPECT_EQ(question.prompt, QueryFailPrompt("You have loaded the wrong pipette head.\r\n\r\nPlease remove the SD 12 "
                                             "pipetting head\r\nand load a SD 8 pipetting head.\r\n"));
  ExpectCollectedAndEjected();
}

TEST_F(HeadRun, NoTagAnsweredIgnoreLowersAgainAndSwitchesTheReaderBackOn) {
  // The reader goes off as the module moves over the nest, so the tag read
  // fails; the collection after the Ignore switches it on again.
  CollectThenEject(QStringLiteral("set rfid_model SD8\non \"MOVE SD_Y *\" #1 set rfid OFF\n"), {msgbox::Ignore});
  EXPECT_EQ(sent,
            approach + QStringList({"RFID READ_PERSISTENT MODEL", "MOVE Z 0"}) + lowerAgain + collect + eject + reset)
      << qPrintable(sent.join(u'|'));
  ASSERT_EQ(testsupport::Dialogs().Questions().size(), 1);
  const QString prompt = testsupport::Dialogs().Questions().first().prompt;
  EXPECT_TRUE(prompt.startsWith(QueryFailPrompt("Unable to determine the pipette head type.\r\n\r\n")))
      << qPrintable(prompt);
  EXPECT_TRUE(prompt.endsWith("click [Ignore] to continue.")) << qPrintable(prompt);
  ExpectCollectedAndEjected();
}

TEST_F(HeadRun, AZTargetOutOfRangeIsAskedAndIgnoreSendsNothing) {
  // A collect offset no motor position can hold.
  Set("HeadType", "Item4", "\"SD 8\",SERIALDILUTE,1,300,10,8,1,0,0,-1,1600,0,0,0,5,3000000000,8_CH,0,SD8,0,0");
  CollectThenEject(QStringLiteral("set rfid_model SD8\n"), {msgbox::Ignore}, false);
  EXPECT_EQ(sent, approach.mid(0, 3) + reset) << qPrintable(sent.join(u'|'));
  ASSERT_EQ(testsupport::Dialogs().Questions().size(), 1);
  const auto &question = testsupport::Dialogs().Questions().first();
  EXPECT_EQ(question.title, "Query fail");
  EXPECT_EQ(question.prompt, QueryFailPrompt("Head Collect cannot compute its positions: Z target out of range"));
  EXPECT_EQ(Get("HeadType", "Installed"), "4") << "the head the instrument reported is still carried";
}

} // namespace
