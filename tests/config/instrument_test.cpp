// The settings page on the real driver and pellion-sim: the link test, the
// moves to a stored position, the read-back, jogging and its limits, Stop,
// a failed home, and the reset to the stored values.

#include "confighelpers.h"

#include "cmdfields.h"
#include "iconfig.h"

#include <QFile>
#include <QRegularExpression>
#include <QTimer>

#include <gmock/gmock.h>

using ::testing::ElementsAre;

namespace {

// Each test follows the same order: ini values are set first, Start or Attach then builds the
// driver and the page, LoadDefaults fills the page, and Click presses a button by its index. Click
// returns once the button's work is over, so the simulator's log and the host's records can be
// checked right after it.
class InstrumentTest : public ConfigTest {
protected:
  // The motion lines and position queries from the first "HOME ALL" (or
  // `from`) on.
  QStringList Moves(const QString &from = QStringLiteral("HOME ALL")) const {
    // Received cuts the log at the first line equal to `from` and gives an empty list if that line
    // never arrived. The filter then drops whatever else the driver sends, so exact lists can be
    // compared.
    return Received(from).filter(QRegularExpression(QStringLiteral("^(HOME|MOVE|POS) ")));
  }
  // The state before a successful move: the adjusting buttons stay locked until button 2 has homed
  // and moved. Buttons 0, 3, 4 and 16 are not part of the check.
  void ExpectOnlyMoveNeeded() const {
    EXPECT_TRUE(Button(2)->isEnabled());
    for (int index : {1, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15})
      EXPECT_FALSE(Button(index)->isEnabled()) << index;
  }
};

// The ini names module 2, but the simulator reports another one, so the module label must change
// from the serial dilute cage to the 96/384 cage once the link test has asked the device.
TEST_F(InstrumentTest, LinkTestInRemoteModeShowsTheDeviceAndVerifiesItsCalibration) {
  Set(QStringLiteral("CageType"), QStringLiteral("Installed"), QStringLiteral("2"));
  Set(QStringLiteral("DeviceType"), QStringLiteral("VerifyCalibrationData"), QStringLiteral("1"));
  Start(QStringLiteral("set firmware 2.3.1\ncalibration DELTA_Z 11\ncalibration STAGE1_Y 2000\n"));
  form->LoadDefaults();
  EXPECT_EQ(Control<QLabel>(QStringLiteral("lblModule"))->text(), "Pellion XY6 Serial dilute cage");
  const QByteArray keysBefore = testsupport::ReadFile(ini);
  Click(0);

  EXPECT_EQ(host.Status.first(), "Testing device connection");
  EXPECT_EQ(host.Status.last(), "Device connection OK");
  EXPECT_EQ(Control<QLabel>(QStringLiteral("lblVersion"))->text(), "2.3.1");
  EXPECT_EQ(Control<QLabel>(QStringLiteral("lblModule"))->text(), "Pellion XY6 96/384 cage");
  ASSERT_EQ(testsupport::Dialogs().Questions().size(), 1) << qPrintable(Prompts().join(u'|'));
  EXPECT_EQ(testsupport::Dialogs().Questions().first().title, "Calibration Data Mismatch");
  // Only Z may be listed: the device's STAGE1_Y of 2000 equals the stored Y of Stage 1, while its
  // DELTA_Z of 11 differs from the ini. A second mismatch would add text between "device:" and the
  // Z line.
  EXPECT_TRUE(Prompts().first().endsWith(QStringLiteral("device:\r\n\r\nCalibrate Z Axis\r\n")))
      << qPrintable(Prompts().first());
  EXPECT_EQ(Comms(QStringLiteral("ComPort")), "7");
  EXPECT_EQ(Comms(QStringLiteral("Timeout")), "2");
  EXPECT_EQ(Comms(QStringLiteral("PortLog")), "PARTIAL");
  EXPECT_TRUE(host.changed);
  // The page blocks closing once when the test begins and releases it once at the end.
  EXPECT_EQ(host.DisableClose, (QList<bool>{true, false}));
}

TEST_F(InstrumentTest, LinkTestInLocalModeAsksForRemoteMode) {
  Start(QStringLiteral("set mode LOCAL\n"));
  form->LoadDefaults();
  Click(0);
  EXPECT_EQ(host.Status.last(), "Pellion is not in 'Remote Mode'");
  ASSERT_FALSE(testsupport::Dialogs().Questions().isEmpty());
  const auto &box = testsupport::Dialogs().Questions().last();
  EXPECT_EQ(box.title, "Test Connection Error");
  EXPECT_EQ(box.prompt, "Please ensure that Pellion is in 'Remote Mode'");
  EXPECT_EQ(Comms(QStringLiteral("ComPort")), "7");
}

TEST_F(InstrumentTest, LinkTestWithoutAnInstrumentCannotConnect) {
  Set(QStringLiteral("Settings_Communication"), QStringLiteral("Timeout"), QStringLiteral("2.5"));
  // Attach is called directly, without Start, so no simulator runs and the port path leads
  // nowhere.
  Attach(testsupport::DataDir() + QStringLiteral("/no-such-port"));
  form->LoadDefaults();
  Click(0);
  EXPECT_EQ(host.Status.last(), "Unable to connect to Pellion");
  ASSERT_FALSE(testsupport::Dialogs().Questions().isEmpty());
  const auto &box = testsupport::Dialogs().Questions().last();
  EXPECT_EQ(box.title, "Test Connection Error");
  EXPECT_EQ(box.prompt, "Unable to connect to Pellion.\r\n\r\nPlease ensure that Pellion is switched on, connected "
                        "to this computer and in 'Remote Mode'");
  EXPECT_EQ(Comms(QStringLiteral("ComPort")), "7");
  // The fractional timeout must still read 2.5 after the failed test, not a whole number.
  EXPECT_EQ(Comms(QStringLiteral("Timeout")), "2.5");
  EXPECT_EQ(Comms(QStringLiteral("PortLog")), "PARTIAL");
}

TEST_F(InstrumentTest, ClearDeletesThePortLog) {
  const QString log = AppDataFile(QStringLiteral("PortLog.txt"));
  testsupport::WriteFile(log, "a line\r\n");
  Attach(testsupport::DataDir() + QStringLiteral("/no-such-port"));
  form->LoadDefaults();
  Click(3);
  EXPECT_FALSE(QFile::exists(log));
  EXPECT_TRUE(testsupport::Dialogs().Questions().isEmpty());
}

TEST_F(InstrumentTest, MoveToPositionHomesMovesAndReadsBack) {
  Start();
  form->LoadDefaults();
  Click(2);
  // No MOVE Z is sent: Z stays where homing left it, which is why its box reads 0 steps below.
  EXPECT_THAT(Moves(), ElementsAre("HOME ALL", "MOVE X 1000", "MOVE Y 2000", "POS X", "POS Y", "POS Z"));
  EXPECT_TRUE(form->Homed());
  EXPECT_EQ(Text(QStringLiteral("txtXCurrentStep")), "1000 steps");
  EXPECT_EQ(Text(QStringLiteral("txtZCurrentStep")), "0 steps");
  EXPECT_EQ(host.Status.last(), "");
  // Adjusting: the 96/384 module's stage arrows and Z.
  for (int index : {1, 2, 5, 6, 9, 12, 13, 14, 15})
    EXPECT_TRUE(Button(index)->isEnabled()) << index;
  for (int index : {7, 8, 10, 11})
    EXPECT_FALSE(Button(index)->isEnabled()) << index;

  // A second move needs no home; choosing a position asks for one again.
  Click(2);
  // Moves still starts at the first HOME ALL and so covers both clicks; a count of 1 shows that
  // the second click did not home.
  EXPECT_EQ(Moves().count(QStringLiteral("HOME ALL")), 1);
  ChoosePosition(QStringLiteral("Stage 2"));
  EXPECT_FALSE(form->Homed());
  ExpectOnlyMoveNeeded();
}

// The X reply replaces the stored 1000, and at 80 steps per mm 1234 steps are 15.425 mm, shown as
// 15.4. The Y reply has no value after the equals sign, so its box keeps the stored 2000.
TEST_F(InstrumentTest, ReadBackSetsABoxOnlyFromANumber) {
  Start(QStringLiteral("on \"POS X\" reply X_AXIS_POSITION=1234\non \"POS Y\" reply Y_AXIS_POSITION=\n"));
  form->LoadDefaults();
  Click(2);
  EXPECT_EQ(Text(QStringLiteral("txtXCurrentStep")), "1234 steps");
  EXPECT_EQ(Text(QStringLiteral("txtXCurrentMM")), "15.4 mm");
  EXPECT_EQ(Text(QStringLiteral("txtYCurrentStep")), "2000 steps");
}

TEST_F(InstrumentTest, SliderOpensOnlyOnADeviceWithASlider) {
  Start();
  form->LoadDefaults();
  ChoosePosition(QStringLiteral("Tip rack"));
  EXPECT_TRUE(form->SliderOpen());
  Click(2);
  // The slider has to open after homing and before the X move.
  EXPECT_THAT(Moves(),
              ElementsAre("HOME ALL", "MOVE SLIDER_OPEN", "MOVE X 1500", "MOVE Y 2500", "POS X", "POS Y", "POS Z"));
}

TEST_F(InstrumentTest, SliderStaysClosedOnADeviceWithoutOne) {
  Set(QStringLiteral("DeviceType"), QStringLiteral("Installed"), QStringLiteral("2"));
  Start(QStringLiteral("set stage Y6\n"));
  form->LoadDefaults();
  // The page's slider state alone sends nothing: it is true here, yet no MOVE SLIDER_OPEN goes to
  // this device.
  EXPECT_TRUE(form->SliderOpen());
  Click(2);
  EXPECT_THAT(Moves(), ElementsAre("HOME ALL", "MOVE X 1000", "MOVE Y 2000", "POS X", "POS Y", "POS Z"));
}

TEST_F(InstrumentTest, RightJogOfATenthMillimetreMovesEightSteps) {
  Start();
  form->LoadDefaults();
  Click(2);
  // Cleared after the move, so that the flag checked below can only come from the jog.
  host.changed = false;
  Click(14);
  EXPECT_EQ(Text(QStringLiteral("txtXCurrentStep")), "1008 steps");
  EXPECT_EQ(Text(QStringLiteral("txtXCurrentMM")), "12.6 mm");
  EXPECT_EQ(Moves().last(), "MOVE X 1008");
  EXPECT_TRUE(form->PositionsChanged());
  EXPECT_TRUE(host.changed);
  EXPECT_EQ(host.Status.last(), "");
}

TEST_F(InstrumentTest, JogBeyondALimitIsRefusedAndSendsNothing) {
  struct Case {
    const char *name;
    QString position;
    int button;
    QString combo, step;
    QString box, sent; // the box afterwards; the line sent, empty when refused
  };
  // With 80 steps per mm, 100 mm from X 1000 would end at 9000 and is refused, while 10 mm ends at
  // 1800 and is sent. Z counts down from 0, so 0.1 mm up would give 8 and is refused, and 0.1 mm
  // down gives -8. With the slider open even 1508 is too far, although 1800 was allowed with it
  // closed.
  const QList<Case> cases{
      {"far limit", "Stage 1", 14, "cboXYStep", "100 mm", "txtXCurrentStep", ""},
      {"within far limit", "Stage 1", 14, "cboXYStep", "10 mm", "txtXCurrentStep", "MOVE X 1800"},
      {"far limit 0", "Stage 1", 9, "cboZStep", "0.1 mm", "txtZCurrentStep", ""},
      {"below far limit 0", "Stage 1", 6, "cboZStep", "0.1 mm", "txtZCurrentStep", "MOVE Z -8"},
      {"near limit", "Stage 1", 6, "cboZStep", "100 mm", "txtZCurrentStep", ""},
      // The tip rack stands at the slider-open far limit itself (1500).
      {"slider open far limit", "Tip rack", 14, "cboXYStep", "0.1 mm", "txtXCurrentStep", ""},
  };
  Start();
  form->LoadDefaults();
  for (const Case &c : cases) {
    ChoosePosition(c.position);
    Click(2);
    ChooseStep(c.combo, c.step);
    const QString before = Text(c.box);
    // The log keeps growing over all cases, so a refusal is shown by an unchanged length rather
    // than by an empty list.
    const qsizetype sentBefore = Moves().size();
    // Emptied after the move, so the last status can only come from the jog.
    host.Status.clear();
    Click(c.button);
    if (c.sent.isEmpty()) {
      EXPECT_EQ(Text(c.box), before) << c.name;
      EXPECT_EQ(Moves().size(), sentBefore) << c.name;
      EXPECT_EQ(host.Status.last(), "Movement beyond maximum allowed for this axis") << c.name;
    } else {
      EXPECT_EQ(Moves().last(), c.sent) << c.name;
    }
  }
}

TEST_F(InstrumentTest, StopDuringADelayedMoveSkipsTheRest) {
  Start(QStringLiteral("on \"MOVE Y *\" delay 1500\n"));
  form->LoadDefaults();
  // Stop is pressed while the delayed reply is awaited.
  QTimer watch;
  // The timer can fire inside Click(2) because events are still handled while the driver waits for
  // the reply. It stops itself before pressing Stop, so that Stop is pressed only once.
  QObject::connect(&watch, &QTimer::timeout, [this, &watch] {
    if (sim.ReceivedLines().contains(QStringLiteral("MOVE Y 2000"))) {
      watch.stop();
      Click(16);
    }
  });
  // Must run before Click(2), which does not return until the move has ended.
  watch.start(20);
  Click(2);
  EXPECT_THAT(Moves(), ElementsAre("HOME ALL", "MOVE X 1000", "MOVE Y 2000"));
  // The close guard holds until the interrupted button's work is over.
  EXPECT_EQ(host.DisableClose, (QList<bool>{true, true, false}));
}

TEST_F(InstrumentTest, FailedHomeMovesNothing) {
  // The simulator never answers HOME ALL, so the wait ends only by timeout; this entry sets the
  // one for HOME.
  Set(QStringLiteral("Timeout"), QStringLiteral("Item1"), QStringLiteral("HOME,300"));
  Start(QStringLiteral("on \"HOME ALL\" drop\n"));
  form->LoadDefaults();
  Click(2);
  EXPECT_THAT(Moves(), ElementsAre("HOME ALL"));
  EXPECT_FALSE(form->Homed());
  ExpectOnlyMoveNeeded();
  // The homing message stays as the last status, whereas a completed move ends with an empty one.
  EXPECT_EQ(host.Status.last(), "Homing all axes");
}

TEST_F(InstrumentTest, ResetRestoresTheStoredValuesHomesAndMoves) {
  Start();
  form->LoadDefaults();
  Click(2);
  Click(14);
  // Makes sure there is a jog for the reset to undo.
  ASSERT_EQ(Text(QStringLiteral("txtXCurrentStep")), "1008 steps");
  const qsizetype before = sim.ReceivedLines().size();
  Click(5);
  EXPECT_EQ(Text(QStringLiteral("txtXCurrentStep")), "1000 steps");
  // Moves would start at the first home and include the earlier clicks, so the log is cut at the
  // length noted before the reset. That length comes from the same unfiltered list, motion polls
  // included, so the index fits.
  QStringList after = sim.ReceivedLines().mid(before);
  after = after.filter(QRegularExpression(QStringLiteral("^(HOME|MOVE|POS) ")));
  EXPECT_THAT(after, ElementsAre("HOME ALL", "MOVE X 1000", "MOVE Y 2000", "POS X", "POS Y", "POS Z"));
  EXPECT_EQ(host.Status.last(), "");
}

TEST_F(InstrumentTest, TheDriverCreatesThePlugInOnce) {
  driver = pellion::Connect::Create();
  const std::shared_ptr<IConfig> config = driver->Config();
  ASSERT_NE(config, nullptr);
  EXPECT_EQ(driver->Config(), config);
  ASSERT_NE(config->Form(), nullptr);
  EXPECT_EQ(config->Form()->HelpContextID(), 2002);
  EXPECT_NE(config->Form()->Frame(), nullptr);
  // Clearing the form does not leave the plug-in without one: the next Form() call gives a form
  // again. CmdFields, in contrast, stays null until a document is set.
  config->setForm(nullptr);
  EXPECT_NE(config->Form(), nullptr);
  EXPECT_EQ(config->CmdFields(), nullptr);
  const auto document = std::make_shared<CmdFields>();
  config->setCmdFields(document);
  EXPECT_EQ(config->CmdFields(), document);
}

} // namespace
