#pragma once
// The seam between the main window and the sequence editor windows.
//
// The main window never names the editor class. It asks the parts it was
// made with (shellparts.h) for each new editor window; a main window made
// without them opens none.
//
// An editor window is a QWidget that also implements IEditorWindow. The main
// window puts it into a child window of its document area, registers it in
// its window list (Tag, Window menu), and keeps the toolbox's Parent pointed
// at the editor in front; every menu item, toolbar button and the
// add-command box of the main window that acts on "the active editor" calls
// the members below on that editor. The editor's own closing (the "Save
// changes ?" question) happens in its closeEvent: ignoring the event keeps
// the window open and the main window then stays open too.

#include <QString>
#include <memory>

class CmdFields;
class QWidget;

class IEditorWindow {
public:
  virtual ~IEditorWindow();

  // The window itself (the widget that implements this interface).
  virtual QWidget *EditorWidget() = 0;

  // Loads a sequence: a file name and folder to read, an empty file name to
  // ask with the Open dialog, or the text of message 426 ("<New>") to start
  // an empty sequence. An editor that reads or saves a named file calls
  // frmMain::BuildMRU(folder, file name). False when the file could not be
  // read: the editor has told the user why and its window is not kept.
  virtual bool GetSequenceFile(const QString &sFilename, const QString &sPath) = 0;

  // The document has changes not yet saved.
  virtual bool Changed() const = 0;
  // A run or test of this sequence is in progress.
  virtual bool Executing() const { return false; }
  // Work that lets window messages through holds the editor's document (a
  // read, a save, a validation pass): the editor cannot close until it ends.
  virtual bool Working() const { return false; }
  // Holds the editor while the main window opens a file in it; released
  // when the returned token goes.
  virtual std::shared_ptr<void> HoldWhileOpening() { return nullptr; }
  // The main window closes once the editor's work has ended: the editor
  // says so.
  virtual void WaitToClose() {}
  // What the editor's close waits for, as the user is told.
  virtual QString WaitingText() const { return {}; }
  // The edit lock is passed or absent (Save All skips the others).
  virtual bool UserValidated() const { return true; }

  // File > Save (false) and File > Save As (true).
  virtual void SaveFile(bool bSaveAs) = 0;
  // Edit > Delete: the selected command.
  virtual void DeleteNode() {}
  // Edit > Cut / Copy into the command clipboard, Edit > Paste from it.
  virtual void EditCut() {}
  virtual void EditCopy() {}
  virtual void EditPaste(CmdFields &oClipboard) {}
  // A command chosen in the toolbox, the add-command box or the pop-up menu:
  // the template key and the button's tool tip.
  virtual void Toolbox_ButtonClick(const QString &sKey, const QString &sToolTip) {}
  // The application became active again, or the main window was resized:
  // the editor lays itself out again.
  virtual void DoActivate() {}
  // Another editor comes to the front: this one lets go of what it shares
  // with the others (the command pane's frame).
  virtual void DoDeactivate() {}
  // The toolbox was rebuilt.
  virtual void ResetEditor() {}
  // Applies edits still pending in the command pane (its "Set" button),
  // before a run or a validation.
  virtual void ApplyPendingEdits() {}
  // The document shown, for print preview, validation and runs.
  virtual std::shared_ptr<CmdFields> oCmdFields() { return nullptr; }
  // The keys of the document's global values separated by "|".
  virtual QString GlobalValueList() const { return {}; }
  // The help context of what the editor shows (its command's), 0 for none.
  virtual qint32 HelpContextID() const { return 0; }
  // The plug-in module of that command: its page when it has no context.
  virtual QString HelpModule() const { return {}; }
  // Where F6 takes the focus inside the editor: its command tree, and the
  // page of the command shown beside it (nullptr while none is shown).
  virtual QWidget *CommandTree() const { return nullptr; }
  virtual QWidget *CommandPage() const { return nullptr; }
};

// The editor that a widget is, or nullptr.
IEditorWindow *AsEditorWindow(QWidget *widget);
