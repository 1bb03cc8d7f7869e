// The record writers of the maintenance tools, the reference positions and
// nest references, and the volume-correction lines: worked cases, full-width
// round trips, failures that must leave the file alone.

#include "calibrationupload.h"
#include "recordreaders.h"
#include "recordtestsupport.h"
#include "recordwriters.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <functional>

#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Only builds the path. Tests that need the file to exist must write it first.
QString DataFile(const QString &name) { return testsupport::DataDir() + u'/' + name; }

// The comma fields of [section] key as the file holds them.
QStringList StoredFields(const QString &section, const QString &key, const QString &file) {
  // A plain split: quotes stay on the fields, and a comma inside quoted text would shift the
  // indexes after it.
  return IniHelper().ReadValue(section, key, file, QString()).split(u',');
}

// Records whose serial-dilute factor and Z step are set by hand.
CurrentRecords WithFactor(double factor, float zStep = 0.01f) {
  // Sets just what the serial-dilute readers and writers need for their conversions, so a test can
  // set either value to 0 and see a writer refuse.
  CurrentRecords records;
  records.Device.Key = QStringLiteral("1");
  records.Device.SDXYEncoderMMStepFactorOff = factor;
  records.AxisZ.StepSize = zStep;
  return records;
}

// Worked cases -----------------------------------------------------------------

struct NestSlotCase {
  // Reading multiplies the stored value by this factor and rounds to whole steps; writing divides
  // the steps by it and rounds again.
  double factor;
  const char *stored; // slot 1's X in the file
  qint32 read;
  const char *written;
};

TEST(CalibrationRecords, NestSlotsThroughTheStepFactor) {
  // 1234 * 0.5 = 617 goes back to 1234 exactly. 1234 * 0.3 = 370.2 is read as 370, and 370 / 0.3 =
  // 1233.3 is written as 1233, so one pass may change the stored number. -2.5 shows that halves go
  // away from zero.
  const NestSlotCase cases[] = {{0.5, "1234", 617, "1234"}, {0.3, "1234", 370, "1233"}, {1, "-2.5", -3, "-3"}};
  for (const NestSlotCase &c : cases) {
    SCOPED_TRACE(c.factor);
    const QString file = WriteIni(QStringLiteral("[NestType]\nItem1=\"Nest\",NEST8,\"S1\",8_CH,1,%1,10,12.3\n")
                                      .arg(QString::fromLatin1(c.stored)));
    const CurrentRecords records = WithFactor(c.factor);
    // The empty file name makes the reader use the default instrument file, which is the one
    // WriteIni has just written.
    const NestTypeRecord nest = ReadNestRecord(records, QStringLiteral("1"), QString(), QString());
    EXPECT_EQ(nest.Slots[0].X, c.read);
    EXPECT_EQ(nest.Slots[0].Z, 1230); // 12.3 mm at 0.01 mm a step
    ASSERT_TRUE(WriteNestRecord(records, nest, file));
    const QStringList f = StoredFields(QStringLiteral("NestType"), QStringLiteral("Item1"), file);
    // The entry starts with two fields for the nest, then six for each slot, so slot 1 has its X
    // in field 5 and its Z in field 7.
    EXPECT_EQ(f.value(5), QString::fromLatin1(c.written));
    // 1230 steps of 0.01 mm are written back with two decimals, although the input said 12.3.
    EXPECT_EQ(f.value(7), u"12.30");
    // Two leading fields and three slots of six make 20, while the line that was read had only 8.
    EXPECT_EQ(f.size(), 20); // the empty slots are written too
  }
}

TEST(CalibrationRecords, HeadEjectFieldIsDerivedForSerialDiluteHeads) {
  // Cage 2's S axis: 0.01 mm a step; a 5 mm eject offset is 500 steps.
  const QString file = WriteIni(
      "[DeviceType]\nInstalled=1\nItem1=D,1,D\n[CageType]\nInstalled=1\n"
      "[Device_Type1_Cage2]\nAxis1=\"S\",0.01,1,1,1,0,0,0,1,1,1,1,1,1,0\nAxis2=\"Z\",0.01,1,1,1,0,0,0,1,1,1,1,1,1,0\n"
      "[HeadType]\nSDHeadEjectOffsetMM=5\n"
      "Item1=\"SD\",SERIALDILUTE,0,300,0,1,1,0,0,0,999,0,4000,0,0,0,1_CH_LONG,0,\"\",0,0\n"
      "Item2=\"MT\",MICROTITER,0,300,0,96,1,0,0,0,999,0,4000,0,0,0,96_CH,0,\"\",0,0\n"
      "Item3=\"Teach\",CALIBRATE,0,0,0,1,1,0,0,0,999,0,4000,0,0,0,1_CH_SHORT,0,\"\",0,0\n"
      "Item4=\"Teach 96\",CALIBRATE,0,0,0,96,1,0,0,0,999,0,4000,0,0,0,96_CH,0,\"\",0,0\n");
  // The device has to be in the records before the heads are read, since the S axis that gives the
  // step size belongs to a device and cage.
  CurrentRecords records;
  records.Device = ReadDeviceRecord(records, QString(), QString());
  // The stored 999 must not survive in any case. For heads 1 and 3 the result is the 4000 of field
  // 12 plus the 500 steps of the eject offset; for the two 96_CH heads it is 0. The CALIBRATE
  // heads show that the kind alone does not decide: the single-channel one is treated like a
  // serial-dilute head.
  const struct {
    const char *head;
    const char *field10;
  } cases[] = {{"1", "4500"}, {"2", "0"}, {"3", "4500"}, {"4", "0"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.head);
    const HeadTypeRecord head = ReadHeadRecord(records, QString::fromLatin1(c.head), QString());
    ASSERT_TRUE(WriteHeadRecord(head, file));
    const QStringList f = StoredFields(QStringLiteral("HeadType"), QStringLiteral("Item") + c.head, file);
    EXPECT_EQ(f.value(10), QString::fromLatin1(c.field10));
    EXPECT_EQ(f.value(18), u"\"\""); // an empty identifier keeps its quotes
    EXPECT_EQ(f.size(), 21);
  }
}

