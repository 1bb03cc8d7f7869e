#pragma once
// What the validation pass, its windows and the run chain need of the windows
// around them. The sequence editor, the main window and the run window
// implement these; tests implement them with small doubles.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <memory>

class CmdFields;

// The fingerprint of everything a validation pass depended on: the document,
// the sequence files it calls and Pellion.ini. Equal fingerprints mean the
// run list a pass builds now would be checked exactly as the last one was.
struct ValidationStamp {
  QByteArray document;
  QByteArray settings;
  // Called sequence files (full path) with the hash of their content.
  QList<QPair<QString, QByteArray>> files;
  bool operator==(const ValidationStamp &) const = default;
  bool isEmpty() const { return document.isEmpty(); }
};

// What the editor keeps of its last full validation pass.
struct ValidationRecord {
  ValidationStamp stamp;
  bool valid = false;
  // The run list that pass built (the short path builds a new one).
  std::weak_ptr<CmdFields> runList;
};

// The sequence editor whose document is validated and run.
class IValidationEditor {
public:
  virtual ~IValidationEditor() = default;
  virtual CmdFields &Document() = 0;
  // The run list built by the last validation pass.
  virtual std::shared_ptr<CmdFields> RunCmdFields() const = 0;
  virtual void setRunCmdFields(std::shared_ptr<CmdFields> runList) = 0;
  virtual QString GlobalValueList() const = 0;
  // Checked and found valid, for as long as the run list it holds is the one
  // that pass built and what the pass checked is unchanged.
  virtual bool FileValid() const = 0;
  virtual bool HasScriptCmd() const = 0;
  // -1 unchecked, 0 valid, 1 invalid.
  virtual void UpdateFileValidation(qint16 state) = 0;
  // The editor refreshes itself after the document was changed by program.
  virtual void setChanged(bool changed) = 0;
  // Applies edits still pending in the command pane.
  virtual void ApplyPendingEdits() = 0;
  // Selects the root "MAINSEQUENCE.1".
  virtual void SelectRoot() = 0;
  // Selects and shows the command of this document.
  virtual void ShowNode(const QString &key) = 0;
  // Opens the command `key` of the sequence file `path` (a procedure called
  // from another file), with `note` over its faults in the error box. False
  // when it cannot.
  virtual bool ShowNodeInFile(const QString &path, const QString &key, const QString &note) = 0;

  // Holds the editor while its document is validated and its run list
  // built (both let window messages through): nothing closes it until the
  // returned token goes.
  virtual std::shared_ptr<void> HoldForValidation() { return nullptr; }
  // A close of the editor waits for the work: the chain starts nothing new
  // for it (no run, no window of results).
  virtual bool CloseWaiting() const { return false; }

  // A full pass found command `key` of this document failing where the run
  // reaches it (a place the tree's own check may not see: a later pass of a
  // loop, a line the instrument would refuse): the tree shows it so.
  virtual void MarkInvalid(const QString &key, const QString &failText) {
    (void)key;
    (void)failText;
  }
  // Kept for the validation pass: what the last full pass depended on.
  virtual ValidationRecord LastValidation() const { return record_; }
  virtual void setLastValidation(const ValidationRecord &record) { record_ = record; }

private:
  ValidationRecord record_;
};

// The main window's side of the chain, as the validation and global-value
// windows continue it.
class IRunChain {
public:
  virtual ~IRunChain() = default;
  virtual bool DoValidate() const = 0;
  virtual bool DoRun() const = 0;
  virtual void ValidateFile() = 0;
  virtual void StartRun() = 0;
  // The same for the file a window of the chain belongs to, whichever
  // editor is in front.
  virtual void ValidateFileOf(IValidationEditor &editor) {
    (void)editor;
    ValidateFile();
  }
  virtual void StartRunOf(IValidationEditor &editor) {
    (void)editor;
    StartRun();
  }
  // DoValidate and DoRun False: the chain stops.
  virtual void StopChain() = 0;
};

// The run window as the chain hands it a run list.
class IRunHost {
public:
  virtual ~IRunHost() = default;
  // The next Start in the run window runs without validating again.
  virtual void setSkipPreValidate(bool skip) = 0;
  virtual void setRunCmdFields(std::shared_ptr<CmdFields> runList) = 0;
  // The editor whose run list the window runs: its Start runs that file,
  // whichever editor is current when it is pressed.
  virtual void setRunEditor(IValidationEditor &editor) { (void)editor; }
  virtual void ClearStatus() = 0;
  // Shows the window in front.
  virtual void ShowHost() = 0;
};

// The window that asks for a run-lock password calls back here.
class IRunLockParent {
public:
  virtual ~IRunLockParent() = default;
  // True (and the user counts as validated) when the typed password opens the lock.
  virtual bool TryPassword(const QString &typed) = 0;
};

// The main window as the chain needs it.
class IRunChainHost {
public:
  virtual ~IRunChainHost() = default;
  // The editor the toolbox serves; nullptr when none is open.
  virtual IValidationEditor *ActiveEditor() = 0;
  // The open editor of this document, in front or not; nullptr once it has
  // been closed.
  virtual IValidationEditor *EditorOf(const CmdFields *document) {
    IValidationEditor *active = ActiveEditor();
    return active && document && &active->Document() == document ? active : nullptr;
  }
  // Shows the run-lock password dialog modally; it calls TryPassword for
  // each password typed and returns when it closes.
  virtual void AskRunLockPassword(IRunLockParent &parent) = 0;
  // Closes an open run window and opens it afresh, not yet shown.
  virtual IRunHost *OpenRunHost() = 0;
  // Gives the focus back to the editor.
  virtual void ActivateEditor(IValidationEditor *editor) { (void)editor; }
};
