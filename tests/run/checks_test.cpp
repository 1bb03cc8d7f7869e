// The checks before a run, the run state record it starts from, the axis
// initialisation and the calibration verification, against pellion-sim.

#include "runtesthelpers.h"

#include <gmock/gmock.h>

using ::testing::ElementsAre;

namespace {

// Runs sequences against a simulated instrument and checks what happens before the first command:
// the refusals with their messages, the run state record, the axis initialisation and the
// comparison of calibration data. A test writes settings, starts the simulator with a scenario,
// adds the main sequence entry and mostly a command or more, and then calls StartRun. Settings
// come before Start, so that they are in place when the connection is made. The outcome is read
// from the dialogs shown, the status texts of the host, the lines the simulator received and the
// passes the test command recorded.
struct CheckCase {
  const char *name;
  QString scenario;
  QList<std::pair<QString, QString>> ini; // "Section/Key", value
  QList<std::pair<QString, QVariant>> main;
  QString extraEntry; // key of an entry to add (with cboPosition "Nest 12")
  QString prompt;
  // The part of the message style that differs between checks; the test adds 48 and 65536 to it.
  int buttons;
  QString status;
};

const QString kAddIn =
    QStringLiteral("Please use the Pellion Calibration Add-In before attempting to run this sequence file.");
// Makes the simulator report the serial dilute module. A case asking for the serial dilute cage
// needs it to get past the module check; ModuleDiffers leaves it out and stops there.
const QString kSD = QStringLiteral("set mech SD\n");

// A case for a later check has to satisfy the earlier ones. NestDiffersPreinstalled has the right
// module and asks for Nest 12 in the main sequence, while HeadCollectionNest leaves the nest out
// there and brings it in through an extra entry. The preinstalled flag is given once as -1 and
// once as true; both count as set.
const QList<CheckCase> &Cases() {
  // Built on the first call and kept, so the reference stays valid and the strings defined above
  // exist by then.
  static const QList<CheckCase> cases{
      {"RemoteMode",
       "set mode LOCAL\n",
       {},
       {},
       {},
       "Please ensure that the device is in Remote Mode",
       1,
       "Run not started: the device is not in Remote Mode"},
      // The connection could not learn what is fitted: the refusal names why.
      {"StageUnanswered",
       "on \"STATUS_STAGE\" drop\n",
       {},
       {},
       {},
       "The instrument did not answer STATUS_STAGE",
       1,
       "Run not started: The instrument did not answer STATUS_STAGE"},
      {"MechanismNotUnderstood",
       "on \"STATUS_MECH\" reply NOHEAD\n",
       {},
       {},
       {},
       "The instrument gave an unexpected answer to STATUS_MECH: \"NOHEAD\"",
       1,
       "Run not started: The instrument gave an unexpected answer to STATUS_MECH: \"NOHEAD\""},
      {"TimeoutUnreadable",
       "",
       {{"Timeout/Default", "soon"}},
       {},
       {},
       "Pellion.ini: [Timeout] Default is not a number",
       1,
       "Run not started: Pellion.ini: [Timeout] Default is not a number"},
      {"ModuleExcluded",
       kSD,
       {{"Modules/KVXExcluded", "1"}},
       {{"cboPellionCageType", "Serial dilute cage"}},
       {},
       "Error: Pipetting Module\r\n\r\nThis software is not configured for the KVX pipetting module.",
       1,
       "Incorrect pipetting module"},
      {"ModuleDiffers",
       "",
       {},
       {{"cboPellionCageType", "Serial dilute cage"}},
       {},
       "Error: Pipetting Module\r\n\r\nThis sequence file requires a Serial dilute cage\r\n\r\n"
       "Please install one before restarting this file.",
       1,
       "Incorrect pipetting module"},
      {"NestDiffersPreinstalled",
       kSD,
       {},
       {{"cboPellionCageType", "Serial dilute cage"},
        {"chkPellionPreinstalledHead", -1},
        {"cboPellionNestType", "Nest 12"}},
       {},
       "Warning: Nest\r\n\r\nThis sequence file requires the Nest 12\r\n\r\n"
       "Please install one and use the Pellion Setup Add-In module\r\n"
       "to specify the correct nest type before restarting this file.",
       1,
       "Incorrect pipette head nest type"},
      {"HeadDiffers",
       "",
       {},
       {{"chkPellionPreinstalledHead", true}, {"cboPellionHeadType", "384 channel"}},
       {},
       "Warning: Pipette Head\r\n\r\nThis sequence file requires the 384 channel pipette head.\r\n\r\n"
       "Please visually check that the correct head is installed.\r\n\r\n"
       "If it is installed you can either click [Start] and try again, or\r\n"
       "disable RFID via the Pellion Set Up Add-In menu before retrying.\r\n\r\n"
       "If the wrong pipette head is installed, please use the Pellion touch panel or the "
       "Change Pipette Head and Tips Add-In menu to install the correct one.",
       1,
       "Incorrect pipette head"},
      {"MicrotiterNotCalibrated",
       "",
       {{"DeviceType/MicrotiterIsCalibrated", "0"}},
       {},
       {},
       "This Pellion has not been calibrated to use a 96/384 pipetting module\r\n\r\n" + kAddIn,
       1,
       "Pellion not calibrated for 96/384 pipetting"},
      {"SerialDiluteNotCalibrated",
       kSD,
       {{"DeviceType/SerialDiluteIsCalibrated", "0"}},
       {{"cboPellionCageType", "Serial dilute cage"}},
       {},
       "This Pellion has not been calibrated to use a 1/8/12 channel pipetting module\r\n\r\n" + kAddIn,
       1,
       "Pellion not calibrated for 1/8/12 channel pipetting"},
      {"NotFullyCalibrated",
       kSD,
       {{"DeviceType/AxisCalibratedSDNest", "0"}},
       {{"cboPellionCageType", "Serial dilute cage"}},
       {},
       "This Pellion has not been fully calibrated.\r\n\r\n" + kAddIn,
       1,
       "Pellion not fully calibrated"},
      {"HeadCollectionNest",
       kSD,
       {},
       {{"cboPellionCageType", "Serial dilute cage"}},
       "HeadCollect.3",
       "Error: Nest\r\n\r\nThis sequence file requires the Nest 12\r\n\r\n"
       "Please install one and use the Pellion Setup Add-In module\r\n"
       "to specify the correct nest type before restarting this file.",
       1,
       "Incorrect pipette head nest type"},
      {"PumpModule",
       "set pumps OPEN\n",
       {},
       {},
       "PUMPCONTROL.3",
       "Please ensure that the pump module is connected and switched on",
       0,
       "Pump module not connected or switched on"},
  };
  return cases;
}

} // namespace

