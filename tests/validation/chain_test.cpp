// Run > Start and Run > Validate File through to the run window, with a run
// plug-in that records what it is asked.
#include "validationdoubles.h"

#include "cmdfields.h"
#include "passwordcodec.h"
#include "testsupport.h"
#include "validation/frmglobalvalues.h"
#include "validation/frmvalidate.h"
#include "validation/pipettordescription.h"
#include "validation/runchain.h"
#include "validation/singlecommandtest.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Wires a RunChain to doubles: `editor` holds the document and receives the run list, `host`
// counts what the chain asks for, and the form of `run` records its calls in order. The tests
// drive the chain through its menu methods and then read those counters. Member order matters:
// `chain` is built from `host`, `cmdsPtr` and `run`, so it is declared after them and is destroyed
// before them.
class ChainTest : public ::testing::Test {
protected:
  void SetUp() override {
    testsupport::CopyFixture("validation/Pellion.ini");
    // Members are constructed before SetUp runs, so the chain already exists when the host gets
    // its editor here.
    host.editor = &editor;
    host.formForHost = run->form.get();
    // Add returns the key of the new command, and the tests find the record again through it.
    aspirate = editor.seq.Add("ASPIRATE");
    editor.seq.doc.FileInfo().Filename = "plate.obs";
    editor.seq.doc.FileInfo().LastRunDate = "01-Dec-2026";
  }
  std::shared_ptr<CheckingCmds> cmdsPtr = std::make_shared<CheckingCmds>();
  // A reference into the shared object, so `cmdsPtr` has to be declared first. The editor takes
  // the reference while the chain takes the shared pointer, and both see the same commands.
  CheckingCmds &cmds = *cmdsPtr;
  TestEditor editor{cmds};
  TestChainHost host;
  std::shared_ptr<RecordingRun> run = std::make_shared<RecordingRun>();
  RunChain chain{host, cmdsPtr, run};
  QString aspirate;
};

TEST_F(ChainTest, StartOnAValidFileOpensTheRunWindowWithTheValidatedRunList) {
  chain.mnuRunStart_Click();
  EXPECT_EQ(editor.pendingApplied, 1);
  EXPECT_EQ(editor.rootSelected, 1);
  EXPECT_EQ(host.passwordAsked, 0);
  // Stops the test when no window was opened, because the next line dereferences `host.runHost`.
  ASSERT_EQ(host.runHostsOpened, 1);
  const TestRunHost &runHost = *host.runHost;
  EXPECT_TRUE(runHost.skipPreValidate);
  // The window must hold the very object the pass built and not an equal copy, since the chain
  // recognises an outdated list by which one is current.
  EXPECT_EQ(runHost.runList, editor.run);
  EXPECT_EQ(runHost.shown, 1);
  EXPECT_EQ(runHost.statusCleared, 1);
  // Compares the whole list, so an extra call, a lost one or a different order fails.
  EXPECT_EQ(run->form->calls, QStringList({"ObjectParent", "CmdFields", "UpdateFrame"}));
  EXPECT_EQ(run->form->cmdFields, editor.run);
  EXPECT_EQ(editor.run->FileInfo().Filename, "plate.obs");
  EXPECT_EQ(editor.run->FileInfo().LastRunDate, "01-Dec-2026");
  EXPECT_TRUE(editor.run->FileInfo().SequenceValid);
  // The validation window is not left behind, and the flags stay set.
  EXPECT_FALSE(chain.ValidateWindow());
  EXPECT_TRUE(chain.DoValidate());
  EXPECT_TRUE(chain.DoRun());
}

TEST_F(ChainTest, StartOnAnInvalidFileShowsTheFailuresAndRunsNothing) {
  // A volume of 0 breaks the rule that it must be above 0, which is enough to make the file
  // invalid.
  editor.seq.doc.Item(aspirate)->SetValue("txtVolume", 0.0);
  chain.mnuRunStart_Click();
  EXPECT_EQ(host.runHostsOpened, 0);
  ASSERT_TRUE(chain.ValidateWindow());
  EXPECT_TRUE(chain.ValidateWindow()->isVisible());
  // Pressing the window's button after a failed pass must not open a run, although the chain was
  // entered through Start.
  chain.ValidateWindow()->cmdButton_Click(0);
  EXPECT_EQ(host.runHostsOpened, 0);
  EXPECT_FALSE(chain.DoRun());
  EXPECT_FALSE(chain.DoValidate());
}

