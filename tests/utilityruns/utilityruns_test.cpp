// Home, Speed Control, Delay and Pump Control entries run through the run
// engine against pellion-sim, as a user's run would send them; Global Value
// and Note commands between them send nothing; a Global Value Export in a
// loop appends its text to a file at every pass; a Shell command starts a
// program between them.

#include "runtesthelpers.h"

#include "componentfactory.h"
#include "icmd.h"
#include "icmdform.h"
#include "dialogs.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTimer>

#include <gmock/gmock.h>

using ::testing::ElementsAre;

namespace {

// Fixture for whole runs: Start() comes first, then Template() loads the plug-ins,
// AddMainSequence() opens the run list, AddRunEntry() fills it in run order, and StartRun() runs
// it to the end before the checks.
class UtilityRun : public RunTest {
protected:
  void SetUp() override {
    RunTest::SetUp();
    ini = testsupport::CopyFixture(QStringLiteral("utilityruns/Pellion.ini"), QStringLiteral("Pellion.ini"));
    // The version is asked from the driver itself, so the copied fixture matches whichever driver
    // the test is built with.
    Set(QStringLiteral("Modules"), QStringLiteral("ModuleVersionNumber"), pellion::DriverVersion());
  }

  // The command's template from its real plug-in module, added to the driver.
  std::shared_ptr<ICmd> Template(const QString &module) {
    // A module that cannot be created, or that is not an ICmd, gives null. Nothing is added then,
    // and the ASSERT_TRUE in the calling test reports it.
    auto cmd = std::dynamic_pointer_cast<ICmd>(ComponentFactory::Create(module + QStringLiteral(".Connect")));
    if (cmd)
      driver->CmdTemplates()->Add(cmd);
    return cmd;
  }

  // A new command of `cmd` in the document, with `values` set, and its run-list entry.
  std::shared_ptr<Fields> AddRunEntry(const std::shared_ptr<ICmd> &cmd, const QString &key,
                                      const QList<std::pair<QString, QVariant>> &values) {
    // The values go into the document record before AddToList, which makes the run-list entry from
    // that record. The result can be null: a Note command gives no entry.
    auto record = doc.Add(cmd->Form().get(), QStringLiteral("MAINSEQUENCE.1"), key);
    record->Selected = true;
    for (const auto &[name, value] : values)
      record->SetValue(name, value);
    bool reset = false;
    return cmd->Form()->AddToList(driver.get(), doc, *list, key, reset);
  }

  // What the simulator's state file says after the run.
  QString SimState(const QString &section, const QString &key) {
    // The default text keeps an absent key from looking like an empty value.
    return IniHelper().ReadValue(section, key, sim.StatePath(), QStringLiteral("<missing>"));
  }

