/*
 * Keeps three things in step: the two lock boxes (0 for edit, 1 for run), the editor's Password
 * and the lock fields in the document's FileInfo. A click runs from chkLock_Click into SetLock,
 * which asks for a password through the host when none is held and writes the outcome to FileInfo.
 * ShowFileLocks goes the other way, from the file to the boxes, and its password question decides
 * userValidated_. Code that sets a box itself raises busy_ first, because chkLock_Click ignores
 * clicks while it is set.
 */
#include "editorlocks.h"

#include "cmdfields.h"
#include "cmdtemplates.h"
#include "editorhost.h"
#include "editorkeys.h"
#include "editorstrings.h"
#include "frmsequenceeditor.h"
#include "icmd.h"
#include "icmdform.h"
#include "icmds.h"
#include "treequiet.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace editorkeys;

// A run lock stored without a password cannot be asked for, so it counts as open.
bool EditorLocks::RunUnlocked() {
  const ::FileInfo &info = editor_.oCmdFields->FileInfo();
  if (info.RunLock == 0 || info.Password.IsEmpty())
    return true;
  return editor_.host_.AskRunPassword(editor_);
}

// Does not raise busy_ itself; the caller must, or the boxes being set could pass for clicks of
// the user.
void EditorLocks::applyLockBoxes(bool edit, bool run) {
  editor_.chkLock[0]->setChecked(edit);
  editor_.chkLock[1]->setChecked(run);
}

void EditorLocks::chkLock_Click(int Index) {
  if (editor_.busy_)
    return;
  if (Index == 0) {
    SetLock(0, 1);
    if (editor_.chkLock[0]->isChecked()) {
      editor_.chkLock[1]->setEnabled(true);
    } else {
      // Lifting the edit lock lifts the run lock too. With both set, the SetLock call above writes
      // EditLock 0 but keeps the password, as the run box is still ticked; the second call finds
      // both boxes clear, empties the password and writes RunLock 0.
      const bool runWasSet = editor_.chkLock[1]->isChecked();
      editor_.busy_ = true;
      editor_.chkLock[1]->setChecked(false);
      editor_.busy_ = false;
      editor_.chkLock[1]->setEnabled(false);
      if (runWasSet)
        SetLock(1, 0);
    }
    return;
  }
  // A run lock without an edit lock is cleared only by its owner.
  if (!editor_.chkLock[1]->isChecked() && !editor_.chkLock[0]->isChecked() &&
      editor_.oCmdFields->FileInfo().RunLock != 0 && !editor_.Password.IsEmpty() &&
      !editor_.host_.AskRunPassword(editor_)) {
    // The password was not given, so the tick returns and FileInfo stays untouched.
    editor_.busy_ = true;
    editor_.chkLock[1]->setChecked(true);
    editor_.busy_ = false;
    return;
  }
  SetLock(1, 0);
  if (!editor_.chkLock[0]->isChecked() && !editor_.chkLock[1]->isChecked())
    editor_.chkLock[1]->setEnabled(false);
}

void EditorLocks::SetLock(int thisIndex, int otherIndex) {
  ::FileInfo &info = editor_.oCmdFields->FileInfo();
  // The old values are kept to tell a real change from a cancelled one, which must not mark the
  // document as changed.
  const LockPassword oldPassword = info.Password;
  const qint16 oldEdit = info.EditLock;
  const qint16 oldRun = info.RunLock;
  editor_.busy_ = true;
  if (editor_.chkLock[thisIndex]->isChecked() && editor_.Password.IsEmpty())
    editor_.chkLock[thisIndex]->setChecked(AskLockPassword() == 1);
  if (!editor_.chkLock[0]->isChecked() && !editor_.chkLock[1]->isChecked())
    editor_.Password.Clear();
  // No password means no lock: a cancelled question clears both boxes, not only the one clicked.
  if (editor_.Password.IsEmpty()) {
    editor_.chkLock[thisIndex]->setChecked(false);
    editor_.chkLock[otherIndex]->setChecked(false);
  }
  editor_.busy_ = false;
  info.Password = editor_.Password;
  info.EditLock = editor_.chkLock[0]->isChecked() ? 1 : 0;
  info.RunLock = editor_.chkLock[1]->isChecked() ? 1 : 0;
  // A lock set or lifted is a change that must reach the file.
  if (!(info.Password == oldPassword) || info.EditLock != oldEdit || info.RunLock != oldRun)
    editor_.oCmdFields->Changed = true;
  editor_.ShowChangedStatus();
}

int EditorLocks::AskLockPassword() {
  editor_.host_.AskLockPassword(editor_);
  return editor_.Password.IsEmpty() ? 0 : 1;
}

void EditorLocks::ShowFileLocks() {
  const ::FileInfo &info = editor_.oCmdFields->FileInfo();
  // A run lock without an edit lock (written by other programs) still
  // shows, and its box stays enabled so that it can be cleared. The boxes
  // show the file's locks: they set none.
  const bool wasBusy = editor_.busy_;
  editor_.busy_ = true;
  applyLockBoxes(info.EditLock != 0, info.RunLock != 0);
  editor_.busy_ = wasBusy;
  editor_.chkLock[1]->setEnabled(editor_.chkLock[0]->isChecked() || editor_.chkLock[1]->isChecked());
  // The question depends on the editor's Password, which must be filled before this call; when it
  // is empty, the document opens as validated.
  if (editor_.chkLock[0]->isChecked() && !editor_.Password.IsEmpty()) {
    // Stays false while the question is open and after a wrong or cancelled answer, which blocks
    // cutting, pasting and deleting.
    editor_.userValidated_ = false;
    if (editor_.host_.AskEditPassword(editor_))
      editor_.userValidated_ = true;
  } else {
    editor_.userValidated_ = true;
  }
}

void EditorLocks::ShowReadOnly() {
  editor_.SetPanel(QStringLiteral("Status"), editorstrings::Load(417), QStringLiteral("Locked"));
  editor_.cmdButton(6)->setEnabled(false);
  editor_.cmdButton(7)->setEnabled(false);
  editor_.chkLock[0]->setEnabled(false);
  editor_.chkLock[1]->setEnabled(false);
  // Read-only instead of disabled, so the text can still be selected and copied.
  editor_.txtDescription->setReadOnly(true);
  editor_.txtDescription->setBackgroundRole(QPalette::Button);
  editor_.lblTitle->setEnabled(false);
}

void EditorLocks::ShowUnlocked() {
  editor_.busy_ = true;
  applyLockBoxes(false, false);
  editor_.chkLock[0]->setEnabled(true);
  // The run box waits for an edit lock; chkLock_Click enables it once one is set.
  editor_.chkLock[1]->setEnabled(false);
  editor_.txtDescription->setEnabled(true);
  editor_.txtDescription->setReadOnly(false);
  editor_.txtDescription->setBackgroundRole(QPalette::Base);
  editor_.lblTitle->setEnabled(true);
  editor_.picTitles->setEnabled(true);
  editor_.busy_ = false;
}
