// The stage XY calibration tool on a recording link: its pages, the
// reference it shows, the moves and jogs, the save with its upload and the
// factory defaults.

#include "xyfixture.h"

#include "../addins/wizardonsim.h"

#include "addinshell.h"
#include "calibratexy/frmaddin.h"
#include "calibrationupload.h"
#include "driverdoubles.h"
#include "recordinghost.h"
#include "recordreaders.h"
#include "scripteddialogs.h"
#include "xy.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <functional>

using namespace xytest;
using calibratexy::frmAddIn;
using calibrationfixture::CalibrationFormTest;

namespace {

// Sent lines are compared as lists without line ends. The expected text ends in CR LF, so a plain
// split would add an empty last entry that matches no sent line; SkipEmptyParts drops it.
QStringList Lines(const QString &text) { return text.split("\r\n", Qt::SkipEmptyParts); }

// Helpers shared by the tests of the form. Buttons are addressed by index: 8 is Continue, 2 Move
// to Position, 1 Home All, 4 Save, 0 factory defaults, 12 and 15 jog Y up and down, 13 and 14 jog
// X left and right, 6 and 9 move Z. Button(n)->click() acts as a user does and has no effect on a
// disabled button, while cmdButton_Click(n) calls the handler whatever the button's state.
class XYTest : public CalibrationFormTest<frmAddIn> {
protected:
  XYTest() : CalibrationFormTest(kIni) {}

