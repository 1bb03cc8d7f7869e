#include "wiring/application.h"

#include "addins.h"
#include "cmdfields.h"
#include "dialogs.h"
#include "editor/editorhost.h"
#include "editor/frmsequenceeditor.h"
#include "editor/lockdialogs.h"
#include "hosts/frmaddin.h"
#include "hosts/frmconfig.h"
#include "hosts/frmrun.h"
#include "hosts/hostshell.h"
#include "hosts/windowplacement.h"
#include "iaddin.h"
#include "icmds.h"
#include "iconfig.h"
#include "irun.h"
#include "keepawake.h"
#include "keyboardaccess.h"
#include "passwordcodec.h"
#include "printout/frmprint.h"
#include "shell/frmmain.h"
#include "shell/frmtoolbox.h"
#include "shell/shellstrings.h"
#include "validation/frmglobalvalues.h"
#include "validation/frmvalidate.h"
#include "validation/runchain.h"
#include "validation/singlecommandtest.h"
#include "wiring/closeguard.h"
#include "wiring/editorwindow.h"

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QStatusBar>
#include <QToolBar>
#include <functional>

namespace {

// A password typed in a box that hides it. Scripted dialogs (tests,
// automated runs) answer it like any input box.
std::optional<QString> AskHidden(const QString &prompt, const QString &title) {
  if (!dynamic_cast<QtDialogs *>(&Dialogs::Instance()))
    return Dialogs::Instance().InputBox(prompt, title, QString());
  QInputDialog dialog(QApplication::activeWindow());
  dialog.setWindowTitle(title);
  dialog.setLabelText(prompt);
  dialog.setTextEchoMode(QLineEdit::Password);
  if (dialog.exec() != QDialog::Accepted)
    return std::nullopt;
  return dialog.textValue();
}

// Asks for the password of a locked file until the right one is typed or
// the user cancels. Passwords are upper-case text.
bool AskTypedLockPassword(const QString &prompt, const std::function<bool(const QString &)> &tryPassword) {
  const QString title = shell::Caption(4, QStringLiteral("File Locked"));
  for (;;) {
    const std::optional<QString> typed = AskHidden(prompt, title);
    if (!typed)
      return false;
    if (tryPassword(typed->toUpper()))
      return true;
    MsgBox(shell::Caption(405, QStringLiteral("Invalid password entered.")), msgbox::OKOnly | msgbox::Exclamation,
           title);
  }
}

QMdiSubWindow *SubWindowOf(QWidget *window) {
  return window ? qobject_cast<QMdiSubWindow *>(window->parentWidget()) : nullptr;
}

} // namespace

// ---------------------------------------------------------------- the editor's host

class Application::EditorHostImpl final : public IEditorHost {
public:
  EditorHostImpl(Application &wiring, frmMain &main) : wiring_(wiring), main_(main) {}