TEST(CalibrationRecords, ReferenceAndPositionRoundTheirSerialDilutePairsApart) {
  // A factor of 1 leaves the pairs unscaled, so only the rounding rule of each reader shows in the
  // results. Both entries hold the same 2.5, 3.5 and -2.5 for this reason.
  WriteIni("[DeviceType]\nInstalled=1\nItem1=D,1,D\nSDXYEncoderMMStepFactorOff=1\n"
           "[Calibration_1]\nItem1=STAGE1,120.6abc,7,2.5,3.5,-2.5,0,0,0,1\n"
           "[Position_1]\nItem1=STAGE1,\"Stage 1\",PIPETTE,120.6abc,7,2.5,3.5,-2.5,0,0,0\n");
  CurrentRecords records;
  records.Device = ReadDeviceRecord(records, QString(), QString());
  const CalibrationPositionRecord reference = ReadCalibrationPosition(records, QStringLiteral("1"));
  const PositionRecord position = ReadStagePosition(records, QStringLiteral("1"), QString(), QString());
  // The number at the start of "120.6abc" is used and the rest ignored; 120.6 then rounds to 121
  // in both readers.
  EXPECT_EQ(reference.X, 121);
  EXPECT_EQ(position.X, 121);
  // Halves to even for a reference, away from zero for a position.
  EXPECT_EQ((std::vector<qint32>{reference.SD1X, reference.SD1Y, reference.SD2X}), (std::vector<qint32>{2, 4, -2}));
  // 2.5 and -2.5 differ from the reference's 2 and -2, while 3.5 gives 4 under either rule.
  // Sharing one rounding helper between the two readers would break one of these checks.
  EXPECT_EQ((std::vector<qint32>{position.Field5, position.Field6, position.Field7}), (std::vector<qint32>{3, 4, -3}));
  EXPECT_TRUE(reference.ApplyXYDelta);
}

TEST(CalibrationRecords, DeviceKeysAbsentAndNegativeFactor) {
  const QString file = WriteIni("[DeviceType]\nItem1=D,1,D\nSDXYEncoderMMStepFactorOn=-0.25\n");
  CurrentRecords records;
  // The file has no Item2 and none of the four transfer switches, so this reads pure defaults.
  const DeviceTypeRecord absent = ReadDeviceRecord(records, QStringLiteral("2"), QString());
  // A missing switch counts as on when read. A default-constructed record is different: the device
  // write test below gets UploadCalibrationData=0 from one.
  EXPECT_TRUE(absent.UploadCalibrationData && absent.DownloadCalibrationData && absent.ImportCalibrationData &&
              absent.ExportCalibrationData);
  // The missing factor becomes 0, the value with which the serial-dilute writers refuse to write.
  EXPECT_EQ(absent.SDXYEncoderMMStepFactorOff, 0);
  DeviceTypeRecord device = ReadDeviceRecord(records, QStringLiteral("1"), QString());
  // The sign must be kept on reading and on writing; taking the factor's absolute value or
  // rejecting it as out of range would fail here.
  ASSERT_EQ(device.SDXYEncoderMMStepFactorOn, -0.25);
  ASSERT_TRUE(WriteDeviceRecord(device, file, DeviceKeys::Switches));
  EXPECT_EQ(IniHelper().ReadValue(QStringLiteral("DeviceType"), QStringLiteral("SDXYEncoderMMStepFactorOn"), file, {}),
            u"-0.25");
}

TEST(CalibrationRecords, TrailingEmptyFieldsAreCut) {
  const QString file = DataFile(QStringLiteral("cut.ini"));
  // Only empty fields after the last filled one are dropped. In Item3 the empty field comes first
  // and stays as ",5", because removing it would move the 5 to another index.
  ASSERT_TRUE(WriteIniRecord(QStringLiteral("S"), QStringLiteral("Item1"), {"A", "", ""}, file));
  ASSERT_TRUE(WriteIniRecord(QStringLiteral("S"), QStringLiteral("Item2"), {"A", "100", "", ""}, file));
  ASSERT_TRUE(WriteIniRecord(QStringLiteral("S"), QStringLiteral("Item3"), {"", "5"}, file));
  const IniHelper ini;
  EXPECT_EQ(ini.ReadValue(QStringLiteral("S"), QStringLiteral("Item1"), file, {}), u"A");
  EXPECT_EQ(ini.ReadValue(QStringLiteral("S"), QStringLiteral("Item2"), file, {}), u"A,100");
  EXPECT_EQ(ini.ReadValue(QStringLiteral("S"), QStringLiteral("Item3"), file, {}), u",5");
}

