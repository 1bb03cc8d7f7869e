// The Shell command at run time: the window choice, the arguments, starting
// and waiting for a helper program, the message window and the check of the
// program file.
#include "cmdfields.h"
#include "fields.h"
#include "runstate.h"
#include "shell/frmcmd.h"
#include "shell/frmmessage.h"
#include "shell/shell.h"
#include "waiting.h"

#include "driverdoubles.h"
#include "recordinghost.h"

#include <testsupport.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>

#include <csignal>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

using namespace shell;

// Checks the Shell command from its plain value functions up to real processes. The first cases
// call those functions directly; the ShellRun cases put one Shell entry and the run's flags into a
// CmdFields list, change the entry's fields and hand its key to frmCmd::Execute. The program
// started is mostly the test helper, whose output file shows which arguments reached it and, by
// its last line, that it finished. The text Execute returns, the fail flag and that file together
// tell a start from a skipped or a failed one. Time limits in the cases are matched to the seconds
// the helper sleeps, so the two must change together.
TEST(ShellValues, ShowWindowValues) {
  // A hidden program gives 0 whatever size is chosen. A visible one gives 1 for normal, 2 for
  // minimized and 3 when neither is set, so maximized needs no argument of its own.
  const struct {
    bool visible, normal, minimized;
    int value;
  } rows[] = {
      {true, true, false, 1},  {true, false, true, 2},  {true, false, false, 3},
      {false, true, false, 0}, {false, false, true, 0}, {false, false, false, 0},
  };
  for (const auto &row : rows)
    EXPECT_EQ(ShowWindowValue(row.visible, row.normal, row.minimized), row.value)
        << row.visible << row.normal << row.minimized;
}

TEST(ShellValues, ParametersSplitAsAShellSplitsWordsAndNothingIsExpanded) {
  // Quoted pieces with no blank between them join into one word, so 'it''s' gives its. Characters
  // a shell would act on stay plain text: a;rm is a single word and > an ordinary argument.
  const struct {
    const char *parameters;
    QStringList arguments;
  } rows[] = {
      {"", {}},
      {"   ", {}},
      {"a \"b c\" d", {"a", "b c", "d"}},
      {"-c 'echo ran > out.txt'", {"-c", "echo ran > out.txt"}},
      {"'it''s' \"say \\\"hi\\\"\"", {"its", "say \"hi\""}},
      {"a\\ b c\\\\d", {"a b", "c\\d"}},
      {"\"single ' inside\" 'double \" inside'", {"single ' inside", "double \" inside"}},
      {"$(id) > f", {"$(id)", ">", "f"}},
      {"a;rm -rf x", {"a;rm", "-rf", "x"}},
      {"~ ~/x $HOME *", {"~", "~/x", "$HOME", "*"}},
  };
  for (const auto &row : rows)
    EXPECT_EQ(SplitArguments(row.parameters), row.arguments) << row.parameters;
  // A text that does not split says why, and validation names it.
  for (const char *broken : {"-c 'echo ran", "\"open", "trailing\\"}) {
    // A fresh text for each input, so a message found in it came from this call.
    QString error;
    EXPECT_FALSE(SplitArguments(broken, &error)) << broken;
    EXPECT_FALSE(error.isEmpty()) << broken;
    // Just the start is compared, because the reason after the colon depends on what went wrong in
    // the splitting.
    EXPECT_TRUE(CheckParameters(broken).startsWith(QString("Unable to split the parameters \"%1\" : ").arg(broken)))
        << CheckParameters(broken).toStdString();
  }
  EXPECT_EQ(CheckParameters("-c 'echo ran > out.txt'"), "");
}

TEST(ShellValues, HowAProgramEnded) {
  // The flag says whether a signal ended the program; the number is then the signal, otherwise the
  // exit status. Status 0 gives an empty text, which means there is nothing to report.
  EXPECT_EQ(EndText("/bin/sh", false, 0), "");
  EXPECT_EQ(EndText("/bin/sh", false, 2), "/bin/sh ended with status 2");
  EXPECT_EQ(EndText("prog", true, SIGTERM), "prog ended by signal SIGTERM");
}

TEST(ShellValues, TreeTextKeepsTheBlankOfAnEmptyName) {
  EXPECT_EQ(NodeText("Execute External Application", ""), "Execute External Application ");
  EXPECT_EQ(NodeText("Execute External Application", "/bin/x y"), "Execute External Application /bin/x y");
}

