// Saving and the two file locks: the lock boxes, the password dialogs, Save
// and Save As of locked and read-only documents, and saves that fail.
#include "accessiblesweep.h"
#include "accesskeys.h"
#include "checkways.h"
#include "cmdfields.h"
#include "editor/frmsequenceeditor.h"
#include "editor/lockdialogs.h"
#include "editordoubles.h"
#include "keyboardreach.h"
#include "passwordcodec.h"
#include "testsupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using testsupport::Dialogs;

// Opens editors on copies of the fixture document against a scripted host. The tests hold each
// editor in a local variable, so it is destroyed before the host it was opened with, which is a
// member here.
class LocksTest : public ::testing::Test {
protected:
  std::unique_ptr<frmSequenceEditor> open(const QString &path) {
    bool opened = false;
    auto editor = OpenEditor(host, path, opened);
    // Only an EXPECT can stand here: gtest's ASSERT macros return without a value, which a method
    // returning an editor cannot do.
    EXPECT_TRUE(opened);
    return editor;
  }
  // The fixture with its header's locks and password replaced.
  QString lockedFile(const QString &name, bool edit, bool run, const QString &password) {
    // The replacements below match literal text. If the fixture's header stopped saying False or
    // held a password, they would change nothing and report nothing, and the tests would open a
    // file with other locks than they asked for.
    QString text = QString::fromUtf8(testsupport::ReadFile(testsupport::Fixture("editor/tree.obs")));
    text.replace("<editlock>False</editlock>", edit ? "<editlock>True</editlock>" : "<editlock>False</editlock>");
    text.replace("<runlock>False</runlock>", run ? "<runlock>True</runlock>" : "<runlock>False</runlock>");
    // Only the hash goes into the file. The tests pass the password in capitals because the
    // dialogs turn typed letters into capitals before they are checked.
    text.replace("<password></password>", "<password>" + PasswordCodec::Hash(password) + "</password>");
    return testsupport::WriteFile(testsupport::DataDir() + "/" + name, text.toUtf8());
  }
  void click(QCheckBox *box) { box->click(); }

  // Holds the scripted answers to the password questions (lockEntries, runEntries,
  // passwordAccepted), counts the lock questions and records the commands that were run. Answers
  // must be set before the step that asks.
  FakeEditorHost host;
};

TEST_F(LocksTest, LockBoxesAskAPasswordKeepTheRulesAndMarkTheDocumentChanged) {
  const auto editor = open(testsupport::CopyFixture("editor/tree.obs"));
  // With neither lock set, the run lock cannot be ticked: a password comes first, through the edit
  // lock.
  ASSERT_FALSE(editor->chkLock[1]->isEnabled());

  // Mismatched entries: the dialog says so and stays; Cancel sets nothing.
  host.lockEntries = {{"abc", "abd"}};
  click(editor->chkLock[0]);
  ASSERT_EQ(Dialogs().Questions().size(), 1);
  EXPECT_EQ(Dialogs().Questions()[0].prompt, "Passwords do not match, please re-enter");
  EXPECT_EQ(Dialogs().Questions()[0].title, "Lock File");
  // The click itself has already ticked the box, so the editor has to take the tick back when no
  // password results.
  EXPECT_FALSE(editor->chkLock[0]->isChecked());
  EXPECT_FALSE(editor->chkLock[1]->isEnabled());
  EXPECT_TRUE(editor->Password.IsEmpty());
  EXPECT_FALSE(editor->Changed());

  // Matching entries lock the file; the password is upper case.
  host.lockEntries = {{"abc", "abc"}};
  click(editor->chkLock[0]);
  EXPECT_TRUE(editor->chkLock[0]->isChecked());
  EXPECT_TRUE(editor->chkLock[1]->isEnabled());
  EXPECT_TRUE(editor->Password.Verify("ABC"));
  // Verify tells capitals from small letters. "abc" was accepted above because the entry was
  // turned into "ABC", not because the check ignores case.
  EXPECT_FALSE(editor->Password.Verify("abc"));
  EXPECT_EQ(editor->oCmdFields->FileInfo().EditLock, 1);
  // The password is held twice, by the editor and by the document's file information; both must
  // follow the box.
  EXPECT_TRUE(editor->oCmdFields->FileInfo().Password.Verify("ABC"));
  EXPECT_TRUE(editor->Changed());
  // The trailing space is part of the panel's text.
  EXPECT_EQ(editor->PanelText("Status"), "Changed ");

  // The run lock reuses the password.
  click(editor->chkLock[1]);
  // One question for the mismatched attempt and one for the matching one; the run lock's click
  // added none.
  EXPECT_EQ(host.lockQuestions, 2);
  EXPECT_EQ(editor->oCmdFields->FileInfo().RunLock, 1);

  // Clearing the edit lock clears and disables the run lock and the password.
  click(editor->chkLock[0]);
  EXPECT_FALSE(editor->chkLock[1]->isChecked());
  EXPECT_FALSE(editor->chkLock[1]->isEnabled());
  EXPECT_TRUE(editor->Password.IsEmpty());
  EXPECT_EQ(editor->oCmdFields->FileInfo().RunLock, 0);
  EXPECT_EQ(editor->oCmdFields->FileInfo().EditLock, 0);
}

