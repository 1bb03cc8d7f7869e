// The shipped configuration (resources/Pellion.ini.new) as a whole: every key
// the readers, the link, the run and the commands read is there, every record
// reads completely through its reader, and the default simulated instrument
// is the instrument the file describes.

#include "../link/linktesthelpers.h"

#include "pumprecords.h"
#include "recordreaders.h"
#include "testsupport.h"

#include <QFile>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

// Named keys read from Pellion.ini by the record readers, the link (settings
// and hardware discovery), the run, the configuration window and the
// commands. A reader falls back to a built-in value when one is missing.
struct Keys {
  const char *section;
  std::vector<const char *> keys;
};
const Keys kNamedKeys[] = {
    {"Modules", {"ModuleVersionNumber", "KVXExcluded"}},
    {"Settings_Communication",
     {"ComPort", "Baud", "Parity", "DataBits", "StopBits", "PortLog", "Timeout", "InputMask"}},
    {"Timeout", {"Default"}},
    {"DeviceType",
     {"Installed",
      "UploadCalibrationData",
      "DownloadCalibrationData",
      "ImportCalibrationData",
      "ExportCalibrationData",
      "SDXYEncoderStatus",
      "SDXYEncoderMMStepFactorOn",
      "SDXYEncoderMMStepFactorOff",
      "SDXYEncodersEnable",
      "CollisionDetectEnableZ",
      "ZCollisionStatus",
      "CollisionDetectEnableSDXY",
      "SDXYCollisionStatus",
      "SensorEnableHeadInstalled",
      "SensorEnableTipsInstalled",
      "SensorEnableRFID",
      "Firmware",
      "AxisCalibratedXY",
      "AxisCalibratedZ",
      "AxisCalibratedSDXY",
      "AxisCalibratedSDNest",
      "AxisCalibratedS",
      "MicrotiterIsCalibrated",
      "SerialDiluteIsCalibrated",
      "ReservoirFillIsCalibrated",
      "ReservoirFillCalibratedVesselType",
      "PreRunVerifyDeviceIsCalibrated",
      "VerifyCalibrationData"}},
    {"CageType", {"Installed", "CageReleaseBarHeight", "CageReleaseHeight"}},
    {"HeadType",
     {"Installed", "RFIDFastReadEnabled", "SDTeachToolOffsetMM", "SDHomeSensorSeekOffsetMM", "SDPreCollectHeightMM",
      "SDRFIDReadHeightMM", "SDHeadEjectOffsetMM", "SDPreTipEjectEnabled"}},
    {"TipType", {"Installed", "TipChuteClearOffset"}},
    {"NestType", {"Installed"}},
    {"Z_Calibration",
     {"MountHeight",
      "StageHeightLower",
      "StageHeightUpper",
      "HeadDepth_1ch_Short",
      "Headdepth_1ch_Long",
      "HeadDepth_8ch",
      "HeadDepth_12ch",
      "HeadDepth_96_384",
      "HeadDepth_TeachTool_1Ch",
      "HeadDepth_TeachTool_96_384",
      "NestDepth_Y",
      "NestDepth_XY_6",
      "TipMountDepth12",
      "TipMountDepth30",
      "TipMountDepth125",
      "TipMountDepth300",
      "TipMountDepth1250",
      "CalibrationPlateDepth",
      "DeltaZ",
      "DeltaZTolerance"}},
    {"PlateType", {"SBSA1Xmm", "SBSA1Ymm"}},
    {"Volumetric", {"Default", "MaxFactor", "MaxVolume"}},
    {"PumpControl", {"ModuleInstalled", "SpeedMin", "SpeedMax"}},
    {"Settings_PumpControl", {"SensorStatusEmpty"}},
    {"Settings_MainSequence", {"PreinstalledHead", "PreinstalledTip", "ResetToAspirateOrigin"}},
    {"Settings_WashTips", {"MaxCycles", "DispenseHeightMM"}},
    {"Settings_Mix", {"MaxCycles", "WellBottomOffset"}},
    {"FileExecution", {"PreRunReset"}},
    {"Rules", {"AutoCorrect"}},
};

