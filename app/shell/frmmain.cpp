#include "frmmain.h"

#include "addcommandbox.h"
#include "addins.h"
#include "appdata.h"
#include "cmdfields.h"
#include "cmdtemplates.h"
#include "conversions.h"
#include "dialogs.h"
#include "fileinfo.h"
#include "focusreturn.h"
#include "form1.h"
#include "frmabout.h"
#include "frmclipboard.h"
#include "frmtoolbox.h"
#include "frmwatermark.h"
#include "helpcontexts.h"
#include "iaddin.h"
#include "icmds.h"
#include "ieditorwindow.h"
#include "inihelper.h"
#include "keyboardaccess.h"
#include "mnemonics.h"
#include "pipettor.h"
#include "recentdocuments.h"
#include "recentfiles.h"
#include "shellicons.h"
#include "shellparts.h"
#include "shellstrings.h"
#include "statuspanel.h"
#include "textstart.h"
#include "titlebarwidth.h"
#include "twips.h"
#include "waiting.h"
#include "windowlayout.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPointer>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QSessionManager>
#include <QShortcut>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include <utility>

namespace {

constexpr int kMainHelpContext = helpcontext::MainWindow;
const QString kGeneral = QStringLiteral("General");

QString OrbelleIni() { return AppDataFile(QStringLiteral("Orbelle.ini")); }

// Items that need an open window: enabled when an editor opens, disabled
// when the last window closes.
const char *const kDocumentMenus[] = {"mnuFileSave",   "mnuFileSaveAS",      "mnuFileSaveAll",     "mnuFilePrint",
                                      "mnuEditCut",    "mnuEditPopupCut",    "mnuEditCopy",        "mnuEditPopupCopy",
                                      "mnuEditDelete", "mnuEditPopupDelete", "mnuRunValidateFile", "mnuRunStart"};
const char *const kDocumentButtons[] = {"_23", "_08", "_02", "_03", "_05", "_21", "_12", "_13"};
// Items that follow the clipboard.
const char *const kClipboardMenus[] = {"mnuEditPaste", "mnuEditPopupPaste", "mnuEditViewClipboard"};
const char *const kClipboardButtons[] = {"_04", "_11"};
// Items disabled while a cut, copy or paste runs.
const char *const kEditButtons[] = {"_02", "_03", "_05", "_04", "_11"};
const char *const kEditMenus[] = {"mnuEditPaste",    "mnuEditPopupPaste", "mnuEditViewClipboard",
                                  "mnuEditPopupCut", "mnuEditPopupCopy",  "mnuEditPopupDelete",
                                  "mnuEditCopy",     "mnuEditCut",        "mnuEditDelete"};

// A window that holds its size (the host windows) cannot be resized by its
// border; an arrangement gives it a size itself (it shows its page in what
// it gets, scrolling where the page is larger). Its size hint is the size it
// asks for, its minimum size hint the least that keeps its buttons in reach.
bool HoldsSize(const QWidget *window) {
  return window && window->minimumSize() == window->maximumSize() && !window->minimumSize().isEmpty();
}

// A child window's frame as the arrangements see it: its size, the least it
// can be given and the most it may take.
windowlayout::CascadeWindow Arrangeable(const QMdiSubWindow *sub) {
  const QWidget *window = sub->widget();
  // No window is given less than shows its whole title.
  const QSize title(TitleBarWidth(*sub), 0);
  if (!HoldsSize(window))
    return {sub->size(), sub->minimumSizeHint().expandedTo(sub->minimumSize()).expandedTo(title), sub->maximumSize()};
  const QMargins margins = sub->contentsMargins();
  const QSize wanted = window->sizeHint().isValid() ? window->sizeHint() : window->size();
  const QSize least = window->minimumSizeHint().isValid() ? window->minimumSizeHint() : wanted;
  const QSize size = wanted.grownBy(margins);
  return {size, least.boundedTo(wanted).grownBy(margins).expandedTo(title).boundedTo(size), size};
}

// Puts a child window's frame where an arrangement placed it; a window that
// holds its size is given the frame's inside.
void Arrange(QMdiSubWindow *sub, const QRect &rect) {
  sub->setGeometry(rect);
  if (QWidget *window = sub->widget(); HoldsSize(window))
    window->setFixedSize(rect.size().shrunkBy(sub->contentsMargins()));
}

} // namespace

frmMain::frmMain(bool debugMode, IShellParts *parts, ProgramDriver *driver, QWidget *parent)
    : QMainWindow(parent), debugMode_(debugMode), parts_(parts),
      ownDriver_(driver ? nullptr : std::make_unique<ProgramDriver>()), driver_(driver ? driver : ownDriver_.get()) {
  setObjectName(QStringLiteral("frmMain"));
  setWindowTitle(debugMode_ ? QStringLiteral("Orbelle (DEBUG MODE)") : QStringLiteral("Orbelle"));
  setWindowIcon(QIcon(shellicons::Icon(QStringLiteral("ORBELLE"), 32)));
  setDockOptions(QMainWindow::AnimatedDocks);
  Dialogs::SetParentWindow(this);

  mdiArea_ = new QMdiArea(this);
  mdiArea_->setObjectName(QStringLiteral("mdiArea"));
  mdiArea_->setBackground(Qt::white);
  // A window larger than the document area (the options of a small screen)
  // can be scrolled to each of its edges.
  mdiArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  mdiArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setCentralWidget(mdiArea_);
  mdiArea_->viewport()->installEventFilter(this);
  // A window that closes or hides gives the front to the window that was
  // in front before it, not to the one created after it.
  mdiArea_->setActivationOrder(QMdiArea::ActivationHistoryOrder);
  connect(mdiArea_, &QMdiArea::subWindowActivated, this, &frmMain::subWindowActivated);

  formList_ = new FormList(this);
  connect(formList_, &FormList::Unload, this, &frmMain::FormList_Unload);

  createMenus();
  createToolbar();
  createStatusBar();
  SetupToolbar();
  // Enter presses the focused button in every window of the program.
  keyboardaccess::InstallButtonKeys();
  // Tab enters a group of option buttons on its chosen one.
  keyboardaccess::InstallOptionGroups();
  // A dialog that closes gives the keyboard back to where it took it from.
  focusreturn::Install();
  // Logging out must not end the program under a run or a file's work, nor
  // lose unsaved changes.
  connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager &manager) {
    const bool mayAsk = manager.allowsInteraction();
    const bool ends = EndSession(mayAsk);
    if (mayAsk)
      manager.release();
    if (!ends)
      manager.cancel();
  });
  // F6 and Shift+F6 reach every pane, also from a floating toolbox; a
  // modal window in front keeps them.
  for (const bool forward : {true, false}) {
    auto *pane = new QShortcut(forward ? QKeySequence(Qt::Key_F6) : QKeySequence(Qt::SHIFT | Qt::Key_F6), this);
    pane->setContext(Qt::ApplicationShortcut);
    connect(pane, &QShortcut::activated, this, [this, forward] { MovePaneFocus(forward); });
  }
  BuildMRU(QString(), QString());
  ShowOpenFiles();
  SetPanel(QStringLiteral("AutoCorrect"), shell::LoadLanguageString(403));

  setDocumentItemsEnabled(false);
  setClipboardItemsEnabled(false);
  actions_.value(QStringLiteral("mnuFilePrintSetUp"))->setEnabled(false);

  // The watermark lies in the document area, behind every window opened later.
  watermark_ = new frmWatermark(mdiArea_->viewport());
  watermark_->show();

  // Coming back to the program lets the active editor lay itself out again.
  // A list or menu of the program's own that opens can take the keyboard
  // from its window (without a window manager the program then counts as
  // left and entered again): that is no coming back, and drawing the command
  // again there would refill the open list and drop the page's edits.
  if (!debugMode_)
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this, leftForPopup = false](Qt::ApplicationState state) mutable {
              const bool popup = QApplication::activePopupWidget() != nullptr;
              if (state != Qt::ApplicationActive) {
                leftForPopup = popup;
                return;
              }
              const bool ownPopup = leftForPopup || popup;
              leftForPopup = false;
              if (ownPopup)
                return;
              if (IEditorWindow *editor = ActiveEditor())
                editor->DoActivate();
            });
  resize(1024, 720);
}

frmMain::~frmMain() {
  // Windows still open must not call back into a half-destroyed frame.
  for (const LoadedForm &entry : *formList_)
    if (entry.Form)
      disconnect(entry.Form, nullptr, this, nullptr);
  disconnect(formList_, nullptr, this, nullptr);
  // A frame destroyed without being closed still lets the templates go
  // before the driver.
  if (!closing_)
    TearDown();
}

// ---------------------------------------------------------------- menus

QAction *frmMain::addItem(QMenu *menu, const QString &name, int message, const QString &designed) {
  auto *action = menu->addAction(message ? shell::Caption(message, designed) : designed);
  action->setObjectName(name);
  actions_.insert(name, action);
  return action;
}

