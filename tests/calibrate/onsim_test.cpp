// The calibration tool on the real driver and pellion-sim: the check that
// opens a calibration, the teach tool's ejection into the head nest, the
// faults of a move (a lost reply, a line never acknowledged) and the saves.

#include "wizardonsim.h"

#include "calibrate/frmaddin.h"

#include "dialogs.h"
#include "scripteddialogs.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLineEdit>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace addintest;
using calibrate::frmAddIn;

namespace {

// Clicks through the calibration window while a real driver talks to the simulator, and judges the
// outcome by the lines sent, the dialogs raised, the settings file and the state the simulator
// saved. The scenario text given to Open sets the instrument's state or plants a fault on a chosen
// line. A typical test opens, continues past a precondition page, presses the move button and then
// the save, in that order, because later buttons depend on the earlier steps. Derived fixtures add
// the teaching and saving steps on the same driver and file.
class CalibrateOnSimTest : public WizardOnSimTest<frmAddIn> {
protected:
  // Runs before Open, so the window and driver start from the shipped settings plus these changes.
  // The module and calibration flags set here decide which start buttons a test finds enabled.
  void SetUp() override {
    UseShippedSettings();
    Set("Modules", "KVXExcluded", "0");
    Set("DeviceType", "SensorEnableRFID", "0");
    Set("DeviceType", "SerialDiluteIsCalibrated", "1");
    Set("DeviceType", "ReservoirFillIsCalibrated", "1");
    // A reply that never comes is given up after a second, not a minute.
    for (const char *key : {"Default", "Item1", "Item2"})
      Set("Timeout", key, QString(key) == "Item1" ? "HOME,1000" : QString(key) == "Item2" ? "MOVE,1000" : "1000");
  }
  QPushButton *Button(int index) { return form->cmdButton(index); }
  template <class T> T *Named(const QString &name) { return Control<T>(form->PageFrame(), name); }
  // click() runs the button's handler before it returns, so the lines taken afterwards cover the
  // whole operation. Taking them also empties the record, and the next Press reports just its own
  // lines.
  QStringList Press(int index) {
    Button(index)->click();
    return recorder->link->Take();
  }
  // Opens the precondition page of `button`, ticks its box and continues.
  QStringList Continue(int button, const QString &box, int go) {
    // The lines of this first press are dropped; callers get those sent by the continue button.
    Press(button);
    Named<QCheckBox>(box)->setChecked(true);
    return Press(go);
  }
  // isHidden() reads the group's own state, so the answer does not depend on whether the window
  // around it is shown on a screen.
  bool OnPositionPage() { return !Named<QGroupBox>("fraPosition")->isHidden(); }