// List sections and the number of comma fields their readers take from an
// entry (the highest field read, plus one).
struct ItemSection {
  const char *section;
  int fields;
};
const ItemSection kItemSections[] = {
    {"DeviceType", 3},          {"CageType", 11},      {"HeadType", 21},           {"TipType", 23},
    {"NestType", 20},           {"Position_1", 20},    {"Position_2", 20},         {"PlateType", 30},
    {"StageRiserType", 12},     {"Volumetric", 6},     {"PumpControl", 4},         {"Device_Type1_Cage1", 15},
    {"VesselType", 2},          {"WellShape", 2},      {"Device_Type1_Cage2", 15}, {"Device_Type2_Cage1", 15},
    {"Device_Type2_Cage2", 15}, {"Calibration_1", 10}, {"Calibration_2", 10},      {"NestCalibration", 7},
};

class ShippedFile : public ::testing::Test {
protected:
  void SetUp() override {
    file_ = testsupport::DataDir() + QStringLiteral("/Pellion.ini");
    ASSERT_TRUE(QFile::copy(testsupport::Resource(QStringLiteral("Pellion.ini.new")), file_));
    QFile(file_).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  }

  // Item1, Item2, ... (or Axis1, ...) of a section up to the first empty one.
  QStringList Entries(const QString &section) const {
    const QString prefix =
        section.startsWith(QStringLiteral("Device_")) ? QStringLiteral("Axis") : QStringLiteral("Item");
    QStringList values;
    for (int n = 1;; ++n) {
      const QString v = ini_.ReadValue(section, prefix + QString::number(n), file_, QString());
      if (v.isEmpty())
        return values;
      values << v;
    }
  }

  QString file_;
  IniHelper ini_;
};

TEST_F(ShippedFile, EveryKeyTheProgramReadsIsPresent) {
  const QString missing = QStringLiteral("<missing>");
  for (const Keys &entry : kNamedKeys)
    for (const char *key : entry.keys)
      EXPECT_NE(ini_.ReadValue(QString::fromLatin1(entry.section), QString::fromLatin1(key), file_, missing), missing)
          << "[" << entry.section << "] " << key;
}

TEST_F(ShippedFile, EveryEntryHoldsEveryFieldItsReaderTakes) {
  for (const ItemSection &section : kItemSections) {
    const QStringList entries = Entries(QString::fromLatin1(section.section));
    EXPECT_FALSE(entries.isEmpty()) << section.section;
    for (const QString &entry : entries) {
      QStringList fields;
      ini_.Split(fields, QStringLiteral(","), entry);
      EXPECT_GE(fields.size(), section.fields) << section.section << ": " << entry.toStdString();
    }
  }
}

