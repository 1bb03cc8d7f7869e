// The instrument text of a Mix command, pass by pass, on the fixture
// instrument (see mixtestsupport.h).

#include "cmdfields.h"
#include "fields.h"
#include "mix/frmcmd.h"
#include "mix/mix.h"
#include "mixtestsupport.h"

#include <gtest/gtest.h>

namespace {

using mixtest::AddEntry;
using mixtest::AddQuery;
using mixtest::SetIni;

// Every helper and test here uses this one key, so the entry that AddEntry creates is the one
// Execute is asked to run.
const QString kKey = QStringLiteral("MIX.3.1");
const char *kCage1 = "Device_Type1_Cage1";

// The flags in QUERY choose the pass. With the query and post-query flags both false, as AddQuery
// leaves them, Execute writes the moves of the main pass, so run() needs no argument for it.
class MixExecute : public ::testing::Test {
protected:
  void SetUp() override {
    mixtest::InstallInstrument();
    form = std::make_unique<mix::frmCmd>();
    form->Load();
  }
  QString run(CmdFields &list) { return mix::Execute(list, kKey, form->Lists()); }
  // Files the replies where Execute looks for them, as text under "HIDDEN:QueryPOS " plus the
  // axis. Fields::Add takes the value first and the key second.
  static void answer(Fields &entry, std::initializer_list<std::pair<const char *, const char *>> answers) {
    for (const auto &[axis, value] : answers)
      entry.Add(QString::fromLatin1(value), QStringLiteral("HIDDEN:QueryPOS ") + QString::fromLatin1(axis));
  }
  // The main pass of an entry with `fields` over the base entry, on plate `plate`.
  QString mainPass(std::initializer_list<std::pair<const char *, QVariant>> fields, const QString &plate = "1") {
    CmdFields list;
    AddQuery(list, plate);
    auto entry = AddEntry(list, kKey, fields);
    // Tip touches are counted from the X and Y answers, or from SD_X and SD_Y on module 2. The S
    // and Z answers leave no trace in the expected text, because heights and strokes are absolute
    // positions.
    answer(*entry, {{"S", "0"}, {"X", "5000"}, {"Y", "7000"}, {"Z", "0"}, {"SD_X", "1000"}, {"SD_Y", "2000"}});
    return run(list);
  }