TEST_F(ChainTest, ValidateFileOnlyValidates) {
  // The lock guards starting a run only, so validating a locked file must not ask for the
  // password.
  editor.seq.doc.FileInfo().RunLock = 1;
  chain.mnuRunValidateFile_Click();
  EXPECT_EQ(host.passwordAsked, 0);
  EXPECT_EQ(host.runHostsOpened, 0);
  ASSERT_TRUE(chain.ValidateWindow());
  EXPECT_TRUE(chain.ValidateWindow()->Valid());
  EXPECT_TRUE(chain.ValidateWindow()->isVisible());
  EXPECT_TRUE(chain.DoValidate());
  EXPECT_FALSE(chain.DoRun());
  // The window is valid here, yet its button opens no run because DoRun is false. In the Start
  // path the same flag is true.
  chain.ValidateWindow()->cmdButton_Click(0);
  EXPECT_EQ(host.runHostsOpened, 0);
}

TEST_F(ChainTest, RunLockAsksForThePassword) {
  struct Case {
    const char *name;
    // The replies the host gives in turn to one request; nullopt stands for a cancelled dialog.
    QList<std::optional<QString>> answers;
    int wrong;
    bool runs;
  };
  const QList<Case> cases = {
      {"right", {QString("SECRET")}, 0, true},
      {"wrong then right", {QString("GUESS"), QString("SECRET")}, 1, true},
      {"wrong then cancelled", {QString("GUESS"), std::nullopt}, 1, false},
      {"cancelled", {std::nullopt}, 0, false},
  };
  // Each case gets its own editor, host and chain, so the counters start at zero and a password
  // accepted in one case cannot carry over to the next.
  for (const Case &c : cases) {
    TestEditor locked{cmds};
    locked.seq.Add("ASPIRATE");
    locked.seq.doc.FileInfo().RunLock = 1;
    // The document keeps the password in its stored, hashed form, while the replies in the table
    // are plain text.
    locked.seq.doc.FileInfo().Password = LockPassword::FromStored(PasswordCodec::Hash("SECRET"));
    TestChainHost lockHost;
    lockHost.editor = &locked;
    lockHost.answers = c.answers;
    RunChain lockChain(lockHost, cmdsPtr, run);
    lockChain.mnuRunStart_Click();
    // One request covers all the tries: "wrong then right" gives two replies but still counts as 1
    // here, and the wrong one is counted separately.
    EXPECT_EQ(lockHost.passwordAsked, 1) << c.name;
    EXPECT_EQ(lockHost.wrongPasswords, c.wrong) << c.name;
    EXPECT_EQ(lockHost.runHostsOpened, c.runs ? 1 : 0) << c.name;
    EXPECT_EQ(lockChain.UserValidated(), c.runs) << c.name;
    // A refused start validates nothing.
    EXPECT_EQ(locked.states.isEmpty(), !c.runs) << c.name;
  }
}

