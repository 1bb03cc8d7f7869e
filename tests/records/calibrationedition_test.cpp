// The shared readers and writers as the calibration tools use them: their
// worked cases, the field-17 form of a position and the volume-correction
// points sent without erasing the instrument's table.

#include "calibrationlines.h"
#include "calibrationupload.h"
#include "conversions.h"
#include "recordreaders.h"
#include "recordtestsupport.h"
#include "recordwriters.h"
#include "testsupport.h"

#include <gtest/gtest.h>

namespace {

// Splits at every comma without unquoting, so index 5 is the sixth field of an item and an empty
// quoted field shows up as two quote characters. A quoted field with a comma inside would come out
// as two fields.
QStringList StoredFields(const QString &section, const QString &key, const QString &file) {
  return IniHelper().ReadValue(section, key, file, QString()).split(u',');
}

// Device 1 with the encoders on and the given factor.
QString DeviceText(const char *factor) {
  // Installed=1 is what lets a test read the device with an empty key. The text ends in a newline
  // so that a test can append further sections directly.
  return QStringLiteral(
             "[DeviceType]\nInstalled=1\nItem1=D,1,D\nSDXYEncoderStatus=True\nSDXYEncoderMMStepFactorOn=%1\n")
      .arg(QString::fromLatin1(factor));
}

// The empty key makes the reader follow Installed. The result is kept in records.Device because
// the later readers and writers take their step factor from the records passed to them, not from
// an argument of their own.
CurrentRecords LoadedDevice() {
  CurrentRecords records;
  records.Device = ReadDeviceRecord(records, QString(), QString());
  return records;
}

// Limits and park position are multiplied by the factor while the step size is divided by it, so
// the distance in millimetres stays the same: 0.01 / 0.5 = 0.02, 1001 * 0.5 = 500.5 and -1003 *
// 0.5 = -501.5. Halves go to the even neighbour.
TEST(CalibrationEdition, SerialDiluteAxisScaledByTheStepFactor) {
  WriteIni(DeviceText("0.5") + "[CageType]\nInstalled=2\n[Device_Type1_Cage2]\n"
                               "Axis1=\"SDX\",0.01,0,0,0,1001,-1003,0,1,1,1,1,1,1,7\n"
                               "Axis2=\"SDY\",0.01,0,0,0,1001,-1003,0,1,1,1,1,1,1,2.5\n");
  CurrentRecords records = LoadedDevice();
  // The cage has to be in the records before the axes are loaded: with both names left empty, the
  // section Device_Type1_Cage2 follows from the installed device and cage.
  records.Cage = ReadCageRecord(records, QString(), QString());
  LoadAxisRecords(records, QString(), QString());
  EXPECT_FLOAT_EQ(records.AxisSDX.StepSize, 0.02f);
  EXPECT_EQ(records.AxisSDX.TravelLimitA, 500);  // 500.5 to even
  EXPECT_EQ(records.AxisSDX.TravelLimitB, -502); // -501.5 to even
  EXPECT_EQ(records.AxisSDX.ParkPosition, 4);    // 3.5 to even
  EXPECT_EQ(records.AxisSDY.ParkPosition, 1);    // 2.5 reads 2 before scaling
}

TEST(CalibrationEdition, FirmwareVersionNumbers) {
  const std::pair<const char *, qint32> cases[] = {{" 3.1.7 ", 30107}, {"3.1", 0}, {"2.10.15", 21015}};
  for (const auto &[firmware, number] : cases) {
    WriteIni(QStringLiteral("[DeviceType]\nFirmware=%1\n").arg(QString::fromLatin1(firmware)));
    const DeviceTypeRecord device = ReadDeviceRecord(CurrentRecords{}, QStringLiteral("1"), QString());
    EXPECT_EQ(device.FirmwareVersion, number) << firmware;
    EXPECT_EQ(device.Firmware, QString::fromLatin1(firmware).trimmed());
  }
}

// The same stored number goes through two rounding rules. With factor 0.5, 21 becomes 10.5, which
// a reference reads as 10 and a position as 11; with factor 1, -2.5 becomes -2 and -3. The 150 at
// factor 2 has no half, so both agree on 300.
TEST(CalibrationEdition, SerialDiluteValuesOfReferencesAndPositions) {
  const struct {
    const char *factor;
    const char *stored;
    qint32 reference; // halves to even
    qint32 position;  // halves away from zero
  } cases[] = {{"0.5", "21", 10, 11}, {"2", "150", 300, 300}, {"1", "-2.5", -2, -3}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.factor);
    WriteIni(DeviceText(c.factor) + QStringLiteral("[Calibration_1]\nItem1=STAGE1,0,0,%1\n"
                                                   "[Position_1]\nItem1=STAGE1,\"S\",PIPETTE,0,0,%1\n")
                                        .arg(QString::fromLatin1(c.stored)));
    // Loaded inside the loop because each pass writes a new factor, and records loaded earlier
    // would still hold the previous one.
    const CurrentRecords records = LoadedDevice();
    EXPECT_EQ(ReadCalibrationPosition(records, QString(), QStringLiteral("STAGE1")).SD1X, c.reference);
    EXPECT_EQ(ReadStagePosition(records, QString(), QStringLiteral("STAGE1"), QString()).Field5, c.position);
  }
  // Written back through factor 2: 301 steps are 150.5, stored as such so
  // that they read back as 301.
  WriteIni(DeviceText("2") + "[Position_1]\nItem1=STAGE1,\"S\",PIPETTE,0,0,150\n");
  const CurrentRecords records = LoadedDevice();
  PositionRecord p = ReadStagePosition(records, QStringLiteral("1"), QString(), QString());
  // An odd count is needed here. At factor 2 a whole stored number can only give even steps, so
  // rounding 150.5 to 150 or 151 would bring back 300 or 302 instead of 301.
  p.Field5 = 301;
  ASSERT_TRUE(WriteStagePosition(records, p));
  EXPECT_EQ(StoredFields(QStringLiteral("Position_1"), QStringLiteral("Item1"), DefaultInstrumentFile()).value(5),
            u"150.5");
  EXPECT_EQ(ReadStagePosition(records, QStringLiteral("1"), QString(), QString()).Field5, 301);
}

