// The setup tool's calibration backups in both builds: a settings file of
// whole records ("Save To File" and "Load from File" of the newer build) and
// the list of single values of the older build; the dialogs, the live-file
// guard, earlier backups kept, and imports that complete or change nothing.

#include "addinhelpers.h"

#include "atomicsave.h"
#include "currentrecords.h"
#include "recordinghost.h"
#include "recordreaders.h"
#include "setup/backupfiles.h"
#include "setup/calibrationbackup.h"
#include "setup/frmaddin.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QRegularExpression>

#include <gmock/gmock.h>

#include <functional>
#include <memory>
#include <span>
#include <sys/stat.h>
#include <type_traits>
#include <unistd.h>

using namespace addintest;

namespace {

using setup::CalibrateDeviceForm;
using setup::PellionSetupForm;

// Every calibration group, two device types (the first installed) whose
// serial-dilute step factor is 0.5, and sections no backup holds.
const char *const kLive = R"([Modules]
KVXExcluded=0

[Objects]
Module1=Aspirate

[DeviceType]
Installed=1
UploadCalibrationData=1
DownloadCalibrationData=1
ImportCalibrationData=1
ExportCalibrationData=1
SDXYEncoderStatus=0
SDXYEncoderMMStepFactorOn=1
SDXYEncoderMMStepFactorOff=0.5
AxisCalibratedXY=1
AxisCalibratedSDXY=0
AxisCalibratedSDNest=1
AxisCalibratedZ=0
AxisCalibratedS=1
MicrotiterIsCalibrated=1
SerialDiluteIsCalibrated=0
ReservoirFillIsCalibrated=1
Item1="Pellion XY6",1,XY6
Item2="Pellion Y3",0,Y3

[CageType]
Installed=2
CageReleaseBarHeight=4200
CageReleaseHeight=4300
Item1="96/384 cage",MICROTITER,0,0,0,4100,0,4200,0,0,0
Item2="SD cage",SERIALDILUTE,1,0,0,0,0,0,0,0,0

[Device_Type1_Cage2]
Axis1=X,0.0125,100,5000,2000,0,4000,1200,-1,1,1,-1,-1,1,0
Axis2=Y,0.0125,100,5000,2500,0,8000,8000,-1,1,1,-1,-1,1,0
Axis3=Z,0.005,100,5000,1500,-8000,0,0,-1,1,1,-1,-1,1,0
Axis4=S,0.01,100,5000,800,0,8000,8000,1,1,1,1,1,1,0

[Device_Type2_Cage2]
Axis1=X,0.0125,100,5000,2000,0,4000,1200,-1,1,1,-1,-1,1,0
Axis2=Y,0.0125,100,5000,2500,0,8000,8000,-1,1,1,-1,-1,1,0
Axis3=Z,0.005,100,5000,1500,-8000,0,0,-1,1,1,-1,-1,1,0
Axis4=S,0.01,100,5000,800,0,8000,8000,1,1,1,1,1,1,0

[HeadType]
Installed=2
Item1="96 channel",MICROTITER,1,300,0,96,10,0,0,0,0,0,1234,0,55.5,0,96_CH,0,"",0,0
Item2="SD 1ch short",SERIALDILUTE,1,1250,0,1,10,0,0,0,700,800,900,2.5,40.25,41,1_CH_SHORT,0,"",0,0
Item3="Teach tool",CALIBRATE,1,0,0,1,10,0,0,0,500,0,600,0,48,49,1_CH_SHORT,0,"",0,0
Item4="Teach 96",CALIBRATE,1,0,0,96,10,0,0,0,0,0,0,0,0,0,96_CH,0,"",0,0

[TipType]
Installed=1
Item1="MT tip",MICROTITER

[NestType]
Installed=1
Item1="Nest 8",NEST8,"A",8_CH,1,100,20,5,"B",8_CH,2,30,40,6,"C",8_CH,3,50,60,7

[NestCalibration]
Item1=NEST8,100,20,30,40,50,60

[Z_Calibration]
MountHeight=60
StageHeightLower=50
StageHeightUpper=60
HeadDepth_1ch_Short=10
Headdepth_1ch_Long=12.5
HeadDepth_8ch=5
HeadDepth_12ch=6
HeadDepth_96_384=7
HeadDepth_TeachTool_1Ch=8
HeadDepth_TeachTool_96_384=9
NestDepth_Y=1
NestDepth_XY_6=2
TipMountDepth12=3
TipMountDepth30=4
TipMountDepth125=4.5
TipMountDepth300=5.5
TipMountDepth1250=6.25
CalibrationPlateDepth=99
DeltaZ=-12
DeltaZTolerance=3

[Calibration_1]
Item1=STAGE1,1000,2000,0,0,0,0,0,0,1

[Position_1]
Item1=STAGE1,"Stage 1",PLATE,1000,2000,100,200,300,400,60,62,0,0,0,-1,-1
Item2=NEST8,"Nest 8",NEST8,3200,3300,8,10

[Position_2]
Item1=STAGE1,"Stage 1",PLATE,500,600,2,4

[PlateType]
SBSA1Xmm=14.38
SBSA1Ymm=11.24
Item1="Plate",PLATE,8,12,14.5,7,9,9,14.38,11.24,ROUND,10.5,1,2,0,0,0,0,0,0,0,0,0,0,0,0,-1,25,0

[PumpControl]
ModuleInstalled=1
)";

QString Backup(const QString &name) { return testsupport::DataDir() + QStringLiteral("/backups/") + name; }

QStringList Lines(const QString &file) {
  return QString::fromLatin1(testsupport::ReadFile(file)).split(QStringLiteral("\r\n"));
}

QStringList Sections(const QString &file) {
  QStringList sections;
  for (const QString &line : Lines(file))
    if (line.startsWith(u'['))
      sections << line;
  return sections;
}

// Files that a failed or refused operation might have left in a folder.
// The files of a folder but Orbelle.ini, which keeps the folder the file
// dialogs were last answered in (no backup, and no work file).
QStringList FilesIn(const QString &folder) {
  QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
  files.removeAll(QStringLiteral("Orbelle.ini"));
  return files;
}

// The marks a backup of this program carries: its first line, which
// counts its values, with the empty line after it, and its end line.
const QByteArray kEndLine = "; End of the calibration backup";

QByteArray WithoutMarks(const QByteArray &bytes) {
  QByteArray out;
  bool afterHeader = false;
  for (const QByteArray &line : bytes.split('\n')) {
    const QByteArray text = line.trimmed();
    const bool header = text.startsWith("; Orbelle calibration backup:");
    if (!header && text != kEndLine && !(afterHeader && text.isEmpty()))
      out += line + '\n';
    afterHeader = header;
  }
  return out.chopped(1); // the split's last piece had no line end
}

// The entries of a backup: every line that sets a key.
int Entries(const QByteArray &bytes) {
  int n = 0;
  for (const QByteArray &line : bytes.split('\n'))
    n += line.contains('=') && !line.trimmed().startsWith(';');
  return n;
}

// What the import says of a backup without the marks.
QString HeldNote(int values) {
  return QStringLiteral("The backup held %1 values. It has no end line, so whether it is whole cannot be checked.")
      .arg(values);
}

template <class Form> class BackupPage : public ::testing::Test {
protected:
  void SetUp() override {
    WriteIni(kLive);
    QDir().mkpath(Backup(QString()));
    form = std::make_shared<Form>();
    form->setFormParent(&host);
    form->LoadDefaults();
    before = testsupport::ReadFile(IniPath());
    testsupport::Dialogs().Clear();
    host.Status.clear();
  }
  void TearDown() override {
    form->setFormParent(nullptr);
    form.reset();
  }
  void Export(const QString &file) {
    testsupport::Dialogs().QueueFileName(file);
    form->cmdButton(4)->click();
  }
  void Import(const QString &file) {
    testsupport::Dialogs().QueueMsgBoxResult(msgbox::Yes);
    testsupport::Dialogs().QueueFileName(file);
    form->cmdButton(3)->click();
  }
  QList<ScriptedDialogs::Question> Questions() const { return testsupport::Dialogs().Questions(); }
  ScriptedDialogs::Question LastBox() const {
    const auto questions = Questions();
    return questions.isEmpty() ? ScriptedDialogs::Question{} : questions.last();
  }
  void ExpectIdle() {
    for (int i = 0; i <= 4; ++i)
      EXPECT_TRUE(form->cmdButton(i)->isEnabled()) << i;
    ASSERT_FALSE(host.Status.isEmpty());
    EXPECT_EQ(host.Status.last(), "");
  }
  // A refused import: Pellion.ini as it was, one critical box that ends
  // "Nothing was imported.", the page ready again and no file left behind.
  // The box is handed back for its words.
  ScriptedDialogs::Question ExpectRefused(const QByteArray &live) {
    EXPECT_EQ(testsupport::ReadFile(IniPath()), live);
    const ScriptedDialogs::Question box = LastBox();
    EXPECT_EQ(box.title, "Import Calibration Data");
    EXPECT_EQ(box.style & 0xFF, msgbox::OKOnly + msgbox::Critical);
    EXPECT_TRUE(box.prompt.endsWith(" Nothing was imported.")) << box.prompt.toStdString();
    ExpectIdle();
    EXPECT_EQ(FilesIn(testsupport::DataDir()), QStringList({"Pellion.ini"}));
    return box;
  }

  RecordingHost host;
  std::shared_ptr<Form> form;
  QByteArray before;
};
using DeviceBackup = BackupPage<CalibrateDeviceForm>;
using OlderBackup = BackupPage<PellionSetupForm>;