// The locks follow their boxes however a box changes: a mouse click, the
// space bar, an assistive tool's Toggle or Press, or the program.
TEST_F(LocksTest, TheLocksFollowTheirBoxesHoweverTheyChange) {
  using testsupport::Way;
  const auto editor = open(testsupport::CopyFixture("editor/tree.obs"));
  editor->resize(900, 600);
  editor->show();
  // Mouse and key events need a window that is really on the screen.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(editor.get()));
  // A reference, not a copy, so each check below reads the document's present state.
  const ::FileInfo &info = editor->oCmdFields->FileInfo();
  for (const Way on : testsupport::kWays)
    for (const Way off : testsupport::kWays) {
      SCOPED_TRACE(std::string("ticked by ") + testsupport::WayName(on) + ", cleared by " + testsupport::WayName(off));
      // Reset in each round; otherwise the check of Changed() below would pass on the mark left by
      // the round before.
      editor->oCmdFields->Changed = false;
      host.lockEntries = {{"abc", "abc"}};
      ASSERT_TRUE(testsupport::ChangeBox(editor->chkLock[0], on));
      EXPECT_EQ(info.EditLock, 1);
      EXPECT_TRUE(info.Password.Verify("ABC"));
      EXPECT_TRUE(editor->chkLock[1]->isEnabled());
      EXPECT_TRUE(editor->Changed());
      // The run lock too, with the password given.
      ASSERT_TRUE(testsupport::ChangeBox(editor->chkLock[1], on));
      EXPECT_EQ(info.RunLock, 1);

      // The run lock goes first, to show that it can be cleared alone. Clearing the edit lock
      // first would clear it as well and prove nothing about this way of changing the box.
      ASSERT_TRUE(testsupport::ChangeBox(editor->chkLock[1], off));
      EXPECT_EQ(info.RunLock, 0);
      EXPECT_EQ(info.EditLock, 1);
      ASSERT_TRUE(testsupport::ChangeBox(editor->chkLock[0], off));
      EXPECT_EQ(info.EditLock, 0);
      EXPECT_TRUE(editor->Password.IsEmpty());
      EXPECT_FALSE(editor->chkLock[1]->isEnabled());
    }
  EXPECT_TRUE(Dialogs().Questions().isEmpty());
}

TEST_F(LocksTest, PasswordDialogVerifiesStoredLocksAndKeepsAskingAfterAWrongOne) {
  const LockPassword stored = LockPassword::FromStored(PasswordCodec::Hash("SECRET"));
  // The second argument chooses the caption: 0 shows the edit lock's label, 1 the run lock's.
  frmPassword dialog(stored, 0);
  EXPECT_FALSE(dialog.lblEditLock->isHidden());
  EXPECT_TRUE(dialog.lblRunLock->isHidden());
  QTest::keyClicks(dialog.txtPassword, "wrong");
  EXPECT_EQ(dialog.txtPassword->text(), "WRONG");
  dialog.cmdButton[0]->click();
  ASSERT_EQ(Dialogs().Questions().size(), 1);
  EXPECT_EQ(Dialogs().Questions()[0].prompt, "Invalid password entered.");
  EXPECT_EQ(Dialogs().Questions()[0].title, "File Locked");
  // The box must be emptied after a refusal, or the next typing would be added to it and read
  // "WRONGSECRET".
  EXPECT_TRUE(dialog.txtPassword->text().isEmpty());
  EXPECT_FALSE(dialog.UserValidated());
  QTest::keyClicks(dialog.txtPassword, "secret");
  dialog.cmdButton[0]->click();
  EXPECT_TRUE(dialog.UserValidated());

  frmPassword run(stored, 1);
  EXPECT_TRUE(run.lblEditLock->isHidden());
  EXPECT_FALSE(run.lblRunLock->isHidden());
  run.cmdButton[1]->click();
  EXPECT_FALSE(run.UserValidated());
}

