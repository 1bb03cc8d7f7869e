// The calibration tool's saves driven by clicks on a recording driver and
// the shipped Pellion.ini: what each save sends (against a golden text),
// what it stores, and how it ends when the operator says no, the
// measurement is refused or the instrument does not take a line.

#include "calibratepage.h"

#include "atomicsave.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QRegularExpression>

#include <functional>

using namespace addintest;

namespace {

// The pages of the saves, as the start page opens them.
struct Page {
  int start;         // the calibration's button on the start page
  const char *box;   // the precondition's check box
  int go;            // its Continue
  int save;          // the page's Save
  bool serialDilute; // the 1/8/12 channel module is installed
};
const Page kStageXYPage{1, "chkContinueXY", 24, 16, false};
const Page kZPage{2, "chkContinueZ", 31, 9, false};
const Page kSDXYPage{3, "chkContinueSDXY", 29, 17, true};
const Page kNestPage{4, "chkContinueSDNest", 33, 17, true};
const Page kSyringePage{5, "chkContinueSDSyringe", 34, 23, true};

class CalibrateSaveTest : public CalibratePageTest {
protected:
  // Opens `page`, moves to its location and puts the taught values into
  // the boxes (object name, text); the host then holds changes.
  void Teach(const Page &page, const QList<std::pair<QString, QString>> &boxes) {
    if (page.serialDilute) {
      Write("Modules", "KVXExcluded", "0");
      Write("CageType", "Installed", "2");
      Write("DeviceType", "SerialDiluteIsCalibrated", "1");
    }
    Open();
    Click(page.start);
    Named<QCheckBox>(page.box)->setChecked(true);
    Click(page.go);
    ASSERT_FALSE(Named<QGroupBox>("fraPosition")->isHidden()) << "the position page";
    Click(6);
    for (const auto &[name, text] : boxes)
      Named<QLineEdit>(name)->setText(text);
    host.changed = true;
    dialogs->Clear();
    host.Status.clear();
    save = page.save;
  }
  QStringList Save() { return Click(save); }
  void SetUp() override { Fresh(); }
  // The shipped file with the fixture's references and volume-correction
  // tables whose points have keys (the shipped ones have none), as each
  // case starts.
  void Fresh() {
    CalibratePageTest::SetUp();
    Write("VolumeCorrection_1_CH_LONG_12.5", "Item1", "10,1.05,\"VC_1CHL_10\"");
    Write("VolumeCorrection_1_CH_LONG_12.5", "Item2", "20,1.1,\"VC_1CHL_20\"");
    Write("VolumeCorrection_8_CH_30", "Item1", "10,0.95,\"VC_8CH_30_10\"");
    Write("VCTIP300", "Item1", "5,1.5,\"VCT_5\"");
    Write("TipType", "Item4",
          "\"300 uL Tips\",SERIALDILUTE,5,300,0,0,0,0,0,-9000,51.5,0,0,0,0,1,1,1,\"VCTIP300\",59,0,0,0");
  }
  bool OnStartPage() { return !Named<QGroupBox>("fraCalibrationSteps")->isHidden(); }
  QStringList Titles() {
    QStringList titles;
    for (const auto &q : dialogs->Questions())
      titles << q.title;
    return titles;
  }
  // Only the lines of `key` ("SET_CALIBRATION <key> ...").
  static QStringList Lines(const QStringList &sent, const QString &key) {
    return sent.filter(QRegularExpression("^SET_CALIBRATION " + QRegularExpression::escape(key) + " "));
  }

