// Whole runs through the run engine and the real driver against pellion-sim.

#include "runtesthelpers.h"

#include "appdata.h"
#include "componentfactory.h"
#include "irun.h"

#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <gmock/gmock.h>

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace {

// Collects the run's marked lines from the port log, each cut to start at its asterisks so that
// anything written before them drops out. Lines about the message dialogue are left out. A log
// that can't be opened gives an empty list, the same as a log without run lines.
QStringList PortLogRunLines() {
  QFile file(AppDataFile(QStringLiteral("PortLog.txt")));
  if (!file.open(QIODevice::ReadOnly))
    return {};
  QStringList lines;
  for (const QString &line : QString::fromLatin1(file.readAll()).split(u'\n')) {
    const qsizetype at = line.indexOf(QStringLiteral("******* "));
    if (at >= 0 && !line.contains(QStringLiteral("Message dialogue")))
      lines << line.mid(at).trimmed();
  }
  return lines;
}

} // namespace

// Follows one whole run from the lines on the wire to the traces it leaves: status text, file
// info, query store, changed flags, port log and the passes asked of the command.
TEST_F(RunTest, RunSendsEachLineAfterAWorkingPollAndLeavesTheRunBehind) {
  Start();
  list->FileInfo().Filename = QStringLiteral("plate.obs");
  AddMainSequence();
  AddCommand(QStringLiteral("TESTCMD.2"), {{"T:Main", QStringLiteral("MOVE X 100\r\nMOVE Y 200")}});
  // Cleared after the entries are added, so that the flag found set further down must come from
  // the run.
  list->Changed = false;

  form->StartRun();

  EXPECT_THAT(WithoutPolls(ReceivedAfterInit()),
              ElementsAre("MOVE X 100", "MOVE Y 200", "SET_SPEED S 800", "SET_SPEED Z 1500", "SET_SPEED X 2000",
                          "SET_SPEED Y 2500", "STOP PUMP_1", "STOP PUMP_2", "STOP PUMP_3", "MOVE Z 1200"))
      << "the command's lines, then the reset at the end of the run";
  // The polls were filtered out of the comparison above, so their place before each command line
  // is checked separately here.
  ExpectEachAfterAPoll({"MOVE X 100", "MOVE Y 200"});
  EXPECT_EQ(host.Status.last(), "Run completed, ready");
  EXPECT_EQ(list->FileInfo().LastRunDate, RunEngine::RunDateText(QDate::currentDate()));
  // Any duration up to nine seconds matches, which leaves room for a slow machine.
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^00:00:0\\d$")).match(list->FileInfo().LastRunDuration).hasMatch())
      << qPrintable(list->FileInfo().LastRunDuration);
  // After a full run the entry is still in the list but emptied. A single command test leaves its
  // contents in place, as a later test shows.
  ASSERT_NE(list->Item(QStringLiteral("QUERY")), nullptr);
  EXPECT_EQ(list->Item(QStringLiteral("QUERY"))->Count(), 0);
  EXPECT_TRUE(list->Changed);
  EXPECT_TRUE(host.changed);
  EXPECT_TRUE(driver->MachineControl()->Abort()) << "the link stays aborted until the next run";
  EXPECT_THAT(PortLogRunLines(),
              ElementsAre("******* Run start", "******* Sequence file : plate.obs", "******* Command : Main Sequence",
                          "******* Command : Test TESTCMD.2", "******* Run end"));
  EXPECT_THAT(command->TheForm()->Passes, ElementsAre("TESTCMD.2 query", "TESTCMD.2 main", "TESTCMD.2 post"));
}

TEST_F(RunTest, PortLogWordsOtherThanTheTwoInCapitalsWriteNoRunLines) {
  // The same word in small letters must not switch the run lines on. The run itself still has to
  // complete, so the empty log can't be explained by a run that never started.
  Set(QStringLiteral("Settings_Communication"), QStringLiteral("PortLog"), QStringLiteral("partial"));
  Start();
  AddMainSequence();
  form->StartRun();
  EXPECT_EQ(host.Status.last(), "Run completed, ready");
  EXPECT_TRUE(PortLogRunLines().isEmpty()) << qPrintable(PortLogRunLines().join(u'|'));
}

