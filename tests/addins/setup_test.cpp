// The instrument setup tool in both builds: its page filled from
// Pellion.ini, the reading of the instrument's answers, the calibration text
// of each build against golden texts, and the query and the upload on the
// real driver and pellion-sim.

#include "wizardonsim.h"

#include "scripteddialogs.h"

#include "conversions.h"
#include "currentrecords.h"
#include "iniitemindex.h"
#include "setup/frmaddin.h"
#include "setup/setup.h"
#include "waiting.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSettings>

#include <gmock/gmock.h>

#include <memory>

using namespace addintest;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

using setup::CalibrateDeviceForm;
using setup::PellionSetupForm;

// Reads the texts in list order, so a comparison checks the order of the entries as well as their
// wording.
QStringList Entries(QComboBox *list) {
  QStringList entries;
  for (int i = 0; i < list->count(); ++i)
    entries << list->itemText(i);
  return entries;
}

// ---------------------------------------------------------------- replies

TEST(SetupReplies, TagCodeByBuildAndRead) {
  const setup::Build device = setup::CalibrateDeviceBuild();
  const setup::Build older = setup::PellionSetupBuild();
  // The build is held by reference, so the two locals above must outlive the table. A case with
  // model set carries the answer to a model request, where the code follows the first "="; the
  // others carry a tag record, where the code is the third comma-separated field.
  struct Case {
    const setup::Build &build;
    bool model;
    const char *reply;
    const char *code;
  } cases[] = {
      {device, false, "A,B,SDH7,D,E", "SDH7"},
      {device, false, "A,B,SDH7,D", ""},     // four fields: no code
      {device, false, "A,B,SDH7,D,E,F", ""}, // six fields: no code
      {older, false, "A,B,SDH7,D", "SDH7"},  // no count check
      {older, false, "A,B", ""},             // too short
      {older, true, "MODEL=H96", "H96"},     // after the first "="
      {older, true, "MODEL=A=B", "A=B"},
      {older, true, "TAG_ID_FAILURE", "TAG_ID_FAILURE"}, // no "=": the whole reply
  };
  for (const auto &c : cases)
    EXPECT_EQ(setup::TagCode(c.reply, c.build, c.model), c.code) << c.reply;
}

TEST(SetupReplies, ModuleAndPumpAnswers) {
  // The answer has to match as a whole: "SD" names a module, while "SD " with its trailing space
  // gives an empty kind, the same as an answer that names none.
  EXPECT_EQ(setup::CageKindOfReply("96/384"), "MICROTITER");
  EXPECT_EQ(setup::CageKindOfReply("SD"), "SERIALDILUTE");
  EXPECT_EQ(setup::CageKindOfReply("SD "), "");
  EXPECT_EQ(setup::CageKindOfReply("NO HEAD"), "");
  // Of these answers "PUMPS=OPEN" alone means no pumps. An empty answer counts as connected, so a
  // caller must deal with a failed request before it asks this.
  EXPECT_FALSE(setup::PumpsConnected("PUMPS=OPEN"));
  EXPECT_TRUE(setup::PumpsConnected("PUMPS=CLOSED"));
  EXPECT_TRUE(setup::PumpsConnected(""));
  // Line ends inside the text go too, not just the last one, so the two lines run together.
  EXPECT_EQ(setup::WithoutLineEnds("A\r\nB\r\n"), "AB");
}

// A value counts only as the asked key, "=" and a number that fits 32 bits;
// a flag only as the asked key and "=ON" or "=OFF".
TEST(SetupReplies, OnlyTheAskedKeyWithAUsableValueCounts) {
  using setup::DownloadedReply;
  // The key is compared without regard to case (Delta_Z accepts DELTA_Z) and blanks around the key
  // and the number are ignored. 2147483647 is the largest value that fits and 2147483648 is one
  // too many. SYNTAX_ERROR is set apart from the bad answers: it means Keep, which leaves the
  // stored value, while an Unusable answer ends a download.
  const struct {
    const char *key, *reply;
    DownloadedReply::Use use;
    double value;
  } values[] = {
      {"STAGE3_X", "STAGE3_X=4321", DownloadedReply::Value, 4321},
      {"Delta_Z", "DELTA_Z=-12.5", DownloadedReply::Value, -12.5},
      {"STAGE3_X", " STAGE3_X = 1234.5 ", DownloadedReply::Value, 1234.5},
      {"STAGE3_X", "STAGE3_X=2147483647", DownloadedReply::Value, 2147483647},
      {"STAGE3_X", "SYNTAX_ERROR", DownloadedReply::Keep, 0},
      {"STAGE3_X", "GARBAGE", DownloadedReply::Unusable, 0},
      {"STAGE3_X", "4321", DownloadedReply::Unusable, 0},
      {"STAGE3_X", "STAGE3_X=43X1", DownloadedReply::Unusable, 0},
      {"STAGE3_X", "STAGE3_X=", DownloadedReply::Unusable, 0},
      {"STAGE3_X", "STAGE4_X=999", DownloadedReply::Unusable, 0},
      {"STAGE3_X", "STAGE3_X=1E308", DownloadedReply::Unusable, 0},
      {"STAGE3_X", "STAGE3_X=2147483648", DownloadedReply::Unusable, 0},
      {"STAGE3_X", "STAGE3_X=NAN", DownloadedReply::Unusable, 0},
      {"STAGE3_X", "STAGE3_X=1,5", DownloadedReply::Unusable, 0},
      {"STAGE3_X", "STAGE3_X=1=2", DownloadedReply::Unusable, 0},
  };
  for (const auto &c : values) {
    const DownloadedReply got = setup::DownloadedValue(c.key, c.reply);
    EXPECT_EQ(got.use, c.use) << c.reply;
    // The number is compared only where the answer is usable; for Keep and Unusable the test asks
    // nothing of it.
    if (c.use == DownloadedReply::Value)
      EXPECT_EQ(got.value, c.value) << c.reply;
  }
  // A flag comes back as the number 1 for ON and 0 for OFF. The word must match entirely, so "ONE"
  // is refused although it begins with "ON", and so is the digit 1.
  const struct {
    const char *reply;
    DownloadedReply::Use use;
    double value;
  } flags[] = {
      {"AXISCALIBRATEDS=ON", DownloadedReply::Value, 1},    {"AXISCALIBRATEDS=OFF", DownloadedReply::Value, 0},
      {"SYNTAX_ERROR", DownloadedReply::Keep, 0},           {"AXISCALIBRATEDS=ONE", DownloadedReply::Unusable, 0},
      {"AXISCALIBRATEDZ=ON", DownloadedReply::Unusable, 0}, {"ON", DownloadedReply::Unusable, 0},
      {"AXISCALIBRATEDS=1", DownloadedReply::Unusable, 0},
  };
  for (const auto &c : flags) {
    const DownloadedReply got = setup::DownloadedFlag("AxisCalibratedS", c.reply);
    EXPECT_EQ(got.use, c.use) << c.reply;
    if (c.use == DownloadedReply::Value)
      EXPECT_EQ(got.value, c.value) << c.reply;
  }
}

// ---------------------------------------------------------------- upload text

