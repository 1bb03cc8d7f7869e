// Whole Moves through the run engine and the real driver against pellion-sim.

#include "../run/runtesthelpers.h"

#include "componentfactory.h"
#include "icmd.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>

#include <gmock/gmock.h>

namespace {

// Two plate positions and a 96 well plate whose A1 lies half a millimetre
// off the reference, on the run instrument (every factor 1, 100 steps a
// millimetre, Z reference of the lower stage (200 - 50 - 20) mm - 12 steps).
void AddMoveConfiguration(const std::function<void(const char *, const char *, const char *)> &set) {
  set("Z_Calibration", "MountHeight", "200");
  set("Z_Calibration", "StageHeightLower", "20");
  set("Z_Calibration", "StageHeightUpper", "40");
  set("Z_Calibration", "HeadDepth_96_384", "50");
  set("PlateType", "SBSA1Xmm", "14");
  set("PlateType", "SBSA1Ymm", "11");
  set("PlateType", "Item1", "\"96 Plate\",PLATE,8,12,15,7,9,9,14.5,11.5,ROUND,10,1,2,1,1,0,0,0,1,1,1,1,1,1,1,1,1,5,0");
  set("Position_1", "Item1", "STAGE1,\"Stage 1\",PIPETTE,1000,2000,0,0,0,0,0,0,1,1,X,0,0,1,0,0,0");
  set("Position_1", "Item3", "STAGE2,\"Stage 2\",PIPETTE,5000,3000,0,0,0,0,0,0,0,1,,0,0,2,0,0,0");
}

QList<std::pair<QString, QVariant>> MoveFields(const char *position, int index) {
  return {{"cboPosition", QString::fromLatin1(position)},
          {"chkStageRiser", false},
          {"cboVesselType", QStringLiteral("96 Plate")},
          {"cboHeadType", QStringLiteral("96 channels")},
          {"optByIncrement", true},
          {"SequenceList", QStringLiteral("A1,B3,")},
          {"CurrentIndex", QVariant::fromValue(qint16(index))}};
}

} // namespace

TEST_F(RunTest, ThreeMovesReachTheirTargetsOnTheSimulatedInstrument) {
  AddMoveConfiguration([this](const char *section, const char *key, const char *value) {
    Set(QString::fromLatin1(section), QString::fromLatin1(key), QString::fromLatin1(value));
  });
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString state = dir.filePath(QStringLiteral("state.ini"));
  const QString log = dir.filePath(QStringLiteral("received.log"));
  QProcess instrument;
  instrument.start(SimProcess::Program(), {QStringLiteral("--link"), dir.filePath(QStringLiteral("tty")),
                                           QStringLiteral("--state"), state, QStringLiteral("--log"), log});
  ASSERT_TRUE(instrument.waitForReadyRead(10000));
  ASSERT_TRUE(instrument.readAllStandardOutput().startsWith("ready "));
  Attach(dir.filePath(QStringLiteral("tty")));
  const auto move = std::dynamic_pointer_cast<ICmd>(ComponentFactory::Create(QStringLiteral("OBPMove.Connect")));
  ASSERT_TRUE(move);
  driver->CmdTemplates()->Add(move);

  AddMainSequence();
  AddCommand(QStringLiteral("MOVE.2.1"), MoveFields("Stage 1", 1));
  AddCommand(QStringLiteral("MOVE.2.2"), MoveFields("Stage 1", 2));
  AddCommand(QStringLiteral("MOVE.3.3"), MoveFields("Stage 2", 1));
  form->StartRun();
  EXPECT_EQ(host.Status.last(), "Run completed, ready");
  form.reset();
  driver.reset();

  QFile logFile(log);
  ASSERT_TRUE(logFile.open(QIODevice::ReadOnly));
  QStringList received = WithoutPolls(QString::fromLatin1(logFile.readAll()).split(u'\n'));
  received.removeAll(QString());
  // What the run sends after its axis initialisation, which ends at "MOVE Z 0".
  received = received.mid(received.indexOf(QStringLiteral("MOVE Z 0")) + 1);
  const QStringList moves = {// The first Move of the run locks the stage and opens the slider for the lower stage.
                             "STATUS SLIDER", "MOVE Z 0", "MOVE Y 0", "HOME Y", "MOVE X 0", "MOVE SLIDER_OPEN",
                             "MOVE Y 2050", "MOVE X 1050", "MOVE Z 14988",
                             // The second, to well B3 of the same plate, lifts only to the travel height.
                             "STATUS SLIDER", "MOVE Z 14988", "MOVE X 2850", "MOVE Y 2950", "MOVE Z 14988",
                             // The third, on the upper stage, closes the slider first.
                             "STATUS SLIDER", "MOVE Z 0", "MOVE X 0", "MOVE SLIDER_CLOSED", "MOVE X 5050",
                             "MOVE Y 3050", "MOVE Z 12988",
                             // The reset at the end of the run.
                             "SET_SPEED S 800", "SET_SPEED Z 1500", "SET_SPEED X 2000", "SET_SPEED Y 2500",
                             "STOP PUMP_1", "STOP PUMP_2", "STOP PUMP_3", "MOVE Z 1200"};
  EXPECT_EQ(received, moves) << qPrintable(received.join(u'|'));

  QFile stateFile(state);
  ASSERT_TRUE(stateFile.open(QIODevice::ReadOnly));
  const QString text = QString::fromLatin1(stateFile.readAll());
  EXPECT_TRUE(text.contains(QStringLiteral("[Positions]\nX=5050\nY=3050\n"))) << qPrintable(text);
  EXPECT_TRUE(text.contains(QStringLiteral("[Slider]\nSLIDER=CLOSED\n"))) << qPrintable(text);
  instrument.terminate();
  EXPECT_TRUE(instrument.waitForFinished(5000));
}