// ---------------------------------------------------------------- settings-file backups

TEST_F(DeviceBackup, ExportWritesTheGroupsInOrderEachFollowedByOneEmptyLine) {
  const QString file = Backup("cal.bak");
  Export(file);
  EXPECT_EQ(Sections(file),
            QStringList({"[DeviceType]", "[CageType]", "[Z_Calibration]", "[NestCalibration]", "[NestType]",
                         "[HeadType]", "[Calibration_1]", "[Position_1]", "[PlateType]"}));
  const QStringList lines = Lines(file);
  for (qsizetype i = 1; i < lines.size(); ++i) {
    if (lines[i].startsWith(u'[')) {
      EXPECT_EQ(lines[i - 1], "") << lines[i].toStdString();
      EXPECT_NE(lines.value(i - 2), "") << lines[i].toStdString();
    }
  }
  // The file ends with the empty line after the last group.
  EXPECT_THAT(lines.mid(lines.size() - 3), ::testing::ElementsAre(::testing::Not(""), "", ""));
  const QString text = QString::fromLatin1(testsupport::ReadFile(file));
  for (const char *absent : {"Installed=", "AxisCalibrated", "IsCalibrated", "[TipType]", "[Objects]", "[Position_2]",
                             "[Device_Type", "[PumpControl]"})
    EXPECT_FALSE(text.contains(QLatin1String(absent))) << absent;
  EXPECT_TRUE(text.contains("DeltaZ=-12\r\n"));
  EXPECT_TRUE(text.contains("UploadCalibrationData=1\r\n"));
  EXPECT_TRUE(text.contains("Item2=NEST8,\"Nest 8\",NEST8,3200,3300,8,10,0,0,0,0,0,0,,0,0,0,0,0,0\r\n"));
  EXPECT_TRUE(text.contains("SBSA1Xmm=14.38\r\n"));

  const auto questions = Questions();
  ASSERT_EQ(questions.size(), 2);
  const FileDialogRequest &request = questions[0].request;
  EXPECT_EQ(questions[0].kind, ScriptedDialogs::Question::File);
  EXPECT_EQ(request.mode, FileDialogRequest::Save);
  EXPECT_EQ(request.title, "Orbelle Settings File Export");
  EXPECT_EQ(request.defaultSuffix, "bak");
  EXPECT_EQ(request.filters, QStringList({"Backup files (*.bak)", "Configuration Files (*.ini)", "All files (*)"}));
  EXPECT_EQ(questions[1].title, "Export Calibration Data");
  EXPECT_EQ(questions[1].prompt, "Your calibration data has been exported to:\r\n\r\n" + file +
                                     "\r\n\r\nYou can import the data in this file to reset your \r\n"
                                     "calibration data at any time using this Add-In module.");
  EXPECT_EQ(questions[1].style & 0xFF, msgbox::OKOnly + msgbox::Information);
  EXPECT_EQ(host.Status.mid(0, 8),
            QStringList({"Exporting...Device setup data", "Exporting...Pipetting module data",
                         "Exporting...Height data", "Exporting...Head nest data", "Exporting...Pipette head data",
                         "Exporting...Stage position data", "Exporting...Labware library data", ""}));
  // An export changes nothing in the live file and leaves no working file.
  EXPECT_EQ(testsupport::ReadFile(IniPath()), before);
  EXPECT_EQ(FilesIn(Backup(QString())), QStringList({"cal.bak"}));
  ExpectIdle();
}

TEST_F(DeviceBackup, ALaterExportKeepsTheEarlierFile) {
  const QString file = Backup("cal.bak");
  // A file already there with a section of its own.
  testsupport::WriteFile(file, "[Notes]\r\nText=kept\r\n");
  Export(file);
  EXPECT_EQ(testsupport::ReadFile(Backup("cal_2.bak")), "[Notes]\r\nText=kept\r\n");
  EXPECT_TRUE(LastBox().prompt.endsWith("\r\n\r\nThe earlier file was kept as: " + Backup("cal_2.bak")));
  const QByteArray first = testsupport::ReadFile(file);
  EXPECT_TRUE(first.startsWith("[Notes]\r\nText=kept\r\n"));

  IniHelper().WriteValue("Z_Calibration", "DeltaZ", IniPath(), "-20");
  Export(file);
  EXPECT_EQ(testsupport::ReadFile(Backup("cal_3.bak")), first);
  EXPECT_TRUE(LastBox().prompt.endsWith("The earlier file was kept as: " + Backup("cal_3.bak")));
  const QByteArray second = testsupport::ReadFile(file);
  EXPECT_TRUE(second.contains("DeltaZ=-20\r\n"));
  // Written again over the same groups: still one empty line between them.
  EXPECT_FALSE(second.contains("\r\n\r\n\r\n"));
  EXPECT_EQ(Sections(file), Sections(Backup("cal_3.bak")));
}

TEST_F(DeviceBackup, AnImportRestoresAChangedLiveFile) {
  const QString file = Backup("cal.bak");
  Export(file);
  Import(file);
  // The import's dialog started where the export saved.
  ASSERT_GE(Questions().size(), 4);
  EXPECT_EQ(Questions()[3].request.folder, Backup(QString()).chopped(1));
  EXPECT_EQ(LastBox().prompt, "Your calibration data has been imported from:\r\n\r\n" + file + "\r\n\r\n");
  EXPECT_EQ(LastBox().style & 0xFF, msgbox::OKOnly + msgbox::Information);
  const QByteArray imported = testsupport::ReadFile(IniPath());

  // Changed in every group, and the switches the backup carries.
  const struct {
    const char *section, *key, *value;
  } changes[] = {{"DeviceType", "SDXYEncoderMMStepFactorOn", "3"},
                 {"DeviceType", "Item2", "\"Other\",0,O"},
                 {"CageType", "CageReleaseHeight", "1"},
                 {"CageType", "Item1", "\"96/384 cage\",MICROTITER,0,0,0,1,0,1,0,0,0"},
                 {"Z_Calibration", "DeltaZ", "7"},
                 {"NestCalibration", "Item1", "NEST8,2,2,2,2,2,2"},
                 {"NestType", "Item1", "\"Nest 8\",NEST8"},
                 {"HeadType", "Item2", "\"SD 1ch short\",SERIALDILUTE"},
                 {"Calibration_1", "Item1", "STAGE1,1,1"},
                 {"Position_1", "Item1", "STAGE1,\"Stage 1\",PLATE,1,1"},
                 {"PlateType", "SBSA1Ymm", "1"}};
  for (const auto &c : changes)
    ASSERT_TRUE(IniHelper().WriteValue(c.section, c.key, IniPath(), c.value));
  Import(file);
  // Every value back, and no empty line more.
  EXPECT_EQ(testsupport::ReadFile(IniPath()), imported);
  EXPECT_EQ(host.Status.filter("Importing...").size(), 14);
  EXPECT_FALSE(imported.contains("\r\n\r\n\r\n"));
  ExpectIdle();
  // The page shows the live file again.
  EXPECT_EQ(Value("PumpControl", "ModuleInstalled"), "1");
  EXPECT_EQ(FilesIn(testsupport::DataDir()).filter(".work").size(), 0);
}

TEST_F(DeviceBackup, ABackupOfOneDeviceLeavesAnothersPositionsAlone) {
  const QString file = Backup("device1.bak");
  Export(file);
  ASSERT_TRUE(IniHelper().WriteValue("Position_1", "Item1", IniPath(), "STAGE1,\"Stage 1\",PLATE,7,7"));
  ASSERT_TRUE(IniHelper().WriteValue("DeviceType", "Installed", IniPath(), "2"));
  form->LoadDefaults();
  Import(file);
  EXPECT_EQ(Value("Position_2", "Item1"), "STAGE1,\"Stage 1\",PLATE,500,600,2,4");
  EXPECT_EQ(Value("Position_1", "Item1"), "STAGE1,\"Stage 1\",PLATE,7,7");
  EXPECT_EQ(Value("Calibration_2", "Item1"), "<missing>");
  EXPECT_EQ(Value("DeviceType", "Installed"), "2");
}

TEST_F(DeviceBackup, ABackupWithoutHeightsKeepsTheLiveOnes) {
  const QString file = testsupport::WriteFile(
      Backup("plates.bak"), "[PlateType]\r\nItem1=\"Deep well\",PLATE,8,12,40,7,9,9,14.38,11.24,ROUND,38,1,2,0,0,0,0,0,"
                            "0,0,0,0,0,0,0,0,0,-1,25,0\r\n");
  const QStringList heights = IniHelper().SectionKeys("Z_Calibration", IniPath());
  QStringList values;
  for (const QString &key : heights)
    values << Value("Z_Calibration", key);
  Import(file);
  EXPECT_TRUE(Value("PlateType", "Item1").startsWith("\"Deep well\",PLATE,8,12,40,"));
  QStringList after;
  for (const QString &key : heights)
    after << Value("Z_Calibration", key);
  EXPECT_EQ(after, values);
  EXPECT_EQ(Value("Z_Calibration", "DeltaZ"), "-12");
}

