// The head-nest calibration tool on a recording link: its pages and
// buttons, the reference it shows, the save with its upload, the factory
// defaults and the teach tool's put-down into a nest.

#include "../addins/wizardonsim.h"
#include "../calibratesdxy/stepfixture.h"

#include "addinshell.h"
#include "calibratenest/frmaddin.h"
#include "recordinghost.h"
#include "recordreaders.h"
#include "scripteddialogs.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMap>

#include <gtest/gtest.h>

#include <algorithm>

using namespace calibrationtest;
using calibratenest::frmAddIn;
using calibration::TeachPage;
using calibrationfixture::CalibrationFormTest;
using calibrationfixture::kNestDepths;

namespace {

// A device without slider with the serial-dilute module and the teach tool
// fitted (SD X 0.005 mm a step, SD Y 0.01; serial-dilute values stored in
// steps), two nest types with their factory slots, both nests' locations and
// the factory references, NEST8's twice (the later one counts).
const QByteArray kNestIni = DeviceTypeIni(false, "AxisCalibratedSDNest") + kBothModules + kSerialDiluteMainAxes +
                            R"(Axis5="SDX",0.005,20,3000,2000,-30000,30000,30000,-1,1,1,1,1,1,5
Axis6="SDY",0.01,20,3000,2000,-30000,30000,30000,1,1,-1,1,1,1,5

)" + kSerialDiluteHeights + kNestDepths +
                            R"(
[HeadType]
Installed=3
Item1="12 Channel Head 300 uL",SERIALDILUTE,5,300,10,12,80,0,0,0,3100,0,1000,3,0,0,12_CH,1,"PH12-300",1,0
Item2="8 Channel Head 300 uL",SERIALDILUTE,5,300,10,8,80,0,0,0,3100,0,1000,3,0,0,8_CH,1,"PH8-300",1,0
Item3="1 Channel Teach Tool",CALIBRATE,0,0,0,1,0,0,0,0,3100,0,1000,0,20,0,1_CH_SHORT,1,"PTT1",0,0
Item4="96 Channel Head",MICROTITER,5,300,10,96,80,0,0,0,0,0,1000,3,0,0,96_CH,1,"H96",0,0

[TipType]
Installed=1
Item1="300 uL Tips",SERIALDILUTE,5,300,0,0,0,0,0,-9000,51.5,0,0,0,0,1,1,1,"",59,0,0,0

[NestType]
Installed=2
Item1="Nest 8",NEST8,"1A",1_CH_SHORT,0,1000,-20,0.50,"8B",8_CH,0,1100,-30,0.25,"1C",1_CH_LONG,0,1200,-50,0.75
Item2="Nest 12",NEST12,"1E",12_CH,0,2000,-60,0.50,"12D",1_CH_SHORT,0,2100,-70,0.25,"1F",1_CH_LONG,0,2200,-80,0.75

[NestCalibration]
Item1=NEST8,1600,-40,1700,-45,1800,-50
Item2=NEST12,2600,-80,2700,-85,2800,-90

[Position_1]
Item1=STAGE1,"Stage 1",PIPETTE,2000,3000,100,200,300,400,500,600,0,0,,1,1,0,0,0,0
Item2=STAGE2,"Stage 2",PIPETTE,14000,3000,1000,1100,1200,1300,1200,800,1,0,,1,1,0,0,0,0
Item3=NEST8,"Nest 8",NEST8,2000,15000,1500,-250,1600,-350,1700,-450,0,0,,0,1,0,2.5,0,0
Item4=NEST12,"Nest 12",NEST12,2000,16000,2500,-550,2600,-650,2700,-750,0,0,,0,1,0,0,0,0

[Calibration_1]
Item1=STAGE1,2000,3000,150,250,350,450,550,650,1
Item2=NEST8,2000,15000,1510,-310,1610,-410,1710,-510,0
Item3=STAGE2,14000,3000,1100,900,1300,1000,1200,800,1
Item4=NEST8,2000,15000,1520,-300,1620,-400,1720,-500,0
Item5=NEST12,2000,16000,2520,-600,2620,-700,2720,-800,0

)";

// kUpload ends in a line break, so a plain split would leave an empty last entry. Skipping empty
// parts makes the result comparable with the list of lines the link recorded.
QStringList Lines(const QString &text) { return text.split("\r\n", Qt::SkipEmptyParts); }

// Runs the real form against an ini file, a link that records lines instead of driving an
// instrument, and a host that records status texts. Tests change the ini, press buttons by index,
// then compare what was sent, stored and shown. The link's record grows until Take() empties it,
// so helpers that send lines empty it themselves to leave a test with its own lines.
class NestTest : public CalibrationFormTest<frmAddIn> {
protected:
  NestTest() : CalibrationFormTest(kNestIni) {}

  QComboBox *Nests() { return form->Frame()->findChild<QComboBox *>("cboNestType"); }
  // Continue on the first page with the teach tool fitted.
  void OpenCalibrationPage() {
    // Button 10 is Continue. The ini records the teach tool (HeadType item 3) as installed, so
    // this goes straight to the calibration page and skips the warning page.
    form->cmdButton_Click(10);
    ASSERT_EQ(form->Page(), TeachPage::Calibration);
    // Continue itself sends a line (REV), so the record is emptied here, and the status list with
    // it, for tests that compare whole lists.
    Link().Take();
    host.Status.clear();
  }
  // The list is filled when the calibration page loads, so this works only after
  // OpenCalibrationPage(). Before that findText() gives -1 and nothing is selected.
  void Choose(const QString &caption) { Nests()->setCurrentIndex(Nests()->findText(caption)); }
  // For tests that change the ini after the page is open. The cache must go first, or the page
  // would be filled from the values read before the change.
  void Reload() {
    IniHelper::ClearCache();
    form->ShowPositionPage();
  }
  // The movement buttons that are enabled, in the order they are set.
  QList<int> Enabled() {
    QList<int> on;
    // The result follows this fixed order, not the order of the indexes, and tests compare against
    // it literally. Save (4), factory defaults (11) and the stop button 16 are not in the list
    // because they do not follow the movement state.
    for (int index : {13, 14, 12, 15, 6, 9, 2, 1, 0})
      if (form->Button(index)->isEnabled())
        on << index;
    return on;
  }
  // Reads the location back from the file and not from what the form holds. Without clearing the
  // cache a test could see the values from before a save.
  PositionRecord Stored(const QString &name) {
    IniHelper::ClearCache();
    CurrentRecords records;
    LoadCurrentRecords(records);
    return ReadStagePosition(records, QString(), name, QString());
  }
  // The three SD X / SD Y pairs of a location in file order. For NEST8 as first written that is
  // 1500, -250, 1600, -350, 1700, -450.
  std::array<qint32, 6> StoredPairs(const QString &name) {
    const PositionRecord p = Stored(name);
    return {p.Field5, p.Field6, p.Field7, p.Field8, p.Field9, p.Field10};
  }
  // Taught as the operator teaches: Move to Position, then the boxes as
  // the arrows would leave them. What the move sent and showed is dropped.
  void Teach(const QString &x, const QString &y) {
    // The move has to go through on the link, because a save needs a move the instrument took.
    // Filling the boxes alone would not stand in for that.
    form->cmdButton_Click(2);
    Link().Take();
    host.Status.clear();
    host.DisableClose.clear();
    Box("txtSDXCurrentStep")->setText(x);
    Box("txtSDYCurrentStep")->setText(y);
    // A jog marks the window as changed, and this stands in for it. Tests then tell a completed
    // save, which clears the mark, from a cancelled or stopped one, which leaves it set.
    host.changed = true;
  }
};