// RunTest is already a test fixture, so the parameter comes in through the interface alone;
// TestWithParam would add a second Test base.
class CheckTest : public RunTest, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(CheckTest, FailedCheckAsksAndEndsTheRunBeforeAnyCommand) {
  const CheckCase &c = GetParam();
  // Timeout/Default is split at the slash into section and key. The settings have to be written
  // before Start, since some cases are about what the connection reads.
  for (const auto &[where, value] : c.ini)
    Set(where.section(u'/', 0, 0), where.section(u'/', 1), value);
  Start(c.scenario);
  const auto main = AddMainSequence();
  for (const auto &[key, value] : c.main)
    main->SetValue(key, value);
  AddCommand(QStringLiteral("TESTCMD.2"), {{"T:Main", QStringLiteral("MOVE X 1")}});
  if (!c.extraEntry.isEmpty()) {
    auto extra = AddCommand(c.extraEntry, {{"cboPosition", QStringLiteral("Nest 12")}});
    // The head collection has to be selected to count for the nest check. The pump entry stays
    // unselected and its case still expects the pump check, so that check does not look at the
    // selection.
    extra->Selected = c.extraEntry.startsWith(QStringLiteral("HeadCollect"));
  }
  // The answer is queued before the run, because StartRun asks its question before it returns.
  testsupport::Dialogs().QueueMsgBoxResult(1);
  form->StartRun();