// A writer and what it must leave alone.
struct Writer {
  // The name is used only in failure messages. The function returns the writer's own result, so
  // false means that it refused or failed.
  const char *name;
  std::function<bool(const CurrentRecords &, const QString &)> write;
};

// Each record has a key and a name, so a refusal can only come from the step factor or step size
// in the records passed in. The nest writer must stay first, because the Z step check below picks
// it by index.
const Writer kSerialDiluteWriters[] = {
    {"nest",
     [](const CurrentRecords &r, const QString &f) {
       NestTypeRecord n;
       n.Key = QStringLiteral("1");
       n.Caption = QStringLiteral("N");
       return WriteNestRecord(r, n, f);
     }},
    {"reference",
     [](const CurrentRecords &r, const QString &f) {
       // The braces fill the key and then the caption; the remaining fields keep their defaults.
       return WriteCalibrationPosition(r, {QStringLiteral("1"), QStringLiteral("STAGE1")}, f);
     }},
    {"position",
     [](const CurrentRecords &r, const QString &f) {
       PositionRecord p;
       p.Key = QStringLiteral("1");
       p.Name = QStringLiteral("STAGE1");
       return WriteStagePosition(r, p, f);
     }},
    {"nest reference",
     [](const CurrentRecords &r, const QString &f) {
       return WriteNestCalibration(r, {QStringLiteral("1"), QStringLiteral("NEST8")}, f);
     }},
};

// Writing divides by the factor, so 0 has no valid result. The writers have to notice this before
// they touch the file, not after a partial write.
TEST(CalibrationRecords, SerialDiluteWritersWriteNothingWithoutAStepFactor) {
  const QByteArray before = "[X]\r\nA=1\r\n";
  const QString file = testsupport::WriteFile(DataFile(QStringLiteral("f0.ini")), before);
  for (const Writer &w : kSerialDiluteWriters) {
    EXPECT_FALSE(w.write(WithFactor(0), file)) << w.name;
    // Comparing whole files byte by byte also catches an empty section or changed line ends, which
    // a lookup of single values would miss.
    EXPECT_EQ(testsupport::ReadFile(file), before) << w.name;
  }
  // Nor without the Z step size, which would turn every nest height into 0.
  EXPECT_FALSE(kSerialDiluteWriters[0].write(WithFactor(1, 0), file));
  EXPECT_EQ(testsupport::ReadFile(file), before);
}

TEST(CalibrationRecords, NoEntryWithoutAKeyOrAName) {
  const QByteArray before = "[X]\r\nA=1\r\n";
  const QString file = testsupport::WriteFile(DataFile(QStringLiteral("names.ini")), before);
  // Factor and Z step are both valid here, so the refusals below are due to the missing key, name
  // or path.
  const CurrentRecords records = WithFactor(1);
  PositionRecord unnamed;
  unnamed.Key = QStringLiteral("3");
  NestTypeRecord nest;
  nest.Key = QStringLiteral("3");
  // The calls run while the array is being built; the loop only reports their results. The single
  // file check at the end therefore covers them together and does not tell which writer changed
  // the file.
  const std::pair<const char *, bool> cases[] = {
      {"reference", WriteCalibrationPosition(records, {QStringLiteral("3"), QString()}, file)},
      {"nest reference", WriteNestCalibration(records, {QStringLiteral("3"), QString()}, file)},
      {"position", WriteStagePosition(records, unnamed, file)},
      {"nest", WriteNestRecord(records, nest, file)},
      {"device", WriteDeviceRecord(DeviceTypeRecord{}, file, DeviceKeys::Switches)},
      {"cage", WriteCageRecord(CageTypeRecord{}, file)},
      {"head", WriteHeadRecord(HeadTypeRecord{}, file)},
      {"tip", WriteTipRecord(TipTypeRecord{}, file)},
      {"no file", WriteZCalibration(ZCalibrationRecord{}, QString())},
  };
  for (const auto &[name, written] : cases)
    EXPECT_FALSE(written) << name;
  EXPECT_EQ(testsupport::ReadFile(file), before);
}

// Full width ---------------------------------------------------------------------