  std::shared_ptr<ICmds> OrbelleCmds() override {
    if (wiring_.Cmds())
      return wiring_.Cmds();
    if (!bare_)
      bare_ = std::make_shared<ICmds>();
    return bare_;
  }
  CmdFields &Clipboard() override {
    if (!main_.oClipboard())
      main_.setClipboard(std::make_shared<CmdFields>());
    return *main_.oClipboard();
  }
  frmSequenceEditor *ToolboxParent() const override {
    EditorWindow *window = wiring_.ActiveEditorWindow();
    return window ? &window->Editor() : nullptr;
  }
  void SetToolboxParent(frmSequenceEditor *editor) override {
    // An editor still being built is put in front by the main window once
    // its window is in place.
    if (!editor) {
      if (main_.ToolBox())
        main_.ToolBox()->SetParent(nullptr);
    } else if (EditorWindow *window = EditorWindow::Of(editor)) {
      main_.LoadToolBox().SetParent(window);
    }
  }
  QIcon CommandImage(const QString &imageKey) override {
    const frmToolBox *toolbox = main_.ToolBox();
    return toolbox ? QIcon(toolbox->imgToolbox().value(imageKey)) : QIcon();
  }
  void BuildMRU(const QString &path, const QString &filename) override { main_.BuildMRU(path, filename); }
  void ShowCurrentFile(const QString &caption) override { main_.ShowCurrentFile(caption); }
  void RemoveLoadedForm(int tag) override {
    if (tag > 0)
      main_.RemoveLoadedForm(QString::number(tag));
  }
  void ShowPipettorName() override { main_.ShowPipettorName(); }
  void EditCopy() override { main_.mnuEditCopy_Click(); }
  void EditCut() override { main_.mnuEditCut_Click(); }
  void EditPaste() override { main_.mnuEditPaste_Click(); }
  void ShowEditPopup(const QStringList &commandKeys, bool none, const QPoint &globalPos, bool byKey) override {
    // The Add items follow the toolbox's command buttons in order.
    if (const frmToolBox *toolbox = main_.ToolBox()) {
      int n = 0;
      for (const ToolboxButton &button : toolbox->Buttons()) {
        if (button.kind != ToolboxButton::Command)
          continue;
        if (QAction *item = main_.Menu(QStringLiteral("mnuEditpopupCommand_%1").arg(++n)))
          item->setVisible(commandKeys.contains(button.key));
      }
    }
    if (QAction *item = main_.Menu(QStringLiteral("mnuEditpopupCommand_100")))
      item->setVisible(none);
    if (byKey)
      keyboardaccess::OpenMenuByKey(*main_.mnuEditpopup(), globalPos);
    else
      main_.mnuEditpopup()->popup(globalPos);
  }
  bool AskEditPassword(frmSequenceEditor &editor) override {
    const QString prompt = shell::Caption(
        202, QStringLiteral("This file has an active edit lock. If you wish to edit it then you must provide the "
                            "correct password. Select Cancel if you want to view the file in Read Only mode."));
    return AskTypedLockPassword(prompt, [&editor](const QString &typed) { return editor.Password.Verify(typed); });
  }
  QTreeWidget *ClipboardTree() override { return main_.ClipBoard().tvwList; }
  void AskLockPassword(frmSequenceEditor &editor) override {
    QString password;
    if (lockdialogs::AskNewPassword(&main_, password))
      editor.Password.Set(password);
  }
  bool AskRunPassword(frmSequenceEditor &editor) override {
    const QString prompt = shell::Caption(
        203, QStringLiteral("This file has an active run lock. If you wish to run it then you must provide the "
                            "correct password. Select Cancel to abort the run."));
    // The editor's lock as the user last set it; the file's when it has none.
    const LockPassword lock =
        editor.Password.IsEmpty() && editor.oCmdFields ? editor.oCmdFields->FileInfo().Password : editor.Password;
    return AskTypedLockPassword(prompt, [&lock](const QString &typed) { return lock.Verify(typed); });
  }
  void TestCommand(frmSequenceEditor &editor, const QString &key) override {
    EditorWindow *window = EditorWindow::Of(&editor);
    const std::shared_ptr<ICmds> cmds = wiring_.Cmds();
    const std::shared_ptr<IRun> run = cmds ? cmds->Run() : nullptr;
    if (!window || !run) {
      wiring_.StatusMessage(QStringLiteral("The run plug-in is not installed: the command cannot be tested."));
      return;
    }
    // The test runs on the editor's own document and reports in its status
    // bar, letting window messages through: the editor stays until it ends.
    const auto hold = editor.HoldWork(frmSequenceEditor::Work::Testing);
    if (const auto form = run->Form())
      form->setFormParent(&editor);
    singlecommandtest::TestCmd(*window, cmds, *run, key);
  }
  void EndTest(frmSequenceEditor &) override {
    // The test ran to its end inside TestCommand; the run page goes back to
    // the run window (when one is open) and its run list.
    if (const std::shared_ptr<ICmds> cmds = wiring_.Cmds())
      if (const std::shared_ptr<IRun> run = cmds->Run())
        if (const auto form = run->Form()) {
          FrmRun *window = wiring_.RunWindow();
          form->setFormParent(window);
          form->setCmdFields(window ? window->RunCmdFields() : nullptr);
        }
  }
  void ShowHelp(qint32 helpContextId) override { main_.ShowHelp(helpContextId); }
  void ShowCommandHelp(qint32 helpContextId, const QString &module) override {
    main_.ShowModuleHelp(helpContextId, module);
  }

private:
  Application &wiring_;
  frmMain &main_;
  std::shared_ptr<ICmds> bare_;
};

// ---------------------------------------------------------------- the host windows' shell

class Application::ShellImpl final : public HostShell {
public:
  ShellImpl(Application &wiring, frmMain &main) : wiring_(wiring), main_(main) {}

