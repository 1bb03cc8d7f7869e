#pragma once
// The main window: a multiple-document frame in which every sequence editor,
// the clipboard window and the host windows open, with the menus, the
// toolbar and its add-command box, the status panels, the command toolbox,
// the Window menu and the recent-files list.
//
// Seams for the parts of the program built elsewhere:
// - Editor windows are opened only through LoadSequenceEditor(), which asks
//   the parts the main window was made with (shellparts.h) for the editor;
//   every action on "the active editor" goes to ActiveEditor(), the editor
//   the toolbox works for.
// - Print preview, printer set-up, options, add-ins, Run > Start and
//   Run > Validate File go to the same parts; the windows they open call
//   RegisterWindow() to be listed in the Window menu and are unregistered
//   when they are destroyed.
// - The validation listing writes to ListingWindow(); the editors' cut and
//   copy rebuild ClipBoard().tvwList and then call ShowClipboardState().
// - The editor's context menu is mnuEditpopup (its Add sub-menu is rebuilt
//   with the toolbox).

#include "form1.h"
#include "formlist.h"
#include "frmclipboard.h"
#include "frmtoolbox.h"
#include "helpviewer.h"
#include "programdriver.h"

#include <QHash>
#include <QMainWindow>
#include <QMap>
#include <QMdiSubWindow>
#include <QPointer>
#include <functional>
#include <memory>

class CmdFields;
class Form1;
class ICmds;
class IEditorWindow;
class IShellParts;
class QComboBox;
class QLineEdit;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QToolBar;
class StatusPanel;
class frmClipBoard;
class frmToolBox;
class frmWatermark;

class frmMain final : public QMainWindow {
  Q_OBJECT
public:
  // debugMode: the command line was exactly "TEST". parts: the editor
  // windows and the windows of the other parts' menu items (none: no editor
  // opens and those items do nothing); they outlive the main window.
  // driver: where the program holds its instrument driver (none: the main
  // window holds it itself); it outlives the main window.
  explicit frmMain(bool debugMode, IShellParts *parts = nullptr, ProgramDriver *driver = nullptr,
                   QWidget *parent = nullptr);
  ~frmMain() override;

  // --- Program-wide objects ---
  // The instrument driver; null when none could be created.
  const std::shared_ptr<ICmds> &oCmds() const { return driver_->Cmds(); }
  void setDriver(std::shared_ptr<ICmds> driver) { driver_->Set(std::move(driver)); }
  // The command clipboard, created by start-up, kept until exit.
  const std::shared_ptr<CmdFields> &oClipboard() const { return oClipboard_; }
  void setClipboard(std::shared_ptr<CmdFields> clipboard) { oClipboard_ = std::move(clipboard); }
  HelpViewer &oHelp() { return oHelp_; }

  // The password dialog of the run lock reads and writes these.
  bool UserValidated = false;
  QString Password;

  // --- Windows inside the main window ---
  FormList &formList() { return *formList_; }
  QMdiArea *mdiArea() const { return mdiArea_; }
  // Opens a new editor window: a file and its folder, "" to ask with the
  // Open dialog, or "<New>" for an empty sequence.
  void LoadSequenceEditor(const QString &sFilename, const QString &sPath);
  // Opens the sequence file at path in a new editor when the file exists.
  void OpenSequenceFile(const QString &path);
  // Brings the editor that has the file at path open to the front; false
  // when no editor has it open.
  bool ShowOpenFile(const QString &path);
  // Puts a window into the document area and the window list; returns its key.
  QString RegisterWindow(QWidget *window);
  // Puts the frame of a window of the document area at the next place of a
  // cascade that covers no title bar of the other windows shown (the top
  // left of an empty area), as every window that opens is placed.
  void PlaceOpenedWindow(QWidget *window);
  // True when a Window-menu entry carries the caption (any letter case).
  bool IsWindowListed(const QString &caption) const;
  // The program was asked to close while work held an editor (a file being
  // read or saved, a validation pass): it closes once that work ends.
  bool QuitWaiting() const { return quitWaiting_; }
  // Closes the program now when the close waited and no work holds an
  // editor any longer.
  void ResumeQuit();
  // A close of the program came while work was under way and is made when
  // the work ends: the status bar says so, naming what an editor's work
  // finishes.
  void QuitAfterWork();
  // The close that waited for work is made now, unless a file handed over
  // since ended the quit.
  void CloseAfterWork();
  // A later start hands a file over. Taken (true) unless the program is
  // closing already: a file taken ends a quit that waits or asks, and keeps
  // the program open until HandOverOpened.
  bool TakeHandOver();
  // A file taken has been opened (or said why not).
  void HandOverOpened();
  // A file runs or a command is tested on the instrument: the program
  // stays open.
  bool RunUnderWay() const;
  // Says in the status bar why a run keeps the program open.
  void TellRunKeepsOpen();
  // The desktop session ends (logout, shutdown): the program closes as File
  // > Exit closes it, asking about unsaved changes when the desktop lets it
  // ask. True when it may end now; false keeps the session (and the
  // program) going: a run is under way, work holds a file (the program then
  // closes when that work ends), the user kept a file, or a file has
  // unsaved changes and no question may be asked.
  bool EndSession(bool mayAsk);
  // Gives the focus back to the editor registered under sTag.
  void ActiveFormChange(const QString &sTag);
  // The editor the toolbox works for, or nullptr.
  IEditorWindow *ActiveEditor() const;
  // The Window-menu entry of a key (nullptr when none).
  // The entry's text is numbered ("&1 Sequence1.obs"); its data is the
  // window's caption.
  QAction *WindowListEntry(const QString &key) const;
  frmClipBoard &ClipBoard();
  Form1 &ListingWindow();