// With an empty type the items are searched by stage name, and the comparison is case-sensitive. A
// name that is not found leaves the key one past the last item: nest12 passes items 1 and 2 and
// ends at 3. A given type wins over the name, so type 1 with NEST12 still returns key 1.
TEST(CalibrationEdition, NestsFoundByTheirStageName) {
  WriteIni(DeviceText("1") + "[NestType]\nItem1=\"A\",NEST8\nItem2=\"B\",NEST12\n");
  const CurrentRecords records = LoadedDevice();
  const struct {
    const char *type;
    const char *name;
    const char *key;
  } cases[] = {{"", "NEST12", "2"}, {"", "nest12", "3"}, {"1", "NEST12", "1"}};
  for (const auto &c : cases)
    EXPECT_EQ(ReadNestRecord(records, QString::fromLatin1(c.type), QString::fromLatin1(c.name), QString()).Key,
              QString::fromLatin1(c.key))
        << c.type << " " << c.name;
}

// X and Y are scaled by the device's factor, Z by the Z step size: 100 * 1.25 = 125, -40 * 1.25 =
// -50 and 2.5 / 0.01 = 250. Writing reverses both, and Z comes back in millimetres with two
// decimals, as 2.50.
TEST(CalibrationEdition, NestSlotsReadAndWrittenBack) {
  const QString file = WriteIni(DeviceText("1.25") + "[NestType]\nItem1=\"N\",NEST8,\"S1\",8_CH,1,100,-40,2.5\n");
  CurrentRecords records = LoadedDevice();
  // Set by hand because LoadedDevice loads no axes, and the slot's Z needs a step size to become
  // steps.
  records.AxisZ.StepSize = 0.01f;
  const NestTypeRecord nest = ReadNestRecord(records, QStringLiteral("1"), QString(), QString());
  EXPECT_EQ((std::vector<qint32>{nest.Slots[0].X, nest.Slots[0].Y, nest.Slots[0].Z}),
            (std::vector<qint32>{125, -50, 250}));
  ASSERT_TRUE(WriteNestRecord(records, nest, file));
  EXPECT_EQ(StoredFields(QStringLiteral("NestType"), QStringLiteral("Item1"), file).mid(5, 3),
            QStringList({"100", "-40", "2.50"}));
}