TEST_F(ChainTest, GlobalValuesAreAskedBeforeValidationAndRun) {
  const auto global = editor.seq.doc.Add(nullptr, "MAINSEQUENCE.1", "GLOBALVALUE.Volume");
  global->Selected = true;
  // The fields are added by hand, without the command's page. The default is 5 and the prompt
  // later replaces it with 7.50, so the two cannot be confused in the results.
  for (const auto &[key, value] : QList<std::pair<QString, QVariant>>{{"txtName", "Volume"},
                                                                      {"txtCaption", "Volume"},
                                                                      {"cboValueType", "Numeric"},
                                                                      {"txtDefault", "5"},
                                                                      {"chkPrompt", true},
                                                                      {"HIDDEN:StartValue", ""},
                                                                      {"HIDDEN:CurrentValue", ""}})
    global->Add(value, key);
  // Keys in this list have a bar on both sides, also when there is only one.
  editor.seq.doc.GlobalValueList = "|GLOBALVALUE.Volume|";

  chain.mnuRunStart_Click();
  ASSERT_TRUE(chain.GlobalValuesWindow());
  EXPECT_EQ(host.runHostsOpened, 0);
  // No state has been set yet, which shows that the pass waits for the prompt and does not run
  // behind it.
  EXPECT_TRUE(editor.states.isEmpty());
  frmGlobalValues *prompt = chain.GlobalValuesWindow();
  prompt->txtValue(2)->setText("7.50");
  prompt->cmdButton_Click(0);
  EXPECT_EQ(host.runHostsOpened, 1);
  // The typed "7.50" arrives as "7.5" because the value type is numeric. Start and current value
  // must agree, so that the run begins with what the user entered.
  EXPECT_EQ(editor.run->Item("GLOBALVALUE.Volume")->Value("HIDDEN:StartValue").toString(), "7.5");
  EXPECT_EQ(editor.run->Item("GLOBALVALUE.Volume")->Value("HIDDEN:CurrentValue").toString(), "7.5");

  // Without rows the prompt is never shown and the chain goes straight on.
  global->SetValue("chkPrompt", false);
  chain.mnuRunStart_Click();
  EXPECT_FALSE(chain.GlobalValuesWindow());
  // The counter runs on through the test, so 2 means one more run window since the first start.
  EXPECT_EQ(host.runHostsOpened, 2);
}

TEST_F(ChainTest, AGlobalValuesDefaultIsItsRunListValueAfterThePromptAndTheValidation) {
  // The real Global Value command, stored through its page.
  ICmdForm *form = cmds.flow.FormOf("GLOBALVALUE");
  ASSERT_TRUE(cmds.flow.Loaded());
  const QString added = editor.seq.Add("GLOBALVALUE");
  editor.seq.doc.GlobalValueList = "|" + added + "|";
  const auto record = editor.seq.doc.Item(added);
  record->SetValue("txtName", "DILUTION");
  record->SetValue("txtDefault", "12.5");
  // GetFields loads the record into the page and SetFields writes it back under a key made from
  // txtName. The load has to come first, and the record under the old key stays until it is
  // removed below.
  form->GetFields(editor.seq.doc, added);
  form->SetFields(editor.seq.doc, added);
  editor.seq.doc.Remove(added); // as the editor completes the rename
  ASSERT_TRUE(editor.seq.doc.Item("GLOBALVALUE.DILUTION"));
  ASSERT_EQ(editor.seq.doc.GlobalValueList, "|GLOBALVALUE.DILUTION|");

  chain.mnuRunStart_Click();
  ASSERT_TRUE(chain.GlobalValuesWindow());
  // Accepts the prompt without typing anything, so the default of 12.5 must reach both values in
  // the run list.
  chain.GlobalValuesWindow()->cmdButton_Click(0);
  ASSERT_EQ(host.runHostsOpened, 1);
  const auto entry = editor.run->Item("GLOBALVALUE.DILUTION");
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->Key, "GLOBALVALUE.DILUTION");
  EXPECT_EQ(entry->Value("HIDDEN:CurrentValue").toString(), "12.5");
  EXPECT_EQ(entry->Value("HIDDEN:StartValue").toString(), "12.5");
}