// --- Shell and pages ---

TEST_F(NestTest, ShellOfTheTool) {
  EXPECT_EQ(form->windowTitle(), "Calibrate Pipette Head Nest Locations");
  EXPECT_EQ(form->HelpContextID(), 9014);
  EXPECT_TRUE(form->ShowStatusBar());
  EXPECT_TRUE(form->ShowButtons());
  EXPECT_EQ(form->Page(), TeachPage::Initial);
  EXPECT_TRUE(Visible("fraInitial"));
  EXPECT_FALSE(Visible("fraPosition"));
  // Taking the parent away is how the host releases the tool. value(0) yields an empty string if
  // nothing was called, so a missing call fails the comparison and does not crash the test.
  form->setObjectParent(nullptr);
  EXPECT_EQ(Link().Calls.value(0), "PortOpen(False)") << "release closes the port first";
}

// Asking for the caption must load the form to know its title, but a host that only builds a menu
// from it must not see a window appear.
TEST(NestShell, CaptionBeforeTheFormIsShown) {
  AddInConnect<frmAddIn> connect;
  EXPECT_EQ(connect.Caption(), "Calibrate Pipette Head Nest Locations");
  EXPECT_FALSE(connect.LoadedForm()->isVisible());
}

TEST_F(NestTest, ContinueWithTheTeachToolFittedShowsTheInstalledNest) {
  OpenCalibrationPage();
  EXPECT_TRUE(Visible("fraPosition"));
  EXPECT_TRUE(Visible("fraStage"));
  EXPECT_TRUE(Visible("fraZAxis"));
  EXPECT_FALSE(Visible("fraWarning"));
  EXPECT_EQ(Nests()->count(), 2);
  // NestType has Installed=2, so the second nest is preselected and its item number is kept as the
  // entry's data.
  EXPECT_EQ(Nests()->currentText(), "Nest 12");
  EXPECT_EQ(Nests()->currentData().toInt(), 2);
  // The calibrated flag is clear here, so the factory pair of NEST12 is shown (2520 / -600) and
  // not the stored location (2500 / -550).
  EXPECT_EQ(Box("txtSDXReference")->text(), "2520");
  EXPECT_EQ(Box("txtSDYReference")->text(), "-600");
  EXPECT_EQ(Box("txtSDXCurrentStep")->text(), "2520 steps");
  EXPECT_EQ(Box("txtSDYCurrentStep")->text(), "-600 steps");
  // Filling the boxes while the page loads must not count as an edit, or closing an untouched
  // window would ask for a save.
  EXPECT_FALSE(host.changed);
}

// Walks both ways out of the warning page. "Not fitted" goes through the eject pages and comes
// back to the warning, "fitted" goes on to the calibration page. The recorded head and tip are
// checked on the way, since both branches write them.
TEST_F(NestTest, TheWarningPageLeadsToTheTeachToolOrToTheEject) {
  SetIni("HeadType", "Installed", "1"); // a 12-channel head
  IniHelper::ClearCache();
  form->cmdButton_Click(10);
  EXPECT_EQ(Link().Take(), QStringList({"REV"}));
  ASSERT_EQ(form->Page(), TeachPage::Warning);
  EXPECT_FALSE(form->Button(3)->isEnabled());

  // Not fitted: the head goes to stage position 2 (no slider), the tip stays.
  SetIni("HeadType", "Installed", "0");
  IniHelper::ClearCache();
  form->Frame()->findChild<QCheckBox *>("chkToolUninstalled")->click();
  // click() does nothing on a disabled button, so reaching the next page also shows that ticking
  // the box enabled button 3.
  form->Button(3)->click();
  ASSERT_EQ(form->Page(), TeachPage::Eject);
  EXPECT_EQ(form->Frame()->findChild<QCheckBox *>("chkStageEmpty")->text(), "STAGE POSITION 2 is empty");
  // Calling the handler directly bypasses the button's enabled state, so this checks that the
  // handler itself insists on the empty stage.
  form->cmdButton_Click(5);
  EXPECT_EQ(form->Page(), TeachPage::Eject) << "not before the stage is said to be empty";
  form->Frame()->findChild<QCheckBox *>("chkStageEmpty")->click();
  form->Button(5)->click();
  EXPECT_EQ(form->Page(), TeachPage::EjectDone);
  EXPECT_EQ(Value("HeadType", "Installed"), "3") << "the teach tool stood in for the missing head";
  // Ejecting the head leaves the recorded tip alone. It becomes 0 further down, when the teach
  // tool is confirmed as fitted.
  EXPECT_EQ(Value("TipType", "Installed"), "1");
  EXPECT_EQ(Link().Take().value(0), "HOME ALL");
  form->cmdButton_Click(8);
  ASSERT_EQ(form->Page(), TeachPage::Warning);
  // The answer is asked afresh after the eject: a box left ticked would send the operator round
  // the eject again.
  EXPECT_FALSE(form->Frame()->findChild<QCheckBox *>("chkToolUninstalled")->isChecked());

  // Fitted: the teach tool is recorded with no tip.
  form->Frame()->findChild<QCheckBox *>("chkToolInstalled")->click();
  form->Button(3)->click();
  EXPECT_EQ(form->Page(), TeachPage::Calibration);
  EXPECT_EQ(Value("HeadType", "Installed"), "3");
  EXPECT_EQ(Value("TipType", "Installed"), "0");
  EXPECT_EQ(Nests()->count(), 2);
}