  QComboBox *Positions() { return form->Frame()->findChild<QComboBox *>("cboPosn"); }
  // Continue on the first page; the instrument answers.
  void OpenCalibrationPage() {
    // After this, Stage 2 is chosen and its reference stands in the boxes.
    form->cmdButton_Click(8);
    // A failed ASSERT returns from this helper but not from the calling test, which would go on
    // with the wrong page.
    ASSERT_TRUE(Visible("fraPosition"));
    // Take empties the record, so the REV of opening the page does not turn up in a test's
    // expected lines. The status list is cleared for the same reason.
    Link().Take();
    host.Status.clear();
  }
  // Takes the caption ("Stage 2"), not the record's name ("STAGE2"). An unknown caption gives
  // index -1, which leaves the list without a selection. Choosing the entry that is already
  // current changes nothing in the list, so the form is not told of it.
  void Choose(const QString &caption) { Positions()->setCurrentIndex(Positions()->findText(caption)); }
  // Leaves the form as jogs would, with new counts in the boxes and the host marked as changed,
  // but sends no line. What the link records afterwards therefore belongs to the save alone.
  void Teach(const QString &x, const QString &y) {
    Box("txtXCurrentStep")->setText(x);
    Box("txtYCurrentStep")->setText(y);
    host.changed = true;
  }
  // Each position line answered with its axis at `steps`.
  void AnswerPositions(const QMap<QString, QString> &replies) {
    // The hook runs before the line goes out, so the reply is in place when the form reads it. A
    // line that is not in the map gets an empty reply. The map is captured by value because the
    // caller's temporary is gone by the time a line is sent.
    Link().BeforeSend = [this, replies](const QString &line) { Link().Reply = replies.value(line); };
  }
};

// Also covers the end of the form's life: once its parent is taken away, the link's first recorded
// call is the closing of the port.
TEST_F(XYTest, ShellOfTheTool) {
  EXPECT_EQ(form->windowTitle(), "Calibrate Stage X and Y Locations");
  EXPECT_EQ(form->HelpContextID(), 9014);
  EXPECT_TRUE(form->ShowStatusBar());
  EXPECT_TRUE(form->ShowButtons());
  EXPECT_TRUE(Visible("fraInitial"));
  for (const char *frame : {"fraPosition", "fraStage", "fraZAxis"})
    EXPECT_FALSE(Visible(frame)) << frame;
  form->setObjectParent(nullptr);
  // value(0) gives an empty string when no call was recorded, so the test then fails instead of
  // reading past the list.
  EXPECT_EQ(Link().Calls.value(0), "PortOpen(False)");
}

// Uses no fixture, because the caption has to be available from the connect object before any form
// is opened.
TEST(XYShell, CaptionBeforeTheFormIsShown) {
  AddInConnect<frmAddIn> connect;
  EXPECT_EQ(connect.Caption(), "Calibrate Stage X and Y Locations");
}

// Opening the page costs one line to the instrument and moves nothing. The current step boxes
// start at the reference, so they hold the targets of the first move and not measured positions.
TEST_F(XYTest, ContinueAsksTheInstrumentAndShowsStageTwo) {
  form->cmdButton_Click(8);
  EXPECT_EQ(Link().Take(), QStringList({"REV"}));
  EXPECT_FALSE(Visible("fraInitial"));
  for (const char *frame : {"fraPosition", "fraStage", "fraZAxis"})
    EXPECT_TRUE(Visible(frame)) << frame;
  EXPECT_EQ(Positions()->count(), 13);
  EXPECT_EQ(Positions()->currentText(), "Stage 2");
  EXPECT_EQ(Box("txtXReference")->text(), "1000");
  EXPECT_EQ(Box("txtYReference")->text(), "2000");
  EXPECT_EQ(Box("txtXCurrentStep")->text(), "1000 steps");
  EXPECT_EQ(Box("txtYCurrentStep")->text(), "2000 steps");
  // The empty text at the end clears the message once the answer has been handled.
  EXPECT_EQ(host.Status, QStringList({"Retrieving configuration settings from Pellion", ""}));
  // Filling the boxes from the records must not count as an edit, or closing an untouched page
  // would have something to save.
  EXPECT_FALSE(host.changed);
  // Only Move to Position until the instrument has moved there.
  for (int index : {12, 13, 14, 15, 6, 9, 1})
    EXPECT_FALSE(form->Button(index)->isEnabled()) << index;
  EXPECT_TRUE(form->Button(2)->isEnabled());
}

// The abort is set just before REV goes out. The page still appears, but without positions, and a
// save then ends in one message instead of the usual confirmation.
TEST_F(XYTest, AnUnansweredInstrumentLeavesNothingToSave) {
  Link().BeforeSend = [this](const QString &) { Link().setAbort(true); };
  form->cmdButton_Click(8);
  EXPECT_TRUE(Visible("fraPosition"));
  EXPECT_EQ(Positions()->count(), 0);
  Link().BeforeSend = nullptr;
  // The whole file is compared byte by byte, so a rewritten line or a changed order would show as
  // well as a changed value.
  const QByteArray before = testsupport::ReadFile(IniPath());
  Save();
  const auto &asked = testsupport::Dialogs().Questions();
  ASSERT_EQ(asked.size(), 1);
  EXPECT_EQ(asked[0].prompt, "Nothing to save");
  EXPECT_EQ(asked[0].title, "Save X and Y Axis Positions");
  EXPECT_EQ(testsupport::ReadFile(IniPath()), before);
}

// Follows the homed state. The first move homes and later ones do not, until another location is
// chosen; then the next move homes again.
TEST_F(XYTest, MoveHomesOnceAndReadsThePositionsBack) {
  OpenCalibrationPage();
  // The replies differ from the targets 1000 and 2000, so the boxes can show 1003 and 1998 only if
  // the answers were read.
  AnswerPositions({{"POS X", "X=1003"}, {"POS Y", "Y=1998"}, {"POS Z", "Z=-20"}});
  form->Button(2)->click();
  EXPECT_EQ(Link().Take(), QStringList({"HOME ALL", "MOVE X 1000", "MOVE Y 2000", "POS X", "POS Y", "POS Z"}));
  EXPECT_EQ(Box("txtXCurrentStep")->text(), "1003 steps");
  EXPECT_EQ(Box("txtYCurrentStep")->text(), "1998 steps");
  EXPECT_EQ(Box("txtZCurrentStep")->text(), "-20 steps");
  EXPECT_TRUE(form->Homed());
  for (int index : {12, 13, 14, 15, 6, 9, 2, 1})
    EXPECT_TRUE(form->Button(index)->isEnabled()) << index;
  // Homed: the next move goes straight to the boxes' X and Y.
  form->Button(2)->click();
  // The targets come from the boxes, which now hold the positions read back, and not from the
  // reference again.
  EXPECT_EQ(Link().Take(), QStringList({"MOVE X 1003", "MOVE Y 1998", "POS X", "POS Y", "POS Z"}));

  // Home All leaves only Move to Position; a location behind the slider
  // opens it first.
  form->Button(1)->click();
  EXPECT_EQ(Link().Take(), QStringList({"HOME ALL"}));
  for (int index : {12, 13, 14, 15, 6, 9, 1})
    EXPECT_FALSE(form->Button(index)->isEnabled()) << index;
  Choose("Stage 6");
  // Choosing a location drops the homed state, which is why the move below starts with HOME ALL.
  EXPECT_FALSE(form->Homed());
  form->Button(2)->click();
  // The slider must be open before X and Y move towards a location behind it. The position queries
  // that follow are cut off by mid(0, 4).
  EXPECT_EQ(Link().Take().mid(0, 4), QStringList({"HOME ALL", "MOVE SLIDER_OPEN", "MOVE X 31000", "MOVE Y 2500"}));
}

// Two ways for a move to fail. A refused line and a line at which the abort is set are both
// recorded as sent, so the failing line is the last one in each row. No POS query may follow,
// since its answer would replace the targets in the boxes.
TEST_F(XYTest, ARefusedOrStoppedMoveReadsNothingBack) {
  OpenCalibrationPage();
  const struct {
    const char *what;
    std::function<void(const QString &)> beforeSend;
    QStringList sent;
  } rows[] = {
      {"refused",
       [this](const QString &line) { Link().Succeeds = !line.startsWith("MOVE Y"); },
       {"HOME ALL", "MOVE X 1000", "MOVE Y 2000"}},
      {"stopped",
       [this](const QString &line) { Link().setAbort(line.startsWith("MOVE X")); },
       {"HOME ALL", "MOVE X 1000"}},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.what);
    // Stage 2 may already be current, and choosing it again would not be noticed. Going by way of
    // Stage 1 makes it a real change, which drops the homed state and puts Stage 2's targets back
    // in the boxes.
    Choose("Stage 1");
    Choose("Stage 2"); // not homed
    Link().BeforeSend = row.beforeSend;
    form->Button(2)->click();
    // Homed, but nothing read back: the boxes keep the targets.
    EXPECT_EQ(Link().Take(), row.sent);
    EXPECT_TRUE(form->Homed());
    EXPECT_EQ(Box("txtXCurrentStep")->text(), "1000 steps");
    // The status stays at the move's message because the steps that would follow it are not
    // reached.
    EXPECT_EQ(host.Status.last(), "Moving to this position");
    Link().BeforeSend = nullptr;
    Link().Succeeds = true;
  }
}

