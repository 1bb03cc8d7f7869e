// The steps the calibration tools share and the teach-tool pages, on a
// recording link and a small Pellion.ini.

#include "stepfixture.h"

#include "recordreaders.h"

#include <gtest/gtest.h>

using namespace calibration;
using namespace calibrationtest;

namespace {


// The slider line needs both a slider and a flagged location, so dropping either one gives the
// same text. MOVE X and MOVE Y each depend on their own axis being loaded, while the two SD lines
// are sent in every row.
TEST(CalibrationMoveText, LinesFollowTheDeviceAndTheLocation) {
  struct Row {
    bool slider, locationFlag, x, y;
    QString text;
  } rows[] = {
      {true, true, true, true, "MOVE SLIDER_OPEN\r\nMOVE X 14000\r\nMOVE Y 3000\r\nMOVE SD_X 1200\r\nMOVE SD_Y 800\r\n"},
      {true, false, true, true, "MOVE X 14000\r\nMOVE Y 3000\r\nMOVE SD_X 1200\r\nMOVE SD_Y 800\r\n"},
      {false, true, true, true, "MOVE X 14000\r\nMOVE Y 3000\r\nMOVE SD_X 1200\r\nMOVE SD_Y 800\r\n"},
      {false, false, false, true, "MOVE Y 3000\r\nMOVE SD_X 1200\r\nMOVE SD_Y 800\r\n"},
      {false, false, false, false, "MOVE SD_X 1200\r\nMOVE SD_Y 800\r\n"},
  };
  PositionRecord location;
  location.X = 14000;
  location.Y = 3000;
  // Only the first two boxes, the SD X and SD Y references, feed the move text; they are strings
  // and go into the lines as they stand.
  const PositionBoxes boxes{"1200", "800", {}, {}, {}, {}, {}};
  for (const Row &row : rows) {
    CurrentRecords records;
    // HasXAxis plays the slider here. The X axis itself is AxisX.Loaded, set separately below.
    records.Device.HasXAxis = row.slider;
    records.AxisX.Loaded = row.x;
    records.AxisY.Loaded = row.y;
    EXPECT_EQ(MoveText(records, MoveMode::ToLocation, location, row.locationFlag, boxes), row.text);
    // Homing ignores axes, slider and location alike: every row gives the same single line.
    EXPECT_EQ(MoveText(records, MoveMode::HomeAll, location, row.locationFlag, boxes), "HOME ALL\r\n");
  }
}

// Each test starts from a freshly written ini and default records. The moves still carry STAGE2's
// 14000 / 3000, so the step under test gets the location from the ini and not from anything the
// fixture loaded.
class CalibrationStepsTest : public ::testing::Test {
protected:
  void SetUp() override { WriteIni(); }
  TextOutcome Move(MoveMode mode) {
    return MoveToPosition(host, records, mode, "2", true, boxes, homed);
  }
  RecordingStepHost host;
  CurrentRecords records;
  // The three current positions start with different numbers that no reply in these tests gives,
  // so a box that was never read back can be told from one that was.
  PositionBoxes boxes{"1200", "800", "1 steps", "2 steps", "3 steps", {}, {}};
  bool homed = false;
};

TEST_F(CalibrationStepsTest, MoveToLocationReadsThePositionsBack) {
  // The link gives this one reply to every query, so POS Z gets it too. Z therefore shows -1520 as
  // well: the name before the equals sign is not compared with the axis asked, and the sign is
  // kept.
  host.Link().Reply = "SD_X=-1520";
  EXPECT_EQ(Move(MoveMode::ToLocation), TextOutcome::Completed);
  EXPECT_EQ(host.Link().Take(), QStringList({"MOVE X 14000", "MOVE Y 3000", "MOVE SD_X 1200", "MOVE SD_Y 800",
                                             "POS SD_X", "POS SD_Y", "POS Z"}));
  EXPECT_EQ(boxes.SDXCurrent, "-1520 steps");
  EXPECT_EQ(boxes.ZCurrent, "-1520 steps");
  // The flag is set by a completed move, although this step sends no HOME ALL; in the SDXY tool's
  // Move to Position that line goes out ahead of these.
  EXPECT_TRUE(homed);
  EXPECT_EQ(host.Status, QStringList({"Moving to this position", ""}));
  // Closing is barred for the length of the move and must be allowed again at its end.
  EXPECT_EQ(host.DisableClose, QList<bool>({true, false}));
}

TEST_F(CalibrationStepsTest, ReadBackReplies) {
  // The number may come with or without a name before it. A reply without a number shows 0 steps
  // and does not keep the previous row's 1520.
  struct Row {
    QString reply, shown;
  } rows[] = {{"SD_X=1520", "1520 steps"}, {"1520", "1520 steps"}, {"SD_X=ERR", "0 steps"}, {"", "0 steps"}};
  for (const Row &row : rows) {
    host.Link().Reply = row.reply;
    Move(MoveMode::ToLocation);
    EXPECT_EQ(boxes.SDXCurrent, row.shown) << qPrintable(row.reply);
  }
}

TEST_F(CalibrationStepsTest, WithoutAnXAxisTheSerialDiluteXIsNotReadBack) {
  // Renaming the first axis from X to W leaves the device without an X axis. MOVE X goes, and so
  // does POS SD_X, but MOVE SD_X is still sent: the command does not depend on the main axis, the
  // read-back does.
  SetIni("Device_Type1_Cage2", "Axis1", "\"W\",0.01,50,8000,6000,-100,30500,29800,1,1,1,1,1,1,0");
  IniHelper::ClearCache();
  Move(MoveMode::ToLocation);
  EXPECT_EQ(host.Link().Take(),
            QStringList({"MOVE Y 3000", "MOVE SD_X 1200", "MOVE SD_Y 800", "POS SD_Y", "POS Z"}));
  EXPECT_EQ(boxes.SDXCurrent, "1 steps");
}

TEST_F(CalibrationStepsTest, HomeAllDoesNotReadBack) {
  EXPECT_EQ(Move(MoveMode::HomeAll), TextOutcome::Completed);
  EXPECT_EQ(host.Link().Take(), QStringList({"HOME ALL"}));
  // A completed homing sets the flag by itself, without a move to a location.
  EXPECT_TRUE(homed);
  EXPECT_EQ(host.Status, QStringList({"Homing all axes", ""}));
}

TEST_F(CalibrationStepsTest, ARefusedLineOrAStopEndsTheMoveWithoutReadBack) {
  // Refused: the first line fails.
  host.Link().Succeeds = false;
  EXPECT_EQ(Move(MoveMode::ToLocation), TextOutcome::Failed);
  // The first refused line ends the text: none of the later moves is tried and no position is
  // asked for.
  EXPECT_EQ(host.Link().Take(), QStringList({"MOVE X 14000"}));
  EXPECT_FALSE(homed);
  // The text of a failed move stays up; only a completed one clears it.
  EXPECT_EQ(host.LastStatus(), "Moving to this position");
  EXPECT_EQ(boxes.SDXCurrent, "1 steps");

  // Stop while the second line is on its way: the rest is passed over.
  host.Link().Succeeds = true;
  // The hook runs before the line is recorded, so MOVE Y still counts as sent. The stop takes
  // effect from the next line on, and the outcome is Aborted, not Failed.
  host.Link().BeforeSend = [this](const QString &line) {
    if (line.startsWith("MOVE Y"))
      host.Link().setAbort(true);
  };
  EXPECT_EQ(Move(MoveMode::ToLocation), TextOutcome::Aborted);
  EXPECT_EQ(host.Link().Take(), QStringList({"MOVE X 14000", "MOVE Y 3000"}));
  EXPECT_FALSE(homed);
  EXPECT_EQ(boxes.SDXCurrent, "1 steps");
}

TEST(CalibrationJog, TargetsAndLimits) {
  // At 0.01 mm a step, 100 mm is 10000 steps, so 1520 goes to -8480. A limit bounds only targets
  // on its own side of zero: a far limit of 30000 lets -8480 pass, one of -5000 refuses it.
  // Landing on the limit is allowed (1520 + 1000 = 2520), one step more is not. Zero differs by
  // limit: as the far one it refuses every positive target, as the near one it bounds nothing. In
  // the last row 0.5 - 10 = -9.5 is sent as -10.
  struct Row {
    const char *what;
    QString step;
    qint16 sign;
    QString box;
    qint32 limitA, limitB;
    JogResult result;
    QString line;
  } rows[] = {
      {"100 mm down from 1520", "100 mm", -1, "1520 steps", 0, 30000, JogResult::Sent, "MOVE SD_X -8480"},
      {"beyond a negative far limit", "100 mm", -1, "1520 steps", 0, -5000, JogResult::Refused, {}},
      {"exactly on a positive far limit", "10 mm", 1, "1520 steps", 0, 2520, JogResult::Sent, "MOVE SD_X 2520"},
      {"one beyond a positive far limit", "10 mm", 1, "1521 steps", 0, 2520, JogResult::Refused, {}},
      {"far limit 0 refuses every positive", "0.1 mm", 1, "0 steps", 0, 0, JogResult::Refused, {}},
      {"far limit 0 allows a negative", "0.1 mm", -1, "0 steps", 0, 0, JogResult::Sent, "MOVE SD_X -10"},
      {"near limit 0 sets no bound", "100 mm", -1, "0 steps", 0, -50000, JogResult::Sent, "MOVE SD_X -10000"},
      {"a positive near limit", "1 mm", 1, "1000 steps", 1050, 30000, JogResult::Refused, {}},
      {"a negative near limit", "1 mm", -1, "0 steps", -50, 30000, JogResult::Refused, {}},
      {"a step rounds halves away from zero", "0.1 mm", -1, "0.5 steps", 0, 30000, JogResult::Sent,
       "MOVE SD_X -10"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    CurrentRecords records;
    records.AxisSDX.Loaded = true;
    records.AxisSDX.StepSize = 0.01f;
    // Button 13 takes its direction from SignX1, so each row sets the direction here and the same
    // arrow serves for both ways.
    records.AxisSDX.SignX1 = row.sign;
    records.AxisSDX.TravelLimitA = row.limitA;
    records.AxisSDX.TravelLimitB = row.limitB;
    RecordingStepHost host;
    // A copy, because JogAxis writes the new position into the box and the row's text is needed
    // for the comparison below.
    QString box = row.box;
    const JogButton left = *FindJogButton(SerialDiluteJogButtons(), 13);
    EXPECT_EQ(JogAxis(host, records, left, row.step, box), row.result);
    // The change is reported before the outcome is known, so even a jog that sends nothing leaves
    // the host marked as changed.
    EXPECT_EQ(host.Changes, 1); // also when refused
    if (row.result == JogResult::Refused) {
      EXPECT_TRUE(host.Link().Sent.isEmpty());
      EXPECT_EQ(box, row.box);
      EXPECT_EQ(host.Status, QStringList({"Movement beyond maximum allowed for this axis"}));
    } else {
      EXPECT_EQ(host.Link().Sent, QStringList({row.line}));
      // The box takes the target that was sent, here the third word of the line; a jog does not
      // ask the instrument for its position.
      EXPECT_EQ(box, row.line.section(' ', 2) + " steps");
      EXPECT_EQ(host.Status, QStringList({"Moving to new position", ""}));
    }
  }
}

TEST(CalibrationJog, EachArrowTakesItsAxisAndSign) {
  CurrentRecords records;
  for (AxisRecord *axis : {&records.AxisSDX, &records.AxisSDY, &records.AxisZ}) {
    axis->Loaded = true;
    axis->StepSize = 0.01f;
    axis->TravelLimitB = 100000;
    // Within each pair the signs are opposite, so an arrow that took its partner's sign would move
    // the wrong way and fail its row.
    axis->SignX1 = -1, axis->SignX2 = 1, axis->SignY1 = 1, axis->SignY2 = -1, axis->SignZ1 = -1, axis->SignZ2 = 1;
  }
  // From 1000 steps, the SD arrows move 1 mm, which is 100 steps, and the Z arrows 10 mm, which is
  // 1000: button 13 gives 1000 - 100 = 900 and button 6 gives 1000 - 1000 = 0.
  const std::pair<int, QString> rows[] = {{13, "MOVE SD_X 900"}, {14, "MOVE SD_X 1100"}, {12, "MOVE SD_Y 1100"},
                                          {15, "MOVE SD_Y 900"},  {6, "MOVE Z 0"},        {9, "MOVE Z 2000"}};
  for (const auto &[index, line] : rows) {
    RecordingStepHost host;
    const auto button = FindJogButton(SerialDiluteJogButtons(), index);
    ASSERT_TRUE(button);
    QString box = "1000 steps";
    // Step list 0 belongs to the SD arrows; Z has a list of its own.
    JogAxis(host, records, *button, button->StepList == 0 ? "1 mm" : "10 mm", box);
    EXPECT_EQ(host.Link().Sent, QStringList({line})) << index;
  }
  // An index that is no arrow gives an empty result, so callers have to check before they use the
  // button.
  EXPECT_FALSE(FindJogButton(SerialDiluteJogButtons(), 11));
}

TEST(CalibrationJog, ARefusedLineKeepsTheOldPosition) {
  CurrentRecords records;
  records.AxisSDX.Loaded = true;
  records.AxisSDX.StepSize = 0.01f;
  records.AxisSDX.SignX1 = 1;
  records.AxisSDX.TravelLimitB = 30000;
  // Refused by the link, or answered "COMMAND_IGNORED" (which the link
  // counts as taken).
  for (const bool ignored : {false, true}) {
    RecordingStepHost host;
    // In the second round the link reports success, so the jog can only notice the refusal by
    // reading the reply.
    host.Link().Succeeds = ignored;
    host.Link().Reply = ignored ? "COMMAND_IGNORED" : "";
    QString box = "1520 steps";
    EXPECT_EQ(JogAxis(host, records, *FindJogButton(SerialDiluteJogButtons(), 13), "1 mm", box),
              JogResult::Failed);
    EXPECT_EQ(box, "1520 steps");
    // Unlike a failed move to a location, a failed jog leaves no text standing.
    EXPECT_EQ(host.LastStatus(), "");
  }
}

TEST(CalibrationButtons, EnabledByTheAxesPresent) {
  CurrentRecords records;
  records.AxisSDX.Loaded = true;
  records.AxisZ.Loaded = true; // no SD Y
  using States = std::vector<std::pair<int, bool>>;
  // A missing SD Y axis turns off only its two arrows. Move to Position (2) and Home All (1)
  // depend on no axis here.
  EXPECT_EQ(EnableButtons(records, SerialDiluteEnableRows(), false),
            States({{13, true}, {14, true}, {12, false}, {15, false}, {6, true}, {9, true}, {2, true}, {1, true}}));
  // With the last argument true every button is off, Move to Position and Home All included,
  // whatever axes are loaded.
  EXPECT_EQ(EnableButtons(records, SerialDiluteEnableRows(), true),
            States({{13, false}, {14, false}, {12, false}, {15, false}, {6, false}, {9, false}, {2, false}, {1, false}}));
  // The stage tool's arrows follow X and Y.
  records.AxisX.Loaded = true;
  EXPECT_EQ(EnableButtons(records, StageEnableRows(), false),
            States({{13, true}, {14, true}, {12, false}, {15, false}, {6, true}, {9, true}, {2, true}, {1, true}}));
}

class CalibrationEjectTest : public CalibrationStepsTest {
protected:
  // The pair differs from STAGE2's stored 1200 / 800, so SD moves to 3400 / 3500 show that the
  // factory reference was used. X and Y are left unset: those have to come from the stored
  // location.
  FactoryLookup factory = [](const QString &name) -> std::optional<PositionRecord> {
    PositionRecord p;
    p.Name = name;
    p.Field9 = 3400;
    p.Field10 = 3500;
    return p;
  };
};

TEST_F(CalibrationEjectTest, WithoutSliderTheHeadIsEjectedAboveStageTwo) {
  EXPECT_EQ(EjectHeadToStage(host, records, factory), TextOutcome::Completed);
  // Taken from the same records the eject worked on; the expected eject height is this reference
  // less 15 / 0.005 = 3000 steps.
  const auto z = GetZReference(records, false, false, true);
  ASSERT_TRUE(z);
  // 15 mm up (sign -1) at 0.005 mm a step.
  EXPECT_EQ(host.Link().Take(), QStringList({"HOME ALL", "MOVE X 14000", "MOVE Y 3000", "MOVE SD_X 3400",
                                             "MOVE SD_Y 3500", "MOVE Z " + QString::number(*z - 3000),
                                             "MOVE S 3100", "MOVE Z -500", "MOVE S 0"}));
  EXPECT_EQ(host.Status, QStringList({"Moving to this position", ""}));
}

TEST_F(CalibrationEjectTest, WithASliderAtStageSixAtTheSafeHeight) {
  SetIni("DeviceType", "Item1", "\"Test Device\",1,\"XY\"");
  IniHelper::ClearCache();
  host.Link().setAbort(true); // a Stop before: no homing, and nothing sent
  EjectHeadToStage(host, records, factory);
  EXPECT_TRUE(host.Link().Take().isEmpty());
  // The eject does not clear a pending stop, or the call above would have sent its lines; whoever
  // starts the next motion has to clear it.
  host.Link().setAbort(false);
  EXPECT_EQ(EjectHeadToStage(host, records, factory), TextOutcome::Completed);
  // The first Z move already goes to -500, where the device without slider went to a height
  // derived from the reference. The rest of the sequence is the same: MOVE S out, Z up, and only
  // then MOVE S back to 0.
  EXPECT_EQ(host.Link().Take(), QStringList({"HOME ALL", "MOVE X 26000", "MOVE Y 15000", "MOVE SD_X 3400",
                                             "MOVE SD_Y 3500", "MOVE Z -500", "MOVE S 3100", "MOVE Z -500",
                                             "MOVE S 0"}));
}

TEST_F(CalibrationEjectTest, NoHeadInstalledEjectsTheTeachTool) {
  SetIni("HeadType", "Installed", "0");
  IniHelper::ClearCache();
  EjectHeadToStage(host, records, factory);
  // The eject needs a head record to work with, so the teach tool is written to the file as
  // installed and the tip type set to 0.
  EXPECT_EQ(Value("HeadType", "Installed"), "3");
  EXPECT_EQ(Value("TipType", "Installed"), "0");
  EXPECT_TRUE(host.Link().Sent.contains("MOVE S 3100"));
}

TEST_F(CalibrationEjectTest, NoFactoryPositionSendsNothing) {
  // The reference is looked up before the first line goes out: without it not even HOME ALL is
  // sent.
  EXPECT_EQ(EjectHeadToStage(host, records, [](const QString &) { return std::optional<PositionRecord>(); }),
            TextOutcome::Failed);
  EXPECT_TRUE(host.Link().Sent.isEmpty());
}

TEST_F(CalibrationStepsTest, SelectTeachToolHead) {
  LoadCurrentRecords(records);
  const HeadTypeRecord before = records.Head;
  EXPECT_TRUE(SelectTeachToolHead(records));
  EXPECT_EQ(Value("HeadType", "Installed"), "3");
  EXPECT_EQ(Value("TipType", "Installed"), "0");
  // Selecting changes the file only. Code that needs the teach tool's values has to load the
  // records again.
  EXPECT_EQ(records.Head, before); // the tool's records stay
  // No teach tool in the list.
  SetIni("HeadType", "Item3", "\"1 Channel Head\",SERIALDILUTE,0,0,0,1,0,0,0,0,3100,0,1000,0,0,0,1_CH_SHORT,1,\"P\",0,0");
  // The first half left 3 here; a different value is needed to show that a failed selection writes
  // nothing.
  SetIni("HeadType", "Installed", "1");
  IniHelper::ClearCache();
  EXPECT_FALSE(SelectTeachToolHead(records));
  EXPECT_EQ(Value("HeadType", "Installed"), "1");
}

// The pages: a script of steps that records what the pages asked.
class ScriptedSteps final : public TeachSteps {
public:
  bool RetrieveConfiguration() override {
    Calls << "retrieve";
    return GoesOn;
  }
  bool TeachToolFitted() override { return Fitted; }
  void SelectTeachToolHead() override { Calls << "select"; }
  void ShowPositionPage() override { Calls << "show"; }
  bool HasSlider() override { return Slider; }
  void EjectHeadToStage() override { Calls << "eject"; }
  void Stop() override { Calls << "stop"; }
  // Records every page reported, including one that is passed through within a single click.
  void PageShown(TeachPage page) override { Pages << page; }
  bool GoesOn = true;
  bool Fitted = false;
  bool Slider = false;
  QStringList Calls;
  QList<TeachPage> Pages;
};

TEST(TeachToolPagesTest, AFittedTeachToolGoesStraightToCalibration) {
  TeachToolPages pages;
  ScriptedSteps steps;
  steps.Fitted = true;
  EXPECT_FALSE(pages.Click(0, steps)); // not on the initial page
  EXPECT_TRUE(pages.Click(8, steps));
  EXPECT_EQ(pages.Page(), TeachPage::Calibration);
  // With the tool already fitted there is nothing to confirm, so neither the head selection nor
  // the separate show step is asked for.
  EXPECT_EQ(steps.Calls, QStringList({"retrieve"}));
}

// A tool that cannot go on (the module it needs is not fitted) has said so:
// the initial page stays, and Continue there asks again.
TEST(TeachToolPagesTest, ARefusedConfigurationLeavesTheInitialPage) {
  TeachToolPages pages;
  ScriptedSteps steps;
  steps.GoesOn = false;
  steps.Fitted = true;
  // True means that the click belonged to the page, not that the page changed.
  EXPECT_TRUE(pages.Click(8, steps));
  EXPECT_EQ(pages.Page(), TeachPage::Initial);
  EXPECT_TRUE(steps.Pages.isEmpty());
  steps.GoesOn = true;
  EXPECT_TRUE(pages.Click(8, steps));
  EXPECT_EQ(pages.Page(), TeachPage::Calibration);
  EXPECT_EQ(steps.Calls, QStringList({"retrieve", "retrieve"}));
}

TEST(TeachToolPagesTest, ConfirmingAFittedToolShowsTheCalibrationPage) {
  TeachToolPages pages;
  ScriptedSteps steps;
  pages.Click(8, steps);
  EXPECT_EQ(pages.Page(), TeachPage::Warning);
  EXPECT_FALSE(pages.ContinueEnabled(0));
  // The two ticks exclude each other: setting one clears the other, so the later answer counts.
  pages.SetToolUninstalled(true);
  pages.SetToolInstalled(true);
  EXPECT_FALSE(pages.ToolUninstalled());
  EXPECT_TRUE(pages.ContinueEnabled(0));
  pages.Click(0, steps);
  EXPECT_EQ(pages.Page(), TeachPage::Calibration);
  // The selection has to come before the page is shown, because the reference on it depends on the
  // installed head's channels.
  EXPECT_EQ(steps.Calls, QStringList({"retrieve", "select", "show"}));
  pages.SetToolInstalled(false);
  EXPECT_FALSE(pages.ContinueEnabled(0));
}

TEST(TeachToolPagesTest, AHeadIsEjectedBeforeTheToolIsFitted) {
  for (const bool slider : {false, true}) {
    TeachToolPages pages;
    ScriptedSteps steps;
    steps.Slider = slider;
    const QString stage = slider ? "6" : "2";
    pages.Click(8, steps);
    // The same two ticks in the other order: now the uninstalled one wins and Continue leads to
    // the eject page.
    pages.SetToolInstalled(true);
    pages.SetToolUninstalled(true);
    pages.Click(0, steps);
    ASSERT_EQ(pages.Page(), TeachPage::Eject);
    EXPECT_EQ(pages.Texts().Continue0,
              "The pipette head that is currently installed in the pipette module will be ejected to STAGE POSITION " +
                  stage + ".");
    EXPECT_EQ(pages.Texts().Continue1,
              "Please confirm that STAGE POSITION " + stage + " is empty and click 'Continue' to eject the pipette head.");
    EXPECT_EQ(pages.Texts().StageEmpty, "STAGE POSITION " + stage + " is empty");
    EXPECT_EQ(pages.Texts().Ejecting, "Ejecting the pipette head to STAGE POSITION " + stage + "...");
    // Continue does nothing until the stage is confirmed empty.
    EXPECT_FALSE(pages.ContinueEnabled(3));
    pages.Click(3, steps);
    EXPECT_EQ(pages.Page(), TeachPage::Eject);
    pages.SetStageEmpty(true);
    pages.Click(3, steps);
    EXPECT_EQ(pages.Page(), TeachPage::EjectDone);
    // The one accepted click on 3 reports both DoEject and EjectDone; the refused click before it
    // reports nothing.
    EXPECT_EQ(steps.Pages, QList<TeachPage>({TeachPage::Warning, TeachPage::Eject, TeachPage::DoEject,
                                             TeachPage::EjectDone}));
    pages.Click(7, steps);
    pages.Click(5, steps);
    EXPECT_EQ(pages.Page(), TeachPage::Warning);
    // Back on the warning page all three ticks are cleared, so a second round has to be confirmed
    // afresh and cannot eject on an old answer.
    EXPECT_FALSE(pages.ToolInstalled() || pages.ToolUninstalled() || pages.StageEmpty());
    EXPECT_EQ(steps.Calls, QStringList({"retrieve", "eject", "stop"}));
  }
}

} // namespace
