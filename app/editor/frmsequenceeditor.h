#pragma once
// The sequence editor window: one per open sequence file, a child window of
// the main window. It shows its document as a tree of commands and, beside
// the tree, the editing frame of the selected command's plug-in.
//
// Plug-in frames are shared: each command template has one form with one
// frame. The editor that shows a command re-parents the frame into its pane;
// an inactive editor keeps only a picture of its pane. The main window calls
// DoActivate / DoDeactivate when it brings an editor to the front or away.
//
// The window holds the controls and the document and composes the parts
// that act on them, each in a file of its own: the tree (editortree.h), the
// command pane (commandpane.h), the editing operations (editoroperations.h),
// drag and drop (editordragdrop.h), the locks (editorlocks.h) and the file
// (editorfile.h). The members below are what the rest of the program and
// the plug-ins call; they hand the work to the part it belongs to.

#include "hostinterfaces.h"
#include "passwordcodec.h"

#include <QHash>
#include <QIcon>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <array>
#include <memory>
#include <optional>
#include <vector>

class CmdFields;
class CmdTemplates;
class CommandPane;
class EditorDragDrop;
class EditorFile;
class EditorLocks;
class EditorOperations;
class EditorTree;
class Fields;
class ICmd;
class ICmdForm;
class ICmds;
class IEditorHost;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollBar;
class QStatusBar;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
namespace sequencefile {
class FileProgress;
}

class frmSequenceEditor final : public QWidget, public ISequenceEditorHost, public IHostWindow {
  Q_OBJECT
public:
  explicit frmSequenceEditor(IEditorHost &host, QWidget *parent = nullptr);
  ~frmSequenceEditor() override;

  // ---- public members -------------------------------------------------
  LockPassword Password;
  std::shared_ptr<CmdFields> oCmdFields;
  std::shared_ptr<CmdFields> oRunCmdFields;
  bool mbHasScriptCmd = false;

  void DoDeactivate();
  void DoActivate();
  // Check marks of every node from the document.
  void ResetEditor();
  // Shows command sKey in the pane; with bClearCmd the shown command is
  // taken down first and the selected node's command is shown (its key
  // goes back into sKey).
  void DrawCmd(QString &sKey, bool bClearCmd);
  // Adds a command of template sKey at the selected node.
  void Toolbox_ButtonClick(const QString &sKey, const QString &sText);
  // The window is about to close; true to keep it open.
  bool Form_Unload();
  // Fills this new window with a file (an empty name asks for one; the
  // "<New>" name, or a cancelled dialog, starts a new sequence). False when
  // the file cannot be read: the user has been told why and the window
  // must not be shown.
  bool GetSequenceFile(QString &sFilename, QString &sPath);
  bool GetSequenceFile(const QString &filename = QString());
  void SelectNode(QTreeWidgetItem *Node);
  void ChangeNodeCheckDown(QTreeWidgetItem *oParentNode, bool bChecked);
  void ChangeNodeCheckUp(QTreeWidgetItem *oChildNode);
  void ValidateFields(bool bForceCheck = false);
  void ShowNode(const QString &sKey);
  // Shows command sKey with `note` over its own faults in the error box:
  // what a file that calls this one meets there in its run, which this
  // file checked on its own cannot see. The note stays with the command
  // until the command is changed or another note takes its place.
  void ShowNodeWithNote(const QString &sKey, const QString &note);
  void cmdButton_Click(int Index);
  bool Executing() const { return executing_; }
  // While a run of the document executes, the editor changes nothing in it:
  // its tree, page, Set and Undo, title and locks are disabled, and adding,
  // pasting, dropping, cutting and deleting do nothing.
  void setExecuting(bool bNewValue);

  // ---- work on the document ---------------------------------------------
  // Work that lets window messages through while it reads, saves or checks
  // this editor's document (a file read, a save, a validation pass with the
  // run list it builds, a command tested on the instrument) holds the
  // editor for as long as it lasts: the
  // returned token. Nothing closes the editor while one is held; a close
  // asked for meanwhile is made when the last work ends (workEnded).
  enum class Work { Loading, Saving, Validating, Testing };
  std::shared_ptr<void> HoldWork(Work work);
  bool Working() const { return !works_.empty(); }
  // A close waits for the work: the editor says so in its status bar, and
  // the work starts nothing new for it (no run, no window of results).
  void WaitToClose();
  bool CloseWaiting() const { return closeWaiting_; }
  // Only says that the editor closes when its work ends (the main window
  // closes it then).
  void ShowWaitingToClose();
  // The text that tells the user what the close waits for (work that holds
  // nothing, such as a paste, when none holds the editor).
  QString WaitingText() const;
  bool UserValidated() const { return userValidated_; }
  void setUserValidated(bool bNewValue) { userValidated_ = bNewValue; }
  void UpdateFileValidation(int iValid);
  bool FileValid() const { return fileValid_; }
  std::shared_ptr<ICmds> OrbelleCmds() const;
  QString GlobalValueList() const;
  // The help context of the command shown in the pane, 0 when none is.
  qint32 ShownHelpContextID() const;
  // The plug-in module of the command shown, "" when none is.
  QString ShownHelpModule() const;
  bool HasScriptCmd() const { return mbHasScriptCmd; }
  // Writes the document to its file (Save As with bLoadDialogue, or for a
  // new sequence); true when it was written.
  bool SaveFile(bool bLoadDialogue = false);