// Entries of every kind with a distinct value in each field.
QString FullWidthText() {
  // The nest heights are whole numbers of 0.01 mm steps, for example 35.5 is 3550, so converting
  // them loses nothing. There is no axis section, which is why FullWidthRecords sets the Z step by
  // hand. When a record gains a field, give it a value here that differs from its default, or the
  // round trip cannot show that it was lost.
  return QStringLiteral(
      "[DeviceType]\nInstalled=1\nItem1=\"Dev\",1,\"XY6\"\nUploadCalibrationData=0\nDownloadCalibrationData=1\n"
      "ImportCalibrationData=0\nExportCalibrationData=1\nSDXYEncoderStatus=1\nSDXYEncoderMMStepFactorOn=2\n"
      "SDXYEncoderMMStepFactorOff=-0.5\nCollisionDetectEnableZ=1\nZCollisionStatus=0\nCollisionDetectEnableSDXY=1\n"
      "SDXYCollisionStatus=1\nAxisCalibratedXY=1\nAxisCalibratedZ=0\nAxisCalibratedSDXY=1\nAxisCalibratedSDNest=0\n"
      "AxisCalibratedS=1\nMicrotiterIsCalibrated=0\nSerialDiluteIsCalibrated=1\nReservoirFillIsCalibrated=1\n"
      "ReservoirFillCalibratedVesselType=\"Tank 2\"\nPreRunVerifyDeviceIsCalibrated=0\n"
      "[CageType]\nInstalled=1\nCageReleaseBarHeight=4200\nCageReleaseHeight=-3800\n"
      "Item1=\"Cage\",SERIALDILUTE,1,0,1,105,-106,107,108,109,110\n"
      "[HeadType]\nInstalled=1\n"
      "Item1=\"Head\",MICROTITER,0.5,300,2.25,96,21.5,1,0,1,0,-11,1200,3.5,14.5,15.5,96_CH,1,\"H96\",1,20.5\n"
      "[TipType]\nInstalled=1\n"
      "Item1=\"Tip\",SERIALDILUTE,1.5,2.5,96,3.75,1,-700,800,-900,6.25,7.125,1,0,1,0,1,0,\"VC_T\",51.5,1,0,3\n"
      "[NestType]\nInstalled=1\n"
      "Item1=\"Nest\",NEST8,\"S1\",1_CH_SHORT,1,12,-10,35.5,\"S2\",8_CH,2,42,10,32.25,\"S3\",12_CH,3,72,11,30\n"
      "[PlateType]\nSBSA1Xmm=14.38\nSBSA1Ymm=11.24\n"
      "Item1=\"Plate\",PLATE,8,12,14.22,6.96,9,9.5,14.38,11.24,ROUND,10.67,0.5,2,1,1,0,1,0,1,0,1,0,1,0,1,0,1,5,-7\n"
      "[Calibration_1]\nItem1=STAGE1,2000,-3000,20,15,-20,24,21,16,1\n"
      "[Position_1]\nItem1=STAGE1,\"Stage 1\",PIPETTE,2000,-3000,20,15,-20,24,21,16,1,0,T,1,0,7,1,0,1\n"
      "[NestCalibration]\nItem1=NEST8,12,-10,42,10,72,11\n"
      "[Z_Calibration]\nMountHeight=250.5\nStageHeightLower=20\nStageHeightUpper=45\nHeadDepth_1ch_Short=61\n"
      "Headdepth_1ch_Long=72\nHeadDepth_8ch=83\nHeadDepth_12ch=94\nHeadDepth_96_384=105\n"
      "HeadDepth_TeachTool_1Ch=56\nHeadDepth_TeachTool_96_384=67\nNestDepth_Y=30\nNestDepth_XY_6=32\n"
      "TipMountDepth12=4.5\nTipMountDepth30=5.5\nTipMountDepth125=6.5\nTipMountDepth300=7.5\n"
      "TipMountDepth1250=8.5\nCalibrationPlateDepth=10.25\nDeltaZ=-12\nDeltaZTolerance=500\n");
}

// Everything read from `file` (its own section keys), with the current
// device and Z axis of the default file.
struct AllRecords {
  DeviceTypeRecord device;
  CageTypeRecord cage;
  HeadTypeRecord head;
  TipTypeRecord tip;
  NestTypeRecord nest;
  PlateTypeRecord plate;
  CalibrationPositionRecord reference;
  PositionRecord position;
  NestCalibrationRecord nestReference;
  ZCalibrationRecord z;
};

// With an empty file name everything comes from the default instrument file. The records supply
// the factor and Z step for the conversions and are not replaced by what is read.
AllRecords ReadAll(CurrentRecords &records, const QString &file) {
  const QString one = QStringLiteral("1");
  AllRecords a;
  // Device, cage and plate have keys of their own beside the Item lines, such as
  // CageReleaseBarHeight. Without FromGivenFile those would come from the live file, and reading a
  // backup would prove nothing about them.
  a.device = ReadDeviceRecord(records, one, file, SectionKeys::FromGivenFile);
  a.cage = ReadCageRecord(records, one, file, SectionKeys::FromGivenFile);
  a.head = ReadHeadRecord(records, one, file);
  a.tip = ReadTipRecord(records, one, file);
  a.nest = ReadNestRecord(records, one, QString(), file);
  a.plate = ReadPlateRecord(records, one, file, SectionKeys::FromGivenFile);
  a.reference = ReadCalibrationPosition(records, one, QString(), file);
  a.position = ReadStagePosition(records, one, QString(), file);
  a.nestReference = ReadNestCalibration(records, one, QString(), file);
  a.z = ReadZCalibration(records, file);
  return a;
}

bool WriteAll(const CurrentRecords &records, const AllRecords &a, const QString &file) {
  // The chain stops at the first writer that fails, leaving the later kinds unwritten. The
  // calibration state has to be asked for, since the plain switches leave out ten of the device's
  // keys. Nests, references, positions and nest references also take the records, because their
  // coordinates are turned back from steps.
  return WriteDeviceRecord(a.device, file, DeviceKeys::WithCalibrationState) && WriteCageRecord(a.cage, file) &&
         WriteHeadRecord(a.head, file) && WriteTipRecord(a.tip, file) && WriteNestRecord(records, a.nest, file) &&
         WritePlateRecord(a.plate, file) && WriteCalibrationPosition(records, a.reference, file) &&
         WriteStagePosition(records, a.position, file) && WriteNestCalibration(records, a.nestReference, file) &&
         WriteZCalibration(a.z, file);
}

