// Sending a command's lines, local waits and pauses, against pellion-sim.

#include "runtesthelpers.h"

#include <QElapsedTimer>
#include <QTimer>

#include <gmock/gmock.h>

using ::testing::ElementsAre;

// Drives the run engine directly against the simulator to check how a command's text is split into
// lines, polled for, sent, waited on or turned into an operator pause. StartEngine builds an
// engine on the fixture's driver with a recording view and host, and must come before Sent, which
// reads the simulator's log from the mark it sets. Tests then compare the lines received, the
// reply left behind, the elapsed time and what the operator was shown. One test goes through the
// run page instead and needs no engine.
class SendTest : public RunTest {
protected:
  // No run is started here, so the port-open and abort flags are set by hand. The mark is taken
  // last, which keeps the traffic of connecting out of Sent.
  void StartEngine(const QString &scenario = QString()) {
    Start(scenario);
    engine = std::make_unique<RunEngine>(&view);
    engine->setObjectParent(driver);
    engine->setOrbelleCmds(driver);
    engine->setHost(&host);
    driver->MachineControl()->setPortOpen(true);
    driver->MachineControl()->setAbort(false);
    mark = sim.ReceivedLines().size();
  }
  QStringList Sent() const { return sim.ReceivedLines().mid(mark); }

  RecordingView view;
  // Holds a pointer to the view, so it stays declared after it: members are destroyed in reverse
  // order and the engine goes first.
  std::unique_ptr<RunEngine> engine;
  qsizetype mark = 0;
};

// Poll 1 answers busy and poll 2 answers nothing, so only the third lets MOVE X 1 out.
TEST_F(SendTest, EachLineWaitsForAWorkingPollAndBusyOrEmptyPollsRepeat) {
  StartEngine(QStringLiteral("on \"STATUS MOTION\" #1 reply \"MOTION=BUSY\"\n"
                             "on \"STATUS MOTION\" #2 reply \"\"\n"));
  QString reply;
  EXPECT_TRUE(engine->SendCommandLines(QStringLiteral("MOVE X 1\r\nPOS X"), reply, false, QString()));
  EXPECT_THAT(Sent().mid(0, 4), ElementsAre("STATUS MOTION", "STATUS MOTION", "STATUS MOTION", "MOVE X 1"));
  // The number of polls while the axis moves is not fixed, so only the end of the log is checked.
  EXPECT_EQ(Sent().last(), "POS X");
  EXPECT_EQ(Sent().at(Sent().size() - 2), "STATUS MOTION");
  EXPECT_TRUE(reply.startsWith(QStringLiteral("X_AXIS_POSITION=1"))) << qPrintable(reply);
}

// The reply starts as "old" so that a call leaving it untouched would fail.
TEST_F(SendTest, TextEndingWithALineBreakLeavesAnEmptyReply) {
  StartEngine();
  QString reply = QStringLiteral("old");
  EXPECT_TRUE(engine->SendCommandLines(QStringLiteral("POS X\r\n"), reply, false, QString()));
  EXPECT_EQ(reply, "");
}

// With the third argument true, an empty poll is not repeated: the line is dropped and the call
// still succeeds.
TEST_F(SendTest, PumpLinesWithAnEmptyPollStayUnsent) {
  StartEngine(QStringLiteral("on \"STATUS MOTION\" reply \"\"\n"));
  QString reply;
  EXPECT_TRUE(engine->SendCommandLines(QStringLiteral("STOP PUMP_1"), reply, true, QString()));
  EXPECT_THAT(Sent(), ElementsAre("STATUS MOTION"));
}