// The heights are subtracted in millimetres, turned into steps and given the sign of Z2, while
// DeltaZ counts as steps. Upper stage: 100 - 20 - 30 - 10 = 40 mm, 4000 steps, plus 5, negated to
// -4005. The lower stage takes 10 in place of 30 and gives -6005. Without a tip caption the head's
// 4 replaces the tip depth of 10, so 46 mm give -4605.
TEST(CalibrationEdition, ZReferenceOfAGivenHeadAndTip) {
  WriteIni("[Z_Calibration]\nMountHeight=100\nHeadDepth_8ch=20\nStageHeightUpper=30\nStageHeightLower=10\n"
           "DeltaZ=5\nTipMountDepth30=4\n");
  CurrentRecords records;
  records.AxisZ.StepSize = 0.01f;
  records.AxisZ.SignZ2 = -1;
  HeadTypeRecord head;
  head.Channels = 8;
  head.TipMountDepth = 4;
  TipTypeRecord tip;
  tip.Caption = QStringLiteral("Tip");
  tip.TipDepth = 10;
  const struct {
    const char *name;
    bool lower;
    TipTypeRecord tip;
    std::optional<qint32> z;
  } cases[] = {
      {"upper stage, tip depth 10", false, tip, -4005},
      {"lower stage", true, tip, -6005},
      {"no tip caption: the head's mount depth", false, TipTypeRecord{}, -4605},
  };
  for (const auto &c : cases)
    EXPECT_EQ(GetZReference(records, c.lower, head, c.tip), c.z) << c.name;
  // A step size of zero cannot turn millimetres into steps, so the result is empty rather than a
  // number a caller might move to.
  records.AxisZ.StepSize = 0;
  EXPECT_EQ(GetZReference(records, false, head, tip), std::nullopt);
}

// Field 10 is worked out on writing: a serial-dilute head gets SStartBase + SDHeadEjectOffset,
// 1200 + 350 = 1550, and the other two kinds get 0. The CALIBRATE case shares the name 1_CH_LONG
// with the first, which shows that the kind decides and not the name.
TEST(CalibrationEdition, HeadEntryWrittenWithItsEjectPosition) {
  const QString file = WriteIni("[HeadType]\n");
  const struct {
    const char *kind;
    const char *name;
    const char *field10;
  } cases[] = {{"SERIALDILUTE", "1_CH_LONG", "1550"}, {"MICROTITER", "96_CH", "0"}, {"CALIBRATE", "1_CH_LONG", "0"}};
  for (const auto &c : cases) {
    HeadTypeRecord head;
    head.Key = QStringLiteral("1");
    head.Caption = QStringLiteral("H");
    head.Kind = QString::fromLatin1(c.kind);
    head.HeadTypeName = QString::fromLatin1(c.name);
    head.HeadNumber10 = 9999; // never written as it stands
    head.SStartBase = 1200;
    head.SDHeadEjectOffset = 350;
    ASSERT_TRUE(WriteHeadRecord(head, file));
    const QStringList f = StoredFields(QStringLiteral("HeadType"), QStringLiteral("Item1"), file);
    EXPECT_EQ(f.value(10), QString::fromLatin1(c.field10)) << c.kind;
    // An empty identifier is stored as a pair of quotes, and the reader must take them off again,
    // as the check on HeadIdentifier below shows.
    EXPECT_EQ(f.value(18), u"\"\"");
    CurrentRecords records;
    EXPECT_EQ(ReadHeadRecord(records, QStringLiteral("1"), file).HeadIdentifier, u"");
  }
}