TEST_F(ShippedFile, RecordsAgreeWithEachOther) {
  CurrentRecords records;
  LoadCurrentRecords(records);
  // Every head has a tip it takes, of its own module kind, and every tip a head.
  const QStringList heads = Entries(QStringLiteral("HeadType"));
  const QStringList tips = Entries(QStringLiteral("TipType"));
  for (int t = 1; t <= tips.size(); ++t) {
    const TipTypeRecord tip = ReadTipRecord(records, QString::number(t), QString());
    SCOPED_TRACE(tip.Caption.toStdString());
    EXPECT_TRUE(tip.Field1 == u"MICROTITER" || tip.Field1 == u"SERIALDILUTE") << tip.Field1.toStdString();
    EXPECT_EQ(tip.Field1 == u"MICROTITER", tip.Head96 || tip.Head384);
    EXPECT_GT(tip.TipLength, tip.TipDepth);
    EXPECT_LT(tip.Field9, 0); // the tip-eject Z position, below the top
  }
  for (int h = 1; h <= heads.size(); ++h) {
    const HeadTypeRecord head = ReadHeadRecord(records, QString::number(h), QString());
    SCOPED_TRACE(head.Caption.toStdString());
    if (head.Kind == u"CALIBRATE")
      continue;
    EXPECT_LT(head.MinVolume, head.MaxVolume);
    EXPECT_GT(head.VolumeFactor, 0);
    bool hasTip = false;
    for (int t = 1; t <= tips.size(); ++t) {
      const TipTypeRecord tip = ReadTipRecord(records, QString::number(t), QString());
      if (tip.Field1 != head.Kind)
        continue;
      const QString name = head.HeadTypeName;
      hasTip = hasTip || (name == u"96_CH" && tip.Head96) || (name == u"384_CH" && tip.Head384) ||
               (name == u"1_CH_SHORT" && tip.Head1chShort) || (name == u"1_CH_LONG" && tip.Head1chLong) ||
               (name == u"8_CH" && tip.Head8ch) || (name == u"12_CH" && tip.Head12ch);
    }
    EXPECT_TRUE(hasTip);
  }
  // Z counts up from the stage: the labware tops lie below Z 0, which the run
  // raises the head to first.
  EXPECT_LT(*GetZReference(records, false, false, false), 0);
  EXPECT_EQ(records.AxisZ.SignZ2, -1);
  // The installed head and tip belong to the installed module.
  EXPECT_EQ(records.Head.Kind, records.Cage.Kind);
  EXPECT_EQ(records.Tip.Field1, records.Cage.Kind);
  // Default speeds lie within each axis's speed range, park positions within its travel.
  for (const char *device : {"1", "2"})
    for (const char *cage : {"1", "2"}) {
      LoadAxisRecords(records, QString::fromLatin1(device), QString::fromLatin1(cage));
      for (const AxisRecord *axis : {&records.AxisX, &records.AxisY, &records.AxisZ, &records.AxisS, &records.AxisSDX,
                                     &records.AxisSDY, &records.AxisSDS}) {
        if (!axis->Loaded)
          continue;
        SCOPED_TRACE(std::string(device) + "/" + cage + " " + axis->Name.toStdString());
        EXPECT_LE(axis->MinSpeed, axis->DefaultSpeed);
        EXPECT_LE(axis->DefaultSpeed, axis->MaxSpeed);
        EXPECT_LE(std::min(axis->TravelLimitA, axis->TravelLimitB), axis->ParkPosition);
        EXPECT_LE(axis->ParkPosition, std::max(axis->TravelLimitA, axis->TravelLimitB));
      }
    }
  // The two wash locations the Wash Tips command offers, on both devices.
  for (const char *device : {"1", "2"}) {
    records.Device = ReadDeviceRecord(records, QString::fromLatin1(device), QString());
    const QStringList positions = Entries(QStringLiteral("Position_") + QString::fromLatin1(device));
    QStringList wash;
    for (int n = 1; n <= positions.size(); ++n) {
      const PositionRecord p = ReadStagePosition(records, QString::number(n), QString(), QString());
      if (p.Name == u"TIPWASH" || p.Name == u"RESERVOIR")
        wash << p.Name;
    }
    EXPECT_EQ(wash, QStringList({QStringLiteral("TIPWASH"), QStringLiteral("RESERVOIR")})) << device;
  }
  // The pumps the wash needs, and a reservoir labware to wash from.
  for (const char *role : {"EMPTY", "WASHFILL", "NCFILL"})
    EXPECT_GT(ReadPumpRecord(QString(), QString::fromLatin1(role), QString()).Number, 0) << role;
}