// ---------------------------------------------------------------- what both builds share

template <class Form> class BothBuilds : public BackupPage<Form> {};
using Forms = ::testing::Types<CalibrateDeviceForm, PellionSetupForm>;
TYPED_TEST_SUITE(BothBuilds, Forms);

TYPED_TEST(BothBuilds, TheLiveFileIsNeverABackup) {
  const QString data = testsupport::DataDir();
  QDir().mkpath(data + "/sub");
  ASSERT_TRUE(QFile::link(IniPath(), data + "/backups/link.ini"));
  ASSERT_EQ(::link(QFile::encodeName(IniPath()).constData(), QFile::encodeName(data + "/backups/hard.ini").constData()),
            0);
  const struct {
    QString chosen;
    bool refused;
  } cases[] = {
      {IniPath(), true},
      {data + "/PELLION.INI", true},
      {data + "/pellion.ini", true},
      {data + "/./Pellion.ini", true},
      {data + "/sub/../Pellion.ini", true},
      {data + "/backups/link.ini", true},
      {data + "/backups/hard.ini", true},
      {data + "/backups/Pellion.ini", false},
      {data + "/Pellion.ini.bak", false},
  };
  for (const auto &c : cases) {
    for (const bool exporting : {true, false}) {
      testsupport::Dialogs().Clear();
      if (exporting)
        this->Export(c.chosen);
      else
        this->Import(c.chosen);
      const QString title = exporting ? "Export Calibration Data" : "Import Calibration Data";
      const QString refusal = exporting ? "It is not possible to export the calibration data \r\n"
                                          "to the current library file Pellion.ini."
                                        : "It is not possible to import the calibration data \r\n"
                                          "from the current library file Pellion.ini.";
      const ScriptedDialogs::Question box = this->LastBox();
      if (c.refused) {
        EXPECT_EQ(box.prompt, refusal) << c.chosen.toStdString();
        EXPECT_EQ(box.title, title);
        EXPECT_EQ(box.style & 0xFF, msgbox::OKOnly + msgbox::Critical);
        EXPECT_EQ(testsupport::ReadFile(IniPath()), this->before) << c.chosen.toStdString();
      } else {
        EXPECT_NE(box.prompt, refusal) << c.chosen.toStdString();
      }
      this->ExpectIdle();
    }
  }
  EXPECT_EQ(FilesIn(data), QStringList({"Pellion.ini", "Pellion.ini.bak"}));
}

// A serial-dilute value taught to the step survives a backup in both forms:
// at 80 steps a millimetre 140.1 mm is 11208 steps and 140.0125 mm 11201.
TYPED_TEST(BothBuilds, ATaughtFractionOfAMillimetreSurvivesTheRoundTrip) {
  ASSERT_TRUE(IniHelper().WriteValue("DeviceType", "SDXYEncoderMMStepFactorOff", IniPath(), "80"));
  ASSERT_TRUE(IniHelper().WriteValue("Position_1", "Item1", IniPath(),
                                     "STAGE1,\"Stage 1\",PLATE,1000,2000,140.1,15,140.0125,24,141,0.5,0,0,0,-1,-1"));
  this->form->LoadDefaults();
  const QString file = Backup("taught.bak");
  this->Export(file);
  ASSERT_TRUE(IniHelper().WriteValue("Position_1", "Item1", IniPath(),
                                     "STAGE1,\"Stage 1\",PLATE,1000,2000,1,1,1,1,1,1,0,0,0,-1,-1"));
  this->Import(file);
  EXPECT_EQ(Value("Position_1", "Item1").split(',').mid(5, 6),
            QStringList({"140.1", "15", "140.0125", "24", "141", "0.5"}));
  CurrentRecords records;
  LoadCurrentRecords(records);
  const PositionRecord p = ReadStagePosition(records, "1", QString(), QString());
  EXPECT_EQ(QList<qint32>({p.Field5, p.Field6, p.Field7, p.Field8, p.Field9, p.Field10}),
            QList<qint32>({11208, 1200, 11201, 1920, 11280, 40}));
}

// Which stage a location stands on is the deck's configuration, not its
// calibration. A current backup comes back byte for byte; one written
// before positions carried stage numbers (every one 0, and never part of
// the value list) restores the calibration and leaves the live stage
// numbers, and the message says so.
TYPED_TEST(BothBuilds, ABackupWithoutStageNumbersKeepsTheLiveOnes) {
  const bool records = std::is_same_v<TypeParam, CalibrateDeviceForm>;
  ASSERT_TRUE(IniHelper().WriteValue("Position_1", "Item1", IniPath(),
                                     "STAGE1,\"Stage 1\",PLATE,1000,2000,100,200,300,400,60,62,1,1,,1,1,1"));
  this->form->LoadDefaults();
  const QString first = Backup("first.bak");
  this->Export(first);
  this->Import(first); // the live file as the writers write it
  const QByteArray current = testsupport::ReadFile(IniPath());
  const auto stageNumber = [] { return Value("Position_1", "Item1").split(',').value(16); };
  ASSERT_EQ(stageNumber(), "1");

  const QString file = Backup("current.bak");
  this->Export(file);
  this->Import(file);
  const QString kept = QStringLiteral("The backup holds no stage numbers: 1 position kept its stage number from the "
                                      "current configuration.");
  EXPECT_EQ(testsupport::ReadFile(IniPath()), current);
  // The value list never holds stage numbers, so its import always says so.
  EXPECT_EQ(this->LastBox().prompt,
            "Your calibration data has been imported from:\r\n\r\n" + file + "\r\n\r\n" + (records ? "" : kept));

  // The backup as it was before stage numbers: field 16 of each position 0.
  if (records) {
    for (const char *key : {"Item1", "Item2"}) {
      QStringList fields = IniHelper().ReadValue("Position_1", key, file, QString()).split(',');
      ASSERT_GT(fields.size(), 16) << key;
      fields[16] = "0";
      ASSERT_TRUE(IniHelper().WriteValue("Position_1", key, file, fields.join(',')));
    }
  }
  // A calibration taught since, which the import puts back.
  QStringList moved = Value("Position_1", "Item1").split(',');
  moved[3] = "7777";
  ASSERT_TRUE(IniHelper().WriteValue("Position_1", "Item1", IniPath(), moved.join(',')));
  this->Import(file);
  EXPECT_EQ(Value("Position_1", "Item1").split(',').value(3), "1000");
  EXPECT_EQ(stageNumber(), "1");
  EXPECT_EQ(testsupport::ReadFile(IniPath()), current);
  // Only STAGE1 stands on a stage; the nest's 0 is no number to keep.
  EXPECT_EQ(this->LastBox().prompt, "Your calibration data has been imported from:\r\n\r\n" + file + "\r\n\r\n" + kept);
}

// The key of the stage position named `name` in [Position_1] of `file`.
QString PositionKey(const QString &file, const QString &name) {
  for (int n = 1;; ++n) {
    const QString key = QStringLiteral("Item%1").arg(n);
    const QString entry = IniHelper().ReadValue("Position_1", key, file, QString());
    if (entry.isEmpty())
      return QString();
    if (entry.section(u',', 0, 0) == name)
      return key;
  }
}