  // Adds the nodes of every record of a document to a tree that holds its
  // roots already, in document order (the clipboard window uses it too).
  void AddAllNodes(QTreeWidget &tree, CmdFields &document);
  // Carries the validation registers down the ticked commands in the order
  // they run, validating each.
  void RegisterNodes();
  // A command a full validation found failing where the run reaches it:
  // its record and node show it, until the next edit checks the tree again.
  void MarkInvalid(const QString &key, const QString &failText);
  // Tells the user, once, about records the reader could not keep.
  void ShowReaderWarnings(const QStringList &warnings);

  // ---- cut, copy, paste, delete ------------------------------------------
  // Cut of the current command with everything below it (into the drag
  // buffer while a drag is under way, else into the command clipboard).
  void EditCut();
  // Copy of the current command with everything below it into the command
  // clipboard; the document does not change.
  void EditCopy();
  // Adds a copy of the buffer's commands at oNode (the current node when
  // null) under new keys; true when something was pasted.
  bool EditPaste(CmdFields &oClipboard, QTreeWidgetItem *oNode = nullptr);
  // Removes a command (the selected one when sDeleteNode is empty) with
  // everything below it; roots are only emptied.
  void DeleteNode(const QString &sDeleteNode = QString(), bool bDeleteChildrenOnly = false,
                  bool bSkipExternalCheck = false);

  // ---- drag and drop inside the tree --------------------------------------
  // The drag start rule at the node under the pointer; true when a drag of
  // the current node begins.
  bool BeginDrag(QTreeWidgetItem *over);
  // The drop rule over a node (null: over no node); sets the drag icon.
  void tvwList_DragOver(QTreeWidgetItem *target);
  // The drop: moves the dragged command to the drop node. Always ends the
  // drag.
  void tvwList_DragDrop();
  // Ends the drag state wherever the drag ended.
  void EndDrag();
  bool Dragging() const;
  QString DragIcon() const;
  // A drop of another editor's dragged command: a copy of it is pasted here;
  // the other document does not change.
  bool DropFromEditor(frmSequenceEditor &source, QTreeWidgetItem *target);

  // ---- locks ---------------------------------------------------------------
  void chkLock_Click(int Index);
  // True when the document has no run lock, or its password was given.
  bool RunUnlocked();

  // Resets the instrument outside any run: opens the port, resets (sCmd is
  // the driver's axis argument) and closes the port again.
  void ResetDevice(const QString &sCmd);

  // ISequenceEditorHost
  void TestCmd() override;
  void LoadExternalFile() override;
  std::shared_ptr<::CmdTemplates> CmdTemplates() override;
  // IHostWindow (Changed Let stores and redraws the shown command)
  bool Changed() const override;
  void setChanged(bool vNewValue) override;
  void SetStatusText(const QString &text) override;

signals:
  // The last work holding the editor has ended.
  void workEnded();

public:
  // ---- controls (names are contracts) ------------------------------------
  QTreeWidget *tvwList = nullptr;
  QWidget *picSeparatorBar = nullptr;
  QWidget *picFrame = nullptr;
  QWidget *picCmd = nullptr;
  QLabel *picBuffer = nullptr;
  QScrollBar *vsbScroll = nullptr;
  QWidget *picHsbScroll = nullptr;
  QScrollBar *hsbScroll = nullptr;
  QWidget *picTitles = nullptr;
  std::array<QCheckBox *, 2> chkLock{};
  QLineEdit *txtDescription = nullptr;
  QLabel *lblPipettor = nullptr;
  QLabel *lblTitle = nullptr; // lblField(5)
  QPlainTextEdit *txtErrors = nullptr;
  QWidget *picButtons = nullptr;
  QPushButton *cmdButton(int index) const;
  QStatusBar *sbStatusBar = nullptr;
  QTimer *Timer1 = nullptr;