TEST_F(NestTest, BothStopButtonsSetAbort) {
  for (int index : {7, 16}) {
    // Cleared in each round, otherwise the flag set by button 7 would make button 16 pass without
    // doing anything.
    Link().setAbort(false);
    form->cmdButton_Click(index);
    EXPECT_TRUE(Link().Abort()) << index;
  }
}

TEST_F(NestTest, NothingMovesWhileARunExecutes) {
  OpenCalibrationPage();
  // Without a move that went through, the save at the end would stop at "Nothing was taught" and
  // never reach the upload that is to be refused.
  form->Button(2)->click(); // taught before the run started
  Link().Take();
  addintest::BusyHost running;
  // Swaps the host for one that reports a run in progress. From here on status texts arrive in
  // running.Status and no longer in host.Status.
  form->setFormParent(&running);
  for (int index : {1, 2, 14, 6, 0, 10}) {
    // An OK is waiting for any handler that asks first, as the eject (0) does. That nothing is
    // sent is then due to the run and not to a declined question.
    testsupport::Dialogs().QueueMsgBoxResult(msgbox::OK);
    form->cmdButton_Click(index);
  }
  EXPECT_TRUE(Link().Sent.isEmpty());
  // The eject normally ends on the warning page and Continue reloads this one. During a run
  // neither leaves the calibration page.
  EXPECT_EQ(form->Page(), TeachPage::Calibration);
  // A save stores the values but sends nothing.
  testsupport::Dialogs().QueueMsgBoxResult(msgbox::OK);
  testsupport::Dialogs().QueueMsgBoxResult(msgbox::OK);
  form->cmdButton_Click(4);
  EXPECT_TRUE(Link().Sent.isEmpty());
  // The flag says the stored pairs are in force on this computer, so it is set although the upload
  // was held back. The operator learns of the missing upload from the status text.
  EXPECT_EQ(Value("DeviceType", "AxisCalibratedSDNest"), "1");
  EXPECT_EQ(running.Status.last(), "Upload to Pellion not completed: a run is executing");
}

// --- Buttons and moves ---

TEST_F(NestTest, TheMovementButtonsFollowWhatWasDone) {
  // Follows the enabled buttons through one session: a fresh page offers Move to Position and Home
  // All, homing adds the eject and takes Home All away, a move opens the arrows and the rest, and
  // another nest shuts nearly everything again.
  OpenCalibrationPage();
  EXPECT_EQ(Enabled(), QList<int>({2, 1})) << "after the page";
  form->Button(1)->click();
  EXPECT_EQ(Link().Take(), QStringList({"HOME ALL"}));
  EXPECT_EQ(Enabled(), QList<int>({2, 0})) << "after Home All";
  form->Button(2)->click();
  EXPECT_EQ(Enabled(), QList<int>({13, 14, 12, 15, 6, 9, 2, 1, 0})) << "after a move";
  Choose("Nest 8");
  // The axes still stand at Nest 12 while the boxes now show Nest 8's reference, so an arrow would
  // start from a position the axis is not at. Move to Position has to come first and homes again.
  EXPECT_EQ(Enabled(), QList<int>({2})) << "after a nest change";
  EXPECT_FALSE(form->Homed());
  EXPECT_EQ(Box("txtSDXReference")->text(), "1520");
  for (int index : {4, 11, 16})
    EXPECT_TRUE(form->Button(index)->isEnabled()) << index;
}

// On a module without the serial-dilute axes the page would offer arrows
// that cannot move: Continue says which module to fit and with which tool,
// and the first page stays.
TEST_F(NestTest, OnAMicrotiterModuleContinueNamesTheModuleToFit) {
  // CageType item 2 is the module the device has installed. Changing its kind to MICROTITER takes
  // the serial-dilute axes away, while the other module stays listed and supplies the name of the
  // one to fit.
  SetIni("CageType", "Item2", "\"96/384 Module\",MICROTITER,1,0,0,1500,0,2100,2300,50,-2800");
  IniHelper::ClearCache();
  form->cmdButton_Click(10);
  EXPECT_EQ(form->Page(), TeachPage::Initial);
  const auto &told = testsupport::Dialogs().Questions();
  ASSERT_EQ(told.size(), 1);
  EXPECT_EQ(told[0].title, "Incorrect Pipetting Module Installed");
  EXPECT_EQ(told[0].prompt.toStdString(),
            "Please install the 1/8/12 Channel Pipetting Module\r\n\r\nThe installed module is the 96/384 Module. "
            "Fit the module with \"Change Pipetting Module\" in the Add-Ins menu, then try again.");
  // Compares the low byte of the style only, so that bits above it do not matter here.
  EXPECT_EQ(told[0].style & 0xFF, msgbox::OKOnly + msgbox::Information);
  EXPECT_FALSE(Visible("fraPosition"));
  // Refused before the page loaded anything: no nest is listed.
  EXPECT_EQ(Nests()->count(), 0);
}

// Save before anything was taught says so and stores nothing; once the
// teach tool was moved to the nest the save goes on.
TEST_F(NestTest, SaveWithNothingTaughtSaysSo) {
  OpenCalibrationPage();
  const QByteArray before = testsupport::ReadFile(IniPath());
  form->cmdButton_Click(4);
  // A reference to the live list of questions, so its size keeps growing: one after the refused
  // save, two after the one that goes through.
  const auto &told = testsupport::Dialogs().Questions();
  ASSERT_EQ(told.size(), 1);
  EXPECT_TRUE(told[0].prompt.startsWith("Nothing was taught, so there is nothing to save."))
      << told[0].prompt.toStdString();
  // Comparing the bytes of the whole file also catches a rewrite that only changes formatting or
  // adds an item.
  EXPECT_EQ(testsupport::ReadFile(IniPath()), before);
  EXPECT_TRUE(Link().Take().isEmpty());
  form->Button(2)->click();
  Link().Take();
  Save();
  ASSERT_EQ(told.size(), 2);
  EXPECT_EQ(told[1].title, "Save Nest X and Y Positions");
}