// Call this after WriteIni: the device, and with it the step factors, is read from the default
// file.
CurrentRecords FullWidthRecords() {
  CurrentRecords records;
  records.Device = ReadDeviceRecord(records, QString(), QString());
  // With a step of 0 the nest writer would refuse, and WriteAll would stop there.
  records.AxisZ.StepSize = 0.01f;
  return records;
}

TEST(CalibrationRecords, EveryFieldOfEveryKindSurvivesARewrite) {
  WriteIni(FullWidthText());
  CurrentRecords records = FullWidthRecords();
  // The literal values checked next are needed because the later comparisons only set one read
  // against another. Readers that returned nothing but defaults would pass those.
  const AllRecords first = ReadAll(records, QString());
  // A few fields that only the full-width records hold.
  EXPECT_EQ(first.tip.Field5, 3.75);
  EXPECT_EQ(first.tip.Field11, 7.125);
  EXPECT_EQ(first.head.HeadValue20, 20.5);
  EXPECT_TRUE(first.head.VolumeCorrectionEnabled);
  EXPECT_TRUE(first.reference.ApplyXYDelta);
  EXPECT_TRUE(first.position.Field17);
  EXPECT_EQ(first.cage.ClampZ, 110);
  EXPECT_EQ(first.device.ReservoirFillCalibratedVesselType, u"Tank 2");

  // Written into a new file (a backup) and read back from it; and written
  // twice more, so nothing grows or drifts.
  const QString backup = DataFile(QStringLiteral("backup.bak"));
  ASSERT_TRUE(WriteAll(records, first, backup));
  const AllRecords second = ReadAll(records, backup);
  // This writes over entries that already exist, unlike the first write into a new file, so
  // doubled entries or quotes would show in the third read.
  ASSERT_TRUE(WriteAll(records, second, backup));
  const AllRecords third = ReadAll(records, backup);
  // Both later reads are compared with the first one, not with each other, so a small change in
  // each pass cannot go unnoticed.
  for (const AllRecords *again : {&second, &third}) {
    EXPECT_EQ(again->device, first.device);
    EXPECT_EQ(again->cage, first.cage);
    EXPECT_EQ(again->head, first.head);
    EXPECT_EQ(again->tip, first.tip);
    EXPECT_EQ(again->nest, first.nest);
    EXPECT_EQ(again->plate, first.plate);
    EXPECT_EQ(again->reference, first.reference);
    EXPECT_EQ(again->position, first.position);
    EXPECT_EQ(again->nestReference, first.nestReference);
    EXPECT_EQ(again->z, first.z);
  }
  // The reader strips the quotes, as the "Tank 2" check above shows, so the writer has to put them
  // back. The stored text is checked because the records alone would not reveal missing quotes.
  EXPECT_EQ(IniHelper().ReadValue(QStringLiteral("DeviceType"), QStringLiteral("ReservoirFillCalibratedVesselType"),
                                  backup, {}),
            u"\"Tank 2\"");
}

TEST(CalibrationRecords, SameTextUnderAGermanLocale) {
  WriteIni(FullWidthText());
  CurrentRecords records = FullWidthRecords();
  const AllRecords a = ReadAll(records, QString());
  const QString plain = DataFile(QStringLiteral("plain.bak"));
  ASSERT_TRUE(WriteAll(records, a, plain));
  const QString german = DataFile(QStringLiteral("german.bak"));
  {
    // The guard covers reading as well as writing. A decimal comma would be fatal in this format:
    // 250,5 in an entry would count as two fields. The block ends before the comparison so that
    // the old locale is back by then.
    const LocaleGuard guard(QLocale(QLocale::German, QLocale::Germany));
    ASSERT_TRUE(WriteAll(records, ReadAll(records, QString()), german));
  }
  EXPECT_EQ(testsupport::ReadFile(german), testsupport::ReadFile(plain));
  // Equal files could still both be wrong, so one value is checked for its decimal point.
  EXPECT_TRUE(testsupport::ReadFile(plain).contains("MountHeight=250.5"));
}