// A run list with the run's flags and one Shell entry running the helper.
class ShellRun : public ::testing::Test {
protected:
  void SetUp() override {
    form.Load();
    // The query entry goes in before the flags are put, and the flags start false, so one that
    // reads true later was set after this point.
    list.Add(nullptr, QString(), runstate::QueryKey());
    for (const QString &flag : {runstate::key::GetQuery, runstate::key::PostQuery, runstate::key::CheckPostQuery,
                                runstate::key::FailQuery, runstate::key::IgnoreQuery})
      runstate::PutQueryValue(list, flag, false);
    entry = list.Add(nullptr, QString(), "SHELL.3");
    // The default settings include waiting for the program, so a case that must not wait has to
    // set kWait to false itself.
    AddRecordFields(*entry, Settings(), Captions());
    entry->SetValue(kFilename, QString(SHELL_HELPER));
    // The helper creates this file as soon as it runs, so cases that expect no start check that it
    // does not exist.
    out = testsupport::DataDir() + "/args.txt";
  }
  // Builds the helper's command line: "0.5" and a "b c" d give "<out>" 0.5 a "b c" d. The path is
  // quoted so that a blank in it does not split it, while the rest is passed as written and is
  // split. An empty rest leaves a trailing blank, which adds no argument.
  void Arguments(const QString &seconds, const QString &rest = QString()) {
    entry->SetValue(kParameters, QString("\"%1\" %2 %3").arg(out, seconds, rest));
  }
  // Dropping empty parts removes the piece after the last newline; an empty argument written by
  // the helper would vanish from the list as well.
  QStringList Lines() const { return QString::fromUtf8(testsupport::ReadFile(out)).split('\n', Qt::SkipEmptyParts); }
  // An empty result covers both a start that worked and one that was skipped, so callers look at
  // the output file to tell them apart.
  QString Run() { return form.Execute(list, entry->Key); }
  bool Flag(const QString &key) { return runstate::QueryFlag(list, key); }
  // Waits for the helper's last line.
  bool Ended(int ms = 10000) {
    // The helper adds "end" after its sleep, as its last act, so true means the file is complete.
    // Running out of time gives false.
    return waiting::WaitUntil([this] { return Lines().contains("end"); }, ms) == waiting::WaitResult::Done;
  }

  frmCmd form;
  CmdFields list;
  // Shares the record held by the list, so a value set here is the one the next Run uses.
  std::shared_ptr<Fields> entry;
  QString out;
};

TEST_F(ShellRun, WaitingReturnsAfterTheProgramEndedWithItsArguments) {
  Arguments("0.5", "a \"b c\" d");
  QElapsedTimer clock;
  clock.start();
  EXPECT_EQ(Run(), "");
  // The helper sleeps 500 ms, so a return before that would show that the call did not wait.
  EXPECT_GE(clock.elapsed(), 500);
  EXPECT_EQ(Lines(), (QStringList{"a", "b c", "d", "fds:", "end"})) << "no descriptor of ours reached the program";
  EXPECT_FALSE(Flag(runstate::key::FailQuery));
}

TEST_F(ShellRun, WithoutWaitingTheRunGoesOnWhileTheProgramRuns) {
  Arguments("2");
  entry->SetValue(kWait, false);
  QElapsedTimer clock;
  clock.start();
  EXPECT_EQ(Run(), "");
  // The limit lies below the helper's two seconds, so a call that waited for the program could not
  // meet it. The next check must also fall within that sleep.
  EXPECT_LT(clock.elapsed(), 1500);
  EXPECT_FALSE(Lines().contains("end"));
  EXPECT_TRUE(Ended());
}

TEST_F(ShellRun, QueryPassesStartNothing) {
  Arguments("0");
  for (const QString &flag : {runstate::key::GetQuery, runstate::key::PostQuery}) {
    runstate::PutQueryValue(list, flag, true);
    EXPECT_EQ(Run(), "");
    // The pass clears its own flag, so the caller has to set it again for another one.
    EXPECT_FALSE(Flag(flag)) << qPrintable(flag);
  }
  // Gives a helper started by mistake time to create its file before the file is looked for.
  waiting::Wait(0.3);
  EXPECT_FALSE(QFileInfo::exists(out));
  // With both flags cleared the same entry starts the helper, which shows that nothing but the
  // flags held it back.
  EXPECT_EQ(Run(), "");
  EXPECT_TRUE(Ended());
}

