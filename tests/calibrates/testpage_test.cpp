// The syringe tool's test page on a recording link: heads out of and into
// their nest slots, tips at the rack, the teach tool parked in a nest, and
// what Pellion.ini then says the module holds.

#include "sfixture.h"

#include "calibrates/calibrates.h"

#include <gtest/gtest.h>

#include <vector>

using namespace stest;

namespace {

// The 12-channel head of the fixture in slot 1 of the 12-channel nest
// (NEST12 at 9000 / 9500, SD 110 / 210, slot offsets 20 / 10 and 32 mm):
// the stage at -20750, the nest 4000 and the head 6430 steps up, the slot
// 3200; 4 mm above, with the eject offset 200 taken down: -6920; 4 mm
// lower: -7320.
const QStringList kEjectHead = {"MOVE Z -500",     "MOVE SD_X 110",      "MOVE SD_Y 210",     "MOVE Y 9500",
                                "MOVE SD_X 130",   "MOVE SD_Y 220",      "SET_SPEED Z 4000",  "MOVE Z -6920",
                                "SET_SPEED Z 500", "OB_Z_COLLISION OFF", "MOVE Z -7320",      "SET_SPEED S 4000",
                                "MOVE S 3100",     "SET_SPEED S 2500",   "OB_Z_COLLISION ON", "SET_SPEED Z 4000",
                                "MOVE Z -500"};

class STestPage : public SToolTest {
protected:
  void SetUp() override {
    SToolTest::SetUp();
    OpenCalibrationPages();
  }
  QStringList Press(int index) {
    form->cmdButton_Click(index);
    return Link().Take();
  }
  static QStringList Without(QStringList lines, const QStringList &gone) {
    for (const QString &line : gone)
      lines.removeAll(line);
    return lines;
  }
};

TEST_F(STestPage, EjectHeadPutsTheChosenHeadIntoItsSlot) {
  SetIni("DeviceType", "ZCollisionStatus", "1");
  EXPECT_EQ(Press(12), QStringList({"HOME ALL"}) + kEjectHead);
  EXPECT_EQ(Value("HeadType", "Installed"), "0");
  EXPECT_EQ(Status(), "");
  EXPECT_TRUE(form->Homed());
  EXPECT_FALSE(form->AtRack());
}

TEST_F(STestPage, TheCollisionSwitchIsReadEachTime) {
  form->cmdButton_Click(5);
  const struct {
    const char *value; // nullptr: no key
    bool on;
  } cases[] = {{"1", true}, {"True", true}, {"0", false}, {"", false}, {nullptr, false}, {"abc", false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.value ? c.value : "missing");
    WriteIni();
    if (c.value)
      SetIni("DeviceType", "ZCollisionStatus", c.value);
    Link().Take();
    const QStringList sent = Press(12);
    EXPECT_EQ(sent, c.on ? kEjectHead : Without(kEjectHead, {"OB_Z_COLLISION OFF", "OB_Z_COLLISION ON"}));
  }
}

TEST_F(STestPage, EjectHeadOpensOrClosesTheSliderForTheNest) {
  SetIni("DeviceType", "Item1", "\"Test Device\",1,\"XY\"");
  form->cmdButton_Click(5);
  Link().Take();
  const struct {
    const char *name;
    const char *slider; // field 11 of NEST12
    QStringList lines;
  } cases[] = {{"nest needs it open", "1", {"MOVE X 250", "MOVE SLIDER_OPEN", "MOVE X 9000"}},
               {"nest needs it closed", "0", {"MOVE SLIDER_CLOSED", "MOVE X 9000"}}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    SetIni("Position_1", "Item6",
           QString("NEST12,\"Nest 12\",PIPETTE,9000,9500,110,210,0,0,0,0,%1,0,,4,1,0,0,0,0").arg(c.slider));
    const QStringList sent = Press(12);
    ASSERT_GE(sent.size(), 3 + c.lines.size());
    EXPECT_EQ(sent.mid(3, c.lines.size()), c.lines);
    EXPECT_EQ(sent.value(3 + c.lines.size()), "MOVE Y 9500");
  }
  // No slider: no X at all (the first test's text).
}

TEST_F(STestPage, AFailedOrStoppedEjectLeavesTheHeadInstalled) {
  SetIni("HeadType", "Installed", "1");
  form->cmdButton_Click(5);
  for (const bool stop : {false, true}) {
    SCOPED_TRACE(stop ? "Stop" : "refused");
    Link().BeforeSend = [this, stop](const QString &line) {
      if (line == "MOVE Z -6920") {
        if (stop)
          form->cmdButton_Click(16);
        else
          Link().Succeeds = false;
      }
    };
    form->cmdButton_Click(12);
    Link().BeforeSend = nullptr;
    Link().Succeeds = true;
    EXPECT_EQ(Link().Take().last(), "MOVE Z -6920");
    EXPECT_EQ(Value("HeadType", "Installed"), "1");
    EXPECT_EQ(Status(), "Ejecting Pipette head");
  }
}

TEST_F(STestPage, ANestOnNoStoredPositionMovesNothing) {
  SetIni("Position_1", "Item6", "OTHER,\"Other\",PIPETTE,9000,9500,110,210,0,0,0,0,1,0,,4,1,0,0,0,0");
  SetIni("HeadType", "Installed", "1");
  form->cmdButton_Click(5);
  Link().Take();
  for (int index : {12, 13, 14}) {
    SCOPED_TRACE(index);
    QStringList sent = Press(index);
    sent.removeAll("HOME ALL");
    EXPECT_EQ(sent, QStringList());
    EXPECT_EQ(Value("HeadType", "Installed"), "1");
  }
}

TEST_F(STestPage, CollectHeadTellsOnceAndHomesEveryTime) {
  SetIni("DeviceType", "Item1", "\"Test Device\",1,\"XY\"");
  SetIni("HeadType", "Installed", "0");
  List("cboNestType")->setCurrentIndex(1); // the 12-channel nest at NEST12, slider open
  const struct {
    const char *reply;
    QStringList slider;
  } cases[] = {{"SLIDER=CLOSED", {"MOVE X 250", "MOVE SLIDER_OPEN"}}, {"SLIDER=OPEN", {}}, {"", {}}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.reply);
    Link().Reply = c.reply;
    const QStringList sent = Press(13);
    const QStringList expected =
        QStringList({"HOME ALL", "STATUS SLIDER", "MOVE Z -500"}) + c.slider +
        QStringList({"MOVE X 9000", "MOVE Y 9500", "MOVE SD_X 130", "MOVE SD_Y 220", "SET_SPEED Z 4000", "MOVE Z -6520",
                     "SET_SPEED Z 500", "MOVE Z -6920", "SET_SPEED Z 4000", "MOVE Z -500"});
    EXPECT_EQ(sent, expected);
    EXPECT_EQ(Value("HeadType", "Installed"), "1");
    EXPECT_FALSE(form->AtRack());
  }
  ASSERT_EQ(Asked().size(), 1);
  EXPECT_EQ(Asked()[0].title, "");
  EXPECT_EQ(Asked()[0].style, msgbox::OKOnly);
  EXPECT_EQ(Asked()[0].prompt, "Please ensure that the following has been loaded before you continue:\r\n\r\n"
                               "1. 12 Channel Head 30 uL installed into the pipette head nest\r\n"
                               "2. 300 uL Tips in a Tip Rack Stage 1");
  // A nest whose slot is closed while the slider is open closes it.
  SetIni("Position_1", "Item6", "NEST12,\"Nest 12\",PIPETTE,9000,9500,110,210,0,0,0,0,0,0,,4,1,0,0,0,0");
  Link().Reply = "SLIDER=OPEN";
  EXPECT_EQ(Press(13).mid(2, 4), QStringList({"MOVE Z -500", "MOVE X 250", "MOVE SLIDER_CLOSED", "MOVE X 9000"}));
}