// Which stage a location stands on, and whether that stage is on the lower
// deck, belong to the deck, not to its calibration: whatever a backup says
// of them, each position keeps its live ones (matched by name) and the
// message names those the backup gives otherwise; the calibration comes
// back all the same. On the shipped configuration, whose import of a
// current backup leaves every byte, the live file ends as shipped.
TYPED_TEST(BothBuilds, ABackupRestoresCalibrationNotTheDeck) {
  const bool records = std::is_same_v<TypeParam, CalibrateDeviceForm>;
  const QByteArray shipped = testsupport::ReadFile(testsupport::Resource("Pellion.ini.new"));
  ASSERT_FALSE(shipped.isEmpty());
  const QString shippedFile = testsupport::WriteFile(Backup("shipped.ini"), shipped);
  // A field of a shipped position; its flag turned over.
  const auto field = [&](const char *name, int index) {
    return IniHelper()
        .ReadValue("Position_1", PositionKey(shippedFile, name), shippedFile, QString())
        .split(u',')
        .value(index);
  };
  const auto flipped = [&](const char *name) { return QString(field(name, 11) == u"1" ? "0" : "1"); };
  // The positions of the installed device that stand on a stage, and of
  // every device for the value list, which changes them all.
  int numbered = 0;
  int numberedEverywhere = 0;
  for (const char *section : {"Position_1", "Position_2"})
    for (int n = 1;; ++n) {
      const QString entry = IniHelper().ReadValue(section, QStringLiteral("Item%1").arg(n), shippedFile, QString());
      if (entry.isEmpty())
        break;
      const bool onStage = entry.split(u',').value(16).toInt() != 0;
      numbered += onStage && QLatin1String(section) == "Position_1";
      numberedEverywhere += onStage;
    }
  ASSERT_GT(numbered, 2);
  const QString noNumbers = QStringLiteral("The backup holds no stage numbers: %1 positions kept their stage numbers "
                                           "from the current configuration.");

  struct Change {
    const char *position;
    int field;
    QString value;
  };
  const struct {
    const char *name;
    std::vector<Change> changes; // of the backup's positions
    bool clearNumbers;           // every stage number 0, as before positions carried them
    QString recordNote;          // what the import of each build adds
    QString listNote;
  } cases[] = {
      {"a current backup", {}, false, QString(), noNumbers.arg(numberedEverywhere)},
      {"a backup written before stage numbers", {}, true, noNumbers.arg(numbered), noNumbers.arg(numberedEverywhere)},
      {"a backup with stages 3 and 5 swapped",
       {{"STAGE3", 16, field("STAGE5", 16)}, {"STAGE5", 16, field("STAGE3", 16)}},
       false,
       "The backup gives other stage numbers to STAGE3, STAGE5: they kept their stage numbers from the current "
       "configuration.",
       "2 items were not imported.\r\n" + noNumbers.arg(numberedEverywhere)},
      {"a backup with other lower-deck flags",
       {{"STAGE3", 11, flipped("STAGE3")}, {"NEST8", 11, flipped("NEST8")}},
       false,
       "The backup gives other lower-deck flags to STAGE3, NEST8: they kept their lower-deck flags from the current "
       "configuration.",
       "2 items were not imported.\r\n" + noNumbers.arg(numberedEverywhere)},
      {"a backup with one other stage number and one other flag",
       {{"TIPRACKSTAGE2", 16, "6"}, {"NEST12", 11, flipped("NEST12")}},
       false,
       "The backup gives another stage number to TIPRACKSTAGE2: it kept its stage number from the current "
       "configuration.\r\nThe backup gives another lower-deck flag to NEST12: it kept its lower-deck flag from the "
       "current configuration.",
       "2 items were not imported.\r\n" + noNumbers.arg(numberedEverywhere)},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    WriteIni(shipped);
    this->form->LoadDefaults();
    const QString file = Backup(QStringLiteral("deck.bak"));
    QFile::remove(file);
    this->Export(file);
    if (records) {
      for (const Change &change : c.changes) {
        const QString key = PositionKey(file, change.position);
        QStringList fields = IniHelper().ReadValue("Position_1", key, file, QString()).split(u',');
        ASSERT_GT(fields.size(), change.field) << change.position;
        fields[change.field] = change.value;
        ASSERT_TRUE(IniHelper().WriteValue("Position_1", key, file, fields.join(u',')));
      }
      for (int n = 1; c.clearNumbers; ++n) {
        const QString key = QStringLiteral("Item%1").arg(n);
        QStringList fields = IniHelper().ReadValue("Position_1", key, file, QString()).split(u',');
        if (fields.size() <= 16)
          break;
        fields[16] = "0";
        ASSERT_TRUE(IniHelper().WriteValue("Position_1", key, file, fields.join(u',')));
      }
    } else {
      // The list never holds these fields; one that names them anyway is
      // left out.
      QStringList items;
      for (const Change &change : c.changes)
        items << QStringLiteral("Position_1,%1,%2,%3")
                     .arg(PositionKey(shippedFile, change.position))
                     .arg(change.field)
                     .arg(change.value);
      int n = 1;
      while (!IniHelper().ReadValue("CalibrationData", QStringLiteral("Item%1").arg(n), file, QString()).isEmpty())
        ++n;
      for (const QString &item : items)
        ASSERT_TRUE(IniHelper().WriteValue("CalibrationData", QStringLiteral("Item%1").arg(n++), file, item));
      CurrentRecords current;
      ASSERT_TRUE(setup::MarkBackupWhole(current, file, false));
    }
    // A calibration taught since the backup, which the import puts back.
    const QString stage3 = PositionKey(IniPath(), "STAGE3");
    QStringList taught = Value("Position_1", stage3).split(u',');
    taught[3] = QString::number(taught[3].toInt() + 100);
    ASSERT_TRUE(IniHelper().WriteValue("Position_1", stage3, IniPath(), taught.join(u',')));

    testsupport::Dialogs().Clear();
    this->Import(file);
    EXPECT_EQ(this->LastBox().prompt, "Your calibration data has been imported from:\r\n\r\n" + file + "\r\n\r\n" +
                                          (records ? c.recordNote : c.listNote));
    EXPECT_EQ(testsupport::ReadFile(IniPath()), shipped);
  }
}

TYPED_TEST(BothBuilds, NoCancelOrNoFileChangesNothing) {
  const struct {
    const char *name;
    int answer;   // to the import's question
    bool chooses; // a file is asked for
  } cases[] = {{"No", msgbox::No, false}, {"Cancel", msgbox::Cancel, false}, {"no file", msgbox::Yes, true}};
  for (const auto &c : cases) {
    testsupport::Dialogs().Clear();
    testsupport::Dialogs().QueueMsgBoxResult(c.answer);
    this->form->cmdButton(3)->click();
    const auto questions = this->Questions();
    ASSERT_EQ(questions.size(), c.chooses ? 2 : 1) << c.name;
    EXPECT_EQ(questions[0].title, "Import Calibration Data");
    EXPECT_EQ(questions[0].prompt, "This feature will enable you to import calibration data\r\n"
                                   "from an external file. All data in the current file will\r\n"
                                   "be overwritten and cannot be retrieved. \r\n\r\n"
                                   "Import calibration data from an external file?");
    EXPECT_EQ(questions[0].style & 0xFF, msgbox::YesNoCancel + msgbox::Exclamation);
    if (c.chooses) {
      EXPECT_EQ(questions[1].request.mode, FileDialogRequest::Open);
      EXPECT_EQ(questions[1].request.title, "Orbelle Settings File Import");
      EXPECT_EQ(questions[1].request.defaultSuffix, "bak");
    }
    this->ExpectIdle();
  }
  // The export asks no question; without a file it writes nothing.
  testsupport::Dialogs().Clear();
  this->form->cmdButton(4)->click();
  EXPECT_EQ(this->Questions().size(), 1);
  this->ExpectIdle();
  EXPECT_EQ(testsupport::ReadFile(IniPath()), this->before);
  EXPECT_TRUE(FilesIn(Backup(QString())).isEmpty());
}

TYPED_TEST(BothBuilds, AFileThatCannotBeWrittenIsReported) {
  // A folder that is not there.
  const QString missing = Backup("none/cal.bak");
  this->Export(missing);
  EXPECT_EQ(this->LastBox().prompt, "The calibration data could not be written to:\r\n\r\n" + missing);
  EXPECT_EQ(this->LastBox().style & 0xFF, msgbox::OKOnly + msgbox::Critical);
  EXPECT_EQ(this->Questions().size(), 2); // no success box
  this->ExpectIdle();

  // A disk that fills while the import is built: the live file stays as it
  // was, byte for byte, and no working file is left.
  const QString file = Backup("cal.bak");
  this->Export(file);
  ASSERT_TRUE(QFile::exists(file));
  IniHelper().WriteValue("Z_Calibration", "DeltaZ", IniPath(), "-20");
  const QByteArray changed = testsupport::ReadFile(IniPath());
  testsupport::Dialogs().Clear();
  AtomicSave::SetFreeSpaceForTesting(changed.size() / 2);
  this->Import(file);
  AtomicSave::SetFreeSpaceForTesting(std::nullopt);
  EXPECT_EQ(this->LastBox().prompt, "The calibration data could not be written to:\r\n\r\n" + IniPath());
  EXPECT_EQ(this->Questions().size(), 3);
  EXPECT_EQ(testsupport::ReadFile(IniPath()), changed);
  EXPECT_EQ(FilesIn(testsupport::DataDir()), QStringList({"Pellion.ini"}));
  this->ExpectIdle();

  // The same for an export: the earlier backup stays, no second one.
  const QByteArray earlier = testsupport::ReadFile(file);
  AtomicSave::SetFreeSpaceForTesting(earlier.size() / 2);
  this->Export(file);
  AtomicSave::SetFreeSpaceForTesting(std::nullopt);
  EXPECT_EQ(this->LastBox().prompt, "The calibration data could not be written to:\r\n\r\n" + file);
  EXPECT_EQ(testsupport::ReadFile(file), earlier);
  EXPECT_EQ(FilesIn(Backup(QString())), QStringList({"cal.bak"}));
}

TYPED_TEST(BothBuilds, AnImportThatFindsNothingSaysSo) {
  const QString file = testsupport::WriteFile(Backup("empty.bak"), "[Other]\r\nA=1\r\n");
  this->Import(file);
  EXPECT_EQ(this->LastBox().prompt, "No calibration data was found in:\r\n\r\n" + file);
  EXPECT_EQ(this->Questions().size(), 3);
  EXPECT_EQ(testsupport::ReadFile(IniPath()), this->before);
  this->ExpectIdle();
}

