// The instrument text of a Dispense command, pass by pass, on the instrument
// of the Aspirate tests: Z steps of 0.0625 mm (up -1, down 1), X/Y/SD steps of
// 0.125 mm (left and back -1), S drawn with +1 and returned with -1, a head of
// 4 steps per microlitre with a blow-out limit of 10 uL and S base 300, so the
// aspirate origin is 300 + 10 x 4 = 340. On the upper stage with the 2 mm
// riser the stage surface is Z 1008; the round plate is 14 mm high, 6.4 mm
// wide, 10.5 deep (dispense depth 5) with a safe travel offset of 5 (Z 704);
// the tip is 1 mm across with a touch depth of 8 steps.

#include "cmdfields.h"
#include "dispense/dispense.h"
#include "dispense/frmcmd.h"
#include "dispensetestsupport.h"
#include "fields.h"

#include <gtest/gtest.h>

namespace {

using aspiratetest::AddQuery;
using aspiratetest::SetIni;
using dispensetest::AddEntry;
using Values = std::initializer_list<std::pair<const char *, QVariant>>;

const QString kKey = QStringLiteral("DISPENSE.3.1");
// %1 is the well width in mm and %2 the well shape. Both are filled by one two-argument arg()
// call, so a test can vary the room around the tip without repeating the rest of the record.
const QString kPlate =
    "\"Round Plate\",MICROTITER,8,12,14,%1,9,9,14.38,11.24,%2,10.5,9,5,0,-1,0,0,0,0,0,-1,-1,-1,-1,-1,"
    "-1,-1,5";

// Installs the instrument afresh for each test, so settings changed by one test do not reach the
// next. The page is loaded just for the lists that Execute takes; the field values come from the
// run-list entry, not from the controls.
class DispenseExecute : public ::testing::Test {
protected:
  void SetUp() override {
    aspiratetest::InstallInstrument();
    form = std::make_unique<dispense::frmCmd>();
    form->Load();
  }
  // The main pass of one entry at stage position `position` holding `held`
  // microlitres, with the given answers.
  QString main(Values fields, const char *s = "1000", double held = 100, const QString &position = "1") {
    // A new run list per call keeps the held volume and flags of an earlier case out of this one.
    // It stays in the member after the call, so that query() can read what Execute left behind.
    list = std::make_unique<CmdFields>();
    AddQuery(*list, position, "1", "1", held);
    auto entry = AddEntry(*list, kKey, fields);
    // These stand in for the instrument's answers to the query pass: the answer to "POS S" is kept
    // under "HIDDEN:QueryPOS S", and so on. The return moves in the expected texts go back to
    // these numbers, such as X 100 and Y 500, or 40 and 50 on the SD axes.
    for (const auto &[axis, value] :
         {std::pair{"S", s}, {"X", "100"}, {"Y", "500"}, {"Z", "300"}, {"SD_X", "40"}, {"SD_Y", "50"}})
      entry->Add(QString::fromLatin1(value), QStringLiteral("HIDDEN:QueryPOS ") + QString::fromLatin1(axis));
    return dispense::Execute(*list, kKey, form->Lists());
  }
  // Reads the record of the latest run, so a run must have filled the list first.
  QVariant query(const char *key) { return list->Item("QUERY")->Value(QString::fromLatin1(key)); }