// Each answer is kept under "HIDDEN:Query" followed by the line that was sent. A repeated question
// therefore overwrites its earlier answer: the query pass stores the second reply and the post
// pass replaces it with "C".
TEST_F(RunTest, QueryAnswersAreStoredInTheEntry) {
  // The first "STATUS MAGAZINE" is the driver's, when it opens the port.
  Start(QStringLiteral("on \"STATUS MAGAZINE\" #2 reply \"MAGAZINE=A=B\"\n"
                       "on \"STATUS MAGAZINE\" #3 reply \"MAGAZINE=C\"\n"
                       "on \"POS X\" reply \"NOEQUALS\"\n"));
  AddMainSequence();
  const auto entry =
      AddCommand(QStringLiteral("TESTCMD.2"), {{"T:Query", QStringLiteral("STATUS MAGAZINE\r\n\r\nPOS X")},
                                               {"T:Post", QStringLiteral("STATUS MAGAZINE")},
                                               {"T:PostCycles", 1}});
  form->StartRun();

  EXPECT_THAT(WithoutPolls(ReceivedAfterInit()).mid(0, 3), ElementsAre("STATUS MAGAZINE", "POS X", "STATUS MAGAZINE"))
      << "the empty query line is not sent";
  EXPECT_EQ(entry->Value(QStringLiteral("HIDDEN:QuerySTATUS MAGAZINE")).toString(), "C") << "overwritten";
  // A reply without an equals sign is stored whole.
  EXPECT_EQ(entry->Value(QStringLiteral("HIDDEN:QueryPOS X")).toString(), "NOEQUALS");
  EXPECT_EQ(entry->Value(QStringLiteral("HIDDEN:QuerySTATUS MAGAZINE")).typeId(), QMetaType::QString);
}

// The key is cut off at the first equals sign only, so "MAGAZINE=A=B" leaves "A=B". This needs a
// run of its own because in the test before, the post pass overwrites that first answer.
TEST_F(RunTest, FirstQueryAnswerKeepsEverythingAfterTheFirstEqualsSign) {
  Start(QStringLiteral("on \"STATUS MAGAZINE\" reply \"MAGAZINE=A=B\"\n"));
  AddMainSequence();
  const auto entry = AddCommand(QStringLiteral("TESTCMD.2"), {{"T:Query", QStringLiteral("STATUS MAGAZINE")}});
  form->StartRun();
  EXPECT_EQ(entry->Value(QStringLiteral("HIDDEN:QuerySTATUS MAGAZINE")).toString(), "A=B");
}

// One operator answer to a failed check. inCheckPass chooses whether the failure comes in the
// check pass after the post queries or already in the main pass. mainSent says whether a move of
// the command reached the instrument.
struct FailureCase {
  const char *name;
  bool inCheckPass;
  int answer;
  QStringList passes;
  bool mainSent;
};

// Joins the fixture that sets up runs with the table parameter, so each row gets its own list,
// form and simulator.
class RunFailureTest : public RunTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(RunFailureTest, OperatorAnswersAFailedCheck) {
  const FailureCase &c = GetParam();
  Start();
  AddMainSequence();
  const bool check = c.inCheckPass;
  // The main pass and its ignore variant send different moves, X 7 and X 8, and either one counts
  // as sent. The failure is set to happen once, so the main pass repeated by Retry goes through.
  AddCommand(QStringLiteral("TESTCMD.2"), {{"T:Main", QStringLiteral("MOVE X 7")},
                                           {"T:MainIgnore", QStringLiteral("MOVE X 8")},
                                           {"T:FailText", QStringLiteral("Tips missing")},
                                           {check ? "T:FailCheck" : "T:FailMain", 1},
                                           {"T:PostCycles", check ? 1 : 0},
                                           {"T:Post", QStringLiteral("STATUS PIPETTE")}});
  // One answer is queued because each row expects one failure.
  testsupport::Dialogs().QueueMsgBoxResult(c.answer);
  form->StartRun();