class SetupUploadText : public ::testing::Test {
protected:
  // The cache is cleared after the copy so that what an earlier test read from its own Pellion.ini
  // does not stand in for the fixture.
  void SetUp() override {
    testsupport::CopyFixture(QStringLiteral("setup/Setup.ini"), QStringLiteral("Pellion.ini"));
    IniHelper::ClearCache();
  }
  // Composes the upload text from Pellion.ini as it is at the call. The records are loaded afresh
  // each time, so a test may change an entry first and see the effect. Progress texts go to the
  // list if one is given and are dropped otherwise.
  static QStringList Lines(const setup::Build &build, QStringList *statuses = nullptr) {
    IniHelper::ClearCache();
    CurrentRecords records;
    LoadCurrentRecords(records);
    const QString text = setup::UploadText(records, build, [statuses](const QString &s) {
      if (statuses)
        *statuses << s;
    });
    EXPECT_TRUE(text.endsWith("SET_CALIBRATION SAVE\r\n"));
    QStringList lines = text.split("\r\n");
    // The text ends with a line end, so the split leaves an empty string behind the last line:
    // "A\r\nB\r\n" gives "A", "B" and "". Without this step the counts and the positions taken
    // from the end would be off by one.
    lines.removeLast();
    return lines;
  }
  static QStringList Golden(const char *name) {
    QStringList lines =
        QString::fromLatin1(testsupport::ReadFile(testsupport::Fixture(QStringLiteral("setup/") + name))).split('\n');
    // Drops the empty string behind the last line end, and with it any blank line, so blank lines
    // in a golden file have no meaning.
    lines.removeAll(QString());
    return lines;
  }
  // Runs to the end of the longer list. value() gives an empty string past the end, so a line that
  // one side lacks is reported with its number instead of reading out of range.
  static void ExpectGolden(const QStringList &built, const QStringList &golden) {
    for (qsizetype i = 0; i < std::max(built.size(), golden.size()); ++i)
      EXPECT_EQ(built.value(i).toStdString(), golden.value(i).toStdString()) << "line " << i + 1;
  }
};

// The progress texts are collected for the one build only. Their order shows that the text is
// composed section by section, from the stage positions to the volume precision.
TEST_F(SetupUploadText, EachBuildSendsItsGoldenText) {
  QStringList statuses;
  ExpectGolden(Lines(setup::CalibrateDeviceBuild(), &statuses), Golden("CalibrateDevice.golden"));
  EXPECT_EQ(statuses,
            QStringList({"Uploading Data to Pellion...Stage XY", "Uploading Data to Pellion...Heights",
                         "Uploading Data to Pellion...SD XY", "Uploading Data to Pellion...Volume Precision"}));
  ExpectGolden(Lines(setup::PellionSetupBuild()), Golden("PellionSetup.golden"));
}

// The lines checked here are common to both builds. Lengths are stored in mm or in steps, and each
// key has its own unit on the wire, so the step size of the axis concerned enters the result.
TEST_F(SetupUploadText, ValuesAreConvertedByTheInstalledModulesSteps) {
  for (const setup::Build &build : {setup::CalibrateDeviceBuild(), setup::PellionSetupBuild()}) {
    const QStringList lines = Lines(build);
    // 60 mm at 0.005 mm a step; DeltaZ goes as it is stored.
    EXPECT_TRUE(lines.contains("SET_CALIBRATION MountHeight 12000"));
    EXPECT_TRUE(lines.contains("SET_CALIBRATION Delta_Z -12"));
    // 2 mm (100 steps at 0.02 mm) in hundredths; 2.5 mm (250 S steps at 0.01 mm).
    EXPECT_TRUE(lines.contains("SET_CALIBRATION NEST_1A_SD_X 200"));
    EXPECT_TRUE(lines.contains("SET_CALIBRATION SDHomeSensorSeekOffsetMM 250"));
    // Heads for 12.5 and 1250 uL have strokes; one for 50 uL none; the head
    // after the gap in the list is never read.
    EXPECT_TRUE(lines.contains("SET_CALIBRATION TipEject_1Ch_12_S -125"));
    // The stroke is sent with a minus sign: 250 steps at 0.01 mm are 2.5 mm. The download turns
    // this round and stores the length without its sign.
    EXPECT_TRUE(lines.contains("SET_CALIBRATION TipEject_1Ch_1250_S -250"));
    EXPECT_EQ(lines.filter("8Ch_50").size(), 0);
    EXPECT_EQ(lines.filter("_12Ch_Z").size(), 0);
  }
}

TEST_F(SetupUploadText, BuildsDifferInTheirExtraLines) {
  const QStringList device = Lines(setup::CalibrateDeviceBuild());
  const QStringList older = Lines(setup::PellionSetupBuild());
  // filter() looks for a part of the line, so one prefix covers a whole family of keys. The blank
  // before ERASE makes it match as the start of a word, not as the tail of a key.
  for (const char *extra : {"TipEjectChute_", "TipChuteClearOffset", "RACK_12_300_OFFSET_", "RACK_1250_OFFSET_",
                            "IsCalibrated", "AxisCalibrated", " ERASE"}) {
    EXPECT_EQ(device.filter(extra).size(), 0) << extra;
    EXPECT_GT(older.filter(extra).size(), 0) << extra;
  }
  // The tip-change height: the head's drop-off first, or the tip's after.
  EXPECT_THAT(device.mid(device.indexOf("SET_CALIBRATION Delta_Z -12") + 1, 2),
              ::testing::ElementsAre("SET_CALIBRATION TipChange_Z 55.5", "SET_CALIBRATION TipChange_S 4200"));
  // The position of the origin line anchors the next check, which needs the tip-change height
  // directly after it. If the line were absent, indexOf would give -1 and the check would look at
  // the first line of the text and fail there.
  const qsizetype origin = older.indexOf("SET_CALIBRATION AspirateOrigin_96_384 1234");
  EXPECT_EQ(older.value(origin + 1), "SET_CALIBRATION TipChange_Z 3300");
  // The seven flags are the last values sent, directly before the save, so the instrument has them
  // when it is told to keep what it received.
  EXPECT_THAT(older.mid(older.size() - 8),
              ::testing::ElementsAre("SET_CALIBRATION MicrotiterIsCalibrated ON",
                                     "SET_CALIBRATION SerialDiluteIsCalibrated OFF",
                                     "SET_CALIBRATION AxisCalibratedXY ON", "SET_CALIBRATION AxisCalibratedSDXY OFF",
                                     "SET_CALIBRATION AxisCalibratedSDNest OFF", "SET_CALIBRATION AxisCalibratedZ ON",
                                     "SET_CALIBRATION AxisCalibratedS ON", "SET_CALIBRATION SAVE"));
}

// The head put in place of the first one is still of kind MICROTITER and carries an origin of 1234
// and a height of 55.5, values that would give lines for a 96 channel head. Their absence shows
// that the kind alone does not decide; the 384 channels do.
TEST_F(SetupUploadText, A384ChannelHeadAloneSendsNoMicrotiterHeadLines) {
  IniHelper().WriteValue("HeadType", "Item1", IniPath(),
                         "\"384 channel\",MICROTITER,1,30,0,384,10,0,0,0,0,0,1234,0,55.5,0,384_CH");
  const QStringList device = Lines(setup::CalibrateDeviceBuild());
  const QStringList older = Lines(setup::PellionSetupBuild());
  for (const char *key : {"TipChange_S", "HeadChange_Z", "HeadChange_S", "AspirateOrigin_96_384"}) {
    EXPECT_EQ(device.filter(key).size(), 0) << key;
    EXPECT_EQ(older.filter(key).size(), 0) << key;
  }
  // Checked apart from the loop because the builds differ here: this one takes the height from the
  // head alone and so has nothing to send.
  EXPECT_EQ(device.filter("TipChange_Z").size(), 0);
  // The older build still takes the tip-change height from the tip.
  EXPECT_TRUE(older.contains("SET_CALIBRATION TipChange_Z 3300"));
}