TEST(CalibrationRecords, BackupKeysImportOnlyWhenAsked) {
  WriteIni(FullWidthText());
  // Each key here contradicts the live file: a factor of 7 against -0.5, a bar height of 1 against
  // 4200, 1.5 against 14.38. Every result thus tells which file it came from.
  const QString backup =
      WriteIni("[DeviceType]\nItem1=D,0,D\nUploadCalibrationData=1\nSDXYEncoderMMStepFactorOff=7\n"
               "PreRunVerifyDeviceIsCalibrated=1\nFirmware=9.9.9\n[CageType]\nItem1=C\nCageReleaseBarHeight=1\n"
               "[PlateType]\nSBSA1Xmm=1.5\nItem1=P\n",
               QStringLiteral("keys.bak"));
  CurrentRecords records;
  const QString one = QStringLiteral("1");
  // Without the last argument only the Item entry is taken from the named file; the section's
  // other keys still come from the instrument file.
  const DeviceTypeRecord live = ReadDeviceRecord(records, one, backup);
  const DeviceTypeRecord imported = ReadDeviceRecord(records, one, backup, SectionKeys::FromGivenFile);
  EXPECT_EQ(live.SDXYEncoderMMStepFactorOff, -0.5);
  EXPECT_FALSE(live.UploadCalibrationData);
  EXPECT_EQ(imported.SDXYEncoderMMStepFactorOff, 7);
  EXPECT_TRUE(imported.UploadCalibrationData);
  EXPECT_TRUE(imported.PreRunVerifyDeviceIsCalibrated);
  // The instrument text has no Firmware key, hence the empty string instead of the backup's 9.9.9.
  EXPECT_EQ(imported.Firmware, u""); // only ever the instrument's own
  EXPECT_EQ(ReadCageRecord(records, one, backup).CageReleaseBarHeight, 4200);
  EXPECT_EQ(ReadCageRecord(records, one, backup, SectionKeys::FromGivenFile).CageReleaseBarHeight, 1);
  EXPECT_EQ(ReadPlateRecord(records, one, backup).SBSA1Xmm, 14.38);
  EXPECT_EQ(ReadPlateRecord(records, one, backup, SectionKeys::FromGivenFile).SBSA1Xmm, 1.5);
}

TEST(CalibrationRecords, AHeadImportedFromABackupKeepsItsEjectValue) {
  // The live file knows the eject offset; a backup lacks the millimetre keys.
  WriteIni("[DeviceType]\nInstalled=1\nItem1=D,1,D\n"
           "[Device_Type1_Cage2]\nAxis1=\"S\",0.01,1,1,1,0,0,0,1,1,1,1,1,1,0\n"
           "[HeadType]\nSDHeadEjectOffsetMM=5\n"
           "Item1=\"SD\",SERIALDILUTE,0,300,0,1,1,0,0,0,4500,0,4000,0,0,0,1_CH_LONG,0,\"\",0,0\n");
  const QString backup = WriteIni("[HeadType]\nItem1=\"SD\",SERIALDILUTE,0,300,0,1,1,0,0,0,4500,0,4000,0,0,0,"
                                  "1_CH_LONG,0,\"\",0,0\n",
                                  QStringLiteral("head.bak"));
  CurrentRecords records;
  records.Device = ReadDeviceRecord(records, QString(), QString());
  // The entry comes from the backup, but the eject offset comes from the live file's 5 mm and 0.01
  // mm step, which gives 500 steps.
  const HeadTypeRecord head = ReadHeadRecord(records, QStringLiteral("1"), backup);
  EXPECT_EQ(head.SDHeadEjectOffset, 500);
  const QString live = DefaultInstrumentFile();
  ASSERT_TRUE(WriteHeadRecord(head, live));
  // 4000 plus 500 steps. Had the offset been looked up in the backup, it would be missing and the
  // sum would stop at 4000.
  EXPECT_EQ(StoredFields(QStringLiteral("HeadType"), QStringLiteral("Item1"), live).value(10), u"4500");
}

TEST(CalibrationRecords, DeviceWriteRewritesItsKeysThenTheEntry) {
  const struct {
    DeviceKeys keys;
    int count;
  } cases[] = {{DeviceKeys::Switches, 11}, {DeviceKeys::WithCalibrationState, 21}};
  for (const auto &c : cases) {
    // Each case gets its own file, since keys left by the other case would upset the line count.
    const QString file = DataFile(QStringLiteral("device%1.ini").arg(c.count));
    DeviceTypeRecord device;
    device.Key = QStringLiteral("2");
    ASSERT_TRUE(WriteDeviceRecord(device, file, c.keys));
    const QStringList lines =
        QString::fromLatin1(testsupport::ReadFile(file)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), c.count + 2) << c.count; // header, keys, entry
    EXPECT_EQ(lines.value(1), u"UploadCalibrationData=0");
    EXPECT_EQ(lines.value(c.count), c.count == 11 ? QStringLiteral("SDXYCollisionStatus=0")
                                                  : QStringLiteral("PreRunVerifyDeviceIsCalibrated=0"));
    // The entry follows its section's keys, and empty strings are written as a pair of quotes
    // instead of being left out.
    EXPECT_EQ(lines.last(), u"Item2=\"\",0,\"\"");
  }
}