  EXPECT_THAT(command->TheForm()->Passes, ElementsAreArray(c.passes));
  ASSERT_FALSE(testsupport::Dialogs().Questions().isEmpty());
  const auto &question = testsupport::Dialogs().Questions().first();
  EXPECT_EQ(question.title, "Query fail");
  EXPECT_EQ(question.prompt, "Test TESTCMD.2\r\n\r\nTips missing");
  EXPECT_EQ(question.style, 2 + 256 + 48 + 65536);
  const QStringList sent = WithoutPolls(ReceivedAfterInit());
  // In the check rows the move went out before the failure was noticed, so it is expected even
  // when the operator aborts. In the main rows Abort leaves both moves unsent.
  EXPECT_EQ(sent.contains(QStringLiteral("MOVE X 7")) || sent.contains(QStringLiteral("MOVE X 8")), c.mainSent);
  // Abort ends the run before its end: it says so, and is not the last run.
  const bool aborted = c.answer == msgbox::Abort;
  EXPECT_EQ(host.Status.last(), aborted ? "Run aborted" : "Run completed, ready");
  // An aborted run must leave the last duration empty, or the next run would take its time
  // estimate from a run that was cut short.
  EXPECT_EQ(list->FileInfo().LastRunDuration.isEmpty(), aborted);
}

// Retry begins again at the query pass, not at the pass that failed. Ignore in the main pass asks
// for a separate "main ignore" pass, while Ignore in the check pass simply goes on.
INSTANTIATE_TEST_SUITE_P(
    Answers, RunFailureTest,
    ::testing::Values(
        FailureCase{"MainAbort", false, 3, {"TESTCMD.2 query", "TESTCMD.2 main"}, false},
        FailureCase{"MainRetry",
                    false,
                    4,
                    {"TESTCMD.2 query", "TESTCMD.2 main", "TESTCMD.2 query", "TESTCMD.2 main", "TESTCMD.2 post"},
                    true},
        FailureCase{"MainIgnore",
                    false,
                    5,
                    {"TESTCMD.2 query", "TESTCMD.2 main", "TESTCMD.2 main ignore", "TESTCMD.2 post"},
                    true},
        FailureCase{
            "CheckAbort", true, 3, {"TESTCMD.2 query", "TESTCMD.2 main", "TESTCMD.2 post", "TESTCMD.2 check"}, true},
        FailureCase{"CheckRetry",
                    true,
                    4,
                    {"TESTCMD.2 query", "TESTCMD.2 main", "TESTCMD.2 post", "TESTCMD.2 check", "TESTCMD.2 query",
                     "TESTCMD.2 main", "TESTCMD.2 post"},
                    true},
        FailureCase{
            "CheckIgnore", true, 5, {"TESTCMD.2 query", "TESTCMD.2 main", "TESTCMD.2 post", "TESTCMD.2 check"}, true}),
    [](const auto &info) { return std::string(info.param.name); });

// The first command has two post cycles. Its first check fails and is answered with Ignore, so its
// second check runs as "check ignore". The next command must get a plain "check" again, which
// shows that the answer doesn't carry over.
TEST_F(RunTest, IgnoreInACheckPassHoldsForThatCommandOnly) {
  Start();
  AddMainSequence();
  AddCommand(QStringLiteral("TESTCMD.2"),
             {{"T:FailCheck", 1}, {"T:PostCycles", 2}, {"T:Post", QStringLiteral("POS X")}});
  AddCommand(QStringLiteral("TESTCMD.3"), {{"T:PostCycles", 1}, {"T:Post", QStringLiteral("POS Y")}});
  testsupport::Dialogs().QueueMsgBoxResult(5);
  form->StartRun();
  EXPECT_THAT(command->TheForm()->Passes,
              ElementsAre("TESTCMD.2 query", "TESTCMD.2 main", "TESTCMD.2 post", "TESTCMD.2 check", "TESTCMD.2 post",
                          "TESTCMD.2 check ignore", "TESTCMD.3 query", "TESTCMD.3 main", "TESTCMD.3 post",
                          "TESTCMD.3 check"));
}

TEST_F(RunTest, PostQueryCyclesRepeatWhileTheCommandAsks) {
  Start();
  AddMainSequence();
  // The line is sent once in each post pass, so the count of lines equals the number of cycles
  // asked for.
  AddCommand(QStringLiteral("TESTCMD.2"), {{"T:PostCycles", 3}, {"T:Post", QStringLiteral("STATUS PUMPS")}});
  form->StartRun();
  EXPECT_EQ(WithoutPolls(ReceivedAfterInit()).count(QStringLiteral("STATUS PUMPS")), 3);
}

