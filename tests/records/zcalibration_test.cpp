// Z calibration, tip mount depths and the Z reference.

#include "recordreaders.h"
#include "recordtestsupport.h"

#include <gtest/gtest.h>

namespace {

// Covers the way from the Z_Calibration section of the settings file to a position in axis steps.
// The reference is the mount height less the stage height, the head depth and the tip depth,
// divided by the step size, times the sign, less DeltaZ, and rounded. Heights and head depths are
// read from the file at the moment of the call, while step size, sign, head and tip come from the
// records passed in, so a test has to set up both sides first. The three flags pick the lower
// stage, leave out the head and leave out the tip.
TEST(ZCalibration, EveryKeyIntoItsField) {
  WriteIni(InstrumentText());
  CurrentRecords records;
  const ZCalibrationRecord expected{250, 20, 45,  61,  72,  83,  94,  105, 56, 67,
                                    30,  32, 4.5, 5.5, 6.5, 7.5, 8.5, 10,  12, 500};
  EXPECT_EQ(ReadZCalibration(records, QString()), expected);
}

TEST(ZCalibration, MissingSectionGivesZerosAndTheStandardTolerance) {
  WriteIni("[DeviceType]\nInstalled=1\n");
  CurrentRecords records;
  ZCalibrationRecord expected;
  // The fallback applies to an absent key; a key that is there without a value gives 0, as the
  // next test shows.
  expected.DeltaZTolerance = 1000;
  EXPECT_EQ(ReadZCalibration(records, QString()), expected);
}

TEST(ZCalibration, LeadingNumbersOfTheNamedFile) {
  // Section and key names match without regard to case. A value is read up to the first character
  // that fits no number: 250.5mm gives 250.5, abc gives 0, -4.5e1 gives -45, &H10 is taken as
  // hexadecimal 16, and the blank in - 12 is skipped.
  const QString other = WriteIni("[z_calibration]\nMountHeight=250.5mm\nStageHeightLower=abc\nSTAGEHEIGHTUPPER=-4.5e1\n"
                                 "Headdepth_1ch_long=&H10\nDeltaZ=- 12\nDeltaZTolerance=\n",
                                 QStringLiteral("other.ini"));
  CurrentRecords records;
  const ZCalibrationRecord z = ReadZCalibration(records, other);
  EXPECT_EQ(z.MountHeight, 250.5);
  EXPECT_EQ(z.StageHeightLower, 0);
  EXPECT_EQ(z.StageHeightUpper, -45);
  EXPECT_EQ(z.Headdepth_1ch_Long, 16);
  EXPECT_EQ(z.DeltaZ, -12);
  EXPECT_EQ(z.DeltaZTolerance, 0); // present but empty: no number
}

TEST(ZCalibration, TipMountDepthOfTheFiveTipSizesOnly) {
  CurrentRecords records;
  EXPECT_EQ(GetTipMountDepth(records, 300), 0); // nothing loaded yet
  records.ZCalibration = ZCalibrationRecord{
      .TipMountDepth12 = 1, .TipMountDepth30 = 2, .TipMountDepth125 = 3, .TipMountDepth300 = 4, .TipMountDepth1250 = 5};
  // The size must match exactly; 12.4 and 300.0001 are not moved to a neighbouring size and give
  // 0.
  const std::pair<double, double> cases[] = {{12.5, 1}, {30, 2}, {125, 3}, {300, 4},     {1250, 5},
                                             {12.4, 0}, {0, 0},  {200, 0}, {300.0001, 0}};
  for (const auto &[volume, depth] : cases)
    EXPECT_EQ(GetTipMountDepth(records, volume), depth) << volume;
}

// MountHeight 1000 and a step of 1 mm: the reference is 1000 less the
// head depth, so each depth of the instrument file can be told apart.
struct HeadDepthCase {
  qint16 channels;
  const char *typeName;
  const char *kind;
  // Doubles as the number of the key expected to be used, since the file gives the seven depths
  // the values 1 to 7; 0 means that no depth applies.
  double depth;
};

class HeadDepths : public ::testing::TestWithParam<HeadDepthCase> {};

TEST_P(HeadDepths, ChosenByChannelsNameAndKind) {
  const HeadDepthCase &c = GetParam();
  WriteIni("[Z_Calibration]\nMountHeight=1000\nHeadDepth_1ch_Short=1\nHeaddepth_1ch_Long=2\nHeadDepth_8ch=3\n"
           "HeadDepth_12ch=4\nHeadDepth_96_384=5\nHeadDepth_TeachTool_1Ch=6\nHeadDepth_TeachTool_96_384=7\n");
  CurrentRecords records;
  records.AxisZ.StepSize = 1;
  records.AxisZ.SignZ2 = 1;
  records.Head.Channels = c.channels;
  records.Head.HeadTypeName = QString::fromLatin1(c.typeName);
  records.Head.Kind = QString::fromLatin1(c.kind);
  EXPECT_EQ(GetZReference(records, false, false, true), 1000 - c.depth)
      << c.channels << ' ' << c.typeName << ' ' << c.kind;
  EXPECT_EQ(GetZReference(records, false, true, true), 1000); // without the head
}

// One channel, or none, takes the long depth unless the name is exactly 1_CH_SHORT; the lower-case
// spelling therefore gives 2. The short name also needs a fitting kind: 1 for SERIALDILUTE, 6 for
// CALIBRATE, otherwise 0. Eight channels keep their own depth even for CALIBRATE.
INSTANTIATE_TEST_SUITE_P(
    Records, HeadDepths,
    ::testing::Values(HeadDepthCase{1, "1_CH_LONG", "SERIALDILUTE", 2}, HeadDepthCase{1, "1_CH_LONG", "", 2},
                      HeadDepthCase{0, "", "MICROTITER", 2}, HeadDepthCase{1, "1_CH_SHORT", "SERIALDILUTE", 1},
                      HeadDepthCase{1, "1_CH_SHORT", "CALIBRATE", 6}, HeadDepthCase{1, "1_CH_SHORT", "MICROTITER", 0},
                      HeadDepthCase{1, "1_ch_short", "SERIALDILUTE", 2}, HeadDepthCase{2, "1_CH_LONG", "", 0},
                      HeadDepthCase{8, "8_CH", "CALIBRATE", 3}, HeadDepthCase{12, "12_CH", "", 4},
                      HeadDepthCase{96, "96_CH", "MICROTITER", 5}, HeadDepthCase{384, "384_CH", "MICROTITER", 5},
                      HeadDepthCase{96, "96_CH", "CALIBRATE", 7}, HeadDepthCase{384, "", "SERIALDILUTE", 0},
                      HeadDepthCase{-1, "", "", 0}, HeadDepthCase{385, "", "MICROTITER", 0}),
    [](const auto &info) { return "Case" + std::to_string(info.index); });

TEST(ZReference, StepsBelowTheMountWithSignAndDeltaZ) {
  // 100 - 20 - 30 - 10 = 40 mm are 4000 steps of 0.01 mm, times -1, minus 5.
  WriteIni("[Z_Calibration]\nMountHeight=100\nStageHeightUpper=30\nStageHeightLower=10\nHeadDepth_8ch=20\nDeltaZ=5\n");
  CurrentRecords records;
  // 0.01f is slightly below 0.01, so 40 mm come to a little over 4000 steps before rounding.
  records.AxisZ.StepSize = 0.01f;
  records.AxisZ.SignZ2 = -1;
  records.Head.Channels = 8;
  records.Tip.Caption = "Tips";
  records.Tip.TipDepth = 10;
  // DeltaZ comes off after the sign; taken off first it would give -3995.
  EXPECT_EQ(GetZReference(records, false, false, false), -4005);
  EXPECT_EQ(GetZReference(records, true, false, false), -6005); // lower stage: 60 mm
  EXPECT_EQ(GetZReference(records, false, false, true), -5005); // without the tip
}

TEST(ZReference, WithoutATipLoadedTheHeadsTipMountDepthCounts) {
  WriteIni("[Z_Calibration]\nMountHeight=100\n");
  CurrentRecords records;
  records.AxisZ.StepSize = 1;
  records.AxisZ.SignZ2 = 1;
  records.Head.TipMountDepth = 7;
  records.Tip.TipDepth = 3; // ignored: no tip caption
  EXPECT_EQ(GetZReference(records, false, false, false), 93);
  EXPECT_EQ(GetZReference(records, false, false, true), 100);
}

TEST(ZReference, HalfStepsRoundAwayFromZero) {
  WriteIni("[Z_Calibration]\nMountHeight=12.5\n");
  CurrentRecords records;
  records.AxisZ.StepSize = 1;
  records.AxisZ.SignZ2 = 1;
  EXPECT_EQ(GetZReference(records, false, true, true), 13);
  records.AxisZ.SignZ2 = -1;
  EXPECT_EQ(GetZReference(records, false, true, true), -13);
}

TEST(ZReference, ReadsTheFileAsItIsNow) {
  WriteIni("[Z_Calibration]\nMountHeight=100\n");
  CurrentRecords records;
  records.ZCalibration.MountHeight = 1; // the current record is not used
  records.AxisZ.StepSize = 1;
  records.AxisZ.SignZ2 = 1;
  EXPECT_EQ(GetZReference(records, false, true, true), 100);
  WriteIni("[Z_Calibration]\nMountHeight=120\n");
  EXPECT_EQ(GetZReference(records, false, true, true), 120);
}

TEST(ZReference, NoValueWithoutZStepSizeOrWhenOutOfRange) {
  WriteIni("[Z_Calibration]\nMountHeight=100\n");
  CurrentRecords records; // axes not loaded
  records.AxisZ.SignZ2 = 1;
  EXPECT_EQ(GetZReference(records, false, false, false), std::nullopt);
  records.AxisZ.StepSize = 0.0001f;
  // 1e6 mm in steps of 0.0001 mm are 1e10 steps, more than a 32-bit integer holds, so the result
  // is empty and not a wrapped number.
  WriteIni("[Z_Calibration]\nMountHeight=1e6\n");
  EXPECT_EQ(GetZReference(records, false, false, false), std::nullopt);
}

} // namespace