  int save = 0;
};

// The taught values of each save on the shipped file (the fixture's
// reference of Stage 2 is (1000, 12400), serial-dilute (10, 109) at a step
// factor of 80; NEST8's base point is (143, 105)).
struct Taught {
  const char *name;
  Page page;
  QList<std::pair<QString, QString>> boxes;
};
const Taught kTaught[] = {
    {"stage XY", kStageXYPage, {{"txtXCurrentStep", "1100 steps"}, {"txtYCurrentStep", "12350.5 steps"}}},
    {"Z axis", kZPage, {{"txtZCurrentStep", "-27090 steps"}}},
    {"serial-dilute XY", kSDXYPage, {{"txtSDXCurrentStep", "850 steps"}, {"txtSDYCurrentStep", "8710 steps"}}},
    {"head nests", kNestPage, {{"txtSDXCurrentStep", "11520 steps"}, {"txtSDYCurrentStep", "8390 steps"}}},
    {"syringe axis", kSyringePage, {{"txtSyringeCurrentStep", "2350"}}},
};

// The golden file: "[name]" and the lines of that save, for each save.
QMap<QString, QStringList> Golden() {
  QMap<QString, QStringList> sections;
  QString name;
  const QString text =
      QString::fromLatin1(testsupport::ReadFile(testsupport::Fixture(QStringLiteral("calibrate/saves.golden"))));
  for (const QString &line : text.split('\n', Qt::SkipEmptyParts)) {
    if (line.startsWith('[') && line.endsWith(']'))
      name = line.mid(1, line.size() - 2);
    else
      sections[name] << line;
  }
  return sections;
}

TEST_F(CalibrateSaveTest, EachSaveSendsItsGoldenText) {
  const QMap<QString, QStringList> golden = Golden();
  for (const Taught &t : kTaught) {
    SCOPED_TRACE(t.name);
    Fresh();
    ASSERT_NO_FATAL_FAILURE(Teach(t.page, t.boxes));
    const QStringList sent = Save();
    const QStringList expected = golden.value(t.name);
    ASSERT_FALSE(expected.isEmpty());
    for (qsizetype i = 0; i < std::max(sent.size(), expected.size()); ++i)
      EXPECT_EQ(sent.value(i, "<none>"), expected.value(i, "<none>")) << "line " << i;
    EXPECT_TRUE(OnStartPage());
    EXPECT_FALSE(host.changed);
    EXPECT_EQ(Status(), "");
  }
}

// What each save stored in Pellion.ini, key by key.
TEST_F(CalibrateSaveTest, EachSaveStoresItsValues) {
  struct Stored {
    const char *section, *key, *value; // value: the exact text, or its start when it ends in ","
  };
  const struct {
    const char *name;
    QList<Stored> stored;
  } cases[] = {
      {"stage XY",
       {{"DeviceType", "AxisCalibratedXY", "1"},
        {"Position_1", "Item2", "STAGE2,\"Stage 2\",PIPETTE,1100,12350,"},
        {"Position_1", "Item3", "STAGE3,\"Stage 3\",PIPETTE,15000,3000,"}}},
      {"Z axis", {{"DeviceType", "AxisCalibratedZ", "1"}, {"Z_Calibration", "DeltaZ", "-10"}}},
      // Every location is its reference plus (+50, -10) in serial-dilute
      // steps, kept in the file at a factor of 80: 0.625 and -0.125; the
      // rest of the entry, stage 1's stage number among it, stays as shipped.
      {"serial-dilute XY",
       {{"DeviceType", "AxisCalibratedSDXY", "1"},
        {"Position_1", "Item1",
         "STAGE1,\"Stage 1\",PIPETTE,2000,3000,20.625,14.875,20.625,23.875,20.625,14.875,1,1,,1,1,1,0,0,0"},
        {"Position_1", "Item2", "STAGE2,\"Stage 2\",PIPETTE,2000,12500,10.625,108.875,20.625,118.875,20.625,109.875,"},
        {"Position_1", "Item8",
         "TIPCHUTE,\"Tip Chute\",TIPEJECT,2000,21500,20.625,199.875,20.625,199.875,20.625,199.875,"}}},
      // NEST8's base point taught 80 and -10 steps off: both nests move by
      // that (1 and -0.125 in the file), the other locations stay.
      {"head nests",
       {{"DeviceType", "AxisCalibratedSDNest", "1"},
        {"Position_1", "Item10",
         "NEST8,\"Head Nest 8 Channel\",NEST8,15000,12500,144,104.875,144,104.875,144,104.875,"},
        {"Position_1", "Item11",
         "NEST12,\"Head Nest 12 Channel\",NEST12,15000,12500,151,104.875,151,104.875,151,104.875,"},
        {"Position_1", "Item1", "STAGE1,\"Stage 1\",PIPETTE,2000,3000,20,15,20,24,20,15,"}}},
      // 2350 (100 steps up from the shown teach point 2250) plus the
      // teach-tool offset of 1750 steps; the eject position is the origin
      // plus 2100 steps.
      {"syringe axis",
       {{"DeviceType", "AxisCalibratedS", "1"},
        {"HeadType", "Item3", "\"1 Channel Head 1250 uL\",SERIALDILUTE,20,1250,25,1,20,0,0,1,6200,0,4100,4,"},
        {"HeadType", "Item14", "\"1 Channel Teach Tool\",CALIBRATE,0,0,0,1,0,0,0,0,6200,0,4100,0,"},
        {"HeadType", "Item1", "\"96 Channel Head 300 uL\",MICROTITER,5,300,10,96,80,0,0,0,0,0,1000,3,"}}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const Taught *taught = nullptr;
    for (const Taught &t : kTaught)
      if (QString(t.name) == c.name)
        taught = &t;
    Fresh();
    Write("DeviceType", "AxisCalibratedZ", "0"); // each save sets only its own flag
    ASSERT_NO_FATAL_FAILURE(Teach(taught->page, taught->boxes));
    Save();
    for (const Stored &s : c.stored) {
      const QString value = Value(s.section, s.key);
      if (QString(s.value).endsWith(','))
        EXPECT_TRUE(value.startsWith(s.value)) << s.key << ": " << value.toStdString();
      else
        EXPECT_EQ(value, s.value) << s.key;
    }
    if (QString(c.name) != "Z axis")
      EXPECT_EQ(Value("DeviceType", "AxisCalibratedZ"), "0") << "another save's flag";
  }
}

// Saving without the calibration lines: the file takes the values, the
// instrument only the speed lines.
TEST_F(CalibrateSaveTest, WithoutUploadOnlyTheSpeedLinesAreSent) {
  const QStringList microtiterSpeeds{"SET_SPEED S 2500", "SET_SPEED Z 4000", "SET_SPEED X 6000", "SET_SPEED Y 6000",
                                     "HOME Z"};
  const QStringList serialDiluteSpeeds{"SET_SPEED S 2500",
                                       "SET_SPEED Z 4000",
                                       "SET_SPEED X 6000",
                                       "SET_SPEED Y 6000",
                                       "SET_SPEED SD_X 2000",
                                       "SET_SPEED SD_Y 2000",
                                       "HOME Z"};
  for (const Taught &t : kTaught) {
    SCOPED_TRACE(t.name);
    Fresh();
    Write("DeviceType", "UploadCalibrationData", "0");
    ASSERT_NO_FATAL_FAILURE(Teach(t.page, t.boxes));
    const QByteArray before = testsupport::ReadFile(IniPath());
    QStringList sent = Save();
    if (t.page.save == kSyringePage.save) {
      // The syringe save still sends its lines, but makes none permanent.
      EXPECT_EQ(sent.mid(0, 2), QStringList({"HOME S", "MOVE S 2350"}));
      EXPECT_FALSE(sent.contains("SET_CALIBRATION SAVE"));
      EXPECT_TRUE(sent.contains("SET_CALIBRATION AxisCalibratedS ON"));
      sent = sent.mid(sent.indexOf("SET_CALIBRATION AxisCalibratedS ON") + 1);
    }
    EXPECT_EQ(sent, t.page.serialDilute ? serialDiluteSpeeds : microtiterSpeeds);
    EXPECT_NE(testsupport::ReadFile(IniPath()), before) << "the values are stored";
    const bool statusShown = host.Status.contains("Updating the Pellion's memory...");
    EXPECT_EQ(statusShown, t.page.save != kSyringePage.save && t.page.start != kNestPage.start);
    EXPECT_TRUE(OnStartPage());
  }
}

// A line the instrument never takes: the save ends aborted, nothing is
// made permanent and Pellion.ini is as it was.
TEST_F(CalibrateSaveTest, AnAbortedTransferLeavesTheFileAsItWas) {
  for (const Taught &t : kTaught) {
    SCOPED_TRACE(t.name);
    Fresh();
    ASSERT_NO_FATAL_FAILURE(Teach(t.page, t.boxes));
    const QByteArray before = testsupport::ReadFile(IniPath());
    driver->link->BeforeSend = [this](const QString &line) { driver->link->Succeeds = !line.startsWith("SET_SPEED"); };
    const QStringList sent = Save();
    EXPECT_EQ(testsupport::ReadFile(IniPath()), before);
    EXPECT_FALSE(sent.contains("SET_SPEED Z 4000"));
    EXPECT_EQ(Status(), t.page.start == kStageXYPage.start ? "Aborted" : "");
    EXPECT_TRUE(host.changed);
    EXPECT_FALSE(OnStartPage()) << "the page stays";
    EXPECT_TRUE(Button(t.page.save)->isEnabled());
    driver->link->BeforeSend = nullptr;
    driver->link->Succeeds = true;
  }
}

// Cancel at the confirmation stores and sends nothing; "Save changes?"
// answered Yes runs the page's save and leaves only when it saved.
TEST_F(CalibrateSaveTest, CancelStoresNothingAndYesOnLeavingSaves) {
  for (const Taught &t : kTaught) {
    SCOPED_TRACE(t.name);
    Fresh();
    ASSERT_NO_FATAL_FAILURE(Teach(t.page, t.boxes));
    const QByteArray before = testsupport::ReadFile(IniPath());
    const bool syringe = t.page.save == kSyringePage.save;
    if (syringe)
      dialogs->QueueMsgBoxResult(msgbox::Yes); // the tool sits right
    dialogs->QueueMsgBoxResult(msgbox::Cancel);
    const QStringList sent = Save();
    EXPECT_EQ(sent, syringe ? QStringList({"HOME S", "MOVE S 2350"}) : QStringList());
    EXPECT_EQ(testsupport::ReadFile(IniPath()), before);
    EXPECT_FALSE(OnStartPage());

    dialogs->Clear();
    dialogs->QueueMsgBoxResult(msgbox::Yes); // Save changes?
    Click(8);
    EXPECT_EQ(Titles().value(0), "Changes Made");
    EXPECT_TRUE(OnStartPage());
    EXPECT_NE(testsupport::ReadFile(IniPath()), before);
  }
}

TEST_F(CalibrateSaveTest, StageXYSendsTheTipRackOffsetsAndOneModuleFlag) {
  struct Case {
    const char *what;
    bool serialDiluteModule; // taught on the 1/8/12 channel module alone
    QStringList flagLines;
  };
  const Case cases[] = {
      {"both modules calibrated", false, {"SET_CALIBRATION MicrotiterIsCalibrated ON"}},
      {"the serial-dilute module alone", true, {"SET_CALIBRATION SerialDiluteIsCalibrated ON"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    // The 300 uL rack with A1 at 10.256 mm (14.38 is the SBS point) and at
    // 0 mm on Y, usable with both single-channel heads.
    Write("PlateType", "Item11",
          "\"300 uL Tip Rack\",TIPRACK,8,12,64,5.5,9,9,10.256,0,ROUND,0,0,0,0,1,0,1,1,1,1,1,1,1,1,1,1,1,10,0");
    Write("DeviceType", "MicrotiterIsCalibrated", c.serialDiluteModule ? "0" : "1");
    Write("DeviceType", "SerialDiluteIsCalibrated", "1");
    Page page = kStageXYPage;
    page.serialDilute = c.serialDiluteModule;
    ASSERT_NO_FATAL_FAILURE(Teach(page, kTaught[0].boxes));
    const QStringList sent = Save();
    EXPECT_EQ(sent.filter("_OFFSET_").mid(0, 4),
              QStringList({"SET_CALIBRATION RACK_12_300_OFFSET_X -412", "SET_CALIBRATION RACK_12_300_OFFSET_Y 0",
                           "SET_CALIBRATION RACK_1250_OFFSET_X -412", "SET_CALIBRATION RACK_1250_OFFSET_Y 0"}));
    EXPECT_EQ(sent.filter(QRegularExpression("IsCalibrated ")), c.flagLines);
  }
}

TEST_F(CalibrateSaveTest, ZMeasurementIsCheckedBeforeAnythingIsStored) {
  // The shipped geometry puts the 96/384 teach tool on the plate at 29500
  // steps (147.5 mm at 0.005), 2400 of them the plate's 12 mm.
  struct Case {
    const char *what;
    const char *tolerance; // nullptr: no key
    const char *box;
    bool saved;
  };
  const Case cases[] = {
      {"the tolerance itself passes", "1000", "-28100 steps", true},
      {"one step more is refused", "1000", "-28101 steps", false},
      {"a missing key means 1000", nullptr, "-28100 steps", true},
      {"a missing key refuses 1001", nullptr, "-26099 steps", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    Write("DeviceType", "AxisCalibratedZ", "0");
    if (c.tolerance)
      Write("Z_Calibration", "DeltaZTolerance", c.tolerance);
    else {
      QByteArray text = testsupport::ReadFile(IniPath());
      text.replace("DeltaZTolerance=1000\n", "");
      WriteIni(text);
    }
    ASSERT_NO_FATAL_FAILURE(Teach(kZPage, {{"txtZCurrentStep", c.box}}));
    const QByteArray before = testsupport::ReadFile(IniPath());
    const QStringList sent = Save();
    EXPECT_EQ(OnStartPage(), c.saved);
    if (c.saved) {
      EXPECT_EQ(Value("Z_Calibration", "DeltaZ"), "1000");
      EXPECT_EQ(Value("DeviceType", "AxisCalibratedZ"), "1");
      continue;
    }
    EXPECT_EQ(sent, QStringList());
    EXPECT_EQ(testsupport::ReadFile(IniPath()), before) << "neither DeltaZ nor the flag";
    ASSERT_EQ(Titles(), QStringList({"Save Z Axis Position", "Calibrate Z axis"}));
    EXPECT_EQ(dialogs->Questions()[1].prompt, "Error: The Z Axis calibration measurement (5.00mm) \r\n"
                                              "is outside the recommended tolerance (5.00mm)");
    EXPECT_EQ(dialogs->Questions()[1].style, msgbox::OKOnly + msgbox::Exclamation);
    EXPECT_TRUE(Button(9)->isEnabled()) << "the controls are back";
  }
}

TEST_F(CalibrateSaveTest, ZBoxOfNothingHasNothingToSave) {
  ASSERT_NO_FATAL_FAILURE(Teach(kZPage, {{"txtZCurrentStep", "0 steps"}}));
  const QByteArray before = testsupport::ReadFile(IniPath());
  EXPECT_EQ(Save(), QStringList());
  ASSERT_EQ(dialogs->Questions().size(), 1);
  EXPECT_EQ(dialogs->Questions()[0].prompt, "Nothing to save");
  EXPECT_EQ(dialogs->Questions()[0].title, "Save Z Axis Position");
  EXPECT_EQ(dialogs->Questions()[0].style, msgbox::OKOnly + msgbox::Exclamation);
  EXPECT_EQ(testsupport::ReadFile(IniPath()), before);
  EXPECT_FALSE(OnStartPage());
}

TEST_F(CalibrateSaveTest, ZLinesFollowTheHeadsAndNestsThereAre) {
  struct Case {
    const char *what;
    std::function<void()> change;
    int tipChangeS, nest1A;
  };
  const Case cases[] = {
      {"as shipped", [] {}, 1, 1},
      // The 96-channel head made a 384-channel one: no 96-channel head.
      {"no 96-channel head",
       [] {
         Write("HeadType", "Item1",
               "\"96 Channel Head 300 uL\",MICROTITER,5,300,10,384,80,0,0,0,0,0,1000,3,0,0,96_CH,1,\"H96\",0,0");
       },
       0, 1},
      {"two NEST8 nests",
       [] {
         Write("NestType", "Item2",
               "\"Head Nest 12 Channel\",NEST8,\"Slot 1\",12_CH,1,20,10,32,\"Slot 2\",1_CH_SHORT,2,60,10,35,"
               "\"Slot 3\",1_CH_LONG,3,90,10,35");
       },
       1, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    c.change();
    ASSERT_NO_FATAL_FAILURE(Teach(kZPage, {{"txtZCurrentStep", "-27090 steps"}}));
    const QStringList sent = Save();
    EXPECT_EQ(Lines(sent, "TipChange_S").size(), c.tipChangeS);
    EXPECT_EQ(Lines(sent, "HeadChange_S").size(), c.tipChangeS);
    EXPECT_EQ(Lines(sent, "AspirateOrigin_96_384").size(), c.tipChangeS);
    EXPECT_EQ(Lines(sent, "Nest_1A_Z").size(), c.nest1A);
    EXPECT_TRUE(Lines(sent, "HeadEject_SD_S").isEmpty()) << "left to the syringe save";
  }
}

TEST_F(CalibrateSaveTest, SerialDiluteLocationsAllMoveByTheOneDifference) {
  // A hand-changed chute and a reference that does not move stage X and Y:
  // both take reference plus difference.
  Write("Position_1", "Item8", "TIPCHUTE,\"Tip Chute\",TIPEJECT,28500,24000,299,99,298,98,297,97,0,0,,0,0,0,0,0,0");
  Write("Calibration_1", "Item1", "STAGE1,2000,3000,20,15,20,24,20,15,0");
  // A reference for a location this instrument does not have.
  Write("Calibration_1", "Item15", "GHOST,2000,3000,20,15,20,24,20,15,1");
  ASSERT_NO_FATAL_FAILURE(Teach(kSDXYPage, kTaught[2].boxes));
  const QStringList sent = Save();
  EXPECT_EQ(Value("Position_1", "Item15"), "<missing>") << "passed over, not added";
  EXPECT_TRUE(Value("Position_1", "Item8")
                  .startsWith("TIPCHUTE,\"Tip Chute\",TIPEJECT,28500,24000,20.625,199.875,20.625,199.875,"));
  EXPECT_TRUE(
      Value("Position_1", "Item1").startsWith("STAGE1,\"Stage 1\",PIPETTE,2000,3000,20.625,14.875,20.625,23.875,"));
  const QStringList chute = Lines(sent, "CHUTE_SD_X") + Lines(sent, "CHUTE_SD_Y");
  const QStringList eject = Lines(sent, "TipEjectChute_1CH_SD_X") + Lines(sent, "TipEjectChute_1CH_SD_Y");
  ASSERT_EQ(chute.size(), 2);
  ASSERT_EQ(eject.size(), 2);
  for (int i = 0; i < 2; ++i)
    EXPECT_EQ(chute[i].section(' ', 2), eject[i].section(' ', 2));
  EXPECT_TRUE(Lines(sent, "MicrotiterIsCalibrated").isEmpty());
}

TEST_F(CalibrateSaveTest, NestSaveMovesTheNestsAndResetsTheirSlots) {
  // A location named "nest9" also moves; slots changed by hand come back to
  // the factory values; a second NEST8 nest sends nothing.
  Write("Calibration_1", "Item15", "nest9,2000,15000,10,70,10,70,10,70,1");
  Write("Position_1", "Item15", "nest9,\"Nest 9\",NEST8,2000,15000,10,70,10,70,10,70,1,0,,0,1,0,0,0,0");
  Write("NestType", "Item1",
        "\"Head Nest 1/8 Channel\",NEST8,\"Slot 1\",1_CH_SHORT,1,99,10,35,\"Slot 2\",1_CH_LONG,2,42.5,10,35,"
        "\"Slot 3\",8_CH,3,72.5,10,32");
  Write("NestType", "Item3",
        "\"Second Nest\",NEST8,\"Slot 1\",1_CH_SHORT,1,1,1,35,\"Slot 2\",1_CH_LONG,2,2,2,35,\"Slot 3\",8_CH,3,3,3,32");
  Write("NestCalibration", "Item3", "NEST96,1,1,2,2,3,3"); // no nest of that name
  ASSERT_NO_FATAL_FAILURE(Teach(kNestPage, kTaught[3].boxes));
  const QStringList sent = Save();
  EXPECT_EQ(Value("NestType", "Item4"), "<missing>") << "passed over, not added";
  EXPECT_TRUE(Value("NestType", "Item3").startsWith("\"Second Nest\",NEST8,\"Slot 1\",1_CH_SHORT,1,1,1,"))
      << "only the first nest of a name is reset";
  EXPECT_TRUE(
      Value("Position_1", "Item15").startsWith("nest9,\"Nest 9\",NEST8,2000,15000,11,69.875,11,69.875,11,69.875,"))
      << Value("Position_1", "Item15").toStdString();
  EXPECT_TRUE(Value("NestType", "Item1").startsWith("\"Head Nest 1/8 Channel\",NEST8,\"Slot 1\",1_CH_SHORT,1,13,10,"));
  EXPECT_EQ(Lines(sent, "NEST_1A_SD_X"), QStringList({"SET_CALIBRATION NEST_1A_SD_X 1300"}));
  EXPECT_TRUE(Lines(sent, "WELL_A1_SD_X").isEmpty());
}

TEST_F(CalibrateSaveTest, SyringeSaveStrokesFollowEachHead) {
  // A 1250 uL head with no eject stroke, the 12.5 uL 8-channel head made a
  // second 30 uL one, and the 30 uL 12-channel head made a 50 uL one.
  Write(
      "HeadType", "Item3",
      "\"1 Channel Head 1250 uL\",SERIALDILUTE,20,1250,25,1,20,0,0,0,3100,0,1000,0,0,0,1_CH_SHORT,1,\"PH1S-1250\",1,0");
  Write("HeadType", "Item10",
        "\"8 Channel Head 30 uL b\",SERIALDILUTE,0.5,30,2,8,800,0,0,0,3100,0,1000,2,0,0,8_CH,1,\"PH8-30b\",1,0");
  Write("HeadType", "Item12",
        "\"12 Channel Head 50 uL\",SERIALDILUTE,0.5,50,2,12,800,0,0,0,3100,0,1000,2,0,0,12_CH,1,\"PH12-50\",1,0");
  ASSERT_NO_FATAL_FAILURE(Teach(kSyringePage, kTaught[4].boxes));
  const QStringList sent = Save();
  EXPECT_EQ(Lines(sent, "TipEject_1Ch_1250_S"), QStringList({"SET_CALIBRATION TipEject_1Ch_1250_S -0"}));
  EXPECT_EQ(Lines(sent, "AspirateOrigin_8Ch_30_S").size(), 2);
  EXPECT_TRUE(Lines(sent, "AspirateOrigin_12Ch_50_S").isEmpty());
  EXPECT_EQ(sent.filter("_50_").size(), 0);
  EXPECT_TRUE(Value("HeadType", "Item12").contains(",4100,")) << "stored all the same";
  EXPECT_EQ(Lines(sent, "HeadEject_SD_S"), QStringList({"SET_CALIBRATION HeadEject_SD_S 6200"}))
      << "from the teach tool alone";
  EXPECT_EQ(Lines(sent, "AspirateOrigin_8Ch_12_S").size(), 0);
  EXPECT_EQ(Lines(sent, "TipEject_1Ch_12_S").size(), 1) << "12.5 uL is sent as 12";
}

// The caption of the first head the syringe save stores: a serial-dilute
// head or the single-channel teach tool.
QString FirstSyringeHead() {
  for (int n = 1;; ++n) {
    const QStringList fields = Value("HeadType", QStringLiteral("Item%1").arg(n)).split(',');
    if (fields.size() < 17)
      return {};
    if (fields[1] == "SERIALDILUTE" || (fields[1] == "CALIBRATE" && fields[16] == "1_CH_SHORT"))
      return QString(fields[0]).remove(u'"');
  }
}

// A head the syringe save cannot store (its origin does not fit 32 bits,
// or the file takes no write) ends the save naming it: nothing is sent
// after the verification and Pellion.ini stays as it was.
TEST_F(CalibrateSaveTest, SyringeSaveStopsAtAHeadItCannotStore) {
  const struct {
    const char *name;
    std::function<void()> arrange, undo;
  } cases[] = {
      // 2147483000 steps of 0.002 mm: with the taught 2350 past 32 bits.
      {"an origin beyond 32 bits", [] { Write("HeadType", "SDTeachToolOffsetMM", "4294966"); }, [] {}},
      {"a write that fails", [] { AtomicSave::SetFreeSpaceForTesting(0); },
       [] { AtomicSave::SetFreeSpaceForTesting(std::nullopt); }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    ASSERT_NO_FATAL_FAILURE(Teach(kSyringePage, kTaught[4].boxes));
    const QString head = FirstSyringeHead();
    ASSERT_FALSE(head.isEmpty());
    c.arrange();
    const QByteArray before = testsupport::ReadFile(IniPath());
    const QStringList sent = Save();
    c.undo();
    EXPECT_EQ(sent, QStringList({"HOME S", "MOVE S 2350"}));
    EXPECT_EQ(testsupport::ReadFile(IniPath()), before);
    const QString told = "The head type " + head + " could not be saved.";
    ASSERT_FALSE(dialogs->Questions().isEmpty());
    EXPECT_EQ(dialogs->Questions().last().prompt, told);
    EXPECT_EQ(dialogs->Questions().last().title, "Save S Axis Positions");
    EXPECT_EQ(Status(), told);
    EXPECT_TRUE(host.changed);
    EXPECT_TRUE(Button(kSyringePage.save)->isEnabled());
  }
}

TEST_F(CalibrateSaveTest, SyringeIsVerifiedBeforeTheQuestion) {
  ASSERT_NO_FATAL_FAILURE(Teach(kSyringePage, kTaught[4].boxes));
  QList<double> waits;
  form->SetLineWait([&waits](double seconds) { waits << seconds; });
  const QByteArray before = testsupport::ReadFile(IniPath());
  dialogs->QueueMsgBoxResult(msgbox::No);
  EXPECT_EQ(Save(), QStringList({"HOME S", "MOVE S 2350"}));
  EXPECT_EQ(waits, QList<double>({2.0, 2.0})) << "a wait after each line";
  ASSERT_EQ(dialogs->Questions().size(), 1) << "No at the check asks nothing more";
  EXPECT_EQ(dialogs->Questions()[0].title, "Calibrate Syringe Axis");
  EXPECT_EQ(dialogs->Questions()[0].style, msgbox::YesNo);
  EXPECT_EQ(dialogs->Questions()[0].prompt,
            "Please visually check the teach tool calibration position to ensure that\r\n"
            "the lower edge of the upper part of the teach tool \r\n"
            "completely covers the silver indication ring beneath it.\r\n\r\n"
            "Is the calibration position correct?");
  EXPECT_EQ(host.Status, QStringList({"Verifying calibrated position", ""}));
  EXPECT_EQ(testsupport::ReadFile(IniPath()), before);

  // A verification the instrument does not complete ends silently, its
  // status kept.
  dialogs->Clear();
  waits.clear();
  host.Status.clear();
  driver->link->Succeeds = false;
  EXPECT_EQ(Save(), QStringList({"HOME S", "HOME S", "HOME S"}));
  EXPECT_EQ(waits, QList<double>({2.0, 2.0})) << "none after the try that ends it";
  EXPECT_TRUE(dialogs->Questions().isEmpty());
  EXPECT_EQ(Status(), "Verifying calibrated position");
  EXPECT_EQ(testsupport::ReadFile(IniPath()), before);
}

} // namespace