void frmMain::createMenus() {
  auto menu = [this](const QString &name, int message, const QString &designed) {
    QMenu *m = menuBar()->addMenu(shell::Caption(message, designed));
    m->setObjectName(name);
    m->menuAction()->setObjectName(name);
    actions_.insert(name, m->menuAction());
    return m;
  };
  auto separator = [this](QMenu *m, const QString &name) {
    QAction *s = m->addSeparator();
    s->setObjectName(name);
    actions_.insert(name, s);
    return s;
  };

  mnuFile_ = menu(QStringLiteral("mnuFile"), 110, QStringLiteral("&File"));
  addItem(mnuFile_, QStringLiteral("mnuFileNew"), 117, QStringLiteral("&New Sequence File"))
      ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
  addItem(mnuFile_, QStringLiteral("mnuFileOpen"), 118, QStringLiteral("&Open Sequence File"))
      ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
  separator(mnuFile_, QStringLiteral("mnuFileLine1"));
  addItem(mnuFile_, QStringLiteral("mnuFileSave"), 119, QStringLiteral("&Save"))
      ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
  addItem(mnuFile_, QStringLiteral("mnuFileSaveAS"), 120, QStringLiteral("Save &As"));
  addItem(mnuFile_, QStringLiteral("mnuFileSaveAll"), 121, QStringLiteral("Save A&ll Open Files"));
  separator(mnuFile_, QStringLiteral("mnuFileLine4"));
  addItem(mnuFile_, QStringLiteral("mnuFilePrint"), 123, QStringLiteral("&Print Preview"))
      ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
  addItem(mnuFile_, QStringLiteral("mnuFilePrintSetUp"), 124, QStringLiteral("&Print Setup"));
  separator(mnuFile_, QStringLiteral("mnuFileLine2"));
  mnuFileExitAction_ = addItem(mnuFile_, QStringLiteral("mnuFileExit"), 125, QStringLiteral("E&xit"));
  separator(mnuFile_, QStringLiteral("mnuFileMRU_0"))->setVisible(false);
  for (int i = 1; i <= recentfiles::kMaxFiles; ++i) {
    QAction *entry = addItem(mnuFile_, QStringLiteral("mnuFileMRU_%1").arg(i), 0, QString());
    entry->setVisible(false);
    connect(entry, &QAction::triggered, this, [this, i] { mnuFileMRU_Click(i); });
  }

  QMenu *edit = menu(QStringLiteral("mnuEdit"), 111, QStringLiteral("&Edit"));
  addItem(edit, QStringLiteral("mnuEditCut"), 126, QStringLiteral("&Cut"));
  addItem(edit, QStringLiteral("mnuEditCopy"), 127, QStringLiteral("Cop&y"));
  addItem(edit, QStringLiteral("mnuEditPaste"), 128, QStringLiteral("&Paste"));
  addItem(edit, QStringLiteral("mnuEditDelete"), 129, QStringLiteral("&Delete"));
  separator(edit, QStringLiteral("mnuEditLine1"));
  addItem(edit, QStringLiteral("mnuEditViewClipboard"), 130, QStringLiteral("&View Clipboard"));

  QMenu *view = menu(QStringLiteral("mnuView"), 112, QStringLiteral("&View"));
  addItem(view, QStringLiteral("mnuViewToolboxText"), 145, QStringLiteral("Toolbox &Text"))->setCheckable(true);
  QMenu *icons = view->addMenu(shell::Caption(146, QStringLiteral("Toolbox &icon size")));
  icons->menuAction()->setObjectName(QStringLiteral("mnuViewIcons"));
  actions_.insert(QStringLiteral("mnuViewIcons"), icons->menuAction());
  addItem(icons, QStringLiteral("mnuViewSmall"), 147, QStringLiteral("&Small"))->setCheckable(true);
  addItem(icons, QStringLiteral("mnuViewLarge"), 148, QStringLiteral("&Large"))->setCheckable(true);
  separator(view, QStringLiteral("mnuViewLine1"));
  // Brings back a toolbox the user closed; its access key is moved off the
  // "T" of Toolbox Text.
  QAction *toolbox = addItem(view, QStringLiteral("mnuViewToolbox"), 133, QStringLiteral("&Toolbox"));
  toolbox->setText(mnemonics::Unique({actions_.value(QStringLiteral("mnuViewToolboxText"))->text(),
                                      icons->menuAction()->text(), toolbox->text()})
                       .last());
  toolbox->setCheckable(true);
  toolbox->setChecked(true);
  QAction *toolbar = addItem(view, QStringLiteral("mnuViewToolbar"), 131, QStringLiteral("Tool&bar"));
  toolbar->setCheckable(true);
  toolbar->setChecked(true);
  QAction *statusbar = addItem(view, QStringLiteral("mnuViewStatusbar"), 132, QStringLiteral("&Statusbar"));
  statusbar->setCheckable(true);
  statusbar->setChecked(true);

  QMenu *run = menu(QStringLiteral("mnuRun"), 113, QStringLiteral("&Run"));
  addItem(run, QStringLiteral("mnuRunValidateFile"), 134, QStringLiteral("&Validate File"));
  addItem(run, QStringLiteral("mnuRunStart"), 135, QStringLiteral("&Start"))
      ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));

  QMenu *tools = menu(QStringLiteral("mnuTools"), 114, QStringLiteral("&Tools"));
  addItem(tools, QStringLiteral("mnuToolsOptions"), 136, QStringLiteral("&Options"));

  mnuAddIn_ = menu(QStringLiteral("mnuAddIn"), 144, QStringLiteral("Add-Ins"));
  mnuAddIn_->menuAction()->setVisible(false);
  for (int i = 1; i <= 10; ++i) {
    QAction *entry = addItem(mnuAddIn_, QStringLiteral("mnuAddInOption_%1").arg(i), 0, QStringLiteral("Option"));
    entry->setVisible(i == 1);
    connect(entry, &QAction::triggered, this, [this, i] { mnuAddInOption_Click(i); });
  }

  mnuWindow_ = menu(QStringLiteral("mnuWindow"), 115, QStringLiteral("&Window"));
  addItem(mnuWindow_, QStringLiteral("mnuWindowTileHorizontal"), 137, QStringLiteral("Tile &Horizontally"));
  addItem(mnuWindow_, QStringLiteral("mnuWindowTileVertical"), 138, QStringLiteral("Tile &Vertically"));
  addItem(mnuWindow_, QStringLiteral("mnuWindowCascade"), 139, QStringLiteral("&Cascade"));
  addItem(mnuWindow_, QStringLiteral("mnuWindowArrange"), 140, QStringLiteral("&Arrange Icons"));
  mnuWindowListSeparator_ = separator(mnuWindow_, QStringLiteral("mnuWindowList_0"));
  mnuWindowListSeparator_->setVisible(false);

  QMenu *help = menu(QStringLiteral("mnuHelp"), 116, QStringLiteral("&Help"));
  addItem(help, QStringLiteral("mnuHelpContents"), 141, QStringLiteral("&Contents"));
  addItem(help, QStringLiteral("mnuHelpSearch"), 142, QStringLiteral("&Search"));
  separator(help, QStringLiteral("mnuHelpLine1"));
  addItem(help, QStringLiteral("mnuHelpAbout"), 143, QStringLiteral("&About"));

  // Every menu of the bar opens with Alt and a letter of its own (the
  // Add-Ins menu's caption comes without one).
  const QList<QAction *> bar = menuBar()->actions();
  QStringList titles;
  for (const QAction *title : bar)
    titles << title->text();
  titles = mnemonics::Unique(titles);
  for (qsizetype i = 0; i < bar.size(); ++i)
    bar.at(i)->setText(titles.at(i));

  // The editor's context menu: not on the bar.
  mnuEditpopup_ = new QMenu(this);
  mnuEditpopup_->setObjectName(QStringLiteral("mnuEditpopup"));
  mnuEditPopupAdd_ = mnuEditpopup_->addMenu(QStringLiteral("&Add"));
  mnuEditPopupAdd_->menuAction()->setObjectName(QStringLiteral("mnuEditPopupAdd"));
  actions_.insert(QStringLiteral("mnuEditPopupAdd"), mnuEditPopupAdd_->menuAction());
  addItem(mnuEditPopupAdd_, QStringLiteral("mnuEditpopupCommand_0"), 0, QStringLiteral("command"));
  addItem(mnuEditpopup_, QStringLiteral("mnuEditPopupDelete"), 129, QStringLiteral("&Delete"));
  separator(mnuEditpopup_, QStringLiteral("mnuEditPopupLine"));
  addItem(mnuEditpopup_, QStringLiteral("mnuEditPopupCut"), 126, QStringLiteral("&Cut"));
  addItem(mnuEditpopup_, QStringLiteral("mnuEditPopupCopy"), 127, QStringLiteral("Cop&y"));
  addItem(mnuEditpopup_, QStringLiteral("mnuEditPopupPaste"), 128, QStringLiteral("&Paste"));

  const std::pair<const char *, void (frmMain::*)()> handlers[] = {
      {"mnuFileNew", &frmMain::mnuFileNew_Click},
      {"mnuFileOpen", &frmMain::mnuFileOpen_Click},
      {"mnuFileSave", &frmMain::mnuFileSave_Click},
      {"mnuFileSaveAS", &frmMain::mnuFileSaveAS_Click},
      {"mnuFileSaveAll", &frmMain::mnuFileSaveAll_Click},
      {"mnuFilePrint", &frmMain::mnuFilePrint_Click},
      {"mnuFilePrintSetUp", &frmMain::mnuFilePrintSetUp_Click},
      {"mnuFileExit", &frmMain::mnuFileExit_Click},
      {"mnuEditCut", &frmMain::mnuEditCut_Click},
      {"mnuEditCopy", &frmMain::mnuEditCopy_Click},
      {"mnuEditPaste", &frmMain::mnuEditPaste_Click},
      {"mnuEditDelete", &frmMain::mnuEditDelete_Click},
      {"mnuEditViewClipboard", &frmMain::mnuEditViewClipboard_Click},
      {"mnuEditPopupCut", &frmMain::mnuEditCut_Click},
      {"mnuEditPopupCopy", &frmMain::mnuEditCopy_Click},
      {"mnuEditPopupPaste", &frmMain::mnuEditPaste_Click},
      {"mnuEditPopupDelete", &frmMain::mnuEditDelete_Click},
      {"mnuViewToolboxText", &frmMain::mnuViewToolboxText_Click},
      {"mnuViewSmall", &frmMain::mnuViewSmall_Click},
      {"mnuViewLarge", &frmMain::mnuViewLarge_Click},
      {"mnuViewToolbar", &frmMain::mnuViewToolbar_Click},
      {"mnuViewToolbox", &frmMain::mnuViewToolbox_Click},
      {"mnuViewStatusbar", &frmMain::mnuViewStatusbar_Click},
      {"mnuRunValidateFile", &frmMain::mnuRunValidateFile_Click},
      {"mnuRunStart", &frmMain::mnuRunStart_Click},
      {"mnuToolsOptions", &frmMain::mnuToolsOptions_Click},
      {"mnuWindowTileHorizontal", &frmMain::mnuWindowTileHorizontal_Click},
      {"mnuWindowTileVertical", &frmMain::mnuWindowTileVertical_Click},
      {"mnuWindowCascade", &frmMain::mnuWindowCascade_Click},
      {"mnuWindowArrange", &frmMain::mnuWindowArrange_Click},
      {"mnuHelpContents", &frmMain::mnuHelpContents_Click},
      {"mnuHelpSearch", &frmMain::mnuHelpSearch_Click},
      {"mnuHelpAbout", &frmMain::mnuHelpAbout_Click},
  };
  for (const auto &[name, handler] : handlers)
    connect(actions_.value(QLatin1String(name)), &QAction::triggered, this, handler);
}

