#pragma once
// The edit and run locks of a sequence in its editor: the two lock boxes,
// the password they ask for (through the editor's host, which shows the lock
// dialogs), and the run lock's question before commands are tested.

class frmSequenceEditor;

class EditorLocks final {
public:
  explicit EditorLocks(frmSequenceEditor &editor) : editor_(editor) {}

  void chkLock_Click(int Index);
  // True when the document has no run lock, or its password was given.
  bool RunUnlocked();
  void applyLockBoxes(bool edit, bool run);
  // The lock boxes of a document just read, and the edit lock's password
  // (the editor is read-only until it is given).
  void ShowFileLocks();
  // The title strip and buttons of a document opened read-only.
  void ShowReadOnly();
  // The title strip of an editor whose read-only document became an unlocked
  // copy: editable again, no lock set.
  void ShowUnlocked();

private:
  void SetLock(int thisIndex, int otherIndex);
  int AskLockPassword();

  frmSequenceEditor &editor_;
};
