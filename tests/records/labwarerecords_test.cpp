// Labware, stage positions and stage risers.

#include "recordreaders.h"
#include "recordtestsupport.h"

#include <gtest/gtest.h>

namespace {

// The text ends in a line break, so tests can append item lines that still belong to this section.
// The reference values also appear in expected records whose own A1 fields differ, such as the
// reservoir.
const char *const kPlateSection = "[PlateType]\nSBSA1Xmm=14.38\nSBSA1Ymm=11.24\n";

struct PlateCase {
  const char *item;
  PlateTypeRecord expected;
};

class PlateItems : public ::testing::TestWithParam<PlateCase> {};

TEST_P(PlateItems, ThirtyCommaFieldsAndTheLibrarysA1Reference) {
  WriteIni(QString::fromLatin1(kPlateSection) + "Item9=" + GetParam().item + u'\n');
  CurrentRecords records;
  EXPECT_EQ(ReadPlateRecord(records, QStringLiteral("9"), QString()), GetParam().expected) << GetParam().item;
}

// Field 29 stands between the well depth and the aspirate depth in the record.
INSTANTIATE_TEST_SUITE_P(
    Records, PlateItems,
    ::testing::Values(
        PlateCase{"\"96 Well Flat\",PLATE,8,12,14.4,6.4,9,9,14.38,11.24,ROUND,10.9,0.5,2,1,1,0,0,1,1,1,1,0,1,0,1,1,1,"
                  "5,2.5",
                  {"9",     "96 Well Flat", "PLATE", 8,    12,    14.4, 6.4,   9,     9,    14.38, 11.24,
                   "ROUND", 10.9,           2.5,     0.5,  2,     true, 14.38, 11.24, true, false, false,
                   true,    true,           true,    true, false, true, false, true,  true, true,  5}},
        PlateCase{"\"29 fields\",PLATE,8,12,14.4,6.4,9,9,14.38,11.24,ROUND,10.9,0.5,2,1,1,0,0,1,1,1,1,1,1,1,1,1,1,5",
                  {"9",     "29 fields", "PLATE", 8,    12,   14.4, 6.4,   9,     9,    14.38, 11.24,
                   "ROUND", 10.9,        0,       0.5,  2,    true, 14.38, 11.24, true, false, false,
                   true,    true,        true,    true, true, true, true,  true,  true, true,  5}},
        PlateCase{"\"15 fields\",RESERVOIR,1,1,44,120,0,0,63.9,42.8,SQUARE,38,1,5,0",
                  {"9",      "15 fields", "RESERVOIR", 1,     1,     44,    120,   0,     0,     63.9,  42.8,
                   "SQUARE", 38,          0,           1,     5,     false, 14.38, 11.24, false, false, false,
                   false,    false,       false,       false, false, false, false, false, false, false, 0}},
        // Strict numbers and flags fail on text; the last two fields take a leading number.
        PlateCase{"\"\"\"Odd\"\"\",\"PLATE\",8.5,abc,14.4mm,40000,9,,,11.24,,10.9,0.5,2,yes,True,-1,x,,0,0,0,0,0,0,0,"
                  "0,0,5mm,x",
                  {"9",   "Odd", "\"PLATE\"", 8,     0,     0,     40000, 9,     0,     0,     11.24,
                   "",    10.9,  0,           0.5,   2,     false, 14.38, 11.24, true,  true,  false,
                   false, false, false,       false, false, false, false, false, false, false, 5}}),
    [](const auto &info) { return "Case" + std::to_string(info.index); });

TEST(PlateRecords, TypeZeroIsNoLabware) {
  // An entry with number 0 does exist, so the empty result comes from the type itself and not from
  // a failed lookup. Even the A1 reference stays 0.
  WriteIni(QString::fromLatin1(kPlateSection) + "Item0=\"Zero\",PLATE,1,1\n");
  CurrentRecords records;
  EXPECT_EQ(ReadPlateRecord(records, QStringLiteral("0"), QString()), PlateTypeRecord{});
}

TEST(PlateRecords, A1ReferenceAlwaysFromTheDefaultFile) {
  // Only the named file is written at this point. The zeros below depend on no default file being
  // present yet, so the order of the two WriteIni calls must stay.
  const QString other =
      WriteIni("[PlateType]\nSBSA1Xmm=1\nSBSA1Ymm=2\nItem1=\"Other\",PLATE,8,12\n", QStringLiteral("other.ini"));
  CurrentRecords records;
  PlateTypeRecord r = ReadPlateRecord(records, QStringLiteral("1"), other);
  EXPECT_EQ(r.Caption, u"Other");
  EXPECT_EQ(r.SBSA1Xmm, 0); // no default file
  EXPECT_EQ(r.SBSA1Ymm, 0);
  WriteIni(kPlateSection);
  // The same records object is used again, so the values also show that the earlier, failed lookup
  // of the reference was not kept.
  r = ReadPlateRecord(records, QStringLiteral("1"), other);
  EXPECT_EQ(r.SBSA1Xmm, 14.38);
  EXPECT_EQ(r.SBSA1Ymm, 11.24);
  EXPECT_EQ(r.Rows, 8);
}

// Device 1 of the test instrument: serial-dilute step factor 200.
CurrentRecords LoadedDevice() {
  // The device alone is enough for stage positions: its key names the section and its encoder
  // factor scales the serial-dilute values.
  CurrentRecords records;
  records.Device = ReadDeviceRecord(records, QString(), QString());
  return records;
}

struct PositionCase {
  const char *item;
  PositionRecord expected;
};

class PositionItems : public ::testing::TestWithParam<PositionCase> {};

TEST_P(PositionItems, StepsAndSerialDiluteMillimetresInSteps) {
  // The entry goes into Position_1 because LoadedDevice makes device 1 current; in another section
  // it would not be found.
  WriteIni(WithLines(InstrumentText(), QStringLiteral("Position_1"), QStringLiteral("Item9=") + GetParam().item));
  const CurrentRecords records = LoadedDevice();
  EXPECT_EQ(ReadStagePosition(records, QStringLiteral("9"), QString(), QString()), GetParam().expected)
      << GetParam().item;
}

// Comma fields 5 to 10, counted from 0, are millimetres times 200: 12.5 gives 2500. Halves go away
// from zero here, so -0.0025 gives -0.5 and then -1, unlike the plain step fields 3 and 4. Field
// 11 sets two opposite flags: 1 gives true and false, 0 gives false and true.
INSTANTIATE_TEST_SUITE_P(
    Records, PositionItems,
    ::testing::Values(
        PositionCase{"STAGE1,\"Stage 1\",PIPETTE,1000,2000,12.5,1.5,2,2.5,3,3.5,1,0,,1,1,0,0,0,0",
                     {"9", "STAGE1", "Stage 1", "PIPETTE", 1000, 2000, 2500, 300, 400,   500,   600,
                      700, true,     false,     false,     "",   true, true, 0,   false, false, false}},
        PositionCase{"TIPWASH,\"Wash\",TIPWASH,5000,300,20,0.5,-0.0025,0.0025,20,0.5,0,True,WASH,0,1,2.5,2,yes,-1",
                     {"9",   "TIPWASH", "Wash", "TIPWASH", 5000,  300,  4000, 100,  -1,    1,    4000, 100,
                      false, true,      true,   "WASH",    false, true, 2,    true, false, true, 2}},
        // Whole steps to the even neighbour; both stage flags false when field 11 is no Boolean.
        PositionCase{"\"P\",\"\"\"Cap\"\"\",PIPETTE,1.5,2.5,x,,,,,,lower,,,,,abc,0.0,,",
                     {"9", "\"P\"", "Cap", "PIPETTE", 2,  2,     0,     0, 0,     0,     0,
                      0,   false,   false, false,     "", false, false, 0, false, false, false}},
        PositionCase{"SHORT,\"Short\"", {"9", "SHORT", "Short", "",    0,  0,     0,     0, 0,     0,     0,
                                         0,   false,   false,   false, "", false, false, 0, false, false, false}}),
    [](const auto &info) { return "Case" + std::to_string(info.index); });

TEST(StagePositions, SectionIsNamedAfterTheCurrentDevice) {
  WriteIni(WithLines(InstrumentText(), QStringLiteral("Position_"), QStringLiteral("Item3=NONE,\"No device\",X")));
  const CurrentRecords records = LoadedDevice();
  EXPECT_EQ(ReadStagePosition(records, QStringLiteral("3"), QString(), QString()).Name, u"STAGE2");
  // Records without a device have an empty key, so the section name is just "Position_" and the
  // entry added above is found.
  EXPECT_EQ(ReadStagePosition(CurrentRecords{}, QStringLiteral("3"), QString(), QString()).Name, u"NONE");
}

TEST(StagePositions, SerialDiluteValuesScaleWithTheEncoderFactor) {
  WriteIni("[Position_]\nItem1=P,\"P\",PIPETTE,0,0,12.5,-12.5\n");
  CurrentRecords records;
  // The device key stays empty, matching the section "Position_" in the file. With factor 80 the
  // 12.5 mm become 1000 steps, and the sign is kept.
  records.Device.SDXYEncoderMMStepFactorOff = 80;
  const PositionRecord r = ReadStagePosition(records, QStringLiteral("1"), QString(), QString());
  EXPECT_EQ(r.Field5, 1000);
  EXPECT_EQ(r.Field6, -1000);
  // The same entry of the same file read again follows the factor.
  records.Device.SDXYEncoderMMStepFactorOff = 40;
  EXPECT_EQ(ReadStagePosition(records, QStringLiteral("1"), QString(), QString()).Field5, 500);
  // The status chooses between the two factors. Once it is on, the factor 8 applies and 12.5 mm
  // give 100 steps; the 40 set before no longer counts.
  records.Device.SDXYEncoderStatus = true;
  records.Device.SDXYEncoderMMStepFactorOn = 8;
  EXPECT_EQ(ReadStagePosition(records, QStringLiteral("1"), QString(), QString()).Field5, 100);
}

TEST(StagePositions, FoundByExactNameInTheDefaultFile) {
  WriteIni(InstrumentText());
  const QString other = WriteIni("[Position_1]\nItem1=STAGE2,\"Other\",PIPETTE\n", QStringLiteral("other.ini"));
  const CurrentRecords records = LoadedDevice();
  EXPECT_EQ(ReadStagePosition(records, QString(), QStringLiteral("STAGE2"), QString()).Key, u"3");
  // The search respects case: entry 2 is named "stage2" and entry 3 "STAGE2", so a search ignoring
  // case would stop at 2 for both.
  EXPECT_EQ(ReadStagePosition(records, QString(), QStringLiteral("stage2"), QString()).Key, u"2");
  // Search and entry both come from the default file even when another is named. Reading the named
  // file would give the caption "Other" from its Item1, or an empty one from its absent Item3.
  EXPECT_EQ(ReadStagePosition(records, QString(), QStringLiteral("STAGE2"), other).Caption, u"Stage 2");
  // No such name: the first empty entry with its number.
  PositionRecord end;
  // The scan counts up from 1 and stops at the first number without an entry, here 6. A failed
  // search is thus recognised by the empty name, not by an empty key.
  end.Key = "6";
  EXPECT_EQ(ReadStagePosition(records, QString(), QStringLiteral("NOWHERE"), QString()), end);
  // Neither an index nor a name.
  EXPECT_EQ(ReadStagePosition(records, QString(), QString(), QString()), PositionRecord{});
}

// Unlike the other case types, this one holds the type to ask for; all cases read the same file.
struct RiserCase {
  const char *type;
  StageRiserRecord expected;
};

class StageRisers : public ::testing::TestWithParam<RiserCase> {};

// The height takes a leading number, so 10.5mm gives 10.5 and abc gives 0. Among the flags True
// and -2 are set, while yes, False and an empty field are not.
TEST_P(StageRisers, HeightAndTenFlags) {
  WriteIni("[StageRiserType]\n"
           "Item=\"Unnumbered\",1\n"
           "Item1=\"Riser 10.5 mm\",10.5mm,1,0,1,0,1,0,1,0,1,1\n"
           "Item2=\"\"\"Odd\"\"\",abc,True,yes,,-2,0,0,0,0,0,False\n"
           "Item3=\"Short\",25\n");
  CurrentRecords records;
  EXPECT_EQ(ReadStageRiserRecord(records, QString::fromLatin1(GetParam().type), QString()), GetParam().expected);
}

// A type without an entry, such as 7, still returns its key, with everything else empty.
INSTANTIATE_TEST_SUITE_P(
    Records, StageRisers,
    ::testing::Values(
        RiserCase{"1", {"1", "Riser 10.5 mm", 10.5, true, false, true, false, true, false, true, false, true, true}},
        RiserCase{"2", {"2", "Odd", 0, true, false, false, true, false, false, false, false, false, false}},
        RiserCase{"3", {"3", "Short", 25, false, false, false, false, false, false, false, false, false, false}},
        // No special type: "" reads the key "Item".
        RiserCase{"", {"", "Unnumbered", 1, false, false, false, false, false, false, false, false, false, false}},
        RiserCase{"7", {"7", "", 0, false, false, false, false, false, false, false, false, false, false}}),
    [](const auto &info) { return "Case" + std::to_string(info.index); });

} // namespace