  ASSERT_EQ(testsupport::Dialogs().Questions().size(), 1);
  const auto &question = testsupport::Dialogs().Questions().first();
  EXPECT_EQ(question.prompt, c.prompt);
  EXPECT_EQ(question.title, "Error");
  EXPECT_EQ(question.style, c.buttons + 48 + 65536);
  EXPECT_EQ(host.Status.last(), c.status);
  EXPECT_TRUE(command->TheForm()->Passes.isEmpty());
  EXPECT_TRUE(list->FileInfo().LastRunDuration.isEmpty()) << "no closing steps";
  // MOVE Z 0 is the first movement of the axis initialisation, so its absence shows that the
  // refusal came earlier.
  EXPECT_FALSE(Received().contains(QStringLiteral("MOVE Z 0")));
}

INSTANTIATE_TEST_SUITE_P(Messages, CheckTest, ::testing::ValuesIn(Cases()),
                         [](const auto &info) { return std::string(info.param.name); });

// A start that reaches no instrument says why and names the device; only an
// instrument that answered in another mode is asked for Remote Mode (the
// table above).
TEST_F(RunTest, AStartThatReachesNoInstrumentNamesWhy) {
  struct Case {
    const char *name;
    bool deviceMissing;
    const char *scenario;
    QString why; // the start of the message; the status is "Run not started: " and the message
  };
  const QString missing = testsupport::DataDir() + QStringLiteral("/no-such-tty");
  const Case cases[] = {
      // The system's reason for the failed open follows the device's name.
      {"DeviceMissing", true, "", QStringLiteral("Serial port ") + missing + QStringLiteral(" cannot be opened: ")},
      {"ModeUnanswered", false, "on \"STATUS MODE\" drop\n",
       QStringLiteral("The instrument did not answer STATUS MODE")},
  };
  // The second case waits for an answer that does not come, so this setting bounds how long the
  // wait takes.
  Set(QStringLiteral("Timeout"), QStringLiteral("Default"), QStringLiteral("300"));
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Dialogs and status texts pile up over the passes; without clearing, the second pass would
    // find two questions.
    testsupport::Dialogs().Clear();
    host.Status.clear();
    if (c.deviceMissing) {
      Attach(missing);
    } else {
      // A fatal failure inside Start would end just Start; the macro carries it out and stops the
      // test here.
      ASSERT_NO_FATAL_FAILURE(Start(QString::fromLatin1(c.scenario)));
    }
    AddMainSequence();
    AddCommand(QStringLiteral("TESTCMD.2"), {{"T:Main", QStringLiteral("MOVE X 1")}});
    testsupport::Dialogs().QueueMsgBoxResult(1);
    form->StartRun();

    ASSERT_EQ(testsupport::Dialogs().Questions().size(), 1);
    const auto &question = testsupport::Dialogs().Questions().first();
    // Comparing the beginning is enough, since the system's wording for the failed open differs
    // between platforms.
    EXPECT_TRUE(question.prompt.startsWith(c.why)) << qPrintable(question.prompt);
    EXPECT_FALSE(question.prompt.contains(QStringLiteral("Remote Mode")));
    EXPECT_EQ(question.title, "Error");
    ASSERT_FALSE(host.Status.isEmpty());
    EXPECT_EQ(host.Status.last(), QStringLiteral("Run not started: ") + question.prompt);
    EXPECT_TRUE(command->TheForm()->Passes.isEmpty());
    EXPECT_TRUE(list->FileInfo().LastRunDuration.isEmpty()) << "no closing steps";
    if (c.deviceMissing)
      EXPECT_GT(question.prompt.size(), c.why.size()) << "the system's reason";
    else
      EXPECT_FALSE(Received().contains(QStringLiteral("MOVE Z 0")));
    // Undoes the pass by hand. The form goes before the list is replaced, the new list is free of
    // the entries just added, and the base class TearDown is named directly so that an override in
    // a derived fixture is not run. The framework calls TearDown again at the end of the test, so
    // it must bear being called more than once.
    form.reset();
    list = std::make_shared<CmdFields>();
    SimDriverTest::TearDown();
  }
}

