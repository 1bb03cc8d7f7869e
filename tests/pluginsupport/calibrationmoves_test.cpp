// What the calibration tools share about moving the instrument: where a jog
// lands and whether the axis may go there, the speed lines that end their
// motion texts, where the teach tool is put down in a head nest and the
// position lists they offer.

#include "currentrecords.h"
#include "inihelper.h"
#include "jogrule.h"
#include "nestputdown.h"
#include "positionlist.h"
#include "speedlines.h"
#include "testsupport.h"

#include <QComboBox>

#include <gtest/gtest.h>

namespace {

// Builds a loaded axis by hand, so a test names just the numbers it depends on. The limits default
// to 0, which is not the same as having none: as the far limit, 0 refuses every positive target.
AxisRecord Axis(float stepSize, qint32 limitA = 0, qint32 limitB = 0, qint32 limitBAlt = 0) {
  AxisRecord axis;
  axis.Loaded = true;
  axis.StepSize = stepSize;
  axis.TravelLimitA = limitA;
  axis.TravelLimitB = limitB;
  axis.TravelLimitBAlt = limitBAlt;
  return axis;
}

// Each target is the current position plus sign times step divided by the step size, rounded to a
// whole step and then held against the limits. With a step size of 0.005, a step of 1 is 200
// steps, so going backwards from 2500 lands on 2300.
TEST(JogRule, LandsOnWholeStepsWithinTheLimits) {
  struct Case {
    const char *what;
    AxisRecord axis;
    // The position is counted in motor steps, while the jog distance is in the unit of the step
    // size, so only the distance is divided by it.
    double current, step;
    qint16 sign;
    // Picks which far limit counts. From 24900 a jog of 100 steps reaches 25000, which is within
    // the ordinary limit of 30000 but beyond the alternative one of 20000.
    bool lowerStage;
    JogPrecision precision;
    // An empty value means the jog is refused: the target is not cut back to the nearest limit.
    std::optional<qint32> expected;
  };
  const JogPrecision single = JogPrecision::Single;
  // The last case isolates the range check. Its far limit of -1 bounds only values below it and a
  // near limit of 0 bounds nothing, so 3e9 is refused solely because it does not fit a qint32.
  const Case cases[] = {
      {"0.1 / 0.0125 is 8, not 7.99999", Axis(0.0125f, 0, 50000), 1000, 0.1, 1, false, single, 1008},
      {"backwards", Axis(0.0125f, 0, 50000), 1000, 0.1, -1, false, single, 992},
      {"a sign also scales", Axis(0.0125f, 0, 50000), 1000, 0.1, 2, false, single, 1016},
      {"a sign of 0 does not move", Axis(0.0125f, 0, 50000), 1000, 0.1, 0, false, single, 1000},
      {"halves away from zero", Axis(1, 0, 50000), 0.5, 0, 1, false, single, 1},
      {"negative halves too", Axis(1, 0, -50000), -0.5, 0, 1, false, single, -1},
      {"syringe in double precision", Axis(0.005f, 0, 50000), 2500, 1, -1, false, JogPrecision::Double, 2300},
      {"lower stage: the alternative far limit", Axis(0.01f, 0, 30000, 20000), 24900, 1, 1, true, single, std::nullopt},
      {"upper stage: the far limit", Axis(0.01f, 0, 30000, 20000), 24900, 1, 1, false, single, 25000},
      {"near 0 takes a negative value", Axis(1, 0, 50000), 0, 10, -1, false, single, -10},
      {"far limit itself", Axis(1, 0, 50000), 49999, 1, 1, false, single, 50000},
      {"beyond the far limit", Axis(1, 0, 50000), 50000, 1, 1, false, single, std::nullopt},
      {"far 0 refuses any positive value", Axis(1, 0, 0), 0, 1, 1, false, single, std::nullopt},
      {"far 0 takes 0 and below", Axis(1, 0, 0), 0, 1, -1, false, single, -1},
      {"far below 0 refuses below it", Axis(1, 0, -5000), -5000, 1, -1, false, single, std::nullopt},
      {"near below 0 refuses below it", Axis(1, -100, 5000), -100, 1, -1, false, single, std::nullopt},
      {"near above 0 refuses above it", Axis(1, 100, 5000), 100, 1, 1, false, single, std::nullopt},
      {"syringe past its far limit", Axis(0.005f, 0, 30000), 29900, 1, 1, false, JogPrecision::Double, std::nullopt},
      {"no step size: nowhere to go", Axis(0, 0, 50000), 1000, 0.1, 1, false, single, std::nullopt},
      {"no axis line", AxisRecord{}, 1000, 0.1, 1, false, single, std::nullopt},
      {"beyond 32 bits", Axis(1, 0, -1), 3e9, 0, 1, false, single, std::nullopt},
  };
  for (const Case &c : cases)
    EXPECT_EQ(JogTarget(c.axis, c.current, c.step, c.sign, AxisJogLimits(c.axis, c.lowerStage), c.precision),
              c.expected)
        << c.what;
}

// A limit's own sign decides its side: a positive one is a ceiling, a negative one a floor, and
// the limit itself is still allowed. Zero differs between the two: a far limit of 0 is a ceiling
// at 0, while a near limit of 0 sets no bound.
TEST(JogRule, LimitsBoundTheValueOnTheSideOfTheirSign) {
  struct Case {
    qint32 value, farLimit, nearLimit;
    bool allowed;
  };
  // Values far out on the open side, such as -99999 with a far limit of 5000, show that a far
  // limit bounds one direction only.
  const Case cases[] = {
      {5000, 5000, 0, true},     {5001, 5000, 0, false},   {-99999, 5000, 0, true}, {-5000, -5000, 0, true},
      {-5001, -5000, 0, false},  {99999, -5000, 0, true},  {1, 0, 0, false},        {0, 0, 0, true},
      {-101, 5000, -100, false}, {-100, 5000, -100, true}, {101, 5000, 100, false}, {100, 5000, 100, true},
  };
  for (const Case &c : cases)
    EXPECT_EQ(WithinLimits(c.value, JogLimits{c.farLimit, c.nearLimit}), c.allowed)
        << c.value << " far " << c.farLimit << " near " << c.nearLimit;
}

TEST(SpeedLines, FollowTheSliderAndTheModule) {
  CurrentRecords records;
  records.AxisS.DefaultSpeed = 2500;
  records.AxisZ.DefaultSpeed = 4000;
  // X and Y, like SD_X and SD_Y below, differ by one so that a line carrying the other axis's
  // speed would not match.
  records.AxisX.DefaultSpeed = 6000;
  records.AxisY.DefaultSpeed = 6001;
  records.AxisSDX.DefaultSpeed = 2000;
  records.AxisSDY.DefaultSpeed = 2001;
  records.Cage.Kind = "MICROTITER";
  EXPECT_EQ(GetDefaultSpeedCommands(records), "SET_SPEED S 2500\r\nSET_SPEED Z 4000\r\nSET_SPEED Y 6001\r\nHOME Z\r\n");
  records.Device.HasXAxis = true;
  records.Cage.Kind = "SERIALDILUTE";
  EXPECT_EQ(GetDefaultSpeedCommands(records), "SET_SPEED S 2500\r\nSET_SPEED Z 4000\r\nSET_SPEED X 6000\r\n"
                                              "SET_SPEED Y 6001\r\nSET_SPEED SD_X 2000\r\nSET_SPEED SD_Y 2001\r\n"
                                              "HOME Z\r\n");
}

// The third slot always holds an 8-channel head, so it never matches the short head by name. Each
// slot gets its own X and Z, which keeps slots with equal head names distinguishable when
// compared.
NestTypeRecord Nest(const QString &slot1, const QString &slot2) {
  NestTypeRecord nest;
  const QString heads[] = {slot1, slot2, "8_CH"};
  for (int i = 0; i < 3; ++i) {
    nest.Slots[i].HeadTypeName = heads[i];
    nest.Slots[i].X = 100 * (i + 1);
    nest.Slots[i].Z = 10 * (i + 1);
  }
  return nest;
}

// The height is the start position plus SignZ1 times the nest depth, slot height and tool depth,
// plus SignZ2 times the head's own value. Depths are divided by the step size; the slot height and
// head value are already in steps. The first case gives 1000 + 5601 + 10 + 10401 - 3 = 17009.
TEST(NestPutDown, ChoosesTheShortHeadsSlotAndRoundsEachTerm) {
  ZCalibrationRecord z;
  z.NestDepth_Y = 28.0025;             // 5600.5 steps: 5601
  z.NestDepth_XY_6 = 30.5;             // 6100
  z.HeadDepth_TeachTool_1Ch = 52.0025; // 10400.5: 10401
  AxisRecord zAxis = Axis(0.005f);
  zAxis.SignZ1 = 1;
  zAxis.SignZ2 = -1;
  HeadTypeRecord head;
  head.HeadValue14 = 2.5; // -2.5: -3
  struct Case {
    const char *what;
    NestTypeRecord nest;
    bool slider;
    qint16 down;
    int slot;
    qint32 z;
  };
  // The case with a sign of -1 shows that each term is rounded by itself: it expects -15015, where
  // rounding only the total would give -15014. The head's -3 stays the same there, since it
  // follows SignZ2.
  const Case cases[] = {
      {"slot 1 serves the short head", Nest("1_CH_SHORT", "1_CH_SHORT"), false, 1, 0, 1000 + 5601 + 10 + 10401 - 3},
      {"slot 2", Nest("1_CH_LONG", "1_CH_SHORT"), false, 1, 1, 1000 + 5601 + 20 + 10401 - 3},
      {"neither: slot 3", Nest("1_CH_LONG", "12_CH"), false, 1, 2, 1000 + 5601 + 30 + 10401 - 3},
      {"with the slider the deeper nest", Nest("1_CH_SHORT", ""), true, 1, 0, 1000 + 6100 + 10 + 10401 - 3},
      {"a downward sign of -1 subtracts", Nest("1_CH_SHORT", ""), false, -1, 0, 1000 - 5601 - 10 - 10401 - 3},
  };
  for (const Case &c : cases) {
    zAxis.SignZ1 = c.down;
    const std::optional<NestPutDown> putDown = TeachToolPutDown(c.nest, head, 1000, z, zAxis, c.slider);
    // Must stop the test on an empty result, because the next lines dereference it.
    ASSERT_TRUE(putDown) << c.what;
    EXPECT_EQ(putDown->Slot, c.nest.Slots[c.slot]) << c.what;
    EXPECT_EQ(putDown->Z, c.z) << c.what;
  }
  EXPECT_FALSE(TeachToolPutDown(Nest("", ""), head, 0, z, AxisRecord{}, false)) << "a Z axis without steps";
}

TEST(PositionList, KeepsWhatTheFilterRanksInRankThenFileOrder) {
  testsupport::WriteFile(testsupport::DataDir() + "/Pellion.ini", "[DeviceType]\nInstalled=1\nItem1=\"D\",1,\"XY6\"\n"
                                                                  "[Position_1]\n"
                                                                  "Item1=STAGE1,\"Stage 1\",PIPETTE,1,1\n"
                                                                  "Item2=NEST12,\"Nest 12\",NEST12,2,2\n"
                                                                  "Item3=NEST8,\"Nest 8\",NEST8,3,3\n"
                                                                  "Item4=STAGE2,,PIPETTE,4,4\n"
                                                                  "Item5=STAGE2,\"Stage 2\",PIPETTE,5,5\n");
  // Dropped between writing and loading, so that nothing read by an earlier test can stand in for
  // the text just written.
  IniHelper::ClearCache();
  CurrentRecords records;
  LoadCurrentRecords(records);
  QComboBox list;
  // An entry left from before, which filling the list has to remove: the count of 3 below leaves
  // no room for it.
  list.addItem("old");
  // A lower rank comes first and no rank leaves the position out, so NEST8, third in the file,
  // heads the list.
  FillPositionList(&list, records, [](const PositionRecord &position) -> std::optional<int> {
    if (position.Name == "NEST8")
      return 0;
    if (position.Name == "NEST12")
      return 1;
    return position.Name == "STAGE1" ? std::optional<int>(2) : std::nullopt;
  });
  ASSERT_EQ(list.count(), 3) << "the list ends at the first position without a caption";
  const QStringList texts{list.itemText(0), list.itemText(1), list.itemText(2)};
  EXPECT_EQ(texts, QStringList({"Nest 8", "Nest 12", "Stage 1"}));
  // The data moves with its position when the list is reordered: 3 belongs to the third item of
  // the file, now first.
  EXPECT_EQ(list.itemData(0).toInt(), 3);
  EXPECT_EQ(list.itemData(2).toInt(), 1);
  // A combo box selects the first item added to it when empty, so having no selection here means
  // that filling the list cleared it.
  EXPECT_EQ(list.currentIndex(), -1);
}

} // namespace