// Only a move the instrument took teaches: a Move to Position that failed
// on the way, a jog refused as beyond its axis and a jog whose line failed
// leave a save with nothing to store (though a jog marks the window
// changed); a jog that went through teaches.
TEST_F(NestTest, ARefusedOrFailedMoveTeachesNothing) {
  // SD X may go no further than 10 steps either side of 0: an arrow of
  // 0.1 mm (20 steps) from where the failed move left it is beyond that.
  SetIni("Device_Type1_Cage2", "Axis5", "\"SDX\",0.005,20,3000,2000,-10,10,10,-1,1,1,1,1,1,5");
  IniHelper::ClearCache();
  OpenCalibrationPage();
  // The table below expects Nest 8's Y of 15000. The nest selected at first is Nest 12, which
  // stands at 16000.
  Choose("Nest 8");
  const QByteArray before = testsupport::ReadFile(IniPath());
  const auto &told = testsupport::Dialogs().Questions();
  const struct {
    const char *what;
    int button;
    const char *failing; // the lines the instrument refuses
    // A null pointer means that no line may go out at all: the jog beyond the limit is refused
    // before anything is sent.
    const char *sent;    // a line that went out
  } moves[] = {{"Move to Position refused at Y", 2, "MOVE Y", "MOVE Y 15000"},
               {"an arrow beyond SD X", 14, "", nullptr},
               {"an arrow whose line failed", 15, "MOVE SD_Y", "MOVE SD_Y "}};
  // The order of the rows matters. The arrows are disabled on a fresh page, and it is the Move to
  // Position of the first row, even though it fails, that enables them for the other two.
  for (const auto &move : moves) {
    SCOPED_TRACE(move.what);
    // Cleared before the button is pressed, so the single question expected further down also
    // shows that the failed move raised no message box of its own.
    testsupport::Dialogs().Clear();
    const QString failing = QString::fromLatin1(move.failing);
    Link().BeforeSend = [this, failing](const QString &line) {
      // Decided anew for each line, so the lines ahead of the failing one go through: HOME ALL and
      // MOVE X pass before MOVE Y is refused. The test for an empty text is needed because
      // startsWith("") is true for any line, which would refuse them all.
      Link().Succeeds = failing.isEmpty() || !line.startsWith(failing);
    };
    ASSERT_TRUE(form->Button(move.button)->isEnabled());
    form->Button(move.button)->click();
    Link().BeforeSend = nullptr;
    // The last line sent may have left this false. Without the reset the save, and the jog after
    // the loop, would run on a link that still refuses.
    Link().Succeeds = true;
    const QStringList sent = Link().Take();
    if (move.sent)
      EXPECT_TRUE(std::any_of(sent.begin(), sent.end(), [&](const QString &l) { return l.startsWith(move.sent); }))
          << sent.join('|').toStdString();
    else
      EXPECT_TRUE(sent.isEmpty()) << sent.join('|').toStdString();
    form->cmdButton_Click(4);
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].prompt.startsWith("Nothing was taught, so there is nothing to save."))
        << told[0].prompt.toStdString();
    EXPECT_EQ(testsupport::ReadFile(IniPath()), before);
    EXPECT_TRUE(Link().Take().isEmpty());
  }
  // A jog the instrument took: the save asks its question.
  testsupport::Dialogs().Clear();
  form->Button(15)->click();
  const QStringList sent = Link().Take();
  ASSERT_EQ(sent.size(), 1);
  EXPECT_TRUE(sent[0].startsWith("MOVE SD_Y "));
  // Cancel is enough here: that the question is asked at all shows that the jog counted as
  // teaching, and nothing gets stored.
  testsupport::Dialogs().QueueMsgBoxResult(msgbox::Cancel);
  form->cmdButton_Click(4);
  ASSERT_EQ(told.size(), 1);
  EXPECT_EQ(told[0].title, "Save Nest X and Y Positions");
}

TEST_F(NestTest, MoveToPositionGoesToTheNestsReferenceThenJogs) {
  OpenCalibrationPage();
  Choose("Nest 8");
  // The link gives this answer to the POS queries that end the move. It is cleared again before
  // the jog.
  Link().Reply = "SD_X=1520";
  form->Button(2)->click();
  // X and Y come from the stored location, SD X and SD Y from the reference on show, here the
  // factory pair 1520 / -300. Homing comes first because nothing was homed yet, and the positions
  // are read back once the axes stand.
  EXPECT_EQ(Link().Take(), QStringList({"HOME ALL", "MOVE X 2000", "MOVE Y 15000", "MOVE SD_X 1520", "MOVE SD_Y -300",
                                        "POS SD_X", "POS SD_Y", "POS Z"}));
  EXPECT_TRUE(form->Homed());
  Link().Reply.clear();
  form->Button(14)->click(); // right, 0.1 mm of 0.005 mm steps
  // 0.1 mm divided by 0.005 mm a step gives 20 steps, so 1520 becomes 1540. The line carries the
  // absolute target, not the distance.
  EXPECT_EQ(Link().Take(), QStringList({"MOVE SD_X 1540"}));
  EXPECT_EQ(Box("txtSDXCurrentStep")->text(), "1540 steps");
  EXPECT_TRUE(host.changed);
  // A refused jog leaves the box where the axis was.
  Link().Succeeds = false;
  // Had the box run ahead to 1560 here, the next save would store a position the axis never
  // reached.
  form->Button(14)->click();
  EXPECT_EQ(Box("txtSDXCurrentStep")->text(), "1540 steps");
}

TEST_F(NestTest, ANestWithTheSliderOpenMovesTheSliderFirst) {
  // The case needs both changes: a device that has a slider, and NEST8's location with the number
  // after its three pairs set from 0 to 1.
  SetIni("DeviceType", "Item1", "\"Test Device\",1,\"XY6\"");
  SetIni("Position_1", "Item3", "NEST8,\"Nest 8\",NEST8,2000,15000,1500,-250,1600,-350,1700,-450,1,0,,0,1,0,0,0,0");
  IniHelper::ClearCache();
  OpenCalibrationPage();
  Choose("Nest 8");
  form->Button(2)->click();
  // The slider opens after homing and before X moves, so the head does not travel towards the nest
  // while the slider is still closed.
  EXPECT_EQ(Link().Take().mid(0, 3), QStringList({"HOME ALL", "MOVE SLIDER_OPEN", "MOVE X 2000"}));
}