  // --- Recent files ---
  // Puts sPath/sFilename at the top of the list, or only rebuilds the menu
  // (both empty); writes the list back to Orbelle.ini.
  void BuildMRU(const QString &sPath, const QString &sFilename);
  QStringList RecentFiles() const;

  // --- Toolbar, toolbox and status bar ---
  void BuildCommandCombo(bool bClear);
  void ShowPipettorName();
  void ShowClipboardState();
  void BuildAddInsMenu();
  // Loads the toolbox (once) and returns it.
  frmToolBox &LoadToolBox();
  frmToolBox *ToolBox() const { return toolbox_; }
  // Rebuilds the toolbox with icons of iSize and places it as it is docked.
  void DockToolbox(int iSize);
  // A status panel ("OpenFiles", "ClipboardActive", "AutoCorrect",
  // "CurrentFile"): the text gets one trailing blank.
  void SetPanel(const QString &key, const QString &text, const QPixmap &picture = QPixmap());
  // The "CurrentFile" panel names an editor's caption.
  void ShowCurrentFile(const QString &caption);
  StatusPanel *Panel(const QString &key) const { return panels_.value(key); }
  // A menu item by its control name ("mnuFileSave", "mnuAddInOption_3",
  // "mnuFileMRU_1", "mnuEditpopupCommand_100", ...).
  QAction *Menu(const QString &name) const { return actions_.value(name); }
  QMenu *mnuEditpopup() const { return mnuEditpopup_; }
  // A toolbar button by key ("_02" .. "_25").
  QAction *ToolbarButton(const QString &key) const { return buttons_.value(key); }
  QToolBar *tbrToolbar() const { return tbrToolbar_; }
  QComboBox *cboAddCommand() const { return cboAddCommand_; }
  QLineEdit *txtPipettor() const { return txtPipettor_; }
  frmWatermark *Watermark() const { return watermark_; }

public slots:
  void mnuFileNew_Click();
  void mnuFileOpen_Click();
  void mnuFileSave_Click();
  void mnuFileSaveAS_Click();
  void mnuFileSaveAll_Click();
  void mnuFilePrint_Click();
  void mnuFilePrintSetUp_Click();
  void mnuFileExit_Click();
  void mnuFileMRU_Click(int index);
  void mnuEditCut_Click();
  void mnuEditCopy_Click();
  void mnuEditPaste_Click();
  void mnuEditDelete_Click();
  void mnuEditViewClipboard_Click();
  void mnuEditpopupCommand_Click(int index);
  void mnuViewToolboxText_Click();
  void mnuViewSmall_Click();
  void mnuViewLarge_Click();
  void mnuViewToolbar_Click();
  void mnuViewStatusbar_Click();
  void mnuViewToolbox_Click();
  // Shows the toolbox again, also after the user closed it.
  void ShowToolbox();
  // F6 (forward) and Shift+F6: the focus to the next of the panes the user
  // works in: the toolbox, the active editor's command tree, the page of its
  // command, and the toolbar's add-command box.
  void MovePaneFocus(bool forward);
  void mnuRunValidateFile_Click();
  void mnuRunStart_Click();
  void mnuToolsOptions_Click();
  void mnuAddInOption_Click(int index);
  void mnuWindowTileHorizontal_Click();
  void mnuWindowTileVertical_Click();
  void mnuWindowCascade_Click();
  void mnuWindowArrange_Click();
  void mnuWindowList_Click(const QString &key);
  void mnuHelpContents_Click();
  void mnuHelpSearch_Click();
  void mnuHelpAbout_Click();
  void HelpForMainWindow();
  // Shows the help page of a context number (0 contents, -2 search), or
  // says in the status bar that there is none.
  void ShowHelp(int context);
  void ShowModuleHelp(int context, const QString &module);
  // The help context F1 opens: the active editor's command, else the main window's.
  int ActiveHelpContext() const;
  QString ActiveHelpModule() const;
  bool EditorHasFocus() const;
  void RemoveLoadedForm(const QString &key);

protected:
  void closeEvent(QCloseEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void createMenus();
  void createToolbar();
  void createStatusBar();
  void SetupToolbar();
  QAction *addItem(QMenu *menu, const QString &name, int message, const QString &designed);
  void addCommandChosen(int index);
  void CutOrCopy(bool cut);
  void setEditItemsEnabled(bool enabled);
  void setDocumentItemsEnabled(bool enabled);
  void setClipboardItemsEnabled(bool enabled);
  void AddWindowMenuItem(const LoadedForm &lf);
  void NumberWindowEntries();
  void FormList_Unload();
  // After a window has left the document area, the window the user had in
  // front most recently (of those shown) is the one in front, and the
  // editor last in front the current file.
  void BringBackFront();
  void ShowOpenFiles();
  void subWindowActivated(QMdiSubWindow *window);
  // Gives the keyboard to a window of the document area that comes to the
  // front: an editor's tree (where Down goes on to the next command), else
  // the window's own control that had it, else its first named control.
  void FocusWindow(QWidget *form);
  QMdiSubWindow *SubWindowOf(QWidget *form) const;
  QMdiSubWindow *addChild(QWidget *form);
  std::vector<QMdiSubWindow *> visibleSubWindows() const;
  // Places the windows that are shown and not minimised by an arrangement.
  void Tile(std::vector<QRect> (*arrangement)(const std::vector<QSize> &, const QRect &));
  void TearDown();
  // The quit closes every editor, each asking about its unsaved changes;
  // false when one stays (the user kept it).
  bool closeEditors();
  // Then every other window of the document area, through its own close;
  // false when one stays.
  bool closeOtherWindows();
  // A file handed over keeps the program: the quit asked ends, and the
  // status says so.
  void stayForHandOver();
  IEditorWindow *NewEditorWindow();
  // A window that opens takes the next place of a cascade from the top left
  // of the document area that covers no title bar of the windows open
  // (shrunk to fit from there).
  void placeOpened(QMdiSubWindow *sub);
  // Back to the origin the windows' places are reckoned from.
  void scrollToOrigin();
  // How far each cascaded window lies right of and below the one before.
  int cascadeStep() const;
  // The size below which an arrangement shrinks no window while the area
  // allows.
  QSize leastArranged() const;
  // The area Tile and Cascade arrange the windows in.
  QRect arrangedArea() const;

  bool debugMode_ = false;
  IShellParts *parts_ = nullptr;
  bool exitRequested_ = false;
  bool closing_ = false;
  bool quitWaiting_ = false;
  bool quitByExit_ = false;
  // A close that came during work is made when the work ends.
  bool quitAfterWork_ = false;
  // Files later starts handed over that have not opened yet.
  int handOversDue_ = 0;
  // What the status bar says of a quit that waits for work; a quit the user
  // then cancels takes it back.
  QString quitWaitingText_;
  // The windows are being closed for the program's close: the clipboard
  // window closes for good then.
  bool quitting_ = false;
  bool addCommandGuard_ = false;
  std::unique_ptr<ProgramDriver> ownDriver_;
  ProgramDriver *driver_ = nullptr;
  std::shared_ptr<CmdFields> oClipboard_;
  HelpViewer oHelp_;
  FormList *formList_ = nullptr;
  QMdiArea *mdiArea_ = nullptr;
  QToolBar *tbrToolbar_ = nullptr;
  QComboBox *cboAddCommand_ = nullptr;
  QLineEdit *txtPipettor_ = nullptr;
  QMenu *mnuEditpopup_ = nullptr;
  QMenu *mnuEditPopupAdd_ = nullptr;
  QMenu *mnuWindow_ = nullptr;
  QMenu *mnuFile_ = nullptr;
  QMenu *mnuAddIn_ = nullptr;
  QAction *mnuFileExitAction_ = nullptr;
  QAction *mnuWindowListSeparator_ = nullptr;
  QMap<qint64, QAction *> windowEntries_;
  QHash<QWidget *, QMdiSubWindow *> subOf_;
  QHash<QString, QAction *> actions_;
  QHash<QString, QAction *> buttons_;
  QHash<QString, StatusPanel *> panels_;
  QPointer<frmToolBox> toolbox_;
  QPointer<frmClipBoard> clipboard_;
  QPointer<Form1> listing_;
  frmWatermark *watermark_ = nullptr;
};