TEST(CalibrationEdition, PositionFieldSeventeenAsANumber) {
  WriteIni(DeviceText("1") + "[Position_1]\nItem1=STAGE1,\"S\",PIPETTE,1,2,3,4,5,6,7,8,1,0,T,1,0,4,2.5,1,1\n");
  const CurrentRecords records = LoadedDevice();
  const PositionRecord p = ReadStagePosition(records, QStringLiteral("1"), QString(), QString());
  EXPECT_EQ(p.Value17, 2.5);
  EXPECT_TRUE(p.Field17);
  const struct {
    PositionField17 form;
    const char *line;
  } cases[] = {
      {PositionField17::Number, "STAGE1,\"S\",PIPETTE,1,2,3,4,5,6,7,8,1,0,T,1,0,4,2.5,1,1"},
      {PositionField17::Flag, "STAGE1,\"S\",PIPETTE,1,2,3,4,5,6,7,8,1,0,T,1,0,4,1,1,1"},
  };
  for (const auto &c : cases) {
    // A decimal comma from the German locale would not just change the number: it would split
    // field 17 in two and shift the fields after it.
    const LocaleGuard german(QLocale(QLocale::German, QLocale::Germany));
    ASSERT_TRUE(WriteStagePosition(records, p, QString(), c.form));
    // Fields 18 and 19, which the Move command reads, are kept.
    EXPECT_EQ(IniHelper().ReadValue(QStringLiteral("Position_1"), QStringLiteral("Item1"), DefaultInstrumentFile(), {}),
              QString::fromLatin1(c.line));
  }
}

// Factors are sent times 100000, so 0.985 becomes 98500. Item3 has no name and is passed over
// while the reading goes on to Item4, but the absent Item5 ends the list, so Item6 is not sent.
// Names are accepted with or without quotes.
TEST(CalibrationEdition, VolumeCorrectionPointsWithoutErasing) {
  WriteIni("[VolumeCorrection_1_CH_LONG_12.5]\nItem1=10,0.985,\"A_1\"\nItem2=20,1.02,A_2\nItem3=30,1\n"
           "Item4=40,1,\"A_4\"\nItem6=60,1.5,\"A_6\"\n");
  const QString expected = QStringLiteral("SET_CALIBRATION A_1 98500\r\nSET_CALIBRATION A_2 102000\r\n"
                                          "SET_CALIBRATION A_4 100000\r\n");
  EXPECT_EQ(UploadVolumeCorrections(CurrentRecords{}, QStringLiteral("1_CH_LONG"), QStringLiteral("12.5"), QString(),
                                    CorrectionUpload::EveryPoint),
            expected);
  const LocaleGuard german(QLocale(QLocale::German, QLocale::Germany));
  // The section given by name takes the place of the one built from head and tip, so x and y,
  // which match no section, do no harm.
  EXPECT_EQ(UploadVolumeCorrections(CurrentRecords{}, QStringLiteral("x"), QStringLiteral("y"),
                                    QStringLiteral("VolumeCorrection_1_CH_LONG_12.5"), CorrectionUpload::EveryPoint),
            expected);
}

// Lines only the calibration tools send -------------------------------------------

// Cage 2's S axis at 0.01 mm a step, three serial-dilute heads, the teach
// tool and a microtiter head.
QString StrokesText() {
  // In the head items, field 3 and the channel count in field 5 go into the names of the lines,
  // field 12 is the stored S reference and field 13 the eject stroke in millimetres. The last two
  // heads are there to send nothing.
  return QStringLiteral(
      "[DeviceType]\nInstalled=1\nItem1=D,1,D\n[CageType]\nInstalled=2\n"
      "[Device_Type1_Cage2]\nAxis1=\"S\",0.01,1,1,1,0,0,0,1,1,1,1,1,1,0\nAxis2=\"Z\",0.01,1,1,1,0,0,0,1,1,1,1,1,1,0\n"
      "[HeadType]\n"
      "Item1=\"12\",SERIALDILUTE,0,30,0,12,1,0,0,0,0,0,900,4.0,0,0,12_CH\n"
      "Item2=\"Teach\",CALIBRATE,0,1250,0,1,1,0,0,0,0,0,800,-4.0,0,0,1_CH_SHORT\n"
      "Item3=\"1\",SERIALDILUTE,0,300,0,1,1,0,0,0,0,0,700,0,0,0,1_CH_LONG\n"
      "Item4=\"96\",MICROTITER,0,300,0,96,1,0,0,0,0,0,600,4.0,0,0,96_CH\n"
      "Item5=\"Odd\",SERIALDILUTE,0,200,0,8,1,0,0,0,0,0,500,4.0,0,0,8_CH\n");
}