// ---------------------------------------------------------------- toolbar

void frmMain::createToolbar() {
  tbrToolbar_ = addToolBar(QStringLiteral("Toolbar"));
  tbrToolbar_->setObjectName(QStringLiteral("tbrToolbar"));
  tbrToolbar_->setMovable(false);
  tbrToolbar_->setIconSize(QSize(16, 16));

  cboAddCommand_ = new AddCommandBox(this);
  cboAddCommand_->setObjectName(QStringLiteral("cboAddCommand"));
  cboAddCommand_->setMinimumContentsLength(18);
  cboAddCommand_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  auto *box = static_cast<AddCommandBox *>(cboAddCommand_);
  connect(box, &AddCommandBox::popupAboutToShow, this, [this] { BuildCommandCombo(false); });
  connect(box, &AddCommandBox::popupHidden, this, [this] {
    // Closing the list without a choice returns the box to its rest state.
    QTimer::singleShot(0, this, [this] {
      if (cboAddCommand_->count() != 1)
        BuildCommandCombo(true);
    });
  });
  connect(cboAddCommand_, &QComboBox::activated, this, &frmMain::addCommandChosen);

  txtPipettor_ = new QLineEdit(this);
  txtPipettor_->setObjectName(QStringLiteral("txtPipettor"));
  txtPipettor_->setReadOnly(true);
  txtPipettor_->setFixedWidth(300);
  textstart::Keep(txtPipettor_);

  // The buttons in their order; "" is a separator.
  const char *const keys[] = {"",    "_09", "_07", "",    "_23", "_08", "",    "_02", "_03", "_04", "_11", "", "_05",
                              "_14", "_10", "",    "_21", "",    "_12", "_13", "",    "_19", "",    "_22", "", "_25"};
  for (const char *raw : keys) {
    const QString key = QLatin1String(raw);
    if (key.isEmpty()) {
      tbrToolbar_->addSeparator();
      continue;
    }
    QAction *button = nullptr;
    if (key == QLatin1String("_14"))
      button = tbrToolbar_->addWidget(cboAddCommand_);
    else if (key == QLatin1String("_25"))
      button = tbrToolbar_->addWidget(txtPipettor_);
    else
      button = tbrToolbar_->addAction(QString());
    button->setObjectName(key);
    buttons_.insert(key, button);
  }

  const std::pair<const char *, void (frmMain::*)()> handlers[] = {
      {"_09", &frmMain::mnuFileNew_Click},         {"_07", &frmMain::mnuFileOpen_Click},
      {"_23", &frmMain::mnuFileSave_Click},        {"_08", &frmMain::mnuFileSaveAll_Click},
      {"_02", &frmMain::mnuEditCut_Click},         {"_03", &frmMain::mnuEditCopy_Click},
      {"_04", &frmMain::mnuEditPaste_Click},       {"_11", &frmMain::mnuEditViewClipboard_Click},
      {"_05", &frmMain::mnuEditDelete_Click},      {"_21", &frmMain::mnuFilePrint_Click},
      {"_12", &frmMain::mnuRunValidateFile_Click}, {"_13", &frmMain::mnuRunStart_Click},
      {"_19", &frmMain::mnuToolsOptions_Click},    {"_22", &frmMain::HelpForMainWindow},
  };
  for (const auto &[key, handler] : handlers)
    connect(buttons_.value(QLatin1String(key)), &QAction::triggered, this, handler);
  // Brings back a toolbox the user closed.
  connect(buttons_.value(QStringLiteral("_10")), &QAction::triggered, this, &frmMain::ShowToolbox);
}

void frmMain::SetupToolbar() {
  addCommandGuard_ = true;
  // Pictures and tool tips by button key: picture "07" and tool tip 107 for "_07".
  for (auto it = buttons_.cbegin(); it != buttons_.cend(); ++it) {
    const QString name = it.key().mid(1);
    const QPixmap picture = shellicons::Icon(name, 16);
    if (!picture.isNull())
      it.value()->setIcon(QIcon(picture));
    it.value()->setToolTip(shell::LoadLanguageText(name));
    // Screen readers (and tests) find a picture-only button by its name.
    if (QWidget *widget = tbrToolbar_->widgetForAction(it.value()))
      widget->setAccessibleName(it.value()->toolTip().trimmed());
    if (!it.value()->isSeparator() && it.key() != QLatin1String("_14") && it.key() != QLatin1String("_25"))
      it.value()->setText(QString());
  }
  cboAddCommand_->setToolTip(shell::LoadLanguageString(429));
  cboAddCommand_->setAccessibleName(cboAddCommand_->toolTip().trimmed());
  BuildCommandCombo(true);
  txtPipettor_->setToolTip(QStringLiteral("Currently loaded pipettor"));
  txtPipettor_->setAccessibleName(txtPipettor_->toolTip());
  addCommandGuard_ = false;
}

void frmMain::BuildCommandCombo(bool bClear) {
  if (bClear) {
    cboAddCommand_->clear();
    cboAddCommand_->addItem(shell::LoadLanguageString(427));
    cboAddCommand_->setCurrentIndex(0);
    return;
  }
  // The list is built afresh each time it drops down, so each command is
  // listed once however often the list is opened.
  cboAddCommand_->clear();
  if (!toolbox_)
    return;
  for (const ToolboxButton &button : toolbox_->Buttons())
    if (button.kind == ToolboxButton::Command && !button.key.isEmpty())
      cboAddCommand_->addItem(button.toolTip);
}

void frmMain::addCommandChosen(int index) {
  const QString text = cboAddCommand_->itemText(index);
  if (!text.isEmpty() && !addCommandGuard_) {
    addCommandGuard_ = true;
    if (toolbox_) {
      for (const ToolboxButton &button : toolbox_->Buttons()) {
        if (button.kind == ToolboxButton::Command && button.toolTip == text) {
          if (IEditorWindow *editor = ActiveEditor())
            editor->Toolbox_ButtonClick(button.key, button.toolTip);
          break;
        }
      }
    }
    BuildCommandCombo(true);
    addCommandGuard_ = false;
  }
  if (text.isEmpty())
    BuildCommandCombo(true);
}

// ---------------------------------------------------------------- status bar