  QWidget *MainWindow() override { return main_.mdiArea(); }
  HostEditor *ActiveEditor() override { return wiring_.ActiveEditorWindow(); }
  std::shared_ptr<::CmdTemplates> CmdTemplates() override {
    return wiring_.Cmds() ? wiring_.Cmds()->CmdTemplates() : nullptr;
  }
  void SetPanel(const QString &key, const QString &text) override { main_.SetPanel(key, text); }
  void ActiveFormChange(int tag) override {
    if (tag > 0)
      main_.ActiveFormChange(QString::number(tag));
    // The editor takes the focus; an open run window stays in sight above it.
    if (FrmRun *run = wiring_.RunWindow())
      if (QMdiSubWindow *sub = SubWindowOf(run); sub && sub->isVisible())
        sub->raise();
  }
  void ShowPipettorName() override { main_.ShowPipettorName(); }
  void RemoveLoadedForm(int tag) override {
    if (tag > 0)
      main_.RemoveLoadedForm(QString::number(tag));
  }
  void EnableMainWindow(bool enabled) override {
    main_.menuBar()->setEnabled(enabled);
    main_.tbrToolbar()->setEnabled(enabled);
    if (frmToolBox *toolbox = main_.ToolBox())
      toolbox->setButtonsEnabled(enabled);
    wiring_.Chain().setRunInProgress(!enabled);
  }
  void GetGlobalValues(bool run) override {
    RunChain &chain = wiring_.Chain();
    chain.setDoValidate(true);
    chain.setDoRun(run);
    chain.GetGlobalValues(true);
  }
  void RunStart() override { wiring_.Chain().mnuRunStart_Click(); }
  void ShowHelpTopic(int contextId) override { main_.ShowHelp(contextId); }
  void ShowAddInHelpTopic(int contextId, const QString &module) override { main_.ShowModuleHelp(contextId, module); }
  void KeepAwake(bool running) override {
    if (running)
      awake_.Hold(QStringLiteral("A run is in progress on the instrument"));
    else
      awake_.Release();
  }
  void EnablePrintSetup(bool enabled) override {
    if (QAction *item = main_.Menu(QStringLiteral("mnuFilePrintSetUp")))
      item->setEnabled(enabled);
  }

private:
  Application &wiring_;
  frmMain &main_;
  // Told once in the port log when the login manager gives no inhibitor.
  ::KeepAwake awake_{{}, [this](const QString &text) {
                       if (wiring_.Cmds())
                         wiring_.Cmds()->LogText(text);
                     }};
};

// ---------------------------------------------------------------- the run chain's host

namespace {

class RunHostAdapter final : public IRunHost {
public:
  explicit RunHostAdapter(QPointer<FrmRun> &window, Application &wiring) : window_(window), wiring_(wiring) {}
  void setSkipPreValidate(bool skip) override {
    if (window_)
      window_->setSkipPreValidate(skip);
  }
  void setRunCmdFields(std::shared_ptr<CmdFields> runList) override {
    if (window_)
      window_->setRunCmdFields(runList);
  }
  void setRunEditor(IValidationEditor &editor) override {
    if (auto *window = dynamic_cast<EditorWindow *>(&editor); window && window_)
      window_->setEditorTag(window->Tag());
  }
  void ClearStatus() override {
    if (window_)
      window_->SetStatusText(QString());
  }
  void ShowHost() override {
    if (!window_)
      return;
    if (QMdiSubWindow *sub = SubWindowOf(window_)) {
      // Opened hidden: its place is found among the windows shown now.
      if (!sub->isVisible())
        wiring_.PlaceInMain(window_);
      sub->show();
      sub->raise();
      if (QMdiArea *area = sub->mdiArea())
        area->setActiveSubWindow(sub);
    }
    window_->show();
    window_->raise();
  }

private:
  QPointer<FrmRun> &window_;
  Application &wiring_;
};

} // namespace

class Application::ChainHostImpl final : public IRunChainHost {
public:
  ChainHostImpl(Application &wiring, frmMain &main, QPointer<FrmRun> &runWindow)
      : wiring_(wiring), main_(main), runHost_(runWindow, wiring) {}