// The stroke is turned into steps and its sign reversed: 4.0 / 0.01 gives -400, the teach tool's
// -4.0 gives 400, and a stroke of zero is sent as -0. The teach tool sends its lines only when a
// taught reference is supplied, which then also replaces the stored 900 and 700.
TEST(CalibrationEdition, StrokeLinesOfTheStoredOrTheTaughtReference) {
  WriteIni(StrokesText());
  // The taught reference of each head: 10000 plus its own offset.
  calibration::GroupOptions taught;
  // The three offsets differ so that a reference used for the wrong head shows up: 10250 for 12
  // channels, 10300 for the teach tool and 10100 for the rest.
  taught.TaughtSReference = [](const HeadTypeRecord &h) -> std::optional<qint32> {
    return 10000 + (h.Channels == 12 ? 250 : h.Kind == u"CALIBRATE" ? 300 : 100);
  };
  const struct {
    const char *name;
    calibration::GroupOptions options;
    QString lines;
  } cases[] = {
      {"stored", calibration::GroupOptions{},
       "SET_CALIBRATION TipEject_12Ch_30_S -400\r\nSET_CALIBRATION AspirateOrigin_12Ch_30_S 900\r\n"
       "SET_CALIBRATION TipEject_1Ch_300_S -0\r\nSET_CALIBRATION AspirateOrigin_1Ch_300_S 700\r\n"},
      {"taught", taught,
       "SET_CALIBRATION TipEject_12Ch_30_S -400\r\nSET_CALIBRATION AspirateOrigin_12Ch_30_S 10250\r\n"
       "SET_CALIBRATION TipEject_1Ch_1250_S 400\r\nSET_CALIBRATION AspirateOrigin_1Ch_1250_S 10300\r\n"
       "SET_CALIBRATION TipEject_1Ch_300_S -0\r\nSET_CALIBRATION AspirateOrigin_1Ch_300_S 10100\r\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    for (const bool german : {false, true}) {
      const LocaleGuard guard(german ? QLocale(QLocale::German, QLocale::Germany) : QLocale(QLocale::C));
      CurrentRecords records;
      LoadCurrentRecords(records);
      calibration::CalibrationLines text;
      calibration::TipEjectStrokes(records, text, c.options);
      EXPECT_EQ(text.Text(), c.lines);
    }
  }
}

// The section holds STAGE1 and TIPCHUTE only. By default a missing location is still sent with
// zeros, as STAGE2_X 0 shows, for 40 lines in all; with SkipMissingLocations it sends nothing and
// 8 lines remain. A null stage2 means that STAGE2 must not appear anywhere.
TEST(CalibrationEdition, LocationsTheSectionLacksSendNothingWhenAsked) {
  WriteIni(DeviceText("1") +
           "[Position_1]\nItem1=STAGE1,\"S\",PIPETTE,10,20,3,4\nItem2=TIPCHUTE,\"C\",TIPEJECT,30,40,5,6\n");
  calibration::GroupOptions skip;
  skip.SkipMissingLocations = true;
  skip.TipEjectChute = false;
  const struct {
    const char *name;
    calibration::GroupOptions options;
    int lines;
    const char *stage2;
  } cases[] = {{"configuration upload", calibration::GroupOptions{}, 6 * 2 + 2 + 6 + 6 * 2 + 8, "0"},
               {"calibration tools", skip, 4 + 4, nullptr}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    CurrentRecords records = LoadedDevice();
    calibration::CalibrationLines text;
    calibration::StageXY(records, text, c.options);
    calibration::SerialDiluteLocations(records, text, c.options);
    // The text ends in a line break, so keeping empty parts would count one line too many.
    const QStringList lines = text.Text().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    EXPECT_EQ(lines.size(), c.lines);
    EXPECT_TRUE(lines.contains(QStringLiteral("SET_CALIBRATION STAGE1_X 10")));
    EXPECT_TRUE(lines.contains(QStringLiteral("SET_CALIBRATION CHUTE_SD_Y 6")));
    if (c.stage2)
      EXPECT_TRUE(lines.contains(QStringLiteral("SET_CALIBRATION STAGE2_X ") + c.stage2));
    else
      EXPECT_FALSE(text.Text().contains(QStringLiteral("STAGE2")));
  }
}