// The commands take a well as wide from front to back as from side to side:
// a tip offset or a tip touch goes half its width towards any wall, corners
// included. So each shipped labware's wells, squares of that width at their
// places, stand within the standard footprint and clear of each other: no
// such move leaves the well for a neighbour or for the labware beside it.
TEST_F(ShippedFile, EveryWallAMoveGoesToIsInsideItsWell) {
  constexpr double kFootprintWidth = 127.76, kFootprintDepth = 85.48;
  CurrentRecords records;
  const int count = int(Entries(QStringLiteral("PlateType")).size());
  ASSERT_GT(count, 0);
  for (int n = 1; n <= count; ++n) {
    const PlateTypeRecord plate = ReadPlateRecord(records, QString::number(n), QString());
    SCOPED_TRACE(plate.Caption.toStdString());
    const double half = plate.WellWidth / 2;
    EXPECT_GT(half, 0);
    // The first and the last well along each way.
    EXPECT_GE(plate.OffsetX - half, 0);
    EXPECT_LE(plate.OffsetX + (plate.Columns - 1) * plate.SpacingX + half, kFootprintWidth);
    EXPECT_GE(plate.OffsetY - half, 0);
    EXPECT_LE(plate.OffsetY + (plate.Rows - 1) * plate.SpacingY + half, kFootprintDepth);
    if (plate.Columns > 1)
      EXPECT_LE(plate.WellWidth, plate.SpacingX);
    if (plate.Rows > 1)
      EXPECT_LE(plate.WellWidth, plate.SpacingY);
  }
}

// A calibration starts from the reference positions: as shipped, each is the
// shipped position of its location, and each nest's reference holds the
// slots of its nest type.
TEST_F(ShippedFile, ReferencesAreTheShippedPositions) {
  CurrentRecords records;
  for (const char *device : {"1", "2"}) {
    records.Device = ReadDeviceRecord(records, QString::fromLatin1(device), QString());
    const int count = Entries(QStringLiteral("Position_") + QString::fromLatin1(device)).size();
    EXPECT_EQ(Entries(QStringLiteral("Calibration_") + QString::fromLatin1(device)).size(), count) << device;
    for (int n = 1; n <= count; ++n) {
      const PositionRecord p = ReadStagePosition(records, QString::number(n), QString(), QString());
      const CalibrationPositionRecord r = ReadCalibrationPosition(records, QString(), p.Name);
      SCOPED_TRACE(std::string(device) + " " + p.Name.toStdString());
      EXPECT_EQ(r.Caption, p.Name);
      EXPECT_EQ((std::vector<qint32>{r.X, r.Y, r.SD1X, r.SD1Y, r.SD2X, r.SD2Y, r.SD3X, r.SD3Y}),
                (std::vector<qint32>{p.X, p.Y, p.Field5, p.Field6, p.Field7, p.Field8, p.Field9, p.Field10}));
      EXPECT_TRUE(r.ApplyXYDelta);
    }
  }
  const int nests = Entries(QStringLiteral("NestType")).size();
  EXPECT_EQ(Entries(QStringLiteral("NestCalibration")).size(), nests);
  for (int n = 1; n <= nests; ++n) {
    const NestTypeRecord nest = ReadNestRecord(records, QString::number(n), QString(), QString());
    const NestCalibrationRecord r = ReadNestCalibration(records, QString(), nest.StagePosition);
    SCOPED_TRACE(nest.StagePosition.toStdString());
    EXPECT_EQ(r.Caption, nest.StagePosition);
    EXPECT_EQ((std::vector<qint32>{r.X1, r.Y1, r.X2, r.Y2, r.X3, r.Y3}),
              (std::vector<qint32>{nest.Slots[0].X, nest.Slots[0].Y, nest.Slots[1].X, nest.Slots[1].Y, nest.Slots[2].X,
                                   nest.Slots[2].Y}));
  }
}

// The default simulated instrument is the shipped one: opening the port
// (hardware discovery) writes back exactly what the file already says.
class ShippedInstrument : public LinkTest {};

