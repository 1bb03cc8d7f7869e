// Device records: the [DeviceType] item, the instrument state keys, the
// firmware version number and the serial-dilute step factor.

#include "recordreaders.h"
#include "recordtestsupport.h"

#include <gtest/gtest.h>

namespace {

// The item is the bare text after Item1=, with its quotes; the other members are what the reader
// must make of it.
struct DeviceItemCase {
  const char *item;
  bool hasXAxis;
  const char *caption;
  const char *stageIdentifier;
};

class DeviceItems : public ::testing::TestWithParam<DeviceItemCase> {};

// Fields are taken by position and stripped of their quotes, doubled ones included, so the second
// case reads as Pellion Y. The flag accepts 1 and True, and a fourth field is ignored.
TEST_P(DeviceItems, FieldsOfTheItemInOrder) {
  const DeviceItemCase &c = GetParam();
  WriteIni(QStringLiteral("[DeviceType]\nItem1=") + QString::fromLatin1(c.item) + u'\n');
  CurrentRecords records;
  const DeviceTypeRecord r = ReadDeviceRecord(records, QStringLiteral("1"), QString());
  EXPECT_EQ(r.Key, u"1");
  EXPECT_EQ(r.Caption, QString::fromLatin1(c.caption)) << c.item;
  EXPECT_EQ(r.HasXAxis, c.hasXAxis) << c.item;
  EXPECT_EQ(r.StageIdentifier, QString::fromLatin1(c.stageIdentifier)) << c.item;
}

INSTANTIATE_TEST_SUITE_P(Records, DeviceItems,
                         ::testing::Values(DeviceItemCase{"\"Pellion XY6\",1,\"XY6\"", true, "Pellion XY6", "XY6"},
                                           DeviceItemCase{"\"Pellion \"\"Y\"\"\",True,Y1", true, "Pellion Y", "Y1"},
                                           DeviceItemCase{"Pellion,0,\"Y1\",extra", false, "Pellion", "Y1"},
                                           // Not a Boolean: the flag stays false.
                                           DeviceItemCase{"Pellion,yes,Y1", false, "Pellion", "Y1"},
                                           // A short item leaves the missing fields empty.
                                           DeviceItemCase{"\"Only a caption\"", false, "Only a caption", ""},
                                           DeviceItemCase{"", false, "", ""}));

// Values are picked to exercise the number parsing as well: 80 steps/mm is read up to its first
// non-number as 80, and the collision keys 2 and -1 count as true because they are not zero.
TEST(DeviceRecords, EveryKeyIntoItsField) {
  WriteIni("[DeviceType]\n"
           "Installed=2\n"
           "Item2=\"Pellion XY6\",1,\"XY6\"\n"
           "UploadCalibrationData=0\n"
           "DownloadCalibrationData=False\n"
           "ImportCalibrationData=0\n"
           "ExportCalibrationData=1\n"
           "SDXYEncoderStatus=1\n"
           "SDXYEncoderMMStepFactorOn=100.5\n"
           "SDXYEncoderMMStepFactorOff=80 steps/mm\n"
           "CollisionDetectEnableZ=1\n"
           "ZCollisionStatus=True\n"
           "CollisionDetectEnableSDXY=2\n"
           "SDXYCollisionStatus=-1\n"
           "Firmware= V 2.14.3 \n"
           "AxisCalibratedXY=1\n"
           "AxisCalibratedZ=0\n"
           "AxisCalibratedSDXY=TRUE\n"
           "AxisCalibratedSDNest=1\n"
           "AxisCalibratedS=0\n"
           "MicrotiterIsCalibrated=1\n"
           "SerialDiluteIsCalibrated=0\n"
           "ReservoirFillIsCalibrated=1\n"
           "ReservoirFillCalibratedVesselType=RESERVOIR\n"
           "PreRunVerifyDeviceIsCalibrated=0\n");
  CurrentRecords records;
  // The values are matched to the members by position, so a member added or moved in
  // DeviceTypeRecord needs the same change here. Neighbouring flags of equal value would hide a
  // swap.
  const DeviceTypeRecord expected{"2",  "Pellion XY6", true, "XY6", false, false,      false, true, true,        100.5,
                                  80,   true,          true, true,  true,  "V 2.14.3",
                                  1403, // "V 2" reads as 0: 00 14 03
                                  true, false,         true, true,  false, true,       false, true, "RESERVOIR", false};
  EXPECT_EQ(ReadDeviceRecord(records, QString(), QString()), expected);
}

// Absent switches do not simply read as false: the four transfer switches and the pre-run check
// default to true. Comparing the whole record also proves that the remaining members keep the
// values of a fresh one.
TEST(DeviceRecords, AbsentKeysGiveTheirDefaults) {
  WriteIni("[DeviceType]\nItem1=\"Pellion\",1,\"XY6\"\n");
  CurrentRecords records;
  const DeviceTypeRecord r = ReadDeviceRecord(records, QStringLiteral("1"), QString());
  DeviceTypeRecord expected;
  expected.Key = "1";
  expected.Caption = "Pellion";
  expected.HasXAxis = true;
  expected.StageIdentifier = "XY6";
  expected.UploadCalibrationData = expected.DownloadCalibrationData = true;
  expected.ImportCalibrationData = expected.ExportCalibrationData = true;
  expected.PreRunVerifyDeviceIsCalibrated = true;
  EXPECT_EQ(r, expected);
}

// The first read has to come before WriteIni, while there is still no file. It shows that a key
// passed in is returned in the record even when no such item exists.
TEST(DeviceRecords, MissingFileSectionOrInstalledKey) {
  CurrentRecords records;
  // No file at all: the defaults of the keys, the Key asked for.
  DeviceTypeRecord r = ReadDeviceRecord(records, QStringLiteral("4"), QString());
  EXPECT_EQ(r.Key, u"4");
  EXPECT_TRUE(r.UploadCalibrationData);
  EXPECT_TRUE(r.PreRunVerifyDeviceIsCalibrated);
  EXPECT_TRUE(r.Caption.isEmpty());
  // No Installed key: the key "Item" is read (normally absent), Key is "".
  WriteIni("[DeviceType]\nItem=\"Unnumbered\",1,\"U\"\n");
  r = ReadDeviceRecord(records, QString(), QString());
  EXPECT_EQ(r.Key, u"");
  EXPECT_EQ(r.Caption, u"Unnumbered");
}

// One stored text goes into all four collision keys, and the four flags are what each key must
// make of it.
struct CollisionCase {
  const char *stored;
  bool enableZ, zStatus, enableSDXY, sdxyStatus;
};

class CollisionKeys : public ::testing::TestWithParam<CollisionCase> {};

// The Z status takes the words True and False, the other three only a
// leading number.
TEST_P(CollisionKeys, TwoRulesForTheCollisionKeys) {
  const CollisionCase &c = GetParam();
  const QString v = QString::fromLatin1(c.stored);
  WriteIni("[DeviceType]\nCollisionDetectEnableZ=" + v + "\nZCollisionStatus=" + v +
           "\nCollisionDetectEnableSDXY=" + v + "\nSDXYCollisionStatus=" + v + u'\n');
  CurrentRecords records;
  const DeviceTypeRecord r = ReadDeviceRecord(records, QStringLiteral("1"), QString());
  EXPECT_EQ(r.CollisionDetectEnableZ, c.enableZ) << c.stored;
  EXPECT_EQ(r.ZCollisionStatus, c.zStatus) << c.stored;
  EXPECT_EQ(r.CollisionDetectEnableSDXY, c.enableSDXY) << c.stored;
  EXPECT_EQ(r.SDXYCollisionStatus, c.sdxyStatus) << c.stored;
}

// The cases True and 2 on separate the two rules. True has no leading number, so it sets the Z
// status alone; 2 on starts with a number other than zero, so it sets the other three, but it is
// neither 1 nor True for the Z status. An empty value is false under both.
INSTANTIATE_TEST_SUITE_P(Records, CollisionKeys,
                         ::testing::Values(CollisionCase{"1", true, true, true, true},
                                           CollisionCase{"0", false, false, false, false},
                                           CollisionCase{"True", false, true, false, false},
                                           CollisionCase{"yes", false, false, false, false},
                                           CollisionCase{"2 on", true, false, true, true},
                                           CollisionCase{"", false, false, false, false}));

// The two files hold opposite or different values for the keys checked, so a key read from the
// wrong file cannot pass by chance.
TEST(DeviceRecords, SomeKeysAlwaysComeFromTheDefaultFile) {
  WriteIni("[DeviceType]\n"
           "Installed=1\nItem1=\"Default device\",0,\"D\"\n"
           "UploadCalibrationData=0\nDownloadCalibrationData=0\nImportCalibrationData=0\nExportCalibrationData=0\n"
           "SDXYEncoderStatus=1\nSDXYEncoderMMStepFactorOn=100\nSDXYEncoderMMStepFactorOff=80\n"
           "Firmware=3.1.0\nPreRunVerifyDeviceIsCalibrated=0\n"
           "CollisionDetectEnableZ=0\nZCollisionStatus=0\nAxisCalibratedXY=0\nReservoirFillCalibratedVesselType=D\n");
  // Written under its own name, so the default file from the step above stays in place and both
  // can be read in one call.
  const QString other = WriteIni(
      "[DeviceType]\n"
      "Installed=2\nItem2=\"Other device\",1,\"O\"\n"
      "UploadCalibrationData=1\nDownloadCalibrationData=1\nImportCalibrationData=1\nExportCalibrationData=1\n"
      "SDXYEncoderStatus=0\nSDXYEncoderMMStepFactorOn=1\nSDXYEncoderMMStepFactorOff=1\n"
      "Firmware=9.9.9\nPreRunVerifyDeviceIsCalibrated=1\n"
      "CollisionDetectEnableZ=1\nZCollisionStatus=1\nAxisCalibratedXY=1\nReservoirFillCalibratedVesselType=O\n",
      QStringLiteral("other.ini"));
  CurrentRecords records;
  const DeviceTypeRecord r = ReadDeviceRecord(records, QString(), other);
  // From the named file: the item, Installed, the collision keys and the
  // calibration flags.
  EXPECT_EQ(r.Key, u"2");
  EXPECT_EQ(r.Caption, u"Other device");
  EXPECT_TRUE(r.CollisionDetectEnableZ);
  EXPECT_TRUE(r.ZCollisionStatus);
  EXPECT_TRUE(r.AxisCalibratedXY);
  EXPECT_EQ(r.ReservoirFillCalibratedVesselType, u"O");
  // From the default file: firmware, encoders, transfer switches, pre-run check.
  EXPECT_EQ(r.Firmware, u"3.1.0");
  EXPECT_EQ(r.FirmwareVersion, 30100);
  EXPECT_TRUE(r.SDXYEncoderStatus);
  EXPECT_EQ(r.SDXYEncoderMMStepFactorOn, 100);
  EXPECT_EQ(r.SDXYEncoderMMStepFactorOff, 80);
  EXPECT_FALSE(r.UploadCalibrationData);
  EXPECT_FALSE(r.DownloadCalibrationData);
  EXPECT_FALSE(r.ImportCalibrationData);
  EXPECT_FALSE(r.ExportCalibrationData);
  // False can only come from the default file, since the named file says 1 and an absent key would
  // also give true.
  EXPECT_FALSE(r.PreRunVerifyDeviceIsCalibrated);
}

// The version is the number expected from the text, with 0 standing for a text that gives no
// usable version.
struct FirmwareCase {
  const char *firmware;
  qint32 version;
};

class FirmwareVersions : public ::testing::TestWithParam<FirmwareCase> {};

// Each of the first three parts is read as a leading number, padded to at least two digits and
// joined as text, not added up by place value: 1.100.2 becomes 01 100 02 = 110002, where sums of
// hundreds would give 20002.
TEST_P(FirmwareVersions, ThreePartsOfTwoDigitsAtLeast) {
  EXPECT_EQ(FirmwareVersionNumber(QString::fromLatin1(GetParam().firmware)), GetParam().version) << GetParam().firmware;
}

INSTANTIATE_TEST_SUITE_P(Records, FirmwareVersions,
                         ::testing::Values(FirmwareCase{"1.2.3", 10203}, FirmwareCase{"10.20.30", 102030},
                                           FirmwareCase{"1.2.3.4", 10203}, FirmwareCase{"2.1", 0},
                                           FirmwareCase{"1.100.2", 110002}, FirmwareCase{"V1.2.3", 203},
                                           FirmwareCase{"1.2.3 beta", 10203}, FirmwareCase{"", 0},
                                           FirmwareCase{"1..3", 10003}, FirmwareCase{"9999.9999.9999", 0},
                                           FirmwareCase{"REV 4.05.017", 517}));

// A fresh record has the encoders off and both factors at 0, so the result is 0 until a device is
// loaded, and a caller that divides by it must allow for that. Setting both factors before
// switching the state shows that the state alone selects between 80 and 100.
TEST(DeviceRecords, StepFactorFollowsTheEncoderState) {
  DeviceTypeRecord device;
  EXPECT_EQ(GetSDXYStepFactor(device), 0.0);
  device.SDXYEncoderMMStepFactorOn = 100;
  device.SDXYEncoderMMStepFactorOff = 80;
  EXPECT_EQ(GetSDXYStepFactor(device), 80.0);
  device.SDXYEncoderStatus = true;
  EXPECT_EQ(GetSDXYStepFactor(device), 100.0);
}

} // namespace