// A program that cannot be started asks "Query fail"; after Ignore the call
// starts nothing.
TEST_F(ShellRun, AProgramThatCannotStartAsks) {
  // This file exists but has no execute permission, so its reason differs from that of a missing
  // file.
  const QString plain = testsupport::WriteFile(testsupport::DataDir() + "/plain.sh", "#!/bin/sh\n");
  const struct {
    QString name;
    const char *reason;
  } rows[] = {
      {"/no/such", "No such file or directory"},
      {plain, "Permission denied"},
      {"", "No such file or directory"},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(qPrintable(row.name));
    entry->SetValue(kFilename, row.name);
    // The failed start leaves the flag set, so it is cleared before each row.
    runstate::PutQueryValue(list, runstate::key::FailQuery, false);
    EXPECT_EQ(Run(), QString("Unable to start \"%1\": %2").arg(row.name, row.reason));
    EXPECT_TRUE(Flag(runstate::key::FailQuery));
  }
  // A program that can be started is put back, so that the ignore flag alone accounts for nothing
  // being started.
  entry->SetValue(kFilename, QString(SHELL_HELPER));
  Arguments("0");
  runstate::PutQueryValue(list, runstate::key::FailQuery, false);
  runstate::PutQueryValue(list, runstate::key::IgnoreQuery, true);
  EXPECT_EQ(Run(), "");
  waiting::Wait(0.3);
  EXPECT_FALSE(QFileInfo::exists(out)) << "the call after an Ignore starts nothing";
}

TEST_F(ShellRun, AHiddenProgramsMessageShowsUntilItEnded) {
  Arguments("0.3");
  // Execute has to return while the program runs, or the window could not be examined while it is
  // up.
  entry->SetValue(kWait, false);
  entry->SetValue(kViewVisible, false);
  entry->SetValue(kViewHidden, true);
  entry->SetValue(kMessage, QString("Reading the plate"));
  QElapsedTimer clock;
  clock.start();
  EXPECT_EQ(Run(), "");
  frmMessage *window = form.MessageWindow();
  ASSERT_TRUE(window);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->windowTitle(), "Execute External Application");
  EXPECT_EQ(window->Message()->text(), "Reading the plate");
  EXPECT_FALSE(window->close()) << "the operator cannot close it";
  EXPECT_TRUE(window->isVisible());
  ASSERT_EQ(waiting::WaitUntil([window] { return !window->isVisible(); }, 12000), waiting::WaitResult::Done);
  // 2300 ms is the helper's 300 ms and the window's two further seconds. The clock starts before
  // the program does, so the start adds to the measured time and cannot bring it below this limit.
  EXPECT_GE(clock.elapsed(), 2300) << "two seconds after the program's end at the least";
  EXPECT_LE(clock.elapsed(), 10000);
  EXPECT_TRUE(Lines().contains("end"));
}

// A later command that needs the window while it is up takes it over.
TEST_F(ShellRun, ALaterProgramTakesTheMessageWindowOver) {
  entry->SetValue(kWait, false);
  entry->SetValue(kViewVisible, false);
  entry->SetValue(kViewHidden, true);
  entry->SetValue(kMessage, QString("First"));
  // Three seconds keep the first program alive while the second is started and the window
  // examined.
  Arguments("3");
  EXPECT_EQ(Run(), "");
  frmMessage *window = form.MessageWindow();
  ASSERT_TRUE(window);
  // Kept as a number, because the window will hold the second program's handle after the takeover.
  const qint64 first = window->ProcessHandle();
  entry->SetValue(kMessage, QString("Second"));
  Arguments("0.2");
  EXPECT_EQ(Run(), "");
  EXPECT_EQ(form.MessageWindow(), window);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->Message()->text(), "Second");
  EXPECT_NE(window->ProcessHandle(), first);
  // Losing the window does not end the first program. It is then waited for, so that it does not
  // outlive the case.
  EXPECT_TRUE(ProcessRunning(first));
  WaitForProcess(first);
}

TEST_F(ShellRun, AShownProgramOrAnEmptyMessageShowsNoWindow) {
  // The window needs a hidden program and a message that is not empty; each row lacks one of the
  // two.
  const struct {
    bool hidden;
    const char *message;
  } rows[] = {{false, "Busy"}, {true, ""}};
  for (const auto &row : rows) {
    Arguments("0");
    entry->SetValue(kViewVisible, !row.hidden);
    entry->SetValue(kViewHidden, row.hidden);
    entry->SetValue(kMessage, QString(row.message));
    EXPECT_EQ(Run(), "");
    // There may be no window object at all, so the pointer is tested before its visibility.
    EXPECT_FALSE(form.MessageWindow() && form.MessageWindow()->isVisible()) << row.hidden;
  }
}