// A file larger than any backup is refused before anything of it is read:
// at once, by its name, and Pellion.ini keeps every byte. A backup of the
// largest size still imports.
TYPED_TEST(BothBuilds, AFileTooLargeForABackupIsRefusedAtOnce) {
  const QString good = Backup("good.bak");
  this->Export(good);
  // The good backup padded with comment lines to the largest size.
  QByteArray largest = testsupport::ReadFile(good);
  ASSERT_LT(largest.size(), 20 * 1024);
  const QByteArray comment = QByteArray(78, ';') + "\r\n";
  while (largest.size() + comment.size() <= setup::kLargestBackup)
    largest += comment;
  largest += QByteArray(setup::kLargestBackup - largest.size() - 2, ';') + "\r\n";
  ASSERT_EQ(largest.size(), setup::kLargestBackup);
  ASSERT_TRUE(IniHelper().WriteValue("Z_Calibration", "DeltaZ", IniPath(), "-20"));
  this->Import(testsupport::WriteFile(Backup("largest.bak"), largest));
  EXPECT_TRUE(this->LastBox().prompt.startsWith("Your calibration data has been imported from:"));
  EXPECT_EQ(Value("Z_Calibration", "DeltaZ"), "-12");

  ASSERT_TRUE(IniHelper().WriteValue("Z_Calibration", "DeltaZ", IniPath(), "-20"));
  const QByteArray live = testsupport::ReadFile(IniPath());
  const QString oneByteMore = testsupport::WriteFile(Backup("one byte more.bak"), largest + ';');
  // 200 MB that take no room on the disk.
  const QString huge = Backup("huge.bak");
  {
    QFile file(huge);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.resize(200LL * 1024 * 1024));
  }
  for (const QString &file : {oneByteMore, huge}) {
    SCOPED_TRACE(file.toStdString());
    testsupport::Dialogs().Clear();
    QElapsedTimer clock;
    clock.start();
    this->Import(file);
    EXPECT_LT(clock.elapsed(), 1000);
    const auto questions = this->Questions();
    ASSERT_EQ(questions.size(), 3); // the question, the file, the refusal
    EXPECT_EQ(questions[2].prompt,
              "The file " + file + " is too large to be a calibration backup. Nothing was imported.");
    EXPECT_EQ(questions[2].title, "Import Calibration Data");
    EXPECT_EQ(questions[2].style & 0xFF, msgbox::OKOnly + msgbox::Critical);
    EXPECT_EQ(testsupport::ReadFile(IniPath()), live);
    this->ExpectIdle();
  }
}

