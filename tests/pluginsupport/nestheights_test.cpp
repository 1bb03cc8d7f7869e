// Where a head stands in a head nest: the nest's stage position, the slot
// that takes a head, the heights at which it is lowered and handed over,
// and the Z collision switch that frames the hand-over.

#include "currentrecords.h"
#include "inihelper.h"
#include "nestheights.h"
#include "testsupport.h"
#include "tipchange.h"

#include <limits>

#include <gtest/gtest.h>

namespace {

using nestheights::HandOver;
using nestheights::HeadHeights;
using nestheights::HeadHeightsInNest;

// Leaves the other fields at their defaults; the cases without an offset rely on that.
HeadTypeRecord Head(const QString &name, const QString &kind, qint16 channels) {
  HeadTypeRecord head;
  head.HeadTypeName = name;
  head.Kind = kind;
  head.Channels = channels;
  return head;
}

// The worked example: a Z axis of 0.01 mm steps that goes down positive.
CurrentRecords ExampleRecords() {
  CurrentRecords records;
  records.AxisZ.Loaded = true;
  // At 0.01 mm a step, a depth in mm times 100 gives steps, so 40 mm is 4000.
  records.AxisZ.StepSize = 0.01f;
  // SignZ1 is applied to distances going down and SignZ2 to those going up, which lets the same
  // sums serve an axis of either direction.
  records.AxisZ.SignZ1 = 1;
  records.AxisZ.SignZ2 = -1;
  ZCalibrationRecord &z = records.ZCalibration;
  // Every depth is different, so a height computed from the wrong field cannot come out right by
  // chance.
  z.NestDepth_Y = 40;
  z.NestDepth_XY_6 = 41;
  z.HeadDepth_1ch_Short = 10;
  z.Headdepth_1ch_Long = 11;
  z.HeadDepth_TeachTool_1Ch = 12;
  z.HeadDepth_8ch = 30;
  z.HeadDepth_12ch = 31;
  z.HeadDepth_96_384 = 50;
  z.HeadDepth_TeachTool_96_384 = 51;
  return records;
}

TEST(NestHeights, AnEightChannelHeadComesDownToTheWorkedExample) {
  const CurrentRecords records = ExampleRecords();
  HeadTypeRecord head = Head("8_CH", "SERIALDILUTE", 8);
  head.HeadValue14 = 200; // eject offset
  head.HeadValue15 = 100; // collect offset
  NestSlotRecord slot;
  // Already in steps, like the two offsets, so it is added as it stands and not divided by the
  // step size.
  slot.Z = 50;
  // -12000 + 4000 + 3000 + 50 + 400 - 200 and 400 below it.
  const auto eject = HeadHeightsInNest(records, -12000, head, slot, HandOver::Eject);
  ASSERT_TRUE(eject);
  EXPECT_EQ(eject->Approach, -4750);
  EXPECT_EQ(eject->Low, -5150);
  // Only the offset differs from ejecting: the sum before it is -4550, less 100 gives -4650, and
  // the 4 mm up, -400 steps, lead to -5050.
  const auto collect = HeadHeightsInNest(records, -12000, head, slot, HandOver::Collect);
  ASSERT_TRUE(collect);
  EXPECT_EQ(collect->Approach, -4650) << "collecting takes the collect offset";
  EXPECT_EQ(collect->Low, -5050);
}

TEST(NestHeights, TheHeadsDepthInTheNestGoesByItsKindAndChannels) {
  // Where no depth applies the head counts as 0 and a height still comes out. A short head needs
  // the right kind as well as its name, and the 5000 steps of the 96-channel depth never enter a
  // result.
  struct Case {
    const char *what;
    HeadTypeRecord head;
    bool slider;
    qint32 approach;
  };
  // zRef 0, no slot Z or offset: nest depth 4000 (4100 with the slider),
  // the head's depth and the 400 steps of the approach.
  const Case cases[] = {
      {"short serial-dilute head", Head("1_CH_SHORT", "SERIALDILUTE", 1), false, 4000 + 1000 + 400},
      {"teach tool", Head("1_CH_SHORT", "CALIBRATE", 1), false, 4000 + 1200 + 400},
      {"a short head of another kind", Head("1_CH_SHORT", "MICROTITER", 1), false, 4000 + 0 + 400},
      {"long head", Head("1_CH_LONG", "SERIALDILUTE", 1), false, 4000 + 1100 + 400},
      {"eight channels", Head("8_CH", "SERIALDILUTE", 8), false, 4000 + 3000 + 400},
      {"twelve channels", Head("12_CH", "SERIALDILUTE", 12), false, 4000 + 3100 + 400},
      {"96 channels stand in no nest", Head("96_CH", "MICROTITER", 96), false, 4000 + 0 + 400},
      {"a teach tool of 96 neither", Head("96_CH", "CALIBRATE", 96), false, 4000 + 0 + 400},
      {"no channel count", Head("1_CH_LONG", "SERIALDILUTE", 0), false, 4000 + 0 + 400},
      {"with the slider the deeper nest", Head("8_CH", "SERIALDILUTE", 8), true, 4100 + 3000 + 400},
  };
  for (const Case &c : cases) {
    CurrentRecords records = ExampleRecords();
    // Switches the nest depth from NestDepth_Y, 40 mm, to NestDepth_XY_6, 41 mm.
    records.Device.HasXAxis = c.slider;
    const auto heights = HeadHeightsInNest(records, 0, c.head, NestSlotRecord{}, HandOver::Eject);
    ASSERT_TRUE(heights) << c.what;
    EXPECT_EQ(heights->Approach, c.approach) << c.what;
    // The way up is -400 here because SignZ2 is -1.
    EXPECT_EQ(heights->Low, c.approach - 400) << c.what;
  }
}

TEST(NestHeights, EachTermRoundsAloneAndTheApproachToEven) {
  // The order of rounding shows in the results. With zRef 1001 the sum is 1003.5 and goes to the
  // even 1004. Adding the offset of 1.5 unrounded would give 1001 instead of 1000. With the signs
  // turned round, -1000 - 1 - 1 - 0.5 goes to -1002, and 0.5 up, rounded to 1, gives the low
  // height of -1001.
  struct Case {
    const char *what;
    qint32 zRef;
    qint16 down, up;
    double offset; // eject offset in steps
    qint32 approach, low;
  };
  // Steps of 8 mm: the nest and head depths of 4 mm are half a step each and
  // the 4 mm of the approach half a step too.
  const Case cases[] = {
      // 1000 + 1 + 1, then 1002.5 to the even 1002; 4 mm up is -0.5: -1.
      {"halves of the depths away from zero, the approach to even", 1000, 1, -1, 0, 1002, 1001},
      {"an odd base rounds the approach up", 1001, 1, -1, 0, 1004, 1003},
      // The offset -1.5 rounds alone to -2: 1002.5 - 2 is 1000.5, even 1000.
      {"the offset rounds before it is added", 1000, 1, -1, 1.5, 1000, 999},
      {"downwards negative", -1000, -1, 1, 0, -1002, -1001},
  };
  for (const Case &c : cases) {
    CurrentRecords records;
    records.AxisZ.StepSize = 8;
    records.AxisZ.SignZ1 = c.down;
    records.AxisZ.SignZ2 = c.up;
    records.ZCalibration.NestDepth_Y = 4;
    records.ZCalibration.HeadDepth_8ch = 4;
    HeadTypeRecord head = Head("8_CH", "SERIALDILUTE", 8);
    head.HeadValue14 = c.offset;
    const auto heights = HeadHeightsInNest(records, c.zRef, head, NestSlotRecord{}, HandOver::Eject);
    ASSERT_TRUE(heights) << c.what;
    EXPECT_EQ(heights->Approach, c.approach) << c.what;
    EXPECT_EQ(heights->Low, c.low) << c.what;
  }
}

TEST(NestHeights, NoHeightWithoutAStepSizeOrBeyondThirtyTwoBits) {
  CurrentRecords records = ExampleRecords();
  const HeadTypeRecord head = Head("8_CH", "SERIALDILUTE", 8);
  // Shows that these records do give a height, so the two refusals below come from the one value
  // changed in each.
  EXPECT_TRUE(HeadHeightsInNest(records, 0, head, NestSlotRecord{}, HandOver::Eject));
  // Adding the depths to the largest qint32 goes past its range; the result must be empty and not
  // a wrapped height.
  EXPECT_FALSE(HeadHeightsInNest(records, std::numeric_limits<qint32>::max(), head, NestSlotRecord{}, HandOver::Eject));
  // The step size is a divisor, so zero can give no height.
  records.AxisZ.StepSize = 0;
  EXPECT_FALSE(HeadHeightsInNest(records, 0, head, NestSlotRecord{}, HandOver::Eject));
}

TEST(NestHeights, TheSlotIsTheFirstOfOneAndTwoThatTakesTheHeadElseThree) {
  NestTypeRecord nest;
  const char *names[] = {"1_CH_SHORT", "8_CH", "12_CH"};
  for (int i = 0; i < 3; ++i) {
    nest.Slots[i].Key = QString::number(i + 1);
    nest.Slots[i].HeadTypeName = names[i];
  }
  struct Case {
    const char *head;
    const char *slot;
  };
  // Slot 3 is taken without a look at its name: "96_CH" fits no slot and still lands there. So
  // does "1_ch_short", because names are compared with case.
  const Case cases[] = {{"1_CH_SHORT", "1"}, {"8_CH", "2"}, {"12_CH", "3"}, {"96_CH", "3"}, {"1_ch_short", "3"}};
  for (const Case &c : cases)
    EXPECT_EQ(nestheights::SlotFor(nest, Head(c.head, "SERIALDILUTE", 1)).Key, c.slot) << c.head;
  // Two slots now take the same head, which tests the order of the search.
  nest.Slots[1].HeadTypeName = "1_CH_SHORT";
  EXPECT_EQ(nestheights::SlotFor(nest, QStringLiteral("1_CH_SHORT")).Key, "1") << "slot 1 before slot 2";
}

TEST(NestHeights, TheNestStandsOnThePositionOfItsStageName) {
  testsupport::WriteFile(testsupport::DataDir() + "/Pellion.ini", "[DeviceType]\nInstalled=1\nItem1=\"D\",1,\"XY6\"\n"
                                                                  "[Position_1]\n"
                                                                  "Item1=STAGE1,\"Stage 1\",PIPETTE,1,1\n"
                                                                  "Item2=NEST8,\"Nest 8\",NEST8,2000,-300\n");
  IniHelper::ClearCache();
  CurrentRecords records;
  LoadCurrentRecords(records);
  NestTypeRecord nest;
  nest.StagePosition = "NEST8";
  const PositionRecord found = nestheights::StagePosition(records, nest);
  // The key is the item number within the section, so Item2 gives "2".
  EXPECT_EQ(found.Key, "2");
  EXPECT_EQ(found.Y, -300);
  EXPECT_TRUE(nestheights::IsNestPosition(nest, found));
  // An unknown name has to give a default record, not the position found before.
  for (const char *name : {"NEST12", ""}) {
    nest.StagePosition = name;
    EXPECT_EQ(nestheights::StagePosition(records, nest), PositionRecord{}) << "no position named '" << name << "'";
  }
}

TEST(ZCollisionSwitch, OnlyATrueValueTurnsItOnAndItIsReadEachTime) {
  struct Case {
    const char *file;
    bool on;
  };
  // Any number other than 0 counts as on, -1 included. An empty value, a word that is no truth
  // value and a missing key all count as off.
  const Case cases[] = {
      {"[DeviceType]\nZCollisionStatus=1\n", true},
      {"[DeviceType]\nZCollisionStatus=True\n", true},
      {"[DeviceType]\nZCollisionStatus=-1\n", true},
      {"[DeviceType]\nZCollisionStatus=0\n", false},
      {"[DeviceType]\nZCollisionStatus=\n", false},
      {"[DeviceType]\nZCollisionStatus=abc\n", false},
      {"[DeviceType]\nOther=1\n", false},
  };
  for (const Case &c : cases) {
    testsupport::WriteFile(testsupport::DataDir() + "/Pellion.ini", c.file);
    IniHelper::ClearCache();
    EXPECT_EQ(tipchange::DeviceFlag(QStringLiteral("ZCollisionStatus")), c.on) << c.file;
  }
  // The last case left a file without this key, so the flag was off. No ClearCache follows the
  // write: the flag must not be remembered between calls, and the written value must reach the
  // next read by itself.
  IniHelper().WriteValue(QStringLiteral("DeviceType"), QStringLiteral("ZCollisionStatus"), DefaultInstrumentFile(),
                         QStringLiteral("True"));
  EXPECT_TRUE(tipchange::DeviceFlag(QStringLiteral("ZCollisionStatus"))) << "a change is seen at the next read";
}

} // namespace
