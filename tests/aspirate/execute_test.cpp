// The instrument text of an Aspirate command, pass by pass, on the fixture
// instrument: Z steps of 0.0625 mm (up -1, down 1), X/Y/SD steps of 0.125 mm
// (left and back -1), S drawn with +1 and returned with -1, head factor 4
// steps per microlitre, Water L = 1, Glycerol L = 1.25. On the upper stage
// with the 2 mm riser the stage surface is Z 1040 - 32 = 1008; the round
// plate is 14 mm high, 6.4 mm wide, 10.5 deep (aspirate 9, dispense 5) with a
// safe travel offset of 5; the tip is 1 mm across with a touch depth of 8.

#include "aspirate/aspirate.h"
#include "aspirate/frmcmd.h"
#include "aspiratetestsupport.h"
#include "cmdfields.h"
#include "fields.h"

#include <gtest/gtest.h>

namespace {

using aspiratetest::AddEntry;
using aspiratetest::AddQuery;

// One key serves all the tests, because each test or table case fills a run list of its own.
const QString kKey = QStringLiteral("ASPIRATE.3.1");

// GoogleTest makes a new fixture object for each test, so runList starts empty and no held volume
// or pass flag carries over. Table tests need the same fresh start per case and therefore use a
// local list in place of runList.
class AspirateExecute : public ::testing::Test {
protected:
  void SetUp() override {
    // The instrument file goes in before the form is loaded, so that the form loads with the
    // fixture's settings in place.
    aspiratetest::InstallInstrument();
    form = std::make_unique<aspirate::frmCmd>();
    form->Load();
  }
  // Works on the fixture's runList only; tests with a local list call Execute themselves.
  QString run() { return aspirate::Execute(runList, kKey, form->Lists()); }
  // The answers of a query pass.
  static void answer(Fields &entry, std::initializer_list<std::pair<const char *, const char *>> answers) {
    // Answers are stored on the command's entry, not on the QUERY record, one text field per axis:
    // {"S", "1000"} becomes "HIDDEN:QueryPOS S" holding "1000".
    for (const auto &[axis, value] : answers)
      entry.Add(QString::fromLatin1(value), QStringLiteral("HIDDEN:QueryPOS ") + QString::fromLatin1(axis));
  }
  // Dereferences the QUERY record of runList, so AddQuery must have been called on that list
  // first.
  QVariant query(const char *key) { return runList.Item("QUERY")->Value(QString::fromLatin1(key)); }