// ---------------------------------------------------------------- page

const char *const kPage = R"([Modules]
KVXExcluded=0

[DeviceType]
Installed=5
Item3="Pellion XY6",1,XY6
Item5="Pellion Y3",0,Y3
UploadCalibrationData=0
DownloadCalibrationData=0
ImportCalibrationData=0
ExportCalibrationData=0
SensorEnableRFID=True
SensorEnableHeadInstalled=maybe
SensorEnableTipsInstalled=0
SDXYEncodersEnable=1

[CageType]
Installed=2
Item1="96/384 Module",MICROTITER
Item2="SD Module",SERIALDILUTE

[HeadType]
Installed=7
Item1="96 Head",MICROTITER
Item2="SD Head",SERIALDILUTE

[TipType]
Installed=1
Item1="MT tips",MICROTITER
Item2="SD tips",SERIALDILUTE

[NestType]
Installed=2
Item1="Nest 8",NEST8
Item2="Nest 12",NEST12

[PumpControl]
ModuleInstalled=1
)";

// A fixture for the page without an instrument. A test writes Pellion.ini, calls Load, and then
// compares the controls with the file. The host records whether the page reported a change.
template <class Form> class SetupPage : public ::testing::Test {
protected:
  // The page, made after Pellion.ini is in place, hosted and loaded.
  void Load() {
    // A test may call Load again after rewriting the file; the new page then replaces the old one,
    // so no control keeps what it showed before.
    form = std::make_shared<Form>();
    form->setFormParent(&host);
    form->LoadDefaults();
  }
  // The page was given the address of the host, so it is released here, while the host still
  // exists.
  void TearDown() override { form.reset(); }
  template <class T> T *C(const char *name) { return Control<T>(form->PageFrame(), name); }

  RecordingHost host;
  std::shared_ptr<Form> form;
};
using DevicePage = SetupPage<CalibrateDeviceForm>;
using OlderPage = SetupPage<PellionSetupForm>;

// The stored page has a head number 7 without an entry, a switch spelled as a word and one that is
// no Boolean, so loading has something to correct in the first two cases and something to leave
// alone in the third.
TEST_F(DevicePage, LoadShowsTheStoredStateAndWritesItBack) {
  WriteIni(kPage);
  Load();
  EXPECT_EQ(C<QComboBox>("cboDeviceType")->currentText(), "Pellion Y3");
  EXPECT_EQ(C<QComboBox>("cboCageType")->currentText(), "SD Module");
  EXPECT_EQ(Entries(C<QComboBox>("cboCageType")), QStringList({"Not installed", "96/384 Module", "SD Module"}));
  // The installed head has no entry.
  EXPECT_EQ(C<QComboBox>("cboHeadType")->currentText(), "Not installed");
  // Showing "Not installed" is also stored: the 7 that pointed at no entry becomes 0, while the
  // nest number, which has an entry, stays 2.
  EXPECT_EQ(Value("HeadType", "Installed"), "0");
  EXPECT_EQ(Value("NestType", "Installed"), "2");
  // A switch stored as a word is ticked and rewritten as a number; one that
  // is no Boolean is left alone.
  EXPECT_TRUE(C<QCheckBox>("chkRFID")->isChecked());
  EXPECT_EQ(Value("DeviceType", "SensorEnableRFID"), "1");
  EXPECT_FALSE(C<QCheckBox>("chkHeadSensor")->isChecked());
  EXPECT_EQ(Value("DeviceType", "SensorEnableHeadInstalled"), "maybe");
  EXPECT_TRUE(C<QCheckBox>("chkEncoders")->isChecked());
  EXPECT_EQ(C<QLabel>("lblPumps")->text(), "Connected");
  // Loading is not the operator's change.
  EXPECT_FALSE(host.changed);
  // The device allows no transfer: only the query is offered, also after an
  // operation ends.
  for (int round = 0; round < 2; ++round) {
    // The first round looks at the page as loaded, the second after EnableButtons(false) and
    // EnableButtons(true). Enabling must go back to what the device permits; were it to enable
    // every button, the second round would find the four transfers open.
    EXPECT_TRUE(form->cmdButton(2)->isEnabled());
    for (int i : {0, 1, 3, 4})
      EXPECT_FALSE(form->cmdButton(i)->isEnabled()) << i;
    form->EnableButtons(false);
    EXPECT_FALSE(form->cmdButton(2)->isEnabled());
    EXPECT_FALSE(C<QComboBox>("cboTipType")->isEnabled());
    form->EnableButtons(true);
  }
  EXPECT_EQ(form->HelpContextID(), 9014);
  EXPECT_EQ(form->windowTitle(), "Pellion Setup");
}

// Two ways to have no valid choice: a number without an entry and an empty value. Both fall back
// to the first line of the list, and the fallback is written to the file.
TEST_F(DevicePage, MissingInstalledEntriesBecomeTheFirstChoice) {
  WriteIni(kPage);
  IniHelper().WriteValue("DeviceType", "Installed", IniPath(), "9");
  IniHelper().WriteValue("CageType", "Installed", IniPath(), "");
  Load();
  // The device list has no "Not installed": its first entry, by its number.
  EXPECT_EQ(C<QComboBox>("cboDeviceType")->currentText(), "Pellion XY6");
  // The number stored is that of the entry in the file, not its place in the list. The file has
  // Item3 and Item5 only, so the first line of the list is stored as 3.
  EXPECT_EQ(Value("DeviceType", "Installed"), "3");
  EXPECT_EQ(C<QComboBox>("cboCageType")->currentText(), "Not installed");
  EXPECT_EQ(Value("CageType", "Installed"), "0");
}

TEST_F(DevicePage, OperatorChangesAreStoredAtOnceAndLeaveNothingToSave) {
  WriteIni(kPage);
  Load();
  // A host marked changed by something else is cleared by the first change:
  // what the page shows is stored, so closing it asks nothing.
  host.changed = true;
  C<QComboBox>("cboCageType")->setCurrentIndex(1);
  EXPECT_EQ(Value("CageType", "Installed"), "1");
  EXPECT_FALSE(host.changed);
  C<QCheckBox>("chkTipSensor")->click();
  EXPECT_EQ(Value("DeviceType", "SensorEnableTipsInstalled"), "1");
  EXPECT_FALSE(host.changed);
  C<QCheckBox>("chkTipSensor")->click();
  EXPECT_EQ(Value("DeviceType", "SensorEnableTipsInstalled"), "0");
  EXPECT_FALSE(host.changed);
}

// The label needs a stored value that reads as true; a word that is no Boolean and an empty value
// both show "Not Connected". This is the reverse of PumpsConnected, where an empty answer from the
// instrument counts as connected.
TEST_F(DevicePage, PumpRowReadsOnlyATrueBoolean) {
  const struct {
    const char *stored;
    const char *shown;
  } cases[] = {{"1", "Connected"},
               {"True", "Connected"},
               {"0", "Not Connected"},
               {"abc", "Not Connected"},
               {nullptr, "Not Connected"}};
  for (const auto &c : cases) {
    WriteIni(kPage);
    IniHelper().WriteValue("PumpControl", "ModuleInstalled", IniPath(), c.stored ? c.stored : "");
    Load();
    EXPECT_EQ(C<QLabel>("lblPumps")->text(), c.shown) << (c.stored ? c.stored : "(missing)");
  }
}