// Both password dialogs by keys and by ear: each box is named by its
// caption, which Alt and its letter reach, no two letters alike.
TEST(LockDialogs, EachBoxIsNamedByItsCaptionAndReachedByItsLetter) {
  frmLockFile lock;
  // An empty password will do, as nothing is verified here.
  LockPassword none;
  frmPassword ask(none, 0);
  for (QDialog *dialog : {static_cast<QDialog *>(&lock), static_cast<QDialog *>(&ask)}) {
    SCOPED_TRACE(dialog->objectName().toStdString());
    dialog->show();
    // Access keys and keyboard focus work only in the active window, so each dialog is activated
    // in turn and hidden before the next.
    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
    testsupport::AccessibleSweep sweep;
    // Each row gives a window, a box in it and the name expected for that box. Both dialogs are
    // swept with the same table.
    sweep.Window(dialog->objectName(), dialog,
                 {{"frmLockFile", "txtPassword", "Password"},
                  {"frmLockFile", "txtConfirmPassword", "Confirm password"},
                  {"frmPassword", "txtPassword", "Password"}});
    EXPECT_TRUE(sweep.wrong.isEmpty()) << sweep.wrong.join('\n').toStdString();
    const QStringList faults = testsupport::AccessKeyFaults(dialog);
    EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
    dialog->hide();
  }
  // Without a name, findChild gives the first label it meets, so this relies on the password's
  // caption coming before the others in the dialog.
  EXPECT_EQ(lock.findChild<QLabel *>()->buddy(), lock.txtPassword);
  lock.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&lock));
  // Start in the other box, so that finding the focus in the confirmation below proves the key
  // moved it.
  lock.txtPassword->setFocus();
  // The confirmation's caption's letter takes the keyboard to its box.
  for (QLabel *label : lock.findChildren<QLabel *>())
    if (label->buddy() == lock.txtConfirmPassword)
      QTest::keyClick(&lock, accesskeys::KeyOf(label->text()).toLatin1(), Qt::AltModifier);
  EXPECT_EQ(QApplication::focusWidget(), lock.txtConfirmPassword);
}

TEST_F(LocksTest, RunLockGuardsTestModeAndShowsWithoutAnEditLock) {
  const auto editor = open(lockedFile("runonly.obs", false, true, "KEY"));
  // Without an edit lock the document opens for editing with no password, though it has a run
  // lock.
  EXPECT_TRUE(editor->UserValidated());
  EXPECT_TRUE(editor->chkLock[1]->isChecked());
  // Enabled although the edit lock is off, so that the owner can still clear a run lock that
  // stands alone.
  EXPECT_TRUE(editor->chkLock[1]->isEnabled());
  EXPECT_FALSE(editor->chkLock[0]->isChecked());

  // Commands one by one: wrong password, then Cancel, runs nothing.
  editor->SelectNode(editor->Node("MOVE.4"));
  host.runEntries = {"nope"};
  editor->cmdButton_Click(8);
  EXPECT_TRUE(host.tests.isEmpty());
  EXPECT_FALSE(editor->TestMode());
  host.runEntries = {"key"};
  editor->cmdButton_Click(8);
  EXPECT_EQ(host.tests, QStringList({"MOVE.4"}));
  editor->cmdButton_Click(8);

  // Clearing the run lock asks the owner's password.
  host.runEntries = {};
  click(editor->chkLock[1]);
  // As the click unticks the box before the editor asks, a refused password must put the tick
  // back.
  EXPECT_TRUE(editor->chkLock[1]->isChecked());
  EXPECT_EQ(editor->oCmdFields->FileInfo().RunLock, 1);
  host.runEntries = {"KEY"};
  click(editor->chkLock[1]);
  EXPECT_FALSE(editor->chkLock[1]->isChecked());
  // With neither lock left the document is as at first: the run box is disabled and the password
  // gone.
  EXPECT_FALSE(editor->chkLock[1]->isEnabled());
  EXPECT_EQ(editor->oCmdFields->FileInfo().RunLock, 0);
  EXPECT_TRUE(editor->Password.IsEmpty());
  EXPECT_TRUE(editor->Changed());
}