// Tip Rack Stage 1 (2000 / 3000, 12-channel pair 40 / 35), the 300 uL tip
// rack 64 mm high, the 12-channel head (reference 1000) without a tip at
// -11870; the 300 uL tip pushed on 6 mm, ejected 3 mm above the rack. S:
// the tip is pushed on at the reference 1000 and stripped off by the
// head's 4 mm stroke (400 steps at 0.01 mm) on the blowing-out side (-1):
// 600.
const QStringList kApproach = {"MOVE Y 3000", "MOVE SD_X 40", "MOVE SD_Y 35", "MOVE S 1000", "MOVE Z -5270"};
const QStringList kCollect = {"SET_SPEED S 4000", "MOVE S 1000", "MOVE Z -6070", "MOVE Z -120", "SET_SPEED S 2500"};
const QStringList kEject = {"MOVE Z -5170", "SET_SPEED S 4000", "MOVE S 600", "MOVE Z -5270", "SET_SPEED S 2500"};
// Where the teach tool stands: the reference less its 2.5 mm offset (250
// steps) on the blowing-out side.
const QString kTeachPoint = QStringLiteral("750");

TEST_F(STestPage, CollectThenEjectATip) {
  EXPECT_EQ(Box()->text(), kTeachPoint); // as the page opened
  EXPECT_EQ(Press(3), QStringList({"HOME ALL"}) + kApproach + kCollect);
  EXPECT_EQ(Box()->text(), kTeachPoint); // the approach shows the same point
  EXPECT_TRUE(form->AtRack());
  EXPECT_EQ(Value("TipType", "Installed"), "1");
  EXPECT_EQ(Press(2), kEject); // still at the rack: no approach
  EXPECT_EQ(Value("TipType", "Installed"), "0");
  EXPECT_EQ(form->Records().Tip.Caption, "");
  EXPECT_EQ(Status(), "");
}