TEST(CalibrationRecords, ZCalibrationKeysInOrder) {
  const QString file = DataFile(QStringLiteral("z.ini"));
  ZCalibrationRecord z;
  // Only these three are set; the others show how a zero is written. 8.5 and 10 show that a
  // fraction is kept and that a whole number gets no decimals.
  z.TipMountDepth1250 = 8.5;
  z.CalibrationPlateDepth = 10;
  z.DeltaZTolerance = 1000;
  ASSERT_TRUE(WriteZCalibration(z, file));
  const QStringList lines =
      QString::fromLatin1(testsupport::ReadFile(file)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
  // The header and 20 keys, so the index of a line is also the position of its key.
  ASSERT_EQ(lines.size(), 21);
  EXPECT_EQ(lines.value(1), u"MountHeight=0");
  EXPECT_EQ(lines.value(17), u"TipMountDepth1250=8.5");
  EXPECT_EQ(lines.value(18), u"CalibrationPlateDepth=10");
  EXPECT_EQ(lines.value(20), u"DeltaZTolerance=1000");
  // No section at all reads as zeros with the standard tolerance.
  WriteIni("[Other]\nA=1\n");
  ZCalibrationRecord none;
  // The reader supplies 1000 when the key is missing. The other fields have to equal those of a
  // default record.
  none.DeltaZTolerance = 1000;
  EXPECT_EQ(ReadZCalibration(CurrentRecords{}, QString()), none);
}

// A read-only folder: every writer reports false and the file is kept. Run
// as a user without rights, since root writes anyway.
TEST(CalibrationRecordsDeathTest, ReadOnlyFolderKeepsTheFile) {
  const QString folder = DataFile(QStringLiteral("locked"));
  QDir().mkpath(folder);
  WriteIni(FullWidthText());
  const QString file = folder + QStringLiteral("/Pellion.ini");
  // The copy has to be made before the folder is locked, as nothing can be created in it
  // afterwards.
  QFile::copy(DefaultInstrumentFile(), file);
  const QByteArray before = testsupport::ReadFile(file);
  QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::ReadOther);
  // Locking the file alone is not enough: with a writable folder it could be replaced by a new
  // file of the same name. Execute permission stays so that the file can still be reached.
  QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                    QFileDevice::ExeOther);
  // The child may run as another user, who needs to pass through this folder to get to the locked
  // one.
  QFile::setPermissions(testsupport::DataDir(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                    QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                    QFileDevice::ExeOther);
  CurrentRecords records = FullWidthRecords();
  // As new entries, so that no write finds its value already there.
  AllRecords a = ReadAll(records, file);
  for (QString *key : {&a.device.Key, &a.cage.Key, &a.head.Key, &a.tip.Key, &a.nest.Key, &a.reference.Key,
                       &a.position.Key, &a.nestReference.Key})
    *key = QStringLiteral("9");
  // Z calibration has no entry number to change, so a value other than the stored 250.5 makes sure
  // there is something to write.
  a.z.MountHeight = 1;
  IniHelper::ClearCache();
  // The block runs in a child process, so giving up root there leaves the test process as it was.
  // The group is changed first, because after setuid the right to do so is gone. Exit code 3 means
  // the rights could not be dropped, 1 that some writer reported success, and 0 that all of them
  // reported false. An ordinary user skips the change, as the owner has no write permission
  // either.
  EXPECT_EXIT(
      {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
          std::_Exit(3);
        const bool none =
            !WriteDeviceRecord(a.device, file, DeviceKeys::Switches) && !WriteCageRecord(a.cage, file) &&
            !WriteHeadRecord(a.head, file) && !WriteTipRecord(a.tip, file) && !WriteNestRecord(records, a.nest, file) &&
            !WriteCalibrationPosition(records, a.reference, file) && !WriteStagePosition(records, a.position, file) &&
            !WriteNestCalibration(records, a.nestReference, file) && !WriteZCalibration(a.z, file);
        std::_Exit(none ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  // Without write permission on the folder, a user other than root could not delete its contents
  // afterwards.
  QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  EXPECT_EQ(testsupport::ReadFile(file), before);
}

// Searches by caption ------------------------------------------------------------

TEST(CalibrationRecords, ReferencesAndNestReferencesFoundByCaption) {
  // Item3 has an empty caption and stands before TIPCHUTE on purpose, to show where a search ends.
  // The factor of 2 makes converted values easy to tell from stored ones.
  WriteIni("[DeviceType]\nInstalled=1\nItem1=D,1,D\nSDXYEncoderMMStepFactorOff=2\n"
           "[Calibration_1]\nItem1=STAGE1,1,1\nItem2=NEST12,2,2\nItem3=,0,0\nItem4=TIPCHUTE,4,4\n"
           "[NestCalibration]\nItem1=NEST8,1\nItem2=NEST12,150\n");
  const QString other =
      WriteIni("[Calibration_1]\nItem1=TIPCHUTE,9,9\n[NestCalibration]\nItem1=NEST12,9\n", QStringLiteral("other.ini"));
  CurrentRecords records;
  records.Device = ReadDeviceRecord(records, QString(), QString());
  // The match is exact, including case. A search ends at the first entry without a caption and
  // returns that number: "nest12" gets 3, and so does TIPCHUTE, although Item4 holds it. An empty
  // caption finds nothing and gives an empty key.
  const struct {
    const char *caption;
    const char *key; // of the reference found ("" for none)
  } references[] = {{"NEST12", "2"}, {"nest12", "3"}, {"TIPCHUTE", "3"}, {"", ""}};
  for (const auto &c : references) {
    SCOPED_TRACE(c.caption);
    // A search reads the instrument's file whatever file is named.
    EXPECT_EQ(ReadCalibrationPosition(records, QString(), QString::fromLatin1(c.caption), other).Key,
              QString::fromLatin1(c.key));
  }
  // The other file has NEST12 as Item1 with 9, so key 2 and 150 * 2 = 300 prove that the
  // instrument file was searched.
  const NestCalibrationRecord nest12 = ReadNestCalibration(records, QString(), QStringLiteral("NEST12"), other);
  EXPECT_EQ(nest12.Key, u"2");
  EXPECT_EQ(nest12.X1, 300);
  // There are two entries and neither matches, so the result is the first unused number.
  EXPECT_EQ(ReadNestCalibration(records, QString(), QStringLiteral("nest12")).Key, u"3");
  // By number the named file is read.
  EXPECT_EQ(ReadNestCalibration(records, QStringLiteral("1"), QString(), other).X1, 18);
}

// Volume corrections -------------------------------------------------------------

TEST(VolumeCorrections, LinesOfEachUpload) {
  // The section name is made from the head type 8_CH and the tip size 30. The "abc" in Item2 is no
  // number, and its point is expected to be skipped without ending the list.
  const QString table = QStringLiteral("[VolumeCorrection_8_CH_30]\nItem1=10,1.2,\"VC_8_30_10\"\n"
                                       "Item2=50,abc,\"VC_8_30_50\"\nItem3=100,1.0,\"VC_8_30_100\"\n");
  // Factors are sent as whole numbers scaled by 100000, so 1.2 becomes 120000 and 1.0 becomes
  // 100000.
  const QString points = QStringLiteral("SET_CALIBRATION VC_8_30_10 120000\r\nSET_CALIBRATION VC_8_30_100 100000\r\n");
  // Without Item1 nothing is sent, not even the ERASE line, although Item2 is a valid point.
  const struct {
    const char *name;
    QString text;
    CorrectionUpload upload;
    QString lines;
  } cases[] = {
      {"every point", table, CorrectionUpload::EveryPoint, points},
      {"erased table", table, CorrectionUpload::ErasedTable, "SET_CALIBRATION VC_8_30 ERASE\r\n" + points},
      {"no item 1, every point", "[VolumeCorrection_8_CH_30]\nItem2=10,1.2,\"VC_8_30_10\"\n",
       CorrectionUpload::EveryPoint, ""},
      {"no item 1, erased table", "[VolumeCorrection_8_CH_30]\nItem2=10,1.2,\"VC_8_30_10\"\n",
       CorrectionUpload::ErasedTable, ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    WriteIni(c.text);
    EXPECT_EQ(
        UploadVolumeCorrections(CurrentRecords{}, QStringLiteral("8_CH"), QStringLiteral("30"), QString(), c.upload),
        c.lines);
    // Created after the first check and destroyed at the end of each pass, so every case runs once
    // in the normal locale and once in the German one.
    const LocaleGuard german(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(
        UploadVolumeCorrections(CurrentRecords{}, QStringLiteral("8_CH"), QStringLiteral("30"), QString(), c.upload),
        c.lines);
  }
}

TEST(VolumeCorrections, EveryPointGoesPastTwentyItems) {
  QString text = QStringLiteral("[VC]\n");
  // 21 items are one more than the erased-table upload sends, the smallest table on which the two
  // kinds of upload differ.
  for (int n = 1; n <= 21; ++n)
    text += QStringLiteral("Item%1=%1,1,\"K_%1\"\n").arg(n);
  WriteIni(text);
  // Head and tip are left empty here, and the section is given by its full name instead.
  const QString every = UploadVolumeCorrections(CurrentRecords{}, QString(), QString(), QStringLiteral("VC"),
                                                CorrectionUpload::EveryPoint);
  const QString erased = UploadVolumeCorrections(CurrentRecords{}, QString(), QString(), QStringLiteral("VC"),
                                                 CorrectionUpload::ErasedTable);
  EXPECT_TRUE(every.endsWith(QStringLiteral("SET_CALIBRATION K_21 100000\r\n")));
  EXPECT_EQ(every.count(QStringLiteral("\r\n")), 21);
  // This upload ends at item 20; K_21 is left out.
  EXPECT_TRUE(erased.endsWith(QStringLiteral("SET_CALIBRATION K_20 100000\r\n")));
  EXPECT_EQ(erased.count(QStringLiteral("\r\n")), 21); // ERASE and 20 points
}

// Current records with a head and tip of the caller's choice ----------------------

TEST(CalibrationRecords, CurrentRecordsWithAGivenHeadAndTip) {
  WriteIni(InstrumentText());
  // Loaded without a choice of head and tip, this is the baseline for the comparisons below.
  CurrentRecords installed;
  LoadCurrentRecords(installed);
  CurrentRecords tool;
  // Head 3 of the fixture is the teach tool, and tip "0" stands for no tip, which leaves a default
  // tip record.
  LoadCurrentRecords(tool, QStringLiteral("3"), QStringLiteral("0"));
  EXPECT_EQ(tool.Head.Caption, u"1 Channel Teach Tool");
  EXPECT_EQ(tool.Tip, TipTypeRecord{});
  // Choosing another head and tip must not affect the records that do not depend on them.
  EXPECT_EQ(tool.Device, installed.Device);
  EXPECT_EQ(tool.AxisZ, installed.AxisZ); // the head's offsets do not leave cage 2's axes behind
  EXPECT_EQ(tool.Nest, installed.Nest);
  // The installed records are not disturbed by the tool's load.
  CurrentRecords again;
  // A fresh load is compared, not the installed object from above, because only a new read would
  // show a changed choice in the file.
  LoadCurrentRecords(again);
  EXPECT_EQ(again.Head, installed.Head);
  EXPECT_EQ(again.Tip, installed.Tip);
}

} // namespace
