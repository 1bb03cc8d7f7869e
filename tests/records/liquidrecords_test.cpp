// Liquids and the volume factor of a head.

#include "recordreaders.h"
#include "recordtestsupport.h"

#include <gtest/gtest.h>

namespace {

// The entries cover full data, numbers with units, a missing tail and a key without a number.
// Numbers take their leading part, so "18 C" gives 18, and x gives 0.
const char *const kLiquids = "[Volumetric]\n"
                             "Default=2\n"
                             "Item1=\"Water @ 20 - 25 Celsius\",20,25,100,1.002,0.998\n"
                             "Item2=\"DMSO @ 18 - 22 Celsius\",18 C,22 C,50,1.1,x\n"
                             "Item3=\"Short\"\n"
                             "Item=\"Unnumbered\",1\n";

TEST(LiquidRecords, FieldsInOrder) {
  WriteIni(kLiquids);
  CurrentRecords records;
  // The parentheses around the expected record are needed: the macro would otherwise split the
  // braces at their commas into extra arguments.
  EXPECT_EQ(ReadLiquidRecord(records, QStringLiteral("1"), QString()),
            (LiquidTypeRecord{"1", "Water @ 20 - 25 Celsius", 20, 25, 100, 1.002, 0.998}));
  EXPECT_EQ(ReadLiquidRecord(records, QStringLiteral("3"), QString()), (LiquidTypeRecord{"3", "Short", 0, 0, 0, 0, 0}));
  // Empty: the Default entry.
  EXPECT_EQ(ReadLiquidRecord(records, QString(), QString()),
            (LiquidTypeRecord{"2", "DMSO @ 18 - 22 Celsius", 18, 22, 50, 1.1, 0}));
}

TEST(LiquidRecords, EmptyLiquidWithoutDefaultReadsTheKeyItem) {
  // Without a Default key the liquid number stays empty. The lookup key is then plain "Item", and
  // the returned key is empty too.
  const QString other = WriteIni("[Volumetric]\nItem=\"Unnumbered\",1\n", QStringLiteral("other.ini"));
  CurrentRecords records;
  EXPECT_EQ(ReadLiquidRecord(records, QString(), other), (LiquidTypeRecord{"", "Unnumbered", 1, 0, 0, 0, 0}));
}

// Type name and nominal volume together name the table, so "TEST" and 300 lead to
// VolumeCorrection_TEST_300. The head's own factor is 5, a value none of the tables here contains,
// so a result of 5 means that no table was used.
HeadTypeRecord Head(const char *typeName, double maxVolume, bool correction = true) {
  HeadTypeRecord head;
  head.HeadTypeName = QString::fromLatin1(typeName);
  head.MaxVolume = maxVolume;
  head.VolumeFactor = 5;
  head.VolumeCorrectionEnabled = correction;
  return head;
}

TEST(VolumeFactor, InterpolatedBetweenThePointsOfTheHeadsTable) {
  // Points of a 300 uL head: 30 uL 1.10, 150 uL 1.02, 300 uL 1.00.
  WriteIni("[VolumeCorrection_TEST_300]\nItem1=10,1.10\nItem2=50,1.02\nItem3=100,1.00\n");
  CurrentRecords records;
  const HeadTypeRecord head = Head("TEST", 300);
  // Between two points the factor is linear: 90 uL lies halfway from 30 to 150, giving 1.06
  // between 1.10 and 1.02. Below the first point its factor holds, so 0 and 20 give 1.10.
  const std::pair<double, double> cases[] = {{0, 1.10},   {20, 1.10},  {30, 1.10}, {90, 1.06},
                                             {150, 1.02}, {225, 1.01}, {300, 1.00}};
  for (const auto &[volume, factor] : cases)
    EXPECT_NEAR(GetVolumeFactor(records, volume, head, QString()), factor, 1e-12) << volume;
}

TEST(VolumeFactor, AboveTheLastPointTheLastFactorHolds) {
  // Running off the end of the table would otherwise give 0: a plunger
  // that does not move at all.
  WriteIni("[VolumeCorrection_TEST_300]\nItem1=10,1.10\nItem2=50,1.02\nItem3=100,1.00\n");
  CurrentRecords records;
  EXPECT_DOUBLE_EQ(GetVolumeFactor(records, 301, Head("TEST", 300), QString()), 1.00);
  EXPECT_DOUBLE_EQ(GetVolumeFactor(records, 5000, Head("TEST", 300), QString()), 1.00);
}

TEST(VolumeFactor, HeadsFactorWithoutCorrectionOrWithoutTable) {
  WriteIni("[VolumeCorrection_TEST_300]\nItem1=10,1.10\n[VolumeCorrection_EMPTY_300]\nItem2=10,1.10\n");
  CurrentRecords records;
  // This head has a usable table with 1.10, so only the disabled correction can lead to 5.
  EXPECT_EQ(GetVolumeFactor(records, 100, Head("TEST", 300, false), QString()), 5);
  EXPECT_EQ(GetVolumeFactor(records, 100, Head("EMPTY", 300), QString()), 5); // no Item1
  EXPECT_EQ(GetVolumeFactor(records, 100, Head("MISSING", 300), QString()), 5);
}

TEST(VolumeFactor, NamedTableInsteadOfTheHeadsOwn) {
  // The head's own table would give 9 at any volume. The named one gives 2.5 because 165 uL lies
  // halfway between its two points.
  WriteIni("[VolumeCorrection_TEST_300]\nItem1=100,9\n[VolumeCorrection_1250Tip]\nItem1=10,2\nItem2=100,3\n");
  CurrentRecords records;
  // The head's nominal volume still scales the percentages: 30 uL and 300 uL.
  EXPECT_DOUBLE_EQ(GetVolumeFactor(records, 165, Head("TEST", 300), QStringLiteral("VolumeCorrection_1250Tip")), 2.5);
}

// The description is printed when a case fails. The volume is in uL, the items are the lines of
// the table.
struct TableCase {
  const char *what;
  const char *items;
  double volume;
  double factor;
};

class VolumeTables : public ::testing::TestWithParam<TableCase> {};

TEST_P(VolumeTables, UnusualTables) {
  const TableCase &c = GetParam();
  // The head's nominal volume is 100, so the percentages in the items equal microlitres.
  WriteIni(QStringLiteral("[VolumeCorrection_T_100]\n") + QString::fromLatin1(c.items));
  CurrentRecords records;
  EXPECT_NEAR(GetVolumeFactor(records, c.volume, Head("T", 100), QString()), c.factor, 1e-12) << c.what;
}

// In the first case the slope is 0.1 per uL, so 5 uL gives 0 - 0.5 and, without the sign, 0.5. In
// the fourth, Item3 is missing, so Item4 is never reached and 50 uL keeps the 2 of Item2. In the
// last, 15 lies halfway between 10 and 20, giving 2.
INSTANTIATE_TEST_SUITE_P(
    Records, VolumeTables,
    ::testing::Values(
        TableCase{"a first factor of 0 below the first point extrapolates from the next, as a magnitude",
                  "Item1=10,0\nItem2=20,1\n", 5, 0.5},
        TableCase{"two points of one volume keep the slope before them", "Item1=10,0\nItem2=10,2\nItem3=20,4\n", 5, 1},
        TableCase{"a point without its factor keeps the factor before it", "Item1=10,1.5\nItem2=50\n", 30, 1.5},
        TableCase{"the table ends at the first missing number", "Item1=10,1\nItem2=20,2\nItem4=100,9\n", 50, 2},
        TableCase{"leading numbers", "Item1=10 %,1.5x\nItem2=20%,2.5 steps/uL\n", 15, 2}),
    [](const auto &info) { return "Case" + std::to_string(info.index); });

TEST(VolumeFactor, TableNameCarriesThePointInEveryLocale) {
  // The second section is a decoy: a table name built with the German decimal comma would find it
  // and return 7.
  WriteIni("[VolumeCorrection_1_CH_LONG_12.5]\nItem1=100,0.9\n[VolumeCorrection_1_CH_LONG_12,5]\nItem1=100,7\n");
  CurrentRecords records;
  // The guard needs a name, since an unnamed one would be destroyed at the end of this statement,
  // before the factor is read.
  const LocaleGuard german(QLocale(QLocale::German, QLocale::Germany));
  EXPECT_DOUBLE_EQ(GetVolumeFactor(records, 10, Head("1_CH_LONG", 12.5), QString()), 0.9);
}

TEST(VolumeFactor, ChangedTableTakesEffectAtTheNextCall) {
  WriteIni("[VolumeCorrection_T_100]\nItem1=100,1.5\n");
  CurrentRecords records;
  EXPECT_DOUBLE_EQ(GetVolumeFactor(records, 50, Head("T", 100), QString()), 1.5);
  // The records object is the same as before, so a table kept in it from the first call would
  // still give 1.5.
  WriteIni("[VolumeCorrection_T_100]\nItem1=100,1.25\n");
  EXPECT_DOUBLE_EQ(GetVolumeFactor(records, 50, Head("T", 100), QString()), 1.25);
}

} // namespace