void frmMain::createStatusBar() {
  struct PanelSpec {
    const char *key;
    int twips;
    int stretch;
  };
  const PanelSpec specs[] = {
      {"OpenFiles", 2540, 0}, {"ClipboardActive", 2646, 0}, {"AutoCorrect", 2540, 0}, {"CurrentFile", 2540, 1}};
  for (const PanelSpec &spec : specs) {
    auto *panel = new StatusPanel(QLatin1String(spec.key), TwipsToPixels(spec.twips), statusBar());
    statusBar()->addWidget(panel, spec.stretch);
    panels_.insert(QLatin1String(spec.key), panel);
  }
  statusBar()->setObjectName(QStringLiteral("sbStatusBar"));
}

void frmMain::SetPanel(const QString &key, const QString &text, const QPixmap &picture) {
  shell::SetPanel(panels_.value(key), text, picture);
}

void frmMain::ShowCurrentFile(const QString &caption) {
  SetPanel(QStringLiteral("CurrentFile"),
           shell::LoadLanguageString(418) + QStringLiteral(" '") + caption + QLatin1Char('\''));
}

void frmMain::ShowPipettorName() {
  if (!oCmds())
    return;
  // Setting the same text again moves the view to its end without a change
  // the box could answer by showing its beginning: only a new text is set.
  if (const QString text = GetPipettorDescription(oCmds()->ID()); text != txtPipettor_->text())
    txtPipettor_->setText(text);
  txtPipettor_->setVisible(true);
  txtPipettor_->update();
  // Tools, wizards and the driver write the installed head and tips while
  // their windows stay open: the box follows the file, not only the closing
  // of a window.
  FollowPipettorFile(this, oCmds()->ID(), [this] { ShowPipettorName(); });
}

void frmMain::ShowClipboardState() {
  const bool filled = clipboard_ && clipboard_->tvwList->topLevelItemCount() > 0;
  setClipboardItemsEnabled(filled);
  if (filled)
    SetPanel(QStringLiteral("ClipboardActive"), shell::LoadLanguageString(430),
             shellicons::Icon(QStringLiteral("Paste"), 16));
  else
    SetPanel(QStringLiteral("ClipboardActive"), QString());
}

void frmMain::setDocumentItemsEnabled(bool enabled) {
  for (const char *name : kDocumentMenus)
    actions_.value(QLatin1String(name))->setEnabled(enabled);
  for (const char *key : kDocumentButtons)
    buttons_.value(QLatin1String(key))->setEnabled(enabled);
  cboAddCommand_->setEnabled(enabled);
}

void frmMain::setClipboardItemsEnabled(bool enabled) {
  for (const char *name : kClipboardMenus)
    actions_.value(QLatin1String(name))->setEnabled(enabled);
  for (const char *key : kClipboardButtons)
    buttons_.value(QLatin1String(key))->setEnabled(enabled);
}

void frmMain::setEditItemsEnabled(bool enabled) {
  for (const char *name : kEditMenus)
    actions_.value(QLatin1String(name))->setEnabled(enabled);
  for (const char *key : kEditButtons)
    buttons_.value(QLatin1String(key))->setEnabled(enabled);
}

// ---------------------------------------------------------------- add-ins

void frmMain::BuildAddInsMenu() {
  const auto addIns = oCmds() ? oCmds()->AddIns() : nullptr;
  if (!addIns || addIns->Count() <= 0)
    return;
  mnuAddIn_->menuAction()->setVisible(true);
  // The menu has ten entries; further add-ins get none. Each gets an access
  // key of its own, as the items of every other menu have.
  const int shown = std::min(addIns->Count(), 10);
  QStringList captions;
  for (int i = 1; i <= shown; ++i) {
    const auto addIn = addIns->Item(i);
    captions << (addIn ? addIn->Caption() : QString());
  }
  captions = mnemonics::Unique(captions);
  for (int i = 1; i <= shown; ++i) {
    QAction *entry = actions_.value(QStringLiteral("mnuAddInOption_%1").arg(i));
    entry->setText(captions.at(i - 1));
    entry->setVisible(true);
  }
}

// ---------------------------------------------------------------- toolbox

frmToolBox &frmMain::LoadToolBox() {
  if (!toolbox_) {
    toolbox_ = new frmToolBox(*this);
    // The View menu's tick follows the toolbox, however it was closed.
    connect(toolbox_->toggleViewAction(), &QAction::toggled, actions_.value(QStringLiteral("mnuViewToolbox")),
            &QAction::setChecked);
  }
  return *toolbox_;
}

void frmMain::ShowToolbox() {
  frmToolBox &toolbox = LoadToolBox();
  toolbox.show();
  toolbox.raise();
  actions_.value(QStringLiteral("mnuViewToolbox"))->setChecked(true);
}

void frmMain::DockToolbox(int iSize) {
  frmToolBox &toolbox = LoadToolBox();
  const auto templates = oCmds() ? oCmds()->CmdTemplates() : nullptr;
  toolbox.BuildToolbar(templates.get(), iSize, actions_.value(QStringLiteral("mnuViewToolboxText"))->isChecked());

  // The pop-up Add menu lists the same commands in the same order.
  for (const QString &name : actions_.keys()) {
    if (!name.startsWith(QLatin1String("mnuEditpopupCommand_")) || name == QLatin1String("mnuEditpopupCommand_0"))
      continue;
    delete actions_.take(name);
  }
  int n = 0;
  for (const ToolboxButton &button : toolbox.Buttons()) {
    if (button.kind != ToolboxButton::Command)
      continue;
    ++n;
    QAction *item = addItem(mnuEditPopupAdd_, QStringLiteral("mnuEditpopupCommand_%1").arg(n), 0, button.title);
    connect(item, &QAction::triggered, this, [this, n] { mnuEditpopupCommand_Click(n); });
    actions_.value(QStringLiteral("mnuEditpopupCommand_0"))->setVisible(false);
  }
  QAction *none = addItem(mnuEditPopupAdd_, QStringLiteral("mnuEditpopupCommand_100"), 0, QStringLiteral("(None)"));
  none->setVisible(false);
  none->setEnabled(false);

  toolbox.ApplyDocking();
  if (IEditorWindow *editor = toolbox.Parent())
    editor->ResetEditor();
}

// ---------------------------------------------------------------- windows

IEditorWindow *frmMain::ActiveEditor() const { return toolbox_ ? toolbox_->Parent() : nullptr; }

QMdiSubWindow *frmMain::SubWindowOf(QWidget *form) const { return subOf_.value(form); }

QMdiSubWindow *frmMain::addChild(QWidget *form) {
  QMdiSubWindow *sub = mdiArea_->addSubWindow(form);
  // The frame takes the size the window was designed with.
  sub->resize(form->size().expandedTo(form->sizeHint()) + QSize(8, 30));
  subOf_.insert(form, sub);
  // A window that goes is forgotten before anything else looks at the
  // document area, where its frame is being torn down with it.
  connect(form, &QObject::destroyed, this, [this, form] { subOf_.remove(form); });
  return sub;
}

void frmMain::LoadSequenceEditor(const QString &sFilename, const QString &sPath) {
  if (!parts_)
    return; // a main window made without an editor opens none
  QString filename = sFilename;
  QString path = sPath;
  if (filename.isEmpty()) {
    // The file is chosen before a window opens: no empty editor waits
    // behind the dialog, and a cancelled choice leaves nothing behind.
    ::FileInfo chooser;
    chooser.GetFileName(filename, path, ::FileInfo::ShowOpen);
    if (filename.isEmpty())
      return;
  }
  // A file open in an editor already comes to the front: a second editor of
  // it would let one save over what the other holds.
  if (ShowOpenFile(path + QLatin1Char('/') + filename))
    return;
  IEditorWindow *editor = NewEditorWindow();
  if (!editor)
    return;
  QApplication::setOverrideCursor(Qt::BusyCursor);
  QWidget *widget = editor->EditorWidget();
  const LoadedForm lf = formList_->Add(widget, QString::number(formList_->NextKey()));
  SetFormTag(widget, lf.Key);
  QMdiSubWindow *sub = addChild(widget);
  sub->setAttribute(Qt::WA_DeleteOnClose);
  const QString key = lf.Key;
  connect(widget, &QObject::destroyed, this, [this, key] {
    RemoveLoadedForm(key);
    // A quit that waited for this editor's work goes on without it.
    if (quitWaiting_)
      QTimer::singleShot(0, this, &frmMain::ResumeQuit);
  });
  sub->show();
  placeOpened(sub);
  mdiArea_->setActiveSubWindow(sub);
  LoadToolBox().SetParent(editor);
  // The read lets window messages through: nothing closes the new editor
  // until it is read and in place.
  std::shared_ptr<void> opening = editor->HoldWhileOpening();
  if (!editor->GetSequenceFile(filename, path)) {
    // The file could not be read (the editor said why): no window is kept.
    opening.reset();
    delete sub;
    QApplication::restoreOverrideCursor();
    return;
  }
  // The read let window messages through (its progress window among them,
  // which may have given the front back to the window before): the file
  // opened is the one in front.
  mdiArea_->setActiveSubWindow(sub);
  AddWindowMenuItem(lf);
  LoadToolBox();
  setDocumentItemsEnabled(true);
  ShowOpenFiles();
  IEditorWindow *current = ActiveEditor();
  ShowCurrentFile(current ? current->EditorWidget()->windowTitle() : QString());
  ShowClipboardState();
  // The keyboard starts in the new sequence's tree.
  if (QWidget *tree = editor->CommandTree(); tree && tree->isEnabled())
    tree->setFocus(Qt::OtherFocusReason);
  QApplication::restoreOverrideCursor();
}