// This build ignores the exclusion switch: with it set to 1 the nest row and the encoder switch
// stay, and the head list keeps "Not installed" and both heads.
TEST_F(DevicePage, NothingIsHiddenOrFiltered) {
  WriteIni(QByteArray(kPage).replace("KVXExcluded=0", "KVXExcluded=1"));
  Load();
  EXPECT_FALSE(C<QComboBox>("cboNestType")->isHidden());
  EXPECT_FALSE(C<QCheckBox>("chkEncoders")->isHidden());
  EXPECT_EQ(C<QComboBox>("cboHeadType")->count(), 3);
}

TEST_F(OlderPage, ExcludedModulesHideTheirRowsAndEntries) {
  // The empty string removes the line from the file, so the second round has no switch at all.
  // That counts as excluded, and only an explicit 0 brings the rows back.
  for (const char *switchValue : {"KVXExcluded=1", "", "KVXExcluded=0"}) {
    const bool excluded = QByteArray(switchValue) != "KVXExcluded=0";
    WriteIni(QByteArray(kPage).replace("KVXExcluded=0", switchValue));
    Load();
    EXPECT_EQ(form->HelpContextID(), 3100);
    // isHidden tells whether the control itself was hidden, whereas isVisible would also be false
    // for a control whose page is not on the screen. The label has to go together with its list.
    for (const char *name : {"cboNestType", "lblField_9"})
      EXPECT_EQ(form->PageFrame()->findChild<QWidget *>(name)->isHidden(), excluded) << name << switchValue;
    EXPECT_EQ(C<QCheckBox>("chkEncoders")->isHidden(), excluded) << switchValue;
    const QStringList heads = Entries(C<QComboBox>("cboHeadType"));
    EXPECT_EQ(heads, excluded ? QStringList({"Not installed", "96 Head"})
                              : QStringList({"Not installed", "96 Head", "SD Head"}))
        << switchValue;
    // The nest list is hidden but not filtered: it holds "Not installed" and its two entries in
    // each round. The entries that are taken out are those of the serial-dilute heads.
    EXPECT_EQ(Entries(C<QComboBox>("cboNestType")).size(), 3);
  }
}

TEST_F(DevicePage, DuringARunNothingIsSent) {
  WriteIni(kPage);
  // Permits the upload, so that its button is enabled when the page loads. A click on a disabled
  // button does nothing in Qt, and the refusal would then be counted once instead of twice.
  IniHelper().WriteValue("DeviceType", "UploadCalibrationData", IniPath(), "1");
  Load();
  BusyHost busy;
  form->setFormParent(&busy);
  const auto driver = std::make_shared<RecordingDriver>();
  form->setObjectParent(driver);
  testsupport::Dialogs().Clear();
  form->cmdButton(2)->click();
  form->cmdButton(0)->click();
  EXPECT_TRUE(driver->link->Sent.isEmpty());
  EXPECT_EQ(testsupport::Prompts().filter("This tool cannot be used while a run is executing.").size(), 2);
  // The busy host is a local and is gone before TearDown releases the page, so the page must let
  // go of it here.
  form->setFormParent(nullptr);
}

// ---------------------------------------------------------------- on pellion-sim

template <class Form> class SetupOnSim : public SimDriverTest {
protected:
  // The page and the recorder both hold on to the driver. They give it up before the base class
  // takes down its part, so that neither keeps the driver in use beyond that point.
  void TearDown() override {
    form.reset();
    recorder->real.reset();
    SimDriverTest::TearDown();
  }
  // Starts the simulator with the scenario, connects the real driver and puts the recorder between
  // page and driver. Settings must be in place before the call, because the port number is read
  // from them and LoadDefaults fills the page from them. The page gets the recorder as its parent,
  // not the driver, or nothing it sends would be recorded.
  void Open(const QString &scenario) {
    ASSERT_NO_FATAL_FAILURE(StartSimulator(scenario));
    ConnectDriver(sim.LinkPath(), Get("Settings_Communication", "ComPort").toInt());
    recorder->real = driver;
    recorder->link = std::make_shared<RecordingLink>(driver->MachineControl());
    form = std::make_shared<Form>();
    form->setFormParent(&host);
    form->setObjectParent(recorder);
    form->LoadDefaults();
  }
  // Holds what the page sends through the recording link. The questions the driver asks by itself
  // when the port opens go to the simulator without passing here, so the tests can compare whole
  // lists.
  QStringList Sent() { return recorder->link->Take(); }
  QString PortLog() const {
    return QString::fromLatin1(testsupport::ReadFile(testsupport::DataDir() + QStringLiteral("/PortLog.txt")));
  }
  QList<ScriptedDialogs::Question> Boxes() const { return testsupport::Dialogs().Questions(); }

  // Made once for the fixture object. Tests that run SetUp and TearDown several times keep the
  // same recorder, and Open gives it the new driver and a new link each time.
  std::shared_ptr<RoutingDriver> recorder = std::make_shared<RoutingDriver>();
  RecordingHost host;
  std::shared_ptr<Form> form;
};

class DeviceQuery : public SetupOnSim<CalibrateDeviceForm> {
protected:
  void SetUp() override {
    SetupOnSim::SetUp();
    // Replaces the whole settings text, so the single values below have to be set after it.
    UseSettingsText(testsupport::ReadFile(testsupport::Resource("Pellion.ini.new")));
    Set("Settings_Communication", "Timeout", "2");
    // The stage code is stored in lower case while the simulator answers BENCH_7: device codes are
    // matched without regard to case, unlike the head codes below.
    Set("DeviceType", "Item3", "\"Bench seven\",0,\"bench_7\"");
    Set("HeadType", "Item9", "\"SD head 7\",SERIALDILUTE,1,300,0,1,10,0,0,0,0,0,0,0,0,0,1_CH_LONG,0,\"SDH7\"");
    // The code is stored in lower case on purpose: the answer LOW7 must not find it.
    Set("HeadType", "Item10", "\"lower head\",SERIALDILUTE,1,300,0,1,10,0,0,0,0,0,0,0,0,0,1_CH_LONG,0,\"low7\"");
  }
  QComboBox *List(const char *name) { return Control<QComboBox>(form->PageFrame(), name); }
};

TEST_F(DeviceQuery, AnswersAreStoredAndShown) {
  Open("set stage BENCH_7\nset mech SD\nset rfid_record \"A,B,SDH7,D,E\"\nset pumps OPEN\n");
  // Forgets the boxes recorded up to here, so the check for no boxes below concerns the query
  // alone.
  testsupport::Dialogs().Clear();
  form->QueryInstrument();
  EXPECT_EQ(Sent(), QStringList({"STATUS_STAGE", "STATUS_MECH", "RFID ON", "RFID READ_PERSISTENT", "STATUS PUMPS"}));
  EXPECT_EQ(Get("DeviceType", "Installed"), "3");
  EXPECT_EQ(List("cboDeviceType")->currentText(), "Bench seven");
  // The first serial-dilute module of the list.
  EXPECT_EQ(Get("CageType", "Installed"), QString::number(FindIniItemIndex("CageType", "SERIALDILUTE", 1, ini)));
  EXPECT_EQ(List("cboCageType")->currentText(), "1/8/12 Channel Pipetting Module");
  EXPECT_EQ(Get("HeadType", "Installed"), "9");
  EXPECT_EQ(List("cboHeadType")->currentText(), "SD head 7");
  EXPECT_EQ(Get("PumpControl", "ModuleInstalled"), "0");
  EXPECT_EQ(Control<QLabel>(form->PageFrame(), "lblPumps")->text(), "Not Connected");
  EXPECT_TRUE(Boxes().isEmpty());
  EXPECT_EQ(host.Status.last(), "");
  EXPECT_TRUE(form->cmdButton(2)->isEnabled());
}