  IValidationEditor *ActiveEditor() override { return wiring_.ActiveEditorWindow(); }
  IValidationEditor *EditorOf(const CmdFields *document) override {
    if (!document)
      return nullptr;
    for (QMdiSubWindow *sub : main_.mdiArea()->subWindowList())
      if (auto *window = qobject_cast<EditorWindow *>(sub->widget()); window && &window->Document() == document)
        return window;
    return nullptr;
  }
  void AskRunLockPassword(IRunLockParent &parent) override {
    const QString prompt = shell::Caption(
        203, QStringLiteral("This file has an active run lock. If you wish to run it then you must provide the "
                            "correct password. Select Cancel to abort the run."));
    main_.UserValidated =
        AskTypedLockPassword(prompt, [&parent](const QString &typed) { return parent.TryPassword(typed); });
  }
  IRunHost *OpenRunHost() override { return wiring_.OpenRunWindow() ? &runHost_ : nullptr; }
  void ActivateEditor(IValidationEditor *editor) override {
    // The editor stays the current file; it is brought to the front only
    // when another editor has become current meanwhile. The window the chain
    // opens next goes in front of it, and any other window stays where the
    // user had it.
    auto *window = dynamic_cast<EditorWindow *>(editor);
    if (window && window != wiring_.ActiveEditorWindow())
      main_.ActiveFormChange(QString::number(window->Tag()));
  }

private:
  Application &wiring_;
  frmMain &main_;
  RunHostAdapter runHost_;
};

// ---------------------------------------------------------------- the owner

Application::Application(const StartupOptions &options) {
  // The splash and the command line come before the main window.
  Startup startup(options);
  ownMain_ = std::make_unique<frmMain>(startup.DebugMode(), this, &driver_);
  main_ = ownMain_.get();
  editorHost_ = std::make_unique<EditorHostImpl>(*this, *main_);
  shell_ = std::make_unique<ShellImpl>(*this, *main_);
  chainHost_ = std::make_unique<ChainHostImpl>(*this, *main_, runWindow_);
  guardCloses();
  // The driver, the toolbox, the recent files and the file of the command
  // line (which may open an editor and start a run).
  startup.Finish(*main_);
}

void Application::guardCloses() {
  closeGuard_ = std::make_unique<CloseGuard>([main = QPointer<frmMain>(main_)](const QString &text) {
    if (main)
      main->statusBar()->showMessage(text);
  });
  // A run keeps the program open whatever the route: the main window
  // refuses that close itself. A close that waited for other work is made
  // when it ends, unless a file handed over meanwhile ended the quit.
  closeGuard_->setMainWindow(main_,
                             {[main = main_] { return main->RunUnderWay(); }, [main = main_] { main->QuitAfterWork(); },
                              [main = main_] { main->CloseAfterWork(); }});
}

Application::~Application() {
  // The windows go first, then the chain, then the hosts they called.
  ownMain_.reset();
  chain_.reset();
}

IEditorWindow *Application::NewEditorWindow() {
  auto *window = new EditorWindow(*editorHost_, *main_, driver_);
  // A running file's editor refuses its close itself, as its run ends
  // nothing; other work has the window close when it ends.
  closeGuard_->setRule(window, {[window] { return window->Executing(); }, [window] { window->WaitForWorkToClose(); }});
  return window;
}

IEditorHost &Application::EditorHost() { return *editorHost_; }
HostShell &Application::Shell() { return *shell_; }
IRunChainHost &Application::ChainHost() { return *chainHost_; }

RunChain &Application::Chain() {
  if (!chain_) {
    const std::shared_ptr<ICmds> cmds = Cmds();
    chain_ = std::make_unique<RunChain>(*chainHost_, cmds, cmds ? cmds->Run() : nullptr, nullptr);
    connect(chain_.get(), &RunChain::hostWindowOpened, this, [this](QWidget *window) { ShowInMain(window); });
    connect(chain_.get(), &RunChain::actionsEnabledChanged, this, [this](bool enabled) {
      for (const char *name : {"mnuRunStart", "mnuRunValidateFile"})
        if (QAction *item = main_->Menu(QLatin1String(name)))
          item->setEnabled(enabled);
      for (const char *key : {"_12", "_13"})
        if (QAction *button = main_->ToolbarButton(QLatin1String(key)))
          button->setEnabled(enabled);
    });
  }
  return *chain_;
}

FrmRun *Application::RunWindow() const { return runWindow_; }
FrmPrint *Application::PrintPreviewWindow() const { return preview_; }