// --- The reference shown ---

TEST_F(NestTest, TheReferenceIsTheStoredPairOnceCalibratedElseTheLastFactoryOne) {
  // Each row gives the calibrated flag and the text of nest type 1, with the pair the page must
  // then show. Two rows name NEST9, which has neither a location nor a factory pair, and expect 0
  // / 0 with either flag.
  struct Case {
    const char *what;
    const char *flag;
    const char *nest8Item; // the nest type of item 1
    const char *x, *y;
  };
  const char *nest8 = "\"Nest 8\",NEST8,\"1A\",1_CH_SHORT,0,1000,-20,0.50";
  const Case cases[] = {
      {"flag clear: the later factory pair", "0", nest8, "1520", "-300"},
      {"flag set: the stored pair", "1", nest8, "1500", "-250"},
      {"no position of that name", "0", "\"Nest 8\",NEST9,\"1A\",1_CH_SHORT,0,1000,-20,0.50", "0", "0"},
      {"no position, flag set", "1", "\"Nest 8\",NEST9,\"1A\",1_CH_SHORT,0,1000,-20,0.50", "0", "0"},
  };
  OpenCalibrationPage();
  for (const Case &c : cases) {
    SetIni("DeviceType", "AxisCalibratedSDNest", c.flag);
    SetIni("NestType", "Item1", c.nest8Item);
    // Selecting Nest 8 as the installed nest makes the reload preselect it, so the loop does not
    // have to choose it.
    SetIni("NestType", "Installed", "1");
    Reload();
    EXPECT_EQ(Box("txtSDXReference")->text(), c.x) << c.what;
    EXPECT_EQ(Box("txtSDYReference")->text(), c.y) << c.what;
    EXPECT_EQ(Box("txtSDYCurrentStep")->text(), QString(c.y) + " steps") << c.what;
  }
}

TEST_F(NestTest, FactoryDefaultsAskFirstAndShowTheFactoryPair) {
  SetIni("DeviceType", "AxisCalibratedSDNest", "1");
  SetIni("NestType", "Installed", "1");
  IniHelper::ClearCache();
  OpenCalibrationPage();
  EXPECT_EQ(Box("txtSDXReference")->text(), "1500");
  const QByteArray before = testsupport::ReadFile(IniPath());
  // No and Cancel must come to the same: the file is unchanged byte for byte and the stored pair
  // stays on show.
  for (const int answer : {msgbox::No, msgbox::Cancel}) {
    testsupport::Dialogs().QueueMsgBoxResult(answer);
    form->cmdButton_Click(11);
    EXPECT_EQ(testsupport::ReadFile(IniPath()), before);
    EXPECT_EQ(Box("txtSDXReference")->text(), "1500");
  }
  testsupport::Dialogs().QueueMsgBoxResult(msgbox::Yes);
  form->cmdButton_Click(11);
  const auto &asked = testsupport::Dialogs().Questions();
  EXPECT_EQ(asked.last().title, "Load Factory Default Settings");
  EXPECT_TRUE(asked.last().prompt.startsWith("Loading factory default settings will OVERWRITE any\r\ncalibrated or "
                                             "manually changed X or Y axis\r\n"));
  // Loading the defaults clears the flag, and that alone brings the factory pair 1520 / -300 back
  // on show. The stored location keeps 1500 until a save writes it, and nothing goes to the
  // instrument.
  EXPECT_EQ(Value("DeviceType", "AxisCalibratedSDNest"), "0");
  EXPECT_EQ(Box("txtSDXReference")->text(), "1520");
  EXPECT_EQ(Box("txtSDYCurrentStep")->text(), "-300 steps");
  EXPECT_EQ(Stored("NEST8").Field5, 1500) << "the stored location stays";
  EXPECT_TRUE(Link().Sent.isEmpty());
}

// --- Save ---

// The calibration page on NEST8, whose factory pair is 1520 / -300.
class NestSaveTest : public NestTest {
protected:
  // The base has to come first, as it sets up the form. The nest can be chosen only after the page
  // has filled its list.
  void SetUp() override {
    NestTest::SetUp();
    OpenCalibrationPage();
    Choose("Nest 8");
  }
};

using Pairs = std::array<qint32, 6>;

// The upload after teaching +10 / +10 on NEST8: first the locations, of which only the first pair
// is sent, then three slots for each nest type, and SAVE last. Slot SD X values go out as half the
// stored count (1600 as 800), slot SD Y values and the locations as stored. Several tests derive
// their expectation from this text, so a change here reaches them too.
const QString kUpload = "SET_CALIBRATION NEST8_SD_X 1530\r\nSET_CALIBRATION NEST8_SD_Y -290\r\n"
                        "SET_CALIBRATION NEST12_SD_X 2530\r\nSET_CALIBRATION NEST12_SD_Y -590\r\n"
                        "SET_CALIBRATION NEST_1A_SD_X 800\r\nSET_CALIBRATION NEST_1A_SD_Y -40\r\n"
                        "SET_CALIBRATION NEST_8B_SD_X 850\r\nSET_CALIBRATION NEST_8B_SD_Y -45\r\n"
                        "SET_CALIBRATION NEST_1C_SD_X 900\r\nSET_CALIBRATION NEST_1C_SD_Y -50\r\n"
                        "SET_CALIBRATION NEST_1E_SD_X 1300\r\nSET_CALIBRATION NEST_1E_SD_Y -80\r\n"
                        "SET_CALIBRATION NEST_12D_SD_X 1350\r\nSET_CALIBRATION NEST_12D_SD_Y -85\r\n"
                        "SET_CALIBRATION NEST_1F_SD_X 1400\r\nSET_CALIBRATION NEST_1F_SD_Y -90\r\n"
                        "SET_CALIBRATION SAVE\r\n";