  // Holds the commands as a user would edit them. The run itself works on `list`, whose entries
  // are made from these records.
  CmdFields doc;
};

// The first four lines come from Home and the fifth from Speed Control, where the stored 50 goes
// out as 500.
TEST_F(UtilityRun, HomeThenSpeedControl) {
  Start();
  const auto home = Template(QStringLiteral("OBPHome"));
  const auto speed = Template(QStringLiteral("OBPSpeedControl"));
  ASSERT_TRUE(home && speed);
  AddMainSequence();
  AddRunEntry(home, QStringLiteral("Home.2"), {});
  AddRunEntry(speed, QStringLiteral("SPEEDCONTROL.3"),
              {{QStringLiteral("chkSyringe"), true}, {QStringLiteral("hsbSyringe"), 50}});

  form->StartRun();

  EXPECT_EQ(host.Status.last(), "Run completed, ready");
  const QStringList lines = WithoutPolls(ReceivedAfterInit());
  // Only the first five lines are compared, since the end of the run sends more.
  EXPECT_EQ(lines.mid(0, 5), QStringList({"MOVE Y 1500", "HOME Y", "HOME ALL", "MOVE S 255", "SET_SPEED S 500"}));
  ExpectEachAfterAPoll({"MOVE Y 1500", "HOME ALL", "MOVE S 255", "SET_SPEED S 500"});
  // S still stands where Home's last move put it, because setting a speed moves nothing.
  EXPECT_EQ(SimState(QStringLiteral("Positions"), QStringLiteral("S")), "255");
}

// With reservoir_fill_reads at 3 the command asks for the reservoir four times before it stops the
// pump. It then runs the pump in reverse for a moment and stops it again.
TEST_F(UtilityRun, DelayWaitsAndPumpControlFillsTheReservoir) {
  Start(QStringLiteral("set reservoir CLOSED\nset reservoir_fill_reads 3\n"));
  const auto delay = Template(QStringLiteral("OBPDelay"));
  const auto pump = Template(QStringLiteral("OBPPumpControl"));
  ASSERT_TRUE(delay && pump);
  AddMainSequence();
  AddRunEntry(
      delay, QStringLiteral("DELAY.2"),
      {{QStringLiteral("optDelay"), true}, {QStringLiteral("txtSeconds"), 1.0}, {QStringLiteral("chkAlarm"), false}});
  AddRunEntry(pump, QStringLiteral("PUMPCONTROL.3"),
              {{QStringLiteral("cboPump"), QStringLiteral("Reservoir fill")},
               {QStringLiteral("hsbSpeed"), QVariant::fromValue(qint16(2))}});

  QElapsedTimer clock;
  clock.start();
  form->StartRun();
  // The clock spans the whole run, so only a lower limit can be checked: 1.0 in txtSeconds must
  // cost at least 1000 ms.
  EXPECT_GE(clock.elapsed(), 1000) << "the delay waited its second";

  EXPECT_EQ(host.Status.last(), "Run completed, ready");
  const QStringList lines = WithoutPolls(ReceivedAfterInit());
  // The pump's lines start at index 0 although the delay ran first, which shows that the delay
  // sent no line of its own. The speed of 2 goes out unscaled.
  EXPECT_EQ(lines.mid(0, 12),
            QStringList({"SET_SPEED PUMP_3 2", "SET_DIR PUMP_3 FORWARD", "START PUMP_3", "STATUS RESERVOIR",
                         "STATUS RESERVOIR", "STATUS RESERVOIR", "STATUS RESERVOIR", "STOP PUMP_3",
                         "SET_DIR PUMP_3 REVERSE", "START PUMP_3", "STATUS ALL", "STOP PUMP_3"}))
      << "the delay sends nothing";
  EXPECT_FALSE(SimState(QStringLiteral("Pumps"), QStringLiteral("RUNNING")).contains(u'3')) << "pump 3 ends stopped";
}

TEST_F(UtilityRun, TheFillStopsAtThePumpsTimeLimit) {
  // Replaces the pump's item before Start(), so the run works with the short time limit.
  Set(QStringLiteral("PumpControl"), QStringLiteral("Item3"), QStringLiteral("\"Reservoir fill\",NCFILL,3,1"));
  // A thousand reads keep the reservoir from filling in time, so the limit has to end the fill.
  Start(QStringLiteral("set reservoir CLOSED\nset reservoir_fill_reads 1000\n"));
  const auto pump = Template(QStringLiteral("OBPPumpControl"));
  ASSERT_TRUE(pump);
  AddMainSequence();
  AddRunEntry(pump, QStringLiteral("PUMPCONTROL.2"), {{QStringLiteral("cboPump"), QStringLiteral("Reservoir fill")}});

  QElapsedTimer clock;
  clock.start();
  form->StartRun();
  const qint64 elapsed = clock.elapsed();
  // The lower bound shows that the limit was waited out, the upper one that the run did not hang
  // on a reservoir that stays unfilled.
  EXPECT_GE(elapsed, 1000);
  EXPECT_LT(elapsed, 8000);
  const QStringList lines = WithoutPolls(ReceivedAfterInit());
  // More than one read means the command kept asking until the limit. The reverse step still
  // follows, and reaching the limit does not make the run fail.
  EXPECT_GT(lines.count(QStringLiteral("STATUS RESERVOIR")), 1);
  EXPECT_TRUE(lines.contains(QStringLiteral("SET_DIR PUMP_3 REVERSE")));
  EXPECT_EQ(host.Status.last(), "Run completed, ready");
}

// The two Homes must appear back to back, so a line sent by either command between them would
// break the comparison.
TEST_F(UtilityRun, AGlobalValueAndANoteBetweenHomesSendNoLine) {
  Start();
  const auto home = Template(QStringLiteral("OBPHome"));
  const auto global = Template(QStringLiteral("OBGlobalValue"));
  const auto note = Template(QStringLiteral("OBNote"));
  ASSERT_TRUE(home && global && note);
  AddMainSequence();
  AddRunEntry(home, QStringLiteral("Home.2"), {});
  const auto value = AddRunEntry(global, QStringLiteral("GLOBALVALUE.COUNT"),
                                 {{QStringLiteral("txtName"), QStringLiteral("COUNT")},
                                  {QStringLiteral("HIDDEN:CurrentValue"), QStringLiteral("3")}});
  // AddToList gives null for a Note, so the command stays in the document and never reaches the
  // run list.
  EXPECT_FALSE(AddRunEntry(note, QStringLiteral("NOTE.4"), {{QStringLiteral("txtNote"), QStringLiteral("x")}}));
  AddRunEntry(home, QStringLiteral("Home.5"), {});
  ASSERT_TRUE(value);
  // The entry keeps the document's key, the same key by which a GlobalValueList names the value.
  EXPECT_EQ(value->Key, "GLOBALVALUE.COUNT");
  EXPECT_FALSE(list->Item(QStringLiteral("NOTE.4")));

  form->StartRun();

  EXPECT_EQ(host.Status.last(), "Run completed, ready");
  const QStringList lines = WithoutPolls(ReceivedAfterInit());
  // What the two Homes send, one right after the other, then the run's end.
  EXPECT_EQ(lines.mid(0, 7), QStringList({"MOVE Y 1500", "HOME Y", "HOME ALL", "MOVE S 255", "HOME ALL", "MOVE S 255",
                                          "SET_SPEED S 800"}));
}

// An assignment before a command writes a fixed value into the command's
// field while the run goes: the command then sends the value written.
TEST_F(UtilityRun, AnAssignmentWritesAFixedValueIntoTheNextCommandsField) {
  // The order matters: the assignment has to enter the run list ahead of the command it writes to,
  // yet it needs that command's field position and run-list key. The record is therefore made
  // first, its entry last.
  Start();
  const auto speed = Template(QStringLiteral("OBPSpeedControl"));
  const auto global = Template(QStringLiteral("OBGlobalValue"));
  const auto assign = Template(QStringLiteral("OBGlobalValueAssign"));
  ASSERT_TRUE(speed && global && assign);
  AddMainSequence();
  AddRunEntry(global, QStringLiteral("GLOBALVALUE.RATE"),
              {{QStringLiteral("txtName"), QStringLiteral("RATE")},
               {QStringLiteral("cboValueType"), QStringLiteral("Numeric")},
               {QStringLiteral("HIDDEN:CurrentValue"), QStringLiteral("50")}});
  // Made without AddRunEntry, which would put the command into the run list straight away, ahead
  // of the assignment.
  const auto speedRecord =
      doc.Add(speed->Form().get(), QStringLiteral("MAINSEQUENCE.1"), QStringLiteral("SPEEDCONTROL.3"));
  speedRecord->Selected = true;
  speedRecord->SetValue(QStringLiteral("chkSyringe"), true);
  speedRecord->SetValue(QStringLiteral("hsbSyringe"), 50);
  int position = 0;
  // Item() counts from 1, and txtFieldIndex takes that same count. Looking the place up keeps the
  // test right if fields are added before hsbSyringe; 0 means the field was not found.
  for (int i = 1; i <= speedRecord->Count(); ++i)
    if (speedRecord->Item(i)->Key == QStringLiteral("hsbSyringe"))
      position = i;
  ASSERT_GT(position, 0);
  // The fixed value of 30 differs from both the global value and the stored speed, which are 50,
  // so the line sent tells which one was used.
  const auto entry = AddRunEntry(assign, QStringLiteral("GLOBALVALUEASSIGN.4"),
                                 {{QStringLiteral("cboGlobalValue"), QStringLiteral("RATE")},
                                  {QStringLiteral("txtFieldIndex"), position},
                                  {QStringLiteral("optValueCurrent"), false},
                                  {QStringLiteral("optValueFixed"), true},
                                  {QStringLiteral("txtValueFixed"), QStringLiteral("30")}});
  ASSERT_TRUE(entry);
  bool reset = false;
  const auto speedEntry = speed->Form()->AddToList(driver.get(), doc, *list, QStringLiteral("SPEEDCONTROL.3"), reset);
  ASSERT_TRUE(speedEntry);
  // The key of the speed entry is known only after AddToList, so the link is set on the finished
  // assignment entry.
  entry->SetValue(QStringLiteral("txtParent"), speedEntry->Key);

  form->StartRun();

  EXPECT_EQ(host.Status.last(), "Run completed, ready");
  const QStringList lines = WithoutPolls(ReceivedAfterInit());
  ASSERT_FALSE(lines.isEmpty());
  // 30 goes out as 300 by the same factor of ten that turns 50 into 500.
  EXPECT_EQ(lines.first(), "SET_SPEED S 300") << "the value written, not the 500 stored";
}

// Script File Execute commands in whole runs: the run list is built as
// validation builds it (the framework's builder with the real plug-ins),
// each build running the scripts once, and the last list is run.
class ScriptRun : public UtilityRun {
protected:
  // Start() comes before the templates, because Template() adds each one to the driver. A failed
  // assertion here keeps the test body from running.
  void SetUp() override {
    UtilityRun::SetUp();
    Start();
    global = Template(QStringLiteral("OBGlobalValue"));
    assign = Template(QStringLiteral("OBGlobalValueAssign"));
    script = Template(QStringLiteral("OBScriptFileExecute"));
    home = Template(QStringLiteral("OBPHome"));
    ASSERT_TRUE(global && assign && script && home);
    // The root record has no form and no parent. The scripts and global values are added beneath
    // it.
    doc.Add(nullptr, QString(), QStringLiteral("MAINSEQUENCE.1"));
  }