TEST_F(RunTest, PreinstalledHeadWithRfidOffIsWrittenAsInstalled) {
  // While RFID is on, a head that differs leads to the HeadDiffers refusal; with it off the choice
  // in the sequence is taken as true and written to the settings.
  Set(QStringLiteral("DeviceType"), QStringLiteral("SensorEnableRFID"), QStringLiteral("0"));
  Start();
  const auto main = AddMainSequence();
  main->SetValue(QStringLiteral("chkPellionPreinstalledHead"), true);
  main->SetValue(QStringLiteral("cboPellionHeadType"), QStringLiteral("8 channel"));
  form->StartRun();
  // 3 is the item number of the 8 channel head in the settings, not its channel count.
  EXPECT_EQ(Get(QStringLiteral("HeadType"), QStringLiteral("Installed")), "3");
  EXPECT_EQ(host.Status.last(), "Run completed, ready");
  EXPECT_TRUE(Prompts().isEmpty());
}

TEST_F(RunTest, RunStateRecordIsAddedInOrderAndKeepsExistingFields) {
  Start();
  AddMainSequence();
  auto query = list->Add(nullptr, QString(), QStringLiteral("QUERY"));
  // This field is there before the run, so it must keep its place at the front and its value 5,
  // with the run's own fields added behind it.
  query->Add(QVariant::fromValue<qint16>(5), QStringLiteral("HIDDEN:Volume"));
  AddCommand(QStringLiteral("TESTCMD.2"));
  form->StartRun(true, QStringLiteral("TESTCMD.2"));

  QStringList keys;
  for (const auto &field : *query)
    keys << field->Key;
  // ElementsAre checks number and order, so a field that is missing, new or moved fails the test.
  EXPECT_THAT(keys, ElementsAre("HIDDEN:Volume", "HIDDEN:CheckPostQuery", "HIDDEN:GetQuery", "HIDDEN:PostQuery",
                                "HIDDEN:FailQuery", "HIDDEN:IgnoreQuery", "HIDDEN:Position", "HIDDEN:StageRiserType",
                                "HIDDEN:PlateType", "HIDDEN:CurrentX", "HIDDEN:CurrentY", "HIDDEN:CurrentSDX",
                                "HIDDEN:CurrentSDY", "HIDDEN:CurrentZ", "HIDDEN:CurrentS", "HIDDEN:LowerStageLocked",
                                "HIDDEN:SSpeed", "HIDDEN:ZSpeed", "HIDDEN:XSpeed", "HIDDEN:YSpeed", "HIDDEN:SDXSpeed",
                                "HIDDEN:SDYSpeed", "HIDDEN:Cage", "HIDDEN:Head", "HIDDEN:Nest", "HIDDEN:NestPosition",
                                "HIDDEN:Tip"));
  EXPECT_EQ(query->Value(QStringLiteral("HIDDEN:Volume")).toInt(), 5);
  // The field must hold a 16-bit integer; a comparison of values alone could let a wider type
  // pass.
  EXPECT_EQ(query->Value(QStringLiteral("HIDDEN:Position")).typeId(), QMetaType::Short);
  // 800 and 2500 are the S and Y speeds that the axis initialisation sends for the device with an
  // X axis.
  EXPECT_EQ(query->Value(QStringLiteral("HIDDEN:SSpeed")), QVariant::fromValue<qint32>(800));
  EXPECT_EQ(query->Value(QStringLiteral("HIDDEN:YSpeed")), QVariant::fromValue<qint32>(2500));
  EXPECT_EQ(query->Value(QStringLiteral("HIDDEN:Cage")).toString(), "1");
  EXPECT_EQ(query->Value(QStringLiteral("HIDDEN:Tip")).toString(), "2");
  EXPECT_EQ(query->Value(QStringLiteral("HIDDEN:IgnoreQuery")).toBool(), false);
}

struct InitCase {
  const char *name;
  QString scenario;
  QString cage;
  QString preRunReset;
  QStringList lines;
};

class InitTest : public RunTest, public ::testing::WithParamInterface<InitCase> {};