  // ---- read-outs --------------------------------------------------------
  QString PaneKey() const { return cmdTag_; }
  QString CurrentKey() const;
  bool TestMode() const { return testMode_; }
  QTreeWidgetItem *Node(const QString &key) const { return nodes_.value(key); }
  // Text and picture key of a status panel ("Status", "CmdKey" ...).
  QString PanelText(const QString &key) const;
  QString PanelPicture(const QString &key) const;
  // Image key of a node ("ASPIRATE" or "ASPIRATEINVALID").
  static QString NodeImageKey(const QTreeWidgetItem *node);
  static QString NodeKey(const QTreeWidgetItem *node);
  // True for a node whose command's plug-in is not installed.
  static bool NodeNotInstalled(const QTreeWidgetItem *node);
  // Where a new editor goes in a client area of the given size.
  static QRect PlaceInClientArea(const QSize &client);

  // The command page shown in the pane, or nullptr: where F6 takes the
  // focus after the tree.
  QWidget *ShownPage() const;

  // Lays out every control (window resize, separator release, error box).
  void SizeControls();
  // The size a command page takes in the pane.
  QSize PageSize() const;

protected:
  void resizeEvent(QResizeEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  friend class CommandPane;
  friend class EditorDragDrop;
  friend class EditorFile;
  friend class EditorLocks;
  friend class EditorOperations;
  friend class EditorTree;
  class SeparatorBar;

  void buildControls();
  void placeControls();
  void buildTitles();
  void buildTree();
  void buildCommandArea();
  void buildButtons();
  void buildStatusBar();
  // Puts the shown page's fields in the Tab order where they stand on the
  // screen: after the tree, before the reasons and the pane's buttons.
  void orderTabs();
  void applyLanguage();
  void ShowCommandsValidity();
  void ShowChangedStatus();
  void SetPanel(const QString &key, const QString &text, const QString &picture = QString());
  std::shared_ptr<ICmd> templateOf(const QString &key) const;
  void onKeyDown(int key, Qt::KeyboardModifiers modifiers);
  void onKeyUp(int key, Qt::KeyboardModifiers modifiers);
  void onEditKeyUp(int key, Qt::KeyboardModifiers shift);
  // Shows the command the tree highlights when that is not the one shown
  // (the highlight moved by a key or a click), as Up and Down do.
  void followCurrentItem();
  bool treeMouseEvent(QEvent *event);
  void onMousePress(const QPoint &pos);
  void onMouseRelease(Qt::MouseButton button, const QPoint &pos);
  // The Edit pop-up menu for node at pos (in the tree's viewport).
  void showEditPopup(QTreeWidgetItem *node, const QPoint &pos, bool byKey);
  bool treeMenuByKey(QEvent *event);
  void onDescriptionEdited(const QString &text);
  void onTimer();
  void ScrollCmd();
  void separatorDragged(int x);
  void separatorReleased();
  void focusTree();

  IEditorHost &host_;
  std::shared_ptr<ICmds> cmds_;
  // The parts, made first and gone last.
  std::unique_ptr<EditorTree> tree_;
  std::unique_ptr<CommandPane> pane_;
  std::unique_ptr<EditorOperations> ops_;
  std::unique_ptr<EditorDragDrop> drag_;
  std::unique_ptr<EditorLocks> locks_;
  std::unique_ptr<EditorFile> file_;
  QHash<QString, QTreeWidgetItem *> nodes_;
  QHash<QString, QLabel *> panels_;
  QHash<QString, QString> panelPictures_;
  QHash<int, QPushButton *> buttons_;
  std::shared_ptr<ICmdForm> shownForm_;
  QTreeWidgetItem *current_ = nullptr;
  QString cmdTag_;
  // The command a note of ShowNodeWithNote stands over, and the note.
  QString noteKey_;
  QString note_;
  bool testMode_ = false;
  bool executing_ = false;
  bool fileValid_ = false;
  bool closingWithoutSaving_ = false;
  bool busy_ = false;
  std::vector<Work> works_;
  bool closeWaiting_ = false;
  // What the run switched off, to give back when it ends.
  struct RunLock {
    bool titles = true;
    bool page = true;
    bool set = true;
    bool undo = true;
    bool test = true;
  };
  std::optional<RunLock> runLock_;
  bool userValidated_ = false;
  bool collapsing_ = false;
  int quiet_ = 0;          // tree changes made by the program raise no events
  int pendingEditKey_ = 0; // C, X or V pressed with Ctrl, not yet acted on
};

// Copies what the screen shows of a widget into a picture label.
void CaptureWindowImage(QWidget *source, QLabel *destination, int sourceX, int sourceY, int destX, int destY);