// What each calibration tool sends after its save, strung from the groups
// with that tool's options, as "[tool]" followed by its lines.
QString ToolTexts() {
  using namespace calibration;
  // Each tool starts from a cleared cache and freshly loaded records, so axes that one tool
  // reloads cannot reach the next. Save is called before the text is taken, so that whatever it
  // adds is compared too. Line ends become plain newlines to match the golden file.
  const auto tool = [](const char *name, const std::function<void(CurrentRecords &, CalibrationLines &)> &build) {
    IniHelper::ClearCache();
    CurrentRecords records;
    LoadCurrentRecords(records);
    CalibrationLines text;
    build(records, text);
    text.Save();
    return QStringLiteral("[%1]\n").arg(QLatin1String(name)) +
           QString(text.Text()).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  };
  GroupOptions sdPoints;
  sdPoints.SkipMissingLocations = true;
  sdPoints.NestStageSD = false;
  sdPoints.TipCorrections = false;
  sdPoints.Corrections = CorrectionUpload::EveryPoint;
  GroupOptions stage;
  stage.SkipMissingLocations = true;
  stage.TipEjectChute = false;
  stage.HeadCorrections = false;
  stage.Corrections = CorrectionUpload::EveryPoint;
  GroupOptions z;
  z.TipChange = TipChangeZ::FromHead;
  z.TipChuteClearOffset = false;
  GroupOptions syringe;
  // A fixed base of 10000 stands for the taught position, which keeps the golden text reproducible
  // while each head's own offset still shows in its line.
  syringe.TaughtSReference = [](const HeadTypeRecord &h) -> std::optional<qint32> {
    return conv::StepRound(10000 + h.SDTeachToolOffset);
  };
  GroupOptions nests;
  nests.SkipMissingLocations = true;
  nests.WellAndChuteSD = false;
  // The order of the strings is fixed, but C++ leaves open which operand of + is evaluated first.
  // That is harmless only as long as no tool depends on records another one has loaded.
  return tool("serial-dilute XY",
              [&](CurrentRecords &r, CalibrationLines &t) {
                SerialDiluteLocations(r, t, sdPoints);
                VolumePrecision(r, t, sdPoints);
              }) +
         tool("stage XY",
              [&](CurrentRecords &r, CalibrationLines &t) {
                StageXY(r, t, stage);
                VolumePrecision(r, t, stage);
              }) +
         tool("Z axis",
              [&](CurrentRecords &r, CalibrationLines &t) {
                ZHeights(r, t);
                MicrotiterHead(r, t, z);
                SerialDiluteHeads(r, t, z);
                SerialDiluteTips(r, t, z);
                NestHeights(r, t);
              }) +
         tool("syringe axis", [&](CurrentRecords &r, CalibrationLines &t) { TipEjectStrokes(r, t, syringe); }) +
         tool("head nests", [&](CurrentRecords &r, CalibrationLines &t) {
           // The nests are calibrated on the serial-dilute module.
           LoadAxisRecords(r, QString(), QStringLiteral("2"));
           // Both groups come after the axis reload, so that they work with the axes of cage 2 and
           // not with those of the installed cage.
           SerialDiluteLocations(r, t, nests);
           NestSerialDilute(r, t);
         });
}

TEST(CalibrationEdition, EachToolsUploadMatchesItsGoldenText) {
  testsupport::CopyFixture(QStringLiteral("config/Calibration.ini"), QStringLiteral("Pellion.ini"));
  const QString golden = QString::fromLatin1(
      testsupport::ReadFile(testsupport::Fixture(QStringLiteral("records/calibrationtools.golden"))));
  // Compared as std::string because GoogleTest prints those as readable text, with a line-by-line
  // difference when they span several lines.
  EXPECT_EQ(ToolTexts().toStdString(), golden.toStdString());
  const LocaleGuard german(QLocale(QLocale::German, QLocale::Germany));
  // Built again from the start under the German locale and held to the same golden text, so a
  // number formatted with a decimal comma in one of the groups fails here.
  EXPECT_EQ(ToolTexts().toStdString(), golden.toStdString());
}

} // namespace
