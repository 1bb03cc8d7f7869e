// The seven current axis records loaded from [Device_Type<dev>_Cage<cage>].

#include "recordreaders.h"
#include "recordtestsupport.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

// Device 3 with the serial-dilute encoders on (step factor 2), cage 2.
const char *const kDevice = "[DeviceType]\n"
                            "Installed=3\n"
                            "Item3=\"Test device\",1,\"T3\"\n"
                            "SDXYEncoderStatus=1\n"
                            "SDXYEncoderMMStepFactorOn=2\n"
                            "SDXYEncoderMMStepFactorOff=0.5\n"
                            "[CageType]\n"
                            "Installed=2\n"
                            "Item2=\"Serial dilute\",SERIALDILUTE,1\n";

// Writes one section whose lines are numbered from Axis1. A null string writes nothing but still
// uses up its number: the third of four being null gives Axis1, Axis2 and Axis4. An empty string
// that is not null would still write its key.
QString AxisSection(const QStringList &lines, const QString &section = QStringLiteral("Device_Type3_Cage2")) {
  QString text = u'[' + section + QStringLiteral("]\n");
  for (int i = 0; i < lines.size(); ++i)
    if (!lines.at(i).isNull())
      text += QStringLiteral("Axis%1=%2\n").arg(i + 1).arg(lines.at(i));
  return text;
}

// The installed device and cage of the file, as the callers load them first.
CurrentRecords LoadedDeviceAndCage() {
  // The file names device 3 and cage 2 as installed. An axis load without explicit types takes its
  // section from these two records, so they have to be read before it.
  CurrentRecords records;
  records.Device = ReadDeviceRecord(records, QString(), QString());
  records.Cage = ReadCageRecord(records, QString(), QString());
  return records;
}

// Returns a reference into the records passed in, so these must outlive it. A name not listed here
// gives AxisSDS, which means that a misspelt name in a test would check that record.
const AxisRecord &AxisNamed(const CurrentRecords &r, const QString &name) {
  if (name == u"X")
    return r.AxisX;
  if (name == u"Y")
    return r.AxisY;
  if (name == u"Z")
    return r.AxisZ;
  if (name == u"S")
    return r.AxisS;
  if (name == u"SDX")
    return r.AxisSDX;
  if (name == u"SDY")
    return r.AxisSDY;
  return r.AxisSDS;
}

// The expected record starts with the Loaded flag, followed by the fifteen fields in the order in
// which the line has them.
struct AxisCase {
  const char *what;
  QStringList lines;
  const char *axis; // the current record that is checked
  AxisRecord expected;
};

class AxisLines : public ::testing::TestWithParam<AxisCase> {};

TEST_P(AxisLines, FillTheCurrentRecordFieldByField) {
  const AxisCase &c = GetParam();
  // Each case writes its own file, with the axis lines in the section for device 3 and cage 2.
  WriteIni(QString::fromLatin1(kDevice) + AxisSection(c.lines));
  CurrentRecords records = LoadedDeviceAndCage();
  LoadAxisRecords(records, QString(), QString());
  EXPECT_EQ(AxisNamed(records, QString::fromLatin1(c.axis)), c.expected) << c.what;
}