  ScopedScriptedDialogs dialogs;
};

TEST_F(CalibrateOnSimTest, CheckAsksTheModeAndTheModule) {
  struct Case {
    const char *scenario;
    int button;
    const char *box;
    int go;
    bool passes;
    QString message, title;
  };
  // The refusal names what is needed, what is installed and the tool that
  // changes it, in the words every calibration tool uses.
  const auto refusal = [](const QString &needed, const QString &installed) {
    return "Please install the " + needed + "\r\n\r\nThe installed module is the " + installed +
           ". Fit the module with \"Change Pipetting Module\" in the Add-Ins menu, then try again.";
  };
  // An empty scenario reports the 96/384 module and "set mech SD" the serial-dilute one, so the
  // same calibration can be tried against either. Mode is checked before module: the LOCAL and
  // unanswered rows end with the mode message. USB passes like remote mode.
  const Case cases[] = {
      {"set mode LOCAL\n", 1, "chkContinueXY", 24, false, "Please ensure that the device is in Remote Mode", "Error"},
      // No answer at all is no mode: the check says what went unanswered.
      {"on \"STATUS MODE\" drop\n", 1, "chkContinueXY", 24, false, "The instrument did not answer STATUS MODE",
       "Error"},
      {"set mode USB\n", 1, "chkContinueXY", 24, true, "", ""},
      {"set mech SD\n", 1, "chkContinueXY", 24, false,
       refusal("96/384 Pipetting Module", "1/8/12 Channel Pipetting Module"), "Incorrect Pipetting Module Installed"},
      {"", 3, "chkContinueSDXY", 29, false,
       refusal("1/8/12 Channel Pipetting Module", "96/384 Channel Pipetting Module"),
       "Incorrect Pipetting Module Installed"},
      {"set mech SD\n", 36, "chkContinueNCSensor", 38, true, "", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.scenario);
    ASSERT_NO_FATAL_FAILURE(Open(c.scenario));
    // Prompts raised while opening are discarded, so the list below holds only what the check
    // asked.
    dialogs->Clear();
    const QStringList sent = Continue(c.button, c.box, c.go);
    // mid(0, 1) gives an empty list when nothing was sent, where first() would fail on it. Later
    // lines are not compared, because a refused mode ends the check sooner than a refused module.
    EXPECT_EQ(sent.mid(0, 1), QStringList({"STATUS MODE"}));
    EXPECT_EQ(OnPositionPage(), c.passes);
    QStringList prompts;
    for (const auto &q : dialogs->Questions())
      prompts << q.prompt;
    if (c.message.isEmpty()) {
      EXPECT_TRUE(prompts.isEmpty()) << prompts.join("|").toStdString();
      EXPECT_EQ(Status(), "");
    } else {
      // The whole list is asserted, which proves that there was exactly one prompt and makes the
      // index below valid.
      ASSERT_EQ(prompts, QStringList({c.message}));
      EXPECT_EQ(dialogs->Questions()[0].title, c.title);
    }
    // Ends this row's window, driver and simulator so that the next row can open with its own
    // scenario. SetUp is not run again, so the rows share one settings file; gtest calls TearDown
    // once more after the last row.
    form.reset();
    SimDriverTest::TearDown();
  }
}

// REV is the line that tells which module is fitted. When it is not acknowledged the module is
// unknown, so the check must neither claim a wrong module nor open the position page; the
// precondition page stays in view.
TEST_F(CalibrateOnSimTest, InstrumentGivingUpEndsTheCheckSilently) {
  ASSERT_NO_FATAL_FAILURE(Open("on \"REV\" noack\n"));
  dialogs->Clear();
  Continue(1, "chkContinueXY", 24);
  EXPECT_FALSE(OnPositionPage());
  for (const auto &q : dialogs->Questions())
    EXPECT_NE(q.title, "Incorrect Pipetting Module Installed");
  EXPECT_FALSE(Named<QFrame>("fraContinueXY")->isHidden());
}

TEST_F(CalibrateOnSimTest, TeachToolIsEjectedIntoTheNest) {
  ASSERT_NO_FATAL_FAILURE(Open("set mech SD\n"));
  // click() does nothing on a disabled button, so a missing precondition shows here and not as a
  // puzzling empty list of lines.
  ASSERT_TRUE(Button(0)->isEnabled());
  // The ejection has no precondition page: its start button runs the check at once and leads
  // straight to the position page.
  EXPECT_EQ(Press(0), QStringList({"STATUS MODE", "REV"}));
  EXPECT_EQ(dialogs->Questions().last().title, "Eject Teach Tool");
  ASSERT_TRUE(OnPositionPage());
  EXPECT_EQ(Button(6)->text(), "Eject Teach Tool");
  EXPECT_EQ(Get("HeadType", "Installed"), "14") << "the teach tool is the installed head";
  // SD_X is (143 + 13) * 80 = 12480, SD_Y is (105 + 10) * 80 = 9200 and Z is -18000 + 4900 =
  // -13100. SET_SPEED S 2500 is expected twice: once among the speeds put back by the ejection,
  // and once at the end as the single line MoveLines gives for this kind.
  const QStringList sent = Press(6);
  // The nests stand at stage 4 on the upper deck: NEST8's pair (143, 105 mm)
  // and its slot 1 (13, 10 mm) at 80 steps a millimetre; Z 4900 steps
  // (24.5 mm, the decks' difference) above the lower deck's -18000.
  const QStringList expected{"HOME ALL",         "MOVE X 15000",     "MOVE Y 12500",        "MOVE Z 0",
                             "MOVE SD_X 12480",  "MOVE SD_Y 9200",   "SET_SPEED Z 1000",    "MOVE Z -13100",
                             "MOVE S 6100", // the teach tool's eject position: its origin 4000 + 2100
                             "MOVE Z 0",         "MOVE S 0",         "SET_SPEED S 2500",    "SET_SPEED Z 4000",
                             "SET_SPEED X 6000", "SET_SPEED Y 6000", "SET_SPEED SD_X 2000", "SET_SPEED SD_Y 2000",
                             "HOME Z",           "SET_SPEED S 2500"};
  EXPECT_EQ(sent, expected);
  // Head and tip are cleared only after a complete ejection; the test below shows 14 staying when
  // it is cut short.
  EXPECT_EQ(Get("HeadType", "Installed"), "0");
  EXPECT_EQ(Get("TipType", "Installed"), "0");
  EXPECT_FALSE(Named<QGroupBox>("fraCalibrationSteps")->isHidden()) << "the start panels are back";
}

// The fault hits the line that pushes the tool off. The rest of the sequence must not be sent, and
// the settings must go on naming the teach tool, since it may still be on the head.
TEST_F(CalibrateOnSimTest, EjectionCutShortLeavesTheTeachToolInstalled) {
  ASSERT_NO_FATAL_FAILURE(Open("set mech SD\non \"MOVE S 6100\" noack\n"));
  Press(0);
  ASSERT_TRUE(OnPositionPage());
  const QStringList sent = Press(6);
  EXPECT_FALSE(sent.contains("MOVE S 0")) << sent.join("|").toStdString();
  EXPECT_EQ(Get("HeadType", "Installed"), "14");
  EXPECT_TRUE(Named<QGroupBox>("fraCalibrationSteps")->isHidden()) << "the ejection page stays";
}

// "#1 drop" loses the reply to the first matching line only. The driver waits out the short
// timeout from SetUp, sends the line again and carries on, so the operator sees no error and the
// jog buttons come on as after a normal move.
TEST_F(CalibrateOnSimTest, ReplyLostOnceIsAskedAgainAndTheMoveCompletes) {
  ASSERT_NO_FATAL_FAILURE(Open("on \"MOVE Y *\" #1 drop\n"));
  Continue(1, "chkContinueXY", 24);
  ASSERT_TRUE(OnPositionPage());
  const QStringList sent = Press(6);
  EXPECT_EQ(sent.count("MOVE Y 12500"), 2) << sent.join("|").toStdString();
  EXPECT_EQ(sent.last(), "MOVE Y 12500");
  EXPECT_TRUE(Button(13)->isEnabled());
  EXPECT_EQ(Status(), "");
}

// Unlike a lost reply, a missing acknowledgement ends the move: Y is not sent after X failed. The
// jog buttons stay off because the position is not known to be reached, while the move button
// stays on for another try.
TEST_F(CalibrateOnSimTest, LineNeverAcknowledgedAbortsTheMove) {
  ASSERT_NO_FATAL_FAILURE(Open("on \"MOVE X *\" noack\n"));
  Continue(1, "chkContinueXY", 24);
  ASSERT_TRUE(OnPositionPage());
  const QStringList sent = Press(6);
  EXPECT_FALSE(sent.contains("MOVE Y 12500")) << sent.join("|").toStdString();
  EXPECT_FALSE(Button(13)->isEnabled()) << "jog controls stay off";
  EXPECT_TRUE(Button(6)->isEnabled());
  EXPECT_FALSE(Status().isEmpty()) << "the status is kept";
}

// The stage XY save after a move to the plate and a jog.
class StageXYSaveOnSimTest : public CalibrateOnSimTest {
protected:
  // Returns void because gtest's ASSERT macros need it. They leave just this function, so callers
  // wrap the call in ASSERT_NO_FATAL_FAILURE to stop as well.
  void Teach(const char *scenario) {
    ASSERT_NO_FATAL_FAILURE(Open(scenario));
    Continue(1, "chkContinueXY", 24);
    ASSERT_TRUE(OnPositionPage());
    Press(6);
    // Writing the box stands in for jogging: the save takes its value from this text. 2010 is 10
    // steps beyond the shipped 2000.
    Named<QLineEdit>("txtXCurrentStep")->setText("2010 steps");
    ASSERT_TRUE(Button(16)->isEnabled());
  }
  // Reads what the simulator made permanent, not what it was merely sent; "<missing>" marks a key
  // that was not saved.
  QString Saved(const QString &key) {
    return IniHelper().ReadValue("SavedCalibration", key, sim.StatePath(), "<missing>");
  }
};

TEST_F(StageXYSaveOnSimTest, InstrumentKeepsTheNewPositions) {
  ASSERT_NO_FATAL_FAILURE(Teach(""));
  const QStringList sent = Press(16);
  EXPECT_EQ(sent.first(), "SET_CALIBRATION STAGE1_X 2010");
  EXPECT_TRUE(sent.contains("SET_CALIBRATION SAVE"));
  EXPECT_EQ(sent.last(), "HOME Z");
  // Teaching one location corrects others too: stage 1 and stage 2 both end at 2010. The settings
  // file follows the instrument, with Y still at 12500.
  EXPECT_EQ(Saved("STAGE1_X"), "2010");
  EXPECT_EQ(Saved("STAGE2_X"), "2010");
  EXPECT_EQ(Saved("AXISCALIBRATEDXY"), "ON");
  EXPECT_TRUE(Get("Position_1", "Item2").startsWith("STAGE2,\"Stage 2\",PIPETTE,2010,12500,"));
}

TEST_F(StageXYSaveOnSimTest, ALineWhoseReplyIsLostOnceIsSentAgain) {
  ASSERT_NO_FATAL_FAILURE(Teach("on \"SET_CALIBRATION STAGE3_X *\" #1 drop\n"));
  const QStringList sent = Press(16);
  // The blank after the key keeps the pattern from counting longer keys that begin the same way.
  EXPECT_EQ(sent.filter(QRegularExpression("^SET_CALIBRATION STAGE3_X ")).size(), 2) << sent.join("|").toStdString();
  EXPECT_TRUE(sent.contains("SET_CALIBRATION SAVE"));
  EXPECT_EQ(Saved("STAGE2_X"), "2010");
  EXPECT_TRUE(Get("Position_1", "Item2").startsWith("STAGE2,\"Stage 2\",PIPETTE,2010,12500,"));
}

TEST_F(StageXYSaveOnSimTest, LineNeverAcknowledgedLeavesTheFileAsItWas) {
  ASSERT_NO_FATAL_FAILURE(Teach("on \"SET_CALIBRATION STAGE3_X *\" noack\n"));
  // Read after teaching, so changes made by opening and moving do not count; the save itself must
  // leave every byte alone.
  const QByteArray before = testsupport::ReadFile(ini);
  const QStringList sent = Press(16);
  EXPECT_FALSE(sent.contains("SET_CALIBRATION SAVE"));
  EXPECT_EQ(testsupport::ReadFile(ini), before);
  EXPECT_EQ(Status(), "Aborted");
  // STAGE1_X was sent and accepted before the fault, but values become permanent with SAVE, which
  // was not reached.
  EXPECT_EQ(Saved("STAGE1_X"), "<missing>") << "nothing was made permanent";
  EXPECT_TRUE(OnPositionPage());
}

// The Z, serial-dilute, nest and syringe saves on pellion-sim: each page
// opened, moved to its location and taught as an operator would.
class SaveOnSimTest : public StageXYSaveOnSimTest {
protected:
  // start, box and go are the arguments of Continue, save is the button that stores the result,
  // and taught lists the boxes to fill in with their texts.
  struct Page {
    const char *name;
    int start;
    const char *box;
    int go;
    int save;
    QList<std::pair<QString, QString>> taught;
    const char *scenario; // the module the instrument reports
  };
  // The syringe page must stay last: the settling test picks it with last().
  static QList<Page> Pages() {
    return {
        // The serial-dilute teach tool on the plate at 31100 steps: 10 short.
        {"Z axis", 2, "chkContinueZ", 31, 9, {{"txtZCurrentStep", "-28690 steps"}}, "set mech SD\n"},
        {"serial-dilute XY",
         3,
         "chkContinueSDXY",
         29,
         17,
         {{"txtSDXCurrentStep", "11250 steps"}, {"txtSDYCurrentStep", "1190 steps"}},
         "set mech SD\n"},
        {"head nests",
         4,
         "chkContinueSDNest",
         33,
         17,
         {{"txtSDXCurrentStep", "1040 steps"}, {"txtSDYCurrentStep", "5590 steps"}},
         "set mech SD\n"},
        {"syringe axis", 5, "chkContinueSDSyringe", 34, 23, {{"txtSyringeCurrentStep", "2350"}}, "set mech SD\n"},
    };
  }
  void TeachOn(const Page &page, const QString &fault) {
    // The fault is appended to the module line, so a page keeps its module whatever fault is
    // added.
    ASSERT_NO_FATAL_FAILURE(Open((QString(page.scenario) + fault).toLatin1().constData()));
    Continue(page.start, page.box, page.go);
    ASSERT_TRUE(OnPositionPage());
    Press(6);
    for (const auto &[name, text] : page.taught)
      Named<QLineEdit>(name)->setText(text);
    ASSERT_TRUE(Button(page.save)->isEnabled());
    // Replaces the tool's waits with nothing, so the saves run without their settling pauses.
    form->SetLineWait([](double) {});
    // Status and prompts from the move are cleared, so later checks see just what the save
    // produced.
    host.Status.clear();
    dialogs->Clear();
  }
  // Window first, then driver, then simulator, so that nothing still in use is taken away. SetUp
  // writes the shipped settings afresh, and the next page does not inherit what the last one
  // saved. It also leaves the fixture ready for gtest's closing TearDown.
  void Next() {
    form.reset();
    recorder->real.reset();
    SimDriverTest::TearDown();
    SetUp();
  }
};

TEST_F(SaveOnSimTest, InstrumentKeepsWhatEachSaveSent) {
  for (const Page &page : Pages()) {
    SCOPED_TRACE(page.name);
    ASSERT_NO_FATAL_FAILURE(TeachOn(page, ""));
    const QStringList sent = Press(page.save);
    // Has to be an ASSERT: without SAVE, indexOf below would give -1 and mid() would return the
    // whole list.
    ASSERT_TRUE(sent.contains("SET_CALIBRATION SAVE")) << sent.join("|").toStdString();
    EXPECT_EQ(sent.last(), "HOME Z");
    EXPECT_TRUE(Named<QGroupBox>("fraCalibrationSteps")->isVisibleTo(form->PageFrame())) << "back at the start";
    // Every value sent before SAVE is the one the instrument made permanent.
    QMap<QString, QString> values;
    for (const QString &line : sent.mid(0, sent.indexOf("SET_CALIBRATION SAVE")))
      if (line.startsWith("SET_CALIBRATION ") && !line.endsWith(" ERASE"))
        values[line.section(' ', 1, 1).toUpper()] = line.section(' ', 2);
    // Guards against an empty map, with which the loop below would pass without checking anything.
    ASSERT_FALSE(values.isEmpty());
    for (auto it = values.cbegin(); it != values.cend(); ++it)
      EXPECT_EQ(Saved(it.key()), it.value()) << it.key().toStdString();
    Next();
  }
}

TEST_F(SaveOnSimTest, ALineWhoseReplyIsLostOnceIsSentAgain) {
  for (const Page &page : Pages()) {
    SCOPED_TRACE(page.name);
    ASSERT_NO_FATAL_FAILURE(TeachOn(page, "on \"SET_CALIBRATION AxisCalibrated*\" #1 drop\n"));
    const QStringList sent = Press(page.save);
    // Two matches mean one line and its single repeat, so this also shows that a save sends one
    // such flag.
    EXPECT_EQ(sent.filter(QRegularExpression("^SET_CALIBRATION AxisCalibrated")).size(), 2)
        << sent.join("|").toStdString();
    EXPECT_TRUE(sent.contains("SET_CALIBRATION SAVE"));
    EXPECT_EQ(sent.last(), "HOME Z");
    Next();
  }
}

// The flag goes out before SAVE, so a fault on it must stop the save while the instrument has kept
// nothing; the settings file must then stay unchanged too, or the two would disagree.
TEST_F(SaveOnSimTest, LineNeverAcknowledgedLeavesTheFileAsItWas) {
  for (const Page &page : Pages()) {
    SCOPED_TRACE(page.name);
    ASSERT_NO_FATAL_FAILURE(TeachOn(page, "on \"SET_CALIBRATION AxisCalibrated*\" noack\n"));
    const QByteArray before = testsupport::ReadFile(ini);
    const QStringList sent = Press(page.save);
    EXPECT_FALSE(sent.contains("SET_CALIBRATION SAVE"));
    EXPECT_EQ(testsupport::ReadFile(ini), before);
    // The status was cleared in TeachOn and still reads empty, so these saves differ from stage
    // XY, which leaves "Aborted".
    EXPECT_EQ(Status(), "");
    EXPECT_TRUE(OnPositionPage());
    Next();
  }
}

TEST_F(SaveOnSimTest, SyringeIsGivenTimeToSettleBeforeTheQuestion) {
  const Page page = Pages().last();
  ASSERT_NO_FATAL_FAILURE(TeachOn(page, ""));
  // An empty function undoes the do-nothing wait that TeachOn installed, so real time passes in
  // this test.
  form->SetLineWait({}); // the tool's own wait
  QElapsedTimer clock;
  clock.start();
  QList<qint64> at;
  // Notes the time just before each line goes out, which gives the pause between two lines
  // whatever the simulator's reply takes to process.
  recorder->link->BeforeSend = [&](const QString &) { at << clock.elapsed(); };
  // Answering No ends the save after the syringe has moved, so HOME S and MOVE S 2350 are the only
  // lines sent and no calibration value follows.
  dialogs->QueueMsgBoxResult(msgbox::No);
  EXPECT_EQ(Press(page.save), QStringList({"HOME S", "MOVE S 2350"}));
  ASSERT_EQ(at.size(), 2);
  // The pause is measured between HOME S and MOVE S and must last at least two seconds; only a
  // lower bound is checked, so a slow machine does not fail the test.
  EXPECT_GE(at[1] - at[0], 2000);
  EXPECT_EQ(Saved("AXISCALIBRATEDS"), "<missing>");
}

} // namespace