int frmMain::cascadeStep() const {
  // Each window lies a whole title bar (with the frame's top border) below
  // the one behind it, so that title bar shows in full: the same step for
  // a window that opens and for Cascade.
  for (const QMdiSubWindow *sub : mdiArea_->subWindowList())
    if (sub->contentsMargins().top() > 0)
      return sub->contentsMargins().top();
  QWidget holder;
  const QMdiSubWindow probe(&holder);
  const int titleBar = probe.contentsMargins().top();
  return titleBar > 0 ? titleBar : mdiArea_->style()->pixelMetric(QStyle::PM_TitleBarHeight);
}

void frmMain::placeOpened(QMdiSubWindow *sub) {
  const QRect area = mdiArea_->viewport()->rect();
  windowlayout::CascadeWindow window = Arrangeable(sub);
  window.size = window.size.boundedTo(area.size());
  std::vector<QRect> open;
  for (const QMdiSubWindow *other : mdiArea_->subWindowList())
    if (other != sub && other->isVisible())
      open.push_back(other->geometry());
  Arrange(sub, windowlayout::CascadeNext(area, window, open, cascadeStep(), leastArranged()));
}

void frmMain::PlaceOpenedWindow(QWidget *window) {
  if (QMdiSubWindow *sub = SubWindowOf(window))
    placeOpened(sub);
}

void frmMain::OpenSequenceFile(const QString &path) {
  // A folder or a file that cannot be read goes on to the editor, which
  // says why it does not open; a name that is gone is passed over.
  const QFileInfo info(path);
  if (path.isEmpty() || !info.exists())
    return;
  LoadSequenceEditor(info.fileName(), info.absolutePath());
}

bool frmMain::ShowOpenFile(const QString &path) {
  const QString wanted = QFileInfo(path).canonicalFilePath();
  if (wanted.isEmpty())
    return false;
  for (const LoadedForm &entry : *formList_) {
    IEditorWindow *editor = AsEditorWindow(entry.Form);
    const auto document = editor ? editor->oCmdFields() : nullptr;
    if (!document || document->FileInfo().Filename.isEmpty())
      continue;
    const ::FileInfo &info = document->FileInfo();
    if (QFileInfo(info.Path + QLatin1Char('/') + info.Filename).canonicalFilePath() != wanted)
      continue;
    mnuWindowList_Click(entry.Key);
    return true;
  }
  return false;
}

QString frmMain::RegisterWindow(QWidget *window) {
  QMdiSubWindow *sub = SubWindowOf(window);
  if (!sub) {
    sub = addChild(window);
    sub->setAttribute(Qt::WA_DeleteOnClose);
  }
  const LoadedForm lf = formList_->Add(window, QString::number(formList_->NextKey()));
  SetFormTag(window, lf.Key);
  const QString key = lf.Key;
  connect(window, &QObject::destroyed, this, [this, key] { RemoveLoadedForm(key); });
  AddWindowMenuItem(lf);
  return key;
}

void frmMain::AddWindowMenuItem(const LoadedForm &lf) {
  mnuWindowListSeparator_->setVisible(true);
  QAction *entry = mnuWindow_->addAction(QString());
  entry->setObjectName(QStringLiteral("mnuWindowList_") + lf.Key);
  entry->setData(lf.Form ? lf.Form->windowTitle() : QString());
  const QString key = lf.Key;
  connect(entry, &QAction::triggered, this, [this, key] { mnuWindowList_Click(key); });
  // The entry follows the window's caption (an editor saved under a new name).
  if (lf.Form)
    connect(lf.Form, &QWidget::windowTitleChanged, entry, [this, entry](const QString &title) {
      entry->setData(title);
      NumberWindowEntries();
    });
  windowEntries_.insert(key.toLongLong(), entry);
  NumberWindowEntries();
}

void frmMain::NumberWindowEntries() {
  // Numbered in their order in the menu, as the windows came: a number is
  // the entry's access key.
  int number = 0;
  for (QAction *entry : std::as_const(windowEntries_))
    entry->setText(mnemonics::Numbered(++number, entry->data().toString()));
}

QAction *frmMain::WindowListEntry(const QString &key) const { return windowEntries_.value(key.toLongLong()); }

bool frmMain::IsWindowListed(const QString &caption) const {
  for (const QAction *entry : windowEntries_)
    if (entry->data().toString().compare(caption, Qt::CaseInsensitive) == 0)
      return true;
  return false;
}

// The sequence files open: add-in and run windows are listed in the Window
// menu beside them but are no files.
void frmMain::ShowOpenFiles() {
  int files = 0;
  for (const LoadedForm &form : *formList_)
    files += form.Form && AsEditorWindow(form.Form) ? 1 : 0;
  SetPanel(QStringLiteral("OpenFiles"),
           shell::LoadLanguageString(428) + QStringLiteral(" (") + QString::number(files) + QLatin1Char(')'));
}

void frmMain::RemoveLoadedForm(const QString &key) {
  delete windowEntries_.take(key.toLongLong());
  formList_->Remove(key);
  NumberWindowEntries();
  if (windowEntries_.isEmpty())
    mnuWindowListSeparator_->setVisible(false);
}

static QWidget *FirstTabStop(QWidget *page);

void frmMain::FormList_Unload() {
  const int n = formList_->Count();
  // The file that went is no longer the current one, whether it closed at
  // once or once the work it waited for had ended, and whatever other
  // windows (a tool, the validation window) stay open. With no file left,
  // nothing acts on one.
  bool editorLeft = false;
  bool currentLeft = false;
  IEditorWindow *current = ActiveEditor();
  for (const LoadedForm &form : *formList_)
    if (IEditorWindow *editor = form.Form ? AsEditorWindow(form.Form) : nullptr) {
      editorLeft = true;
      currentLeft = currentLeft || editor == current;
    }
  if (toolbox_ && current && !currentLeft)
    toolbox_->SetParent(nullptr);
  if (!editorLeft) {
    setDocumentItemsEnabled(false);
    setClipboardItemsEnabled(false);
    SetPanel(QStringLiteral("CurrentFile"), QString());
  }
  if (n == 0) {
    // The last window went with the keyboard: it comes to the toolbox, or
    // to the main window itself, never to nothing.
    QTimer::singleShot(0, this, [this] {
      if (closing_ || !isActiveWindow())
        return;
      if (const QWidget *focus = QApplication::focusWidget(); focus && focus->isVisible())
        return;
      QWidget *toolbox = toolbox_ && toolbox_->isVisible() ? FirstTabStop(toolbox_) : nullptr;
      if (toolbox)
        toolbox->setFocus(Qt::OtherFocusReason);
      else
        setFocus(Qt::OtherFocusReason);
    });
  } else {
    // Once the closing window is gone from the document area (which has
    // then activated the window in front before it), the front and the
    // current file are made sure of.
    QTimer::singleShot(0, this, &frmMain::BringBackFront);
  }
  ShowOpenFiles();
}

void frmMain::BringBackFront() {
  if (closing_)
    return;
  const auto shown = [this](const LoadedForm &entry) {
    const QMdiSubWindow *sub = entry.Form ? SubWindowOf(entry.Form) : nullptr;
    return sub && sub->isVisible();
  };
  if (const auto front = formList_->MostRecent(shown)) {
    QMdiSubWindow *sub = SubWindowOf(front->Form);
    if (sub != mdiArea_->activeSubWindow())
      mdiArea_->setActiveSubWindow(sub);
    // The focus moves only when the window that went had it.
    if (QWidget *focus = QApplication::focusWidget(); !focus || !sub->isAncestorOf(focus))
      FocusWindow(front->Form);
  }
  // The current file that closed: the editor last in front becomes the
  // current file, also when a tool window is in front of it.
  if (!ActiveEditor()) {
    const auto editorShown = [&shown](const LoadedForm &entry) { return shown(entry) && AsEditorWindow(entry.Form); };
    if (const auto last = formList_->MostRecent(editorShown)) {
      IEditorWindow *editor = AsEditorWindow(last->Form);
      LoadToolBox().SetParent(editor);
      editor->DoActivate();
    }
  }
}