TEST_F(ChainTest, StartRunOnAStaleRunListValidatesAgainFirst) {
  chain.mnuRunValidateFile_Click();
  ASSERT_TRUE(chain.ValidateWindow()->Valid());
  // Keeps the old list alive, so the later comparison of pointers cannot be fooled by a new list
  // placed at the same address.
  const auto validated = editor.run;
  // An edit after the pass: OK in the still open window must not run the
  // old run list.
  editor.seq.doc.Item(aspirate)->SetValue("txtVolume", 0.0);
  // Validate File leaves DoRun false, so it is set by hand to make StartRun want a run.
  chain.setDoRun(true);
  chain.StartRun();
  EXPECT_EQ(host.runHostsOpened, 0);
  EXPECT_NE(editor.run, validated);
  ASSERT_TRUE(chain.ValidateWindow());
  EXPECT_FALSE(chain.ValidateWindow()->Valid());

  // Settings changed, sequence fine again: a new full pass, then the run.
  editor.seq.doc.Item(aspirate)->SetValue("txtVolume", 10.0);
  chain.mnuRunStart_Click();
  ASSERT_EQ(host.runHostsOpened, 1);
  WriteSettings("[Rules]\r\nSequence_01=Total>1,Too much\r\n");
  // DoRun is still set from the start above. Only the settings differ, and that alone makes the
  // run list outdated.
  chain.StartRun();
  EXPECT_EQ(host.runHostsOpened, 2);
  EXPECT_FALSE(chain.ValidateWindow());
}

TEST_F(ChainTest, StartCannotBeEnteredTwice) {
  QSignalSpy enabled(&chain, &RunChain::actionsEnabledChanged);
  // Someone presses Start again while the pass lets window events through.
  for (int i = 0; i < 3; ++i)
    editor.seq.Add("ASPIRATE");
  bool reentered = false;
  // The slot runs inside the outer mnuRunStart_Click, at the moment the actions go off.
  // `reentered` limits it to the first such signal; otherwise a chain that let the nested start
  // through would call itself without end.
  QObject::connect(&chain, &RunChain::actionsEnabledChanged, [&](bool on) {
    if (!on && !reentered) {
      reentered = true;
      EXPECT_FALSE(chain.ActionsEnabled());
      chain.mnuRunStart_Click();
      chain.mnuRunValidateFile_Click();
    }
  });
  chain.mnuRunStart_Click();
  EXPECT_EQ(host.runHostsOpened, 1);
  // One pass, then the run marks the file valid.
  EXPECT_EQ(editor.states, QList<qint16>({0, 0}));
  EXPECT_TRUE(chain.ActionsEnabled());
  // One signal for off and one for on: the nested calls must return without touching the state, or
  // the actions would come back while the outer pass still works.
  ASSERT_EQ(enabled.size(), 2);
  EXPECT_FALSE(enabled[0][0].toBool());
  EXPECT_TRUE(enabled[1][0].toBool());

  // While a run is under way the run window may not close.
  chain.setRunInProgress(true);
  EXPECT_FALSE(chain.ActionsEnabled());
  chain.mnuRunStart_Click();
  EXPECT_EQ(host.runHostsOpened, 1);
  EXPECT_FALSE(chain.CanCloseRunWindow());
  // Refusing to close asks exactly one question. The count is taken before the second
  // CanCloseRunWindow call.
  EXPECT_EQ(testsupport::Dialogs().Questions().size(), 1);
  chain.setRunInProgress(false);
  EXPECT_TRUE(chain.CanCloseRunWindow());
}

TEST_F(ChainTest, SingleCommandTestRunsOnlyACheckedCommand) {
  EXPECT_TRUE(singlecommandtest::TestCmd(editor, cmdsPtr, *run, aspirate));
  EXPECT_EQ(run->form->calls, QStringList({"OrbelleCmds", "CmdFields", "StartRun(test," + aspirate + ")"}));
  // A single command is run from the document itself; no run list is built for it.
  EXPECT_EQ(run->form->cmdFields.get(), &editor.seq.doc);

  // Emptied so that the check for no calls further down covers just the refused attempts.
  run->form->calls.clear();
  editor.seq.doc.Item(aspirate)->SetValue("txtVolume", 0.0);
  EXPECT_FALSE(singlecommandtest::TestCmd(editor, cmdsPtr, *run, aspirate));
  // Restores a good volume, so that the next refusal can only come from the Main Sequence.
  editor.seq.doc.Item(aspirate)->SetValue("txtVolume", 10.0);
  SetOrAddField(*editor.seq.doc.Item("MAINSEQUENCE.1"), "txtDescription", "bad");
  EXPECT_FALSE(singlecommandtest::TestCmd(editor, cmdsPtr, *run, aspirate));
  // The sequence rules hold for the command alone too.
  editor.seq.doc.Item("MAINSEQUENCE.1")->SetValue("txtDescription", "");
  // 6000 is above 0 and passes the command's own check; it fails on the total that the sequence
  // rules add up.
  editor.seq.doc.Item(aspirate)->SetValue("txtVolume", 6000.0);
  EXPECT_FALSE(singlecommandtest::TestCmd(editor, cmdsPtr, *run, aspirate));
  EXPECT_TRUE(run->form->calls.isEmpty());
  const auto &questions = testsupport::Dialogs().Questions();
  ASSERT_EQ(questions.size(), 3);
  EXPECT_EQ(questions[0].prompt, "Volume must be above 0\r\nCheck the liquid class");
  EXPECT_EQ(questions[1].prompt, kMainFails);
  EXPECT_EQ(questions[2].prompt, "Total aspirated volume above the limit");
}

} // namespace