// The shipped configuration with the 1/8/12 module and its 1250 uL head on
// an instrument that runs the module, its calibration taken as done.
class SerialDiluteRunTest : public RunTest {
protected:
  // Three Moves of the 1-channel head to wells A1, A12 and H1 of a 96 well
  // plate at `stage`; `configure` edits the settings before the start.
  void ThreeOneChannelMoves(const QString &stage, const std::function<void()> &configure = {}) {
    UseSettingsText(testsupport::ReadFile(testsupport::Resource(QStringLiteral("Pellion.ini.new"))));
    Set(QStringLiteral("Settings_Communication"), QStringLiteral("ComPort"), QStringLiteral("7"));
    // Taken as calibrated: the simulator's memory holds no serial-dilute
    // calibration to compare with.
    Set(QStringLiteral("DeviceType"), QStringLiteral("SerialDiluteIsCalibrated"), QStringLiteral("1"));
    Set(QStringLiteral("DeviceType"), QStringLiteral("VerifyCalibrationData"), QStringLiteral("0"));
    Set(QStringLiteral("CageType"), QStringLiteral("Installed"), QStringLiteral("2"));
    Set(QStringLiteral("HeadType"), QStringLiteral("Installed"), QStringLiteral("3"));
    Set(QStringLiteral("TipType"), QStringLiteral("Installed"), QStringLiteral("0"));
    // The shipped program hides the module from sequences; the instrument
    // here runs one.
    Set(QStringLiteral("Modules"), QStringLiteral("KVXExcluded"), QStringLiteral("0"));
    if (configure)
      configure();
    ASSERT_NO_FATAL_FAILURE(Start(QStringLiteral("set mech SD\nset rfid_model PH1S-1250\n")));
    const auto move = std::dynamic_pointer_cast<ICmd>(ComponentFactory::Create(QStringLiteral("OBPMove.Connect")));
    ASSERT_TRUE(move);
    driver->CmdTemplates()->Add(move);

    const auto main = AddMainSequence();
    main->SetValue(QStringLiteral("cboPellionCageType"), QStringLiteral("1/8/12 Channel Pipetting Module"));
    main->SetValue(QStringLiteral("cboPellionNestType"), QStringLiteral("Head Nest 1/8 Channel"));
    main->SetValue(QStringLiteral("cboPellionHeadType"), QStringLiteral("1 Channel Head 1250 uL"));
    for (int n = 1; n <= 3; ++n)
      AddCommand(QStringLiteral("MOVE.2.%1").arg(n), {{"cboPosition", stage},
                                                      {"chkStageRiser", false},
                                                      {"cboVesselType", QStringLiteral("96 Well Flat Bottom")},
                                                      {"cboHeadType", QStringLiteral("1 channel")},
                                                      {"optByIncrement", true},
                                                      {"SequenceList", QStringLiteral("A1,A12,H1,")},
                                                      {"CurrentIndex", QVariant::fromValue(qint16(n))}});
  }
};

// Three Moves to wells A1, A12 and H1 of a 96 well plate on stage 2. Stage
// 2's 1-channel pair is 20, 110 mm at 80 steps a millimetre (1600, 8800);
// column 12 lies 99 mm (7920 steps) to the right, row H 63 mm (5040 steps)
// to the front, both growing counts on the serial-dilute axes.
TEST_F(SerialDiluteRunTest, SerialDiluteMovesReachTheirWellsOnTheShippedConfiguration) {
  ASSERT_NO_FATAL_FAILURE(ThreeOneChannelMoves(QStringLiteral("Stage 2")));
  form->StartRun();
  EXPECT_EQ(host.Status.last(), "Run completed, ready");
  EXPECT_EQ(Get(QStringLiteral("HeadType"), QStringLiteral("Installed")), "3");
  const QStringList serialDilute = ReceivedAfterInit().filter(QRegularExpression(QStringLiteral("^MOVE SD_")));
  EXPECT_EQ(serialDilute, QStringList({"MOVE SD_Y 8800", "MOVE SD_X 1600", "MOVE SD_Y 8800", "MOVE SD_X 9520",
                                       "MOVE SD_Y 13840", "MOVE SD_X 1600"}))
      << qPrintable(ReceivedAfterInit().join(u'|')) << qPrintable(host.Status.join(u'|'))
      << qPrintable(Prompts().join(u'|'));
}

