// The instrument sections of the shipped template resources/Pellion.ini.new
// read as the default instrument file.

#include "recordreaders.h"
#include "recordtestsupport.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSet>
#include <QStringList>
#include <sstream>

namespace {

// Loads the settings file that ships with the program and checks the records that come out of it.
// Before a test runs, the fixture copies the template into the test data directory under the name
// of the default instrument file, so a test can rewrite or delete the copy without touching the
// template. The load functions get no path, which is why the copy has to lie exactly there.
// Install changes which type of cage, head or tip counts as fitted; a load must follow it, because
// records filled earlier keep their old values.
class ShippedConfiguration : public ::testing::Test {
protected:
  void SetUp() override {
    file_ = testsupport::DataDir() + QStringLiteral("/Pellion.ini");
    // QFile::copy does not overwrite, so a file left over from before makes this fail, and a fatal
    // failure in SetUp keeps the test body from running.
    ASSERT_TRUE(QFile::copy(testsupport::Resource(QStringLiteral("Pellion.ini.new")), file_));
    // The copy takes over the permissions of its source, and a read-only template would give a
    // file that Install could not change.
    QFile(file_).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  }

  // The values of Item1, Item2, ... of a section up to the first empty one.
  QStringList Items(const QString &section) const {
    QStringList values;
    // The numbering must have no gap: with Item1, Item2 and Item4 the list ends after two values.
    // Item n stands at index n - 1 of the result.
    for (int n = 1;; ++n) {
      const QString v = ini_.ReadValue(section, QStringLiteral("Item%1").arg(n), file_, QString());
      if (v.isEmpty())
        return values;
      values << v;
    }
  }
  // Field 1 of every item: the keys a labware entry may name.
  QSet<QString> Keys(const QString &section) const {
    QSet<QString> keys;
    for (const QString &item : Items(section))
      keys.insert(item.section(u',', 1, 1));
    return keys;
  }
  // The type is the number of an item in the section, as text. If the write fails, the assertion
  // leaves just this helper; the calling test is marked as failed but goes on.
  void Install(const char *section, const char *type) {
    ASSERT_TRUE(
        ini_.WriteValue(QString::fromLatin1(section), QStringLiteral("Installed"), file_, QString::fromLatin1(type)));
  }

