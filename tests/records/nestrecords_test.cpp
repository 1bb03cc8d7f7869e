// Nest and tip records.

#include "recordreaders.h"
#include "recordtestsupport.h"

#include <gtest/gtest.h>

namespace {

// Device 1 (step factor 200) with the microtiter module: Z 0.02 mm a step.
CurrentRecords LoadedInstrument() {
  // Device and cage come before the axes, as the axis loader works on the records filled so far.
  // The Z calibration is left out because nest slots need only the encoder factor and the Z step
  // size.
  CurrentRecords records;
  records.Device = ReadDeviceRecord(records, QString(), QString());
  records.Cage = ReadCageRecord(records, QString(), QString());
  LoadAxisRecords(records, QString(), QString());
  return records;
}

// Builds an expected nest from exactly three slots. A slot holds its number as text, whether the
// entry has it, head type name, caption, a number, and X, Y and Z in steps.
NestTypeRecord Nest(const char *key, const char *caption, const char *position, NestSlotRecord s1, NestSlotRecord s2,
                    NestSlotRecord s3) {
  NestTypeRecord r{key, caption, position, {s1, s2, s3}};
  return r;
}

TEST(NestRecords, SlotsInMotorSteps) {
  WriteIni(InstrumentText());
  const CurrentRecords records = LoadedInstrument();
  // X and Y: millimetres times 200; Z: millimetres over 0.02, unsigned.
  const NestTypeRecord expected =
      Nest("1", "Head Nest 1/8 Channel", "NEST8", {"1", true, "1_CH_SHORT", "Slot 1", 1, 2050, 250, 250},
           {"2", true, "8_CH", "Slot 2", 2, 6100, -500, 275}, {"3", true, "1_CH_LONG", "Slot 3", 3, 10150, 0, 300});
  // As an example, 2050 steps in X are 10.25 mm and 250 steps in Z are 5 mm. The -500 of the
  // second slot shows that Y keeps its sign.
  EXPECT_EQ(ReadNestRecord(records, QStringLiteral("1"), QString(), QString()), expected);
  // All three empty: the Installed entry.
  EXPECT_EQ(ReadNestRecord(records, QString(), QString(), QString()), expected);
}

TEST(NestRecords, ShortEntryFillsWhatItHas) {
  WriteIni(InstrumentText());
  const CurrentRecords records = LoadedInstrument();
  // A slot counts as present once the entry has fields for it, even if its numbers are missing and
  // become 0. The third slot has none and is marked absent, but still carries its number "3".
  const NestTypeRecord expected = Nest("3", "Short Nest", "STAGE3", {"1", true, "8_CH", "Slot A", 1, 200, 200, 50},
                                       {"2", true, "", "Slot B", 0, 0, 0, 0}, {"3", false, "", "", 0, 0, 0, 0});
  EXPECT_EQ(ReadNestRecord(records, QStringLiteral("3"), QString(), QString()), expected);
}

TEST(NestRecords, StepRoundingOfTheSlotPositions) {
  WriteIni("[NestType]\nItem1=N,P,S,H,1.5,1.25,-1.25,5\nItem2=N,P,S,H,x,10.25,abc,5mm\n");
  CurrentRecords records;
  // A factor of 2 turns 1.25 mm into exactly 2.5 steps, a half that shows the rounding direction:
  // positions go away from zero, unlike the slot number.
  records.Device.SDXYEncoderMMStepFactorOff = 2;
  records.AxisZ.StepSize = 0.01f;
  const NestSlotRecord one = ReadNestRecord(records, QStringLiteral("1"), QString(), QString()).Slots[0];
  EXPECT_EQ(one.Number, 2); // 1.5 to the even neighbour
  EXPECT_EQ(one.X, 3);      // 2.5 away from zero
  EXPECT_EQ(one.Y, -3);
  EXPECT_EQ(one.Z, 500); // 500.00001 with the single-precision step size
  records.Device.SDXYEncoderMMStepFactorOff = 200;
  records.AxisZ.StepSize = 0; // axes not loaded: no Z
  const NestSlotRecord two = ReadNestRecord(records, QStringLiteral("2"), QString(), QString()).Slots[0];
  EXPECT_EQ(two.Number, 0);
  // 10.25 mm times 200. The unreadable number and Y of this entry become 0 without affecting X.
  EXPECT_EQ(two.X, 2050);
  EXPECT_EQ(two.Y, 0);
  EXPECT_EQ(two.Z, 0);
}

TEST(NestRecords, FoundByTheStagePositionItStandsAt) {
  WriteIni(InstrumentText());
  // The named file has the same position under number 1, so a search in that file would return a
  // different key and caption.
  const QString other =
      WriteIni("[NestType]\nInstalled=1\nItem1=\"Other nest\",NEST12,S,12_CH,1,1,1,1\n", QStringLiteral("other.ini"));
  const CurrentRecords records = LoadedInstrument();
  EXPECT_EQ(ReadNestRecord(records, QString(), QStringLiteral("NEST12"), QString()).Key, u"2");
  // The search always reads the default file.
  const NestTypeRecord found = ReadNestRecord(records, QString(), QStringLiteral("NEST12"), other);
  EXPECT_EQ(found.Caption, u"Head Nest 12 Channel");
  // A given type wins over the position.
  EXPECT_EQ(ReadNestRecord(records, QStringLiteral("2"), QStringLiteral("NEST8"), QString()).Key, u"2");
  // No nest there: the first empty entry, with its number.
  const NestTypeRecord none = ReadNestRecord(records, QString(), QStringLiteral("nest12"), QString());
  EXPECT_EQ(none, Nest("4", "", "", {"1", false, "", "", 0, 0, 0, 0}, {"2", false, "", "", 0, 0, 0, 0},
                       {"3", false, "", "", 0, 0, 0, 0}));
}

struct TipCase {
  const char *item;
  TipTypeRecord expected;
};

class TipItems : public ::testing::TestWithParam<TipCase> {};

// The section's clear offset, 10.5, stands in the record between comma fields 18 and 19, and a
// short entry gets it too.
TEST_P(TipItems, CommaFieldsInOrderAndTheClearOffsetOfTheSection) {
  WriteIni(WithLines(InstrumentText(), QStringLiteral("TipType"), QStringLiteral("Item9=") + GetParam().item));
  CurrentRecords records;
  EXPECT_EQ(ReadTipRecord(records, QStringLiteral("9"), QString()), GetParam().expected) << GetParam().item;
}

// In the last case 96.5 gives 96 and -7.5 gives -8, both to the even neighbour. 2.5mm and 40mm
// keep their leading numbers. The final field accepts 3, but 40000 gives 0. The caption and field
// 18 lose their quotes, whereas the second text field keeps quotes and the blank inside them.
INSTANTIATE_TEST_SUITE_P(
    Records, TipItems,
    ::testing::Values(
        TipCase{"\"300 uL Tips\",T300,1.5,2.5,96,3.5,1,700,800,900,6.25,7.5,1,0,0,0,0,0,\"\",51.5,1,0,3",
                {"9",  "300 uL Tips", "T300", 1.5,   2.5,   96,    3.5, true, 700,  800,  900,   6.25, 7.5,
                 true, false,         false,  false, false, false, "",  10.5, 51.5, true, false, 3}},
        TipCase{"\"Short\",\" T1\"", {"9",   "Short", "\" T1\"", 0,     0,     0,     0,  false, 0, 0,     0,     0, 0,
                                      false, false,   false,     false, false, false, "", 10.5,  0, false, false, 0}},
        TipCase{"T,,x,2.5mm,96.5,,yes,1e3,&H10,-7.5,1.5,,True,-1,2,0,FALSE,no,\"VC_\"\"A\"\"\",40mm,,x,40000",
                {"9",  "T",  "",   0,     2.5,   96,    0,      false, 1000, 16,    -8,    1.5, 0,
                 true, true, true, false, false, false, "VC_A", 10.5,  40,   false, false, 0}}),
    [](const auto &info) { return "Case" + std::to_string(info.index); });

TEST(TipRecords, TypeZeroIsNoTipEvenWhenAnEntryZeroExists) {
  // The added entry makes sure that the empty record is due to the type "0" and not to a missing
  // item.
  WriteIni(WithLines(InstrumentText(), QStringLiteral("TipType"), QStringLiteral("Item0=\"Zero\",T0")));
  CurrentRecords records;
  EXPECT_EQ(ReadTipRecord(records, QStringLiteral("0"), QString()), TipTypeRecord{});
}

TEST(TipRecords, EmptyTypeReadsTheInstalledEntryEvenWhenThatIsZero) {
  WriteIni(InstrumentText());
  CurrentRecords records;
  EXPECT_EQ(ReadTipRecord(records, QString(), QString()).Caption, u"300 uL Tips");
  WriteIni(WithLines(InstrumentText(), QStringLiteral("TipType"), QStringLiteral("Installed=0")));
  TipTypeRecord expected;
  expected.Key = "0";
  // An installed 0 is handled like any other number: key and clear offset are filled in, while an
  // explicit "0" leaves even those empty.
  expected.TipChuteClearOffset = 10.5;
  EXPECT_EQ(ReadTipRecord(records, QString(), QString()), expected);
}

TEST(TipRecords, ClearOffsetOfTheDefaultFileInTheUsersLocale) {
  WriteIni("[TipType]\nItem1=A\n");
  const QString other = WriteIni("[TipType]\nTipChuteClearOffset=3\nItem1=B\n", QStringLiteral("other.ini"));
  CurrentRecords records;
  EXPECT_EQ(ReadTipRecord(records, QStringLiteral("1"), QString()).TipChuteClearOffset, 12.5); // missing
  // The 3 in the named file is ignored. The default file lacks the key, so the fallback of 12.5
  // applies.
  EXPECT_EQ(ReadTipRecord(records, QStringLiteral("1"), other).TipChuteClearOffset, 12.5);
  WriteIni("[TipType]\nTipChuteClearOffset=10mm\nItem1=A\n");
  // A value that is present but unreadable gives 0, not the 12.5 used for a missing key. Unlike
  // the tip lengths, this number accepts no trailing unit.
  EXPECT_EQ(ReadTipRecord(records, QStringLiteral("1"), QString()).TipChuteClearOffset, 0); // not a number

  // From here to the end of the test German number format applies, in which 7,5 is a valid decimal
  // number.
  const LocaleGuard german(QLocale(QLocale::German, QLocale::Germany));
  WriteIni("[TipType]\nTipChuteClearOffset=7,5\nItem1=A,T,1.5\n");
  const TipTypeRecord tip = ReadTipRecord(records, QStringLiteral("1"), QString());
  EXPECT_EQ(tip.TipChuteClearOffset, 7.5);
  EXPECT_EQ(tip.Field2, 1.5); // comma fields are locale independent
  WriteIni("[TipType]\nItem1=A\n");
  // The fallback must not depend on the locale either: it stays 12.5 where the decimal sign is a
  // comma.
  EXPECT_EQ(ReadTipRecord(records, QStringLiteral("1"), QString()).TipChuteClearOffset, 12.5);
}

} // namespace