// The simulated instrument keeps the travel of the configuration the
// program loads: with stage 5's serial-dilute pair moved to 300 mm, column
// 12 of a plate there lies at 300 + 11 x 9 = 399 mm, 31920 steps at 80 a
// millimetre, past the SD X end of 390 mm (31200). The instrument refuses
// the line, and the run (started without a validation) stops there naming
// it; column 1 (24000) was reached.
TEST_F(SerialDiluteRunTest, AMoveBeyondTheTravelStopsTheRunNamingTheAxis) {
  ASSERT_NO_FATAL_FAILURE(ThreeOneChannelMoves(QStringLiteral("Stage 5"), [this] {
    Set(QStringLiteral("Position_1"), QStringLiteral("Item5"),
        QStringLiteral("STAGE5,\"Stage 5\",PIPETTE,28000,3000,300,15,300,24,300,15,0,1,,1,1,5,0,0,0"));
  }));
  testsupport::Dialogs().QueueMsgBoxResult(1);
  form->StartRun();
  EXPECT_NE(host.Status.last(), "Run completed, ready");
  const QStringList serialDilute = ReceivedAfterInit().filter(QRegularExpression(QStringLiteral("^MOVE SD_")));
  ASSERT_FALSE(serialDilute.isEmpty());
  EXPECT_EQ(serialDilute.last(), "MOVE SD_X 31920")
      << "nothing after the refused line: " << qPrintable(serialDilute.join(u'|'));
  EXPECT_TRUE(serialDilute.contains("MOVE SD_X 24000"));
  const QStringList prompts = Prompts();
  EXPECT_TRUE(std::any_of(prompts.begin(), prompts.end(), [](const QString &p) {
    return p.startsWith("Error: Command ignored (MOVE SD_X 31920)");
  })) << qPrintable(prompts.join(u'|'));
}

// A Move to a position of the other device type and one to a position no
// device has: the run asks, the operator answers Ignore, and nothing of
// either Move goes out; the Move after them starts from where the head was,
// as the first Move of the run.
TEST_F(RunTest, MovesToPositionsTheConfigurationLacksSendNothing) {
  AddMoveConfiguration([this](const char *section, const char *key, const char *value) {
    Set(QString::fromLatin1(section), QString::fromLatin1(key), QString::fromLatin1(value));
  });
  Set(QStringLiteral("Position_2"), QStringLiteral("Item1"),
      QStringLiteral("FRONT,\"Front Stage\",PIPETTE,0,9000,0,0,0,0,0,0,1,1,,0,0,1,0,0,0"));
  ASSERT_NO_FATAL_FAILURE(Start());
  const auto move = std::dynamic_pointer_cast<ICmd>(ComponentFactory::Create(QStringLiteral("OBPMove.Connect")));
  ASSERT_TRUE(move);
  driver->CmdTemplates()->Add(move);

  AddMainSequence();
  AddCommand(QStringLiteral("MOVE.2.1"), MoveFields("Stage 9", 1));
  AddCommand(QStringLiteral("MOVE.3.1"), MoveFields("Front Stage", 1));
  AddCommand(QStringLiteral("MOVE.4.1"), MoveFields("Stage 1", 1));
  testsupport::Dialogs().QueueMsgBoxResult(msgbox::Ignore);
  testsupport::Dialogs().QueueMsgBoxResult(msgbox::Ignore);
  form->StartRun();
  EXPECT_EQ(host.Status.last(), "Run completed, ready");

  const auto &questions = testsupport::Dialogs().Questions();
  ASSERT_EQ(questions.size(), 2);
  for (int i = 0; i < 2; ++i) {
    const QString position = i == 0 ? QStringLiteral("Stage 9") : QStringLiteral("Front Stage");
    EXPECT_EQ(questions.at(i).title, "Query fail");
    // The run names the entry by the Move's summary, then gives the reason.
    EXPECT_EQ(questions.at(i).prompt, QStringLiteral("Move to %1\r\n\r\nMove cannot compute its positions: the "
                                                     "position \"%1\" is not in the instrument configuration")
                                          .arg(position));
  }
  const QStringList received = WithoutPolls(ReceivedAfterInit());
  const QStringList expected = {// Only the query passes of the two refused Moves reach the instrument.
                                "STATUS SLIDER", "STATUS SLIDER",
                                // The Move to Stage 1, as the first Move of a run.
                                "STATUS SLIDER", "MOVE Z 0", "MOVE Y 0", "HOME Y", "MOVE X 0", "MOVE SLIDER_OPEN",
                                "MOVE Y 2050", "MOVE X 1050", "MOVE Z 14988"};
  EXPECT_EQ(received.mid(0, expected.size()), expected) << qPrintable(received.join(u'|'));
}