TEST_F(LocksTest, SaveAsOfAReadOnlyDocumentWritesAnUnlockedCopy) {
  const QString path = lockedFile("locked.obs", true, true, "KEY");
  const QByteArray original = testsupport::ReadFile(path);
  // Set before opening, because the edit lock's password is asked for while the file opens.
  host.passwordAccepted = false;
  const auto editor = open(path);
  ASSERT_FALSE(editor->UserValidated());

  // Plain Save does nothing.
  EXPECT_FALSE(editor->SaveFile(false));
  EXPECT_EQ(testsupport::ReadFile(path), original);

  const QString copy = testsupport::DataDir() + "/copy.obs";
  Dialogs().QueueFileName(copy);
  ASSERT_TRUE(editor->SaveFile(true));
  CmdFields check;
  // A fresh CmdFields looks at the files themselves, so the result does not depend on the editor's
  // own state.
  EXPECT_FALSE(check.CheckEditLock(copy));
  EXPECT_TRUE(check.CheckEditLock(path));
  EXPECT_EQ(testsupport::ReadFile(path), original);
  EXPECT_TRUE(editor->chkLock[0]->isEnabled());
  EXPECT_FALSE(editor->chkLock[0]->isChecked());
  EXPECT_FALSE(editor->chkLock[1]->isEnabled());
  EXPECT_TRUE(editor->txtDescription->isEnabled());
  // The flag stays false even though the copy is unlocked and its description can be edited, so it
  // does not by itself tell whether the fields are enabled.
  EXPECT_FALSE(editor->UserValidated());
  EXPECT_EQ(editor->windowTitle(), "copy.obs");
}

TEST_F(LocksTest, SaveAsOntoAnotherLockedFileLeavesBothFilesAlone) {
  const QString other = lockedFile("other.obs", true, false, "KEY");
  const QByteArray otherBytes = testsupport::ReadFile(other);
  const QString mine = testsupport::CopyFixture("editor/tree.obs", "mine.obs");
  const QByteArray mineBytes = testsupport::ReadFile(mine);
  const auto editor = open(mine);
  // Gives the document an unsaved edit, which the refused save must neither write nor forget.
  editor->Toolbox_ButtonClick("MOVE", "Move");
  Dialogs().QueueFileName(other);
  EXPECT_FALSE(editor->SaveFile(true));
  ASSERT_FALSE(Dialogs().Questions().isEmpty());
  EXPECT_TRUE(
      Dialogs().Questions().last().prompt.startsWith("The file that you have selected has an active edit lock."));
  EXPECT_EQ(testsupport::ReadFile(other), otherBytes);
  EXPECT_EQ(testsupport::ReadFile(mine), mineBytes);
  EXPECT_TRUE(editor->Changed());
  EXPECT_EQ(editor->windowTitle(), "mine.obs");

  // A locked file saved under its own name by its validated owner keeps its lock.
  host.passwordAccepted = true;
  // A second editor, opened with the password accepted, while the first still holds its unsaved
  // edit.
  const auto owner = open(other);
  owner->Toolbox_ButtonClick("MOVE", "Move");
  EXPECT_TRUE(owner->SaveFile(false));
  CmdFields check;
  EXPECT_TRUE(check.CheckEditLock(other));
}

TEST_F(LocksTest, AFailedSaveSaysWhyAndKeepsTheEdits) {
  const auto editor = open(testsupport::CopyFixture("editor/tree.obs"));
  editor->Toolbox_ButtonClick("MOVE", "Move");
  // A folder that cannot be written into (a file stands in its place).
  const QString blocker = testsupport::WriteFile(testsupport::DataDir() + "/blocker", "x");
  // A path that leads through an ordinary file fails for every user, whereas a write-protected
  // folder may still let an administrator in.
  Dialogs().QueueFileName(blocker + "/saved.obs");
  EXPECT_FALSE(editor->SaveFile(true));
  ASSERT_FALSE(Dialogs().Questions().isEmpty());
  EXPECT_EQ(Dialogs().Questions().last().kind, ScriptedDialogs::Question::Message);
  EXPECT_FALSE(Dialogs().Questions().last().prompt.isEmpty());
  EXPECT_TRUE(editor->Changed());
  EXPECT_EQ(editor->PanelText("Status"), "Changed ");
  // The new name may be taken over only after a successful write; otherwise the next plain Save
  // would go to the wrong place.
  EXPECT_EQ(editor->windowTitle(), "tree.obs");
  EXPECT_EQ(editor->oCmdFields->FileInfo().Filename, "tree.obs");

  // The close question's Yes keeps the window when the save fails.
  QFile::remove(editor->oCmdFields->FileInfo().FullPath());
  // Changed only after the original has been removed by its full path. A plain Save now has to
  // write below the blocking file and fails without asking for a name.
  editor->oCmdFields->FileInfo().Path = blocker;
  Dialogs().Clear();
  Dialogs().QueueMsgBoxResult(msgbox::Yes);
  // True means that the close is refused, so the window stays open with its edits.
  EXPECT_TRUE(editor->Form_Unload());
  EXPECT_TRUE(editor->Changed());
  // The records must still be there: the document may not be emptied before the save has
  // succeeded.
  EXPECT_GT(editor->oCmdFields->Count(), 0);
}

} // namespace
