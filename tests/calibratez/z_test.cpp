// The Z-axis calibration tool on a recording link: the first page, the
// teach tool that fits the module, the moves and jogs, the measured
// correction and what goes to the instrument.

#include "../addins/addinhelpers.h"
#include "../addins/wizardonsim.h"

#include "addinshell.h"
#include "calibratez/frmaddin.h"
#include "calibrationfixture.h"
#include "driverdoubles.h"
#include "recordinghost.h"
#include "recordreaders.h"
#include "scripteddialogs.h"
#include "zaxis.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

using addintest::IniPath;
using addintest::Value;
using calibratez::frmAddIn;
using calibrationfixture::CalibrationFormTest;
using calibrationfixture::DeviceTypeIni;

namespace {

// A microtiter module (Z 0.005 mm a step) and the serial-dilute one, both
// teach tools, and stage position 2 with its reference. The heights put the
// plate's surface at 18000 steps under the 96/384 teach tool.
const QByteArray kIni = DeviceTypeIni(false, "AxisCalibratedZ") + R"([CageType]
Installed=1
Item1="96/384 Channel Pipetting Module",MICROTITER,0,0,1,1800,0,2400,2600,50,-3200
Item2="1/8/12 Channel Pipetting Module",SERIALDILUTE,1,0,0,1500,0,2100,2300,50,-2800
Item3="Other Module",OTHER,0

[Device_Type1_Cage1]
Axis1="X",0.01,50,8000,6000,-100,30500,29800,1,1,1,1,1,1,0
Axis2="Y",0.01,50,8000,6000,-100,24500,23800,1,1,-1,1,1,1,0
Axis3="Z",0.005,50,6000,4000,100,-24000,-22000,1,1,1,1,-1,1,-500

[Device_Type1_Cage2]
Axis1="X",0.01,50,8000,6000,-100,30500,29800,1,1,1,1,1,1,0
Axis2="Y",0.02,50,8000,6000,-100,24500,23800,1,1,1,1,1,1,0
Axis3="Z",0.005,50,6000,4000,100,-24000,-22000,1,1,1,1,-1,1,-500
Axis5="SDX",0.01,20,3000,2000,0,30000,30000,-1,1,1,1,1,1,5
Axis6="SDY",0.01,20,3000,2000,0,30000,30000,1,1,-1,1,1,1,5

[Device_Type1_Cage3]
Axis1="Z",0.005,50,6000,4000,100,-24000,-22000,1,1,1,1,-1,1,-500

[Z_Calibration]
MountHeight=150
StageHeightLower=20
HeadDepth_TeachTool_96_384=40
HeadDepth_TeachTool_1Ch=50
CalibrationPlateDepth=10
DeltaZ=7
DeltaZTolerance=1000

[HeadType]
Installed=1
Item1="96 Channel Head",MICROTITER,5,300,10,96,80,0,0,0,0,0,1000,3,0,0,96_CH,1,"H96",0,0
Item2="1 Channel Teach Tool",CALIBRATE,0,0,0,1,0,0,0,0,3100,0,1000,0,0,0,1_CH_SHORT,1,"PTT1",0,0
Item3="96/384 Teach Tool",CALIBRATE,0,0,0,96,0,0,0,0,0,0,1000,0,0,0,NONE,1,"PTT96",0,0

[TipType]
Installed=1
Item1="300 uL Tips",MICROTITER,5,300,0,0,0,0,0,-9000,51.5,0,1,0,0,0,0,0,"",59,0,0,0

[Position_1]
Item1=STAGE1,"Stage 1",PIPETTE,2000,3000,0,0,0,0,0,0,0,0,,1,1,0,0,0,0
Item2=STAGE2,"Stage 2",PIPETTE,14000,3000,0,0,0,0,0,0,0,0,,1,1,0,0,0,0

[Calibration_1]
Item1=STAGE2,14000,3000,1100,900,1300,1000,1200,800,0

)";