// An unknown stage does not end the query: the box is shown, the installed device stays, and the
// module and head are still asked for. Those two are set to 0 when their answers match no entry.
TEST_F(DeviceQuery, UnknownAnswersInstallNothing) {
  struct Case {
    const char *tag;
  } cases[] = {{"A,B,SDH7,D"}, {"A,B,LOW7,D,E"}};
  for (const auto &c : cases) {
    // Each round needs its own simulator and settings, so it runs the fixture's SetUp and TearDown
    // itself, in addition to the calls of the test framework. Both must therefore bear being
    // called again.
    SetUp();
    Open(QStringLiteral("set stage BENCH_9\nset mech ODD\nset rfid_record \"%1\"\n").arg(c.tag));
    testsupport::Dialogs().Clear();
    const QString device = Get("DeviceType", "Installed");
    form->QueryInstrument();
    // An unknown stage keeps the installed device and says so.
    EXPECT_EQ(Get("DeviceType", "Installed"), device);
    ASSERT_EQ(Boxes().size(), 1);
    EXPECT_EQ(Boxes()[0].prompt, "Unknown Pellion stage: BENCH_9");
    EXPECT_EQ(Boxes()[0].title, "Getting Pellion Type");
    EXPECT_THAT(PortLog().toStdString(),
                HasSubstr("******* Message dialogue : Getting Pellion Type [Unknown Pellion stage: BENCH_9]"));
    EXPECT_EQ(Get("CageType", "Installed"), "0");
    EXPECT_EQ(List("cboCageType")->currentText(), "Not installed");
    // Four fields, or a code stored in lower case: no head.
    EXPECT_EQ(Get("HeadType", "Installed"), "0") << c.tag;
    EXPECT_EQ(List("cboHeadType")->currentText(), "Not installed");
    TearDown();
  }
}

// With the reader off the query sends RFID OFF and asks for no record. No answer is not the same
// as an unknown head, so the stored head stays instead of becoming 0.
TEST_F(DeviceQuery, ReaderSwitchedOffKeepsTheHead) {
  Set("DeviceType", "SensorEnableRFID", "0");
  Open("set pumps CLOSED\n");
  const QString head = Get("HeadType", "Installed");
  form->QueryInstrument();
  EXPECT_EQ(Sent(), QStringList({"STATUS_STAGE", "STATUS_MECH", "RFID OFF", "STATUS PUMPS"}));
  EXPECT_EQ(Get("HeadType", "Installed"), head);
  EXPECT_EQ(Get("PumpControl", "ModuleInstalled"), "1");
  EXPECT_TRUE(host.Status.contains("Disabling RFID"));
}

// The rule leaves the second and later STATUS_STAGE unanswered; the first belongs to the driver,
// which must get its answer. The query then stops after its first question, so the module, the
// head and the pumps are not asked for and their stored values stay.
TEST_F(DeviceQuery, AnInstrumentThatDoesNotAnswerIsReportedOnce) {
  // The driver's own questions on opening the port come first.
  Open("on STATUS_STAGE #2+ noack\n");
  form->cmdButton(2)->setEnabled(true);
  const QString device = Get("DeviceType", "Installed");
  const QString pumps = Get("PumpControl", "ModuleInstalled");
  testsupport::Dialogs().Clear();
  form->QueryInstrument();
  EXPECT_EQ(Sent(), QStringList({"STATUS_STAGE"}));
  ASSERT_EQ(Boxes().size(), 1);
  EXPECT_EQ(Boxes()[0].title, "Communication Error");
  EXPECT_EQ(Boxes()[0].prompt, "Getting Pellion Type\r\n\r\nPlease ensure that the Pellion is switched on\r\nand in "
                               "'Remote Mode'");
  // The low byte holds the buttons and the icon; bits above it are left out of the comparison.
  EXPECT_EQ(Boxes()[0].style & 0xFF, msgbox::OKOnly + msgbox::Exclamation);
  const std::string log = PortLog().toStdString();
  // The log keeps a box on one line by writing each line end as a comma and a blank, so the empty
  // line in the prompt appears as two commas in a row.
  EXPECT_THAT(log, HasSubstr("******* Message dialogue : Communication Error [Getting Pellion Type, , Please ensure "
                             "that the Pellion is switched on, and in 'Remote Mode']"));
  EXPECT_THAT(log, HasSubstr("******* Message dialogue : button selected : 1"));
  EXPECT_EQ(Get("DeviceType", "Installed"), device);
  EXPECT_EQ(Get("PumpControl", "ModuleInstalled"), pumps);
  EXPECT_TRUE(form->cmdButton(2)->isEnabled());
}

class OlderQuery : public SetupOnSim<PellionSetupForm> {
protected:
  void SetUp() override {
    SetupOnSim::SetUp();
    UseSettingsText(testsupport::ReadFile(testsupport::Resource("Pellion.ini.new")));
    Set("Settings_Communication", "Timeout", "2");
    // Keeps the serial-dilute entries in the lists of this build, which leaves them out when the
    // switch is 1 or missing.
    Set("Modules", "KVXExcluded", "0");
  }
};

// Two separate talks. In the first the stage request fails, which ends the query as in the other
// build but without a box. In the second the tag read carries the word MODEL, and the code is what
// follows "=" in the answer.
TEST_F(OlderQuery, FastReadAsksForTheModelAndFailuresAreSilent) {
  Open("on STATUS_STAGE #2+ noack\nset rfid_model H96\n");
  testsupport::Dialogs().Clear();
  form->QueryInstrument();
  EXPECT_EQ(Sent(), QStringList({"STATUS_STAGE"}));
  EXPECT_TRUE(Boxes().isEmpty());
  TearDown();

  SetUp();
  // Starts with no head installed, so that the number found afterwards can come only from the
  // answer.
  Set("HeadType", "Installed", "0");
  Open("set rfid_model H96\n");
  form->QueryInstrument();
  EXPECT_EQ(Sent(),
            QStringList({"STATUS_STAGE", "STATUS_MECH", "RFID ON", "RFID READ_PERSISTENT MODEL", "STATUS PUMPS"}));
  EXPECT_EQ(Get("HeadType", "Installed"), QString::number(FindIniItemIndex("HeadType", "H96", 18, ini)));
  // The comparison above would also hold if both sides were 0, so this makes sure that an entry
  // was really found.
  EXPECT_NE(Get("HeadType", "Installed"), "0");
}

// ---------------------------------------------------------------- upload on pellion-sim

template <class Form> class UploadOnSim : public SetupOnSim<Form> {
protected:
  // The fixture's settings replace those of the base class before Open reads them.
  void SetUp() override {
    SetupOnSim<Form>::SetUp();
    this->UseSettings(QStringLiteral("setup/Setup.ini"));
  }
  // The text the build composes from the fixture, line by line.
  QStringList Expected() {
    CurrentRecords records;
    LoadCurrentRecords(records);
    QStringList lines = setup::UploadText(records, this->form->ToolBuild()).split("\r\n");
    lines.removeLast();
    return lines;
  }
  // Reads the values the simulator wrote to its state file on SAVE, which shows what the
  // instrument keeps and not merely what it was sent.
  QMap<QString, QString> Saved() const {
    QSettings state(this->sim.StatePath(), QSettings::IniFormat);
    state.beginGroup("SavedCalibration");
    QMap<QString, QString> saved;
    for (const QString &key : state.childKeys())
      saved[key] = state.value(key).toString();
    return saved;
  }
};
using DeviceUpload = UploadOnSim<CalibrateDeviceForm>;
using OlderUpload = UploadOnSim<PellionSetupForm>;