// Zero, negative and missing lengths return at once. The 3.4 second minimum for 3.5 catches a
// fraction cut down to 3.
TEST_F(SendTest, LocalWaits) {
  StartEngine();
  const struct {
    const char *line;
    double minSeconds;
    double maxSeconds;
  } cases[] = {{"INTERNAL_PAUSE,0", 0, 0.5},
               {"INTERNAL_PAUSE,-1", 0, 0.5},
               {"INTERNAL_PAUSE", 0, 0.5},
               {"INTERNAL_PAUSE,3.5", 3.4, 5}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.line);
    QString reply;
    QElapsedTimer timer;
    timer.start();
    EXPECT_TRUE(engine->SendCommandLines(QString::fromLatin1(c.line), reply, false, QString()));
    const double took = timer.elapsed() / 1000.0;
    EXPECT_GE(took, c.minSeconds);
    EXPECT_LE(took, c.maxSeconds);
  }
  EXPECT_TRUE(Sent().isEmpty()) << "a local wait sends nothing";
}

TEST_F(SendTest, AbortEndsAWaitAndNothingMoreIsSent) {
  StartEngine();
  // Fires from inside the wait, so the wait has to keep processing events.
  QTimer::singleShot(200, [this] { driver->MachineControl()->setAbort(true); });
  QString reply;
  QElapsedTimer timer;
  timer.start();
  EXPECT_FALSE(engine->SendCommandLines(QStringLiteral("INTERNAL_PAUSE,30\r\nMOVE X 1"), reply, false, QString()));
  EXPECT_LT(timer.elapsed(), 2000);
  EXPECT_TRUE(Sent().isEmpty());
}

TEST_F(SendTest, TimedPauseShowsCountsDownAndBeeps) {
  StartEngine();
  // Commas separate the fields, so character 0xFF stands in for one within the message and is
  // shown as a comma.
  engine->RunTimedPause(QStringLiteral("PAUSED,2,1,Hello") + QChar(0xFF) + QStringLiteral(" world"));
  EXPECT_THAT(view.Messages, ElementsAre("Hello, world", ""));
  EXPECT_TRUE(host.Status.contains(QStringLiteral("Pause reached, continue in 1 seconds")));
  EXPECT_TRUE(host.Status.contains(QStringLiteral("Pause reached, continue in 0 seconds")) ||
              host.Status.contains(QStringLiteral("Pause reached, continue in 1 seconds")));
  EXPECT_EQ(view.Beeps, 5);
  EXPECT_TRUE(Prompts().isEmpty());
}

TEST_F(SendTest, PauseWithoutSecondsWaitsForTheOperator) {
  StartEngine();
  engine->RunTimedPause(QStringLiteral("PAUSED,0,0,Msg"));
  ASSERT_EQ(testsupport::Dialogs().Questions().size(), 1);
  const auto &question = testsupport::Dialogs().Questions().first();
  EXPECT_EQ(question.title, "Execute run, pause");
  EXPECT_EQ(question.prompt, "PAUSED\r\nMsg\r\n\r\nPause reached. Press OK to continue.");
  EXPECT_EQ(question.style, 0 + 48 + 65536);
  EXPECT_EQ(view.Beeps, 0);
}

TEST_F(SendTest, PausedTextOfAMainPassIsCarriedOutNotSent) {
  Start();
  AddMainSequence();
  AddCommand(QStringLiteral("TESTCMD.2"), {{"T:Main", QStringLiteral("PAUSED,0,0,Look")}});
  form->StartRun();
  // Joined so that PAUSED is found anywhere within a line.
  EXPECT_FALSE(Received().join(u'|').contains(QStringLiteral("PAUSED")));
  ASSERT_FALSE(Prompts().isEmpty());
  EXPECT_EQ(Prompts().first(), "PAUSED\r\nLook\r\n\r\nPause reached. Press OK to continue.");
}

TEST_F(SendTest, StopWithoutAPumpModuleAsksAtOnce) {
  StartEngine(QStringLiteral("set pumps OPEN\n"));
  // Queued beforehand because PauseRun asks before it returns; the answer 1 continues the run and
  // leaves the abort flag clear.
  testsupport::Dialogs().QueueMsgBoxResult(1);
  engine->PauseRun();
  EXPECT_THAT(WithoutPolls(Sent()), ElementsAre("STATUS PUMPS"));
  ASSERT_EQ(testsupport::Dialogs().Questions().size(), 1);
  EXPECT_EQ(host.Status.last(), "Continuing, please wait...");
  EXPECT_FALSE(driver->MachineControl()->Abort());
}
