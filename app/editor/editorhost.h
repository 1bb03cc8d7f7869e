#pragma once
// What a sequence editor window needs of the main window. The shell
// implements it; tests fake it.

#include <QIcon>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <memory>

class CmdFields;
class ICmds;
class QTreeWidget;
class frmSequenceEditor;

class IEditorHost {
public:
  virtual ~IEditorHost() = default;
  // The driver (never null: a bare ICmds stands in for a missing one).
  virtual std::shared_ptr<ICmds> OrbelleCmds() = 0;
  // The command clipboard document.
  virtual CmdFields &Clipboard() = 0;
  // The editor the toolbox and the add-command box work for.
  virtual frmSequenceEditor *ToolboxParent() const = 0;
  virtual void SetToolboxParent(frmSequenceEditor *editor) = 0;
  // Picture of a command template ("ASPIRATE") or of its invalid look
  // ("ASPIRATEINVALID") from the toolbox's image list.
  virtual QIcon CommandImage(const QString &imageKey) = 0;
  // The file goes to the top of the recent-files list.
  virtual void BuildMRU(const QString &path, const QString &filename) = 0;
  // The main window's current-file panel names the editor's new caption.
  virtual void ShowCurrentFile(const QString &caption) = 0;
  // The editor leaves the window list.
  virtual void RemoveLoadedForm(int tag) = 0;
  virtual void ShowPipettorName() = 0;
  // The main window's Edit menu items, acting on the active editor.
  virtual void EditCopy() = 0;
  virtual void EditCut() = 0;
  virtual void EditPaste() = 0;
  // The Edit pop-up menu at a screen position, its command items cut down
  // to the given template keys (and "(None)" when `none`); opened from the
  // keyboard, it starts at its first item.
  virtual void ShowEditPopup(const QStringList &commandKeys, bool none, const QPoint &globalPos, bool byKey) = 0;
  // Asks the password of an edit-locked file (the editor's Password); true
  // when the right one was given.
  virtual bool AskEditPassword(frmSequenceEditor &editor) = 0;
  // Runs the shown command of the editor alone on the instrument (test
  // mode); EndTest closes what the test opened.
  virtual void TestCommand(frmSequenceEditor &editor, const QString &key) = 0;
  virtual void EndTest(frmSequenceEditor &editor) = 0;
  // Shows the help topic of a command form.
  virtual void ShowHelp(qint32 helpContextId) = 0;
  // The same for a command of the plug-in module named: its page is found by
  // the module when the context has none.
  virtual void ShowCommandHelp(qint32 helpContextId, const QString &module) { ShowHelp(helpContextId); }

  // The clipboard window's tree, rebuilt after every cut or copy; null while
  // the host has none.
  virtual QTreeWidget *ClipboardTree() { return nullptr; }
  // Asks a new lock password (frmLockFile) and, on OK, writes it into the
  // editor's Password.
  virtual void AskLockPassword(frmSequenceEditor &editor) {}
  // Asks the run-lock password of the editor's document (frmPassword with
  // the run-lock text); true when the right one was given.
  virtual bool AskRunPassword(frmSequenceEditor &editor) { return false; }
};
