// The serial-dilute XY calibration tool on a recording link: its pages, the
// reference it shows, the save with its upload and the factory defaults.

#include "stepfixture.h"

#include "../addins/wizardonsim.h"

#include "addinshell.h"
#include "calibratesdxy/frmaddin.h"
#include "calibrationupload.h"
#include "recordinghost.h"
#include "recordreaders.h"
#include "scripteddialogs.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QLocale>

#include <gtest/gtest.h>

using namespace calibrationtest;
using calibratesdxy::frmAddIn;
using calibration::TeachPage;
using calibrationfixture::CalibrationFormTest;

namespace {

PositionRecord Factory(const QString &name, std::array<qint32, 6> sd) {
  PositionRecord p;
  p.Name = name;
  p.Field5 = sd[0], p.Field6 = sd[1], p.Field7 = sd[2], p.Field8 = sd[3], p.Field9 = sd[4], p.Field10 = sd[5];
  return p;
}

// The factory references of the tests, in steps; NOSUCH has no stage location.
const QList<PositionRecord> kFactory = {
    Factory("STAGE1", {150, 250, 350, 450, 550, 650}), Factory("STAGE2", {1100, 900, 1300, 1000, 1200, 800}),
    Factory("TIPCHUTE", {2000, 2000, 2200, 2200, 2400, 2400}), Factory("NOSUCH", {1, 1, 1, 1, 1, 1}),
    Factory("STAGE6", {3000, 3000, 3000, 3000, 3000, 3000})};

calibratesdxy::FactoryReferences TestFactory() {
  return {[](int n) -> std::optional<PositionRecord> {
            if (n < 1 || n > kFactory.size())
              return std::nullopt;
            return kFactory[n - 1];
          },
          [](const QString &name) -> std::optional<PositionRecord> {
            for (const PositionRecord &p : kFactory)
              if (p.Name == name)
                return p;
            return std::nullopt;
          }};
}

class SDXYTest : public CalibrationFormTest<frmAddIn> {
protected:
  // `testFactory`: the tests' references in place of the file's.
  explicit SDXYTest(QByteArray ini = kIni, bool testFactory = true)
      : CalibrationFormTest(std::move(ini)), testFactory_(testFactory) {}
  void Made(frmAddIn &tool) override {
    if (testFactory_)
      tool.SetFactoryReferences(TestFactory());
  }