TEST_F(ShippedInstrument, HardwareDiscoveryLeavesTheFileByteIdentical) {
  const QString shipped = testsupport::Resource(QStringLiteral("Pellion.ini.new"));
  ini = testsupport::DataDir() + QStringLiteral("/Pellion.ini");
  QFile::remove(ini);
  ASSERT_TRUE(QFile::copy(shipped, ini));
  QFile(ini).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  ASSERT_TRUE(sim.Start()) << qPrintable(sim.ErrorText());
  // Port 1, as the shipped file names it, is the simulator's.
  testsupport::PointPortAt(1, sim.LinkPath());
  MachineControl &mc = Create();
  mc.setPortOpen(true);
  EXPECT_FALSE(mc.Abort());
  EXPECT_TRUE(sim.ReceivedLines().contains(QStringLiteral("RFID READ_PERSISTENT MODEL")));
  mc.setPortOpen(false);
  EXPECT_EQ(testsupport::ReadFile(ini), testsupport::ReadFile(shipped));
}

} // namespace

namespace {

// Both shipped configurations: the operator's (Pellion.ini.new) and the
// calibration edition's (Pellion-calibration.ini.new).
class ShippedEdition : public ::testing::TestWithParam<const char *> {
protected:
  void SetUp() override {
    file_ = testsupport::DataDir() + QStringLiteral("/Pellion.ini");
    QFile::remove(file_);
    ASSERT_TRUE(QFile::copy(testsupport::Resource(QString::fromLatin1(GetParam())), file_));
    QFile(file_).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    LoadCurrentRecords(records_);
  }

  // Every entry of a type section, read through its reader up to the first
  // without a caption, as the tools walk them.
  template <class Record, class Reader> std::vector<Record> Walk(Reader read) {
    std::vector<Record> all;
    for (int n = 1; n < 1000; ++n) {
      Record record = read(QString::number(n));
      if (record.Caption.isEmpty())
        break;
      all.push_back(record);
    }
    return all;
  }
  std::vector<HeadTypeRecord> Heads() {
    return Walk<HeadTypeRecord>([&](const QString &n) { return ReadHeadRecord(records_, n, QString()); });
  }
  std::vector<TipTypeRecord> Tips() {
    return Walk<TipTypeRecord>([&](const QString &n) { return ReadTipRecord(records_, n, QString()); });
  }