TEST_F(RunTest, UnselectedEntryIsPassedOver) {
  Start();
  AddMainSequence();
  // The entry stays in the list with its selection cleared. Neither its passes nor its lines may
  // appear, so it isn't even asked for its queries.
  AddCommand(QStringLiteral("TESTCMD.2"), {{"T:Main", QStringLiteral("MOVE X 1")}})->Selected = false;
  AddCommand(QStringLiteral("TESTCMD.3"), {{"T:Main", QStringLiteral("MOVE X 3")}});
  form->StartRun();
  EXPECT_THAT(command->TheForm()->Passes, ElementsAre("TESTCMD.3 query", "TESTCMD.3 main", "TESTCMD.3 post"));
  EXPECT_FALSE(WithoutPolls(ReceivedAfterInit()).contains(QStringLiteral("MOVE X 1")));
}

// A test of one command runs the entry named in the call, even one that is not selected, and asks
// for the "test" variants of its passes. It skips the reset at the end and leaves the query store
// filled.
TEST_F(RunTest, SingleCommandTestOnTheDocumentRunsTheChosenEntryAndKeepsTheRunState) {
  Start();
  AddMainSequence(QStringLiteral("MAINSEQUENCE.1"));
  const auto entry = AddCommand(QStringLiteral("TESTCMD.2"), {{"T:Main", QStringLiteral("MOVE X 4")}});
  entry->Selected = false;
  // Set beforehand, so that a test which cleared the flag would be noticed.
  entry->Changed = true;
  testsupport::Dialogs().QueueMsgBoxResult(4); // never asked: no check fails
  form->StartRun(true, QStringLiteral("TESTCMD.2"));

  EXPECT_THAT(command->TheForm()->Passes,
              ElementsAre("TESTCMD.2 test query", "TESTCMD.2 test main", "TESTCMD.2 test post"));
  EXPECT_TRUE(entry->Changed) << "a test leaves the entry's changed flag alone";
  EXPECT_TRUE(WithoutPolls(ReceivedAfterInit()).contains(QStringLiteral("MOVE X 4")));
  EXPECT_FALSE(WithoutPolls(ReceivedAfterInit()).contains(QStringLiteral("STOP PUMP_1"))) << "no reset after a test";
  EXPECT_GT(list->Item(QStringLiteral("QUERY"))->Count(), 0);
  EXPECT_FALSE(list->FileInfo().LastRunDuration.isEmpty());
}