TEST_F(ShellRun, ValidationChecksWhatTheStartWouldRun) {
  const QString plain = testsupport::WriteFile(testsupport::DataDir() + "/plain.sh", "#!/bin/sh\n");
  const QString onlyHere = testsupport::WriteFile(testsupport::DataDir() + "/onlyhere", "#!/bin/sh\n");
  // With execute permission given, the way the name is written decides: "./onlyhere" is found in
  // the current folder, while the bare "onlyhere" is not looked for there.
  QFile::setPermissions(onlyHere, QFile::permissions(onlyHere) | QFile::ExeOwner);
  const QString folder = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(testsupport::DataDir()));
  const struct {
    QString name;
    bool valid;
  } rows[] = {
      {"/no/such", false},  {testsupport::DataDir(), false},
      {plain, false},       {"sh", true},
      {"onlyhere", false},  {"./onlyhere", true},
      {SHELL_HELPER, true},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(qPrintable(row.name));
    Fields record;
    AddRecordFields(record, Settings(), Captions());
    record.SetValue(kFilename, row.name);
    // Set to true first, so a false reading afterwards comes from the validation.
    record.Valid = true;
    EXPECT_EQ(form.ValidateFields(record, false), row.valid);
    EXPECT_EQ(record.Valid, row.valid);
    EXPECT_EQ(record.FailText, row.valid ? QString() : "Unable to find file : \"" + row.name + "\"");
  }
  // The current folder belongs to the whole process, so it is put back for the cases that follow.
  QDir::setCurrent(folder);
}

// The parameters reach the program as a shell user wrote them.
TEST_F(ShellRun, ShellQuotingReachesTheProgram) {
  entry->SetValue(kFilename, QString("/bin/sh"));
  // The splitting yields two arguments, -c and the whole script without its outer quotes. The
  // redirection is then done by /bin/sh, which needs the inner double quotes if the path holds a
  // blank.
  entry->SetValue(kParameters, QString("-c 'echo ran > \"%1\"'").arg(out));
  EXPECT_EQ(Run(), "");
  EXPECT_EQ(Lines(), QStringList{"ran"});
  // An unterminated quote fails validation naming the text.
  entry->SetValue(kParameters, QString("-c 'echo ran"));
  EXPECT_FALSE(form.ValidateFields(*entry, false));
  EXPECT_TRUE(entry->FailText.startsWith("Unable to split the parameters \"-c 'echo ran\" : "))
      << entry->FailText.toStdString();
}

// A waited-for program that fails is written to the port log and shown in
// the run's status; the run goes on.
TEST_F(ShellRun, AProgramThatEndsBadlyIsReportedAndTheRunGoesOn) {
  RecordingDriver driver;
  RecordingHost host;
  form.setParent(&host);
  CmdFields doc;
  CmdFields queue;
  queue.Add(nullptr, QString(), runstate::QueryKey());
  for (const QString &flag : {runstate::key::GetQuery, runstate::key::PostQuery, runstate::key::CheckPostQuery,
                              runstate::key::FailQuery, runstate::key::IgnoreQuery})
    runstate::PutQueryValue(queue, flag, false);
  auto command = doc.Add(nullptr, QString(), "SHELL.1");
  AddRecordFields(*command, Settings(), Captions());
  command->SetValue(kFilename, QString("/bin/sh"));
  // In the second row the shell signals itself: $$ passes through the splitting unchanged, and
  // /bin/sh replaces it with its own process id.
  const struct {
    const char *parameters;
    QString reported; // "" when nothing is
  } rows[] = {
      {"-c 'exit 2'", "/bin/sh ended with status 2"},
      {"-c 'kill -TERM $$'", "/bin/sh ended by signal SIGTERM"},
      {"-c 'exit 0'", ""},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.parameters);
    command->SetValue(kParameters, QString(row.parameters));
    bool reset = false;
    const auto queued = form.AddToList(&driver, doc, queue, command->Key, reset);
    ASSERT_TRUE(queued);
    // Cleared after the command is queued, so what is recorded next comes from Execute.
    driver.Logged.clear();
    host.Status.clear();
    EXPECT_EQ(form.Execute(queue, queued->Key), "");
    // A program that started and ended badly is no failed start, so the operator is not asked.
    EXPECT_FALSE(runstate::QueryFlag(queue, runstate::key::FailQuery));
    EXPECT_EQ(driver.Logged, row.reported.isEmpty() ? QStringList() : QStringList{row.reported});
    const QStringList ended = host.Status.filter(" ended ");
    EXPECT_EQ(ended, row.reported.isEmpty() ? QStringList() : QStringList{row.reported});
  }
  // The form is a member of the fixture and outlives the host. It is detached first, because a
  // QObject deletes its children when it is destroyed.
  form.setParent(nullptr);
}

} // namespace