  // Unlike AddRunEntry, this fills only the document and notes the key in `order`. The run list is
  // left to Build(), so one document can be built several times.
  std::shared_ptr<Fields> Add(const std::shared_ptr<ICmd> &cmd, const QString &key, const QString &parent,
                              const QList<std::pair<QString, QVariant>> &values) {
    auto record = doc.Add(cmd->Form().get(), parent, key);
    record->Selected = true;
    for (const auto &[name, value] : values)
      record->SetValue(name, value);
    order.append(key);
    return record;
  }
  // `once` sets the two options as opposites: true runs the procedure only while the list is
  // built, false also runs it when the run reaches the command.
  std::shared_ptr<Fields> AddScript(const QString &key, const QString &file, const QString &procedure, bool once,
                                    const QString &language = QStringLiteral("Microsoft JScript")) {
    return Add(script, key, QStringLiteral("MAINSEQUENCE.1"),
               {{QStringLiteral("txtFilePath"), testsupport::Fixture(QStringLiteral("scripts"))},
                {QStringLiteral("txtFilename"), file},
                {QStringLiteral("cboLanguage"), language},
                {QStringLiteral("cboProcedure"), procedure},
                {QStringLiteral("cboReturn"), QStringLiteral("Numeric")},
                {QStringLiteral("optRunOnce"), once},
                {QStringLiteral("optRunDuring"), !once}});
  }
  // Builds the run list into `into` from the document's commands in order.
  void Build(CmdFields &into) {
    doc.ResetParentKeys();
    // One flag serves the whole build: it starts true for the first key and is handed on to the
    // following ones.
    bool reset = true;
    // Assignments are not added by themselves. They come into the list with the command they are
    // attached to, so adding them here too would enter them twice.
    for (const QString &key : std::as_const(order))
      if (!key.startsWith(QStringLiteral("GLOBALVALUEASSIGN")))
        doc.AddToRunList(driver.get(), doc, into, key, reset);
  }

