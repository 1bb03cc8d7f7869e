// The syringe tool without its widgets: the buttons' steps, the S targets,
// the calibration location's text and the save's records and upload.

#include "sfixture.h"

#include "calibrates/calibrates.h"
#include "currentrecords.h"
#include "recordreaders.h"
#include "syringereference.h"

#include <gtest/gtest.h>

using namespace stest;
using calibrates::EnableRow;

namespace {

// Builds an axis whose signs are given by direction: up is the sign of an upward arrow, down that
// of a downward one. The limits are the same for each case, so the limit cases below count on -50
// and 32000.
AxisRecord SAxis(float step, qint16 up, qint16 down) {
  AxisRecord s;
  s.Loaded = true;
  s.StepSize = step;
  s.SignZ1 = up;
  s.SignZ2 = down;
  s.TravelLimitA = -50;
  s.TravelLimitB = 32000;
  return s;
}

// The rows of flags are matched by position, so a changed button order must be carried through
// each row here. Buttons 0, 6, 7 and 8 share one row, the one in which the arrows and Save can be
// pressed again.
TEST(SToolButtons, EachButtonRunsItsProcedureAndLeavesItsRow) {
  using calibrates::Procedure;
  constexpr bool T = true, F = false;
  const struct {
    int index;
    Procedure run;
    // No value means that the step leaves the enabling alone, which is different from a row that
    // disables everything.
    std::optional<EnableRow> after;
    // Three plain bools filled by position: swapping two of them still compiles. Only button 5
    // sets the homed flag and only button 14 goes back to the warning page.
    bool atRackCleared, homes, backToWarning;
  } rows[] = {
      {0, Procedure::Start, EnableRow{T, T, T, F, F, F, F, T, T}, T, F, F},
      {2, Procedure::EjectTip, EnableRow{F, T, T, F, T, F, T, F, F}, F, F, F},
      {3, Procedure::CollectTip, EnableRow{F, T, T, F, F, T, F, F, F}, F, F, F},
      {5, Procedure::HomeAll, EnableRow{T, T, T, F, F, F, F, F, F}, T, T, F},
      {6, Procedure::Save, EnableRow{T, T, T, F, F, F, F, T, T}, F, F, F},
      {7, Procedure::MoveS, EnableRow{T, T, T, F, F, F, F, T, T}, F, F, F},
      {8, Procedure::MoveS, EnableRow{T, T, T, F, F, F, F, T, T}, F, F, F},
      {12, Procedure::EjectHead, EnableRow{F, T, T, T, F, F, F, F, F}, T, F, F},
      {13, Procedure::CollectHead, EnableRow{F, T, T, F, T, F, T, F, F}, T, F, F},
      {14, Procedure::EjectTeachTool, EnableRow{F, T, T, T, F, F, F, F, F}, T, F, T},
      {16, Procedure::Stop, std::nullopt, F, F, F},
      // The pages' own buttons and the index the tool lacks.
      {1, Procedure::None, std::nullopt, F, F, F},
      {4, Procedure::None, std::nullopt, F, F, F},
      {9, Procedure::None, std::nullopt, F, F, F},
      {15, Procedure::None, std::nullopt, F, F, F},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.index);
    const calibrates::ButtonStep step = calibrates::StepOf(row.index);
    EXPECT_EQ(step.Run, row.run);
    EXPECT_EQ(step.After, row.after);
    EXPECT_EQ(step.ClearsAtRack, row.atRackCleared);
    EXPECT_EQ(step.SetsHomed, row.homes);
    EXPECT_EQ(step.BackToWarning, row.backToWarning);
  }
  // Buttons 1, 4 and 9 turn up here as page buttons, which is why the table above expects them to
  // run no procedure.
  const calibration::TeachButtons pages = calibrates::PageButtons();
  EXPECT_EQ(std::vector<int>({pages.InitialContinue, pages.WarningContinue, pages.EjectContinue,
                              pages.EjectDoneContinue, pages.EjectStop}),
            std::vector<int>({10, 9, 4, 11, 1}));
}