  QString file_;
  IniHelper ini_;
};

TEST_F(ShippedConfiguration, FileKeepsCrLfLineEnds) {
  const QByteArray bytes = testsupport::ReadFile(testsupport::Resource(QStringLiteral("Pellion.ini.new")));
  ASSERT_FALSE(bytes.isEmpty());
  EXPECT_EQ(bytes.count("\n"), bytes.count("\r\n"));
  EXPECT_TRUE(bytes.endsWith("\r\n"));
}

// Uses the types the template names as installed. Of the two Z references at the end the lower
// stage gives the deeper one, so holding that against the travel limit covers the upper stage too.
// The 73.7 mm left of the mount height make 14740 steps of 0.005 mm.
TEST_F(ShippedConfiguration, MicrotiterInstrumentLoadsAsInstalled) {
  CurrentRecords records;
  LoadCurrentRecords(records);
  EXPECT_EQ(records.Device.Key, u"1");
  EXPECT_TRUE(records.Device.HasXAxis);
  EXPECT_EQ(records.Cage.Kind, u"MICROTITER");
  for (const AxisRecord *axis : {&records.AxisX, &records.AxisY, &records.AxisZ, &records.AxisS})
    EXPECT_TRUE(axis->Loaded && axis->StepSize > 0 && axis->DefaultSpeed > 0) << axis->Name.toStdString();
  EXPECT_FALSE(records.AxisSDX.Loaded);
  EXPECT_EQ(records.Head.Channels, 96);
  EXPECT_EQ(records.Head.Kind, u"MICROTITER");
  EXPECT_EQ(records.Head.TipMountDepth, 6.5);
  EXPECT_TRUE(records.Tip.Head96);
  EXPECT_EQ(records.Nest.StagePosition, u"NEST8");
  // (245.5 - 57.8 - 62.5 - 51.5) mm over 0.005 mm a step, Z counting down.
  EXPECT_EQ(GetZReference(records, false, false, false), -14740);
  // Within the Z travel on both stage levels.
  EXPECT_GT(*GetZReference(records, true, false, false), records.AxisZ.TravelLimitB);
}

// Shows that a length is turned into steps of the axis it belongs to: 390 mm at 80 steps a
// millimetre are 31200, while a height of 35 mm at 0.005 mm a step is 7000.
TEST_F(ShippedConfiguration, SerialDiluteInstrumentLoadsWithScaledAxesAndHeadOffsets) {
  Install("CageType", "2");
  Install("HeadType", "3");
  Install("TipType", "3");
  CurrentRecords records;
  LoadCurrentRecords(records);
  EXPECT_EQ(records.Cage.Kind, u"SERIALDILUTE");
  EXPECT_TRUE(records.Cage.HasSDAxes);
  // Encoders off: 80 steps a millimetre.
  EXPECT_FLOAT_EQ(records.AxisSDX.StepSize, 0.0125f);
  EXPECT_EQ(records.AxisSDX.TravelLimitB, 31200); // 390 mm
  EXPECT_EQ(records.AxisSDX.TravelLimitBAlt, 22000);
  EXPECT_EQ(records.AxisSDY.ParkPosition, 400);
  EXPECT_TRUE(records.AxisSDS.Loaded);
  EXPECT_EQ(records.Head.HeadTypeName, u"1_CH_SHORT");
  EXPECT_EQ(records.Head.SDPreCollectHeight, 2500); // 12.5 mm of 0.005 mm
  EXPECT_EQ(records.Head.SDTeachToolOffset, 1750);  // 3.5 mm of 0.002 mm
  EXPECT_TRUE(records.Head.SDPreTipEjectEnabled);
  // The file's field 10 of a serial-dilute head is SStartBase plus the eject offset.
  EXPECT_EQ(records.Head.HeadNumber10, records.Head.SStartBase + records.Head.SDHeadEjectOffset);
  EXPECT_EQ(records.Nest.Slots[0].X, 1040); // 13 in the file, of 80 steps
  EXPECT_EQ(records.Nest.Slots[0].Z, 7000); // 35 mm
  EXPECT_EQ(GetZReference(records, false, false, false), -10500);
}

// The records are read once per settings text: each load gives what the
// file says now, whoever changed it, and never what a used set held before.
TEST_F(ShippedConfiguration, LoadsFollowTheFileAsItChanges) {
  // The same set is loaded again and again, so a value left from an earlier load would show.
  CurrentRecords records;
  LoadCurrentRecords(records);
  ASSERT_EQ(records.Cage.Kind, u"MICROTITER");

  Install("CageType", "2"); // the program's own write
  LoadCurrentRecords(records);
  EXPECT_EQ(records.Cage.Kind, u"SERIALDILUTE");
  EXPECT_TRUE(records.AxisSDX.Loaded);

  // Another program puts the microtiter cage back.
  QFile file(file_);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  QByteArray text = file.readAll();
  file.close();
  // The search starts at the section header, because other sections have an Installed entry of
  // their own. Without a match the index is negative, and the assertion stops the test before the
  // text is altered.
  const qsizetype installed = text.indexOf("Installed=2", text.indexOf("[CageType]"));
  ASSERT_GE(installed, 0);
  // Eleven characters give way to twelve. The trailing space makes the file one byte longer, and
  // the reader has to accept a 1 with a space behind it as type 1.
  text.replace(installed, 11, "Installed=1 ");
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ASSERT_EQ(file.write(text), text.size());
  file.close();
  LoadCurrentRecords(records);
  EXPECT_EQ(records.Cage.Kind, u"MICROTITER");
  EXPECT_FALSE(records.AxisSDX.Loaded) << "kept from the serial-dilute load";

  // Without the file nothing is kept from before.
  ASSERT_TRUE(QFile::remove(file_));
  LoadCurrentRecords(records);
  EXPECT_TRUE(records.Cage.Kind.isEmpty());
  EXPECT_FALSE(records.AxisZ.Loaded);
}

TEST_F(ShippedConfiguration, DeviceWithoutXAxisHasNoXLine) {
  CurrentRecords records;
  LoadCurrentRecords(records);
  for (const char *cage : {"1", "2"}) {
    // The device and cage passed in take the place of the installed ones. The set already holds
    // device 1, whose X axis was loaded, so the call must also clear that line. The Y axis proves
    // that the lookup itself still found something.
    LoadAxisRecords(records, QStringLiteral("2"), QString::fromLatin1(cage));
    EXPECT_FALSE(records.AxisX.Loaded) << cage;
    EXPECT_TRUE(records.AxisY.Loaded) << cage;
  }
  EXPECT_FALSE(ReadDeviceRecord(records, QStringLiteral("2"), QString()).HasXAxis);
}

TEST_F(ShippedConfiguration, EveryHeadHasItsVolumeCorrectionTable) {
  CurrentRecords records;
  LoadCurrentRecords(records);
  const int heads = static_cast<int>(Items(QStringLiteral("HeadType")).size());
  ASSERT_GE(heads, 10);
  for (int n = 1; n <= heads; ++n) {
    const HeadTypeRecord head = ReadHeadRecord(records, QString::number(n), QString());
    SCOPED_TRACE(head.Caption.toStdString());
    EXPECT_FALSE(head.HeadIdentifier.isEmpty());
    if (!head.VolumeCorrectionEnabled)
      continue;
    // A head named 96_CH with a largest volume of 300 needs the section
    // VolumeCorrection_96_CH_300, so renaming the head or changing its volume in the file means
    // renaming the table.
    const QString table =
        QStringLiteral("VolumeCorrection_") + head.HeadTypeName + u'_' + QString::number(head.MaxVolume);
    EXPECT_FALSE(ini_.ReadValue(table, QStringLiteral("Item1"), file_, QString()).isEmpty()) << table.toStdString();
    // The table ends on the head's own factor at its nominal volume and
    // corrects more at small volumes.
    EXPECT_DOUBLE_EQ(GetVolumeFactor(records, head.MaxVolume, head, QString()), head.VolumeFactor);
    // For a largest volume of 300 this asks at 15, and the next line at 600, past the end of the
    // table, where the last factor holds and is not carried on further.
    EXPECT_GT(GetVolumeFactor(records, head.MaxVolume / 20, head, QString()), head.VolumeFactor);
    EXPECT_DOUBLE_EQ(GetVolumeFactor(records, head.MaxVolume * 2, head, QString()), head.VolumeFactor);
  }
}

TEST_F(ShippedConfiguration, LabwareEntriesAreCompleteAndNameListedKeys) {
  CurrentRecords records;
  const QStringList plates = Items(QStringLiteral("PlateType"));
  ASSERT_GE(plates.size(), 10);
  const QSet<QString> vessels = Keys(QStringLiteral("VesselType"));
  const QSet<QString> shapes = Keys(QStringLiteral("WellShape"));
  for (int n = 1; n <= plates.size(); ++n) {
    SCOPED_TRACE(plates.at(n - 1).toStdString());
    // Thirty fields are parted by 29 commas; one comma lost or added would shift the fields behind
    // it.
    EXPECT_EQ(plates.at(n - 1).count(u','), 29);
    const PlateTypeRecord plate = ReadPlateRecord(records, QString::number(n), QString());
    EXPECT_FALSE(plate.Caption.isEmpty());
    EXPECT_GT(plate.Rows * plate.Columns, 0);
    EXPECT_GT(plate.PlateHeight, 0);
    EXPECT_TRUE(vessels.contains(plate.VesselType));
    EXPECT_TRUE(shapes.contains(plate.WellShape));
    EXPECT_LE(plate.WellDepth, plate.PlateHeight);
    EXPECT_TRUE(plate.Available);
    EXPECT_EQ(plate.SBSA1Xmm, 14.38);
  }
}

TEST_F(ShippedConfiguration, PositionsNestsRisersAndLiquidsRead) {
  CurrentRecords records;
  LoadCurrentRecords(records);
  for (const char *name : {"STAGE1", "STAGE6", "TIPWASH", "TIPCHUTE", "DECKACCESS", "NEST8", "NEST12"}) {
    const PositionRecord p = ReadStagePosition(records, QString(), QString::fromLatin1(name), QString());
    EXPECT_EQ(p.Name, QString::fromLatin1(name));
    EXPECT_FALSE(p.Caption.isEmpty()) << name;
  }
  EXPECT_EQ(ReadStagePosition(records, QString(), QStringLiteral("TIPCHUTE"), QString()).PositionType, u"TIPEJECT");
  // Stages 1 and 2 stand on the lower deck, 3 to 6 on the upper one.
  for (int n = 1; n <= 6; ++n)
    EXPECT_EQ(ReadStagePosition(records, QString::number(n), QString(), QString()).LowerStage, n <= 2) << n;
  // Every nest stands at a stage position of the installed device.
  for (const char *nest : {"1", "2"}) {
    const QString at = ReadNestRecord(records, QString::fromLatin1(nest), QString(), QString()).StagePosition;
    EXPECT_EQ(ReadStagePosition(records, QString(), at, QString()).Name, at);
    // The way back from the position must lead to the nest it came from, which holds while no two
    // nests share a position.
    EXPECT_EQ(ReadNestRecord(records, QString(), at, QString()).Key, QString::fromLatin1(nest));
  }
  EXPECT_EQ(ReadStageRiserRecord(records, QStringLiteral("2"), QString()).Height, 25);
  const LiquidTypeRecord water = ReadLiquidRecord(records, QString(), QString());
  EXPECT_EQ(water.Caption, u"Water @ 20 - 25 Celsius");
  EXPECT_EQ(water.Factor, 1);
  // Positions are looked up for the device in the set, so replacing it is enough to find NEST8
  // under another key.
  records.Device = ReadDeviceRecord(records, QStringLiteral("2"), QString());
  EXPECT_EQ(ReadStagePosition(records, QString(), QStringLiteral("NEST8"), QString()).Key, u"7");
}

TEST_F(ShippedConfiguration, DriverRecordsLeaveTheTipMountDepthUntilTheZCalibrationIsLoaded) {
  CurrentRecords driver;
  LoadDriverRecords(driver);
  EXPECT_EQ(driver.Head.Channels, 96);
  EXPECT_EQ(driver.Head.TipMountDepth, 0);
  EXPECT_EQ(driver.ZCalibration, ZCalibrationRecord{});
  // Once the link has loaded everything into the same records.
  LoadCurrentRecords(driver);
  EXPECT_EQ(driver.Head.TipMountDepth, 6.5);
  // A driver load over a fully loaded set leaves the calibration in place, so the depth does not
  // fall back to 0.
  LoadDriverRecords(driver);
  EXPECT_EQ(driver.Head.TipMountDepth, 6.5);
}

TEST_F(ShippedConfiguration, EachComponentSeesAChangeOnlyWhenItReloads) {
  CurrentRecords driver;
  CurrentRecords plugin;
  LoadDriverRecords(driver);
  LoadCurrentRecords(plugin);
  // The write alone changes neither set. The driver then reads 384 channels while the plugin still
  // holds 96, which shows that the two share no state.
  Install("HeadType", "2");
  LoadDriverRecords(driver);
  EXPECT_EQ(driver.Head.Channels, 384);
  EXPECT_EQ(plugin.Head.Channels, 96);
  LoadCurrentRecords(plugin);
  EXPECT_EQ(plugin.Head.Channels, 384);
}

// Every record the shipped file gives, printed field by field.
std::string ShippedRecordsText() {
  CurrentRecords records;
  LoadCurrentRecords(records);
  std::ostringstream out;
  PrintTo(records.ZCalibration, &out);
  PrintTo(records.Device, &out);
  PrintTo(records.Cage, &out);
  for (const AxisRecord *axis : {&records.AxisX, &records.AxisY, &records.AxisZ, &records.AxisS, &records.AxisSDX,
                                 &records.AxisSDY, &records.AxisSDS})
    PrintTo(*axis, &out);
  PrintTo(records.Head, &out);
  PrintTo(records.Tip, &out);
  PrintTo(records.Nest, &out);
  for (int n = 1; n <= 12; ++n) {
    PrintTo(ReadPlateRecord(records, QString::number(n), QString()), &out);
    PrintTo(ReadHeadRecord(records, QString::number(n), QString()), &out);
  }
  for (const char *name : {"STAGE1", "STAGE6", "TIPWASH", "TIPCHUTE", "NEST8"})
    PrintTo(ReadStagePosition(records, QString(), QString::fromLatin1(name), QString()), &out);
  PrintTo(ReadLiquidRecord(records, QString(), QString()), &out);
  return out.str();
}

TEST_F(ShippedConfiguration, ReadsTheSameUnderEveryLocale) {
  std::string c;
  {
    LocaleGuard guard(QLocale::c());
    c = ShippedRecordsText();
  }
  ASSERT_NE(c.find("14.38"), std::string::npos); // decimals are there to be misread
  for (const QLocale &locale :
       {QLocale(QLocale::German, QLocale::Germany), QLocale(QLocale::French, QLocale::France)}) {
    LocaleGuard guard(locale);
    EXPECT_EQ(ShippedRecordsText(), c) << locale.name().toStdString();
  }
}

} // namespace