// Stops a run while two of the three pumps turn, once answered with OK and once with Cancel. Each
// round builds its own form, driver and simulator and takes them down at the end, so that the
// second starts from nothing.
TEST_F(RunTest, StopWithPumpsOneAndThreeCruising) {
  for (const int answer : {1, 2}) {
    SCOPED_TRACE(answer);
    // The questions of the first round must go, since the check below looks at the last one asked.
    testsupport::Dialogs().Clear();
    Start();
    // A new list keeps the first round's commands from running again. It replaces the list after
    // Start(), so the form has to be handed the new one.
    list = std::make_shared<CmdFields>();
    form->setCmdFields(list);
    command->TheForm()->Passes.clear();
    AddMainSequence();
    // The pause holds the run between the pump starts and the move, which gives the timer time to
    // stop it there. Whether MOVE X 5 is sent afterwards tells if the run went on.
    AddCommand(QStringLiteral("TESTCMD.2"),
               {{"T:Main", QStringLiteral("START PUMP_1\r\nSTART PUMP_3\r\nINTERNAL_PAUSE,1\r\nMOVE X 5")}});
    testsupport::Dialogs().QueueMsgBoxResult(answer);
    // StartRun() returns only when the run is over, so the stop has to come from a timer that
    // fires while it is under way.
    QTimer stopper;
    bool stopped = false;
    QObject::connect(&stopper, &QTimer::timeout, [&] {
      // Waits until the simulator has received the second pump start, so both pumps are running
      // when the stop comes. The flag keeps later ticks from stopping the run again.
      if (!stopped && sim.ReceivedLines().contains(QStringLiteral("START PUMP_3"))) {
        stopped = true;
        form->PauseRun();
      }
    });
    stopper.start(20);
    form->StartRun();
    stopper.stop();

    ASSERT_TRUE(stopped);
    QStringList sent = WithoutPolls(ReceivedAfterInit());
    // Cuts away everything before the stop, including the command's own pump starts. A START PUMP
    // line found after this point is therefore a restart.
    sent = sent.mid(sent.indexOf(QStringLiteral("STATUS PUMPS")));
    const QStringList stop{"STATUS PUMPS", "STATUS PUMP_1", "STOP PUMP_1", "STATUS PUMP_2",
                           "STOP PUMP_2",  "STATUS PUMP_3", "STOP PUMP_3"};
    // Each pump is asked for its state and then stopped, pump 2 included although it was never
    // started.
    EXPECT_EQ(sent.mid(0, 7), stop);
    const auto &question = testsupport::Dialogs().Questions().last();
    EXPECT_EQ(question.title, "Pause or Abort run execution");
    EXPECT_EQ(question.prompt, "Stop button has been clicked.\r\n\r\nClick [OK] to continue, click [Cancel] to abort.");
    if (answer == 1) {
      // OK restarts pumps 1 and 3, which were cruising, but not pump 2. The run then resumes with
      // the line after the pause and doesn't repeat the command from its beginning.
      EXPECT_THAT(sent.mid(7, 3), ElementsAre("START PUMP_1", "START PUMP_3", "MOVE X 5"));
      EXPECT_TRUE(host.Status.contains(QStringLiteral("Continuing, please wait...")));
    } else {
      EXPECT_FALSE(sent.contains(QStringLiteral("MOVE X 5")));
      EXPECT_FALSE(sent.contains(QStringLiteral("START PUMP_1")));
      EXPECT_TRUE(host.Status.contains(QStringLiteral("Run aborted")));
    }
    EXPECT_EQ(host.Status.last(), answer == 1 ? "Run completed, ready" : "Run aborted");
    // The form goes first, then the driver, and the simulator last, so the users of the link are
    // gone before its other end is.
    form.reset();
    driver.reset();
    sim.Stop();
  }
}

// The stop comes while the answer to MOVE X 5 is still outstanding. If the pump questions that
// follow took that late answer as theirs, every later reply would be off by one and the wrong pump
// could be seen as running.
TEST_F(RunTest, StopWhileAReplyIsDelayedGivesEachExchangeItsOwnReply) {
  Start(QStringLiteral("on \"MOVE X 5\" delay 600\n"));
  AddMainSequence();
  AddCommand(QStringLiteral("TESTCMD.2"), {{"T:Main", QStringLiteral("START PUMP_2\r\nMOVE X 5\r\nMOVE Y 6")}});
  testsupport::Dialogs().QueueMsgBoxResult(1);
  QTimer stopper;
  bool stopped = false;
  QObject::connect(&stopper, &QTimer::timeout, [&] {
    // The simulator has the line but holds back its reply, so this is the moment at which the
    // exchange is open. The short timer interval makes the stop fall within that delay.
    if (!stopped && sim.ReceivedLines().contains(QStringLiteral("MOVE X 5"))) {
      stopped = true;
      form->PauseRun();
    }
  });
  stopper.start(5);
  form->StartRun();
  stopper.stop();

  ASSERT_TRUE(stopped);
  const QStringList sent = WithoutPolls(ReceivedAfterInit());
  EXPECT_TRUE(sent.contains(QStringLiteral("STOP PUMP_2")));
  EXPECT_TRUE(sent.contains(QStringLiteral("START PUMP_2")))
      << "pump 2 was seen cruising: " << qPrintable(sent.join(u'|'));
  // Only pump 2 was started. A start of pump 1 after the last start of pump 2 would mean that a
  // reply had been credited to the wrong pump.
  EXPECT_FALSE(sent.mid(sent.lastIndexOf(QStringLiteral("START PUMP_2"))).contains(QStringLiteral("START PUMP_1")));
  EXPECT_TRUE(sent.contains(QStringLiteral("MOVE Y 6")));
  EXPECT_EQ(host.Status.last(), "Run completed, ready");
}