  std::unique_ptr<mix::frmCmd> form;
};

// The plate top is 20000 - 1440 = 18560. The well bottom, 10.9 mm down less the 0.5 mm offset,
// gives 19600, and the dispense height gives 18560 + 500 = 19060. A stroke is 140 + 50 * 4.1 =
// 345, but the blow-out uses the uncorrected 4 steps: 140 - 10 * 4 = 100. The touch has (6.8 -
// 0.8) / 2 mm = 300 steps of room, and a corner of a round well takes 300 * 0.7071 = 212 on each
// axis. The end is 10 mm above the plate, at 17560, with the plunger back at 140.
const QString kWorkedExample = "MOVE Z 19600\r\nMOVE S 345\r\nMOVE Z 19060\r\nMOVE S 140\r\n"
                               "MOVE Z 19600\r\nMOVE S 345\r\nMOVE Z 19060\r\nMOVE S 140\r\n"
                               "MOVE Z 18560\r\nMOVE S 100\r\n"
                               "MOVE Z 18560\r\nMOVE X 4788\r\nMOVE Y 6788\r\nMOVE X 5000\r\nMOVE Y 7000\r\n"
                               "MOVE Z 17560\r\nMOVE S 140\r\n";

TEST_F(MixExecute, TheWorkedExampleStrokesBlowsOutTouchesAndFinishes) { EXPECT_EQ(mainPass({}), kWorkedExample); }

TEST_F(MixExecute, QueryPassAsksForThePositionsTheInstrumentHas) {
  struct Case {
    bool slider;
    int module;
    QString lines;
  };
  // X is asked for, together with the slider status, only when there is a slider; module 2 adds
  // its own two axes at the end. The order of the lines is part of what is checked.
  const Case cases[] = {
      {false, 1, "POS S\r\nPOS Y\r\nPOS Z\r\n"},
      {true, 1, "POS S\r\nPOS X\r\nSTATUS SLIDER\r\nPOS Y\r\nPOS Z\r\n"},
      {false, 2, "POS S\r\nPOS Y\r\nPOS Z\r\nPOS SD_X\r\nPOS SD_Y\r\n"},
  };
  for (const Case &c : cases) {
    mixtest::UseSlider(c.slider);
    mixtest::UseModule(c.module);
    CmdFields list;
    AddQuery(list);
    mixtest::SetPass(list, true, false);
    AddEntry(list, kKey);
    EXPECT_EQ(run(list), c.lines) << c.slider << c.module;
    // The flag stays set when there are lines to send, unlike the post-query flag, which Execute
    // clears itself.
    EXPECT_EQ(list.Item("QUERY")->Value("HIDDEN:GetQuery"), QVariant(true));
  }
}

// Clearing the post-query flag is how Execute says that it has nothing more to ask.
TEST_F(MixExecute, PostQueryPassSendsNothingAndEndsThePass) {
  CmdFields list;
  AddQuery(list);
  mixtest::SetPass(list, false, true);
  AddEntry(list, kKey);
  EXPECT_EQ(run(list), "");
  EXPECT_EQ(list.Item("QUERY")->Value("HIDDEN:PostQuery"), QVariant(false));
}

TEST_F(MixExecute, StrokesBlowOutAndTouchVariants) {
  struct Case {
    const char *name;
    std::initializer_list<std::pair<const char *, QVariant>> fields;
    QString plate;
    QString lines;
  };
  // Each case switches off the steps it does not test, yet the last two moves, up to 17560 and
  // plunger to 140, come even with no cycles. A blow-out of 0 still goes to the plate top, where
  // 140 - 0 * 4 leaves the plunger at ready. Heights 1 and 3 are the top, 18560, and 18560 + 800 =
  // 19360. In the square well the corner is 300 steps away on both axes instead of 212.
  const Case cases[] = {
      {"no cycles",
       {{"txtMixCycles", 0.0}, {"chkBlowOut", false}, {"chkTipTouch", false}},
       "1",
       "MOVE Z 17560\r\nMOVE S 140\r\n"},
      {"blow-out of 0 goes back to ready",
       {{"txtMixCycles", 0.0}, {"txtBlowOut", 0.0}, {"chkTipTouch", false}},
       "1",
       "MOVE Z 18560\r\nMOVE S 140\r\nMOVE Z 17560\r\nMOVE S 140\r\n"},
      {"well top and aspirate height",
       {{"txtMixCycles", 1.0},
        {"cboAspirateHeight", 1},
        {"cboDispenseHeight", 3},
        {"chkBlowOut", false},
        {"chkTipTouch", false}},
       "1",
       "MOVE Z 18560\r\nMOVE S 345\r\nMOVE Z 19360\r\nMOVE S 140\r\nMOVE Z 17560\r\nMOVE S 140\r\n"},
      {"square corner moves the full offset",
       {{"txtMixCycles", 0.0}, {"chkBlowOut", false}, {"cboTipTouch", 6}},
       "2",
       "MOVE Z 18560\r\nMOVE X 5300\r\nMOVE Y 6700\r\nMOVE X 5000\r\nMOVE Y 7000\r\nMOVE Z 17560\r\nMOVE S 140\r\n"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(mainPass(c.fields, c.plate), c.lines) << c.name;
}

// A side, unlike a corner, takes the full 300 steps: 7000 + 300 = 7300. Without the slider no X
// move appears, and no move brings Y back to 7000 before the tips rise.
TEST_F(MixExecute, FrontTouchWithoutSliderLeavesTheTipsOffCentre) {
  mixtest::UseSlider(false);
  EXPECT_EQ(mainPass({{"txtMixCycles", 0.0}, {"chkBlowOut", false}, {"cboTipTouch", 4}}),
            "MOVE Z 18560\r\nMOVE Y 7300\r\nMOVE Z 17560\r\nMOVE S 140\r\n");
}

// On module 2 the touch starts from the SD_X and SD_Y answers, 1000 and 2000, and must go back to
// them. Back left gives 1000 - 212 = 788 and 2000 - 212 = 1788; location 8 adds the same 212 to
// both.
TEST_F(MixExecute, SerialDiluteTouchUsesTheMirroredFieldsAndReturns) {
  mixtest::UseModule(2);
  // Left -1 and right +1 on SD_X, back -1 and front +1 on SD_Y: the X and Y
  // axes' own pairs the other way round would move the other way.
  SetIni("Device_Type1_Cage2", "Axis5", "\"SDX\",0.01,1,3000,2000,0,20000,20000,-1,1,1,-1,1,1,0");
  SetIni("Device_Type1_Cage2", "Axis6", "\"SDY\",0.01,1,3000,2000,0,20000,20000,1,-1,-1,1,1,1,0");
  const QString finish = "MOVE Z 17560\r\nMOVE S 140\r\n";
  EXPECT_EQ(mainPass({{"txtMixCycles", 0.0}, {"chkBlowOut", false}, {"cboTipTouch", 5}}),
            "MOVE Z 18560\r\nMOVE SD_X 788\r\nMOVE SD_Y 1788\r\nMOVE SD_X 1000\r\nMOVE SD_Y 2000\r\n" + finish);
  EXPECT_EQ(mainPass({{"txtMixCycles", 0.0}, {"chkBlowOut", false}, {"cboTipTouch", 8}}),
            "MOVE Z 18560\r\nMOVE SD_X 1212\r\nMOVE SD_Y 2212\r\nMOVE SD_X 1000\r\nMOVE SD_Y 2000\r\n" + finish);
}

TEST_F(MixExecute, HalvesRoundAwayFromZeroForTheSyringeAndToEvenSideways) {
  const auto noMix = std::initializer_list<std::pair<const char *, QVariant>>{
      {"txtMixCycles", 0.0}, {"chkBlowOut", false}, {"chkTipTouch", false}};
  // The ready position becomes 0.625 * 4 = 2.5 steps, which must be sent as 3; rounding to even
  // would give 2.
  SetIni("HeadType", "Item1", "\"96 Channel Head\",MICROTITER,1,200,0.625,96,4,0,0,0,0,0,0,0,0,0,96_CH,0,\"\",-1,0");
  EXPECT_EQ(mainPass(noMix), "MOVE Z 17560\r\nMOVE S 3\r\n");
  // With the plunger's direction reversed the position is -2.5. The expected -3 tells rounding
  // away from zero from rounding up, which would give -2.
  SetIni(kCage1, "Axis4", "\"S\",0.002,1,1000,500,0,30000,28500,1,1,1,1,-1,-1,0");
  EXPECT_EQ(mainPass(noMix), "MOVE Z 17560\r\nMOVE S -3\r\n");

  // A front touch of 2.5 and 3.5 steps: tip width 0, Y steps of 0.5 mm.
  mixtest::UseSlider(false);
  SetIni("TipType", "Item1", "\"200ul Tip\",MICROTITER,5,100,0,0,0,0,0,0,0,0,0,0,0,0,0,0,\"\",20");
  SetIni(kCage1, "Axis2", "\"Y\",0.5,1,1000,500,0,30000,30000,1,-1,1,-1,1,1,0");
  // Half the width over 0.5 mm steps gives 1.25 / 0.5 = 2.5 and 1.75 / 0.5 = 3.5 steps. To even
  // these are 2 and 4, hence 7002 and 7004; away from zero the first would be 7003.
  for (const auto &[width, y] : {std::pair{"2.5", "7002"}, std::pair{"3.5", "7004"}}) {
    SetIni("PlateType", "Item2",
           QStringLiteral("\"Square Plate\",MICROTITER,8,12,14.4,%1,9,9,14.38,11.24,SQUARE,10.9,8,5,0,-1,0,0,0,0,0,"
                          "-1,-1,-1,-1,-1,-1,-1,10")
               .arg(width));
    const QString lines = mainPass({{"txtMixCycles", 0.0}, {"chkBlowOut", false}, {"cboTipTouch", 4}}, "2");
    EXPECT_TRUE(lines.contains(QStringLiteral("MOVE Y ") + y + "\r\n")) << width << lines.toStdString();
  }
}

TEST_F(MixExecute, PositionsThatCannotBeComputedSendNothing) {
  // A step size of 0 for Z leaves no way to turn millimetres into steps.
  SetIni(kCage1, "Axis3", "\"Z\",0,1,2000,1000,0,24000,22000,1,1,1,1,-1,1,0");
  CmdFields list;
  AddQuery(list);
  AddEntry(list, kKey);
  const QString text = run(list);
  EXPECT_TRUE(text.startsWith("Mix cannot compute its positions: ")) << text.toStdString();
  EXPECT_FALSE(text.contains("MOVE"));
  EXPECT_EQ(list.Item("QUERY")->Value("HIDDEN:FailQuery"), QVariant(true));

  // These two flags stand for the operator's Ignore. It does not make the positions computable, so
  // the second run must stay silent rather than send part of the moves, and must not raise the
  // failure again.
  list.Item("QUERY")->SetValue("HIDDEN:FailQuery", false);
  list.Item("QUERY")->SetValue("HIDDEN:IgnoreQuery", true);
  EXPECT_EQ(run(list), "");
  EXPECT_EQ(list.Item("QUERY")->Value("HIDDEN:FailQuery"), QVariant(false));
}

// Every stroke is counted from the ready position, not from where the
// plunger stands: with liquid held the first stroke would push it out. The
// main pass asks the operator, naming the volume; after Ignore it mixes as
// it would with empty tips. Nothing held, or a dispense that left only a
// rounding trace, mixes at once.
TEST_F(MixExecute, LiquidHeldIsAQuestionNamingTheVolume) {
  // The held volume comes as a short, a double and a string, and all three must be read as
  // numbers. The text shows it without needless decimals: 300, but 12.5.
  const struct {
    QVariant held;
    const char *question; // empty: none
  } cases[] = {
      {QVariant::fromValue<qint16>(0), ""},
      {0.0, ""},
      {1e-12, ""},
      {300.0, "The tips hold 300 uL: Mix starts with empty tips, and its strokes would empty them into this well."},
      {QStringLiteral("12.5"),
       "The tips hold 12.5 uL: Mix starts with empty tips, and its strokes would empty them into this well."},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.held.toString().toStdString());
    CmdFields list;
    AddQuery(list, "1");
    // AddQuery creates no volume field, so the other tests also cover a QUERY without one, which
    // mixes at once.
    list.Item("QUERY")->Put("HIDDEN:Volume", c.held);
    auto entry = AddEntry(list, kKey);
    answer(*entry, {{"S", "0"}, {"X", "5000"}, {"Y", "7000"}, {"Z", "0"}, {"SD_X", "1000"}, {"SD_Y", "2000"}});
    const QString first = run(list);
    if (QByteArray(c.question).isEmpty()) {
      EXPECT_EQ(first, kWorkedExample);
      EXPECT_EQ(list.Item("QUERY")->Value("HIDDEN:FailQuery"), QVariant(false));
      continue;
    }
    EXPECT_EQ(first, QString::fromLatin1(c.question));
    EXPECT_EQ(list.Item("QUERY")->Value("HIDDEN:FailQuery"), QVariant(true));
    // The volume stays in the list, so it is the Ignore flag alone that lets the second run
    // through. Here, unlike with positions that cannot be computed, Ignore leads to the full set
    // of moves.
    list.Item("QUERY")->SetValue("HIDDEN:FailQuery", false);
    list.Item("QUERY")->SetValue("HIDDEN:IgnoreQuery", true);
    EXPECT_EQ(run(list), kWorkedExample);
  }
}

} // namespace
