// Runs that a fault of the line ends: the instrument that stops acknowledging
// and the serial line that goes away. The run says which fault it was and
// sends nothing more.

#include "runtesthelpers.h"

#include "appdata.h"

#include <QFile>
#include <QTimer>

#include <functional>

#include <gmock/gmock.h>

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

QString PortLog() {
  QFile file(AppDataFile(QStringLiteral("PortLog.txt")));
  return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
}

// Calls `action` once the simulator has received `line` (the timer polls
// from inside the run's waits).
void WhenReceived(QTimer &timer, const SimProcess &sim, const QString &line, const std::function<void()> &action) {
  QObject::connect(&timer, &QTimer::timeout, &timer, [&timer, &sim, line, action] {
    if (!sim.ReceivedLines().contains(line))
      return;
    timer.stop();
    action();
  });
  timer.start(10);
}

} // namespace

TEST_F(RunTest, InstrumentThatStopsAcknowledgingEndsTheRunNamingTheLine) {
  Start(QStringLiteral("on \"MOVE Y 3\" noack\n"));
  AddMainSequence();
  AddCommand(QStringLiteral("TESTCMD.2"), {{"T:Main", QStringLiteral("MOVE X 1\r\nMOVE Y 3\r\nMOVE X 2")}});
  AddCommand(QStringLiteral("TESTCMD.3"), {{"T:Main", QStringLiteral("MOVE X 4")}});

  form->StartRun();

  const QString why = QStringLiteral("Run stopped: the instrument did not acknowledge MOVE Y 3");
  EXPECT_EQ(host.Status.last(), why);
  EXPECT_THAT(Prompts(), Contains(why));
  const QStringList sent = WithoutPolls(ReceivedAfterInit());
  EXPECT_EQ(sent.count(QStringLiteral("MOVE Y 3")), 4) << "sent four times, then given up";
  EXPECT_EQ(sent.last(), QStringLiteral("MOVE Y 3")) << "nothing after it: " << qPrintable(sent.join(u'|'));
  EXPECT_TRUE(list->FileInfo().LastRunDate.isEmpty()) << "a run that did not complete is not the last run";
  EXPECT_TRUE(list->FileInfo().LastRunDuration.isEmpty());
  EXPECT_THAT(PortLog().toStdString(), HasSubstr("Err \tACK timeout, try 3"));
}

TEST_F(RunTest, SerialLineLostDuringARunEndsItNamingTheCause) {
  Start();
  AddMainSequence();
  AddCommand(QStringLiteral("TESTCMD.2"), {{"T:Main", QStringLiteral("MOVE X 1\r\nINTERNAL_PAUSE,1\r\nMOVE X 2")}});
  AddCommand(QStringLiteral("TESTCMD.3"), {{"T:Main", QStringLiteral("MOVE X 4")}});
  // The instrument goes away while the run waits between two lines.
  QTimer killer;
  WhenReceived(killer, sim, QStringLiteral("MOVE X 1"), [this] {
    sim.Process()->kill();
    sim.Process()->waitForFinished(5000);
  });

  form->StartRun();

  ASSERT_FALSE(sim.IsRunning());
  const QString status = host.Status.last();
  EXPECT_TRUE(status.startsWith(QStringLiteral("Run stopped: the serial line was lost ("))) << qPrintable(status);
  EXPECT_THAT(Prompts(), Contains(status));
  const QStringList sent = WithoutPolls(ReceivedAfterInit());
  EXPECT_EQ(sent.last(), QStringLiteral("MOVE X 1")) << qPrintable(sent.join(u'|'));
  EXPECT_TRUE(list->FileInfo().LastRunDate.isEmpty());
  EXPECT_THAT(PortLog().toStdString(), HasSubstr("Err \tport lost: "));
}

TEST_F(RunTest, OperatorAbortSaysSoAndIsNotTheLastRun) {
  Start();
  AddMainSequence();
  AddCommand(QStringLiteral("TESTCMD.2"), {{"T:Main", QStringLiteral("MOVE X 1\r\nINTERNAL_PAUSE,2\r\nMOVE X 2")}});
  // The last run took ten minutes: the stopped run's few seconds must not
  // become the length the next estimate counts down from.
  list->FileInfo().LastRunDate = QStringLiteral("07-Mar-2026");
  list->FileInfo().LastRunDuration = QStringLiteral("00:10:00");
  testsupport::Dialogs().QueueMsgBoxResult(msgbox::Cancel);
  // The operator presses Stop during the wait, and then Cancel.
  QTimer stop;
  WhenReceived(stop, sim, QStringLiteral("MOVE X 1"), [this] { form->PauseRun(); });

  form->StartRun();

  EXPECT_THAT(WithoutPolls(ReceivedAfterInit()), Not(Contains(QStringLiteral("MOVE X 2"))));
  EXPECT_EQ(host.Status.last(), "Run aborted") << qPrintable(host.Status.join(u'|'));
  EXPECT_THAT(host.Status, Not(Contains(QStringLiteral("Run completed, ready"))));
  EXPECT_FALSE(Prompts().join(u'|').contains(QStringLiteral("Run stopped")));
  EXPECT_EQ(list->FileInfo().LastRunDate, "07-Mar-2026");
  EXPECT_EQ(list->FileInfo().LastRunDuration, "00:10:00");
}