// Each row starts a jog of 100 steps from a given count. X from 30450 would reach 30550, which is
// allowed for Stage 6 behind the slider but refused for Stage 5. From 31950 it would reach 32050,
// too far even behind the slider. Y from 24450 would reach 24550 and is refused at Stage 6 too, so
// the slider widens X's range and not Y's.
TEST_F(XYTest, JogsTakeTheirAxisAndTheSliderLimit) {
  OpenCalibrationPage();
  struct Row {
    const char *what;
    QString location;
    int button;
    QString box;
    QStringList sent;
  } rows[] = {
      {"X right", "Stage 2", 14, "1000 steps", {"MOVE X 1100"}},
      {"X left", "Stage 2", 13, "1000 steps", {"MOVE X 900"}},
      {"Y up", "Stage 2", 12, "2000 steps", {"MOVE Y 2100"}},
      {"Y down", "Stage 2", 15, "2000 steps", {"MOVE Y 1900"}},
      {"past X's far limit behind the slider", "Stage 6", 14, "30450 steps", {"MOVE X 30550"}},
      {"past X's far limit elsewhere", "Stage 5", 14, "30450 steps", {}},
      {"past the slider's limit", "Stage 6", 14, "31950 steps", {}},
      {"Y keeps its own limit behind the slider", "Stage 6", 12, "24450 steps", {}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    Choose(row.location);
    form->Button(2)->click();                                               // homes and moves: the arrows come up
    form->Frame()->findChild<QComboBox *>("cboXYStep")->setCurrentIndex(1); // 1 mm: 100 steps
    QLineEdit *box = Box(row.button == 13 || row.button == 14 ? "txtXCurrentStep" : "txtYCurrentStep");
    // Set after the move, because reading the positions back writes to the same box.
    box->setText(row.box);
    Link().Take();
    host.Status.clear();
    // Cleared here so that the check below sees the effect of this jog and not of an earlier row.
    host.changed = false;
    form->Button(row.button)->click();
    EXPECT_EQ(Link().Take(), row.sent);
    // Holds for the refused rows too: a jog stopped at a limit sends nothing and leaves the box
    // alone, yet marks the host as changed.
    EXPECT_TRUE(host.changed);
    if (row.sent.isEmpty()) {
      EXPECT_EQ(box->text(), row.box);
      EXPECT_EQ(host.Status.last(), "Movement beyond maximum allowed for this axis");
    } else {
      // The third word of the sent line is the target: "MOVE X 1100" gives "1100 steps". Box and
      // instrument must agree, since the next jog starts from the box.
      EXPECT_EQ(box->text(), row.sent.first().section(' ', 2) + " steps");
    }
  }
}

// The second arrow starts from the count the first one left in the box: -1000 + 20 = -980, then
// -980 - 20 = -1000. Z counts are negative here, so the sign has to survive the reading of the
// box.
TEST_F(XYTest, ZArrowsMoveZ) {
  OpenCalibrationPage();
  form->Button(2)->click();
  Box("txtZCurrentStep")->setText("-1000 steps");
  Link().Take();
  form->Button(9)->click(); // 0.1 mm at 0.005: 20 steps along Direction6
  form->Button(6)->click();
  EXPECT_EQ(Link().Take(), QStringList({"MOVE Z -980", "MOVE Z -1000"}));
}

// While a run executes, the handlers must hold back their lines themselves; the state of the
// buttons is not enough.
TEST_F(XYTest, NothingMovesWhileARunExecutes) {
  OpenCalibrationPage();
  addintest::BusyHost running;
  form->setFormParent(&running);
  for (int index : {1, 2, 14, 6}) {
    testsupport::Dialogs().QueueMsgBoxResult(msgbox::OK);
    // The handler is called directly because Home All and the arrows are still disabled before the
    // first move, and a click on them would prove nothing.
    form->cmdButton_Click(index);
  }
  EXPECT_TRUE(Link().Sent.isEmpty());
  // A save stores the values but sends nothing.
  testsupport::Dialogs().QueueMsgBoxResult(msgbox::OK);
  testsupport::Dialogs().QueueMsgBoxResult(msgbox::OK);
  form->cmdButton_Click(4);
  EXPECT_TRUE(Link().Sent.isEmpty());
  // The values and the flag are written even though the upload is held back. The status tells the
  // user that the instrument does not have them yet.
  EXPECT_EQ(Value("DeviceType", "AxisCalibratedXY"), "1");
  EXPECT_EQ(running.Status.last(), "Upload to Pellion not completed: a run is executing");
}

// Starts every save test on the calibration page with Stage 2 chosen, its reference 1000 / 2000 in
// the boxes and an empty link record. Settings that a test changes after this point still take
// effect, because the save reads them when it runs.
class XYSaveTest : public XYTest {
protected:
  void SetUp() override {
    XYTest::SetUp();
    OpenCalibrationPage();
  }
  // Finds a position record by its name, since item numbers do not follow the stages: STAGE1 is
  // Item3 and STAGE2 is Item2. The comma in the match keeps a name from matching a longer one that
  // begins the same way. Gives an empty string if none of the items 1 to 20 has the name.
  QString Item(const QString &name) {
    for (int n = 1; n <= 20; ++n)
      if (Value("Position_1", QString("Item%1").arg(n)).startsWith(name + ","))
        return Value("Position_1", QString("Item%1").arg(n));
    return {};
  }
};

// The thirteen locations in the upload's order, as the fixture stores them
// after the worked example's save.
const char *kSavedLocations = "SET_CALIBRATION STAGE1_X 910\r\nSET_CALIBRATION STAGE1_Y 1895\r\n"
                              "SET_CALIBRATION STAGE2_X 1010\r\nSET_CALIBRATION STAGE2_Y 1995\r\n"
                              "SET_CALIBRATION STAGE3_X 1200\r\nSET_CALIBRATION STAGE3_Y 2200\r\n"
                              "SET_CALIBRATION STAGE4_X 1300\r\nSET_CALIBRATION STAGE4_Y 2300\r\n"
                              "SET_CALIBRATION STAGE5_X 1400\r\nSET_CALIBRATION STAGE5_Y 2400\r\n"
                              "SET_CALIBRATION STAGE6_X 31010\r\nSET_CALIBRATION STAGE6_Y 2495\r\n"
                              "SET_CALIBRATION CHUTESTAGE_X 2950\r\nSET_CALIBRATION CHUTESTAGE_Y 3050\r\n"
                              "SET_CALIBRATION NEST8_STAGE_X 3200\r\nSET_CALIBRATION NEST8_STAGE_Y 3300\r\n"
                              "SET_CALIBRATION NEST12_STAGE_X 3400\r\nSET_CALIBRATION NEST12_STAGE_Y 3500\r\n"
                              "SET_CALIBRATION RESERVOIR_X 3600\r\nSET_CALIBRATION RESERVOIR_Y 3700\r\n"
                              "SET_CALIBRATION WASH_X 3800\r\nSET_CALIBRATION WASH_Y 3900\r\n"
                              "SET_CALIBRATION RACK_STAGE1_X 4000\r\nSET_CALIBRATION RACK_STAGE1_Y 4100\r\n"
                              "SET_CALIBRATION RACK_STAGE2_X 4210\r\nSET_CALIBRATION RACK_STAGE2_Y 4295\r\n";
// Tips A's and Tips C's tables; Tips B names none, and the walk ends at the
// empty Item4 before Tips E.
const char *kCorrections = "SET_CALIBRATION VCA_10 98500\r\nSET_CALIBRATION VCA_50 102000\r\n"
                           "SET_CALIBRATION VCC_10 100000\r\n";

// The worked example. Stage 2 is taught at 1010 / 1995 against its reference 1000 / 2000, a
// difference of +10 / -5. That is added to the reference of each flagged location, so STAGE1 goes
// from 900 / 1900 to 910 / 1895. The rest of each record has to come through unchanged.
TEST_F(XYSaveTest, TheTaughtDifferenceMovesEveryFlaggedLocation) {
  Teach("1010 steps", "1995 steps");
  Save();
  const auto &asked = testsupport::Dialogs().Questions();
  ASSERT_EQ(asked.size(), 1);
  EXPECT_EQ(asked[0].title, "Save X and Y Axis Positions");
  EXPECT_EQ(asked[0].prompt,
            "The X and Y axis values for each stage location will\r\n"
            "be recalculated using the difference in value between the\r\n"
            "standard reference values and any that you have changed.\r\n\r\n"
            "Any position values that you have manually changed via the Tools menu will be overwritten.\r\n\r\n"
            "This information will be stored on this computer and will\r\n"
            "also be transferred into the Pellion's memory.\r\n\r\n"
            "Click [OK] to save these values.");
  const struct {
    const char *item, *text;
  } items[] = {
      {"Item3", "STAGE1,\"Stage 1\",PIPETTE,910,1895,0,0,0,0,0,0,0,0,,1,1,1,0,0,0"},
      {"Item2", "STAGE2,\"Stage 2\",PIPETTE,1010,1995,0,0,0,0,0,0,0,0,,1,1,2,0,0,0"},
      {"Item7", "STAGE6,\"Stage 6\",PIPETTE,31010,2495,0,0,0,0,0,0,1,0,,1,1,6,0,0,0"},
      {"Item8", "TIPCHUTE,\"Tip Chute\",TIPEJECT,2950,3050,0,0,0,0,0,0,0,0,,0,0,0,0,0,0"}, // copied
      {"Item11", "RESERVOIR,\"Reservoir\",RESERVOIR,3600,3700,0,0,0,0,0,0,0,0,,0,0,0,0,0,0"},
      {"Item1", "TIPRACKSTAGE2,\"Tip Rack 2\",TIPRACK,4210,4295,0,0,0,0,0,0,0,0,,0,0,0,2.5,0,0"},
      // Without a reference: as it was.
      {"Item4", "STAGE3,\"Stage 3\",PIPETTE,1200,2200,0,0,0,0,0,0,0,0,,1,1,3,0,0,0"},
      {"Item14", "<missing>"}, // NOSUCH adds no location
  };
  // Value gives "<missing>" for a key the file does not have, which is how the Item14 row shows
  // that no record was added.
  for (const auto &item : items)
    EXPECT_EQ(Value("Position_1", item.item), item.text) << item.item;
  EXPECT_EQ(Value("DeviceType", "AxisCalibratedXY"), "1");
  // The order matters: the locations first, then the corrections, and SAVE as the last line.
  // Locations without a reference are sent too, with their stored values.
  EXPECT_EQ(Link().Take(), Lines(QString(kSavedLocations) + kCorrections + "SET_CALIBRATION SAVE\r\n"));
  EXPECT_EQ(host.Status, QStringList({"Saving values...", "Updating the Pellion's memory...", ""}));
  EXPECT_FALSE(host.changed);
  // The host may not be closed while the save is running, and closing must be allowed again at its
  // end.
  EXPECT_EQ(host.DisableClose, QList<bool>({true, false}));
  // The reference boxes show what was stored for the chosen STAGE2: the
  // taught point itself.
  EXPECT_EQ(Box("txtXReference")->text(), "1010");
  EXPECT_EQ(Box("txtYReference")->text(), "1995");

  // A second save without a jog changes nothing, also once the page shows
  // the stored X/Y as the reference.
  const QByteArray saved = testsupport::ReadFile(IniPath());
  // The difference is added to the reference and not to the stored value, so saving again gives
  // 900 + 10 = 910 and not 920. It is also not taken from the reference box: that shows 1010 by
  // now, and 1010 - 1010 would send STAGE1 back to 900.
  for (const bool reshow : {false, true}) {
    SCOPED_TRACE(reshow ? "page shown again" : "same page");
    if (reshow) {
      form->ShowPositionPage();
      EXPECT_EQ(Box("txtXReference")->text(), "1010");
      EXPECT_EQ(Box("txtYCurrentStep")->text(), "1995 steps");
    }
    Save();
    EXPECT_EQ(testsupport::ReadFile(IniPath()), saved);
    // The full upload is repeated although no value in the file has changed.
    EXPECT_EQ(Link().Take(), Lines(QString(kSavedLocations) + kCorrections + "SET_CALIBRATION SAVE\r\n"));
  }
}

// The host's OK saves what is not saved yet: after a completed save it only
// closes; a jog after it, factory defaults or an upload that stopped leave
// something to save, and OK asks again.
TEST_F(XYSaveTest, OKAfterACompletedSaveDoesNotAskAgain) {
  // The helper gets one completed save, the title of its question, and three named ways to leave
  // something unsaved afterwards.
  calibrationfixture::ExpectOKSavesOnlyWhatIsUnsaved(*form, host, Link(),
                                                     [this] {
                                                       Teach("1010 steps", "1995 steps");
                                                       Save();
                                                     },
                                                     "Save X and Y Axis Positions",
                                                     {{"a jog",
                                                       [this] {
                                                         // The arrows are disabled until a move has been
                                                         // made, and clicking a disabled button does nothing,
                                                         // so the jog needs this move first.
                                                         form->Button(2)->click();
                                                         form->Button(14)->click();
                                                       }},
                                                      {"factory defaults",
                                                       [this] {
                                                         // Factory defaults ask for confirmation, so the
                                                         // answer has to be queued before the handler runs.
                                                         testsupport::Dialogs().QueueMsgBoxResult(msgbox::Yes);
                                                         form->cmdButton_Click(0);
                                                       }},
                                                      {"an upload that stopped", [this] {
                                                         calibrationfixture::WithRefusedLine(
                                                             Link(), "SET_CALIBRATION STAGE3_X", [this] {
                                                               Box("txtXCurrentStep")->setText("1020 steps");
                                                               Save();
                                                             });
                                                       }}});
}

// The replaced record is the one the WASH lines come from. An upload name without a position is
// skipped, and the upload goes on to its end.
TEST_F(XYSaveTest, ANameThePositionsLackSendsNothing) {
  SetIni("Position_1", "Item12", "OTHER,\"Other\",PIPETTE,1,1,0,0,0,0,0,0,0,0,,0,0,0,0,0,0");
  Save();
  const QStringList sent = Link().Take();
  EXPECT_FALSE(sent.filter("WASH").size());
  // Counts locations: every location has one line with "_X " before its value, and neither the Y
  // lines nor the corrections contain that text.
  EXPECT_EQ(sent.filter("_X ").size(), 12);
  EXPECT_EQ(sent.last(), "SET_CALIBRATION SAVE");
}

TEST_F(XYSaveTest, CancelChangesNothing) {
  const QByteArray before = testsupport::ReadFile(IniPath());
  Teach("1010 steps", "1995 steps");
  Save(msgbox::Cancel);
  EXPECT_EQ(testsupport::ReadFile(IniPath()), before);
  EXPECT_TRUE(Link().Sent.isEmpty());
  // The taught values are still unsaved, so the mark must stay for the host to ask about them.
  EXPECT_TRUE(host.changed);
}

// With the upload switched off, writing the file is the whole save. It therefore ends with an
// empty status and clears the changed mark, just as a completed upload does.
TEST_F(XYSaveTest, WithoutUploadOnlyTheFileIsWritten) {
  SetIni("DeviceType", "UploadCalibrationData", "0");
  Teach("1010 steps", "1995 steps");
  Save();
  EXPECT_EQ(Item("STAGE1"), "STAGE1,\"Stage 1\",PIPETTE,910,1895,0,0,0,0,0,0,0,0,,1,1,1,0,0,0");
  EXPECT_EQ(Value("DeviceType", "AxisCalibratedXY"), "1");
  EXPECT_TRUE(Link().Sent.isEmpty());
  EXPECT_EQ(host.Status.last(), "");
  EXPECT_FALSE(host.changed);
}

// Stage 4 has a stored position of 1300 / 2300, but the difference is taken against a reference
// and not against the stored value. Without a reference nothing can be worked out, so the one box
// shown is the message and no confirmation comes before it.
TEST_F(XYSaveTest, NoReferenceForTheChosenLocationLeavesNothingToSave) {
  Choose("Stage 4"); // no reference of that name
  Teach("1310 steps", "2300 steps");
  const QByteArray before = testsupport::ReadFile(IniPath());
  Save();
  ASSERT_EQ(testsupport::Dialogs().Questions().size(), 1);
  EXPECT_EQ(testsupport::Dialogs().Questions()[0].prompt, "Nothing to save");
  EXPECT_EQ(testsupport::ReadFile(IniPath()), before);
  EXPECT_TRUE(Link().Sent.isEmpty());
}

TEST_F(XYSaveTest, AnUploadThatStopsIsNotCompleted) {
  // Set anew for each line, so the lines before STAGE3_X succeed and the upload gets as far as the
  // third location.
  Link().BeforeSend = [this](const QString &line) { Link().Succeeds = !line.startsWith("SET_CALIBRATION STAGE3_X"); };
  Teach("1010 steps", "1995 steps");
  Save();
  const QStringList sent = Link().Take();
  // The refused line is the last one sent. Neither STAGE3_Y nor SET_CALIBRATION SAVE may follow
  // it.
  EXPECT_EQ(sent.last(), "SET_CALIBRATION STAGE3_X 1200");
  EXPECT_TRUE(host.Status.last().startsWith("Upload to Pellion not completed: " + sent.last()))
      << host.Status.last().toStdString();
  // File and instrument differ now, so the mark stays and the host's OK offers the save again.
  EXPECT_TRUE(host.changed);
  EXPECT_EQ(Value("DeviceType", "AxisCalibratedXY"), "1"); // the values stay written
}

// With this setting at 0 a location's record cannot be written. The save then stops at STAGE1,
// after the confirmation, and before the calibrated flag is set or a line is sent.
TEST_F(XYSaveTest, ALocationThatCannotBeWrittenStopsTheSave) {
  SetIni("DeviceType", "SDXYEncoderMMStepFactorOff", "0");
  Teach("1010 steps", "1995 steps");
  Save();
  const auto &asked = testsupport::Dialogs().Questions();
  ASSERT_EQ(asked.size(), 2);
  EXPECT_EQ(asked[1].prompt, "The location STAGE1 could not be saved.");
  EXPECT_EQ(asked[1].title, "Save X and Y Axis Positions");
  EXPECT_EQ(Value("DeviceType", "AxisCalibratedXY"), "0");
  EXPECT_TRUE(Link().Sent.isEmpty());
  EXPECT_TRUE(host.changed);
}

// The flag AxisCalibratedXY decides what the page shows: at 1 the stored position (1050 / 2050),
// at 0 the reference (1000 / 2000). Loading the defaults sets it back to 0.
TEST_F(XYSaveTest, FactoryDefaultsAskFirstAndShowTheReference) {
  SetIni("DeviceType", "AxisCalibratedXY", "1");
  SetIni("Position_1", "Item2", "STAGE2,\"Stage 2\",PIPETTE,1050,2050,0,0,0,0,0,0,0,0,,1,1,2,0,0,0");
  form->ShowPositionPage();
  EXPECT_EQ(Box("txtXReference")->text(), "1050"); // the stored X/Y
  const QByteArray before = testsupport::ReadFile(IniPath());
  // Both ways of declining must leave the file and the page as they were.
  for (const int answer : {msgbox::No, msgbox::Cancel}) {
    testsupport::Dialogs().QueueMsgBoxResult(answer);
    form->cmdButton_Click(0);
    EXPECT_EQ(testsupport::ReadFile(IniPath()), before);
    EXPECT_EQ(Box("txtXReference")->text(), "1050");
  }
  testsupport::Dialogs().QueueMsgBoxResult(msgbox::Yes);
  form->cmdButton_Click(0);
  const auto &last = testsupport::Dialogs().Questions().last();
  EXPECT_EQ(last.title, "Load Factory Default Settings");
  EXPECT_EQ(last.prompt, "Loading factory default settings will OVERWRITE any\r\n"
                         "calibrated or manually changed stage X or Y axis\r\n"
                         "position values that you have saved.\r\n\r\n"
                         "Please confirm that you want to load factory default settings.");
  EXPECT_EQ(Value("DeviceType", "AxisCalibratedXY"), "0");
  EXPECT_EQ(Box("txtXReference")->text(), "1000");
  EXPECT_EQ(Box("txtYCurrentStep")->text(), "2000 steps");
  // The stored position survives: the defaults do not overwrite the record, and the instrument is
  // not told either.
  EXPECT_EQ(Item("STAGE2"), "STAGE2,\"Stage 2\",PIPETTE,1050,2050,0,0,0,0,0,0,0,0,,1,1,2,0,0,0");
  EXPECT_TRUE(Link().Sent.isEmpty());
}

// Exercises the calculations without a form, on records loaded from the fixture's settings plus a
// second reference for STAGE2.
TEST(XYReferences, ALaterReferenceOfTheSameNameWins) {
  WriteIni();
  SetIni("Calibration_1", "Item8", "STAGE2,1111,2222,0,0,0,0,0,0,1");
  CurrentRecords records;
  LoadCurrentRecords(records);
  EXPECT_EQ(calibratexy::ReferenceXY(records, "STAGE2"), calibratexy::XY(1111, 2222));
  EXPECT_EQ(calibratexy::ReferenceXY(records, "STAGE1"), calibratexy::XY(900, 1900));
  // An unknown or empty name gives no value at all, which a caller can tell apart from a reference
  // of 0 / 0.
  EXPECT_FALSE(calibratexy::ReferenceXY(records, "STAGE4"));
  EXPECT_FALSE(calibratexy::ReferenceXY(records, ""));
  // The difference against it; a box beyond 32 bits counts as 0 steps.
  EXPECT_EQ(calibratexy::TaughtDifference(records, "STAGE2", {1121, 2212}), calibratexy::XY(10, -10));
  EXPECT_EQ(calibratexy::BoxSteps("1234 steps"), 1234);
  // Steps are whole numbers: the fraction is lost, and the word after the number is ignored.
  EXPECT_EQ(calibratexy::BoxSteps("12.5 steps"), 12);
  EXPECT_EQ(calibratexy::BoxSteps("99999999999 steps"), 0);
}

} // namespace
