// The page's rules alone: the position list filter, the arrows a position allows, the box texts and the
// numbers of instrument replies.

#include "configrules.h"

#include <gtest/gtest.h>

using namespace configrules;

namespace {

// The two nest types are left out whether or not the module is hidden, the two tip types only when
// it is. Types are compared whole and by letter case, so NEST8_LOWER and tipeject count as
// ordinary positions. An empty caption is never listed.
TEST(ConfigRules, PositionListLeavesOutNestsAndTipPositionsWithoutTheModule) {
  struct Case {
    QString caption, type;
    bool hide, listed;
  };
  const Case cases[] = {
      {"Stage 1", "PLATE", true, true},
      {"Nest 8", "NEST8", false, false},
      {"Nest 12", "NEST12", false, false},
      {"Nest 8 lower", "NEST8_LOWER", false, true}, // only the exact types
      {"Tip rack", "SD_TIPRACK", true, false},
      {"Tip rack", "SD_TIPRACK", false, true},
      {"Tip eject", "TIPEJECT_SD", true, false},
      {"Tip eject", "tipeject", true, true}, // letter case counts
      {"", "PLATE", false, false},
  };
  for (const Case &c : cases) {
    PositionRecord position;
    position.Caption = c.caption;
    position.PositionType = c.type;
    EXPECT_EQ(ListsPosition(position, c.hide), c.listed) << qPrintable(c.type) << " hidden " << c.hide;
  }
}

TEST(ConfigRules, ArrowsFollowCageKindAxesAndAdjustFlags) {
  AxisRecord present;
  present.Loaded = true;
  // A record left at its defaults counts as an axis that is not there.
  const AxisRecord absent;
  PositionRecord both;
  both.Field14 = true;
  both.Field15 = true;
  PositionRecord stageOnly;
  // Field15 stays unset, and without it a serial-dilute cage gets no SD arrows.
  stageOnly.Field14 = true;
  PositionRecord none;

  struct Case {
    const char *name;
    QString kind;
    // The references point to the records above, which must outlive the table.
    const AxisRecord &x, &sdx, &z;
    const PositionRecord &position;
    ArrowStates expected;
  };
  // The expected flags stand in the order X, Y, SD X, SD Y, Z. Z depends on its axis alone: it
  // stays allowed without flags and for an unknown kind, and goes only when the axis is absent.
  const Case cases[] = {
      {"microtiter", "MICROTITER", present, present, present, both, {true, true, false, false, true}},
      {"serial dilute", "SERIALDILUTE", present, present, present, both, {false, false, true, true, true}},
      {"stage flag only", "SERIALDILUTE", present, present, present, stageOnly, {false, false, false, false, true}},
      {"no flags", "MICROTITER", present, present, present, none, {false, false, false, false, true}},
      {"X absent", "MICROTITER", absent, present, present, both, {false, true, false, false, true}},
      {"other kind", "CALIBRATE", present, present, absent, both, {false, false, false, false, false}},
      {"kind in lower case", "microtiter", present, present, present, both, {false, false, false, false, true}},
  };
  for (const Case &c : cases)
    EXPECT_EQ(AllowedArrows(c.kind, c.x, present, c.sdx, present, c.z, c.position), c.expected) << c.name;
}

TEST(ConfigRules, ArrowButtonsTakeTheirAxisAndSignField) {
  struct Case {
    int index;
    QString axis;
    int field;
  };
  // X and SD_X share fields 8 and 9, as Y and SD_Y share 10 and 11, because each axis has a record
  // of its own to take the sign from.
  const Case cases[] = {{13, "X", 8},    {14, "X", 9},    {12, "Y", 10},    {15, "Y", 11}, {8, "SD_X", 8},
                        {10, "SD_X", 9}, {7, "SD_Y", 10}, {11, "SD_Y", 11}, {6, "Z", 12},  {9, "Z", 13}};
  for (const Case &c : cases) {
    const auto arrow = ArrowOf(c.index);
    ASSERT_TRUE(arrow) << c.index;
    EXPECT_EQ(arrow->Name, c.axis) << c.index;
    EXPECT_EQ(arrow->SignField, c.field) << c.index;
  }
  // 5 and 16 lie just outside the arrow buttons, which run from 6 to 15.
  EXPECT_FALSE(ArrowOf(5));
  EXPECT_FALSE(ArrowOf(16));

  AxisRecord axis;
  // Six different values, so a mixed-up field cannot pass: field 8 gives 1 and field 13 gives 6.
  axis.SignX1 = 1, axis.SignX2 = 2, axis.SignY1 = 3, axis.SignY2 = 4, axis.SignZ1 = 5, axis.SignZ2 = 6;
  for (int field = 8; field <= 13; ++field)
    EXPECT_EQ(AxisSign(axis, field), field - 7);
}

TEST(ConfigRules, BoxTextsAndReplyNumbers) {
  EXPECT_EQ(StepText(1234), "1234 steps");
  EXPECT_EQ(StepText(-8), "-8 steps");
  // 1234 x 0.0125 = 15.425, shown with one decimal as 15.4.
  EXPECT_EQ(MillimetreText(0.0125f, 1234), "15.4 mm");
  EXPECT_EQ(MillimetreText(0.0125f, 1008), "12.6 mm");
  EXPECT_EQ(MillimetreText(0.0125f, -4), "-0.1 mm"); // -0.05 away from zero
  EXPECT_EQ(MillimetreText(0.0125f, 0), "0.0 mm");
  // The number in front is read and the unit ignored, which lets the texts shown in the boxes be
  // read back; an empty box counts as 0.
  EXPECT_EQ(LeadingValue("1008 steps"), 1008);
  EXPECT_EQ(LeadingValue("0.1 mm"), 0.1);
  EXPECT_EQ(LeadingValue(""), 0);

  EXPECT_EQ(ReplyNumber("X_AXIS_POSITION=1234"), 1234);
  EXPECT_EQ(ReplyNumber("SERIAL_DILUTE_Y_AXIS_POSITION=-75"), -75);
  EXPECT_EQ(ReplyNumber("1500"), 1500);
  // A reply without a number gives no value rather than 0, which would pass for a real position.
  EXPECT_EQ(ReplyNumber(""), std::nullopt);
  EXPECT_EQ(ReplyNumber("X_AXIS_POSITION="), std::nullopt);
  EXPECT_EQ(ReplyNumber("SYNTAX_ERROR"), std::nullopt);
}

} // namespace