// Opens the tool on the ini text above with a recording link, so a test can compare the exact
// lines sent, the status texts and the questions asked. Several tests run a table of cases and
// call SetUp and TearDown once for each row.
class ZTest : public CalibrationFormTest<frmAddIn> {
protected:
  ZTest() : CalibrationFormTest(kIni) {}

  // Clearing the cache makes the next read come from the changed file; without it the tool could
  // go on using the old value.
  void Set(const QString &section, const QString &key, const QString &value) {
    IniHelper().WriteValue(section, key, IniPath(), value);
    IniHelper::ClearCache();
  }
  // Looked up by name on each call; a pointer kept from one table row should not be used in the
  // next, after TearDown and SetUp.
  QLineEdit *ZBox() { return form->Frame()->findChild<QLineEdit *>("txtZCurrentStep"); }
  QCheckBox *Confirmed() { return form->Frame()->findChild<QCheckBox *>("chkToolInstalled"); }
  // Takes a test past the first page and then discards the REV line and the status texts that this
  // produced, so that later expectations see only what the test itself causes. The assertion
  // leaves only this helper, not the test that called it.
  void OpenCalibrationPage() {
    Confirmed()->click();
    form->cmdButton_Click(8);
    ASSERT_TRUE(Visible("fraZAxis"));
    Link().Take();
    host.Status.clear();
  }
};

// The tick box alone decides whether Continue works, in both directions: unticking it disables the
// button again.
TEST_F(ZTest, TheFirstPageWaitsForTheConfirmation) {
  EXPECT_EQ(form->windowTitle(), "Calibrate Z Axis");
  EXPECT_EQ(form->HelpContextID(), 9014);
  EXPECT_TRUE(Visible("fraInitial"));
  EXPECT_FALSE(Visible("fraPosition"));
  // The doubled ampersand is how Qt writes a literal one; a single one would mark a shortcut key.
  EXPECT_EQ(Confirmed()->text(), "Teach Tool && Calibration Plate installed, other stage locations are empty");
  EXPECT_FALSE(form->Button(8)->isEnabled());
  // Calls the handler directly, because a click on a disabled button would never reach it. This
  // shows that the handler checks the confirmation itself.
  form->cmdButton_Click(8); // not confirmed: nothing happens
  EXPECT_TRUE(Link().Sent.isEmpty());
  Confirmed()->click();
  EXPECT_TRUE(form->Button(8)->isEnabled());
  Confirmed()->click();
  EXPECT_FALSE(form->Button(8)->isEnabled());
}

// The caption has to be available from the connect object alone, with no form opened first.
TEST(ZShell, CaptionBeforeTheFormIsShown) {
  AddInConnect<frmAddIn> connect;
  EXPECT_EQ(connect.Caption(), "Calibrate Z Axis");
}

// Continue picks the head from the HeadType list by the kind of module. Module 1 is the microtiter
// one and gets Item3, the teach tool with NONE in its nest field; module 2 is the serial-dilute
// one and gets Item2, the one with 1_CH_SHORT.
TEST_F(ZTest, ContinueFitsTheTeachToolOfTheModule) {
  const struct {
    const char *cage, *head;
  } rows[] = {{"1", "3"}, {"2", "2"}}; // microtiter: NONE; serial-dilute: 1_CH_SHORT
  for (const auto &row : rows) {
    SCOPED_TRACE(row.cage);
    // GoogleTest has already run SetUp once before the body and runs TearDown once more after it,
    // so both must tolerate being called again.
    SetUp();
    Set("CageType", "Installed", row.cage);
    // Starts with tips installed, so that the 0 expected below is a change made by Continue.
    Set("TipType", "Installed", "1");
    Confirmed()->click();
    form->cmdButton_Click(8);
    EXPECT_EQ(Link().Take(), QStringList({"REV"}));
    EXPECT_TRUE(testsupport::Dialogs().Questions().isEmpty());
    EXPECT_FALSE(Visible("fraInitial"));
    EXPECT_TRUE(Visible("fraPosition"));
    EXPECT_TRUE(Visible("fraZAxis"));
    EXPECT_EQ(Value("HeadType", "Installed"), row.head);
    EXPECT_EQ(Value("TipType", "Installed"), "0");
    EXPECT_EQ(form->Frame()->findChild<QLabel *>("lblPosition")->text(), "Stage 2");
    EXPECT_TRUE(form->Button(2)->isEnabled());
    EXPECT_TRUE(form->Button(1)->isEnabled());
    // The jog arrows stay disabled until Move to Position has brought the tool to a known place.
    EXPECT_FALSE(form->Button(6)->isEnabled());
    // Fitting the teach tool is stored at once and does not count as an unsaved calibration.
    EXPECT_FALSE(host.changed);
    TearDown();
  }
}