void frmMain::subWindowActivated(QMdiSubWindow *window) {
  if (!window || closing_)
    return;
  if (const QString key = FormTag(subOf_.key(window)); !key.isEmpty())
    formList_->Activated(key);
  IEditorWindow *editor = AsEditorWindow(subOf_.key(window));
  if (!editor)
    return;
  // The editor that goes to the back lets go of the shared command frame
  // while it is still the toolbox's; the one in front takes it up.
  IEditorWindow *previous = ActiveEditor();
  if (previous && previous != editor)
    previous->DoDeactivate();
  LoadToolBox().SetParent(editor);
  if (previous != editor)
    editor->DoActivate();
  // An editor switched to (Ctrl+Tab, the Window menu, the other closed)
  // takes the keyboard in its tree: the document area would hand it to the
  // first control of the window, the edit lock. Now, before the area does:
  // a control given the keyboard after the switch (the focus rule's, a
  // tool's) still takes it.
  if (QWidget *focus = QApplication::focusWidget(); !focus || !window->isAncestorOf(focus))
    FocusWindow(subOf_.key(window));
}

void frmMain::FocusWindow(QWidget *form) {
  if (!form)
    return;
  if (IEditorWindow *editor = AsEditorWindow(form))
    if (QWidget *tree = editor->CommandTree(); tree && focusreturn::IsNamedControl(tree)) {
      tree->setFocus(Qt::OtherFocusReason);
      return;
    }
  QWidget *last = form->focusWidget();
  if (last && last != form && focusreturn::IsNamedControl(last))
    last->setFocus(Qt::OtherFocusReason);
  else if (QWidget *first = focusreturn::FirstNamedControl(form))
    first->setFocus(Qt::OtherFocusReason);
  else
    form->setFocus();
}

void frmMain::mnuWindowList_Click(const QString &key) {
  const auto entry = formList_->Item(key);
  if (!entry || !entry->Form)
    return;
  if (QMdiSubWindow *sub = SubWindowOf(entry->Form)) {
    // Closed again, it gives the keyboard back to where the user had it now.
    if (QWidget *focus = QApplication::focusWidget(); !focus || !sub->isAncestorOf(focus))
      focusreturn::BroughtToFront(sub);
    if (sub->isMinimized())
      sub->showNormal();
    sub->show();
    mdiArea_->setActiveSubWindow(sub);
  }
  if (QWidget *focus = QApplication::focusWidget(); !focus || !entry->Form->isAncestorOf(focus))
    FocusWindow(entry->Form);
}

void frmMain::ActiveFormChange(const QString &sTag) {
  const auto entry = formList_->Item(sTag);
  if (!entry || !entry->Form || !AsEditorWindow(entry->Form))
    return;
  if (QMdiSubWindow *sub = SubWindowOf(entry->Form))
    mdiArea_->setActiveSubWindow(sub);
  // The keyboard goes to the editor's tree, never to the editor's own frame,
  // which a user can neither see nor hear named. (A window that closed gives
  // it back, after this, to the control that had it before it opened.)
  FocusWindow(entry->Form);
}

std::vector<QMdiSubWindow *> frmMain::visibleSubWindows() const {
  std::vector<QMdiSubWindow *> result;
  for (QMdiSubWindow *sub : mdiArea_->subWindowList())
    if (sub->isVisible() && !sub->isMinimized())
      result.push_back(sub);
  return result;
}

QSize frmMain::leastArranged() const {
  // Where the area allows, no window is shrunk below a third of it.
  return arrangedArea().size() / 3;
}

QRect frmMain::arrangedArea() const {
  // The whole document area: scroll bars it shows now (for windows that
  // reached past it) go once the windows are arranged inside it.
  return QRect(QPoint(0, 0), mdiArea_->contentsRect().size());
}

void frmMain::scrollToOrigin() {
  // The area scrolled to a window past its edge has moved every window by
  // the scroll; back at the origin the windows are where the arrangement
  // reckons from, and no scroll is left over to shift them once the bars
  // find nothing more to scroll to.
  mdiArea_->horizontalScrollBar()->setValue(0);
  mdiArea_->verticalScrollBar()->setValue(0);
}

void frmMain::Tile(std::vector<QRect> (*arrangement)(const std::vector<QSize> &, const QRect &)) {
  const auto windows = visibleSubWindows();
  if (windows.empty())
    return;
  scrollToOrigin();
  std::vector<windowlayout::CascadeWindow> sizes;
  std::vector<QSize> least;
  for (QMdiSubWindow *sub : windows) {
    if (sub->isMaximized())
      sub->showNormal();
    sizes.push_back(Arrangeable(sub));
    least.push_back(sizes.back().minimum);
  }
  const auto rects = arrangement(least, arrangedArea());
  for (size_t i = 0; i < windows.size(); ++i) {
    // A window that holds its size takes no more than it asks for.
    Arrange(windows[i], QRect(rects[i].topLeft(), rects[i].size().boundedTo(sizes[i].maximum)));
  }
}

void frmMain::mnuWindowTileHorizontal_Click() { Tile(&windowlayout::TileHorizontally); }
void frmMain::mnuWindowTileVertical_Click() { Tile(&windowlayout::TileVertically); }

void frmMain::mnuWindowCascade_Click() {
  // Back to front, so the window in front stays in front.
  std::vector<QMdiSubWindow *> windows;
  for (QMdiSubWindow *sub : mdiArea_->subWindowList(QMdiArea::StackingOrder))
    if (sub->isVisible() && !sub->isMinimized())
      windows.push_back(sub);
  if (windows.empty())
    return;
  scrollToOrigin();
  std::vector<windowlayout::CascadeWindow> sizes;
  for (QMdiSubWindow *sub : windows) {
    if (sub->isMaximized())
      sub->showNormal();
    sizes.push_back(Arrangeable(sub));
  }
  const auto rects = windowlayout::Cascade(sizes, arrangedArea(), cascadeStep(), leastArranged());
  for (size_t i = 0; i < windows.size(); ++i) {
    Arrange(windows[i], rects[i]);
    windows[i]->raise();
  }
}

void frmMain::mnuWindowArrange_Click() {
  std::vector<QMdiSubWindow *> minimised;
  for (QMdiSubWindow *sub : mdiArea_->subWindowList())
    if (sub->isVisible() && sub->isMinimized())
      minimised.push_back(sub);
  if (minimised.empty())
    return;
  const auto rects = windowlayout::ArrangeIcons(static_cast<int>(minimised.size()), mdiArea_->viewport()->rect(),
                                                minimised.front()->size());
  for (size_t i = 0; i < minimised.size(); ++i)
    minimised[i]->move(rects[i].topLeft());
}

frmClipBoard &frmMain::ClipBoard() {
  if (!clipboard_) {
    clipboard_ = new frmClipBoard;
    QMdiSubWindow *sub = addChild(clipboard_);
    sub->installEventFilter(this);
    sub->hide();
  }
  return *clipboard_;
}

Form1 &frmMain::ListingWindow() {
  if (!listing_) {
    listing_ = new Form1;
    addChild(listing_);
  }
  return *listing_;
}

// ---------------------------------------------------------------- recent files

void frmMain::BuildMRU(const QString &sPath, const QString &sFilename) {
  const QString newPath = sFilename.isEmpty() ? QString() : sPath + QLatin1Char('/') + sFilename;
  const QString ini = OrbelleIni();
  const QStringList files = recentfiles::Merge(recentfiles::Read(ini), newPath);
  for (int i = 1; i <= recentfiles::kMaxFiles; ++i) {
    // Shown numbered, for its access key; the path itself is the entry's.
    QAction *entry = actions_.value(QStringLiteral("mnuFileMRU_%1").arg(i));
    entry->setData(files.value(i - 1));
    entry->setText(i <= files.size() ? mnemonics::Numbered(i, files.at(i - 1)) : QString());
    entry->setVisible(i <= files.size());
  }
  actions_.value(QStringLiteral("mnuFileMRU_0"))->setVisible(!files.isEmpty());
  recentfiles::Write(ini, files);
  // File pickers and the desktop list it among the recent documents too.
  if (!newPath.isEmpty())
    recentdocuments::Add(newPath, recentdocuments::SequenceMimeType());
}

QStringList frmMain::RecentFiles() const {
  QStringList files;
  for (int i = 1; i <= recentfiles::kMaxFiles; ++i) {
    const QAction *entry = actions_.value(QStringLiteral("mnuFileMRU_%1").arg(i));
    if (entry->isVisible())
      files << entry->data().toString();
  }
  return files;
}

// ---------------------------------------------------------------- File menu

IEditorWindow *frmMain::NewEditorWindow() { return parts_ ? parts_->NewEditorWindow() : nullptr; }

void frmMain::mnuFileNew_Click() { LoadSequenceEditor(shell::Caption(426, QStringLiteral("<New>")), QString()); }
void frmMain::mnuFileOpen_Click() { LoadSequenceEditor(QString(), QString()); }

void frmMain::mnuFileSave_Click() {
  if (IEditorWindow *editor = ActiveEditor())
    editor->SaveFile(false);
}

void frmMain::mnuFileSaveAS_Click() {
  if (IEditorWindow *editor = ActiveEditor())
    editor->SaveFile(true);
}