// Index 7 goes up, 8 goes down and 0 takes the box as it stands. The distance is divided by the
// step size and multiplied by the direction's sign: 1 mm at 0.05 mm is 20 steps, times -1, so 1200
// becomes 1180. Both limits apply to the result: 31900 + 100 = 32000 is still allowed, 31950 + 100
// = 32050 is not.
TEST(SToolMoves, TargetOfEachArrow) {
  const struct {
    const char *name;
    AxisRecord axis;
    const char *box;
    const char *step;
    int index;
    // Empty when the move is refused. A number could not serve as the mark, since 0 and small
    // negative positions lie within the limits.
    std::optional<qint32> target;
  } cases[] = {
      {"up 1 mm at 0.05 mm a step, up -1", SAxis(0.05f, -1, 1), "1200", "1 mm", 7, 1180},
      {"down from there, down +1", SAxis(0.05f, -1, 1), "1180", "1 mm", 8, 1200},
      {"up 0.1 mm at 0.01", SAxis(0.01f, 1, -1), "1000", "0.1 mm", 7, 1010},
      {"the box itself", SAxis(0.01f, 1, -1), " 1234 ", "1 mm", 0, 1234},
      {"on the far limit", SAxis(0.01f, 1, -1), "31900", "1 mm", 7, 32000},
      {"past the far limit", SAxis(0.01f, 1, -1), "31950", "1 mm", 7, std::nullopt},
      {"below the near limit", SAxis(0.01f, 1, -1), "0", "1 mm", 8, std::nullopt},
      {"the box past a limit", SAxis(0.01f, 1, -1), "40000", "1 mm", 0, std::nullopt},
      {"no number", SAxis(0.01f, 1, -1), "abc", "1 mm", 0, std::nullopt},
      {"no whole number", SAxis(0.01f, 1, -1), "12.5", "1 mm", 7, std::nullopt},
      {"empty", SAxis(0.01f, 1, -1), "", "1 mm", 7, std::nullopt},
      {"no step size", SAxis(0, 1, -1), "1000", "1 mm", 7, std::nullopt},
      {"no S axis", AxisRecord{}, "1000", "1 mm", 0, std::nullopt},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(calibrates::SAxisTarget(c.axis, c.box, c.step, c.index), c.target);
  }
}

