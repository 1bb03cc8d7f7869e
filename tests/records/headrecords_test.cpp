// Cage and head records.

#include "recordreaders.h"
#include "recordtestsupport.h"

#include <gtest/gtest.h>

namespace {

// The test instrument's current records as a component loads them, up to
// the axes (the head reader needs the Z calibration, device and cage).
CurrentRecords LoadedUpToAxes() {
  // The order matters: every reader gets the records filled so far, and LoadAxisRecords stores the
  // axes in them directly, so device and cage are set before it runs. The ini file must be written
  // before this function is called, because all four calls read from it.
  CurrentRecords records;
  records.ZCalibration = ReadZCalibration(records, QString());
  records.Device = ReadDeviceRecord(records, QString(), QString());
  records.Cage = ReadCageRecord(records, QString(), QString());
  LoadAxisRecords(records, QString(), QString());
  return records;
}

// One entry text and the record it must give. The text is what follows "Item9=" in the file, so
// the expected key is "9" throughout.
struct CageCase {
  const char *item;
  CageTypeRecord expected;
};

class CageItems : public ::testing::TestWithParam<CageCase> {};

// The odd case shows the conversions. True and -1 count as set but yes does not. Whole numbers
// round halves to even, so 130.5 gives 130 and 6.5 gives 6. 4e2 gives 400, &H10 gives 16, 2600mm
// gives 2600 and x gives 0. The caption loses its quotes while the kind keeps them.
TEST_P(CageItems, FieldsInRecordOrderWithTheHeightsOfTheSection) {
  WriteIni(WithLines(InstrumentText(), QStringLiteral("CageType"), QStringLiteral("Item9=") + GetParam().item));
  // The records stay empty here: reading a cage needs neither a device nor a calibration loaded
  // first.
  CurrentRecords records;
  EXPECT_EQ(ReadCageRecord(records, QStringLiteral("9"), QString()), GetParam().expected) << GetParam().item;
}

// The two heights are section keys: 1500.5 and 1501.5 go to the even neighbour.
INSTANTIATE_TEST_SUITE_P(
    Records, CageItems,
    ::testing::Values(CageCase{"\"96/384 Channel Module\",MICROTITER,0,1,0,120,7,450,900,300,2500",
                               {"9", "96/384 Channel Module", "MICROTITER", false, 1500, 1502, true, false, 120, 7, 450,
                                900, 300, 2500}},
                      CageCase{
                          "\"SD\"\"\",\"SERIALDILUTE\",True,yes,-1,130.5,6.5,4e2,&H10,x,2600mm",
                          {"9", "SD", "\"SERIALDILUTE\"", true, 1500, 1502, false, true, 130, 6, 400, 16, 0, 2600}},
                      CageCase{"Short,SERIALDILUTE", {"9", "Short", "SERIALDILUTE", false, 1500, 1502}},
                      CageCase{"", {"9", "", "", false, 1500, 1502}}),
    [](const auto &info) { return "Case" + std::to_string(info.index); });

TEST(CageRecords, EmptyTypeIsTheInstalledOneAndHeightsComeFromTheDefaultFile) {
  WriteIni(InstrumentText());
  // The second file disagrees with the default one in the installed number and in both heights, so
  // a value taken from the wrong file shows up in the checks.
  const QString other = WriteIni("[CageType]\nInstalled=2\nCageReleaseBarHeight=1\nCageReleaseHeight=2\n"
                                 "Item2=\"Other\",SERIALDILUTE,1\n",
                                 QStringLiteral("other.ini"));
  CurrentRecords records;
  const CageTypeRecord installed = ReadCageRecord(records, QString(), QString());
  EXPECT_EQ(installed.Key, u"1");
  EXPECT_EQ(installed.Kind, u"MICROTITER");
  // With an empty type the named file decides which entry is installed, here 2, and supplies that
  // entry. Its heights 1 and 2 must not appear in the record.
  const CageTypeRecord fromOther = ReadCageRecord(records, QString(), other);
  EXPECT_EQ(fromOther.Key, u"2");
  EXPECT_EQ(fromOther.Caption, u"Other");
  EXPECT_EQ(fromOther.CageReleaseBarHeight, 1500);
  EXPECT_EQ(fromOther.CageReleaseHeight, 1502);
}

struct HeadCase {
  const char *item;
  HeadTypeRecord expected;
};

class HeadItems : public ::testing::TestWithParam<HeadCase> {};

// The tip depth follows the volume field: 300 gives 7.5, 12.5 gives 4.5, and 250 matches no
// calibrated tip and gives 0. The last two comma fields, 19 and 20, land at the very end of the
// record, behind the serial-dilute values, which stay 0 and false for these microtiter heads.
TEST_P(HeadItems, CommaFieldsIntoRecordFields) {
  WriteIni(WithLines(InstrumentText(), QStringLiteral("HeadType"), QStringLiteral("Item9=") + GetParam().item));
  // Loading comes after WriteIni, since it already reads the file that the line above has written.
  CurrentRecords records = LoadedUpToAxes();
  EXPECT_EQ(ReadHeadRecord(records, QStringLiteral("9"), QString()), GetParam().expected) << GetParam().item;
}

// Comma fields 12 and 13 (SStartBase, SEjectTravel) stand after field 18 in
// the record; TipMountDepth is the Z calibration's depth of the nominal volume.
INSTANTIATE_TEST_SUITE_P(
    Records, HeadItems,
    ::testing::Values(
        HeadCase{"\"96 Channel Head 300 uL\",MICROTITER,5,300,10,96,21.5,1,0,1,0,7,1200,3.5,14.5,15.5,96_CH,1,"
                 "\"H96-300\",1,20.5",
                 {"9",
                  "96 Channel Head 300 uL",
                  "MICROTITER",
                  5,
                  300,
                  10,
                  96,
                  21.5,
                  true,
                  false,
                  true,
                  0,
                  7,
                  14.5,
                  15.5,
                  "96_CH",
                  true,
                  1200,
                  3.5,
                  7.5,
                  "H96-300",
                  0,
                  0,
                  0,
                  0,
                  0,
                  false,
                  true,
                  20.5}},
        HeadCase{"\"Short\",MICROTITER,1,250",
                 // 250 uL is no tip size: TipMountDepth 0.
                 {"9", "Short", "MICROTITER", 1, 250, 0, 0, 0, false, false, false, 0, 0, 0, 0, "", false, 0,
                  0,   0,       "",           0, 0,   0, 0, 0, false, false, 0}},
        HeadCase{"Odd,\"MICROTITER\",1 uL,12.5 uL,x,96.5,yes,True,2,,2.5,3.5,1e3,-1,0,0, 8_CH ,no,\"\"\"ID\"\"\",x,7",
                 {"9",      "Odd", "\"MICROTITER\"",
                  1,        12.5,  0,
                  96,       0,     true,
                  true,     false, 2,
                  4,        0,     0,
                  " 8_CH ", false, 1000,
                  -1,       4.5,   "ID",
                  0,        0,     0,
                  0,        0,     false,
                  false,    7}}),
    [](const auto &info) { return "Case" + std::to_string(info.index); });

TEST(HeadRecords, SerialDiluteHeadOffsetsInStepsOfTheSerialDiluteModuleAxes) {
  WriteIni(InstrumentText());
  CurrentRecords records = LoadedUpToAxes();
  const HeadTypeRecord head = ReadHeadRecord(records, QStringLiteral("2"), QString());
  EXPECT_EQ(head.Kind, u"SERIALDILUTE");
  EXPECT_EQ(head.TipMountDepth, 8.5);
  // Cage 2: S 0.005 mm and Z 0.01 mm per step.
  EXPECT_EQ(head.SDTeachToolOffset, 500);      // 2.5 mm
  // Each offset is its millimetres divided by the step size of its axis. The teach tool and home
  // sensor offsets use S, so 1.2 / 0.005 gives 240; the two heights below use Z, so 12.5 / 0.01
  // gives 1250.
  EXPECT_EQ(head.SDHomeSensorSeekOffset, 240); // 1.2 mm
  EXPECT_EQ(head.SDPreCollectHeight, 1250);    // 12.5 mm
  EXPECT_EQ(head.SDRFIDReadHeight, 1235);      // 12.345 mm: 1234.5 away from zero
  EXPECT_EQ(head.SDHeadEjectOffset, 0);        // not a number
  EXPECT_TRUE(head.SDPreTipEjectEnabled);      // key absent: "1"
  // The current axes are those of the current cage again.
  EXPECT_FLOAT_EQ(records.AxisZ.StepSize, 0.02f);
  // The installed cage is the microtiter one, so its serial-dilute axes count as not loaded. Axes
  // of cage 2 left behind by the head reader would make this true.
  EXPECT_FALSE(records.AxisSDX.Loaded);
}

TEST(HeadRecords, OnlySerialDiluteHeadsAndTheOneChannelTeachToolGetTheOffsets) {
  // With the key present and 0 the flag goes off, the counterpart to the absent key in the test
  // above, which means on.
  WriteIni(WithLines(InstrumentText(), QStringLiteral("HeadType"), QStringLiteral("SDPreTipEjectEnabled=0")));
  CurrentRecords records = LoadedUpToAxes();
  const HeadTypeRecord teachTool = ReadHeadRecord(records, QStringLiteral("3"), QString());
  EXPECT_EQ(teachTool.SDPreCollectHeight, 1250);
  EXPECT_FALSE(teachTool.SDPreTipEjectEnabled);
  // Heads 1 and 4 are neither serial-dilute heads nor the teach tool. Their flag would be false
  // here through the key as well; the HeadItems cases, whose file lacks the key, show that it
  // stays false regardless.
  for (const char *type : {"1", "4"}) {
    const HeadTypeRecord head = ReadHeadRecord(records, QString::fromLatin1(type), QString());
    EXPECT_EQ(head.SDPreCollectHeight, 0) << type;
    EXPECT_EQ(head.SDTeachToolOffset, 0) << type;
    EXPECT_FALSE(head.SDPreTipEjectEnabled) << type;
  }
}

TEST(HeadRecords, ZeroStepSizeLeavesOnlyTheOffsetsOfThatAxisEmpty) {
  QString text = InstrumentText();
  // This is a plain text replacement. If the instrument text no longer holds exactly this string,
  // nothing changes, the S offsets come out nonzero and the checks below fail.
  text.replace(QStringLiteral("Axis4=\"S\",0.005"), QStringLiteral("Axis4=\"S\",0"));
  WriteIni(text);
  CurrentRecords records = LoadedUpToAxes();
  const HeadTypeRecord head = ReadHeadRecord(records, QStringLiteral("2"), QString());
  // A step size of 0 gives the offset 0 instead of a division by zero, while the Z offsets are
  // still calculated.
  EXPECT_EQ(head.SDTeachToolOffset, 0);
  EXPECT_EQ(head.SDHomeSensorSeekOffset, 0);
  EXPECT_EQ(head.SDPreCollectHeight, 1250);
}

TEST(HeadRecords, TypeZeroIsNoHeadAndTouchesNothing) {
  WriteIni(InstrumentText());
  CurrentRecords records = LoadedUpToAxes();
  // The name serves as a marker: loading any serial-dilute axes on the way would overwrite it.
  records.AxisSDX.Name = "kept";
  EXPECT_EQ(ReadHeadRecord(records, QStringLiteral("0"), QString()), HeadTypeRecord{});
  EXPECT_EQ(records.AxisSDX.Name, u"kept");
}

TEST(HeadRecords, EmptyTypeIsTheInstalledEntryEvenWhenThatIsZero) {
  WriteIni(InstrumentText());
  CurrentRecords records = LoadedUpToAxes();
  EXPECT_EQ(ReadHeadRecord(records, QString(), QString()).Caption, u"96 Channel Head 300 uL");
  // Only the file changes here; the records keep what was loaded from the first one. The next read
  // must therefore take the installed number from the file again.
  WriteIni(WithLines(InstrumentText(), QStringLiteral("HeadType"), QStringLiteral("Installed=0")));
  HeadTypeRecord expected;
  // An installed 0 leaves its key in the record, whereas an explicit type "0" gives a record with
  // an empty key as well. Callers can tell the two apart only by this field.
  expected.Key = "0";
  EXPECT_EQ(ReadHeadRecord(records, QString(), QString()), expected);
}

TEST(HeadRecords, NamedFileGivesTheItemsAndTheDefaultFileTheOffsets) {
  WriteIni(InstrumentText());
  const QString other =
      WriteIni("[HeadType]\nInstalled=5\nSDPreCollectHeightMM=99\n"
               "Item5=\"Other SD\",SERIALDILUTE,1,125,0,1,0,0,0,0,0,0,0,0,0,0,1_CH_LONG,0,\"O\",0,0\n",
               QStringLiteral("other.ini"));
  CurrentRecords records = LoadedUpToAxes();
  const HeadTypeRecord head = ReadHeadRecord(records, QString(), other);
  EXPECT_EQ(head.Key, u"5");
  EXPECT_EQ(head.Caption, u"Other SD");
  // The depth comes from the calibration already loaded from the default file: the 125 in Item5
  // gives 6.5.
  EXPECT_EQ(head.TipMountDepth, 6.5);
  // The 12.5 mm of the default file give 1250 steps. The 99 mm in the named file would give 9900.
  EXPECT_EQ(head.SDPreCollectHeight, 1250);
}

} // namespace