// A module without a teach tool of its own: the operator is told which
// modules fit and the tool that fits one; the page and the head stay.
TEST_F(ZTest, ContinueOnAModuleWithoutATeachToolNamesTheModulesToFit) {
  // Module 3 is of type OTHER, for which Continue knows no teach tool.
  Set("CageType", "Installed", "3");
  Set("TipType", "Installed", "1");
  Confirmed()->click();
  form->cmdButton_Click(8);
  EXPECT_EQ(Link().Take(), QStringList({"REV"}));
  const auto &told = testsupport::Dialogs().Questions();
  ASSERT_EQ(told.size(), 1);
  EXPECT_EQ(told[0].title, "Incorrect Pipetting Module Installed");
  EXPECT_EQ(told[0].prompt, "Please install the 96/384 Pipetting Module or the 1/8/12 Channel Pipetting "
                            "Module\r\n\r\nThe installed module is the Other Module. Fit the module with "
                            "\"Change Pipetting Module\" in the Add-Ins menu, then try again.");
  // The mask compares only the low byte, which holds the buttons and the icon; higher style flags
  // may differ.
  EXPECT_EQ(told[0].style & 0xFF, msgbox::OKOnly + msgbox::Information);
  EXPECT_TRUE(Visible("fraInitial"));
  // The refusal came before the page loaded anything: it still shows the
  // location it was built with.
  EXPECT_EQ(form->Frame()->findChild<QLabel *>("lblPosition")->text(), "Stage 1");
  EXPECT_FALSE(Visible("fraZAxis"));
  // Head and tips keep their values because the refusal comes before Continue writes either of
  // them.
  EXPECT_EQ(Value("HeadType", "Installed"), "1");
  EXPECT_EQ(Value("TipType", "Installed"), "1");
}

TEST_F(ZTest, AnUnansweredInstrumentStillShowsThePage) {
  // The link goes into abort as the first line is sent, so REV is recorded but gets no useful
  // answer.
  Link().BeforeSend = [this](const QString &) { Link().setAbort(true); };
  Confirmed()->click();
  form->cmdButton_Click(8);
  EXPECT_EQ(Link().Take(), QStringList({"REV"}));
  EXPECT_TRUE(Visible("fraZAxis"));
  // Continue's own steps still fit the teach tool and show stage 2.
  EXPECT_EQ(Value("HeadType", "Installed"), "3");
  EXPECT_EQ(form->Frame()->findChild<QLabel *>("lblPosition")->text(), "Stage 2");
  EXPECT_TRUE(form->Button(2)->isEnabled());
}