TEST(RunTimes, DurationsAndTimeLeft) {
  EXPECT_EQ(RunEngine::DurationText(59), "00:00:59");
  EXPECT_EQ(RunEngine::DurationText(3600), "01:00:00");
  EXPECT_EQ(RunEngine::DurationText(3725), "01:02:05");
  // Hours run on past a day: 90001 seconds are 25 hours and one second, not one hour of the next
  // day.
  EXPECT_EQ(RunEngine::DurationText(90001), "25:00:01");
  // Ten minutes are 600 seconds; less the 270 elapsed, 330 remain, which is 5:30. The next two
  // lines cover a run that outlasts its estimate, which stays at zero, and an estimate that can't
  // be read, which gives an empty text.
  EXPECT_EQ(RunEngine::RemainingText(QStringLiteral("00:10:00"), 270), "00:05:30");
  EXPECT_EQ(RunEngine::RemainingText(QStringLiteral("00:00:10"), 20), "00:00:00");
  EXPECT_EQ(RunEngine::RemainingText(QStringLiteral("rubbish"), 20), "");
  EXPECT_EQ(RunEngine::RunDateText(QDate(2026, 3, 7)), "07-Mar-2026");
}

// Starts a simulator of its own that keeps its state in a file, runs one command against it and
// reads back what the instrument was left with.
TEST_F(RunTest, SimulatorStateFileShowsWhatTheRunLeft) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString state = dir.filePath(QStringLiteral("state.ini"));
  QProcess instrument;
  instrument.start(SimProcess::Program(),
                   {QStringLiteral("--link"), dir.filePath(QStringLiteral("tty")), QStringLiteral("--state"), state});
  // The link may only be used once the simulator has printed its "ready" line, so this wait has to
  // come before Attach().
  ASSERT_TRUE(instrument.waitForReadyRead(10000));
  ASSERT_TRUE(instrument.readAllStandardOutput().startsWith("ready "));
  EXPECT_TRUE(QFile::exists(state)) << "written at start";
  Attach(dir.filePath(QStringLiteral("tty")));
  AddMainSequence();
  // DELTA_Z is set to 5, saved, and then set to 6 without saving. The current value must therefore
  // be 6 and the saved one 5.
  AddCommand(
      QStringLiteral("TESTCMD.2"),
      {{"T:Main", QStringLiteral("MOVE X 150\r\nMOVE SLIDER_OPEN\r\nSTART PUMP_1\r\nSTART PUMP_3\r\n"
                                 "SET_CALIBRATION DELTA_Z 5\r\nSET_CALIBRATION SAVE\r\nSET_CALIBRATION DELTA_Z 6")}});
  // Run as a single command test because a full run ends with a reset that stops the pumps, and
  // the file would then no longer show pumps 1 and 3 running.
  form->StartRun(true, QStringLiteral("TESTCMD.2"));
  // Both are released before the file is read, so nothing more is sent from this side while the
  // state is being compared.
  form.reset();
  driver.reset();

  QFile file(state);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QString text = QString::fromLatin1(file.readAll());
  // X stands where the command moved it, and Y, which it never touched, is still at 0.
  EXPECT_TRUE(text.contains(QStringLiteral("[Positions]\nX=150\nY=0\n"))) << qPrintable(text);
  EXPECT_TRUE(text.contains(QStringLiteral("[Slider]\nSLIDER=OPEN\n")));
  EXPECT_TRUE(text.contains(QStringLiteral("[Pumps]\nRUNNING=1 3\n")));
  EXPECT_TRUE(text.contains(QStringLiteral("[Calibration]\nDELTA_Z=6\n")));
  EXPECT_TRUE(text.contains(QStringLiteral("[SavedCalibration]\nDELTA_Z=5\n")));
  instrument.terminate();
  // Waits for the process to end, because a QProcess destroyed while its program still runs kills
  // it.
  EXPECT_TRUE(instrument.waitForFinished(5000));
}