TEST_F(NestSaveTest, TheTaughtDifferenceMovesEveryNestAndRestoresTheSlots) {
  EXPECT_EQ(Box("txtSDXReference")->text(), "1520");
  // Against the factory pair 1520 / -300 this teaches a difference of +10 / +10.
  Teach("1530 steps", "-290 steps");
  Save();
  const auto &asked = testsupport::Dialogs().Questions();
  ASSERT_EQ(asked.size(), 1);
  EXPECT_EQ(asked[0].title, "Save Nest X and Y Positions");
  EXPECT_EQ(asked[0].prompt, "The X and Y axis values for each location within each Nest will\r\n"
                             "be recalculated using the difference in value between the\r\n"
                             "standard reference values and any that you have changed.\r\n\r\n"
                             "This information will be stored on this computer and will\r\n"
                             "also be transferred into the Pellion's memory.\r\n\r\n"
                             "Click [OK] to save these values.");
  // The difference is added to the factory pairs, not to the stored ones: 1520 + 10 = 1530 and
  // -300 + 10 = -290, likewise for the second and third pair. NEST12 moves by the same amount
  // although it was never visited, from 2520 to 2530.
  EXPECT_EQ(StoredPairs("NEST8"), Pairs({1530, -290, 1630, -390, 1730, -490}));
  EXPECT_EQ(StoredPairs("NEST12"), Pairs({2530, -590, 2630, -690, 2730, -790}));
  // STAGE1 has a factory entry as well (150, 250, ...), yet it is not a nest, so neither that
  // entry nor the difference reaches it.
  EXPECT_EQ(StoredPairs("STAGE1"), Pairs({100, 200, 300, 400, 500, 600})) << "no nest: untouched";
  // Every other field stays, field 17 as the number it holds.
  EXPECT_EQ(Value("Position_1", "Item3"),
            "NEST8,\"Nest 8\",NEST8,2000,15000,1530,-290,1630,-390,1730,-490,0,0,,0,1,0,2.5,0,0");
  // The slots return to their values in [NestCalibration], 1000 / -20 becoming 1600 / -40. They
  // are not shifted by the taught +10, since they are offsets within the nest. The slot heights
  // (0.50, 0.25, 0.75) stay.
  EXPECT_EQ(Value("NestType", "Item1"), "\"Nest 8\",NEST8,\"1A\",1_CH_SHORT,0,1600,-40,0.50,\"8B\",8_CH,0,1700,-45,"
                                        "0.25,\"1C\",1_CH_LONG,0,1800,-50,0.75");
  EXPECT_EQ(Value("NestType", "Item2"), "\"Nest 12\",NEST12,\"1E\",12_CH,0,2600,-80,0.50,\"12D\",1_CH_SHORT,0,2700,"
                                        "-85,0.25,\"1F\",1_CH_LONG,0,2800,-90,0.75");
  EXPECT_EQ(Value("DeviceType", "AxisCalibratedSDNest"), "1");
  EXPECT_EQ(Link().Take(), Lines(kUpload));
  EXPECT_EQ(host.Status, QStringList({"Saving values...", "Updating the Pellion's memory...", ""}));
  EXPECT_FALSE(host.changed);
  // The window may not be closed while the save and its upload run, and the lock is lifted again
  // at the end.
  EXPECT_EQ(host.DisableClose, QList<bool>({true, false}));

  // Saved: the nest shows its stored pair, and saving again with nothing
  // taught says so and changes nothing.
  const QByteArray saved = testsupport::ReadFile(IniPath());
  Reload();
  Choose("Nest 8");
  EXPECT_EQ(Box("txtSDXReference")->text(), "1530");
  EXPECT_EQ(Box("txtSDYCurrentStep")->text(), "-290 steps");
  form->cmdButton_Click(4);
  EXPECT_TRUE(asked.last().prompt.startsWith("Nothing was taught")) << asked.last().prompt.toStdString();
  EXPECT_EQ(testsupport::ReadFile(IniPath()), saved);
  EXPECT_TRUE(Link().Take().isEmpty());
}

// The host's OK saves what is not saved yet: after a completed save it only
// closes; a jog after it, factory defaults or an upload that stopped leave
// something to save, and OK asks again.
TEST_F(NestSaveTest, OKAfterACompletedSaveDoesNotAskAgain) {
  calibrationfixture::ExpectOKSavesOnlyWhatIsUnsaved(
      *form, host, Link(),
      [this] {
        Teach("1530 steps", "-290 steps");
        Save();
      },
      "Save Nest X and Y Positions",
      {{"a jog", [this] { form->Button(14)->click(); }},
       {"factory defaults",
        [this] {
          // Factory defaults ask before they act, so the Yes must be queued ahead of the press.
          testsupport::Dialogs().QueueMsgBoxResult(msgbox::Yes);
          form->cmdButton_Click(11);
        }},
       {"an upload that stopped",
        [this] { calibrationfixture::WithRefusedLine(Link(), "SET_CALIBRATION NEST12_SD_X", [this] { Save(); }); }}});
}

// kUpload with the lines that start with a key of `left` left out and those
// of `changed` carrying another value.
QStringList UploadWith(const QStringList &left, const QMap<QString, QString> &changed = {}) {
  // Derives the expected upload from kUpload. The second word of a line is its key and is matched
  // whole, so leaving out NEST12_SD_X does not touch NEST_12D_SD_X. The closing line has the key
  // SAVE and stays.
  QStringList lines;
  for (const QString &line : Lines(kUpload)) {
    const QString key = line.section(' ', 1, 1);
    if (left.contains(key))
      continue;
    lines << (changed.contains(key) ? "SET_CALIBRATION " + key + ' ' + changed.value(key) : line);
  }
  return lines;
}