  QString file_;
  CurrentRecords records_;
};

// Each tool finds the entries it needs by a rule of its own: the teach tools
// by kind and head type name, the tips a new head takes by kind and
// channels, the serial-dilute lists by kind, the nests by the stage position
// and head types they name.
TEST_P(ShippedEdition, EachToolsSelectionRuleFindsItsEntry) {
  const std::vector<HeadTypeRecord> heads = Heads();
  const std::vector<TipTypeRecord> tips = Tips();
  ASSERT_FALSE(heads.empty());

  // The teach tools: the first head of kind CALIBRATE with the name the
  // calibration, Z, syringe and nest tools and the head wizard look for.
  const struct {
    const char *tool, *name;
    int channels;
  } teachTools[] = {{"single-channel teach tool", "1_CH_SHORT", 1}, {"96/384 teach tool", "NONE", 96}};
  for (const auto &teach : teachTools) {
    const auto found = std::find_if(heads.begin(), heads.end(), [&](const HeadTypeRecord &h) {
      return h.Kind == u"CALIBRATE" && h.HeadTypeName == QLatin1String(teach.name);
    });
    ASSERT_NE(found, heads.end()) << teach.tool;
    EXPECT_EQ(found->Channels, teach.channels) << teach.tool;
  }

  // The head wizard offers the 96/384 heads and the 96/384 teach tool, and
  // for each head at least one tip type of its kind for its channels.
  QStringList offered;
  for (const HeadTypeRecord &head : heads) {
    if (!(head.Kind == u"MICROTITER" || (head.Kind == u"CALIBRATE" && head.HeadTypeName == u"NONE")))
      continue;
    offered << head.Caption;
    if (head.Kind == u"CALIBRATE")
      continue;
    const bool fits = std::any_of(tips.begin(), tips.end(), [&](const TipTypeRecord &tip) {
      return tip.Field1 == head.Kind && ((head.Channels == 96 && tip.Head96) || (head.Channels == 384 && tip.Head384));
    });
    EXPECT_TRUE(fits) << head.Caption.toStdString();
  }
  EXPECT_TRUE(offered.contains(QStringLiteral("96/384 Channel Teach Tool"))) << offered.join(u',').toStdString();
  EXPECT_TRUE(offered.contains(records_.Head.Caption)) << "the installed head is preselected";

  // The syringe and serial-dilute tools list the serial-dilute heads and
  // tips and the tip racks of the labware library.
  EXPECT_TRUE(
      std::any_of(heads.begin(), heads.end(), [](const HeadTypeRecord &h) { return h.Kind == u"SERIALDILUTE"; }));
  EXPECT_TRUE(
      std::any_of(tips.begin(), tips.end(), [](const TipTypeRecord &t) { return t.Field1 == u"SERIALDILUTE"; }));
  const auto plates = Walk<PlateTypeRecord>([&](const QString &n) { return ReadPlateRecord(records_, n, QString()); });
  EXPECT_TRUE(std::any_of(plates.begin(), plates.end(),
                          [](const PlateTypeRecord &p) { return p.VesselType.toUpper().contains(u"TIPRACK"); }));

  // Each nest stands at a stage position of every device, has its factory
  // layout, and each of its slots takes a head type the file describes.
  const auto nests =
      Walk<NestTypeRecord>([&](const QString &n) { return ReadNestRecord(records_, n, QString(), QString()); });
  ASSERT_FALSE(nests.empty());
  EXPECT_TRUE(std::any_of(nests.begin(), nests.end(),
                          [&](const NestTypeRecord &n) { return n.Caption == records_.Nest.Caption; }));
  for (const NestTypeRecord &nest : nests) {
    SCOPED_TRACE(nest.Caption.toStdString());
    for (const char *device : {"1", "2"}) {
      records_.Device = ReadDeviceRecord(records_, QString::fromLatin1(device), QString());
      EXPECT_EQ(ReadStagePosition(records_, QString(), nest.StagePosition, QString()).Name, nest.StagePosition)
          << device;
    }
    EXPECT_EQ(ReadNestCalibration(records_, QString(), nest.StagePosition).Caption, nest.StagePosition);
    for (const NestSlotRecord &slot : nest.Slots)
      EXPECT_TRUE(std::any_of(heads.begin(), heads.end(), [&](const HeadTypeRecord &h) {
        return h.HeadTypeName == slot.HeadTypeName;
      })) << slot.HeadTypeName.toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(BothConfigurations, ShippedEdition,
                         ::testing::Values("Pellion.ini.new", "Pellion-calibration.ini.new"),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                           return info.index == 0 ? std::string("Operator") : std::string("Calibration");
                         });

// The two configurations describe one instrument: apart from their
// comments they differ only in the add-ins they list.
TEST(ShippedEditions, DifferOnlyInTheirAddIns) {
  const auto body = [](const char *name) {
    QStringList kept;
    for (const QString &line :
         QString::fromLatin1(testsupport::ReadFile(testsupport::Resource(QString::fromLatin1(name))))
             .split(QStringLiteral("\r\n")))
      if (!line.startsWith(u';') && !line.startsWith(QLatin1String("AddIn")))
        kept << line;
    return kept;
  };
  const QStringList operatorFile = body("Pellion.ini.new");
  ASSERT_GT(operatorFile.size(), 100);
  EXPECT_EQ(operatorFile, body("Pellion-calibration.ini.new"));
}

} // namespace