TEST(RunPlugin, ModuleGivesTheRunPageAndItsMessageObject) {
  const auto run = ComponentFactory::CreateAs<IRun>(QStringLiteral("OBPRun.Connect"));
  ASSERT_NE(run, nullptr);
  EXPECT_NE(run->MessageDialogue(), nullptr);
  const auto page = run->Form();
  ASSERT_NE(page, nullptr);
  // Asking again must give the same page, not a second one with its own state.
  EXPECT_EQ(page, run->Form());
  EXPECT_EQ(page->HelpContextID(), 2001);
  ASSERT_NE(page->Frame(), nullptr);
  EXPECT_EQ(page->Frame()->objectName(), "picFrame");
  QStringList captions;
  // The labels are looked up by object name, so these names and their numbering are part of what
  // the page promises. Number 3 is not checked here.
  for (const int i : {0, 1, 2, 4, 5})
    captions << page->Frame()->findChild<QLabel *>(QStringLiteral("lblField_%1").arg(i))->text();
  EXPECT_THAT(captions, ElementsAre("Sequence file", "Progress", "Estimated time remaining", "Last run date",
                                    "Last run duration"));
}

TEST_F(RunTest, ThePausesAlarmAsksForTheShippedTone) {
  frmRun page;
  page.Beep();
  // The number of tone requests is the same on any machine, so it is compared exactly. How many of
  // them fall back to a beep depends on the sound output, hence only an upper bound.
  page.Beep();
  // Played where there is a sound output, the beep standing in elsewhere.
  EXPECT_EQ(page.Alarm().ToneRequests(), 2);
  EXPECT_LE(page.Alarm().Beeps(), 2);
}

TEST_F(RunTest, PageShowsTheFileAndTheRfidNotice) {
  frmRun page;
  page.setCmdFields(list);
  AddMainSequence();
  auto text = [&page](const char *name) {
    const auto *label = page.Frame()->findChild<QLabel *>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<none>");
  };
  auto message = [&page] {
    return page.Frame()->findChild<QPlainTextEdit *>(QStringLiteral("txtUserMessage"))->toPlainText();
  };

  page.UpdateFrame();
  EXPECT_EQ(text("lblFilename"), "<New>");
  EXPECT_EQ(text("lblLastRunDuration"), "N/A");
  EXPECT_EQ(message(), "") << "RFID detection on: no notice";

  // Changed after the page was made and first drawn, so the notice can only appear if
  // UpdateFrame() takes the setting into account again.
  Set(QStringLiteral("DeviceType"), QStringLiteral("SensorEnableRFID"), QStringLiteral("0"));
  list->FileInfo().Filename = QStringLiteral("plate.obs");
  list->FileInfo().LastRunDate = QStringLiteral("07-Mar-2026");
  list->FileInfo().LastRunDuration = QStringLiteral("00:10:00");
  page.UpdateFrame();
  EXPECT_EQ(text("lblFilename"), "plate.obs");
  EXPECT_EQ(text("lblLastRunDate"), "07-Mar-2026");
  EXPECT_EQ(text("lblLastRunDuration"), "00:10:00");
  EXPECT_EQ(message(), "Automatic RFID pipette head detection is currently disabled.\n\n"
                       "Either re-enable RFID, via the Pellion Setup Add-In module, or visually check that the "
                       "following head is installed:\n\n96 channel");
}

TEST_F(RunTest, WithoutAHostStatusTextsGoNowhere) {
  // The engine gets a view but no host. The status calls come before it has a command list, and
  // must get by without either.
  RecordingView view;
  RunEngine engine(&view);
  engine.ShowStatusText(QStringLiteral("nothing"));
  engine.ShowCurrentCommand(QStringLiteral("nothing"));
  engine.setCmdFields(list);
  engine.StartRun(); // no driver: the instrument is not in remote mode
  // Exactly one message is expected: the refused start is reported to the operator once.
  EXPECT_EQ(testsupport::Dialogs().Questions().size(), 1);
}