TEST_F(DeviceUpload, EveryLineIsSentInOrderAndSaved) {
  Open("set mech SD\n");
  const QStringList expected = Expected();
  host.changed = true;
  form->UploadCalibration();
  EXPECT_EQ(Sent(), expected);
  // What the instrument keeps: the last value sent under each key.
  QMap<QString, QString> sent;
  for (const QString &line : expected)
    if (const QStringList words = line.split(' '); words.size() == 3)
      sent[words[1].toUpper()] = words[2];
  const QMap<QString, QString> saved = Saved();
  for (auto it = sent.cbegin(); it != sent.cend(); ++it)
    EXPECT_EQ(saved.value(it.key()), it.value()) << it.key().toStdString();
  const ScriptedDialogs::Question question = Boxes().value(0);
  EXPECT_EQ(question.title, "Upload Calibration Data to Pellion");
  EXPECT_EQ(question.prompt, "The calibration data stored on this computer will be transferred\r\nto the Pellion "
                             "overwriting any existing data.\r\n\r\nClick [OK] to upload this information.");
  EXPECT_EQ(question.style & 0xFF, msgbox::OKCancel + msgbox::Exclamation);
  EXPECT_FALSE(host.changed);
  EXPECT_EQ(host.Status.last(), "");
}

// Other upload tests queue no answer and the question is taken as accepted, so Cancel must be
// queued here. Leaving at the question keeps the host's changed mark, which an upload that has
// begun clears.
TEST_F(DeviceUpload, CancelSendsNothing) {
  Open("set mech SD\n");
  testsupport::Dialogs().QueueMsgBoxResult(msgbox::Cancel);
  host.changed = true;
  form->UploadCalibration();
  EXPECT_TRUE(Sent().isEmpty());
  EXPECT_TRUE(host.changed);
  EXPECT_EQ(host.Status.last(), "");
  EXPECT_TRUE(form->cmdButton(0)->isEnabled());
}

// Each line waits for its acknowledgement before the next is sent. Stage 2's X is the third line,
// after stage 1's X and Y, so three lines go out and neither the rest nor the save follows.
TEST_F(DeviceUpload, ARefusedLineEndsTheUploadBeforeTheSave) {
  Open("set mech SD\non \"SET_CALIBRATION STAGE2_X *\" noack\n");
  const QStringList expected = Expected();
  host.changed = true;
  form->UploadCalibration();
  EXPECT_EQ(Sent(), expected.mid(0, 3));
  EXPECT_THAT(sim.ReceivedLines(), Not(::testing::Contains(QString("SET_CALIBRATION SAVE"))));
  // The status names the line and why it went unanswered.
  EXPECT_EQ(host.Status.last(), "Upload to Pellion not completed: the instrument did not acknowledge " + expected[2]);
  // The mark is cleared although the upload failed: it concerns what is stored on this computer,
  // and that has not changed.
  EXPECT_FALSE(host.changed);
  EXPECT_TRUE(form->cmdButton(0)->isEnabled());
  EXPECT_TRUE(form->cmdButton(2)->isEnabled());
  // The box of the failed line names the operation under way.
  ASSERT_EQ(Boxes().size(), 2);
  EXPECT_EQ(Boxes()[1].title, "Communication Error");
  EXPECT_TRUE(Boxes()[1].prompt.startsWith("Uploading Data to Pellion\r\n\r\n"));
}

// The upload stops at the same line as in the other build and the status says the same, but no
// communication box appears.
TEST_F(OlderUpload, ARefusedLineIsNotReported) {
  Open("set mech SD\non \"SET_CALIBRATION STAGE2_X *\" noack\n");
  const QStringList expected = Expected();
  form->UploadCalibration();
  EXPECT_EQ(Sent().size(), 3);
  EXPECT_EQ(Boxes().size(), 1); // the question only
  EXPECT_EQ(host.Status.last(), "Upload to Pellion not completed: the instrument did not acknowledge " + expected[2]);
}

// The upload is a talk of its own: an Abort left set before it (as the end
// of a run leaves it) stops nothing, while one set during it ends it at the
// line under way, which the status names.
TEST_F(DeviceUpload, AnAbortBeforeStopsNothingAndOneDuringEndsIt) {
  // The answer is held back for 400 ms, which leaves time to set the Abort while the line has been
  // received but not yet acknowledged.
  Open("set mech SD\non \"SET_CALIBRATION STAGE2_X *\" delay 400\n");
  const QStringList expected = Expected();
  const auto link = driver->MachineControl();
  link->setAbort(true);
  bool stopped = false;
  // The observer is called while the upload waits. It acts once, as soon as the simulator has
  // received the third line, so the Abort falls within that exchange and not between two lines.
  waiting::SetYieldObserver([&] {
    if (!stopped && sim.ReceivedLines().contains(expected[2])) {
      stopped = true;
      link->setAbort(true);
    }
  });
  form->UploadCalibration();
  // The observer refers to locals of this test, so it is removed before they go out of scope.
  waiting::SetYieldObserver({});
  // Without this check the test would not show whether the Abort was ever set during the upload.
  ASSERT_TRUE(stopped);
  EXPECT_EQ(Sent(), expected.mid(0, 3));
  EXPECT_THAT(sim.ReceivedLines(), Not(::testing::Contains(QString("SET_CALIBRATION SAVE"))));
  EXPECT_EQ(host.Status.last(), "Upload to Pellion not completed: " + expected[2] + " was stopped (Aborted)");
  EXPECT_TRUE(form->cmdButton(0)->isEnabled());
}

} // namespace

// ---------------------------------------------------------------- download on pellion-sim

namespace {

// Turns keys into the requests as they are sent. The lists it returns are joined with + and
// compared as a whole, so the order of the keys counts.
QStringList Asked(std::initializer_list<const char *> keys) {
  QStringList lines;
  for (const char *key : keys)
    lines << QStringLiteral("GET_CALIBRATION ") + key;
  return lines;
}

// Both builds ask these first, X before Y for each position. Stage 3's X is the fifth key, which
// the tests of an unusable answer rely on.
const std::initializer_list<const char *> kStageKeys = {
    "STAGE1_X",      "STAGE1_Y",     "STAGE2_X",      "STAGE2_Y",      "STAGE3_X",       "STAGE3_Y",
    "STAGE4_X",      "STAGE4_Y",     "STAGE5_X",      "STAGE5_Y",      "STAGE6_X",       "STAGE6_Y",
    "CHUTESTAGE_X",  "CHUTESTAGE_Y", "NEST8_STAGE_X", "NEST8_STAGE_Y", "NEST12_STAGE_X", "NEST12_STAGE_Y",
    "RESERVOIR_X",   "RESERVOIR_Y",  "WASH_X",        "WASH_Y",        "RACK_STAGE1_X",  "RACK_STAGE1_Y",
    "RACK_STAGE2_X", "RACK_STAGE2_Y"};
// Asked after the keys of the heads. In one build they are the end of the download, in the other
// the flags still follow.
const std::initializer_list<const char *> kSerialDiluteKeys = {"WELL_A1_SD_X", "WELL_A1_SD_Y", "CHUTE_SD_X",
                                                               "CHUTE_SD_Y",   "NEST8_SD_X",   "NEST8_SD_Y",
                                                               "NEST12_SD_X",  "NEST12_SD_Y"};

// Fields count from 0, and a field past the end gives an empty string. The entry is cut at every
// comma, so it must not have one inside a quoted name. In a position entry field 3 is the stage X
// and field 4 the stage Y.
QString EntryField(const QString &entry, int field) { return entry.split(',').value(field); }

} // namespace