// The tool stops 5 mm beside the reference in Y, on the side given by the third direction field of
// the axis. Module 1 has -1 and 0.01 mm a step: 3000 - 500 = 2500. Module 2 has 1 and 0.02 mm a
// step: 3000 + 250 = 3250. The serial-dilute moves take the last pair of the reference, 1200 and
// 800.
TEST_F(ZTest, MoveToPositionStopsBesideTheReferencePoint) {
  const struct {
    const char *cage;
    QStringList lines;
  } rows[] = {
      // Y 5 mm along Direction3 at 0.01 mm a step.
      {"1", {"HOME ALL", "MOVE Z 0", "MOVE X 14000", "MOVE Y 2500"}},
      // At 0.02 mm a step, with the reference's 12-channel pair.
      {"2", {"HOME ALL", "MOVE Z 0", "MOVE X 14000", "MOVE Y 3250", "MOVE SD_X 1200", "MOVE SD_Y 800"}},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.cage);
    SetUp();
    Set("CageType", "Installed", row.cage);
    OpenCalibrationPage();
    // A stale reading is put in the box first, so that the 0 expected after the move proves that
    // homing resets it.
    ZBox()->setText("-1500 steps");
    form->Button(2)->click();
    EXPECT_EQ(Link().Take(), row.lines);
    EXPECT_EQ(ZBox()->text(), "0 steps"); // homed; nothing read back
    EXPECT_TRUE(form->Homed());
    EXPECT_TRUE(form->Button(6)->isEnabled());
    EXPECT_EQ(host.Status, QStringList({"Homing all axes", "", "Moving to this position", ""}));
    // After a jog the next move homes again.
    form->Button(9)->click();
    // Discards the line of the jog; the full list expected next, with HOME ALL in front, must come
    // from the second move alone.
    Link().Take();
    form->Button(2)->click();
    EXPECT_EQ(Link().Take(), row.lines);
    TearDown();
  }
}

// Which arrow lowers Z depends on the direction fields of the axis; with this ini it is button 6.
// Each jog is checked against the axis limits, 100 and -24000, before anything is sent.
TEST_F(ZTest, JogsMoveZOnly) {
  OpenCalibrationPage();
  form->Button(1)->click(); // Home All: the arrows wait for a move
  EXPECT_EQ(Link().Take(), QStringList({"HOME ALL", "MOVE Z 0"}));
  EXPECT_FALSE(form->Button(6)->isEnabled());
  form->Button(2)->click();
  Link().Take();
  form->Frame()->findChild<QComboBox *>("cboZStep")->setCurrentIndex(3); // 100 mm: 20000 steps
  form->Button(9)->click();                                              // Direction6 +1: beyond the near limit of 100
  // The target would be 0 + 20000, past the limit of 100, so no line goes out and the box keeps
  // its value.
  EXPECT_TRUE(Link().Take().isEmpty());
  EXPECT_EQ(host.Status.last(), "Movement beyond maximum allowed for this axis");
  EXPECT_EQ(ZBox()->text(), "0 steps");
  EXPECT_TRUE(host.changed);
  form->Button(6)->click(); // Direction5 -1: down onto the plate
  // From 0 the same step downwards gives -20000, which is still inside -24000.
  EXPECT_EQ(Link().Take(), QStringList({"MOVE Z -20000"}));
  EXPECT_EQ(ZBox()->text(), "-20000 steps");
  // These indexes are the X and Y arrows in the stage XY tool; this form must not have them.
  for (int index : {12, 13, 14, 15})
    EXPECT_FALSE(form->Button(index)) << index;
}