// A read-only folder, as a user without rights (root writes anyway): the
// import fails and leaves Pellion.ini byte-identical, the export leaves no
// file behind.
using BackupDeathTest = DeviceBackup;
TEST_F(BackupDeathTest, AReadOnlyFolderChangesNothing) {
  const QString data = testsupport::DataDir();
  const QString file = Backup("cal.bak");
  Export(file);
  IniHelper().WriteValue("Z_Calibration", "DeltaZ", IniPath(), "-20");
  const QByteArray changed = testsupport::ReadFile(IniPath());
  const auto readOnly = QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther |
                        QFileDevice::ExeOther | QFileDevice::ReadGroup | QFileDevice::ExeGroup;
  QFile::setPermissions(data, readOnly);
  QFile::setPermissions(Backup(QString()), readOnly);
  QFile::setPermissions(IniPath(), QFileDevice::ReadOwner | QFileDevice::ReadOther | QFileDevice::ReadGroup);
  QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::ReadOther | QFileDevice::ReadGroup);
  testsupport::Dialogs().Clear();
  EXPECT_EXIT(
      {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
          std::_Exit(3);
        Import(file);
        const bool importFailed =
            LastBox().prompt == "The calibration data could not be written to:\r\n\r\n" + IniPath();
        Export(Backup("new.bak"));
        const bool exportFailed =
            LastBox().prompt == "The calibration data could not be written to:\r\n\r\n" + Backup("new.bak");
        std::_Exit(importFailed && exportFailed ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  const auto writable = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
  QFile::setPermissions(data, writable);
  QFile::setPermissions(Backup(QString()), writable);
  QFile::setPermissions(IniPath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  EXPECT_EQ(testsupport::ReadFile(IniPath()), changed);
  EXPECT_EQ(FilesIn(data), QStringList({"Pellion.ini"}));
  EXPECT_EQ(FilesIn(Backup(QString())), QStringList({"cal.bak"}));
}

// An earlier backup the user may not write (mode 444 in a folder the user
// may write) is not replaced by a later export: the export fails with the
// system's reason, and the file keeps its bytes. Run as the user nobody
// where the tests run as root.
// True when every folder above `folder` lets anyone pass through it.
bool ReachableByEveryone(const QString &folder) {
  for (QDir dir(QFileInfo(folder).absolutePath()); !dir.isRoot(); dir.cdUp()) {
    struct stat st {};
    if (::stat(QFile::encodeName(dir.absolutePath()).constData(), &st) != 0 || !(st.st_mode & S_IXOTH))
      return false;
  }
  return true;
}

TEST_F(BackupDeathTest, AnEarlierBackupTheUserMayNotWriteKeepsItsBytes) {
  const QString data = testsupport::DataDir();
  if (geteuid() == 0 && !ReachableByEveryone(data))
    GTEST_SKIP() << "the test folder lies in a folder the user nobody cannot pass through";
  const QString file = Backup("cal.bak");
  const QByteArray earlier = "[Notes]\r\nText=kept\r\n";
  testsupport::WriteFile(file, earlier);
  const auto readable = QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
  ASSERT_TRUE(QFile::setPermissions(file, readable));
  ASSERT_TRUE(QFile::setPermissions(IniPath(), readable | QFileDevice::WriteOwner));
  ASSERT_TRUE(QFile::setPermissions(data, readable | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                              QFileDevice::ExeGroup | QFileDevice::ExeOther));
  // Open to everyone, without the sticky bit that would refuse on its own.
  ASSERT_TRUE(QFile::setPermissions(Backup(QString()), readable | QFileDevice::ExeOwner | QFileDevice::ExeGroup |
                                                           QFileDevice::ExeOther | QFileDevice::WriteOwner |
                                                           QFileDevice::WriteGroup | QFileDevice::WriteOther));
  testsupport::Dialogs().Clear();
  EXPECT_EXIT(
      {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
          std::_Exit(3);
        Export(file);
        std::_Exit(LastBox().prompt ==
                           "The calibration data could not be written to:\r\n\r\n" + file + "\r\n\r\nPermission denied"
                       ? 0
                       : 1);
      },
      ::testing::ExitedWithCode(0), "");
  QFile::setPermissions(data, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  EXPECT_EQ(testsupport::ReadFile(file), earlier);
  EXPECT_EQ(FilesIn(Backup(QString())), QStringList({"cal.bak"}));
}

// ---------------------------------------------------------------- value lists

QStringList ListItems(const QString &file) {
  QStringList items;
  for (int n = 1;; ++n) {
    const QString item = IniHelper().ReadValue("CalibrationData", QStringLiteral("Item%1").arg(n), file, QString());
    if (item.isEmpty())
      return items;
    items << item;
  }
}

TEST_F(OlderBackup, ExportListsTheValuesInOrder) {
  const QString file = Backup("list.bak");
  Export(file);
  QStringList expected = {"DeviceType,AxisCalibratedXY,-1,1",
                          "DeviceType,AxisCalibratedSDXY,-1,0",
                          "DeviceType,AxisCalibratedSDNEST,-1,1",
                          "DeviceType,AxisCalibratedZ,-1,0",
                          "DeviceType,AxisCalibratedS,-1,1",
                          "DeviceType,MicrotiterIsCalibrated,-1,1",
                          "DeviceType,SerialDiluteIsCalibrated,-1,0",
                          "DeviceType,ReservoirFillIsCalibrated,-1,1",
                          "Z_Calibration,DeltaZ,-1,-12",
                          "HeadType,Item2,10,700",
                          "HeadType,Item2,12,900",
                          "HeadType,Item3,10,500",
                          "HeadType,Item3,12,600"};
  // Serial-dilute fields in motor steps: the stored value times 0.5.
  const struct {
    const char *section, *key;
    std::initializer_list<int> values;
  } positions[] = {{"Position_1", "Item1", {1000, 2000, 50, 100, 150, 200, 30, 31}},
                   {"Position_1", "Item2", {3200, 3300, 4, 5, 0, 0, 0, 0}},
                   {"Position_2", "Item1", {500, 600, 1, 2, 0, 0, 0, 0}}};
  for (const auto &p : positions) {
    int field = 3;
    for (const int v : p.values)
      expected << QStringLiteral("%1,%2,%3,%4").arg(p.section, p.key).arg(field++).arg(v);
  }
  EXPECT_EQ(ListItems(file), expected);
  EXPECT_EQ(Sections(file), QStringList({"[CalibrationData]"}));
  // No status text during the list's export.
  EXPECT_EQ(host.Status, QStringList({""}));
  EXPECT_EQ(LastBox().title, "Export Calibration Data");
}

TEST_F(OlderBackup, ARoundTripRestoresEveryListedValue) {
  const QString file = Backup("list.bak");
  Export(file);
  const struct {
    const char *section, *key, *value;
  } changes[] = {{"DeviceType", "AxisCalibratedSDNest", "0"},
                 {"DeviceType", "AxisCalibratedXY", "0"},
                 {"DeviceType", "ReservoirFillIsCalibrated", "0"},
                 {"Z_Calibration", "DeltaZ", "5"},
                 {"HeadType", "Item2",
                  "\"SD 1ch short\",SERIALDILUTE,1,1250,0,1,10,0,0,0,1,800,2,2.5,40.25,41,1_CH_SHORT,0,\"\",0,0"},
                 {"Position_1", "Item1", "STAGE1,\"Stage 1\",PLATE,1,2,3,4,5,6,7,8,0,0,0,-1,-1"},
                 {"Position_2", "Item1", "STAGE1,\"Stage 1\",PLATE,9,9,9,9"}};
  for (const auto &c : changes)
    ASSERT_TRUE(IniHelper().WriteValue(c.section, c.key, IniPath(), c.value));
  Import(file);
  EXPECT_EQ(LastBox().prompt, "Your calibration data has been imported from:\r\n\r\n" + file + "\r\n\r\n");
  // Back as it was, byte for byte: the nest flag reached its own key, the
  // serial-dilute fields are back in file units.
  EXPECT_EQ(testsupport::ReadFile(IniPath()), before);
  EXPECT_FALSE(testsupport::ReadFile(IniPath()).contains("AxisCalibratedSDNEST"));
  ExpectIdle();
}

TEST_F(OlderBackup, ItemsTheExportDoesNotWriteAreLeftOutAndCounted) {
  const QString file = testsupport::WriteFile(Backup("odd.bak"), "[CalibrationData]\r\n"
                                                                 "Item1=Objects,Module1,-1,X\r\n"
                                                                 "Item2=Z_Calibration,DeltaZ,-1,7.5\r\n"
                                                                 "Item3=DeviceType,Installed,-1,2\r\n"
                                                                 "Item4=HeadType,Item2,5,3\r\n"
                                                                 "Item5=Position_9,Item1,3,5\r\n"
                                                                 "Item6=Position_1,Item2,8,12\r\n"
                                                                 "Item7=HeadType,Item2,12,901\r\n"
                                                                 "Item8=Position_1,Item9,3,5\r\n");
  Import(file);
  EXPECT_EQ(LastBox().prompt, "Your calibration data has been imported from:\r\n\r\n" + file + "\r\n\r\n" +
                                  HeldNote(8) + "\r\n6 items were not imported.");
  EXPECT_EQ(Value("Z_Calibration", "DeltaZ"), "7.5");
  EXPECT_EQ(Value("HeadType", "Item2").split(',').value(12), "901");
  EXPECT_EQ(Value("Objects", "Module1"), "Aspirate");
  EXPECT_EQ(Value("DeviceType", "Installed"), "1");
  // A field the entry does not hold has no place.
  EXPECT_EQ(Value("Position_1", "Item2"), "NEST8,\"Nest 8\",NEST8,3200,3300,8,10");

  // Nothing importable at all: nothing was found.
  testsupport::Dialogs().Clear();
  const QString none =
      testsupport::WriteFile(Backup("none.bak"), "[CalibrationData]\r\nItem1=Objects,Module1,-1,X\r\n");
  const QByteArray live = testsupport::ReadFile(IniPath());
  Import(none);
  EXPECT_EQ(LastBox().prompt,
            "No calibration data was found in:\r\n\r\n" + none + "\r\n\r\n1 items were not imported.");
  EXPECT_EQ(testsupport::ReadFile(IniPath()), live);
}

// ---------------------------------------------------------------- damaged backups

// A good backup made damaged: how, and where the import must find it.
struct Damage {
  const char *name;
  std::function<QByteArray(const QByteArray &)> make;
  const char *section, *key, *text; // nullptr: wherever the cut fell
};

QByteArray CutAfter(const QByteArray &bytes, const QByteArray &marker) {
  const qsizetype at = bytes.indexOf(marker);
  return at < 0 ? QByteArray() : bytes.left(at + marker.size());
}
QByteArray Replaced(QByteArray bytes, const QByteArray &from, const QByteArray &to) {
  return bytes.contains(from) ? bytes.replace(from, to) : QByteArray();
}

const Damage kRecordDamages[] = {
    {"cut inside the STAGE1 record", [](const QByteArray &b) { return CutAfter(b, "PLATE,1000,"); }, "Position_1",
     "Item1", "STAGE1,\"Stage 1\",PLATE,1000,"},
    {"cut inside DeltaZ", [](const QByteArray &b) { return CutAfter(b, "DeltaZ=-"); }, "Z_Calibration", "DeltaZ", "-"},
    {"cut at half its bytes", [](const QByteArray &b) { return b.left(b.size() / 2); }, nullptr, nullptr, nullptr},
    {"a NUL inside the DeltaZ key",
     [](const QByteArray &b) { return Replaced(b, "DeltaZ=", QByteArray("Del\0taZ=", 8)); }, "Z_Calibration",
     "Del\\x00taZ", "-12"},
    {"DeltaZ of letters", [](const QByteArray &b) { return Replaced(b, "DeltaZ=-12", "DeltaZ=abc"); }, "Z_Calibration",
     "DeltaZ", "abc"},
    {"stage X x1000", [](const QByteArray &b) { return Replaced(b, "PLATE,1000,2000", "PLATE,x1000,2000"); },
     "Position_1", "Item1", nullptr},
    {"stage Y NaN", [](const QByteArray &b) { return Replaced(b, "PLATE,1000,2000", "PLATE,1000,NaN"); }, "Position_1",
     "Item1", nullptr},
};

// The items of the list: 8 flags, DeltaZ (9), two heads of two fields
// (10-13), then the stage positions, STAGE1's X and Y as items 14 and 15.
const Damage kListDamages[] = {
    {"cut inside the STAGE1 record", [](const QByteArray &b) { return CutAfter(b, "Position_1,Item1,4,"); },
     "CalibrationData", "Item15", "Position_1,Item1,4,"},
    {"cut inside DeltaZ", [](const QByteArray &b) { return CutAfter(b, "DeltaZ,-1,-"); }, "CalibrationData", "Item9",
     "Z_Calibration,DeltaZ,-1,-"},
    {"cut at half its bytes", [](const QByteArray &b) { return b.left(b.size() / 2); }, nullptr, nullptr, nullptr},
    {"a NUL inside the DeltaZ key",
     [](const QByteArray &b) { return Replaced(b, "DeltaZ,", QByteArray("Del\0taZ,", 8)); }, "CalibrationData", "Item9",
     "Z_Calibration,Del\\x00taZ,-1,-12"},
    {"DeltaZ of letters", [](const QByteArray &b) { return Replaced(b, "DeltaZ,-1,-12", "DeltaZ,-1,abc"); },
     "CalibrationData", "Item9", "Z_Calibration,DeltaZ,-1,abc"},
    {"stage X x1000",
     [](const QByteArray &b) { return Replaced(b, "Position_1,Item1,3,1000", "Position_1,Item1,3,x1000"); },
     "CalibrationData", "Item14", "Position_1,Item1,3,x1000"},
    {"stage Y NaN",
     [](const QByteArray &b) { return Replaced(b, "Position_1,Item1,4,2000", "Position_1,Item1,4,NaN"); },
     "CalibrationData", "Item15", "Position_1,Item1,4,NaN"},
};

// Each damaged copy of a good backup imports nothing: Pellion.ini keeps its
// bytes and the message names the file and the first item that does not
// read. The good backup itself still imports.
TYPED_TEST(BothBuilds, ADamagedBackupImportsNothing) {
  constexpr bool records = std::is_same_v<TypeParam, CalibrateDeviceForm>;
  const QString good = Backup("good.bak");
  this->Export(good);
  const QByteArray bytes = testsupport::ReadFile(good);
  ASSERT_FALSE(bytes.isEmpty());
  // A value the import would change, so that any write shows.
  ASSERT_TRUE(IniHelper().WriteValue("Z_Calibration", "DeltaZ", IniPath(), "-20"));
  ASSERT_TRUE(IniHelper().WriteValue("Position_1", "Item1", IniPath(), "STAGE1,\"Stage 1\",PLATE,1,2"));
  const QByteArray live = testsupport::ReadFile(IniPath());

  for (const Damage &d : records ? kRecordDamages : kListDamages) {
    SCOPED_TRACE(d.name);
    const QByteArray damaged = d.make(bytes);
    ASSERT_FALSE(damaged.isEmpty());
    const QString file = testsupport::WriteFile(Backup(QStringLiteral("damaged.bak")), damaged);
    testsupport::Dialogs().Clear();
    this->Import(file);
    const ScriptedDialogs::Question box = this->ExpectRefused(live);
    // Wherever a cut fell, the refusal names the backup and what it lacks.
    EXPECT_TRUE(box.prompt.startsWith("The backup " + file + " is ")) << box.prompt.toStdString();
    if (d.section) {
      const QString item = QStringLiteral("[%1] %2: \"").arg(d.section, d.key);
      EXPECT_TRUE(box.prompt.startsWith("The backup " + file + " is damaged at " + item)) << box.prompt.toStdString();
      if (d.text)
        EXPECT_EQ(box.prompt.mid(box.prompt.indexOf(item) + item.size()),
                  QString::fromLatin1(d.text) + "\". Nothing was imported.");
    }
    EXPECT_FALSE(box.prompt.contains("imported from"));
  }

  testsupport::Dialogs().Clear();
  this->Import(good);
  EXPECT_TRUE(this->LastBox().prompt.startsWith("Your calibration data has been imported from:"));
  EXPECT_EQ(Value("Z_Calibration", "DeltaZ"), "-12");
  EXPECT_EQ(Value("Position_1", "Item1").split(',').mid(3, 2), QStringList({"1000", "2000"}));
}

// A backup cut where a line ends, with a gap in a list that goes on after
// it (an older one without marks too), with a line that is no entry, or
// with a line after its end line: refused by the first item or key it
// lacks, the line that does not read or the line after its end, and
// nothing is imported.
struct Loss {
  const char *name;
  std::function<QByteArray(const QByteArray &)> make;
  // The refusal after "The backup <file> ", before " Nothing was imported."
  std::function<QString(const QByteArray &good)> told;
};

QByteArray CutBefore(const QByteArray &bytes, const QByteArray &marker) {
  const qsizetype at = bytes.indexOf(marker);
  return at < 0 ? QByteArray() : bytes.left(at);
}
// The line that starts with `start` put in place of `with` (its line end
// kept); nothing when there is no such line.
QByteArray LineReplaced(const QByteArray &bytes, const QByteArray &start, const QByteArray &with) {
  const qsizetype at = bytes.indexOf("\r\n" + start);
  if (at < 0)
    return {};
  const qsizetype end = bytes.indexOf("\r\n", at + 2);
  return bytes.left(at + 2) + with + bytes.mid(end);
}
QString Told(const char *text) { return QString::fromLatin1(text); }
// The entries of a section of a backup, counted line by line.
int EntriesOf(const QByteArray &bytes, const QByteArray &section) {
  const qsizetype start = bytes.indexOf("[" + section + "]\r\n");
  const qsizetype end = bytes.indexOf("\r\n[", start + 1);
  return start < 0 ? 0 : Entries(bytes.mid(start, end < 0 ? -1 : end - start));
}

// The settings-file backup of kLive: [Position_1] holds two stage
// positions, [Z_Calibration] its heights, [PlateType] is the last group.
const Loss kRecordLosses[] = {
    {"cut at the line end after the first stage position",
     [](const QByteArray &b) { return CutBefore(b, "Item2=NEST8,\"Nest 8\",NEST8,3200"); },
     [](const QByteArray &) { return Told("is damaged at [Position_1] Item2: it is missing."); }},
    {"cut at the line end before the end line", [](const QByteArray &b) { return CutBefore(b, kEndLine); },
     [](const QByteArray &) { return Told("is cut short after [PlateType] "); }},
    {"a height's line taken out", [](const QByteArray &b) { return Replaced(b, "DeltaZTolerance=3\r\n", ""); },
     [](const QByteArray &good) {
       return QStringLiteral("is damaged at [Z_Calibration]: 1 of its %1 values is missing: DeltaZTolerance.")
           .arg(EntriesOf(good, "Z_Calibration"));
     }},
    {"three heights' lines taken out",
     [](const QByteArray &b) {
       return Replaced(Replaced(Replaced(b, "DeltaZTolerance=3\r\n", ""), "HeadDepth_8ch=5\r\n", ""),
                       "StageHeightLower=50\r\n", "");
     },
     [](const QByteArray &good) {
       return QStringLiteral(
                  "is damaged at [Z_Calibration]: 3 of its %1 values are missing, the first of them StageHeightLower.")
           .arg(EntriesOf(good, "Z_Calibration"));
     }},
    {"a height added after the end line",
     [](const QByteArray &b) {
       return Replaced(b, kEndLine + "\r\n", kEndLine + "\r\n[Z_Calibration]\r\nDeltaZ=7\r\n");
     },
     [](const QByteArray &) { return Told("has a line after its end line, in [Z_Calibration]: \"DeltaZ=7\"."); }},
    {"an older backup (no marks) whose first stage position is gone while the second follows",
     [](const QByteArray &b) { return WithoutMarks(LineReplaced(b, "Item1=STAGE1,\"Stage 1\",PLATE,1000", "; gone")); },
     [](const QByteArray &) { return Told("is damaged at [Position_1] Item1: it is missing."); }},
    {"the first stage position garbled while the second follows",
     [](const QByteArray &b) { return LineReplaced(b, "Item1=STAGE1,\"Stage 1\",PLATE,1000", "It#m1 STAGE1 ~~"); },
     [](const QByteArray &) { return Told("is damaged at [Position_1] Item1: it is missing."); }},
    {"a line of garbage among the heights",
     [](const QByteArray &b) { return Replaced(b, "DeltaZ=-12\r\n", "DeltaZ=-12\r\nq#x garbage\r\n"); },
     [](const QByteArray &) { return Told("is damaged at [Z_Calibration] after DeltaZ: \"q#x garbage\"."); }},
};

// The list of kLive: 8 flags, DeltaZ (9), two heads of two fields (10-13),
// then three stage positions of 8 fields (14-37).
const Loss kListLosses[] = {
    {"cut at the line end after item 14",
     [](const QByteArray &b) { return CutBefore(b, "Item15=Position_1,Item1,4,"); },
     [](const QByteArray &) { return Told("is damaged at [CalibrationData] Item15: it is missing."); }},
    {"cut at the line end before the end line", [](const QByteArray &b) { return CutBefore(b, kEndLine); },
     [](const QByteArray &) { return Told("is cut short after [CalibrationData] Item37: its end line is missing."); }},
    {"item 20 garbled while 21 to 37 follow",
     [](const QByteArray &b) { return LineReplaced(b, "Item20=", "Ite#20 Position_1 ~~"); },
     [](const QByteArray &) { return Told("is damaged at [CalibrationData] Item20: it is missing."); }},
    {"item 20 taken out", [](const QByteArray &b) { return Replaced(b, "Item20=Position_1,Item1,9,30\r\n", ""); },
     [](const QByteArray &) { return Told("is damaged at [CalibrationData] Item20: it is missing."); }},
    {"an item added after the end line",
     [](const QByteArray &b) {
       return Replaced(b, kEndLine + "\r\n", kEndLine + "\r\nItem38=Z_Calibration,DeltaZ,-1,7\r\n");
     },
     [](const QByteArray &) {
       return Told("has a line after its end line, in [CalibrationData]: \"Item38=Z_Calibration,DeltaZ,-1,7\".");
     }},
    {"an older backup (no marks) with item 20 taken out while 21 to 37 follow",
     [](const QByteArray &b) { return WithoutMarks(Replaced(b, "Item20=Position_1,Item1,9,30\r\n", "")); },
     [](const QByteArray &) { return Told("is damaged at [CalibrationData] Item20: it is missing."); }},
    {"a line of garbage after DeltaZ",
     [](const QByteArray &b) { return Replaced(b, "DeltaZ,-1,-12\r\n", "DeltaZ,-1,-12\r\nq#x garbage\r\n"); },
     [](const QByteArray &) { return Told("is damaged at [CalibrationData] after Item9: \"q#x garbage\"."); }},
};

TYPED_TEST(BothBuilds, ACutOrGappedBackupImportsNothing) {
  constexpr bool records = std::is_same_v<TypeParam, CalibrateDeviceForm>;
  const QString good = Backup("good.bak");
  this->Export(good);
  const QByteArray bytes = testsupport::ReadFile(good);
  ASSERT_TRUE(bytes.contains(kEndLine + "\r\n"));
  // Values the import would change, so that any write shows.
  ASSERT_TRUE(IniHelper().WriteValue("Z_Calibration", "DeltaZ", IniPath(), "-20"));
  ASSERT_TRUE(IniHelper().WriteValue("Position_1", "Item2", IniPath(), "NEST8,\"Nest 8\",NEST8,1,2"));
  const QByteArray live = testsupport::ReadFile(IniPath());

  for (const Loss &loss : records ? std::span<const Loss>(kRecordLosses) : std::span<const Loss>(kListLosses)) {
    SCOPED_TRACE(loss.name);
    const QByteArray damaged = loss.make(bytes);
    ASSERT_FALSE(damaged.isEmpty());
    ASSERT_NE(damaged, bytes);
    const QString file = testsupport::WriteFile(Backup(QStringLiteral("damaged.bak")), damaged);
    testsupport::Dialogs().Clear();
    this->Import(file);
    const ScriptedDialogs::Question box = this->ExpectRefused(live);
    const QString told = "The backup " + file + " " + loss.told(bytes);
    EXPECT_TRUE(box.prompt.startsWith(told)) << box.prompt.toStdString();
    EXPECT_EQ(this->Questions().size(), 3); // the question, the file, the refusal
  }
}

// A backup written before backups carried their counts and end line still
// imports, and the message says how many values it held: cut at a line end
// it cannot be told from a whole one, so the count is all the operator has.
TYPED_TEST(BothBuilds, AnOlderBackupWithoutMarksImportsAndCountsItsValues) {
  constexpr bool records = std::is_same_v<TypeParam, CalibrateDeviceForm>;
  const QString good = Backup("good.bak");
  this->Export(good);
  const QByteArray older = WithoutMarks(testsupport::ReadFile(good));
  ASSERT_FALSE(older.contains("; "));
  const QByteArray cut =
      CutBefore(older, records ? QByteArray("Item2=NEST8,\"Nest 8\",NEST8,3200") : QByteArray("Item15="));
  ASSERT_FALSE(cut.isEmpty());
  const struct {
    const char *name;
    QByteArray bytes;
    int values; // records: every line sets a key; the list: its items
  } cases[] = {{"whole", older, records ? Entries(older) : 37}, {"cut", cut, records ? Entries(cut) : 14}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(IniHelper().WriteValue("Z_Calibration", "DeltaZ", IniPath(), "-20"));
    const QString file = testsupport::WriteFile(Backup(QStringLiteral("older.bak")), c.bytes);
    testsupport::Dialogs().Clear();
    this->Import(file);
    EXPECT_EQ(this->LastBox().prompt,
              "Your calibration data has been imported from:\r\n\r\n" + file + "\r\n\r\n" + HeldNote(c.values));
    EXPECT_EQ(Value("Z_Calibration", "DeltaZ"), "-12");
  }
}

// The marks are comment lines: a reader that does not know them finds the
// same sections, keys and values. Exported again into the same file they
// are written once, the first line counting what the backup holds.
TYPED_TEST(BothBuilds, TheMarksAreCommentsOtherReadersPassOver) {
  constexpr bool records = std::is_same_v<TypeParam, CalibrateDeviceForm>;
  const QString file = Backup("cal.bak");
  this->Export(file);
  this->Export(file);
  const QByteArray marked = testsupport::ReadFile(file);
  EXPECT_EQ(marked.count("; Orbelle calibration backup:"), 1);
  EXPECT_EQ(marked.count(kEndLine), 1);
  // The end line follows the last entry.
  const QByteArray tail = marked.mid(marked.indexOf(kEndLine));
  EXPECT_EQ(Entries(tail), 0);
  if (!records)
    EXPECT_TRUE(marked.startsWith("; Orbelle calibration backup: [CalibrationData] 37 values, Item1-37\r\n\r\n"
                                  "[CalibrationData]\r\n"));
  const QString plain = testsupport::WriteFile(Backup("plain.bak"), WithoutMarks(marked));
  const IniHelper ini;
  for (const QString &section : Sections(file)) {
    const QString name = section.mid(1, section.size() - 2);
    const QStringList keys = ini.SectionKeys(name, file);
    EXPECT_EQ(keys, ini.SectionKeys(name, plain)) << section.toStdString();
    for (const QString &key : keys)
      EXPECT_EQ(ini.ReadValue(name, key, file, "<none>"), ini.ReadValue(name, key, plain, "<none>"));
  }
  // Imported, the marked backup restores what the older one restores.
  ASSERT_TRUE(IniHelper().WriteValue("Z_Calibration", "DeltaZ", IniPath(), "-20"));
  testsupport::Dialogs().Clear();
  this->Import(file);
  EXPECT_EQ(this->LastBox().prompt, "Your calibration data has been imported from:\r\n\r\n" + file + "\r\n\r\n");
  EXPECT_EQ(Value("Z_Calibration", "DeltaZ"), "-12");
}

// What is no regular file is refused without being read: a pipe (whose
// opening would wait for a writer), a device that never ends, a folder,
// and a link to a device.
TYPED_TEST(BothBuilds, WhatIsNoFileIsRefusedUnread) {
  const QString pipe = Backup("pipe.bak");
  ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
  const QString folder = Backup("folder.bak");
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString link = Backup("zero.bak");
  ASSERT_TRUE(QFile::link("/dev/zero", link));
  const QByteArray live = testsupport::ReadFile(IniPath());
  for (const QString &file : {pipe, QString("/dev/zero"), QString("/dev/null"), folder, link}) {
    SCOPED_TRACE(file.toStdString());
    testsupport::Dialogs().Clear();
    QElapsedTimer clock;
    clock.start();
    this->Import(file);
    EXPECT_LT(clock.elapsed(), 1000);
    const auto questions = this->Questions();
    ASSERT_EQ(questions.size(), 3);
    EXPECT_EQ(questions[2].prompt, file + " is not a file that can hold a calibration backup (a folder, a pipe or a "
                                          "device). Nothing was imported.");
    EXPECT_EQ(questions[2].style & 0xFF, msgbox::OKOnly + msgbox::Critical);
    EXPECT_EQ(testsupport::ReadFile(IniPath()), live);
    this->ExpectIdle();
  }
  QFile::remove(pipe);
  QFile::remove(link);
}

// The bound holds for what is read, not for the size a file reports: the
// files of /proc report none.
TEST(ChosenBackup, TheBoundHoldsWhateverSizeTheFileReports) {
  const QString status = "/proc/self/status";
  ASSERT_EQ(QFileInfo(status).size(), 0);
  const setup::ChosenBackup small = setup::ReadChosenBackup(status, 16);
  EXPECT_EQ(small.Outcome, setup::ChosenBackup::TooLarge);
  EXPECT_TRUE(small.Bytes.isEmpty());
  const setup::ChosenBackup whole = setup::ReadChosenBackup(status, setup::kLargestBackup);
  EXPECT_EQ(whole.Outcome, setup::ChosenBackup::Read);
  EXPECT_TRUE(whole.Bytes.startsWith("Name:"));
  EXPECT_EQ(setup::ReadChosenBackup(testsupport::DataDir() + "/none.bak", 16).Outcome, setup::ChosenBackup::Unreadable);
}

// A settings-file backup without some of the single values it would write
// keeps the live ones, and the message counts them.
TEST_F(DeviceBackup, ValuesTheBackupLacksStayAsTheyAre) {
  const QString file = Backup("cal.bak");
  Export(file);
  // A backup written before backups were counted: one that counts its
  // values is refused when it lacks any (ACutOrGappedBackupImportsNothing).
  QByteArray bytes = WithoutMarks(testsupport::ReadFile(file));
  for (const QByteArray line :
       {QByteArray("DeltaZTolerance=3\r\n"), QByteArray("SDXYEncoderMMStepFactorOff=0.5\r\n")}) {
    ASSERT_TRUE(bytes.contains(line)) << line.toStdString();
    bytes.replace(line, "");
  }
  testsupport::WriteFile(file, bytes);
  ASSERT_TRUE(IniHelper().WriteValue("Z_Calibration", "DeltaZ", IniPath(), "-20"));
  Import(file);
  EXPECT_EQ(LastBox().prompt, "Your calibration data has been imported from:\r\n\r\n" + file + "\r\n\r\n" +
                                  HeldNote(Entries(bytes)) + "\r\n2 items were not imported.");
  EXPECT_EQ(Value("Z_Calibration", "DeltaZ"), "-12");
  EXPECT_EQ(Value("Z_Calibration", "DeltaZTolerance"), "3");
  EXPECT_EQ(Value("DeviceType", "SDXYEncoderMMStepFactorOff"), "0.5");
}

TEST(CalibrationDataList, ItemsAreWrittenAndReadBack) {
  const QString file = testsupport::DataDir() + "/list.bak";
  int counter = 0;
  ASSERT_TRUE(setup::AddCalibrationDataItem(file, counter, "HeadType", "Item2", 10, "700"));
  ASSERT_TRUE(setup::AddCalibrationDataItem(file, counter, "Z_Calibration", "DeltaZ", -1, ""));
  EXPECT_EQ(counter, 2);
  EXPECT_EQ(setup::ReadCalibrationDataList("1", file),
            (setup::CalibrationDataRecord{"1", "HeadType", "Item2", "10", "700"}));
  // The empty value at the end is dropped and reads empty.
  EXPECT_EQ(IniHelper().ReadValue("CalibrationData", "Item2", file, {}), "Z_Calibration,DeltaZ,-1");
  EXPECT_EQ(setup::ReadCalibrationDataList("2", file),
            (setup::CalibrationDataRecord{"2", "Z_Calibration", "DeltaZ", "-1", ""}));
  EXPECT_EQ(setup::ReadCalibrationDataList("3", file), setup::CalibrationDataRecord{});
}

} // namespace

namespace {

// A copy of a whole settings file is a backup like any other: the shipped
// one reads in full, and so does the test's own.
TEST(CalibrationBackupCheck, WholeSettingsFilesRead) {
  for (const QByteArray &text : {testsupport::ReadFile(testsupport::Resource("Pellion.ini.new")), QByteArray(kLive)}) {
    WriteIni(text);
    const QString copy = testsupport::WriteFile(Backup("copy.ini"), text);
    CurrentRecords records;
    const auto damage = setup::CheckCalibrationBackup(records, copy, IniPath(), true);
    EXPECT_FALSE(damage) << (damage ? (damage->Section + " " + damage->Key + ": " + damage->Text).toStdString() : "");
  }
}

} // namespace