template <class Form> class DownloadOnSim : public UploadOnSim<Form> {
protected:
  // An answer the download cannot use, or none at all, ends it: nothing more
  // is asked, Pellion.ini keeps every byte, and the status, a box and the
  // port log name the key and the reply. Stage 3's X is 1200 in the file and
  // 4321 in the instrument.
  void ExpectAnUnusableAnswerChangesNothing() {
    const struct {
      const char *rule;
      // Null where only the start of the status is checked, not the wording of the failure.
      const char *told; // how the request went, as the status names it
    } cases[] = {
        {"reply GARBAGE", "answered \"GARBAGE\""},
        {"reply STAGE3_X=43x1", "answered \"STAGE3_X=43x1\""},
        {"reply STAGE3_X=", "answered \"STAGE3_X=\""},
        {"reply STAGE4_X=999", "answered \"STAGE4_X=999\""},
        {"reply STAGE3_X=1e308", "answered \"STAGE3_X=1e308\""},
        {"noack", "not answered"},
        {"noend", nullptr},
    };
    for (const auto &c : cases) {
      SCOPED_TRACE(c.rule);
      // Each rule needs a newly started simulator and unchanged settings, so the round runs SetUp
      // and TearDown itself.
      this->SetUp();
      this->Open(QStringLiteral("set mech SD\ncalibration STAGE3_X 4321\ncalibration DELTA_Z 7\n"
                                "on \"GET_CALIBRATION STAGE3_X\" %1\n")
                     .arg(QString::fromLatin1(c.rule)));
      // The driver stores what it learns of the instrument when its port
      // opens: that is its own business, not the download's.
      this->driver->MachineControl()->setPortOpen(true);
      const QByteArray before = testsupport::ReadFile(this->ini);
      this->host.changed = true;
      this->form->DownloadCalibration();
      // Four keys were answered before the bad one. Their answers must not reach the file either,
      // so a download has to hold everything back until the last answer is in.
      EXPECT_EQ(this->Sent(), Asked({"STAGE1_X", "STAGE1_Y", "STAGE2_X", "STAGE2_Y", "STAGE3_X"}));
      EXPECT_EQ(testsupport::ReadFile(this->ini), before);
      const QString status = this->host.Status.last();
      EXPECT_TRUE(status.startsWith("Download from Pellion not completed: STAGE3_X ")) << status.toStdString();
      if (c.told)
        EXPECT_EQ(status, "Download from Pellion not completed: STAGE3_X " + QString::fromLatin1(c.told));
      const auto boxes = this->Boxes();
      ASSERT_FALSE(boxes.isEmpty());
      // The last box is the download's own; the question comes before it, and a report of the
      // failed exchange may as well.
      const ScriptedDialogs::Question box = boxes.last();
      EXPECT_EQ(box.title, "Download Calibration Data from Pellion");
      EXPECT_TRUE(box.prompt.startsWith("Download from Pellion not completed.\r\n\r\nGET_CALIBRATION STAGE3_X was "))
          << box.prompt.toStdString();
      EXPECT_TRUE(box.prompt.endsWith("\r\n\r\nPellion.ini was not changed.")) << box.prompt.toStdString();
      if (c.told)
        EXPECT_TRUE(box.prompt.contains(QString::fromLatin1(c.told))) << box.prompt.toStdString();
      EXPECT_THAT(this->PortLog().toStdString(),
                  HasSubstr("Message dialogue : Download Calibration Data from Pellion [Download from Pellion not "
                            "completed., , GET_CALIBRATION STAGE3_X was "));
      // The mark is cleared although nothing was stored, as after a failed upload, and the button
      // can be used again for another try.
      EXPECT_FALSE(this->host.changed);
      EXPECT_TRUE(this->form->cmdButton(1)->isEnabled());
      this->TearDown();
    }
  }
};
using DeviceDownload = DownloadOnSim<CalibrateDeviceForm>;
using OlderDownload = DownloadOnSim<PellionSetupForm>;

TEST_F(DeviceDownload, AsksEveryKeyInOrderAndStoresTheAnswers) {
  // S steps of 0.005 mm for the stroke; a second 96/384 head after the first.
  Set("Device_Type1_Cage2", "Axis4", "S,0.005,100,5000,800,0,8000,8000,1,1,1,1,1,1,0");
  // The list of heads ends at the first gap. Emptying Item6 makes the new head the last one read,
  // whatever the settings held after it.
  Set("HeadType", "Item5", "\"96 channel B\",MICROTITER,1,300,0,96,10,0,0,0,0,0,1,0,1,0,96_CH");
  Set("HeadType", "Item6", "");
  Open("set mech SD\n"
       "calibration STAGE1_X 1234.5\ncalibration STAGE2_X 1235.5\ncalibration DELTA_Z -12.5\n"
       "calibration TipEject_1Ch_1250_S -1234\ncalibration TipChange_Z 11\ncalibration HeadChange_Z 22\n"
       "calibration TipChange_S 4321\ncalibration AspirateOrigin_96_384 777\n");
  host.changed = true;
  form->DownloadCalibration();
  const QStringList heads96 =
      Asked({"TipChange_Z", "TipChange_S", "HeadChange_Z", "HeadChange_S", "AspirateOrigin_96_384"});
  // The keys are asked head by head, not once each: the two 96 channel heads ask the same five,
  // and HeadEject_SD_S and HeadLock_SD_S come again for each serial-dilute head. The repeats are
  // part of the expected order.
  EXPECT_EQ(Sent(), Asked(kStageKeys) + Asked({"Delta_Z"}) + heads96 + heads96 +
                        Asked({"HeadEject_SD_S",     "HeadLock_SD_S",       "PickUp_1CHSHORT_Z",
                               "DropOff_1CHSHORT_Z", "TipEject_1Ch_1250_S", "AspirateOrigin_1Ch_1250_S",
                               "HeadEject_SD_S",     "HeadLock_SD_S",       "PickUp_1CHLONG_Z",
                               "DropOff_1CHLONG_Z",  "TipEject_1Ch_12_S",   "AspirateOrigin_1Ch_12_S",
                               "HeadEject_SD_S",     "HeadLock_SD_S",       "PickUp_8CH_Z",
                               "DropOff_8CH_Z",      "ChuteEject_Z",        "RackPickup_12_300_Z",
                               "RackEject_12_300_Z", "RackPickup_1250_Z",   "RackEject_1250_Z"}) +
                        Asked(kSerialDiluteKeys));
  // Halves go to the even neighbour.
  EXPECT_EQ(EntryField(Get("Position_1", "Item1"), 3), "1234");
  EXPECT_EQ(EntryField(Get("Position_1", "Item2"), 3), "1236");
  EXPECT_EQ(Get("Z_Calibration", "DeltaZ"), "-12.5");
  // -1234 steps at 0.005 mm, without its sign.
  EXPECT_EQ(EntryField(Get("HeadType", "Item2"), 13), "6.17");
  // Both 96/384 heads take the values; the head-change height wins.
  for (const char *item : {"Item1", "Item5"}) {
    EXPECT_EQ(EntryField(Get("HeadType", item), 14), "22") << item;
    EXPECT_EQ(EntryField(Get("HeadType", item), 12), "777") << item;
  }
  // The tip-change S value belongs to the module, not to the head, so it is found in the module's
  // entry while the heights went to the heads.
  EXPECT_EQ(EntryField(Get("CageType", "Item1"), 7), "4321");
  // Keys the instrument does not keep leave the stored values.
  EXPECT_EQ(EntryField(Get("Position_1", "Item11"), 3), "3800");
  EXPECT_EQ(EntryField(Get("Position_1", "Item11"), 4), "3900");
  EXPECT_FALSE(host.changed);
  EXPECT_EQ(host.Status.last(), "");
  EXPECT_TRUE(Boxes().size() == 1 && Boxes()[0].title == "Download Calibration Data from Pellion");
}