TEST_F(NestSaveTest, NamesTheSaveDoesNotFindArePassedOver) {
  struct Case {
    const char *what;
    QList<std::array<const char *, 3>> changes; // section, key, value
    QStringList upload;
  };
  // In the first row NEST12 finds no factory entry under its exact name, so it keeps its stored
  // 2500 / -550 and is uploaded with that. In the second its location still moves but the slots
  // have no nest type to go to, and in the third it is the other way round.
  const Case cases[] = {
      {"a lower-case factory nest name counts as a nest but finds no location; three letters never count",
       {{"Calibration_1", "Item5", "nest12,2000,16000,2520,-600,2620,-700,2720,-800,0"},
        {"Calibration_1", "Item6", "NES,1,1,1,1,1,1,1,1,0"}},
       UploadWith({}, {{"NEST12_SD_X", "2500"}, {"NEST12_SD_Y", "-550"}})},
      {"no NEST12 nest type: its six lines left out",
       {{"NestType", "Item2", "\"Nest 12\",NEST13,\"1E\",12_CH,0,2000,-60,0.50"}},
       UploadWith({"NEST_1E_SD_X", "NEST_1E_SD_Y", "NEST_12D_SD_X", "NEST_12D_SD_Y", "NEST_1F_SD_X", "NEST_1F_SD_Y"})},
      {"no NEST12 location: its two lines left out",
       {{"Position_1", "Item4", "OTHER,\"Other\",PIPETTE,0,0,1,1,1,1,1,1,0,0,,0,0,0,0,0,0"}},
       UploadWith({"NEST12_SD_X", "NEST12_SD_Y"})},
  };
  for (const Case &c : cases) {
    // Writes the whole file afresh, so the changes of one case do not carry over into the next.
    WriteIni(kNestIni);
    for (const auto &[section, key, value] : c.changes)
      SetIni(section, key, value);
    Reload();
    Choose("Nest 8");
    Link().Take();
    Teach("1530 steps", "-290 steps");
    Save();
    EXPECT_EQ(Link().Take(), c.upload) << c.what;
    EXPECT_EQ(StoredPairs("NEST8"), Pairs({1530, -290, 1630, -390, 1730, -490})) << c.what;
    // No item was made up where a name found none.
    EXPECT_EQ(Value("Position_1", "Item5"), "<missing>") << c.what;
    EXPECT_EQ(Value("NestType", "Item3"), "<missing>") << c.what;
  }
}

TEST_F(NestSaveTest, CancelChangesNothing) {
  const QByteArray before = testsupport::ReadFile(IniPath());
  Teach("1530 steps", "-290 steps");
  // The question comes before any writing, so Cancel leaves file and link untouched. The window
  // stays marked as changed because the taught position is still unsaved.
  Save(msgbox::Cancel);
  EXPECT_EQ(testsupport::ReadFile(IniPath()), before);
  EXPECT_TRUE(Link().Sent.isEmpty());
  EXPECT_TRUE(host.changed);
}

TEST_F(NestSaveTest, WithoutUploadOnlyTheFileIsWritten) {
  // This switch turns the upload off. With it off a save is complete once the file is written, so
  // the changed mark is cleared, unlike after an upload that was stopped.
  SetIni("DeviceType", "UploadCalibrationData", "0");
  IniHelper::ClearCache();
  Teach("1530 steps", "-290 steps");
  Save();
  EXPECT_EQ(StoredPairs("NEST8"), Pairs({1530, -290, 1630, -390, 1730, -490}));
  EXPECT_EQ(Value("DeviceType", "AxisCalibratedSDNest"), "1");
  EXPECT_TRUE(Link().Sent.isEmpty());
  EXPECT_FALSE(host.changed);
}

TEST_F(NestSaveTest, ResavingAfterCalibrationTakesTheFactoryPair) {
  // Calibrated earlier by +10 / +10: the boxes show the stored pair, and a
  // jog of +20 on SD X teaches factory +30 / +10, not stored +30.
  SetIni("Position_1", "Item3", "NEST8,\"Nest 8\",NEST8,2000,15000,1530,-290,1630,-390,1730,-490,0,0,,0,1,0,0,0,0");
  SetIni("DeviceType", "AxisCalibratedSDNest", "1");
  Reload();
  Choose("Nest 8");
  EXPECT_EQ(Box("txtSDXReference")->text(), "1530");
  Teach("1550 steps", "-290 steps");
  Save();
  // 1550 / -290 against the factory 1520 / -300 is +30 / +10, giving 1620 + 30 = 1650 for the
  // second pair. Measured from the 1530 / -290 on show it would be +20 / 0 and NEST8 would end at
  // 1540 / -300. Taking the factory pair as base keeps repeated saves from adding up.
  EXPECT_EQ(StoredPairs("NEST8"), Pairs({1550, -290, 1650, -390, 1750, -490}));
}

TEST_F(NestSaveTest, AnUploadThatStopsIsNotCompleted) {
  // Refuses the seventh line of the upload. The moves that Teach() sends do not match, so the
  // position still counts as taught.
  Link().BeforeSend = [this](const QString &line) { Link().Succeeds = !line.startsWith("SET_CALIBRATION NEST_8B"); };
  Teach("1530 steps", "-290 steps");
  Save();
  const QStringList sent = Link().Take();
  EXPECT_EQ(sent.last(), "SET_CALIBRATION NEST_8B_SD_X 850");
  // Without the closing SAVE line the upload is not finished, so the tool must stop at the refused
  // line and not skip it.
  EXPECT_FALSE(sent.contains("SET_CALIBRATION SAVE"));
  EXPECT_TRUE(host.Status.last().startsWith("Upload to Pellion not completed: " + sent.last()))
      << host.Status.last().toStdString();
  // Keeps the window marked as changed, so that the operator can save again and repeat the upload.
  EXPECT_TRUE(host.changed);
  EXPECT_EQ(Value("DeviceType", "AxisCalibratedSDNest"), "1"); // the values stay written
}

// Each row sets one factor the save needs to 0, once for the locations and once for the slot
// heights, and names the message expected for it.
TEST_F(NestSaveTest, WhatCannotBeWrittenStopsTheSave) {
  struct Case {
    const char *what;
    const char *section, *key, *value;
    const char *box;
  };
  const Case cases[] = {
      {"no serial-dilute step factor", "DeviceType", "SDXYEncoderMMStepFactorOff", "0",
       "The location NEST8 could not be saved."},
      {"no Z step size for the slot heights", "Device_Type1_Cage2", "Axis3",
       "\"Z\",0,50,6000,4000,100,-24000,-22000,1,1,1,1,-1,1,-500", "The nest Nest 8 could not be saved."},
  };
  for (const Case &c : cases) {
    // Starts from the full file, since the factor zeroed in the first case would otherwise also
    // stop the second one.
    WriteIni(kNestIni);
    Reload();
    Choose("Nest 8");
    SetIni(c.section, c.key, c.value);
    IniHelper::ClearCache();
    form->ShowPositionPage();
    Choose("Nest 8");
    testsupport::Dialogs().Clear();
    Link().Take();
    Teach("1530 steps", "-290 steps");
    Save();
    const auto &asked = testsupport::Dialogs().Questions();
    // The question and one message. The next nest would fail for the same reason, so a count of
    // two also shows that the save stops at the first item it cannot write.
    ASSERT_EQ(asked.size(), 2) << c.what;
    EXPECT_EQ(asked[1].prompt, c.box) << c.what;
    EXPECT_EQ(asked[1].title, "Save Nest X and Y Positions") << c.what;
    // The flag is not set when writing fails part of the way. The page therefore keeps showing the
    // factory pair and does not present a half-written set as calibrated.
    EXPECT_EQ(Value("DeviceType", "AxisCalibratedSDNest"), "0") << c.what;
    EXPECT_TRUE(Link().Sent.isEmpty()) << c.what;
    EXPECT_TRUE(host.changed) << c.what;
  }
}