// SD X goes to half its far limit, with halves rounded away from zero: 3001 / 2 = 1500.5 gives
// 1501, and -3001 gives -1501. S comes last, after Z, and is left out when there is no target.
TEST(SToolMoves, CalibrationLocationText) {
  CurrentRecords records;
  records.AxisX.ParkPosition = 250;
  records.AxisSDY.TravelLimitA = 150;
  const struct {
    const char *name;
    bool slider;
    qint32 limitB;
    // The slider's reply matters only on a device with an X axis. X parks first, and the opening
    // move is added only when the reply says closed.
    const char *reply;
    std::optional<qint32> s;
    QStringList lines;
  } cases[] = {
      {"no slider", false, 3001, "", 750, {"MOVE SD_Y 150", "MOVE SD_X 1501", "MOVE Z -16000", "MOVE S 750"}},
      {"negative travel", false, -3001, "", 750, {"MOVE SD_Y 150", "MOVE SD_X -1501", "MOVE Z -16000", "MOVE S 750"}},
      {"no serial-dilute head", false, 3000, "", std::nullopt, {"MOVE SD_Y 150", "MOVE SD_X 1500", "MOVE Z -16000"}},
      {"slider closed",
       true,
       3001,
       "SLIDER=CLOSED",
       750,
       {"MOVE X 250", "MOVE SLIDER_OPEN", "MOVE SD_Y 150", "MOVE SD_X 1501", "MOVE Z -16000", "MOVE S 750"}},
      {"slider open",
       true,
       3001,
       "SLIDER=OPEN",
       750,
       {"MOVE X 250", "MOVE SD_Y 150", "MOVE SD_X 1501", "MOVE Z -16000", "MOVE S 750"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // The records are shared by the cases, so both varying fields are set on each pass and nothing
    // carries over.
    records.Device.HasXAxis = c.slider;
    records.AxisSDX.TravelLimitB = c.limitB;
    EXPECT_EQ(Lines(calibrates::CalibrationLocationText(records, c.reply, c.s)), c.lines);
  }
}

// The 250 steps are the 2.5 mm teach tool offset at 0.01 mm a step, applied to Item1's reference
// of 1000.
TEST(SToolMoves, TeachPositionOfTheFirstSerialDiluteHead) {
  WriteIni();
  CurrentRecords records;
  LoadCurrentRecords(records);
  // 1000 + 250 steps x down (-1).
  EXPECT_EQ(calibrates::FirstSerialDiluteTeachPosition(records), 750);
  // With Item1 and Item5 turned into microtiter heads, only the CALIBRATE teach tools still hold a
  // reference of 1000, and they do not count as serial-dilute heads.
  SetIni("HeadType", "Item1", "\"X\",MICROTITER,0,30,0,12");
  SetIni("HeadType", "Item5", "\"Y\",MICROTITER,0,30,0,1");
  LoadCurrentRecords(records);
  EXPECT_EQ(calibrates::FirstSerialDiluteTeachPosition(records), std::nullopt);
}

// The save of a reference taught at 10000 steps.
class SSaveTest : public ::testing::Test {
protected:
  // Saving changes the ini, so each test starts from a fresh one.
  void SetUp() override { WriteIni(); }
  QString Save(double taught = 10000) {
    CurrentRecords records;
    LoadCurrentRecords(records);
    // The reference has to be stored in the records before the upload text is built from them.
    // Both calls take the taught position, not the reference worked out from it.
    EXPECT_EQ(calibration::StoreTaughtSReference(records, taught), std::nullopt);
    return calibrates::SaveText(records, taught);
  }
  // Fields count from 0 at the quoted name. The split ignores quotes, so a comma inside a head's
  // name would shift the numbers.
  static QStringList Fields(const char *key) { return Value("HeadType", key).split(','); }
};

// The reference lies the teach tool offset beyond the taught point: 10000 + 250 = 10250. A tip
// eject stroke is sent in steps with the down sign, so 4.0 mm at 0.01 mm becomes -400 and Item5's
// 3 mm becomes -300.
TEST_F(SSaveTest, EveryHeadThatTakesTheReferenceIsStoredAndSent) {
  // Item4 is a CALIBRATE head like Item3 but must stay untouched, so the kind alone does not
  // decide who takes the reference.
  const QString before2 = Value("HeadType", "Item2"), before4 = Value("HeadType", "Item4");
  EXPECT_EQ(Lines(Save()),
            QStringList({"SET_CALIBRATION TipEject_12Ch_30_S -400", "SET_CALIBRATION AspirateOrigin_12Ch_30_S 10250",
                         "SET_CALIBRATION TipEject_1Ch_300_S -300", "SET_CALIBRATION AspirateOrigin_1Ch_300_S 10250",
                         "SET_CALIBRATION SAVE"}));
  // Field 10 is the reference moved on by the 2 mm eject offset.
  EXPECT_EQ(Fields("Item1").value(10), "10450");
  EXPECT_EQ(Fields("Item1").value(12), "10250");
  EXPECT_EQ(Fields("Item3").value(12), "10250"); // the teach tool, which sends nothing at tip volume 0
  EXPECT_EQ(Fields("Item3").value(10), "10450");
  EXPECT_EQ(Value("HeadType", "Item2"), before2);
  EXPECT_EQ(Value("HeadType", "Item4"), before4);
}

// Heads are read from Item1 until the first empty entry. Item5 would otherwise take the reference,
// but behind the gap it is neither stored nor sent; the closing save line still goes out.
TEST_F(SSaveTest, AGapEndsTheWalk) {
  SetIni("HeadType", "Item4", "");
  const QString before5 = Value("HeadType", "Item5");
  EXPECT_EQ(Lines(Save()), QStringList({"SET_CALIBRATION TipEject_12Ch_30_S -400",
                                        "SET_CALIBRATION AspirateOrigin_12Ch_30_S 10250", "SET_CALIBRATION SAVE"}));
  EXPECT_EQ(Value("HeadType", "Item5"), before5);
}

// The sign is turned round, not dropped: 4.0 mm gives -400 and -4.0 mm gives 400. The text is
// compared exactly, so a zero stroke keeps its minus.
TEST_F(SSaveTest, TheStrokeIsSentAsItsSize) {
  const struct {
    const char *tipEjectMM;
    const char *line;
  } cases[] = {{"4.0", "SET_CALIBRATION TipEject_12Ch_30_S -400"},
               {"4.005", "SET_CALIBRATION TipEject_12Ch_30_S -401"}, // 400.5 steps, away from zero
               {"-4.0", "SET_CALIBRATION TipEject_12Ch_30_S 400"},
               {"0", "SET_CALIBRATION TipEject_12Ch_30_S -0"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.tipEjectMM);
    // Written anew for each case, because the save before has already stored its references in the
    // file.
    WriteIni();
    SetIni("HeadType", "Item1",
           QString("\"12 Channel Head 30 uL\",SERIALDILUTE,0.5,30,2,12,800,0,0,0,3100,0,1000,%1,0,0,12_CH")
               .arg(c.tipEjectMM));
    // Item1's eject line leads the upload. An upload without lines gives an empty string here and
    // fails the comparison instead of indexing past the end.
    EXPECT_EQ(Lines(Save()).value(0), c.line);
  }
}

TEST_F(SSaveTest, OnlyMicrotiterHeadsSendOnlyTheSave) {
  // These are the three heads that take the reference in the shared ini.
  for (const char *key : {"Item1", "Item3", "Item5"})
    SetIni("HeadType", key, "\"M\",MICROTITER,5,300,10,96,80,0,0,0,0,0,1000,3,0,0,96_CH");
  const QByteArray before = testsupport::ReadFile(IniPath());
  EXPECT_EQ(Lines(Save()), QStringList({"SET_CALIBRATION SAVE"}));
  // Compared byte for byte, so even rewriting the same values in another layout would fail.
  EXPECT_EQ(testsupport::ReadFile(IniPath()), before);
}

} // namespace