// The correction is the size of the box plus the plate depth, less the reference, all in steps of
// 0.005 mm. The reference is (150 - 40 - 20) / 0.005 = 18000 and the plate 10 / 0.005 = 2000, so a
// box of -16050 gives 16050 + 2000 - 18000 = 50. With -15000 the result is -1000, which still
// passes because the limit itself is allowed. With -14990 it is -1010 and is refused. Module 3 has
// a reference of 0, hence 18050, and needs the wider tolerance of its row.
TEST_F(ZTest, TheMeasuredCorrection) {
  struct Row {
    const char *what;
    QString box;
    QString cage;
    QString tolerance;
    QString deltaZ; // written and sent; empty: refused
  } rows[] = {
      {"50 steps low", "-16050 steps", "1", "1000", "50"},
      {"a positive box counts as its size", "16050 steps", "1", "1000", "50"},
      {"exactly the tolerance", "-15000 steps", "1", "1000", "-1000"},
      {"beyond the tolerance", "-14990 steps", "1", "1000", {}},
      {"another module measures from 0", "-16050 steps", "3", "20000", "18050"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    SetUp();
    // Set before the page opens, so that the tool works with this row's tolerance.
    Set("Z_Calibration", "DeltaZTolerance", row.tolerance);
    OpenCalibrationPage();
    if (row.cage != "1") {
      // A module without a teach tool is refused at Continue; one changed
      // under the open page is read again by the next move.
      Set("CageType", "Installed", row.cage);
      // This move makes the tool read the changed module. It also resets the box, so the row's
      // reading can only be entered after it.
      form->Button(2)->click();
      Link().Take();
      // The status list is compared as a whole further down, so the texts of the extra move have
      // to go.
      host.Status.clear();
    }
    ZBox()->setText(row.box);
    // Set by hand, because writing into the box is not a jog and the test needs an unsaved change
    // for the save to clear or keep.
    host.changed = true;
    Save();
    const auto &asked = testsupport::Dialogs().Questions();
    ASSERT_GE(asked.size(), 1u);
    EXPECT_EQ(asked[0].title, "Save Z Axis Position");
    EXPECT_TRUE(asked[0].prompt.startsWith("The current Z axis position will be used to calculate the difference"));
    if (row.deltaZ.isEmpty()) {
      // The confirmation comes first and the refusal second. The figures in its text belong to
      // this row: 1010 steps are 5.05 mm and the tolerance of 1000 steps is 5.00 mm.
      ASSERT_EQ(asked.size(), 2u);
      EXPECT_EQ(asked[1].title, "Calibrate Z axis");
      EXPECT_EQ(asked[1].prompt, "Error: The Z Axis calibration measurement (5.05mm) \r\n"
                                 "is outside the recommended tolerance (5.00mm)");
      // 7 is the value the fixture started with, so the refused measurement has not replaced it.
      EXPECT_EQ(Value("Z_Calibration", "DeltaZ"), "7");
      EXPECT_EQ(Value("DeviceType", "AxisCalibratedZ"), "0");
      EXPECT_TRUE(Link().Sent.isEmpty());
      // The refusal takes back the status that said the values were being saved.
      EXPECT_EQ(host.Status.mid(host.Status.size() - 2), QStringList({"Saving values...", ""}));
      // The measurement is still unsaved after a refusal, so the host must go on treating the page
      // as changed.
      EXPECT_TRUE(host.changed);
    } else {
      EXPECT_EQ(Value("Z_Calibration", "DeltaZ"), row.deltaZ);
      EXPECT_EQ(Value("DeviceType", "AxisCalibratedZ"), "1");
      // The value sent is the same as the one stored, so that instrument and file agree.
      EXPECT_TRUE(Link().Take().contains("SET_CALIBRATION Delta_Z " + row.deltaZ));
      EXPECT_EQ(host.Status, QStringList({"Saving values...", "Updating the Pellion's memory...", ""}));
      EXPECT_FALSE(host.changed);
    }
    TearDown();
  }
}

// An empty box counts as zero. In both cases the tool gives its message in place of the
// confirmation and leaves the file alone.
TEST_F(ZTest, ZeroStepsIsNothingToSave) {
  OpenCalibrationPage();
  for (const QString box : {"0 steps", ""}) {
    // Drops the question of the previous round, so that the count below is exactly one.
    testsupport::Dialogs().Clear();
    ZBox()->setText(box);
    // Comparing the whole file byte by byte also catches a write to some other key.
    const QByteArray before = testsupport::ReadFile(IniPath());
    form->cmdButton_Click(4);
    ASSERT_EQ(testsupport::Dialogs().Questions().size(), 1u);
    EXPECT_EQ(testsupport::Dialogs().Questions()[0].prompt, "Nothing to save");
    EXPECT_EQ(testsupport::Dialogs().Questions()[0].title, "Save Z Axis Position");
    EXPECT_EQ(testsupport::ReadFile(IniPath()), before);
  }
}

// Three saves of the same reading on one open page. The first is cancelled and changes nothing,
// the second only stores because uploading is switched off, and the third stores but its upload
// breaks off.
TEST_F(ZTest, CancelAndUploadOffAndAnUnfinishedUpload) {
  OpenCalibrationPage();
  const QByteArray before = testsupport::ReadFile(IniPath());
  ZBox()->setText("-16050 steps");
  host.changed = true;
  Save(msgbox::Cancel);
  EXPECT_EQ(testsupport::ReadFile(IniPath()), before);
  EXPECT_TRUE(Link().Sent.isEmpty());

  // With this flag at 0 a save that reaches Pellion.ini is complete, so the changed mark is
  // cleared although nothing was sent.
  Set("DeviceType", "UploadCalibrationData", "0");
  Save();
  EXPECT_EQ(Value("Z_Calibration", "DeltaZ"), "50");
  EXPECT_TRUE(Link().Sent.isEmpty());
  EXPECT_EQ(host.Status.last(), "");
  EXPECT_FALSE(host.changed);

  Set("DeviceType", "UploadCalibrationData", "1");
  Link().BeforeSend = [this](const QString &line) {
    // Decided anew before each line, so only the StageHeightUpper command fails and the lines
    // before it go through.
    Link().Succeeds = !line.startsWith("SET_CALIBRATION StageHeightUpper");
  };
  // The save before this one cleared the mark; it is set again to see whether a broken upload
  // leaves it alone.
  host.changed = true;
  Save();
  // The tool stops at the failed line, so SAVE is not sent after an incomplete set of values.
  EXPECT_FALSE(Link().Take().contains("SET_CALIBRATION SAVE"));
  EXPECT_TRUE(host.Status.last().startsWith("Upload to Pellion not completed: SET_CALIBRATION StageHeightUpper "))
      << host.Status.last().toStdString();
  // The file already holds the correction, but the instrument does not, so the save still counts
  // as unfinished.
  EXPECT_TRUE(host.changed);
}

// The host's OK saves what is not saved yet: after a completed save it only
// closes; after a jog or an upload that stopped it asks again.
TEST_F(ZTest, OKAfterACompletedSaveDoesNotAskAgain) {
  OpenCalibrationPage();
  // The shared helper gets a step that completes a save, the title of the question to look for,
  // and the named steps that each leave something unsaved again.
  calibrationfixture::ExpectOKSavesOnlyWhatIsUnsaved(*form, host, Link(),
                                                     [this] {
                                                       ZBox()->setText("-16050 steps");
                                                       host.changed = true;
                                                       Save();
                                                       EXPECT_EQ(Value("Z_Calibration", "DeltaZ"), "50");
                                                     },
                                                     "Save Z Axis Position",
                                                     {{"a jog",
                                                       [this] {
                                                         // The move has to come first, because the arrow is
                                                         // disabled until the tool has been moved to the
                                                         // position.
                                                         form->Button(2)->click();
                                                         form->Button(6)->click(); // a jog down
                                                       }},
                                                      {"an upload that stopped", [this] {
                                                         // Here every line fails, so the upload stops at its
                                                         // first one.
                                                         Link().Succeeds = false;
                                                         Save();
                                                         // Restored so that the failure does not reach the
                                                         // lines sent after this step.
                                                         Link().Succeeds = true;
                                                       }}});
}

TEST_F(ZTest, ACorrectionPellionIniCannotHoldIsNotSent) {
  OpenCalibrationPage();
  ZBox()->setText("-500 steps"); // within the tolerance whatever the heights read
  host.changed = true;
  // Writes are blocked only once the page is open, because Continue itself has to store the teach
  // tool in Pellion.ini.
  addintest::BlockWrites();
  Save();
  const auto &asked = testsupport::Dialogs().Questions();
  // The confirmation and then the error; the save ends there.
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_TRUE(asked[1].prompt.startsWith("The Z axis calibration could not be saved: "))
      << asked[1].prompt.toStdString();
  // Storing comes before sending, so a failed write keeps the instrument from receiving a value
  // that the file lacks.
  EXPECT_TRUE(Link().Sent.isEmpty());
  EXPECT_TRUE(host.changed);
}

// During a run the tool may not send anything, whether to home, move, jog or upload. Storing the
// correction in Pellion.ini needs no instrument and still takes place.
TEST_F(ZTest, NothingMovesWhileARunExecutes) {
  OpenCalibrationPage();
  addintest::BusyHost running;
  // The busy host takes over only now, because opening the page sends a line of its own.
  form->setFormParent(&running);
  for (int index : {1, 2, 6, 9}) {
    // An answer is ready for each press, so a message shown by the tool is met with OK.
    testsupport::Dialogs().QueueMsgBoxResult(msgbox::OK);
    form->cmdButton_Click(index);
  }
  EXPECT_TRUE(Link().Sent.isEmpty());
  ZBox()->setText("-16050 steps");
  testsupport::Dialogs().QueueMsgBoxResult(msgbox::OK);
  testsupport::Dialogs().QueueMsgBoxResult(msgbox::OK);
  form->cmdButton_Click(4);
  EXPECT_TRUE(Link().Sent.isEmpty());
  // Only the upload is held back; the measured correction is kept in the file.
  EXPECT_EQ(Value("Z_Calibration", "DeltaZ"), "50");
  // The status goes to the new parent, not to the fixture's host.
  EXPECT_EQ(running.Status.last(), "Upload to Pellion not completed: a run is executing");
}

// The Z tool's text from the fixture with every group, against its block of
// the calibration tools' golden texts.
QString GoldenBlock(const QString &name) {
  const QString golden = QString::fromLatin1(
      testsupport::ReadFile(testsupport::Fixture(QStringLiteral("records/calibrationtools.golden"))));
  // Skips the heading: the name plus its two brackets and the line break, so 6 + 3 = 9 characters
  // for "Z axis". The name must be present in the file.
  const qsizetype start = golden.indexOf("[" + name + "]\n") + name.size() + 3;
  // The block ends before the next line that starts with a bracket; the + 1 below keeps its last
  // line break. For the last block there is no such line, and -1 makes mid run to the end.
  const qsizetype end = golden.indexOf("\n[", start);
  return golden.mid(start, end < 0 ? -1 : end - start + 1);
}

// Works on the text alone: UploadText builds it from the records, so neither form nor link is
// needed. The order of the lines matters as much as their values, which is why the whole text is
// compared.
TEST(ZUpload, EveryGroupInItsOrder) {
  testsupport::CopyFixture(QStringLiteral("config/Calibration.ini"), QStringLiteral("Pellion.ini"));
  IniHelper::ClearCache();
  CurrentRecords records;
  LoadCurrentRecords(records);
  const QString text = calibratez::UploadText(records);
  // The upload uses CRLF and the golden text is compared with plain line feeds. The replacement
  // works on a copy, since the original is split at CRLF below.
  EXPECT_EQ(QString(text).replace("\r\n", "\n").toStdString(), GoldenBlock("Z axis").toStdString());
  const QStringList lines = text.split("\r\n", Qt::SkipEmptyParts);
  // From the third word on, a line holds its value. Tip change and head change must therefore send
  // the same Z height under two names.
  EXPECT_EQ(lines.filter("TipChange_Z").value(0).section(' ', 2),
            lines.filter("HeadChange_Z").value(0).section(' ', 2));
  EXPECT_EQ(lines.filter("Nest_1A_Z").size(), 2); // two NEST8 nests

  // Without a 96-channel head: no tip change, head change or aspirate origin.
  IniHelper().WriteValue("HeadType", "Item1", IniPath(), "\"96 channel\",MICROTITER,1,300,0,8,10");
  // The records must be loaded again after the cache is cleared; otherwise they would still
  // describe the old head.
  IniHelper::ClearCache();
  LoadCurrentRecords(records);
  // The head's name still says 96 channel, but its sixth field is now 8. The groups disappear, so
  // the name is not what decides.
  const QString without = calibratez::UploadText(records);
  for (const char *key : {"TipChange", "HeadChange", "AspirateOrigin"})
    EXPECT_FALSE(without.contains(key)) << key;
  // The shorter upload must still end with SAVE, as the full one does.
  EXPECT_TRUE(without.endsWith("SET_CALIBRATION SAVE\r\n"));
}

} // namespace