  QComboBox *Positions() { return form->Frame()->findChild<QComboBox *>("cboPosn"); }
  // Through the pages to the calibration page with a fitted tool.
  void OpenCalibrationPage() {
    form->cmdButton_Click(8);
    ASSERT_EQ(form->Page(), TeachPage::Warning);
    form->Frame()->findChild<QCheckBox *>("chkToolInstalled")->click();
    form->Button(0)->click();
    ASSERT_EQ(form->Page(), TeachPage::Calibration);
    Link().Take();
    host.Status.clear();
  }
  void Choose(const QString &caption) { Positions()->setCurrentIndex(Positions()->findText(caption)); }
  PositionRecord Stored(const QString &name) {
    IniHelper::ClearCache();
    CurrentRecords records;
    LoadCurrentRecords(records);
    return ReadStagePosition(records, QString(), name, QString());
  }
  // The three pairs of a stored location.
  std::array<qint32, 6> StoredPairs(const QString &name) {
    const PositionRecord p = Stored(name);
    return {p.Field5, p.Field6, p.Field7, p.Field8, p.Field9, p.Field10};
  }

private:
  bool testFactory_;
};

TEST_F(SDXYTest, ShellOfTheTool) {
  EXPECT_EQ(form->windowTitle(), "Calibrate Serial Dilute Locations");
  EXPECT_EQ(form->HelpContextID(), 9014);
  EXPECT_TRUE(form->ShowStatusBar());
  EXPECT_TRUE(form->ShowButtons());
  EXPECT_EQ(form->Page(), TeachPage::Initial);
  EXPECT_TRUE(form->Frame()->findChild<QGroupBox *>("fraInitial")->isVisibleTo(form->Frame()));
  EXPECT_FALSE(form->Frame()->findChild<QGroupBox *>("fraPosition")->isVisibleTo(form->Frame()));
  // Release closes the port first.
  form->setObjectParent(nullptr);
  EXPECT_EQ(Link().Calls.value(0), "PortOpen(False)");
}

TEST(SDXYShell, CaptionBeforeTheFormIsShown) {
  AddInConnect<frmAddIn> connect;
  EXPECT_EQ(connect.Caption(), "Calibrate Serial Dilute Locations");
  EXPECT_FALSE(connect.LoadedForm()->isVisible());
}

TEST_F(SDXYTest, AHostWithoutStatusBarRunsTheToolAsUsual) {
  QWidget plain;
  form->setFormParent(&plain);
  OpenCalibrationPage();
  Link().Reply = "SD_X=1100";
  form->Button(2)->click();
  EXPECT_EQ(Link().Take().size(), 8);
  EXPECT_TRUE(form->Homed());
  EXPECT_TRUE(host.Status.isEmpty());
}

TEST_F(SDXYTest, NothingMovesWhileARunExecutes) {
  OpenCalibrationPage();
  form->Button(2)->click(); // taught before the run started
  Link().Take();
  addintest::BusyHost running; // its main window runs a sequence
  form->setFormParent(&running);
  for (int index : {1, 2, 14, 8}) {
    testsupport::Dialogs().QueueMsgBoxResult(msgbox::OK);
    form->cmdButton_Click(index);
  }
  EXPECT_TRUE(Link().Sent.isEmpty());
  // A save stores the values but sends nothing.
  testsupport::Dialogs().QueueMsgBoxResult(msgbox::OK);
  testsupport::Dialogs().QueueMsgBoxResult(msgbox::OK);
  form->cmdButton_Click(4);
  EXPECT_TRUE(Link().Sent.isEmpty());
  EXPECT_EQ(Value("DeviceType", "AxisCalibratedSDXY"), "1");
  EXPECT_EQ(running.Status.last(), "Upload to Pellion not completed: a run is executing");
}

TEST_F(SDXYTest, ContinueAsksTheInstrumentAndShowsStageTwo) {
  OpenCalibrationPage();
  EXPECT_EQ(Value("HeadType", "Installed"), "3"); // the teach tool
  EXPECT_EQ(Box("txtCurrentHead")->text(), "1 Channel Teach Tool");
  EXPECT_EQ(Positions()->currentText(), "Stage 2");
  EXPECT_EQ(Positions()->count(), 4);
  // The teach tool has one channel: STAGE2's factory 1-channel pair.
  EXPECT_EQ(Box("txtSDXReference")->text(), "1100");
  EXPECT_EQ(Box("txtSDYReference")->text(), "900");
  EXPECT_EQ(Box("txtSDXCurrentStep")->text(), "1100 steps");
  EXPECT_FALSE(host.changed);
  // Only Move to Position and Home All until the instrument has moved.
  for (int index : {12, 13, 14, 15, 6, 9})
    EXPECT_FALSE(form->Button(index)->isEnabled()) << index;
  EXPECT_TRUE(form->Button(2)->isEnabled());
  EXPECT_TRUE(form->Button(1)->isEnabled());
}

TEST_F(SDXYTest, AnInstrumentThatDoesNotAnswerStaysOnTheWarningPage) {
  Link().BeforeSend = [this](const QString &) { Link().setAbort(true); };
  form->cmdButton_Click(8);
  EXPECT_EQ(form->Page(), TeachPage::Warning);
  EXPECT_EQ(Link().Take(), QStringList({"REV"}));
  EXPECT_EQ(Positions()->count(), 0);
}

TEST_F(SDXYTest, MoveThenJogThenChooseAnother) {
  OpenCalibrationPage();
  Link().Reply = "SD_X=1100";
  form->Button(2)->click();
  EXPECT_EQ(Link().Take(), QStringList({"HOME ALL", "MOVE X 14000", "MOVE Y 3000", "MOVE SD_X 1100", "MOVE SD_Y 900",
                                        "POS SD_X", "POS SD_Y", "POS Z"}));
  EXPECT_TRUE(form->Homed());
  for (int index : {12, 13, 14, 15, 6, 9, 2, 1})
    EXPECT_TRUE(form->Button(index)->isEnabled()) << index;
  form->Button(14)->click(); // right, 0.1 mm
  EXPECT_EQ(Link().Take(), QStringList({"MOVE SD_X 1110"}));
  EXPECT_EQ(Box("txtSDXCurrentStep")->text(), "1110 steps");
  EXPECT_TRUE(host.changed);
  Choose("Stage 1");
  EXPECT_FALSE(form->Homed());
  EXPECT_FALSE(form->Button(14)->isEnabled());
  EXPECT_EQ(Box("txtSDXReference")->text(), "150");
}

// The calibration page with the 12-channel head installed: STAGE2 shows
// its factory 12-channel pair 1200 / 800.
class SDXYSaveTest : public SDXYTest {
protected:
  void SetUp() override {
    SDXYTest::SetUp();
    SetIni("VolumeCorrection_1_CH_LONG_12.5", "Item1", "1,0.985,\"VC_1L_12_1\"");
    SetIni("VolumeCorrection_8_CH_30", "Item1", "1,1.02,\"VC_8_30_1\"");
    OpenCalibrationPage();
    SetIni("HeadType", "Installed", "1");
    IniHelper::ClearCache();
    form->ShowPositionPage();
  }
  // Taught as the operator teaches: Move to Position, then the boxes as
  // the arrows would leave them. What the move sent and showed is dropped.
  void Teach(const QString &x, const QString &y) {
    form->cmdButton_Click(2);
    Link().Take();
    host.Status.clear();
    host.DisableClose.clear();
    Box("txtSDXCurrentStep")->setText(x);
    Box("txtSDYCurrentStep")->setText(y);
    host.changed = true;
  }
  QString VolumeLines() {
    CurrentRecords records;
    LoadCurrentRecords(records);
    return UploadVolumeCorrections(records, "1_CH_LONG", "12.5", QString(), CorrectionUpload::EveryPoint) +
           UploadVolumeCorrections(records, "8_CH", "30", QString(), CorrectionUpload::EveryPoint);
  }
  QStringList Lines(const QString &text) { return text.split("\r\n", Qt::SkipEmptyParts); }
};

TEST_F(SDXYSaveTest, TheTaughtDifferenceMovesEveryLocation) {
  EXPECT_EQ(Box("txtSDXReference")->text(), "1200");
  EXPECT_EQ(Box("txtSDYReference")->text(), "800");
  Teach("1235 steps", "790 steps");
  Save();
  const auto &asked = testsupport::Dialogs().Questions();
  ASSERT_EQ(asked.size(), 1);
  EXPECT_EQ(asked[0].title, "Save Serial Dilute X and Y Axis Positions");
  EXPECT_TRUE(asked[0].prompt.startsWith("The X and Y axis values for each serial dilute location will\r\nbe "));
  EXPECT_TRUE(asked[0].prompt.endsWith("memory.\r\n\r\nClick [OK] to save these values."));
  using Pairs = std::array<qint32, 6>;
  EXPECT_EQ(StoredPairs("STAGE1"), Pairs({185, 240, 385, 440, 585, 640}));
  EXPECT_EQ(StoredPairs("STAGE2"), Pairs({1135, 890, 1335, 990, 1235, 790}));
  EXPECT_EQ(StoredPairs("TIPCHUTE"), Pairs({2035, 1990, 2235, 2190, 2435, 2390}));
  EXPECT_EQ(StoredPairs("STAGE6"), Pairs({3035, 2990, 3035, 2990, 3035, 2990}));
  // Every other field stays; the factory name without a location adds none.
  EXPECT_EQ(Stored("STAGE2").X, 14000);
  EXPECT_TRUE(Stored("STAGE2").LowerStage);
  EXPECT_EQ(Value("Position_1", "Item5"), "<missing>");
  EXPECT_EQ(Value("DeviceType", "AxisCalibratedSDXY"), "1");
  EXPECT_EQ(Link().Take(), Lines("SET_CALIBRATION WELL_A1_SD_X 185\r\nSET_CALIBRATION WELL_A1_SD_Y 240\r\n"
                                 "SET_CALIBRATION CHUTE_SD_X 2035\r\nSET_CALIBRATION CHUTE_SD_Y 1990\r\n" +
                                 VolumeLines() + "SET_CALIBRATION SAVE\r\n"));
  EXPECT_EQ(VolumeLines(), "SET_CALIBRATION VC_1L_12_1 98500\r\nSET_CALIBRATION VC_8_30_1 102000\r\n");
  EXPECT_EQ(host.Status, QStringList({"Saving values...", "Updating the Pellion's memory...", ""}));
  EXPECT_FALSE(host.changed);
  EXPECT_EQ(host.DisableClose, QList<bool>({true, false}));

  // Saved: the location shows its stored pair, and saving again without a
  // jog changes nothing.
  form->ShowPositionPage();
  EXPECT_EQ(Box("txtSDXReference")->text(), "1235");
  EXPECT_EQ(Box("txtSDYCurrentStep")->text(), "790 steps");
  Save();
  EXPECT_EQ(StoredPairs("STAGE1"), Pairs({185, 240, 385, 440, 585, 640}));
  EXPECT_EQ(StoredPairs("STAGE2"), Pairs({1135, 890, 1335, 990, 1235, 790}));
  EXPECT_EQ(Value("DeviceType", "AxisCalibratedSDXY"), "1");
}

// The host's OK saves what is not saved yet: after a completed save it only
// closes; a jog after it, factory defaults or an upload that stopped leave
// something to save, and OK asks again.
TEST_F(SDXYSaveTest, OKAfterACompletedSaveDoesNotAskAgain) {
  calibrationfixture::ExpectOKSavesOnlyWhatIsUnsaved(
      *form, host, Link(),
      [this] {
        Teach("1235 steps", "790 steps");
        Save();
      },
      "Save Serial Dilute X and Y Axis Positions",
      {{"a jog", [this] { form->Button(14)->click(); }},
       {"factory defaults",
        [this] {
          testsupport::Dialogs().QueueMsgBoxResult(msgbox::Yes);
          form->cmdButton_Click(10);
        }},
       {"an upload that stopped",
        [this] { calibrationfixture::WithRefusedLine(Link(), "SET_CALIBRATION CHUTE_SD_X", [this] { Save(); }); }}});
}

TEST_F(SDXYSaveTest, ALocationKeepsItsFieldsThroughTheSave) {
  // Field 17 is a number in these files, not a flag.
  SetIni("Position_1", "Item1", "STAGE1,\"Stage 1\",PIPETTE,2000,3000,100,200,300,400,500,600,0,0,,1,1,0,2.5,1,0");
  IniHelper::ClearCache();
  Teach("1235 steps", "790 steps");
  Save();
  EXPECT_EQ(Value("Position_1", "Item1"),
            "STAGE1,\"Stage 1\",PIPETTE,2000,3000,185,240,385,440,585,640,0,0,,1,1,0,2.5,1,0");
}

TEST_F(SDXYSaveTest, CancelChangesNothing) {
  const QByteArray before = testsupport::ReadFile(IniPath());
  Teach("1235 steps", "790 steps");
  Save(msgbox::Cancel);
  EXPECT_EQ(testsupport::ReadFile(IniPath()), before);
  EXPECT_TRUE(Link().Sent.isEmpty());
  EXPECT_TRUE(host.changed);
}

TEST_F(SDXYSaveTest, WithoutUploadOnlyTheFileIsWritten) {
  SetIni("DeviceType", "UploadCalibrationData", "0");
  IniHelper::ClearCache();
  Teach("1210 steps", "800 steps");
  Save();
  EXPECT_EQ(Stored("STAGE1").Field5, 160);
  EXPECT_TRUE(Link().Sent.isEmpty());
  EXPECT_FALSE(host.changed);
}

TEST_F(SDXYSaveTest, NoChuteLocationSendsNoChuteLines) {
  SetIni("Position_1", "Item3", "OTHER,\"Other\",PIPETTE,0,0,1,1,1,1,1,1,0,0,,0,0,0,0,0,0");
  IniHelper::ClearCache();
  Teach("1200 steps", "800 steps");
  Save();
  EXPECT_EQ(Link().Take(), Lines("SET_CALIBRATION WELL_A1_SD_X 150\r\nSET_CALIBRATION WELL_A1_SD_Y 250\r\n" +
                                 VolumeLines() + "SET_CALIBRATION SAVE\r\n"));
  EXPECT_EQ(Value("Position_1", "Item3"), "OTHER,\"Other\",PIPETTE,0,0,1,1,1,1,1,1,0,0,,0,0,0,0,0,0");
}

TEST_F(SDXYSaveTest, AnUploadThatStopsIsNotCompleted) {
  Link().BeforeSend = [this](const QString &line) { Link().Succeeds = !line.startsWith("SET_CALIBRATION CHUTE_SD_X"); };
  Teach("1235 steps", "790 steps");
  Save();
  const QStringList sent = Link().Take();
  EXPECT_EQ(sent.last(), "SET_CALIBRATION CHUTE_SD_X 2035");
  EXPECT_FALSE(sent.contains("SET_CALIBRATION SAVE"));
  EXPECT_TRUE(host.Status.last().startsWith("Upload to Pellion not completed: " + sent.last()))
      << host.Status.last().toStdString();
  EXPECT_TRUE(host.changed);
  EXPECT_EQ(Value("DeviceType", "AxisCalibratedSDXY"), "1"); // the values stay written
}

TEST_F(SDXYSaveTest, ALocationThatCannotBeWrittenStopsTheSave) {
  SetIni("DeviceType", "SDXYEncoderMMStepFactorOff", "0");
  IniHelper::ClearCache();
  Teach("1235 steps", "790 steps");
  Save();
  const auto &asked = testsupport::Dialogs().Questions();
  ASSERT_EQ(asked.size(), 2);
  EXPECT_EQ(asked[1].prompt, "The location STAGE1 could not be saved.");
  EXPECT_EQ(asked[1].title, "Save Serial Dilute X and Y Axis Positions");
  EXPECT_EQ(Value("DeviceType", "AxisCalibratedSDXY"), "0");
  EXPECT_TRUE(Link().Sent.isEmpty());
  EXPECT_TRUE(host.changed);
}

TEST_F(SDXYSaveTest, FactoryDefaultsAskFirstAndShowTheFactoryPair) {
  SetIni("DeviceType", "AxisCalibratedSDXY", "1");
  IniHelper::ClearCache();
  form->ShowPositionPage();
  EXPECT_EQ(Box("txtSDXReference")->text(), "1200"); // the stored pair
  SetIni("Position_1", "Item2", "STAGE2,\"Stage 2\",PIPETTE,14000,3000,1000,1100,1200,1300,1250,850,1,0,,1,1,0,0,0,0");
  IniHelper::ClearCache();
  form->ShowPositionPage();
  EXPECT_EQ(Box("txtSDXReference")->text(), "1250");
  const QByteArray before = testsupport::ReadFile(IniPath());
  for (const int answer : {msgbox::No, msgbox::Cancel}) {
    testsupport::Dialogs().QueueMsgBoxResult(answer);
    form->cmdButton_Click(10);
    EXPECT_EQ(testsupport::ReadFile(IniPath()), before);
    EXPECT_EQ(Box("txtSDXReference")->text(), "1250");
  }
  testsupport::Dialogs().QueueMsgBoxResult(msgbox::Yes);
  form->cmdButton_Click(10);
  EXPECT_EQ(testsupport::Dialogs().Questions().last().title, "Load Factory Default Settings");
  EXPECT_EQ(Value("DeviceType", "AxisCalibratedSDXY"), "0");
  EXPECT_EQ(Box("txtSDXReference")->text(), "1200");
  EXPECT_EQ(Box("txtSDYCurrentStep")->text(), "800 steps");
  EXPECT_EQ(Stored("STAGE2").Field9, 1250); // the stored location stays
  EXPECT_TRUE(Link().Sent.isEmpty());
}

TEST_F(SDXYSaveTest, AHeadOfOtherChannelsShowsZero) {
  SetIni("HeadType", "Installed", "4");
  IniHelper::ClearCache();
  form->ShowPositionPage();
  EXPECT_EQ(Box("txtSDXReference")->text(), "0");
  EXPECT_EQ(Box("txtSDYCurrentStep")->text(), "0 steps");
}

// The shipped Pellion.ini with the serial-dilute module fitted: 80 steps a
// millimetre; the teach tool's pair of stage 2 is 20 / 110 mm (1600 / 8800
// steps), stage 1's 20 / 15 mm and the chute's 20 / 200 mm.
class SDXYShippedTest : public SDXYTest {
protected:
  SDXYShippedTest() : SDXYTest(testsupport::ReadFile(testsupport::Resource("Pellion.ini.new")), false) {}
  void SetUp() override {
    SDXYTest::SetUp();
    SetIni("CageType", "Installed", "2");
    IniHelper::ClearCache();
    OpenCalibrationPage();
  }
  // Comma field `index` of a stored location.
  QString Field(const char *item, int index) { return Value("Position_1", item).split(',').value(index); }
};

// A jog under a millimetre is kept to the step: the file holds the
// millimetres that give back the taught steps, with a dot in every locale,
// the instrument gets the steps, and the page shows them again.
TEST_F(SDXYShippedTest, ATaughtJogIsStoredToTheStep) {
  const QLocale locale;
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); // a decimal comma
  const QByteArray start = testsupport::ReadFile(IniPath());
  // Every location moves right by the jog: 1 step is 0.0125 mm, 8 steps
  // 0.1 mm and 80 steps 1 mm.
  const struct {
    int jog;
    const char *stage2, *stage1, *chute;
  } cases[] = {{1, "20.0125", "20.0125", "20.0125"}, {8, "20.1", "20.1", "20.1"}, {80, "21", "21", "21"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.jog);
    testsupport::WriteFile(IniPath(), start);
    IniHelper::ClearCache();
    form->ShowPositionPage();
    ASSERT_EQ(Positions()->currentText(), "Stage 2");
    ASSERT_EQ(Box("txtSDXReference")->text(), "1600");
    form->cmdButton_Click(2);
    Link().Take();
    Box("txtSDXCurrentStep")->setText(QString::number(1600 + c.jog) + " steps");
    Box("txtSDYCurrentStep")->setText("8800 steps");
    Save();
    // The three pairs of stage 2 (SD Y as it was), stage 1 and the chute.
    for (int x : {5, 7, 9})
      EXPECT_EQ(Field("Item2", x), c.stage2) << x;
    EXPECT_EQ(Field("Item2", 6), "110");
    EXPECT_EQ(Field("Item1", 5), c.stage1);
    EXPECT_EQ(Field("Item8", 5), c.chute);
    const QStringList sent = Link().Take();
    ASSERT_GE(sent.size(), 4);
    EXPECT_EQ(sent.mid(0, 4),
              QStringList(
                  {"SET_CALIBRATION WELL_A1_SD_X " + QString::number(1600 + c.jog), "SET_CALIBRATION WELL_A1_SD_Y 1200",
                   "SET_CALIBRATION CHUTE_SD_X " + QString::number(1600 + c.jog), "SET_CALIBRATION CHUTE_SD_Y 16000"}));
    EXPECT_EQ(Stored("STAGE1").Field5, 1600 + c.jog);
    // Opened again: the page shows what was taught.
    IniHelper::ClearCache();
    form->ShowPositionPage();
    EXPECT_EQ(Box("txtSDXReference")->text(), QString::number(1600 + c.jog));
  }
  QLocale::setDefault(locale);
}