  std::unique_ptr<aspirate::frmCmd> form;
  CmdFields runList;
};

// The slider adds the X position and its status, module 2 adds the two SD axes, and S, Y and Z are
// asked for in each case.
TEST_F(AspirateExecute, QueryPassAsksForThePositionsTheInstrumentHas) {
  struct Case {
    bool slider;
    int module;
    QString lines;
  };
  const Case cases[] = {
      {false, 1, "POS S\r\nPOS Y\r\nPOS Z\r\n"},
      {true, 1, "POS S\r\nPOS X\r\nSTATUS SLIDER\r\nPOS Y\r\nPOS Z\r\n"},
      {false, 2, "POS S\r\nPOS Y\r\nPOS Z\r\nPOS SD_X\r\nPOS SD_Y\r\n"},
  };
  for (const Case &c : cases) {
    // Both settings are written for each case, since the instrument file outlives the loop step
    // and would otherwise keep the previous case's values.
    aspiratetest::UseSlider(c.slider);
    aspiratetest::UseModule(c.module);
    CmdFields list;
    AddQuery(list);
    aspiratetest::SetPass(list, true, false);
    AddEntry(list, kKey);
    EXPECT_EQ(aspirate::Execute(list, kKey, form->Lists()), c.lines) << c.slider << c.module;
    // Execute leaves the flag set, so it does not end the query pass by itself.
    EXPECT_EQ(list.Item("QUERY")->Value("HIDDEN:GetQuery"), QVariant(true));
  }
}

// In this pass Execute writes no lines and clears the PostQuery flag. The held 40 stays as it is,
// although the entry's volume of 100 would make it 140 in a movement pass.
TEST_F(AspirateExecute, PostQueryPassEndsTheCommand) {
  AddQuery(runList, "1", "1", "1", 40);
  aspiratetest::SetPass(runList, false, true);
  AddEntry(runList, kKey);
  EXPECT_EQ(run(), "");
  EXPECT_EQ(query("HIDDEN:PostQuery"), QVariant(false));
  EXPECT_EQ(query("HIDDEN:Volume").toDouble(), 40.0) << "the run state is left alone";
}

// Each S line is an absolute target that builds on the one before it: 1000 + 40 + 400 + 20 - 12 +
// 40 = 1488. No lateral return lines follow the stroke, because this instrument has neither the
// slider nor module 2.
TEST_F(AspirateExecute, TheExampleLineOrderAndTheHeldVolume) {
  AddQuery(runList);
  auto entry = AddEntry(runList, kKey,
                        {{"chkPreAirGap", true},
                         {"txtPreAirGap", 10.0},
                         {"cboAspirateHeight", 2},
                         {"chkOverstroke", true},
                         {"txtOverstroke", 5.0},
                         {"txtOverstrokeReturn", 3.0},
                         {"chkDwellTime", true},
                         {"txtDwellTime", 2.5},
                         {"chkPostAirGap", true},
                         {"txtPostAirGap", 10.0}});
  answer(*entry, {{"S", "1000"}, {"Y", "500"}, {"Z", "300"}});
  EXPECT_EQ(run(), "MOVE S 1040\r\n" // pre air gap 10 x 4
                   "MOVE Z 952\r\n"  // well bottom: 1008 + (-14 + 10.5) / 0.0625
                   "MOVE S 1440\r\n" // volume 100 x 4 x 1
                   "MOVE S 1460\r\n" // overstroke 5 x 4
                   "MOVE S 1448\r\n" // return 3 x 4 x -1 x 1
                   "INTERNAL_PAUSE,2.5\r\n"
                   "MOVE Z 704\r\n"    // safe travel: 1008 - (14 + 5) / 0.0625
                   "MOVE S 1488\r\n"); // post air gap 10 x 4 x 1
  // Air gaps count as held and the overstroke counts less its return: 10 + 100 + 5 - 3 + 10 = 122.
  EXPECT_EQ(query("HIDDEN:Volume").toDouble(), 122.0);
  // The run state takes over the target of the last S line.
  EXPECT_EQ(query("HIDDEN:CurrentS"), QVariant::fromValue(qint32(1488)));
  EXPECT_EQ(query("HIDDEN:FailQuery"), QVariant(false));
}

// Heights are measured from the stage surface, 1008 with the riser and 1040 without it, and a
// smaller Z is higher. The well top is 14 / 0.0625 = 224 steps up, at 784; aspirate height 9 lies
// 144 steps below that, at 928, and dispense height 5 lies 80 below, at 864. A specific height
// also counts from the well top: 2 mm above is 784 - 32 = 752.
TEST_F(AspirateExecute, HeightsByPositionTypeAndChoice) {
  struct Case {
    const char *name;
    QString position, riser;
    std::initializer_list<std::pair<const char *, QVariant>> fields;
    QString zLine;
  };
  // An unknown height item and the tip eject position give the queried Z of 300 back. The tip rack
  // goes to the safe travel height of 704 whatever height is chosen, and the reservoir writes no Z
  // line at all.
  const Case cases[] = {
      {"well top", "1", "1", {{"cboAspirateHeight", 1}}, "MOVE Z 784\r\n"},
      {"well bottom", "1", "1", {{"cboAspirateHeight", 2}}, "MOVE Z 952\r\n"},
      {"aspirate height", "1", "1", {{"cboAspirateHeight", 3}}, "MOVE Z 928\r\n"},
      {"dispense height", "1", "1", {{"cboAspirateHeight", 4}}, "MOVE Z 864\r\n"},
      {"no such item", "1", "1", {{"cboAspirateHeight", 9}}, "MOVE Z 300\r\n"},
      {"no riser", "1", "0", {{"cboAspirateHeight", 1}}, "MOVE Z 816\r\n"},
      {"lower stage", "5", "1", {{"cboAspirateHeight", 1}}, "MOVE Z 624\r\n"},
      {"specific above",
       "1",
       "1",
       {{"optPredefinedHeight", false}, {"optSpecificHeight", true}, {"txtZAxisOffset", 2.0}},
       "MOVE Z 752\r\n"},
      {"specific below",
       "1",
       "1",
       {{"optPredefinedHeight", false},
        {"optSpecificHeight", true},
        {"cboZAxisOffset", "Below"},
        {"txtZAxisOffset", 3.0}},
       "MOVE Z 832\r\n"},
      {"reservoir", "2", "1", {{"cboAspirateHeight", 2}}, ""},
      {"tip rack", "3", "1", {{"cboAspirateHeight", 2}}, "MOVE Z 704\r\n"},
      {"tip eject", "4", "1", {{"cboAspirateHeight", 2}}, "MOVE Z 300\r\n"},
  };
  for (const Case &c : cases) {
    CmdFields list;
    AddQuery(list, c.position, c.riser);
    auto entry = AddEntry(list, kKey, c.fields);
    answer(*entry, {{"S", "0"}, {"Y", "500"}, {"Z", "300"}});
    // The stroke is the same in each case, 100 x 4 steps from a queried S of 0, so only the Z line
    // can differ.
    EXPECT_EQ(aspirate::Execute(list, kKey, form->Lists()), c.zLine + "MOVE S 400\r\n") << c.name;
  }
}

// The two starting points tell the rounding rules apart. From 0 the target is 2.5 and from -5 it
// is -2.5; rounding to even would give 2 and -2, and rounding halves up would give 3 and -2. The
// aspirate volume of 0 still writes its line, which repeats the same target.
TEST_F(AspirateExecute, PlungerTargetsRoundHalvesAwayFromZero) {
  // A pre air gap of 0.625 uL is 2.5 steps.
  for (const auto &[from, expected] : {std::pair{"0", "3"}, std::pair{"-5", "-3"}}) {
    CmdFields list;
    // The reservoir has no Z line, which leaves only the plunger lines to compare.
    AddQuery(list, "2");
    auto entry = AddEntry(list, kKey, {{"chkPreAirGap", true}, {"txtPreAirGap", 0.625}, {"txtVolume", 0.0}});
    answer(*entry, {{"S", from}, {"Y", "0"}, {"Z", "0"}});
    EXPECT_EQ(aspirate::Execute(list, kKey, form->Lists()), QString("MOVE S %1\r\nMOVE S %1\r\n").arg(expected));
  }
}

TEST_F(AspirateExecute, TipOffsets) {
  struct Case {
    const char *name;
    bool slider;
    int module;
    std::initializer_list<std::pair<const char *, QVariant>> fields;
    // Written before the stroke, and only for the axes that are displaced. Targets are the queried
    // position plus or minus the steps, so back left from X 100 and Y 500 is 78 and 478.
    QString offsetLines;
    // Written after the stroke. With the slider or module 2 both axes go back to their queried
    // positions, even if only one was displaced.
    QString returnLines;
  };
  // g = 3.2 - 0.5 = 2.7 mm = 21.6 steps, written 22 (E).
  const Case cases[] = {
      {"back left corner, slider",
       true,
       1,
       {{"cboPredefinedOffset", 1}},
       "MOVE X 78\r\nMOVE Y 478\r\n",
       "MOVE X 100\r\nMOVE Y 500\r\n"},
      {"front right corner, slider",
       true,
       1,
       {{"cboPredefinedOffset", 5}},
       "MOVE X 122\r\nMOVE Y 522\r\n",
       "MOVE X 100\r\nMOVE Y 500\r\n"},
      {"left side, no slider: nothing", false, 1, {{"cboPredefinedOffset", 8}}, "", ""},
      {"back, no slider: Y still moves", false, 1, {{"cboPredefinedOffset", 2}}, "MOVE Y 478\r\n", ""},
      {"back left corner, serial dilute",
       false,
       2,
       {{"cboPredefinedOffset", 1}},
       "MOVE SD_X 18\r\nMOVE SD_Y 28\r\n",
       "MOVE SD_X 40\r\nMOVE SD_Y 50\r\n"},
      {"specific right 0.3125 mm: 2.5 steps to 2",
       true,
       1,
       {{"optSpecificOffset", true},
        {"optPredefinedOffset", false},
        {"cboXAxisOffset", "Right"},
        {"txtXAxisOffset", 0.3125}},
       "MOVE X 102\r\n",
       "MOVE X 100\r\nMOVE Y 500\r\n"},
      {"specific right 0.4375 mm: 3.5 steps to 4",
       true,
       1,
       {{"optSpecificOffset", true},
        {"optPredefinedOffset", false},
        {"cboXAxisOffset", "Right"},
        {"txtXAxisOffset", 0.4375}},
       "MOVE X 104\r\n",
       "MOVE X 100\r\nMOVE Y 500\r\n"},
      {"specific Y only",
       true,
       1,
       {{"optSpecificOffset", true},
        {"optPredefinedOffset", false},
        {"cboYAxisOffset", "Backward"},
        {"txtYAxisOffset", 1.0}},
       "MOVE Y 492\r\n",
       "MOVE X 100\r\nMOVE Y 500\r\n"},
      {"specific, no slider: nothing",
       false,
       1,
       {{"optSpecificOffset", true}, {"optPredefinedOffset", false}, {"txtXAxisOffset", 1.0}, {"txtYAxisOffset", 1.0}},
       "",
       ""},
      {"specific, serial dilute",
       false,
       2,
       {{"optSpecificOffset", true}, {"optPredefinedOffset", false}, {"txtXAxisOffset", 1.0}, {"txtYAxisOffset", 1.0}},
       "MOVE SD_X 32\r\nMOVE SD_Y 58\r\n",
       "MOVE SD_X 40\r\nMOVE SD_Y 50\r\n"},
  };
  for (const Case &c : cases) {
    aspiratetest::UseSlider(c.slider);
    aspiratetest::UseModule(c.module);
    CmdFields list;
    AddQuery(list, "2");
    auto entry = AddEntry(list, kKey, c.fields);
    // Ticked here for each case, so the table lists only the fields that choose the offset.
    entry->SetValue("chkPositionOffset", true);
    // One set of answers covers all the axes; those the configured instrument does not use leave
    // no trace in the lines.
    answer(*entry, {{"S", "0"}, {"X", "100"}, {"Y", "500"}, {"Z", "0"}, {"SD_X", "40"}, {"SD_Y", "50"}});
    EXPECT_EQ(aspirate::Execute(list, kKey, form->Lists()), c.offsetLines + "MOVE S 400\r\n" + c.returnLines) << c.name;
  }
}

// With the slider fitted, the return to the queried X and Y follows the stroke even though
// chkPositionOffset is off and nothing was displaced.
TEST_F(AspirateExecute, ReturnLinesComeWithoutAnOffsetToo) {
  aspiratetest::UseSlider(true);
  AddQuery(runList, "2");
  auto entry = AddEntry(runList, kKey);
  answer(*entry, {{"S", "0"}, {"X", "100"}, {"Y", "500"}, {"Z", "0"}});
  EXPECT_EQ(run(), "MOVE S 400\r\nMOVE X 100\r\nMOVE Y 500\r\n");
}

// A side touch takes the full 21.6 steps, as does a corner of the square well: 40 - 22 = 18. A
// corner of the round well takes 15.27 on each axis: 40 - 15 = 25. Without the slider only Y
// moves, and by the full amount: 500 - 22 = 478.
TEST_F(AspirateExecute, TipTouch) {
  struct Case {
    const char *name;
    int module;
    QString plate;
    // These numbers follow another order than cboPredefinedOffset: 5 is the back left corner here
    // but front right there. Item 9 moves to the well bottom and touches no wall.
    int location;
    QString lines;
  };
  // Down to 1008 - 224 + 8 = 792; g = 21.6 steps, or 15.27 on the diagonal
  // of a round well.
  const Case cases[] = {
      {"dry", 2, "1", 9, "MOVE Z 952\r\n"},
      {"corner of a round well, serial dilute", 2, "1", 5,
       "MOVE Z 792\r\nMOVE SD_X 25\r\nMOVE SD_Y 35\r\nMOVE SD_X 40\r\nMOVE SD_Y 50\r\n"},
      {"corner of a square well, serial dilute", 2, "2", 5,
       "MOVE Z 792\r\nMOVE SD_X 18\r\nMOVE SD_Y 28\r\nMOVE SD_X 40\r\nMOVE SD_Y 50\r\n"},
      {"right side, serial dilute", 2, "1", 2, "MOVE Z 792\r\nMOVE SD_X 62\r\nMOVE SD_X 40\r\nMOVE SD_Y 50\r\n"},
      {"corner of a round well, microtiter without slider", 1, "1", 5, "MOVE Z 792\r\nMOVE Y 478\r\n"},
  };
  for (const Case &c : cases) {
    aspiratetest::UseModule(c.module);
    CmdFields list;
    AddQuery(list, "1", "1", c.plate);
    auto entry = AddEntry(list, kKey, {{"chkTipTouch", true}, {"cboTipTouch", c.location}});
    answer(*entry, {{"S", "0"}, {"Y", "500"}, {"Z", "0"}, {"SD_X", "40"}, {"SD_Y", "50"}});
    // Module 2 writes the return lines after the stroke as well, so they stand before the touch,
    // and a wall touch then ends with a return of its own.
    const QString returnLines = c.module == 2 ? "MOVE SD_X 40\r\nMOVE SD_Y 50\r\n" : "";
    EXPECT_EQ(aspirate::Execute(list, kKey, form->Lists()), "MOVE Z 784\r\nMOVE S 400\r\n" + returnLines + c.lines)
        << c.name;
  }
}

// The liquid factor scales the plunger stroke but not the volume on record: S moves 250 steps from
// 100 to 350, while the held volume grows by the plain 50, from 20 to 70.
TEST_F(AspirateExecute, VolumeAddsToWhatTheTipsHoldAndLiquidsScaleTheStroke) {
  AddQuery(runList, "2", "1", "1", 20);
  auto entry = AddEntry(runList, kKey, {{"cboLiquidType", "GLYCEROL"}, {"txtVolume", 50.0}});
  answer(*entry, {{"S", "100"}, {"Y", "0"}, {"Z", "0"}});
  EXPECT_EQ(run(), "MOVE S 350\r\n"); // 50 x 4 x 1.25
  EXPECT_EQ(query("HIDDEN:Volume").toDouble(), 70.0);
  EXPECT_EQ(query("HIDDEN:CurrentS").toInt(), 350);
}

// The result is then the question for the operator in place of instrument lines, and FailQuery
// marks it as such. The same entry can be executed again once the operator has chosen to ignore
// the problem.
TEST_F(AspirateExecute, ALiquidWithoutCalibrationAsksTheOperator) {
  for (const char *liquid : {"Milk", "Uncalibrated"}) {
    CmdFields list;
    AddQuery(list, "2", "1", "1", 20);
    auto entry = AddEntry(list, kKey, {{"cboLiquidType", liquid}, {"chkPostAirGap", true}});
    answer(*entry, {{"S", "100"}, {"Y", "0"}, {"Z", "0"}});
    EXPECT_EQ(aspirate::Execute(list, kKey, form->Lists()),
              QString("Liquid type \"%1\" has no volumetric calibration.").arg(liquid));
    // This local record belongs to list; the fixture's query() helper would look in runList, which
    // is empty here. Execute works on the same record, so flags set through this pointer reach the
    // second call.
    const auto query = list.Item("QUERY");
    EXPECT_EQ(query->Value("HIDDEN:FailQuery"), QVariant(true));
    EXPECT_EQ(query->Value("HIDDEN:Volume").toDouble(), 20.0) << "nothing is counted as held";

    // Ignore: the stroke of a factor of 0.
    query->SetValue("HIDDEN:FailQuery", false);
    query->SetValue("HIDDEN:IgnoreQuery", true);
    // A factor of 0 keeps S at 100 for the volume and for the post air gap, but the lines are
    // still written, with the move to safe travel height between them.
    EXPECT_EQ(aspirate::Execute(list, kKey, form->Lists()), "MOVE S 100\r\nMOVE Z 704\r\nMOVE S 100\r\n");
    EXPECT_EQ(query->Value("HIDDEN:FailQuery"), QVariant(false));
    // The full amounts count as held although the plunger did not move: 20 + 100 + 5 = 125.
    EXPECT_EQ(query->Value("HIDDEN:Volume").toDouble(), 125.0);
  }
}

// No answer fields are added to the entry, so the stroke starts from S 0 and ends at 100 x 4 = 400
// without an error.
TEST_F(AspirateExecute, MissingAnswersCountAsZero) {
  AddQuery(runList, "2");
  AddEntry(runList, kKey);
  EXPECT_EQ(run(), "MOVE S 400\r\n");
  EXPECT_EQ(query("HIDDEN:CurrentS").toInt(), 400);
}

} // namespace
