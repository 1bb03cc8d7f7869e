// Sending a tool's command text line by line: what is sent, when it stops,
// and how the text ended.

#include "driverdoubles.h"
#include "machinesend.h"

#include <gtest/gtest.h>

#include <QSet>

namespace {

struct TextCase {
  const char *name;
  int tries;
  QSet<int> refusedSends;  // 1-based numbers of the sends the instrument refuses
  int abortAtSend;         // Abort is set while this send is made (0: never)
  QStringList expectedSent;
  TextOutcome expected;
};

TEST(SendCommandText, SendsStopsAndEndsAsTheLinesGo) {
  const QString text = QStringLiteral("HOME ALL\r\nMOVE X 10\r\nMOVE Y 20\r\n");
  const QStringList all = {"HOME ALL", "MOVE X 10", "MOVE Y 20"};
  const TextCase cases[] = {
      {"every line taken", 1, {}, 0, all, TextOutcome::Completed},
      {"a refused line stops the text", 1, {2}, 0, {"HOME ALL", "MOVE X 10"}, TextOutcome::Failed},
      {"a refused line is sent again while Abort stays clear", 3, {2}, 0,
       {"HOME ALL", "MOVE X 10", "MOVE X 10", "MOVE Y 20"}, TextOutcome::Completed},
      {"a line refused on every try gives up", 3, {2, 3, 4}, 0,
       {"HOME ALL", "MOVE X 10", "MOVE X 10", "MOVE X 10"}, TextOutcome::Aborted},
      {"a refusal with Abort set is not tried again", 3, {2}, 2, {"HOME ALL", "MOVE X 10"}, TextOutcome::Aborted},
  };
  for (const TextCase &c : cases) {
    SCOPED_TRACE(c.name);
    RecordingDriver driver;
    int sends = 0;
    driver.link->BeforeSend = [&](const QString &) {
      ++sends;
      driver.link->Succeeds = !c.refusedSends.contains(sends);
      if (sends == c.abortAtSend)
        driver.link->setAbort(true);
    };
    SendTextPolicy policy;
    policy.TriesPerLine = c.tries;
    // The plain send clears Abort before each line; a Stop pressed "during"
    // a line must survive it, so the double sets it after the clearing.
    EXPECT_EQ(SendCommandText(&driver, text, policy), c.expected);
    EXPECT_EQ(driver.link->Sent, c.expectedSent);
  }
}

TEST(SendCommandText, AStopPassesOverTheRestAndIsNeverCompleted) {
  RecordingDriver driver;
  SendTextPolicy policy;
  QStringList after;
  policy.AfterLine = [&](const QString &line) {
    after << line;
    driver.link->setAbort(true); // the operator's Stop while the first line ran
  };
  EXPECT_EQ(SendCommandText(&driver, QStringLiteral("HOME ALL\r\nMOVE X 10\r\n"), policy), TextOutcome::Aborted);
  EXPECT_EQ(driver.link->Sent, QStringList{"HOME ALL"});
  EXPECT_EQ(after, QStringList{"HOME ALL"});
}

// A text that did not complete tells where it stopped, and the reason names
// that line with the instrument's answer, or why none came.
TEST(SendCommandText, SaysWhereAndWhyItStopped) {
  const QString text = QStringLiteral("HOME ALL\r\nMOVE X 10\r\nMOVE Y 20\r\n");
  const struct {
    const char *name;
    QString reply;        // what the instrument answers the second line
    bool refused;         // the second line is not taken
    bool abortDuring;     // Abort is set while the second line is sent
    bool abortAfterFirst; // Abort is set once the first line is taken
    TextOutcome outcome;
    TextStop stop;
    const char *reason;
  } cases[] = {
      {"completed", "OK", false, false, false, TextOutcome::Completed, {}, ""},
      {"refused with an answer",
       "COMMAND_IGNORED",
       true,
       false,
       false,
       TextOutcome::Failed,
       {"MOVE X 10", "COMMAND_IGNORED", false},
       "MOVE X 10 answered \"COMMAND_IGNORED\""},
      {"refused without an answer",
       "",
       true,
       false,
       false,
       TextOutcome::Failed,
       {"MOVE X 10", "", false},
       "the instrument did not answer MOVE X 10"},
      {"stopped during the line",
       "",
       true,
       true,
       false,
       TextOutcome::Failed,
       {"MOVE X 10", "", false},
       "MOVE X 10 was stopped (the link was stopped)"},
      {"stopped between lines",
       "OK",
       false,
       false,
       true,
       TextOutcome::Aborted,
       {"MOVE X 10", "", true},
       "MOVE X 10 was not sent (the link was stopped)"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    RecordingDriver driver;
    driver.link->BeforeSend = [&](const QString &line) {
      const bool second = line == u"MOVE X 10";
      driver.link->Succeeds = !(second && c.refused);
      driver.link->Reply = second ? c.reply : QStringLiteral("OK");
      if (second && c.abortDuring)
        driver.link->setAbort(true);
    };
    TextStop stop;
    SendTextPolicy policy;
    policy.StoppedAt = &stop;
    if (c.abortAfterFirst)
      policy.AfterLine = [&](const QString &) { driver.link->setAbort(true); };
    EXPECT_EQ(SendCommandText(&driver, text, policy), c.outcome);
    EXPECT_EQ(stop.Line, c.stop.Line);
    EXPECT_EQ(stop.Reply, c.stop.Reply);
    EXPECT_EQ(stop.PassedOver, c.stop.PassedOver);
    if (c.outcome != TextOutcome::Completed)
      EXPECT_EQ(StopReason(driver.link.get(), stop), QString::fromLatin1(c.reason));
  }
}

TEST(SendMachineCommand, ClearsAbortOpensThePortAndHandsBackTheReply) {
  RecordingDriver driver;
  driver.link->setAbort(true);
  driver.link->Reply = QStringLiteral("SD_X=1520");
  QString reply;
  EXPECT_TRUE(SendMachineCommand(&driver, QStringLiteral("POS SD_X"), reply));
  EXPECT_EQ(reply, QStringLiteral("SD_X=1520"));
  EXPECT_EQ(driver.link->Calls, (QStringList{"PortOpen(True)", "POS SD_X"}));
  EXPECT_FALSE(driver.link->Abort());

  EXPECT_FALSE(SendMachineCommand(static_cast<ICmds *>(nullptr), QStringLiteral("REV"), reply));
  ICmds noLink;
  EXPECT_FALSE(SendMachineCommand(&noLink, QStringLiteral("REV"), reply));
}

} // namespace