// --- The teach tool into the nest ---

// The teach tool's put-down into NEST8's slot 1 (1000 / -20, 0.50 mm):
// from the upper stage 36600, the nest 40 mm down -8000, the slot -100, the
// tool 52 mm -10400, its eject offset 20 up.
const QStringList kEjectTeachTool = {"MOVE X 2000",    "MOVE Y 15000",     "MOVE Z -500",  "MOVE SD_X 2500",
                                     "MOVE SD_Y -270", "SET_SPEED Z 1000", "MOVE Z 18120", "MOVE S 3100",
                                     "MOVE Z -500",    "MOVE S 0"};

class EjectTeachToolTest : public NestSaveTest {
protected:
  // Button 0 ejects the teach tool. The answer is queued first because the question is asked while
  // the handler runs. Calling the handler directly works even when the button is not enabled, so
  // most tests here need no move beforehand.
  void Eject(int answer = msgbox::OK) {
    testsupport::Dialogs().QueueMsgBoxResult(answer);
    form->cmdButton_Click(0);
  }
};

TEST_F(EjectTeachToolTest, PutsTheToolDownIntoItsSlotAndAsksAgain) {
  form->Button(2)->click();
  Link().Take();
  Eject();
  const auto &asked = testsupport::Dialogs().Questions();
  ASSERT_EQ(asked.size(), 1);
  EXPECT_EQ(asked[0].title, "Eject Teach Tool");
  EXPECT_EQ(asked[0].prompt, "This feature will eject the teach tool to a location within the\r\n"
                             "current nest. Please remove any pipette heads currently stored within the\r\n"
                             "nest and click [OK] to continue or [Cancel] to cancel this process.");
  // The SD targets are the stored location plus slot 1: 1500 + 1000 = 2500 and -250 - 20 = -270.
  // The height is 36600 - 8000 - 100 - 10400 + 20 = 18120, and the S travel of 3100 comes from the
  // teach tool's own head entry.
  EXPECT_EQ(Link().Take(), kEjectTeachTool);
  // No head is recorded once the tool lies in its slot. The warning page follows because
  // calibrating again needs the tool fitted.
  EXPECT_EQ(Value("HeadType", "Installed"), "0");
  EXPECT_EQ(form->Page(), TeachPage::Warning);
  EXPECT_TRUE(Visible("fraWarning"));
  EXPECT_FALSE(Visible("fraPosition"));
}

TEST_F(EjectTeachToolTest, TheSameLinesWhereTheDeviceLacksAxes) {
  // X, Y and the serial-dilute lines go whatever axes the device has.
  for (const auto &[key, name] :
       {std::pair{"Axis1", "\"Q\""}, {"Axis2", "\"QY\""}, {"Axis5", "\"QDX\""}, {"Axis6", "\"QDY\""}}) {
    const QString line = Value("Device_Type1_Cage2", key);
    // Replaces just the name in front of the first comma. Step size and limits stay, so a
    // difference in the lines could only come from the missing axis name.
    SetIni("Device_Type1_Cage2", key, name + line.mid(line.indexOf(',')));
  }
  Reload();
  Choose("Nest 8");
  Link().Take();
  Eject();
  EXPECT_EQ(Link().Take(), kEjectTeachTool);
}

TEST_F(EjectTeachToolTest, TheRecordedTeachToolEvenAfterAnotherCalibrateHead) {
  // A teach tool for eight channels listed first is not the one fitted.
  SetIni("HeadType", "Item1",
         "\"8 Channel Teach Tool\",CALIBRATE,0,0,0,8,0,0,0,0,9999,0,1000,0,77,0,8_CH,1,\"T8\",0,0");
  IniHelper::ClearCache();
  // The installed head is still item 3. Taking the first CALIBRATE entry instead would show up as
  // MOVE S 9999 and, with its offset of 77 in place of 20, as MOVE Z 18177.
  Eject();
  EXPECT_EQ(Link().Take(), kEjectTeachTool);
}

TEST_F(EjectTeachToolTest, CancelOrNoTeachToolSendsAndWritesNothing) {
  Eject(msgbox::Cancel);
  EXPECT_TRUE(Link().Sent.isEmpty());
  EXPECT_EQ(Value("HeadType", "Installed"), "3");
  EXPECT_EQ(form->Page(), TeachPage::Warning) << "Cancel still returns to the warning page";

  // The installed head keeps its number but is no longer of the kind CALIBRATE. Even with OK
  // given, nothing may then be ejected.
  SetIni("HeadType", "Item3",
         "\"1 Channel Head\",SERIALDILUTE,0,0,0,1,0,0,0,0,3100,0,1000,0,20,0,1_CH_SHORT,1,\"P1\",0,0");
  IniHelper::ClearCache();
  Eject();
  EXPECT_TRUE(Link().Sent.isEmpty());
  EXPECT_EQ(Value("HeadType", "Installed"), "3");
}

TEST_F(EjectTeachToolTest, ATextCutShortLeavesTheToolInstalled) {
  // Fails at the line that pushes the tool off, after the head has already gone down into the
  // nest. The two lines behind it are not sent.
  Link().BeforeSend = [this](const QString &line) { Link().Succeeds = line != "MOVE S 3100"; };
  Eject();
  EXPECT_EQ(Link().Take().last(), "MOVE S 3100");
  // The head is recorded as gone only after the whole text went through. Here the tool may still
  // be on the head, so the record stays at 3 while the page still returns to the warning, where
  // the operator states what is fitted.
  EXPECT_EQ(Value("HeadType", "Installed"), "3");
  EXPECT_EQ(form->Page(), TeachPage::Warning);
}

} // namespace