void frmMain::mnuFileSaveAll_Click() {
  for (const LoadedForm &entry : *formList_) {
    IEditorWindow *editor = AsEditorWindow(entry.Form);
    if (editor && editor->Changed() && editor->UserValidated())
      editor->SaveFile(false);
  }
}

void frmMain::mnuFilePrint_Click() {
  actions_.value(QStringLiteral("mnuFilePrintSetUp"))->setEnabled(true);
  if (parts_)
    parts_->PrintPreview();
}

void frmMain::mnuFilePrintSetUp_Click() {
  if (parts_)
    parts_->PrintSetUp();
}

void frmMain::mnuFileExit_Click() {
  exitRequested_ = true;
  close();
  exitRequested_ = false;
}

void frmMain::mnuFileMRU_Click(int index) {
  if (const QAction *entry = actions_.value(QStringLiteral("mnuFileMRU_%1").arg(index)))
    OpenSequenceFile(entry->data().toString());
}

// ---------------------------------------------------------------- Edit menu

void frmMain::CutOrCopy(bool cut) {
  IEditorWindow *editor = ActiveEditor();
  if (!editor)
    return;
  setEditItemsEnabled(false);
  editor->EditorWidget()->setEnabled(false);
  if (cut)
    editor->EditCut();
  else
    editor->EditCopy();
  editor->EditorWidget()->setEnabled(true);
  ShowClipboardState();
  for (const char *key : {"_02", "_03", "_05"})
    buttons_.value(QLatin1String(key))->setEnabled(true);
  for (const char *name :
       {"mnuEditPopupCut", "mnuEditPopupCopy", "mnuEditPopupDelete", "mnuEditCopy", "mnuEditCut", "mnuEditDelete"})
    actions_.value(QLatin1String(name))->setEnabled(true);
}

void frmMain::mnuEditCut_Click() { CutOrCopy(true); }
void frmMain::mnuEditCopy_Click() { CutOrCopy(false); }

void frmMain::mnuEditPaste_Click() {
  IEditorWindow *editor = ActiveEditor();
  if (!editor || !oClipboard_)
    return;
  setEditItemsEnabled(false);
  const QPointer<QWidget> window = editor->EditorWidget();
  window->setEnabled(false);
  editor->EditPaste(*oClipboard_);
  waiting::Yield();
  setEditItemsEnabled(true);
  // The editor may have closed while window messages went through.
  if (window)
    window->setEnabled(true);
}

void frmMain::mnuEditDelete_Click() {
  if (IEditorWindow *editor = ActiveEditor())
    editor->DeleteNode();
}

void frmMain::mnuEditViewClipboard_Click() {
  frmClipBoard &clipboard = ClipBoard();
  if (QMdiSubWindow *sub = SubWindowOf(&clipboard)) {
    sub->show();
    mdiArea_->setActiveSubWindow(sub);
  }
  if (!IsWindowListed(clipboard.windowTitle()))
    RegisterWindow(&clipboard);
}

void frmMain::mnuEditpopupCommand_Click(int index) {
  BuildCommandCombo(false);
  if (index - 1 < 0 || index - 1 >= cboAddCommand_->count())
    return;
  cboAddCommand_->setCurrentIndex(index - 1);
  addCommandChosen(index - 1);
}

// The first control of a page that Tab would reach, or nullptr.
static QWidget *FirstTabStop(QWidget *page) {
  for (QWidget *w = page->nextInFocusChain(); w && w != page; w = w->nextInFocusChain()) {
    if (!page->isAncestorOf(w))
      continue;
    if ((w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && w->isVisible() && w->isEnabled())
      return w->focusProxy() ? w->focusProxy() : w;
  }
  return nullptr;
}

void frmMain::MovePaneFocus(bool forward) {
  IEditorWindow *editor = ActiveEditor();
  QWidget *tree = editor ? editor->CommandTree() : nullptr;
  QWidget *page = editor ? editor->CommandPage() : nullptr;
  QWidget *toolbox = toolbox_ && toolbox_->isVisible() ? toolbox_.data() : nullptr;
  struct Pane {
    QWidget *area;   // what holds the focus while the pane has it
    QWidget *target; // where the focus goes when the pane is reached
  };
  const Pane panes[] = {
      {toolbox, toolbox_ && toolbox ? toolbox_->FocusTarget() : nullptr},
      {tree, tree && tree->isEnabled() && tree->isVisible() ? tree : nullptr},
      {page, page ? FirstTabStop(page) : nullptr},
      {cboAddCommand_, cboAddCommand_->isEnabled() && cboAddCommand_->isVisible() ? cboAddCommand_ : nullptr},
  };
  constexpr int count = int(std::size(panes));
  QWidget *focus = QApplication::focusWidget();
  int current = -1;
  for (int i = 0; i < count && focus; ++i)
    if (panes[i].area && (panes[i].area == focus || panes[i].area->isAncestorOf(focus)))
      current = i;
  for (int step = 1; step <= count; ++step) {
    const int i = current < 0 ? (forward ? step - 1 : count - step)
                              : ((current + (forward ? step : -step)) % count + count) % count;
    QWidget *target = panes[i].target;
    if (!target || i == current)
      continue;
    // The editor comes to the front of the document area before its tree
    // or page takes the focus.
    if (editor && (target == tree || (page && page->isAncestorOf(target))))
      if (QMdiSubWindow *sub = SubWindowOf(editor->EditorWidget()); sub && mdiArea_->activeSubWindow() != sub)
        mdiArea_->setActiveSubWindow(sub);
    if (!target->isActiveWindow())
      target->activateWindow();
    target->setFocus(Qt::ShortcutFocusReason);
    return;
  }
}

// ---------------------------------------------------------------- View menu

void frmMain::mnuViewToolboxText_Click() {
  // The action has already toggled its check mark.
  const bool shown = actions_.value(QStringLiteral("mnuViewToolboxText"))->isChecked();
  IniHelper().WriteValue(kGeneral, QStringLiteral("ToolboxText"), OrbelleIni(),
                         shown ? QStringLiteral("1") : QStringLiteral("0"));
  DockToolbox(actions_.value(QStringLiteral("mnuViewLarge"))->isChecked() ? 32 : 16);
}

void frmMain::mnuViewSmall_Click() {
  actions_.value(QStringLiteral("mnuViewSmall"))->setChecked(true);
  actions_.value(QStringLiteral("mnuViewLarge"))->setChecked(false);
  DockToolbox(16);
  IniHelper().WriteValue(kGeneral, QStringLiteral("ToolboxSize"), OrbelleIni(), QStringLiteral("16"));
}

void frmMain::mnuViewLarge_Click() {
  actions_.value(QStringLiteral("mnuViewLarge"))->setChecked(true);
  actions_.value(QStringLiteral("mnuViewSmall"))->setChecked(false);
  DockToolbox(32);
  IniHelper().WriteValue(kGeneral, QStringLiteral("ToolboxSize"), OrbelleIni(), QStringLiteral("32"));
}

void frmMain::mnuViewToolbar_Click() {
  tbrToolbar_->setVisible(actions_.value(QStringLiteral("mnuViewToolbar"))->isChecked());
}

void frmMain::mnuViewToolbox_Click() {
  // The action has already toggled its check mark.
  if (actions_.value(QStringLiteral("mnuViewToolbox"))->isChecked())
    ShowToolbox();
  else if (toolbox_)
    toolbox_->hide();
}

void frmMain::mnuViewStatusbar_Click() {
  statusBar()->setVisible(actions_.value(QStringLiteral("mnuViewStatusbar"))->isChecked());
}

// ---------------------------------------------------------------- Run, Tools, Add-Ins

void frmMain::mnuRunValidateFile_Click() {
  if (parts_)
    parts_->ValidateFile();
}

void frmMain::mnuRunStart_Click() {
  if (parts_)
    parts_->RunStart();
}

void frmMain::mnuToolsOptions_Click() {
  if (parts_)
    parts_->Options();
}

void frmMain::mnuAddInOption_Click(int index) {
  if (parts_)
    parts_->AddIn(index);
}

// ---------------------------------------------------------------- Help

void frmMain::ShowHelp(int context) {
  if (!oHelp_.ShowHelpPage(context))
    statusBar()->showMessage(oHelp_.LastMessage(), 8000);
}

void frmMain::ShowModuleHelp(int context, const QString &module) {
  if (!oHelp_.ShowModuleHelp(context, module))
    statusBar()->showMessage(oHelp_.LastMessage(), 8000);
}

void frmMain::mnuHelpContents_Click() { ShowHelp(HelpViewer::Contents); }
void frmMain::mnuHelpSearch_Click() { ShowHelp(HelpViewer::Search); }
void frmMain::HelpForMainWindow() { ShowHelp(kMainHelpContext); }

bool frmMain::EditorHasFocus() const {
  IEditorWindow *editor = ActiveEditor();
  QWidget *focus = QApplication::focusWidget();
  QWidget *editorWidget = editor ? editor->EditorWidget() : nullptr;
  const QMdiSubWindow *active = mdiArea_->activeSubWindow();
  return editorWidget && ((focus && editorWidget->isAncestorOf(focus)) || focus == editorWidget ||
                          (active && active->widget() == editorWidget));
}

int frmMain::ActiveHelpContext() const {
  // The topic of the editor's command when the editor has the focus (or is
  // the active child window), else the main window's.
  IEditorWindow *editor = ActiveEditor();
  if (EditorHasFocus() && editor->HelpContextID() != 0)
    return editor->HelpContextID();
  return kMainHelpContext;
}

QString frmMain::ActiveHelpModule() const {
  // A command without a context of its own is found by its module.
  IEditorWindow *editor = ActiveEditor();
  return EditorHasFocus() && editor->HelpContextID() == 0 ? editor->HelpModule() : QString();
}

void frmMain::keyPressEvent(QKeyEvent *event) {
  // F1 reaches here from every part of the window that does not answer it
  // itself (the host windows show their own topic).
  if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
    const QString module = ActiveHelpModule();
    if (module.isEmpty())
      ShowHelp(ActiveHelpContext());
    else
      ShowModuleHelp(ActiveHelpContext(), module);
    event->accept();
    return;
  }
  QMainWindow::keyPressEvent(event);
}