namespace {

TEST_F(ChainTest, RunWindowMayRunOnlyTheCurrentRunList) {
  EXPECT_FALSE(chain.ReadyToRun());
  chain.mnuRunStart_Click();
  EXPECT_TRUE(chain.ReadyToRun());
  editor.seq.doc.Item(aspirate)->SetValue("txtVolume", 20.0);
  // 20 is a usable volume. The answer is false because the document changed after the pass, not
  // because it became invalid.
  EXPECT_FALSE(chain.ReadyToRun());
}

TEST(PipettorDescription, NamesHeadAndTips) {
  struct Case {
    const char *name;
    QByteArray ini;
    QString text;
  };
  // Installed is a number counted from 1: 2 picks Item2, and 0 or text such as "abc" reads as
  // none. Without a [HeadType] section the text is the Default item of [Pipettor] alone, with no
  // tip part.
  const QList<Case> cases = {
      {"head, no tips",
       "[HeadType]\r\nInstalled=2\r\nItem1=\"P20\",1\r\nItem2=\"P200 head\",2,3\r\n[TipType]\r\nInstalled=0\r\n",
       "P200 head / No tips installed"},
      {"no head, tips", "[HeadType]\r\nInstalled=0\r\n[TipType]\r\nInstalled=1\r\nItem1=\"200 uL\",5\r\n",
       "No pipette head installed / 200 uL"},
      {"no head setting",
       "[Pipettor]\r\nDefault=2\r\nItem1=Single,1\r\nItem2=\"Eight channel\",8\r\n[TipType]\r\nInstalled=1\r\n",
       "Eight channel"},
      {"not numeric", "[HeadType]\r\nInstalled=abc\r\n[TipType]\r\nInstalled=x\r\n",
       "No pipette head installed / No tips installed"},
  };
  for (const Case &c : cases) {
    WriteSettings(c.ini);
    EXPECT_EQ(GetPipettorDescription("Pellion"), c.text) << c.name;
  }
  // A name that contains a path gives an empty text, even though the settings file exists.
  EXPECT_EQ(GetPipettorDescription("../Pellion"), QString());
}

} // namespace

namespace {

TEST_F(ChainTest, OkOnAWindowWhoseSequenceChangedSinceValidatesAgain) {
  chain.mnuRunValidateFile_Click();
  // A QPointer turns null when its window is destroyed, which the last check relies on.
  QPointer<frmValidate> first = chain.ValidateWindow();
  ASSERT_TRUE(first);
  chain.setDoRun(true);
  editor.seq.doc.Item(aspirate)->SetValue("txtVolume", 0.0);
  first->cmdButton_Click(0);
  EXPECT_EQ(host.runHostsOpened, 0);
  ASSERT_TRUE(chain.ValidateWindow());
  EXPECT_NE(chain.ValidateWindow(), first.data());
  EXPECT_FALSE(chain.ValidateWindow()->Valid());
  // No event loop runs in the test, so deferred deletions have to be delivered by hand. The old
  // window cannot be destroyed at once, as it is still inside its own button handler.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(first);
}

} // namespace