TEST_P(InitTest, AxisInitialisationFollowsTheInstrument) {
  const InitCase &c = GetParam();
  Set(QStringLiteral("FileExecution"), QStringLiteral("PreRunReset"), c.preRunReset);
  Set(QStringLiteral("FileExecution"), QStringLiteral("Item1"), QStringLiteral("HOME ALL"));
  Set(QStringLiteral("FileExecution"), QStringLiteral("Item2"), QStringLiteral("POS Z"));
  // There is no Item3, so the list ends after POS Z and this entry is not sent.
  Set(QStringLiteral("FileExecution"), QStringLiteral("Item4"), QStringLiteral("POS Y"));
  Start(c.scenario);
  AddMainSequence()->SetValue(QStringLiteral("cboPellionCageType"), c.cage);
  AddCommand(QStringLiteral("TESTCMD.2"), {{"T:Main", QStringLiteral("MOVE Y 1")}});
  form->StartRun();

  QStringList all = WithoutPolls(Received());
  // Cuts out what lies between the first line and the command. In the WithX case MOVE Y 1 is at
  // index 8, which gives mid(1, 7), the seven expected lines; without a reset it is at index 1 and
  // mid(1, 0) is empty.
  all = all.mid(1, all.indexOf(QStringLiteral("MOVE Y 1")) - 1); // after "STATUS MODE"
  EXPECT_EQ(all.join(u'|'), c.lines.join(u'|'));
  EXPECT_EQ(host.Status.last(), "Run completed, ready");
}