EditorWindow *Application::ActiveEditorWindow() const { return dynamic_cast<EditorWindow *>(main_->ActiveEditor()); }

void Application::StatusMessage(const QString &text) { main_->statusBar()->showMessage(text, 8000); }

int Application::ShowInMain(QWidget *window, bool show) {
  const QString key = main_->RegisterWindow(window);
  window->setAttribute(Qt::WA_DeleteOnClose);
  if (QMdiSubWindow *sub = SubWindowOf(window)) {
    // A window that closes itself (OK, a new pass) takes its frame along.
    connect(window, &QObject::destroyed, sub, &QObject::deleteLater);
    sub->setWindowTitle(window->windowTitle());
    PlaceInMain(window);
    if (show) {
      sub->show();
      main_->mdiArea()->setActiveSubWindow(sub);
    }
  }
  return key.toInt();
}

void Application::PlaceInMain(QWidget *window) {
  // Its frame takes the window's size, then a place of its own beside the
  // windows open: tools opened one after another never hide each other.
  windowplacement::Place(window, window->size(), main_);
  main_->PlaceOpenedWindow(window);
}

FrmRun *Application::OpenRunWindow() {
  if (runWindow_ && runWindow_->Busy())
    return runWindow_;
  if (runWindow_) {
    QMdiSubWindow *sub = SubWindowOf(runWindow_);
    if (!(sub ? sub->close() : runWindow_->close()))
      return nullptr;
    delete runWindow_.data();
  }
  auto *window = new FrmRun(shell_.get(), Cmds());
  runWindow_ = window;
  // Under its own validation or run it points the operator to Stop.
  closeGuard_->setRule(window, {[window] { return window->RefusesClose(); }, {}});
  window->setTag(ShowInMain(window, false));
  return window;
}

// ---------------------------------------------------------------- menu items

void Application::PrintPreview() {
  EditorWindow *editor = ActiveEditorWindow();
  if (!editor)
    return;
  const std::shared_ptr<ICmds> cmds = Cmds();
  auto *preview = new FrmPrint(shell_.get(), editor->oCmdFields(), cmds ? cmds->CmdTemplates() : nullptr);
  preview_ = preview;
  // A close while the engine works on the pages stops the engine first.
  closeGuard_->setRule(preview, {[preview] { return preview->Printing(); }, {}});
  preview->setTag(ShowInMain(preview, false));
  preview->PlaceWindow();
  if (QMdiSubWindow *sub = SubWindowOf(preview)) {
    sub->show();
    main_->mdiArea()->setActiveSubWindow(sub);
  }
  shell_->EnablePrintSetup(true);
  preview->DoPreview();
}

void Application::PrintSetUp() {
  // The printer is the open preview's.
  if (preview_)
    preview_->DoPrinterSetUp();
  else
    PrintPreview();
}

void Application::Options() {
  const std::shared_ptr<ICmds> cmds = Cmds();
  const std::shared_ptr<IConfig> config = cmds ? cmds->Config() : nullptr;
  if (!config || !config->Form()) {
    StatusMessage(QStringLiteral("The configuration plug-in is not installed."));
    return;
  }
  auto *window = new FrmConfig(shell_.get(), cmds);
  window->setTag(ShowInMain(window));
}

void Application::AddIn(int n) {
  const std::shared_ptr<ICmds> cmds = Cmds();
  const auto addIns = cmds ? cmds->AddIns() : nullptr;
  const auto addIn = addIns && n >= 1 && n <= addIns->Count() ? addIns->Item(n) : nullptr;
  const auto form = addIn ? addIn->Form() : nullptr;
  if (!form) {
    StatusMessage(QStringLiteral("The add-in could not be opened."));
    return;
  }
  auto *window = new FrmAddIn(shell_.get(), cmds);
  window->setWindowTitle(addIn->Caption());
  window->setTag(ShowInMain(window, false));
  window->setHelpModule(addIn->PluginModule());
  window->setAddInForm(form);
  if (QMdiSubWindow *sub = SubWindowOf(window)) {
    // Sized for its page now: placed again at that size.
    PlaceInMain(window);
    sub->show();
    main_->mdiArea()->setActiveSubWindow(sub);
  }
}

void Application::RunStart() { Chain().mnuRunStart_Click(); }
void Application::ValidateFile() { Chain().mnuRunValidateFile_Click(); }
