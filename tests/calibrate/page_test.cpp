// The calibration tool's pages driven by clicks on a recording driver: the
// start page, the precondition pages, the position page's moves, jogs,
// faults and factory defaults, and leaving the page with changes.

#include "calibratepage.h"

#include "dialogs.h"
#include "driverdoubles.h"
#include "hostrunstate.h"
#include "recordinghost.h"
#include "runguard.h"
#include "scripteddialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace addintest;
using calibrate::frmAddIn;

namespace {

TEST_F(CalibratePageTest, ToolShowsNoHostButtonsAndItsHelpTopic) {
  Open();
  EXPECT_FALSE(form->ShowButtons());
  EXPECT_TRUE(form->ShowStatusBar());
  EXPECT_EQ(form->HelpContextID(), 3101);
  EXPECT_EQ(form->windowTitle(), "Pellion Calibration");
}

// A missing KVXExcluded key must behave like "1": the serial-dilute check box and buttons stay
// hidden unless the key reads "0".
TEST_F(CalibratePageTest, WithoutTheSerialDiluteModuleItsCalibrationsAreHidden) {
  struct Case {
    const char *kvx; // nullptr: no key
    QList<int> rows;
  };
  const Case cases[] = {{nullptr, {1, 2, 36}}, {"1", {1, 2, 36}}, {"0", {1, 2, 3, 4, 5, 0, 36}}};
  for (const Case &c : cases) {
    QByteArray text = testsupport::ReadFile(testsupport::Resource("Pellion.ini.new"));
    // The replacement needs the exact text "KVXExcluded=1" in the shipped file. Without a match
    // nothing is replaced and the three cases would all run on the same settings. The nullptr case
    // puts an empty string there, which removes the key.
    text.replace("KVXExcluded=1", c.kvx ? "KVXExcluded=" + QByteArray(c.kvx) : QByteArray());
    WriteIni(text);
    Open();
    // isVisible() is true only once the parents are shown too, so the form has to be shown before
    // the checks.
    form->show();
    // Activating the layout places the buttons at once, so that y() below is valid without waiting
    // for the event loop.
    form->PageFrame()->layout()->activate();
    EXPECT_EQ(Named<QCheckBox>("chkSerialDilute")->isVisible(), c.kvx && QString(c.kvx) == "0");
    // The visible buttons top to bottom: 36 takes the row of 3.
    QList<std::pair<int, int>> shown;
    for (int index : {1, 2, 3, 4, 5, 0, 36})
      if (Button(index)->isVisible())
        shown.append({Button(index)->y(), index});
    // The pairs sort by y first, so the indexes come out in screen order whatever order the loop
    // above visits them in.
    std::sort(shown.begin(), shown.end());
    QList<int> rows;
    for (const auto &[y, index] : shown)
      rows << index;
    EXPECT_EQ(rows, c.rows) << (c.kvx ? c.kvx : "missing");
  }
}

// Both flags start at 0, which keeps buttons 1 and 2 disabled. A click on a box writes its flag to
// the file straight away, with no save step, and enables the buttons that depend on it.
TEST_F(CalibratePageTest, BoxesWriteTheirFlagsAndOpenTheChain) {
  Write("DeviceType", "AxisCalibratedXY", "0");
  Write("DeviceType", "MicrotiterIsCalibrated", "0");
  Open();
  EXPECT_FALSE(Button(1)->isEnabled());
  EXPECT_FALSE(Button(2)->isEnabled());
  Named<QCheckBox>("chkMicrotiter")->click();
  EXPECT_EQ(Value("DeviceType", "MicrotiterIsCalibrated"), "1");
  EXPECT_TRUE(Button(1)->isEnabled());
  Named<QCheckBox>("chkReservoirFill")->click();
  EXPECT_EQ(Value("DeviceType", "ReservoirFillIsCalibrated"), "1");
  EXPECT_TRUE(Button(36)->isEnabled());
}

TEST_F(CalibratePageTest, PreconditionPageShownAgainStartsCleared) {
  Open();
  const QByteArray before = testsupport::ReadFile(IniPath());
  Click(1);
  auto *page = Named<QFrame>("fraContinueXY");
  // isHidden() reads the widget's own state, so these checks work without showing the form.
  EXPECT_FALSE(page->isHidden());
  EXPECT_TRUE(Named<QGroupBox>("fraCalibrationSteps")->isHidden());
  EXPECT_EQ(Named<QLabel>("lblTitle")->text(), "Pellion Calibration : Stage XY");
  EXPECT_EQ(Named<QLabel>("Label3")->text(), "3. The 96/384 Pipetting Module is installed");
  EXPECT_FALSE(Button(24)->isEnabled());
  Named<QCheckBox>("chkContinueXY")->setChecked(true);
  EXPECT_TRUE(Button(24)->isEnabled());

  Click(27); // Cancel: back without a question
  EXPECT_TRUE(page->isHidden());
  EXPECT_FALSE(Named<QGroupBox>("fraCalibrationSteps")->isHidden());
  EXPECT_EQ(Named<QLabel>("lblTitle")->text(), "Pellion Calibration");
  Click(1);
  EXPECT_FALSE(Named<QCheckBox>("chkContinueXY")->isChecked());
  EXPECT_FALSE(Button(24)->isEnabled());
  EXPECT_TRUE(dialogs->Questions().isEmpty());
  // Opening and cancelling the precondition page must not reach the instrument; the mode query
  // goes out with Continue.
  EXPECT_TRUE(driver->link->Sent.isEmpty());
  EXPECT_EQ(testsupport::ReadFile(IniPath()), before) << "Cancel writes nothing";
}

TEST_F(CalibratePageTest, InstrumentNotInRemoteModeKeepsThePreconditionPage) {
  Open();
  driver->link->Reply = "MODE=LOCAL";
  // The mode query goes out alone: with the wrong answer, the REV query that follows it on a
  // successful opening is not sent.
  EXPECT_EQ(OpenStageXY(), QStringList({"STATUS MODE"}));
  ASSERT_EQ(dialogs->Questions().size(), 1);
  EXPECT_EQ(dialogs->Questions()[0].prompt, "Please ensure that the device is in Remote Mode");
  EXPECT_EQ(dialogs->Questions()[0].title, "Error");
  EXPECT_EQ(dialogs->Questions()[0].style, 0);
  EXPECT_FALSE(Named<QFrame>("fraContinueXY")->isHidden());
  // The kind is already set while the precondition page still shows, so the kind alone does not
  // tell that the position page is open.
  EXPECT_EQ(form->CalibrationKind(), calibrate::kStageXY);
  EXPECT_EQ(Status(), "Retrieving configuration settings from Pellion");
}

TEST_F(CalibratePageTest, StageXYPageMovesAndJogs) {
  Open();
  EXPECT_EQ(OpenStageXY(), QStringList({"STATUS MODE", "REV"}));
  EXPECT_TRUE(Named<QFrame>("fraContinueXY")->isHidden());
  EXPECT_FALSE(Named<QGroupBox>("fraPosition")->isHidden());
  EXPECT_FALSE(Named<QGroupBox>("fraStageXY")->isHidden());
  EXPECT_FALSE(Named<QGroupBox>("fraZAxis")->isHidden());
  EXPECT_EQ(Named<QComboBox>("cboPosition")->currentText(), "Stage 2");
  // The shipped file marks Stage XY calibrated: the stored position shows.
  EXPECT_EQ(Named<QLineEdit>("txtXCurrentStep")->text(), "2000 steps");
  EXPECT_FALSE(Button(13)->isEnabled()) << "no jog before a move";

  // Stage 2 is on the lower stage: the slider opens first.
  EXPECT_EQ(Click(6), QStringList({"HOME ALL", "MOVE SLIDER_OPEN", "MOVE X 2000", "MOVE Y 12500"}));
  EXPECT_TRUE(Button(13)->isEnabled());
  EXPECT_EQ(Status(), "");
  // The recording covers the whole test so far. Each true must be followed by a false, or the host
  // window could not be closed afterwards.
  EXPECT_EQ(host.DisableClose, QList<bool>({true, false, true, false})) << "no closing while it moves";
  EXPECT_FALSE(form->Moving());

  // 0.1 mm at 0.01 mm per step: the left arrow moves the stage to the left,
  // a growing X count; the right arrow back.
  Named<QLineEdit>("txtXCurrentStep")->setText("1000 steps");
  // A jog counts from the number in the box, not from the last move: the stage was sent to 2000,
  // the box says 1000, and 0.1 / 0.01 = 10 steps give 1010.
  EXPECT_EQ(Click(13), QStringList({"MOVE X 1010"}));
  EXPECT_EQ(Click(14), QStringList({"MOVE X 1000"}));
  // The third jog leaves the box at 1010, so the text check below cannot pass on the 1000 typed in
  // at the start.
  EXPECT_EQ(Click(13), QStringList({"MOVE X 1010"}));
  EXPECT_EQ(Named<QLineEdit>("txtXCurrentStep")->text(), "1010 steps");
  EXPECT_TRUE(host.changed) << "a jog is a change";

  // Beyond the X travel (33300 with the slider open at this lower-stage
  // location): nothing is sent and the box stays.
  Named<QLineEdit>("txtXCurrentStep")->setText("33300 steps");
  // One more jog would ask for 33300 + 10 = 33310. Unlike a line the instrument refuses, this
  // leaves the jog buttons enabled.
  EXPECT_EQ(Click(13), QStringList());
  EXPECT_EQ(Named<QLineEdit>("txtXCurrentStep")->text(), "33300 steps");
  EXPECT_EQ(Status(), "Movement beyond maximum allowed for this axis");
  EXPECT_TRUE(Button(13)->isEnabled());
  EXPECT_EQ(form->Target().TargetX, 2000) << "jogging leaves the move target";
}

TEST_F(CalibratePageTest, LeavingWithChangesAsks) {
  Open();
  OpenStageXY();
  Click(6);
  Named<QLineEdit>("txtXCurrentStep")->setText("1000 steps");
  Click(13);
  // Answers are queued before the click that raises the question, because the click does not
  // return until the dialog has been answered.
  dialogs->QueueMsgBoxResult(msgbox::Cancel);
  Click(8);
  ASSERT_EQ(dialogs->Questions().size(), 1);
  EXPECT_EQ(dialogs->Questions()[0].prompt, "Save changes?");
  EXPECT_EQ(dialogs->Questions()[0].title, "Changes Made");
  EXPECT_EQ(dialogs->Questions()[0].style, msgbox::YesNoCancel + msgbox::Question);
  EXPECT_FALSE(Named<QGroupBox>("fraPosition")->isHidden()) << "Cancel stays";
  // Cancel left the changes standing, so the second click on the same button asks again and needs
  // an answer of its own.
  dialogs->QueueMsgBoxResult(msgbox::No);
  Click(8);
  EXPECT_TRUE(Named<QGroupBox>("fraPosition")->isHidden()) << "No leaves without saving";
  EXPECT_EQ(form->CalibrationKind(), calibrate::kNone);
}

TEST_F(CalibratePageTest, RefusedLineIsSentThreeTimesThenTheMoveAborts) {
  Open();
  OpenStageXY();
  // The link fails only from here on, since opening the page needs its own queries to succeed. In
  // the move below, MOVE X and MOVE Y are not sent at all.
  driver->link->Succeeds = false;
  // The home gives up after three tries, and so does the move after it
  // (stage 2 is on the lower stage: the slider opens first).
  EXPECT_EQ(Click(6), QStringList({"HOME ALL", "HOME ALL", "HOME ALL", "MOVE SLIDER_OPEN", "MOVE SLIDER_OPEN",
                                   "MOVE SLIDER_OPEN"}));
  EXPECT_FALSE(Button(13)->isEnabled()) << "jog controls stay off";
  EXPECT_TRUE(Button(6)->isEnabled());
  EXPECT_EQ(Status(), "Moving to this position") << "the status says where it stopped";
  EXPECT_FALSE(form->Moving());
}

TEST_F(CalibratePageTest, FactoryDefaultsAskBeforeTheyReplaceThePosition) {
  Open();
  OpenStageXY();
  // No and Cancel must have the same effect: file and box unchanged. The file is read again on
  // each pass, so each answer is compared with the state just before it.
  for (int answer : {msgbox::No, msgbox::Cancel}) {
    const QByteArray before = testsupport::ReadFile(IniPath());
    dialogs->QueueMsgBoxResult(answer);
    Click(22);
    EXPECT_EQ(testsupport::ReadFile(IniPath()), before);
    EXPECT_EQ(Named<QLineEdit>("txtXCurrentStep")->text(), "2000 steps");
  }
  EXPECT_EQ(dialogs->Questions().last().title, "Load Factory Default Settings");
  EXPECT_EQ(dialogs->Questions().last().style, msgbox::YesNoCancel + msgbox::Exclamation);
  dialogs->QueueMsgBoxResult(msgbox::Yes);
  Click(22);
  // Loading the defaults takes back the calibrated flag, and the boxes change from the stored
  // position to Stage 2's reference, (1000, 12400).
  EXPECT_EQ(Value("DeviceType", "AxisCalibratedXY"), "0");
  EXPECT_EQ(Named<QLineEdit>("txtXCurrentStep")->text(), "1000 steps");
  EXPECT_EQ(Named<QLineEdit>("txtYCurrentStep")->text(), "12400 steps");
  // The move target follows the defaults as well, whereas a jog leaves it alone.
  EXPECT_EQ(form->Target().TargetX, 1000);
}

// A host window while a sequence runs on the instrument.
struct RunningHost final : public QWidget, public IHostWindow, public IRunStateHost {
  bool Changed() const override { return false; }
  void setChanged(bool) override {}
  void SetStatusText(const QString &) override {}
  bool RunExecuting() const override { return running; }
  // Starts false so that the position page can be opened first; the test then switches it on while
  // the page is showing.
  bool running = false;
};

TEST_F(CalibratePageTest, NothingIsSentWhileASequenceRuns) {
  RunningHost running;
  // The form is built by hand instead of through Open() because it needs this host, which can
  // report a running sequence. Host and driver are set before the defaults are loaded.
  form = std::make_shared<frmAddIn>();
  form->setFormParent(&running);
  form->setObjectParent(driver);
  form->LoadDefaults();
  OpenStageXY();
  ASSERT_TRUE(Named<QGroupBox>("fraPosition")->isVisibleTo(form->PageFrame()));
  running.running = true;
  dialogs->Clear();
  for (int button : {6, 7, 13}) {
    // Button 13 is disabled until a move has been made. Enabling the buttons by force shows that
    // the click itself is held back, not just the button.
    Button(button)->setEnabled(true);
    EXPECT_EQ(Click(button), QStringList()) << button;
  }
  ASSERT_FALSE(dialogs->Questions().isEmpty());
  EXPECT_EQ(dialogs->Questions()[0].prompt, RunGuardText());
  // Goes back to the start page and through the precondition page again, to show that Continue
  // does not even send its mode query during a run.
  Click(8);
  Click(1);
  Named<QCheckBox>("chkContinueXY")->setChecked(true);
  EXPECT_EQ(Click(24), QStringList()) << "the check asks nothing either";
}

// The Stage XY page moved to the plate, the teach tool jogged to (1100,
// 12350.5): 100 and -49.5 steps off the reference. Every other location
// moves by that from its reference (its .5 going to the even neighbour).
class StageXYSaveTest : public CalibratePageTest {
protected:
  void SetUp() override {
    CalibratePageTest::SetUp();
    Open();
    OpenStageXY();
    Click(6);
    Named<QLineEdit>("txtXCurrentStep")->setText("1100 steps");
    Named<QLineEdit>("txtYCurrentStep")->setText("12350.5 steps");
    // Setting the boxes directly bypasses the jog that would mark a change, so the flag is set by
    // hand. Clearing the dialogs lets each test count its own questions from zero.
    host.changed = true;
    dialogs->Clear();
  }
};

TEST_F(StageXYSaveTest, EveryLocationMovesByTheTaughtDifferenceAndIsSent) {
  // No answer is queued, so the confirmation gets the scripted dialogs' default, which lets the
  // save go ahead.
  const QStringList sent = Click(16);
  // The order matters: locations, rack offsets, flags, then SAVE. Stage 1 shows the sum: 2000 +
  // 100 = 2100 and 3000 - 49.5 = 2950.5, sent as 2950. Rack offsets are in hundredths of a
  // millimetre, so 2.25 mm becomes 225.
  const QStringList stages{
      "STAGE1_X 2100", "STAGE1_Y 2950", "STAGE2_X 1100", "STAGE2_Y 12350", "STAGE3_X 15000", "STAGE3_Y 3000",
      "STAGE4_X 15100", "STAGE4_Y 12450", "STAGE5_X 28100", "STAGE5_Y 2950", "STAGE6_X 28100", "STAGE6_Y 12450",
      "CHUTESTAGE_X 2100", "CHUTESTAGE_Y 21450", "NEST8_STAGE_X 15100", "NEST8_STAGE_Y 12450", "NEST12_STAGE_X 15100",
      "NEST12_STAGE_Y 12450", "RESERVOIR_X 15100", "RESERVOIR_Y 21450", "WASH_X 28100", "WASH_Y 21450",
      "RACK_STAGE1_X 2100", "RACK_STAGE1_Y 2950", "RACK_STAGE2_X 2100", "RACK_STAGE2_Y 12450",
      // The three shipped tip racks in item order: A1 at the SBS point, 2.25 mm
      // off it, at it.
      "RACK_12_300_OFFSET_X 0", "RACK_12_300_OFFSET_Y 0", "RACK_12_300_OFFSET_X -225", "RACK_12_300_OFFSET_Y -225",
      "RACK_1250_OFFSET_X 0", "RACK_1250_OFFSET_Y 0", "MicrotiterIsCalibrated ON", "AxisCalibratedXY ON", "SAVE"};
  QStringList expected;
  for (const QString &line : stages)
    expected << "SET_CALIBRATION " + line;
  expected << "SET_SPEED S 2500"
           << "SET_SPEED Z 4000"
           << "SET_SPEED X 6000"
           << "SET_SPEED Y 6000"
           << "HOME Z";
  // A difference in length stops the test here, because the loop below indexes both lists.
  ASSERT_EQ(sent.size(), expected.size()) << sent.join("\n").toStdString();
  for (int i = 0; i < expected.size(); ++i)
    EXPECT_EQ(sent[i], expected[i]) << "line " << i;

  ASSERT_EQ(dialogs->Questions().size(), 1);
  EXPECT_EQ(dialogs->Questions()[0].title, "Save X and Y Axis Positions");
  EXPECT_TRUE(Value("Position_1", "Item1").startsWith("STAGE1,\"Stage 1\",PIPETTE,2100,2950,"));
  // Stage 3 keeps 15000 and 3000 while stage 1 above moves by the difference, so not every
  // location follows the taught one.
  EXPECT_TRUE(Value("Position_1", "Item3").startsWith("STAGE3,\"Stage 3\",PIPETTE,15000,3000,"));
  EXPECT_EQ(Value("DeviceType", "AxisCalibratedXY"), "1");
  EXPECT_EQ(Value("DeviceType", "AxisCalibratedSDXY"), "0");
  EXPECT_EQ(Value("DeviceType", "AxisCalibratedSDNest"), "0");
  EXPECT_FALSE(host.changed);
  EXPECT_FALSE(Named<QGroupBox>("fraCalibrationSteps")->isHidden()) << "back on the start page";
}

TEST_F(StageXYSaveTest, WithoutUploadOnlyTheSpeedLinesAreSent) {
  // Written after the page was opened, so the save has to read this setting when it runs. The file
  // still takes the taught values.
  Write("DeviceType", "UploadCalibrationData", "0");
  EXPECT_EQ(Click(16),
            QStringList({"SET_SPEED S 2500", "SET_SPEED Z 4000", "SET_SPEED X 6000", "SET_SPEED Y 6000", "HOME Z"}));
  EXPECT_TRUE(Value("Position_1", "Item2").startsWith("STAGE2,\"Stage 2\",PIPETTE,1100,12350,"));
}

TEST_F(StageXYSaveTest, NothingIsStoredUnlessTheInstrumentTakesItAll) {
  const QByteArray before = testsupport::ReadFile(IniPath());
  dialogs->QueueMsgBoxResult(msgbox::Cancel);
  EXPECT_EQ(Click(16), QStringList());
  EXPECT_EQ(testsupport::ReadFile(IniPath()), before) << "no confirmation";

  // The hook runs before each line and lets everything through except SAVE. The failure therefore
  // comes after all the values were sent, the latest point at which the file could wrongly have
  // been changed.
  driver->link->BeforeSend = [this](const QString &line) { driver->link->Succeeds = line != "SET_CALIBRATION SAVE"; };
  const QStringList sent = Click(16);
  EXPECT_EQ(sent.count("SET_CALIBRATION SAVE"), 3) << "a refused line is tried three times";
  // With SAVE refused, the speed lines and HOME Z that normally follow are not sent.
  EXPECT_EQ(sent.last(), "SET_CALIBRATION SAVE");
  EXPECT_EQ(testsupport::ReadFile(IniPath()), before) << "the file stays as it was";
  EXPECT_EQ(Status(), "Aborted");
  EXPECT_TRUE(host.changed);
  EXPECT_FALSE(Named<QGroupBox>("fraPosition")->isHidden()) << "the page stays";
  EXPECT_TRUE(Button(16)->isEnabled());

  // Leaving with the changes: Yes runs the save, which fails again, so the
  // page stays.
  dialogs->QueueMsgBoxResult(msgbox::Yes);
  Click(8);
  // The save's own confirmation being the last question shows that Yes really started the save.
  // The hook is still in place, so it fails the same way.
  EXPECT_EQ(dialogs->Questions().last().title, "Save X and Y Axis Positions");
  EXPECT_FALSE(Named<QGroupBox>("fraPosition")->isHidden());
}

TEST_F(StageXYSaveTest, LeavingWithYesSavesTheTaughtPosition) {
  // The one queued answer goes to "Save changes?"; the save's confirmation then takes the default
  // and the page closes once everything is stored.
  dialogs->QueueMsgBoxResult(msgbox::Yes);
  Click(8);
  EXPECT_TRUE(Value("Position_1", "Item2").startsWith("STAGE2,\"Stage 2\",PIPETTE,1100,12350,"));
  EXPECT_TRUE(Named<QGroupBox>("fraPosition")->isHidden());
}

} // namespace