// Speeds go out before the first movement, and Z goes to 0 before the axes are homed. The
// instrument without an X axis gets no X speed and has speeds of its own, 900 instead of 800 for
// S; the serial dilute module adds SD_X and SD_Y behind the others.
INSTANTIATE_TEST_SUITE_P(Axes, InitTest,
                         ::testing::Values(InitCase{"WithX",
                                                    "",
                                                    "96/384 cage",
                                                    "1",
                                                    {"SET_SPEED S 800", "SET_SPEED Z 1500", "SET_SPEED X 2000",
                                                     "SET_SPEED Y 2500", "MOVE Z 0", "HOME ALL", "POS Z"}},
                                           InitCase{"WithoutX",
                                                    "set stage Y6\n",
                                                    "96/384 cage",
                                                    "1",
                                                    {"SET_SPEED S 900", "SET_SPEED Z 1600", "SET_SPEED Y 2600",
                                                     "MOVE Z 0", "HOME ALL", "POS Z"}},
                                           InitCase{"SerialDilute",
                                                    "set mech SD\n",
                                                    "Serial dilute cage",
                                                    "1",
                                                    {"SET_SPEED S 800", "SET_SPEED Z 1500", "SET_SPEED X 2000",
                                                     "SET_SPEED Y 2500", "SET_SPEED SD_X 700", "SET_SPEED SD_Y 750",
                                                     "MOVE Z 0", "HOME ALL", "POS Z"}},
                                           InitCase{"NoReset", "", "96/384 cage", "0", {}}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(RunTest, CalibrationMismatchNamesTheCalibrationsAndRunsNoCommand) {
  Set(QStringLiteral("DeviceType"), QStringLiteral("VerifyCalibrationData"), QStringLiteral("1"));
  // The computer holds 12 for Delta Z, as the matching test below shows, so 11 differs while 2000
  // agrees; the message therefore names the Z axis and not the stage locations.
  Start(QStringLiteral("calibration DELTA_Z 11\ncalibration STAGE1_Y 2000\n"));
  AddMainSequence();
  AddCommand(QStringLiteral("TESTCMD.2"), {{"T:Main", QStringLiteral("MOVE X 1")}});
  form->StartRun();

  ASSERT_EQ(testsupport::Dialogs().Questions().size(), 1);
  const auto &question = testsupport::Dialogs().Questions().first();
  EXPECT_EQ(question.title, "Calibration Data Mismatch");
  EXPECT_EQ(question.prompt, "The calibration data stored within the attached device\r\n"
                             "does not match the data stored on this computer.\r\n\r\n"
                             "Please use the following Add-In menu options to calibrate this device:\r\n\r\n"
                             "Calibrate Z Axis\r\n");
  EXPECT_TRUE(command->TheForm()->Passes.isEmpty());
  EXPECT_FALSE(Received().contains(QStringLiteral("MOVE Z 0")));
  // Nothing ran: the panel says so, and this is not the last run.
  EXPECT_EQ(host.Status.last(), "Calibration data mismatch, no command was run");
  EXPECT_TRUE(list->FileInfo().LastRunDate.isEmpty());
  EXPECT_TRUE(list->FileInfo().LastRunDuration.isEmpty());
}

TEST_F(RunTest, CalibrationMatchOnASerialDiluteInstrumentAsksFourValues) {
  Set(QStringLiteral("DeviceType"), QStringLiteral("VerifyCalibrationData"), QStringLiteral("1"));
  // The serial dilute module adds two stored positions to Delta Z and the stage location; all four
  // must agree for the run to go on.
  Start(QStringLiteral("set mech SD\ncalibration DELTA_Z 12\ncalibration STAGE1_Y 2000\n"
                       "calibration WELL_A1_SD_X 300\ncalibration NEST8_SD_X 400\n"));
  AddMainSequence()->SetValue(QStringLiteral("cboPellionCageType"), QStringLiteral("Serial dilute cage"));
  AddCommand(QStringLiteral("TESTCMD.2"), {{"T:Main", QStringLiteral("MOVE X 1")}});
  form->StartRun();
  EXPECT_TRUE(Prompts().isEmpty()) << qPrintable(Prompts().join(u'|'));
  const QStringList sent = Received();
  EXPECT_EQ(sent.filter(QStringLiteral("GET_CALIBRATION")).size(), 4);
  EXPECT_TRUE(WithoutPolls(sent).contains(QStringLiteral("MOVE X 1")));
}

TEST_F(RunTest, SilentInstrumentNeverPassesTheCalibrationCheck) {
  // Stored Delta Z 0 would equal the 0 of an empty reply.
  Set(QStringLiteral("Z_Calibration"), QStringLiteral("DeltaZ"), QStringLiteral("0"));
  Set(QStringLiteral("DeviceType"), QStringLiteral("VerifyCalibrationData"), QStringLiteral("1"));
  Set(QStringLiteral("Settings_Communication"), QStringLiteral("Timeout"), QStringLiteral("1"));
  // The stage value is right in the simulator and still ends up in the message, for the reason
  // given below.
  Start(QStringLiteral("calibration STAGE1_Y 2000\non \"GET_CALIBRATION Delta_Z\" drop\n"));
  AddMainSequence();
  form->StartRun(true, QStringLiteral("MAINSEQUENCE.1.1"));
  ASSERT_FALSE(Prompts().isEmpty());
  // The link never hands a later reply to a query that got none: the reply
  // that comes after the silent one is dropped with it, so the next value
  // cannot be read either and counts as a difference too.
  EXPECT_TRUE(Prompts().first().endsWith(
      QStringLiteral("device:\r\n\r\nCalibrate Z Axis\r\nCalibrate Stage X and Y Locations\r\n")))
      << qPrintable(Prompts().first());
}

TEST_F(RunTest, HeadCollectionCheckEndsAtTheFirstMatchingNestAndPumpsAreStillChecked) {
  Start(kSD);
  AddMainSequence()->SetValue(QStringLiteral("cboPellionCageType"), QStringLiteral("Serial dilute cage"));
  // Asks for Nest 12, which is not fitted, but is not selected and so does not count.
  AddCommand(QStringLiteral("HeadCollect.2"), {{"cboPosition", QStringLiteral("Nest 12")}})->Selected = false;
  AddCommand(QStringLiteral("HeadCollect.3"), {{"cboPosition", QStringLiteral("Nest 8")}});
  // Would be refused by itself, as in the HeadCollectionNest case; the run goes through because
  // the check has ended one entry earlier, at the fitted Nest 8.
  AddCommand(QStringLiteral("HeadCollect.4"), {{"cboPosition", QStringLiteral("Nest 12")}});
  // Not selected and still enough to have the pumps checked; the simulator's pumps answer as
  // connected here.
  AddCommand(QStringLiteral("WASHTIPS.5"))->Selected = false;
  form->StartRun();
  EXPECT_TRUE(Prompts().isEmpty()) << qPrintable(Prompts().join(u'|'));
  EXPECT_TRUE(host.Status.contains(QStringLiteral("Verifying pump module status")));
  EXPECT_EQ(host.Status.last(), "Run completed, ready");
}