TEST(SDXYFactory, ReferencesComeFromTheCalibrationSection) {
  WriteIni();
  SetIni("Calibration_1", "Item1", "STAGE2,14000,3000,1100,900,1300,1000,1200,800,0");
  IniHelper::ClearCache();
  CurrentRecords records;
  LoadCurrentRecords(records);
  const auto factory = calibratesdxy::FactoryFromFile(records);
  const auto first = factory.At(1);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->Name, "STAGE2");
  EXPECT_EQ(calibratesdxy::PairFor(*first, 12), calibratesdxy::Pair(1200, 800));
  EXPECT_FALSE(factory.At(2));
  EXPECT_TRUE(factory.ByName("STAGE2"));
  EXPECT_FALSE(factory.ByName("STAGE9"));
}

TEST(SDXYPairs, PairOfEachHead) {
  const PositionRecord p = Factory("A", {1, 2, 3, 4, 5, 6});
  EXPECT_EQ(calibratesdxy::PairFor(p, 1), calibratesdxy::Pair(1, 2));
  EXPECT_EQ(calibratesdxy::PairFor(p, 8), calibratesdxy::Pair(3, 4));
  EXPECT_EQ(calibratesdxy::PairFor(p, 12), calibratesdxy::Pair(5, 6));
  EXPECT_FALSE(calibratesdxy::PairFor(p, 96));
}

} // namespace