// Text such as "2500rpm" gives 2500 in a field that takes a leading number. 3000000000 and 9e9
// exceed a 32-bit integer and 40000 a 16-bit one, and each leaves 0. For SDX the factor is 2: step
// size 0.01 / 2 = 0.005, limits 1000 and -500 become 2000 and -1000, park position 5 becomes 10,
// and the 300 after the limits stays. Rounding comes before scaling: SDY's park position 2.5 is
// first 2, then 4, not 5. Cases are named by index because their descriptions hold characters that
// a test name cannot.
INSTANTIATE_TEST_SUITE_P(
    Records, AxisLines,
    ::testing::Values(AxisCase{"fifteen fields in order",
                               {"\"X\",0.01,100,5000,3000,-10,30000,28000,1,-1,1,-1,1,-1,250"},
                               "X",
                               {true, "X", 0.01f, 100, 5000, 3000, -10, 30000, 28000, 1, -1, 1, -1, 1, -1, 250}},
                      AxisCase{"every quote removed from the name; leading-number fields take what starts the text",
                               {"\"Z\"\"\",0.005,100,4000,2500rpm,-5,12000,11000,1,1,-1,-1,1,-1,200 steps"},
                               "Z",
                               {true, "Z", 0.005f, 100, 4000, 2500, -5, 12000, 11000, 1, 1, -1, -1, 1, -1, 200}},
                      AxisCase{"a non-number gives 0: strict fields fail, leading-number fields read no number",
                               {"Y,abc,slow,5000,fast,-10,30000,28000,x,-1,1,-1,1,-1,park"},
                               "Y",
                               {true, "Y", 0, 0, 5000, 0, -10, 30000, 28000, 0, -1, 1, -1, 1, -1, 0}},
                      AxisCase{"integer fields round a half to the even neighbour",
                               {"S,0.001,100.5,101.5,2.5,0,0,0,1,1,1,1,0.5,-1.5,7.5"},
                               "S",
                               {true, "S", 0.001f, 100, 102, 2, 0, 0, 0, 1, 1, 1, 1, 0, -2, 8}},
                      AxisCase{"values out of range leave their field empty",
                               {"Y,0.01,100,5000,3000,3000000000,1000,0,40000,-1,1,-1,1,-1,9e9"},
                               "Y",
                               {true, "Y", 0.01f, 100, 5000, 3000, 0, 1000, 0, 0, -1, 1, -1, 1, -1, 0}},
                      AxisCase{"empty comma fields stay 0",
                               {"X,,,,,,,,,,,,,,"},
                               "X",
                               {true, "X", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
                      AxisCase{"a short line takes nothing from the line before it",
                               {"X,0.01,100,5000,3000,-10,30000,28000,1,-1,1,-1,1,-1,250",
                                "Y,0.02,50,2500,1000,0,20000,19000,1,-1"},
                               "Y",
                               {true, "Y", 0.02f, 50, 2500, 1000, 0, 20000, 19000, 1, -1, 0, 0, 0, 0, 0}},
                      AxisCase{"SDX: step size divided, limits A and B and park position multiplied by the step factor",
                               {"SDX,0.01,100,4000,2000,1000,-500,300,1,-1,1,-1,1,-1,5"},
                               "SDX",
                               {true, "SDX", 0.005f, 100, 4000, 2000, 2000, -1000, 300, 1, -1, 1, -1, 1, -1, 10}},
                      AxisCase{"SDY is scaled like SDX",
                               {"SDY,1,10,400,200,0,320,310,-1,1,-1,1,-1,1,2.5"},
                               "SDY",
                               {true, "SDY", 0.5f, 10, 400, 200, 0, 640, 310, -1, 1, -1, 1, -1, 1, 4}},
                      AxisCase{"SDS is not scaled",
                               {"SDS,0.01,100,4000,2000,1000,-500,300,1,-1,1,-1,1,-1,5"},
                               "SDS",
                               {true, "SDS", 0.01f, 100, 4000, 2000, 1000, -500, 300, 1, -1, 1, -1, 1, -1, 5}}),
    [](const auto &info) { return "Case" + std::to_string(info.index); });

TEST(AxisRecords, StepFactorOfTheEncoderStateScalesWithHalvesToEven) {
  // With the encoder status at 0 the factor for "off" applies, 0.5. The step size is divided by
  // it, 0.01 / 0.5 = 0.02, and limits A and B are multiplied, 1000 to 500 and -500 to -250.
  WriteIni(QString::fromLatin1(kDevice).replace(QStringLiteral("SDXYEncoderStatus=1"),
                                                QStringLiteral("SDXYEncoderStatus=0")) +
           AxisSection({"SDX,0.01,100,4000,2000,1000,-500,300,1,-1,1,-1,1,-1,5"}));
  CurrentRecords records = LoadedDeviceAndCage();
  LoadAxisRecords(records, QString(), QString());
  EXPECT_FLOAT_EQ(records.AxisSDX.StepSize, 0.02f);
  EXPECT_EQ(records.AxisSDX.TravelLimitA, 500);
  EXPECT_EQ(records.AxisSDX.TravelLimitB, -250);
  EXPECT_EQ(records.AxisSDX.ParkPosition, 2); // 2.5 to the even neighbour
}

TEST(AxisRecords, ZeroStepFactorLeavesTheSerialDiluteStepSizeAsWrittenAndOtherAxesLoad) {
  // The device item has no encoder keys, so its step factor is 0. Cage 2 has no item line either,
  // yet its number still names the section.
  WriteIni("[DeviceType]\nInstalled=3\nItem3=\"No encoder keys\",1,\"T3\"\n[CageType]\nInstalled=2\n" +
           AxisSection({"X,0.01,100,5000,3000,-10,30000,28000,1,-1,1,-1,1,-1,250",
                        "SDX,0.01,100,4000,2000,1000,-500,300,1,-1,1,-1,1,-1,5"}));
  CurrentRecords records = LoadedDeviceAndCage();
  LoadAxisRecords(records, QString(), QString());
  EXPECT_TRUE(records.AxisX.Loaded);
  EXPECT_EQ(records.AxisX.TravelLimitB, 30000);
  EXPECT_TRUE(records.AxisSDX.Loaded);
  // The division by the factor is left out when it is 0, so the step size stays at 0.01. The
  // multiplications still take place and turn limit A and the park position into 0.
  EXPECT_FLOAT_EQ(records.AxisSDX.StepSize, 0.01f);
  EXPECT_EQ(records.AxisSDX.TravelLimitA, 0);
  EXPECT_EQ(records.AxisSDX.ParkPosition, 0);
}

TEST(AxisRecords, NamesMatchExactlyAndLaterLinesReplaceEarlierOnes) {
  // The lower-case "x" and the unknown "SDz" are passed over without filling a record. Of the two
  // Z lines the later one stands, with step size 0.02 and park position 9.
  WriteIni(QString::fromLatin1(kDevice) +
           AxisSection({"x,0.01,1,2,3,4,5,6,1,1,1,1,1,1,7", "Z,0.01,1,2,3,4,5,6,1,1,1,1,1,1,7",
                        "Z,0.02,1,2,3,4,5,6,1,1,1,1,1,1,9", "SDz,1,1,1,1,1,1,1,1,1,1,1,1,1,1"}));
  CurrentRecords records = LoadedDeviceAndCage();
  LoadAxisRecords(records, QString(), QString());
  EXPECT_FALSE(records.AxisX.Loaded);
  EXPECT_FALSE(records.AxisSDS.Loaded);
  EXPECT_FLOAT_EQ(records.AxisZ.StepSize, 0.02f);
  EXPECT_EQ(records.AxisZ.ParkPosition, 9);
}

TEST(AxisRecords, KeysAreReadUpToTheFirstMissingNumber) {
  // Axis1, Axis2 and Axis4: Axis4 is never read.
  WriteIni(QString::fromLatin1(kDevice) +
           AxisSection({"X,0.01,1,2,3,4,5,6,1,1,1,1,1,1,7", "Y,0.01,1,2,3,4,5,6,1,1,1,1,1,1,7", QString(),
                        "Z,0.01,1,2,3,4,5,6,1,1,1,1,1,1,7"}));
  CurrentRecords records = LoadedDeviceAndCage();
  LoadAxisRecords(records, QString(), QString());
  EXPECT_TRUE(records.AxisX.Loaded);
  EXPECT_TRUE(records.AxisY.Loaded);
  EXPECT_FALSE(records.AxisZ.Loaded);
}

TEST(AxisRecords, EachLoadEmptiesAllSevenFirst) {
  // The file holds two sections for device 3, X under cage 2 and Z under cage 1, so that a second
  // load has something different to find.
  WriteIni(QString::fromLatin1(kDevice) + AxisSection({"X,0.01,1,2,3,4,5,6,1,1,1,1,1,1,7"}) +
           AxisSection({"Z,0.01,1,2,3,4,5,6,1,1,1,1,1,1,7"}, QStringLiteral("Device_Type3_Cage1")));
  CurrentRecords records = LoadedDeviceAndCage();
  LoadAxisRecords(records, QString(), QString());
  ASSERT_TRUE(records.AxisX.Loaded);
  // Only the cage is given; the device is still taken from the current record. X must come back
  // empty, because the section for cage 1 has no line for it.
  LoadAxisRecords(records, QString(), QStringLiteral("1"));
  EXPECT_EQ(records.AxisX, AxisRecord{});
  EXPECT_TRUE(records.AxisZ.Loaded);
  // A section that does not exist leaves every axis empty.
  LoadAxisRecords(records, QStringLiteral("9"), QStringLiteral("9"));
  // The whole record is compared with a new one, so a single field left over from the load before
  // would fail.
  for (const char *name : {"X", "Y", "Z", "S", "SDX", "SDY", "SDS"})
    EXPECT_EQ(AxisNamed(records, QString::fromLatin1(name)), AxisRecord{}) << name;
}

TEST(AxisRecords, SectionIsNamedAfterTheTypesOrTheCurrentKeys) {
  // The same X line stands in three sections and differs only in its park position, which tells
  // the section that was read: 32 for the current keys, 31 for the types passed in, 99 for no keys
  // at all.
  WriteIni(QString::fromLatin1(kDevice) + AxisSection({"X,0.01,1,2,3,4,5,6,1,1,1,1,1,1,32"}) +
           AxisSection({"X,0.01,1,2,3,4,5,6,1,1,1,1,1,1,31"}, QStringLiteral("Device_Type3_Cage1")) +
           AxisSection({"X,0.01,1,2,3,4,5,6,1,1,1,1,1,1,99"}, QStringLiteral("Device_Type_Cage")));
  CurrentRecords records = LoadedDeviceAndCage();
  LoadAxisRecords(records, QString(), QString());
  EXPECT_EQ(records.AxisX.ParkPosition, 32);
  // Types passed in take precedence over the current records, which still name cage 2.
  LoadAxisRecords(records, QStringLiteral("3"), QStringLiteral("1"));
  EXPECT_EQ(records.AxisX.ParkPosition, 31);
  // Before any device or cage record is loaded both keys are empty.
  CurrentRecords fresh;
  // With both keys empty the section name shrinks to Device_Type_Cage, which the file holds on
  // purpose.
  LoadAxisRecords(fresh, QString(), QString());
  EXPECT_EQ(fresh.AxisX.ParkPosition, 99);
}

TEST(AxisRecords, NamedFileIsReadInsteadOfTheDefaultOne) {
  WriteIni(QString::fromLatin1(kDevice) + AxisSection({"X,0.01,1,2,3,4,5,6,1,1,1,1,1,1,1"}));
  // The second file has nothing but the axis section. Device and cage still come from the default
  // file, and since that one has an X line too, with park position 1, a 2 can only come from the
  // named file.
  const QString other = WriteIni(AxisSection({"X,0.01,1,2,3,4,5,6,1,1,1,1,1,1,2"}), QStringLiteral("other.ini"));
  CurrentRecords records = LoadedDeviceAndCage();
  LoadAxisRecords(records, QString(), QString(), other);
  EXPECT_EQ(records.AxisX.ParkPosition, 2);
}

} // namespace

namespace {

// The records are read again for every pass of a run: a file written since
// the last read (the same length, one digit apart) is read afresh, and the
// step factor the device record gives scales the serial-dilute lines anew.
TEST(AxisRecords, ARewrittenFileIsReadAfresh) {
  // Factor and park position are single characters, so both versions of the file have the same
  // length and a change of size cannot give the rewrite away.
  const auto write = [](char factor, char park) {
    QString text = QString::fromLatin1(kDevice) +
                   AxisSection({QStringLiteral("X,0.01,1,2,3,4,5,6,1,1,1,1,1,1,%1").arg(QChar::fromLatin1(park)),
                                QStringLiteral("SDX,0.01,100,4000,2000,1000,-500,300,1,-1,1,-1,1,-1,5")});
    // The factor is replaced in the finished text, because the device section is a fixed constant.
    text.replace(QStringLiteral("SDXYEncoderMMStepFactorOn=2"),
                 QStringLiteral("SDXYEncoderMMStepFactorOn=") + QChar::fromLatin1(factor));
    WriteIni(text);
  };
  write('2', '1');
  CurrentRecords records = LoadedDeviceAndCage();
  LoadAxisRecords(records, QString(), QString());
  EXPECT_EQ(records.AxisX.ParkPosition, 1);
  EXPECT_EQ(records.AxisSDX.ParkPosition, 10); // 5 x 2
  write('4', '7');
  // Both records are read again before the axes. The step factor reaches the axis load through the
  // device record, so keeping the old record would scale the new lines by 2 instead of 4.
  records = LoadedDeviceAndCage();
  EXPECT_EQ(records.Device.SDXYEncoderMMStepFactorOn, 4);
  LoadAxisRecords(records, QString(), QString());
  // The park position of X is not scaled and shows that the axis lines themselves were read again.
  // The SDX values show that the new factor was applied to the lines as written, not to the
  // results of the first load: 5 x 4 is 20, not 10 x 4.
  EXPECT_EQ(records.AxisX.ParkPosition, 7);
  EXPECT_EQ(records.AxisSDX.ParkPosition, 20); // 5 x 4
  EXPECT_EQ(records.AxisSDX.TravelLimitA, 4000); // 1000 x 4
}

} // namespace