void frmMain::mnuHelpAbout_Click() {
  frmAbout about(this, oCmds().get());
  about.exec();
}

// ---------------------------------------------------------------- closing

bool frmMain::eventFilter(QObject *watched, QEvent *event) {
  if (watched == mdiArea_->viewport() && event->type() == QEvent::Resize) {
    if (watermark_)
      watermark_->CentreForm();
    if (IEditorWindow *editor = ActiveEditor())
      editor->DoActivate();
  }
  // The user closing the clipboard window only hides it; it keeps its tree.
  if (clipboard_ && watched == SubWindowOf(clipboard_) && event->type() == QEvent::Close && !closing_ && !quitting_) {
    static_cast<QWidget *>(watched)->hide();
    event->ignore();
    return true;
  }
  return QMainWindow::eventFilter(watched, event);
}

void frmMain::closeEvent(QCloseEvent *event) {
  // A close that waited for work may come again after the program closed.
  if (closing_) {
    event->accept();
    return;
  }
  quitAfterWork_ = false;
  // A file handed over that has not opened yet keeps the program: it opens
  // once the work under way lets it.
  if (handOversDue_ > 0) {
    stayForHandOver();
    event->ignore();
    return;
  }
  // A run under way keeps the program open, whichever file runs.
  if (RunUnderWay()) {
    if (exitRequested_)
      TellRunKeepsOpen();
    event->ignore();
    return;
  }
  // Work that holds a file (a read, a save, a validation pass) ends first:
  // nothing is asked or closed under it.
  for (QMdiSubWindow *sub : mdiArea_->subWindowList())
    if (IEditorWindow *editor = AsEditorWindow(subOf_.key(sub)); editor && editor->Working()) {
      quitWaiting_ = true;
      quitByExit_ = exitRequested_;
      for (QMdiSubWindow *held : mdiArea_->subWindowList())
        if (IEditorWindow *waiting = AsEditorWindow(subOf_.key(held)); waiting && waiting->Working())
          waiting->WaitToClose();
      QuitAfterWork();
      event->ignore();
      return;
    }
  // A file handed over while the questions were asked keeps it too.
  if (!closeEditors() || !closeOtherWindows() || handOversDue_ > 0) {
    if (handOversDue_ > 0)
      stayForHandOver();
    quitWaiting_ = false;
    // Orbelle stays: the status no longer says that it closes.
    if (statusBar()->currentMessage() == std::exchange(quitWaitingText_, QString()))
      statusBar()->clearMessage();
    event->ignore();
    return;
  }
  quitWaiting_ = false;
  TearDown();
  event->accept();
}

bool frmMain::closeEditors() {
  QList<QPointer<QMdiSubWindow>> editors;
  for (QMdiSubWindow *sub : mdiArea_->subWindowList())
    if (AsEditorWindow(subOf_.key(sub)))
      editors.append(sub);
  // Each editor asks its own "Save changes ?" in front, so the user sees
  // which file it is for; the first one kept (Cancel, or a save that
  // failed) ends the quit there, every other editor as it was.
  for (const QPointer<QMdiSubWindow> &sub : std::as_const(editors)) {
    if (!sub || !AsEditorWindow(subOf_.key(sub)))
      continue;
    mdiArea_->setActiveSubWindow(sub);
    if (!sub->close())
      return false;
    delete sub.data();
  }
  // An editor opened while the questions were asked (a file handed over by
  // a later start) keeps the program open.
  for (QMdiSubWindow *sub : mdiArea_->subWindowList())
    if (AsEditorWindow(subOf_.key(sub)))
      return false;
  return true;
}

bool frmMain::closeOtherWindows() {
  // The other windows (clipboard, listing, host windows, print preview) go
  // through their own close too: one with unsaved changes asks, one busy
  // refuses, and either keeps the program open.
  const QScopedValueRollback<bool> quitting(quitting_, true);
  QList<QPointer<QMdiSubWindow>> others;
  for (QMdiSubWindow *sub : mdiArea_->subWindowList())
    others.append(sub);
  for (const QPointer<QMdiSubWindow> &sub : std::as_const(others))
    if (sub && !sub->close())
      return false;
  return true;
}

void frmMain::QuitAfterWork() {
  quitAfterWork_ = true;
  // The work itself goes on as if no close had come: a quit the user then
  // cancels leaves it as it was.
  for (QMdiSubWindow *sub : mdiArea_->subWindowList())
    if (IEditorWindow *editor = AsEditorWindow(subOf_.key(sub)); editor && editor->Working()) {
      quitWaitingText_ =
          editor->WaitingText().replace(QStringLiteral("the window closes"), QStringLiteral("Orbelle closes"));
      statusBar()->showMessage(quitWaitingText_);
      return;
    }
  quitWaitingText_ = QStringLiteral("Working... Orbelle closes when the work ends");
  statusBar()->showMessage(quitWaitingText_);
}

void frmMain::CloseAfterWork() {
  if (std::exchange(quitAfterWork_, false))
    close();
}

bool frmMain::TakeHandOver() {
  // Closing for good: the later start opens the file itself once this
  // program has gone.
  if (closing_)
    return false;
  ++handOversDue_;
  if (quitWaiting_ || quitAfterWork_)
    stayForHandOver();
  return true;
}

void frmMain::HandOverOpened() { handOversDue_ = std::max(0, handOversDue_ - 1); }

void frmMain::stayForHandOver() {
  quitWaiting_ = false;
  quitAfterWork_ = false;
  quitWaitingText_.clear();
  statusBar()->showMessage(QStringLiteral("A file was handed over: Orbelle stays open"), 8000);
}

void frmMain::TellRunKeepsOpen() {
  statusBar()->showMessage(QStringLiteral("A run is under way: Orbelle stays open until it ends"));
}

bool frmMain::RunUnderWay() const {
  for (QMdiSubWindow *sub : mdiArea_->subWindowList())
    if (IEditorWindow *editor = AsEditorWindow(subOf_.key(sub)); editor && editor->Executing())
      return true;
  return false;
}

void frmMain::ResumeQuit() {
  if (!quitWaiting_ || closing_)
    return;
  for (QMdiSubWindow *sub : mdiArea_->subWindowList())
    if (IEditorWindow *editor = AsEditorWindow(subOf_.key(sub)); editor && editor->Working())
      return;
  statusBar()->clearMessage();
  const bool wasExit = std::exchange(exitRequested_, quitByExit_);
  close();
  exitRequested_ = wasExit;
}

bool frmMain::EndSession(bool mayAsk) {
  if (RunUnderWay()) {
    TellRunKeepsOpen();
    return false;
  }
  // Work of any kind under way (a read, a paste, a print, a tool's wait)
  // ends before the session may.
  bool working = waiting::WorkUnderWay();
  bool unsaved = false;
  for (QMdiSubWindow *sub : mdiArea_->subWindowList())
    if (IEditorWindow *editor = AsEditorWindow(subOf_.key(sub))) {
      working = working || editor->Working();
      unsaved = unsaved || editor->Changed();
    }
  if (!mayAsk)
    return !working && !unsaved;
  close();
  return closing_;
}

void frmMain::TearDown() {
  closing_ = true;
  // The templates go before the driver that made them.
  if (oCmds()) {
    if (const auto templates = oCmds()->CmdTemplates()) {
      while (templates->Count() > 0) {
        templates->Remove(1);
        waiting::Yield();
      }
    }
  }
  delete toolbox_.data();
  driver_->Set(nullptr);
  // What is left (the windows closed by the quit, which the document area
  // no longer lists, or every window of a frame destroyed without being
  // closed) goes with the frame.
  const QList<QMdiSubWindow *> left = mdiArea_->findChildren<QMdiSubWindow *>();
  for (const QPointer<QMdiSubWindow> &sub : QList<QPointer<QMdiSubWindow>>(left.cbegin(), left.cend()))
    delete sub.data();
}