  double TallyAfterTwoValidationsAndARun(bool once, const QString &file = QStringLiteral("calc.js"),
                                         const QString &language = QStringLiteral("Microsoft JScript"));

  std::shared_ptr<ICmd> global, assign, script, home;
  // Keys in the order they were added, which is also the order in which Build() adds them.
  // Assignments are listed too, but Build() passes over them.
  QStringList order;
};

// Two validations build the run list twice, the last list is run; an
// assignment after the script takes Tally's count into a global value.
// Gives the global value's current value after the run.
double ScriptRun::TallyAfterTwoValidationsAndARun(bool once, const QString &file, const QString &language) {
  // The count goes 1 after the first build and 2 after the second. The run makes it 3 if the
  // script also runs during the run, and leaves it at 2 if not.
  const auto tally = Add(global, QStringLiteral("GLOBALVALUE.TALLY"), QStringLiteral("MAINSEQUENCE.1"),
                         {{QStringLiteral("txtName"), QStringLiteral("TALLY")},
                          {QStringLiteral("cboValueType"), QStringLiteral("Numeric")}});
  // Each key stands between two bars.
  doc.GlobalValueList = QStringLiteral("|GLOBALVALUE.TALLY|");
  AddScript(QStringLiteral("SCRIPTFILEEXECUTE.3"), file, QStringLiteral("Tally"), once, language);
  // The script is both the parent and the txtParent of the assignment, so each time the script
  // runs its return value is copied into TALLY afterwards.
  Add(assign, QStringLiteral("GLOBALVALUEASSIGN.4"), QStringLiteral("SCRIPTFILEEXECUTE.3"),
      {{QStringLiteral("txtParent"), QStringLiteral("SCRIPTFILEEXECUTE.3")},
       {QStringLiteral("cboGlobalValue"), QStringLiteral("TALLY")},
       {QStringLiteral("chkLinkToField"), true},
       {QStringLiteral("txtFieldIndex"), 15}, // txtReturnValue
       {QStringLiteral("chkUpdateField"), false},
       {QStringLiteral("chkUpdateGlobalValueAfter"), true},
       {QStringLiteral("optValueCurrent"), true}});
  doc.UpdateGlobalValueLists(QStringLiteral("GLOBALVALUEASSIGN.4"), false);

  // This list is never run. It is built only so that the script runs once more, as a first
  // validation would make it do.
  CmdFields first;
  Build(first);
  AddMainSequence();
  Build(*list);
  // The same entry is read before and after the run, because the run writes the new value into it.
  const auto exported = list->Item(QStringLiteral("GLOBALVALUE.TALLY"));
  EXPECT_TRUE(exported);
  // ASSERT macros cannot be used in a function that returns a value. The -1 matches neither
  // expected count, so the calling test fails as well.
  if (!exported)
    return -1;
  EXPECT_EQ(exported->Value(QStringLiteral("HIDDEN:CurrentValue")).toDouble(), 2.0) << "after the second build";

  form->StartRun();

  EXPECT_EQ(host.Status.last(), "Run completed, ready");
  // A script error would raise a question, so an empty list shows that the procedure ran without
  // one.
  EXPECT_TRUE(Prompts().isEmpty()) << Prompts().join(u'\n').toStdString();
  return exported->Value(QStringLiteral("HIDDEN:CurrentValue")).toDouble();
}

// Two builds and one run make three calls.
TEST_F(ScriptRun, RunDuringCountsTheRunToo) { EXPECT_EQ(TallyAfterTwoValidationsAndARun(false), 3.0); }

// The run adds no call, so the count stays at the two builds.
TEST_F(ScriptRun, RunOnceRunsOnlyWhileBuilding) { EXPECT_EQ(TallyAfterTwoValidationsAndARun(true), 2.0); }

// The same file written in VBScript counts alike.
TEST_F(ScriptRun, VBScriptRunDuringCountsTheRunToo) {
  EXPECT_EQ(TallyAfterTwoValidationsAndARun(false, QStringLiteral("calc.vbs"), QStringLiteral("VBScript")), 3.0);
}

// Two calls again, both made by the builds.
TEST_F(ScriptRun, VBScriptRunOnceRunsOnlyWhileBuilding) {
  EXPECT_EQ(TallyAfterTwoValidationsAndARun(true, QStringLiteral("calc.vbs"), QStringLiteral("VBScript")), 2.0);
}

// The script throws while the run is going. Ignore must skip just that command, so the Home behind
// it still goes out.
TEST_F(ScriptRun, AThrowingProcedureAsksQueryFailAndIgnoreGoesOn) {
  AddScript(QStringLiteral("SCRIPTFILEEXECUTE.2"), QStringLiteral("other.js"), QStringLiteral("Boom"), false);
  Add(home, QStringLiteral("Home.3"), QStringLiteral("MAINSEQUENCE.1"), {});
  AddMainSequence();
  Build(*list);
  // Queued before StartRun(), because the question comes up, and has to be answered, inside that
  // call.
  testsupport::Dialogs().QueueMsgBoxResult(msgbox::Ignore);

  form->StartRun();

  // An assertion rather than an expectation, because first() below needs a question to be there.
  ASSERT_EQ(Prompts().size(), 1);
  const auto &question = testsupport::Dialogs().Questions().first();
  EXPECT_EQ(question.title, "Query fail");
  EXPECT_TRUE(question.prompt.contains(QStringLiteral("other.js, procedure Boom: Pump jammed: ")))
      << question.prompt.toStdString();
  EXPECT_EQ(host.Status.last(), "Run completed, ready");
  const QStringList lines = WithoutPolls(ReceivedAfterInit());
  EXPECT_TRUE(lines.contains(QStringLiteral("HOME ALL"))) << "the Home after the script ran";
}

// An export inside a loop of three, between two Homes: each pass appends
// the expanded template, and a later export sees the text it stored.
TEST_F(UtilityRun, AnExportInALoopAppendsEachPassAndStoresItsText) {
  Start();
  const auto home = Template(QStringLiteral("OBPHome"));
  const auto global = Template(QStringLiteral("OBGlobalValue"));
  const auto loop = Template(QStringLiteral("OBRepeatLoop"));
  const auto exporter = Template(QStringLiteral("OBGlobalValueExport"));
  ASSERT_TRUE(home && global && loop && exporter);
  AddMainSequence();
  // The root must be selected like the commands beneath it, and here this is set by hand.
  doc.Add(nullptr, QString(), QStringLiteral("MAINSEQUENCE.1"))->Selected = true;
  // Fills the document only. The run list is made further down, once all parents and children are
  // in place.
  const auto add = [&](const std::shared_ptr<ICmd> &cmd, const QString &parent, const QString &key,
                       const QList<std::pair<QString, QVariant>> &values) {
    auto record = doc.Add(cmd->Form().get(), parent, key);
    record->Selected = true;
    for (const auto &[name, value] : values)
      record->SetValue(name, value);
    return record;
  };
  const QString folder = testsupport::DataDir() + QStringLiteral("/results");
  // The folder has to exist before the run, since the export reports a failure when it cannot
  // write there.
  QDir().mkpath(folder);
  // N and S feed the template. R starts empty and receives the text of the export in the loop.
  for (const auto &[name, type, value] :
       {std::tuple{"N", "Numeric", "3"}, std::tuple{"S", "Text", "plate 7"}, std::tuple{"R", "Text", ""}}) {
    const QString key = QStringLiteral("GLOBALVALUE.") + name;
    add(global, QStringLiteral("MAINSEQUENCE.1"), key,
        {{QStringLiteral("txtName"), QString(name)},
         {QStringLiteral("cboValueType"), QString(type)},
         {QStringLiteral("HIDDEN:CurrentValue"), QString(value)}});
    // Appending gives "|GLOBALVALUE.N||GLOBALVALUE.S||GLOBALVALUE.R|", with each key between its
    // own bars.
    doc.GlobalValueList += u'|' + key + u'|';
  }
  add(home, QStringLiteral("MAINSEQUENCE.1"), QStringLiteral("Home.2"), {});
  add(loop, QStringLiteral("MAINSEQUENCE.1"), QStringLiteral("REPEATLOOP.3"),
      {{QStringLiteral("txtLoop"), QVariant::fromValue<qint16>(3)}});
  // The child of the loop, so it runs at each of the three passes. Line ends come from the {$CRLF}
  // and {$LF} marks; the plain line break inside the template is dropped from the output.
  add(exporter, QStringLiteral("REPEATLOOP.3"), QStringLiteral("GLOBALVALUEEXPORT.4"),
      {{QStringLiteral("txtFilePath"), folder},
       {QStringLiteral("txtFilename"), QStringLiteral("run.txt")},
       {QStringLiteral("txtOutput"), QStringLiteral("{N}{$TAB}ok{$CRLF}\r\nS={S}{$LF}")},
       {QStringLiteral("chkGlobalValue"), true},
       {QStringLiteral("cboGlobalValue"), QStringLiteral("R")}});
  // Runs after the loop and writes R between brackets, which shows what the last pass stored.
  add(exporter, QStringLiteral("MAINSEQUENCE.1"), QStringLiteral("GLOBALVALUEEXPORT.5"),
      {{QStringLiteral("txtFilePath"), folder},
       {QStringLiteral("txtFilename"), QStringLiteral("last.txt")},
       {QStringLiteral("optAppend"), false},
       {QStringLiteral("optOverwrite"), true},
       {QStringLiteral("txtOutput"), QStringLiteral("[{R}]")}});
  add(home, QStringLiteral("MAINSEQUENCE.1"), QStringLiteral("Home.6"), {});
  doc.ResetParentKeys();
  // GLOBALVALUEEXPORT.4 is missing from these keys because it comes into the list with its parent,
  // the loop.
  for (const QString &key :
       {"GLOBALVALUE.N", "GLOBALVALUE.S", "GLOBALVALUE.R", "Home.2", "REPEATLOOP.3", "GLOBALVALUEEXPORT.5", "Home.6"}) {
    bool reset = true;
    doc.AddToRunList(driver.get(), doc, *list, key, reset);
  }
  // The run looks at the run list rather than the document, so the names of the global values are
  // handed over too.
  list->GlobalValueList = doc.GlobalValueList;

  form->StartRun();

  EXPECT_EQ(host.Status.last(), "Run completed, ready");
  // One pass of the template with N as 3 and S as "plate 7".
  const QByteArray pass = "3\tok\r\nS=plate 7\n";
  EXPECT_EQ(testsupport::ReadFile(folder + QStringLiteral("/run.txt")), pass + pass + pass);
  // R holds one pass and not three: each pass replaces the stored text, while the file grows.
  EXPECT_EQ(testsupport::ReadFile(folder + QStringLiteral("/last.txt")), "[" + pass + "]");
  const QStringList lines = WithoutPolls(ReceivedAfterInit());
  // Four lines from the first Home and two from the second, with nothing between them.
  EXPECT_EQ(lines.mid(0, 6), QStringList({"MOVE Y 1500", "HOME Y", "HOME ALL", "MOVE S 255", "HOME ALL", "MOVE S 255"}))
      << "the exports send nothing";
}

// A file that cannot be written stops the run at "Query fail"; Ignore goes
// on without it.
TEST_F(UtilityRun, AnExportThatCannotWriteAsksAndIgnoreGoesOn) {
  Start();
  const auto home = Template(QStringLiteral("OBPHome"));
  const auto exporter = Template(QStringLiteral("OBGlobalValueExport"));
  ASSERT_TRUE(home && exporter);
  AddMainSequence();
  // The folder "none" is never created, so the file cannot be opened.
  const QString path = testsupport::DataDir() + QStringLiteral("/none/x.txt");
  AddRunEntry(exporter, QStringLiteral("GLOBALVALUEEXPORT.2"),
              {{QStringLiteral("txtFilePath"), testsupport::DataDir() + QStringLiteral("/none")},
               {QStringLiteral("txtFilename"), QStringLiteral("x.txt")},
               {QStringLiteral("txtOutput"), QStringLiteral("x")}});
  AddRunEntry(home, QStringLiteral("Home.3"), {});
  testsupport::Dialogs().QueueMsgBoxResult(msgbox::Ignore);

  form->StartRun();

  const QStringList prompts = Prompts();
  ASSERT_EQ(prompts.size(), 1);
  EXPECT_TRUE(prompts.first().contains(QStringLiteral("Unable to write the export file \"") + path + u'"'))
      << qPrintable(prompts.first());
  EXPECT_EQ(testsupport::Dialogs().Questions().first().title, "Query fail");
  EXPECT_EQ(host.Status.last(), "Run completed, ready");
  EXPECT_TRUE(WithoutPolls(ReceivedAfterInit()).contains(QStringLiteral("HOME ALL"))) << "the run went on";
  // The export did not create the missing folder or the file on its own.
  EXPECT_FALSE(QFileInfo::exists(path));
}

// A Shell between two Homes: the run, the prompts it asked and whether
// both Homes went out.
class ShellRun : public UtilityRun {
protected:
  // Runs `program` with the output path in quotes, then 0.3 and x as its parameters. The caller
  // checks the prompts and the output file afterwards.
  void RunBetweenHomes(const QString &program) {
    Start();
    const auto home = Template(QStringLiteral("OBPHome"));
    const auto shellCmd = Template(QStringLiteral("OBShell"));
    ASSERT_TRUE(home && shellCmd);
    AddMainSequence();
    AddRunEntry(home, QStringLiteral("Home.2"), {});
    const auto entry = AddRunEntry(shellCmd, QStringLiteral("SHELL.3"),
                                   {{QStringLiteral("txtFilename"), program},
                                    {QStringLiteral("txtParameters"), u'"' + Out() + QStringLiteral("\" 0.3 x")}});
    ASSERT_TRUE(entry);
    EXPECT_TRUE(entry->Key.startsWith(QStringLiteral("SHELL.")));
    AddRunEntry(home, QStringLiteral("Home.4"), {});
    // Queued for either outcome. A program that starts raises no question and leaves the answer
    // unused.
    testsupport::Dialogs().QueueMsgBoxResult(msgbox::Ignore);
    form->StartRun();
    EXPECT_EQ(host.Status.last(), "Run completed, ready");
    // One HOME ALL for each Home, so a count of 2 shows that the commands before and after the
    // Shell both ran.
    EXPECT_EQ(WithoutPolls(ReceivedAfterInit()).count(QStringLiteral("HOME ALL")), 2) << "the run went on";
  }
  static QString Out() { return testsupport::DataDir() + QStringLiteral("/shell.txt"); }
};

TEST_F(ShellRun, AShellBetweenTwoCommandsRunsItsProgram) {
  RunBetweenHomes(QStringLiteral(SHELL_HELPER));
  EXPECT_TRUE(Prompts().isEmpty());
  // The file is read right after the run, so finding "end" there means the run did not go on
  // before the program had finished.
  EXPECT_EQ(testsupport::ReadFile(Out()), "x\nfds:\nend\n") << "waited for the program";
}

// The run asks because no program was started, so the output file must be missing as well.
TEST_F(ShellRun, AProgramThatCannotStartAsksAndIgnoreGoesOn) {
  RunBetweenHomes(QStringLiteral("/no/such"));
  const QStringList prompts = Prompts();
  ASSERT_EQ(prompts.size(), 1);
  EXPECT_TRUE(prompts.first().contains(QStringLiteral("Unable to start \"/no/such\": No such file or directory")))
      << qPrintable(prompts.first());
  EXPECT_EQ(testsupport::Dialogs().Questions().first().title, "Query fail");
  EXPECT_FALSE(QFileInfo::exists(Out()));
}

// Stopping the run while it waits for a program does not end the wait: the
// run stays in the command until the program has ended.
TEST_F(UtilityRun, AStopDuringTheWaitLetsTheProgramFinish) {
  // The program is given 1.5 seconds. Stop comes soon after it starts, and the run must then last
  // until the program ends but send nothing more.
  Start();
  const auto home = Template(QStringLiteral("OBPHome"));
  const auto shellCmd = Template(QStringLiteral("OBShell"));
  ASSERT_TRUE(home && shellCmd);
  AddMainSequence();
  const QString out = testsupport::DataDir() + QStringLiteral("/shell.txt");
  AddRunEntry(shellCmd, QStringLiteral("SHELL.2"),
              {{QStringLiteral("txtFilename"), QStringLiteral(SHELL_HELPER)},
               {QStringLiteral("txtParameters"), u'"' + out + QStringLiteral("\" 1.5")}});
  AddRunEntry(home, QStringLiteral("Home.3"), {});
  // Queued ahead, since the question that follows the Stop is answered inside StartRun().
  testsupport::Dialogs().QueueMsgBoxResult(msgbox::Cancel); // abort the run
  // Stop is clicked once the program has started.
  QTimer stopper;
  // Also serves as the flag that Stop was clicked: it is invalid until then, so later timer ticks
  // do nothing.
  QElapsedTimer clock;
  // The output file appearing is the sign that the program is running. The timer can fire only
  // because the run keeps handling events while it waits.
  QObject::connect(&stopper, &QTimer::timeout, [&] {
    if (!clock.isValid() && QFileInfo::exists(out)) {
      clock.start();
      form->PauseRun();
    }
  });
  stopper.start(20);

  form->StartRun();

  stopper.stop();
  // Checked first, because elapsed() has no meaning on a clock that was never started.
  ASSERT_TRUE(clock.isValid());
  // The program needs 1.5 seconds and the clock starts a little after it does, so 1000 ms leaves
  // half a second for noticing the file.
  EXPECT_GE(clock.elapsed(), 1000) << "the run waited for the program after the Stop";
  EXPECT_TRUE(testsupport::ReadFile(out).endsWith("end\n")) << "the program ran to its end";
  // Home.3 stands behind the Shell, so its absence shows that the Stop took effect once the wait
  // was over.
  EXPECT_FALSE(WithoutPolls(ReceivedAfterInit()).contains(QStringLiteral("HOME ALL"))) << "the run was stopped";
}

} // namespace