// While a run goes the clock counts down the last run's duration; once the
// run is over, completed or stopped with Cancel, and its bar stands at the
// end, no time is left. A file never run before has no estimate, during the
// run or after it.
TEST_F(RunTest, RunClockShowsTheTimeLeftOfTheLastRunAndNoneOnceTheRunIsOver) {
  const struct {
    const char *lastDuration;
    bool stop;
    const char *during; // pattern
    const char *after;
  } cases[] = {// Counting down from the last run's ten minutes: within its first
               // minute however slowly a loaded machine runs it.
               {"00:10:00", false, "^00:09:[0-5]\\d$", "00:00:00"},
               {"00:10:00", true, "^00:09:[0-5]\\d$", "00:00:00"},
               {"", false, "^N/A$", "N/A"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(QStringLiteral("%1%2").arg(QLatin1String(c.lastDuration), c.stop ? " stopped" : "").toStdString());
    testsupport::Dialogs().Clear();
    Start();
    // Each round needs its own list, because the last duration and the commands of the round
    // before would otherwise carry over.
    list = std::make_shared<CmdFields>();
    form->setCmdFields(list);
    list->FileInfo().LastRunDuration = QString::fromLatin1(c.lastDuration);
    AddMainSequence();
    // Long enough for the clock to tick past its first second however late
    // a loaded machine runs its timer; the stopped run never waits it out.
    AddCommand(QStringLiteral("TESTCMD.2"),
               {{"T:Main", c.stop ? QStringLiteral("INTERNAL_PAUSE,6\r\nMOVE X 5")
                                  : QStringLiteral("INTERNAL_PAUSE,2.5\r\nMOVE X 5")}});
    // The label belongs to the form, so it must not be read after the form is released at the end
    // of the round.
    const auto *label = form->Frame()->findChild<QLabel *>(QStringLiteral("lblDuration"));
    ASSERT_TRUE(label);
    QStringList shown;
    QTimer watcher;
    bool stopped = false;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
      // Samples are taken only while the clock runs, which keeps the texts from before and after
      // the run out of the list.
      if (!form->Timer1()->isActive())
        return;
      shown << label->text();
      // Stopped once the clock has counted down from the estimate.
      const bool counted = QRegularExpression(QString::fromLatin1(c.during)).match(label->text()).hasMatch();
      // At the start the label may still read 00:10:00, which the pattern doesn't match. The stop
      // therefore waits until the clock has really counted down.
      if (c.stop && !stopped && counted) {
        stopped = true;
        testsupport::Dialogs().QueueMsgBoxResult(2); // Cancel: the run is aborted
        form->PauseRun();
      }
    });
    watcher.start(100);
    form->StartRun();
    watcher.stop();

    ASSERT_FALSE(shown.isEmpty());
    // Only the last sample is judged, since earlier ones may show the estimate before its first
    // tick.
    EXPECT_TRUE(QRegularExpression(QString::fromLatin1(c.during)).match(shown.last()).hasMatch())
        << qPrintable(shown.join(u'|'));
    EXPECT_EQ(stopped, c.stop);
    // Cancel comes during the pause, so the move behind it must not be sent. In the other rounds
    // the pause runs out and the move follows.
    EXPECT_EQ(WithoutPolls(ReceivedAfterInit()).contains(QStringLiteral("MOVE X 5")), !c.stop);
    EXPECT_FALSE(form->Timer1()->isActive()) << "the clock stops with the run";
    // Read before the form is released. With an estimate the clock ends at zero even after a
    // cancelled run, while a file without one keeps N/A.
    EXPECT_EQ(label->text(), c.after);
    form.reset();
    driver.reset();
    sim.Stop();
  }
}

// The second StartRun() is called from a timer 200 ms in, while the first is still held by its
// half-second pause. If it were taken as a run of its own, the passes and the move would appear
// twice.
TEST_F(RunTest, StartDuringARunIsNotASecondRun) {
  Start();
  AddMainSequence();
  AddCommand(QStringLiteral("TESTCMD.2"), {{"T:Main", QStringLiteral("INTERNAL_PAUSE,0.5\r\nMOVE X 9")}});
  QTimer::singleShot(200, [this] { form->StartRun(); });
  form->StartRun();
  EXPECT_THAT(command->TheForm()->Passes, ElementsAre("TESTCMD.2 query", "TESTCMD.2 main", "TESTCMD.2 post"));
  EXPECT_EQ(WithoutPolls(ReceivedAfterInit()).count(QStringLiteral("MOVE X 9")), 1);
}