  std::unique_ptr<dispense::frmCmd> form;
  std::unique_ptr<CmdFields> list;
};

// Blow-out and volume are off in the default entry, so switching dispense-all off leaves no mode
// chosen: the head moves to its height, but the plunger stays and the held volume is unchanged.
// Values does not own its elements; they live as long as the object first initialised from the
// braces, so assigning a new braced list to one later would leave it dangling.
const Values kNoMode = {{"optDispenseAll", false}};

// S, Y and Z are asked for in each case, X and the slider status only with the slider. The last
// two cases set the module's kind against its axes: a MICROTITER kind with SD axes still asks for
// them, and a SERIALDILUTE kind without them does not, so the axis list decides and not the kind.
TEST_F(DispenseExecute, QueryPassAsksForSDPositionsByTheAxisList) {
  struct Case {
    const char *name;
    bool slider;
    int module;
    QString cageItem; // the module's record, "" as in the fixture
    QString lines;
  };
  const Case cases[] = {
      {"microtiter", false, 1, "", "POS S\r\nPOS Y\r\nPOS Z\r\n"},
      {"slider", true, 1, "", "POS S\r\nPOS X\r\nSTATUS SLIDER\r\nPOS Y\r\nPOS Z\r\n"},
      {"serial dilute with SD axes", false, 2, "", "POS S\r\nPOS Y\r\nPOS Z\r\nPOS SD_X\r\nPOS SD_Y\r\n"},
      {"microtiter kind with SD axes", false, 2, "\"SD Module\",MICROTITER,0",
       "POS S\r\nPOS Y\r\nPOS Z\r\nPOS SD_X\r\nPOS SD_Y\r\n"},
      {"serial-dilute kind without SD axes", false, 1, "\"96 Module\",SERIALDILUTE,-1", "POS S\r\nPOS Y\r\nPOS Z\r\n"},
  };
  for (const Case &c : cases) {
    // Reinstalling undoes the CageType record that an earlier case may have overwritten; the
    // slider and module must be chosen after it.
    aspiratetest::InstallInstrument();
    aspiratetest::UseSlider(c.slider);
    aspiratetest::UseModule(c.module);
    if (!c.cageItem.isEmpty())
      SetIni("CageType", QString("Item%1").arg(c.module), c.cageItem);
    CmdFields runList;
    AddQuery(runList, "1", "1", "1", 40);
    aspiratetest::SetPass(runList, true, false);
    AddEntry(runList, kKey);
    EXPECT_EQ(dispense::Execute(runList, kKey, form->Lists()), c.lines) << c.name;
    // The query pass leaves its own flag set and the held volume as it was, since nothing has been
    // dispensed yet.
    EXPECT_EQ(runList.Item("QUERY")->Value("HIDDEN:GetQuery"), QVariant(true));
    EXPECT_EQ(runList.Item("QUERY")->Value("HIDDEN:Volume").toDouble(), 40.0);
  }
}

// After the command has run, this pass yields no instrument text and clears its own flag. The
// volume must stay at 40, or the dispense would be counted twice.
TEST_F(DispenseExecute, PostQueryPassEndsTheCommand) {
  CmdFields runList;
  AddQuery(runList, "1", "1", "1", 40);
  aspiratetest::SetPass(runList, false, true);
  AddEntry(runList, kKey);
  EXPECT_EQ(dispense::Execute(runList, kKey, form->Lists()), "");
  EXPECT_EQ(runList.Item("QUERY")->Value("HIDDEN:PostQuery"), QVariant(false));
  EXPECT_EQ(runList.Item("QUERY")->Value("HIDDEN:Volume").toDouble(), 40.0);
}

// The plunger goes to the origin first and then 5 x 4 = 20 steps past it, to 320. The pause comes
// while the tip is still in the well, and the plunger returns to 340 only after the head has risen
// to 704, 5 mm above the well top at 784; returning earlier would draw with the tip still in the
// well.
TEST_F(DispenseExecute, TheBlowOutExampleInItsOrder) {
  EXPECT_EQ(main({{"cboDispenseHeight", 2},
                  {"optDispenseAll", false},
                  {"optBlowOut", true},
                  {"txtBlowOut", 5.0},
                  {"chkDwellTime", true},
                  {"txtDwellTime", 2.5}}),
            "MOVE Z 952\r\n" // well bottom: 1008 + (-14 + 10.5) / 0.0625
            "MOVE S 340\r\n" // the aspirate origin
            "MOVE S 320\r\n" // blow-out 5 x 4 x -1
            "INTERNAL_PAUSE,2.5\r\n"
            "MOVE Z 704\r\n" // safe travel: 1008 - (14 + 5) / 0.0625
            "MOVE S 340\r\n");
  EXPECT_EQ(query("HIDDEN:Volume").toDouble(), 0.0);
  EXPECT_EQ(query("HIDDEN:CurrentS"), QVariant::fromValue(qint16(0))) << "the plunger position is not kept";
}

TEST_F(DispenseExecute, HeightsByPositionTypeAndChoice) {
  struct Case {
    const char *name;
    QString position;
    Values fields;
    QString zLine;
  };
  // With 16 steps per mm the well top is 1008 - 14 x 16 = 784. Depths count down from there:
  // aspirate 9 mm gives 784 + 144 = 928, dispense 5 mm gives 864. Specific offsets also start at
  // the top: 2 mm above is 784 - 32 = 752, 3 mm below is 784 + 48 = 832. An unknown height item
  // and the tip-eject position fall back to the queried Z of 300, while a reservoir gets no Z line
  // at all.
  const Case cases[] = {
      {"well top", "1", {{"cboDispenseHeight", 1}}, "MOVE Z 784\r\n"},
      {"well bottom", "1", {{"cboDispenseHeight", 2}}, "MOVE Z 952\r\n"},
      {"aspirate height", "1", {{"cboDispenseHeight", 3}}, "MOVE Z 928\r\n"},
      {"dispense height", "1", {{"cboDispenseHeight", 4}}, "MOVE Z 864\r\n"},
      {"no such item", "1", {{"cboDispenseHeight", 9}}, "MOVE Z 300\r\n"},
      {"specific above",
       "1",
       {{"optPredefinedHeight", false}, {"optSpecificHeight", true}, {"txtZAxisOffset", 2.0}},
       "MOVE Z 752\r\n"},
      {"specific below",
       "1",
       {{"optPredefinedHeight", false},
        {"optSpecificHeight", true},
        {"cboZAxisOffset", "Below"},
        {"txtZAxisOffset", 3.0}},
       "MOVE Z 832\r\n"},
      {"reservoir", "2", {{"cboDispenseHeight", 2}}, ""},
      {"tip rack", "3", {{"cboDispenseHeight", 2}}, "MOVE Z 704\r\n"},
      {"tip eject", "4", {{"cboDispenseHeight", 2}}, "MOVE Z 300\r\n"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(main(c.fields, "1000", 100, c.position), c.zLine + "MOVE S 340\r\n") << c.name;
}

TEST_F(DispenseExecute, PredefinedOffsetsRoundHalvesToEvenAfterAddingY) {
  // A well 1.125 mm wide with a 1 mm tip: g = 0.0625 mm, half a step; the
  // back sign of Y made +1.
  SetIni("PlateType", "Item1", kPlate.arg("1.125", "ROUND"));
  SetIni("Device_Type1_Cage1", "Axis2", "\"Y\",0.125,1,1000,500,0,30000,30000,1,-1,1,1,1,1,0");
  // Does not use main(), whose queried Y of 500 is even and would hide the difference tested here.
  const auto offset = [&](int position) {
    list = std::make_unique<CmdFields>();
    AddQuery(*list, "1", "1", "1", 0);
    auto entry = AddEntry(*list, kKey,
                          {{"chkPositionOffset", true}, {"cboPredefinedOffset", position}, {"optDispenseAll", false}});
    entry->Add(QString("0"), "HIDDEN:QueryPOS S");
    // The odd Y tells the two roundings apart. With Y at 2, rounding the sum 2.5 to even gives 2,
    // and so does 2 plus the rounded 0.5; with Y at 1 the results are 2 and 1.
    entry->Add(QString("1"), "HIDDEN:QueryPOS Y");
    entry->Add(QString("0"), "HIDDEN:QueryPOS Z");
    return dispense::Execute(*list, kKey, form->Lists());
  };
  // Back adds Y before rounding, Front rounds the step count first. Making both alike would shift
  // one of them by a step whenever the offset falls on a half and Y is odd.
  EXPECT_EQ(offset(2), "MOVE Z 784\r\nMOVE Y 2\r\n") << "Back: E(1 + 0.5)";
  EXPECT_EQ(offset(6), "MOVE Z 784\r\nMOVE Y 1\r\n") << "Front: 1 + E(0.5)";
}

TEST_F(DispenseExecute, SpecificOffsetsAndReturns) {
  struct Case {
    const char *name;
    bool slider;
    int module;
    Values fields;
    QString lines; // after the Z line
  };
  // The offset moves come after the Z line and before the stroke, the returns after the stroke.
  // Right 0.3125 mm is 2.5 steps, giving 102, and back 0.4375 mm is 3.5 steps, giving 496: halves
  // go to the even number. A zero offset drops its own line but not the return. Without the slider
  // a microtiter module gets no specific offset, not even on Y, although a predefined offset does
  // move Y there.
  const Case cases[] = {
      {"no offset, slider: the return still comes", true, 1, {}, "MOVE S 340\r\nMOVE X 100\r\nMOVE Y 500\r\n"},
      {"right 0.3125 mm, back 0.4375 mm, slider",
       true,
       1,
       {{"chkPositionOffset", true},
        {"optPredefinedOffset", false},
        {"optSpecificOffset", true},
        {"cboXAxisOffset", "Right"},
        {"txtXAxisOffset", 0.3125},
        {"cboYAxisOffset", "Backward"},
        {"txtYAxisOffset", 0.4375}},
       "MOVE X 102\r\nMOVE Y 496\r\nMOVE S 340\r\nMOVE X 100\r\nMOVE Y 500\r\n"},
      {"X 0: only Y",
       true,
       1,
       {{"chkPositionOffset", true},
        {"optPredefinedOffset", false},
        {"optSpecificOffset", true},
        {"txtYAxisOffset", 1.0}},
       "MOVE Y 508\r\nMOVE S 340\r\nMOVE X 100\r\nMOVE Y 500\r\n"},
      {"no slider, microtiter: no specific line",
       false,
       1,
       {{"chkPositionOffset", true},
        {"optPredefinedOffset", false},
        {"optSpecificOffset", true},
        {"txtXAxisOffset", 1.0},
        {"txtYAxisOffset", 1.0}},
       "MOVE S 340\r\n"},
      {"serial dilute",
       false,
       2,
       {{"chkPositionOffset", true},
        {"optPredefinedOffset", false},
        {"optSpecificOffset", true},
        {"cboXAxisOffset", "Left"},
        {"txtXAxisOffset", 1.0},
        {"txtYAxisOffset", 1.0}},
       "MOVE SD_X 32\r\nMOVE SD_Y 58\r\nMOVE S 340\r\nMOVE SD_X 40\r\nMOVE SD_Y 50\r\n"},
  };
  for (const Case &c : cases) {
    // Both settings are written in each case, so none depends on the one before it.
    aspiratetest::UseSlider(c.slider);
    aspiratetest::UseModule(c.module);
    EXPECT_EQ(main(c.fields), "MOVE Z 784\r\n" + c.lines) << c.name;
  }
}

// Here the kind calls for SD moves, but the axes are not there. The offset, touch and return lines
// drop out without being replaced by X or Y moves, while the Z move to the touch height, 784 + 8 =
// 792, still comes.
TEST_F(DispenseExecute, SerialDiluteKindWithoutTheSDAxisLeavesTheSDLinesOut) {
  SetIni("CageType", "Item1", "\"96 Module\",SERIALDILUTE,-1");
  EXPECT_EQ(main({{"chkPositionOffset", true}, {"cboPredefinedOffset", 1}, {"chkTipTouch", true}, {"cboTipTouch", 1}}),
            "MOVE Z 784\r\nMOVE S 340\r\nMOVE Z 792\r\n");
}

TEST_F(DispenseExecute, StrokesAndTheHeldVolume) {
  struct Case {
    const char *name;
    Values fields;
    const char *s;
    double held;
    QString sLines;
    double after;
  };
  // A stroke by volume takes its share of the way from the queried S to the origin: 25 of 100 ul
  // is a quarter of 1000 - 400 = 600 steps, so S goes to 850 and 75 ul remain. Dispensing the
  // whole volume therefore ends at the origin, just as dispense-all does.
  const Case cases[] = {
      {"dispense all", {}, "1000", 60, "MOVE S 400\r\n", 0},
      {"no mode", kNoMode, "1000", 60, "", 60},
      {"a quarter of 100 from 1000 to 400",
       {{"optDispenseAll", false}, {"optVolume", true}, {"txtVolume", 25.0}},
       "1000",
       100,
       "MOVE S 850\r\n",
       75},
      {"all of it by volume",
       {{"optDispenseAll", false}, {"optVolume", true}, {"txtVolume", 100.0}},
       "1000",
       100,
       "MOVE S 400\r\n",
       0},
  };
  // The aspirate origin at 360 + 10 x 4 = 400.
  SetIni("HeadType", "Item1", "\"96 Channel Head\",MICROTITER,1,1000,10,96,4,0,0,0,0,0,360,0,0,0,96_CH,0,\"\",0,0");
  for (const Case &c : cases) {
    EXPECT_EQ(main(c.fields, c.s, c.held), "MOVE Z 784\r\n" + c.sLines) << c.name;
    EXPECT_DOUBLE_EQ(query("HIDDEN:Volume").toDouble(), c.after) << c.name;
    EXPECT_EQ(query("HIDDEN:FailQuery"), QVariant(false)) << c.name;
  }
}

TEST_F(DispenseExecute, AVolumeTheTipsDoNotHoldIsPutToTheOperator) {
  SetIni("HeadType", "Item1", "\"96 Channel Head\",MICROTITER,1,1000,10,96,4,0,0,0,0,0,360,0,0,0,96_CH,0,\"\",0,0");
  const Values more = {{"optDispenseAll", false}, {"optVolume", true}, {"txtVolume", 30.5}};
  // The question to the operator is returned in place of the instrument text and FailQuery is set,
  // so a caller has to look at that flag before treating the result as moves.
  EXPECT_EQ(main(more, "1000", 20), "The volume to dispense (30.5ul) is more than the tips hold (20ul).");
  EXPECT_EQ(query("HIDDEN:FailQuery"), QVariant(true));
  EXPECT_DOUBLE_EQ(query("HIDDEN:Volume").toDouble(), 20.0) << "nothing changes";
  EXPECT_EQ(main(more, "1000", 0), "The volume to dispense (30.5ul) is more than the tips hold (0ul).");

  // Ignored: at most back to the origin, and never a negative volume.
  const auto ignored = [&](double held) {
    // Builds its own list because the ignore flag must be set on the query record before Execute
    // runs, and main() runs it at once.
    list = std::make_unique<CmdFields>();
    AddQuery(*list, "1", "1", "1", held);
    list->Item("QUERY")->SetValue("HIDDEN:IgnoreQuery", true);
    auto entry = AddEntry(*list, kKey, more);
    entry->Add(QString("1000"), "HIDDEN:QueryPOS S");
    return dispense::Execute(*list, kKey, form->Lists());
  };
  // Unlimited, 30.5 of 20 ul would be 915 of the 600 steps, ending at 85, past the origin; the
  // stroke stops at 400 and the volume at 0 instead of -10.5.
  EXPECT_EQ(ignored(20), "MOVE Z 784\r\nMOVE S 400\r\n");
  EXPECT_DOUBLE_EQ(query("HIDDEN:Volume").toDouble(), 0.0);
  // With nothing held there is no share to work out, so S is sent to where it already is.
  EXPECT_EQ(ignored(0), "MOVE Z 784\r\nMOVE S 1000\r\n");
  EXPECT_DOUBLE_EQ(query("HIDDEN:Volume").toDouble(), 0.0);
}

TEST_F(DispenseExecute, TipTouches) {
  struct Case {
    const char *name;
    bool slider;
    int module;
    QString width, shape;
    int location;
    QString lines; // after the stroke
  };
  // Tip-touch height 1008 - 224 + 8 = 792; g = 2.7 mm = 21.6 steps.
  const Case cases[] = {
      {"right, 2.5 steps to 3", true, 1, "1.625", "ROUND", 2,
       "MOVE X 100\r\nMOVE Y 500\r\nMOVE Z 792\r\nMOVE X 103\r\nMOVE X 100\r\nMOVE Y 500\r\n"},
      {"left, 2.5 steps to -3", true, 1, "1.625", "ROUND", 1,
       "MOVE X 100\r\nMOVE Y 500\r\nMOVE Z 792\r\nMOVE X 97\r\nMOVE X 100\r\nMOVE Y 500\r\n"},
      {"dry", true, 1, "6.4", "ROUND", 9, "MOVE X 100\r\nMOVE Y 500\r\nMOVE Z 952\r\n"},
      {"corner of a round well, serial dilute", false, 2, "6.4", "ROUND", 5,
       "MOVE SD_X 40\r\nMOVE SD_Y 50\r\nMOVE Z 792\r\nMOVE SD_X 25\r\nMOVE SD_Y 35\r\nMOVE SD_X 40\r\nMOVE SD_Y "
       "50\r\n"},
      {"corner of a square well, serial dilute", false, 2, "6.4", "SQUARE", 5,
       "MOVE SD_X 40\r\nMOVE SD_Y 50\r\nMOVE Z 792\r\nMOVE SD_X 18\r\nMOVE SD_Y 28\r\nMOVE SD_X 40\r\nMOVE SD_Y "
       "50\r\n"},
      {"corner of a round well, microtiter without slider", false, 1, "6.4", "ROUND", 5,
       "MOVE Z 792\r\nMOVE Y 478\r\n"},
      // g = 0.0625 mm, half a step backwards: the step count rounds to -1
      // before the queried Y is added (rounding the sum would give 500).
      {"back, -0.5 steps to -1, then the queried Y", false, 1, "1.125", "ROUND", 3, "MOVE Z 792\r\nMOVE Y 499\r\n"},
  };
  for (const Case &c : cases) {
    aspiratetest::UseSlider(c.slider);
    aspiratetest::UseModule(c.module);
    SetIni("PlateType", "Item1", kPlate.arg(c.width, c.shape));
    EXPECT_EQ(main({{"chkTipTouch", true}, {"cboTipTouch", c.location}}), "MOVE Z 784\r\nMOVE S 340\r\n" + c.lines)
        << c.name;
  }
}

} // namespace