// Storing one value rewrites the whole entry, so fields at its end that the download does not use
// have to be carried along. Only their spelling may change: a true value stored as -1 comes back
// as 1, while 2.5, 7.5 and 12.5 stay as they are.
TEST_F(DeviceDownload, FieldsBeyondTheEditionWidthsSurvive) {
  Set("Position_1", "Item1", "STAGE1,\"Stage 1\",PLATE,1000,2000,6,7,250,150,60,61,0,0,0,-1,-1,3,2.5,-1,-1");
  Set("HeadType", "Item3",
      "\"SD 1ch long\",SERIALDILUTE,1,12.5,0,1,10,0,0,0,0,0,910,1.25,42,43.5,1_CH_LONG,0,\"\",-1,7.5");
  Set("TipType", "Item2",
      "\"SD tip 300\",SERIALDILUTE,0,0,0,0,0,20,25,2600,0,0,0,0,0,-1,0,0,\"VCTIP300\",12.5,-1,-1,4");
  // WELL_A1_SD_X goes to field 5 of the same entry that takes STAGE1_X in field 3, so one entry
  // receives two answers.
  Open("set mech SD\ncalibration STAGE1_X 1111\ncalibration WELL_A1_SD_X 8\n");
  form->DownloadCalibration();
  const struct {
    const char *section, *item;
    int field;
    const char *value;
  } cases[] = {{"Position_1", "Item1", 3, "1111"}, {"Position_1", "Item1", 5, "8"},  {"Position_1", "Item1", 16, "3"},
               {"Position_1", "Item1", 17, "2.5"}, {"Position_1", "Item1", 18, "1"}, {"Position_1", "Item1", 19, "1"},
               {"HeadType", "Item3", 19, "1"},     {"HeadType", "Item3", 20, "7.5"}, {"TipType", "Item2", 19, "12.5"},
               {"TipType", "Item2", 20, "1"},      {"TipType", "Item2", 21, "1"},    {"TipType", "Item2", 22, "4"}};
  for (const auto &c : cases)
    EXPECT_EQ(EntryField(Get(c.section, c.item), c.field), c.value) << c.section << " " << c.field;
  EXPECT_EQ(host.Status.last(), "");
}

TEST_F(DeviceDownload, AnUnusableAnswerChangesNothing) { ExpectAnUnusableAnswerChangesNothing(); }
TEST_F(OlderDownload, AnUnusableAnswerChangesNothing) { ExpectAnUnusableAnswerChangesNothing(); }

// The flag before the bad one is answered OFF while the file has it ON. If answers were stored as
// they came, this one would already have changed the file.
TEST_F(OlderDownload, AnUnusableFlagChangesNothing) {
  Open("set mech SD\ncalibration AxisCalibratedXY OFF\n"
       "on \"GET_CALIBRATION AxisCalibratedSDXY\" reply AXISCALIBRATEDSDXY=MAYBE\n");
  driver->MachineControl()->setPortOpen(true);
  const QByteArray before = testsupport::ReadFile(ini);
  form->DownloadCalibration();
  EXPECT_EQ(Sent().last(), "GET_CALIBRATION AxisCalibratedSDXY");
  EXPECT_EQ(testsupport::ReadFile(ini), before);
  EXPECT_EQ(host.Status.last(),
            "Download from Pellion not completed: AxisCalibratedSDXY answered \"AXISCALIBRATEDSDXY=MAYBE\"");
}

// The question comes before the first request, so Cancel leaves the instrument unasked, the file
// as it was and the host's changed mark set.
TEST_F(DeviceDownload, CancelAsksNothing) {
  Open("set mech SD\n");
  const QByteArray before = testsupport::ReadFile(ini);
  testsupport::Dialogs().QueueMsgBoxResult(msgbox::Cancel);
  host.changed = true;
  form->DownloadCalibration();
  EXPECT_TRUE(Sent().isEmpty());
  EXPECT_EQ(testsupport::ReadFile(ini), before);
  EXPECT_TRUE(host.changed);
  EXPECT_EQ(host.Status.last(), "");
}

TEST_F(OlderDownload, AsksItsOwnStepsAndStoresTheFlags) {
  // A head of kind CALIBRATE is asked for like a serial-dilute head, with TeachTool in the names
  // of its pick-up and drop-off keys. Emptying the next item ends the list after it.
  Set("HeadType", "Item5", "\"Teach tool\",CALIBRATE,1,0,0,1,10,0,0,0,0,0,0,0,48,49,1_CH_SHORT");
  Set("HeadType", "Item6", "");
  Open("set mech SD\ncalibration AxisCalibratedSDNest ON\ncalibration AxisCalibratedXY OFF\n");
  form->DownloadCalibration();
  // Compared with the other build, the keys of the 96 channel heads, the tip-eject strokes, the
  // chute and the rack heights are not asked for, and the seven flags are asked at the end.
  EXPECT_EQ(Sent(), Asked(kStageKeys) + Asked({"Delta_Z"}) +
                        Asked({"HeadEject_SD_S", "HeadLock_SD_S", "PickUp_1CHSHORT_Z", "DropOff_1CHSHORT_Z",
                               "AspirateOrigin_1Ch_1250_S", "HeadEject_SD_S", "HeadLock_SD_S", "PickUp_1CHLONG_Z",
                               "DropOff_1CHLONG_Z", "AspirateOrigin_1Ch_12_S", "HeadEject_SD_S", "HeadLock_SD_S",
                               "PickUp_8CH_Z", "DropOff_8CH_Z", "HeadEject_SD_S", "HeadLock_SD_S", "PickUp_TeachTool_Z",
                               "DropOff_TeachTool_Z"}) +
                        Asked(kSerialDiluteKeys) +
                        Asked({"MicrotiterIsCalibrated", "SerialDiluteIsCalibrated", "AxisCalibratedXY",
                               "AxisCalibratedSDXY", "AxisCalibratedSDNest", "AxisCalibratedZ", "AxisCalibratedS"}));
  // The file starts with this flag off and the XY flag on, so both answers must turn the stored
  // value round. The comparison is made as Boolean because the spelling in the file does not
  // matter here.
  EXPECT_EQ(conv::ToBoolean(Get("DeviceType", "AxisCalibratedSDNest")), true);
  EXPECT_EQ(conv::ToBoolean(Get("DeviceType", "AxisCalibratedXY")), false);
  // Unknown to the instrument: kept.
  EXPECT_EQ(conv::ToBoolean(Get("DeviceType", "AxisCalibratedS")), true);
  EXPECT_EQ(host.Status.last(), "");
}