// The tip goes on at the reference and comes off by the stroke beyond it
// whichever way the tool came to the rack: straight from the page as it
// opened, after a collection, or back from the calibration location, a
// homing or the teach tool's nest (each of which leaves the rack).
TEST_F(STestPage, TipsGoOnAtTheReferenceAndOffBeyondItFromEveryStart) {
  const struct {
    const char *name;
    std::vector<int> before; // buttons pressed first
    int press;
    QStringList s; // the S lines of the tip action, approach included
  } cases[] = {
      {"eject on the fresh page", {}, 2, {"MOVE S 1000", "MOVE S 600"}},
      {"collect on the fresh page", {}, 3, {"MOVE S 1000", "MOVE S 1000"}},
      {"eject after a collection", {3}, 2, {"MOVE S 600"}},
      {"collect after an eject", {2}, 3, {"MOVE S 1000"}},
      {"eject after the calibration location", {3, 0}, 2, {"MOVE S 1000", "MOVE S 600"}},
      {"collect after Home All", {3, 5}, 3, {"MOVE S 1000", "MOVE S 1000"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    WriteIni();
    form->FillTypeLists();
    ASSERT_EQ(Box()->text(), kTeachPoint);
    for (int index : c.before)
      form->cmdButton_Click(index);
    Link().Take();
    QStringList s;
    for (const QString &line : Press(c.press))
      if (line.startsWith(QLatin1String("MOVE S ")))
        s << line;
    EXPECT_EQ(s, c.s);
    EXPECT_EQ(Box()->text(), kTeachPoint);
    EXPECT_TRUE(form->AtRack());
  }
}

TEST_F(STestPage, TheCollisionSwitchFramesThePushOntoTheTip) {
  SetIni("DeviceType", "ZCollisionStatus", "True");
  form->cmdButton_Click(5);
  form->cmdButton_Click(13); // the head is collected: away from the rack
  Link().Take();
  const QStringList sent = Press(3);
  EXPECT_EQ(sent, kApproach + QStringList({"SET_SPEED S 4000", "MOVE S 1000", "OB_Z_COLLISION OFF", "MOVE Z -6070",
                                           "MOVE Z -120", "OB_Z_COLLISION ON", "SET_SPEED S 2500"}));
}

TEST_F(STestPage, AnotherHeadTakesItsOwnPairAndTheSliderComesFirst) {
  SetIni("DeviceType", "Item1", "\"Test Device\",1,\"XY\"");
  SetIni("HeadType", "Item1",
         "\"8 Channel Head 30 uL\",SERIALDILUTE,0.5,30,2,8,800,0,0,0,3100,0,1000,4.0,200,300,8_CH,1,\"PH8-30\",1,0");
  form->FillTypeLists();
  form->cmdButton_Click(5);
  Link().Take();
  const QStringList sent = Press(3);
  EXPECT_EQ(sent.mid(0, 6), QStringList({"MOVE X 250", "MOVE SLIDER_CLOSED", "MOVE X 2000", "MOVE Y 3000",
                                         "MOVE SD_X 30", "MOVE SD_Y 25"}));
}

TEST_F(STestPage, AFailedTipTextLeavesTheTipAsItWas) {
  SetIni("TipType", "Installed", "2");
  form->cmdButton_Click(5);
  Link().BeforeSend = [this](const QString &line) { Link().Succeeds = line != "MOVE Z -6070"; };
  form->cmdButton_Click(3);
  EXPECT_EQ(Value("TipType", "Installed"), "2");
  EXPECT_EQ(Status(), "Collecting tip");
  // An approach that fails collects nothing.
  Link().BeforeSend = [this](const QString &line) { Link().Succeeds = line != "MOVE Z -5270"; };
  List("cboPosition")->setCurrentIndex(1); // another choice: homing and the rack again
  List("cboPosition")->setCurrentIndex(0);
  Link().Take();
  const QStringList sent = Press(3);
  EXPECT_EQ(sent.last(), "MOVE Z -5270");
  EXPECT_FALSE(form->AtRack());
  EXPECT_EQ(Status(), "Moving to rack");
}

TEST(STestPageTexts, TheRackPairGoesByChannels) {
  PositionRecord rack;
  rack.Field5 = 1, rack.Field6 = 2, rack.Field7 = 3, rack.Field8 = 4, rack.Field9 = 5, rack.Field10 = 6;
  const struct {
    qint16 channels;
    std::pair<qint32, qint32> pair;
  } cases[] = {{1, {1, 2}}, {8, {3, 4}}, {12, {5, 6}}, {96, {0, 0}}, {0, {0, 0}}};
  for (const auto &c : cases)
    EXPECT_EQ(calibrates::ChannelPair(rack, c.channels), c.pair) << c.channels;
}

// The teach tool into slot 2 of the 12-channel nest (its 1_CH_SHORT slot:
// 60 / 10 mm, 35 mm): the stage at -20750, the nest 4000, the slot 3500 and
// the tool 5200 steps up, its eject offset 150 down: -8200.
const QStringList kParkTool = {"MOVE Z -500",      "MOVE Y 9500",  "MOVE Z -500", "MOVE SD_X 170", "MOVE SD_Y 220",
                               "SET_SPEED Z 1000", "MOVE Z -8200", "MOVE S 3100", "MOVE Z -500",   "MOVE S 0"};

TEST_F(STestPage, EjectTeachToolParksItInTheChosenNest) {
  form->cmdButton_Click(14);
  ASSERT_EQ(Asked().size(), 1);
  EXPECT_EQ(Asked()[0].title, "Eject Teach Tool");
  EXPECT_EQ(Asked()[0].style, msgbox::OKCancel + msgbox::Exclamation);
  EXPECT_EQ(Asked()[0].prompt, "This feature will eject the teach tool to the Head Nest 12 Channel\r\n"
                               "Please ensure that the nest is empty and doesn't contain any pipette heads.\r\n\r\n"
                               "Click [OK] to continue or [Cancel] to cancel this process.");
  EXPECT_EQ(Link().Take(), QStringList({"HOME ALL"}) + kParkTool);
  EXPECT_EQ(Value("HeadType", "Installed"), "0");
  EXPECT_EQ(form->Page(), calibration::TeachPage::Warning);
}

TEST_F(STestPage, EjectTeachToolWithTheSliderClosesIt) {
  SetIni("DeviceType", "Item1", "\"Test Device\",1,\"XY\"");
  form->cmdButton_Click(5);
  Link().Take();
  const QStringList sent = Press(14);
  EXPECT_EQ(sent.mid(0, 5),
            QStringList({"MOVE Z -500", "MOVE X 250", "MOVE SLIDER_CLOSED", "MOVE X 9000", "MOVE Y 9500"}));
  EXPECT_EQ(sent.value(9), "MOVE Z -7700"); // the slider's nest depth, 45 mm
}

TEST_F(STestPage, EjectTeachToolThatDoesNotHappenWritesNothing) {
  const QByteArray before = testsupport::ReadFile(IniPath());
  testsupport::Dialogs().QueueMsgBoxResult(msgbox::Cancel);
  form->EjectTeachTool();
  EXPECT_TRUE(Link().Take().isEmpty());
  EXPECT_EQ(testsupport::ReadFile(IniPath()), before);

  SetIni("HeadType", "Item3", "\"1 Channel Teach Tool\",CALIBRATE,0,0,0,1,0,0,0,0,3100,0,1000,0,150,0,1_CH_LONG");
  const QByteArray noTool = testsupport::ReadFile(IniPath());
  form->EjectTeachTool();
  EXPECT_TRUE(Link().Take().isEmpty());
  EXPECT_EQ(testsupport::ReadFile(IniPath()), noTool);
}

TEST_F(STestPage, AFailedParkLeavesTheTeachToolInstalled) {
  form->cmdButton_Click(5);
  Link().BeforeSend = [this](const QString &line) { Link().Succeeds = line != "MOVE S 3100"; };
  form->EjectTeachTool();
  EXPECT_EQ(Link().Take().last(), "MOVE S 3100");
  EXPECT_EQ(Value("HeadType", "Installed"), "3");
}

} // namespace
