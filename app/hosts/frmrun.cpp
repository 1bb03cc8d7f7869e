#include "frmrun.h"

#include "accesskeys.h"
#include "cmdfields.h"
#include "dialogs.h"
#include "focusreturn.h"
#include "hoststrings.h"
#include "icmds.h"
#include "imachinecontrol.h"
#include "irun.h"
#include "shell/helpcontexts.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>

namespace {
constexpr int kHelpContext = helpcontext::Run;
constexpr int kHelp = 2;
constexpr int kStart = 3;
constexpr int kStop = 4;

// The first control of a page that Tab would reach, or nullptr.
QWidget *FirstTabStop(QWidget *page) {
  if (!page)
    return nullptr;
  for (QWidget *w = page->nextInFocusChain(); w && w != page; w = w->nextInFocusChain()) {
    if (!page->isAncestorOf(w))
      continue;
    if ((w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && w->isVisibleTo(page) && w->isEnabled())
      return w->focusProxy() ? w->focusProxy() : w;
  }
  return nullptr;
}
} // namespace

FrmRun::FrmRun(HostShell *shell, std::shared_ptr<ICmds> cmds, QWidget *parent)
    : HostWindow(shell, std::move(cmds), false, parent) {
  setObjectName(QStringLiteral("frmRun"));
  setWindowTitle(hoststrings::Load(6));
  addButtons({kHelp, kStart, kStop});
  // Enter starts the run; Escape closes the window (refused while it runs).
  setKeyButtons(kStart, std::nullopt);
  // Alt and a letter reach each button; the window stands in the main
  // window, whose menus keep their letters.
  accesskeys::Give({cmdButton(kStart), cmdButton(kStop), cmdButton(kHelp)},
                   accesskeys::MenuBarLetters(this->shell().MainWindow()));
  // The page holds the run's messages, which take the focus themselves: the
  // page is no stop of its own on the way round.
  picFrame()->setFocusPolicy(Qt::NoFocus);
  addPanel(QString(), true);

  if (this->cmds())
    if (const std::shared_ptr<IRun> run = this->cmds()->Run())
      form_ = run->Form();
  if (form_) {
    form_->setFormParent(this);
    form_->setOrbelleCmds(this->cmds());
    form_->setCmdFields(runCmdFields_);
    QWidget *frame = form_->Frame();
    embedFrame(frame);
    form_->UpdateFrame();
    if (frame)
      frame->setVisible(true);
  }
  fitWindow(hostlayout::Kind::Run);
  setRunning(false);
  // The window opens on Start, which Enter presses; Tab goes from the run's
  // messages along the buttons as they stand: Help, Start, Stop.
  if (QWidget *messages = FirstTabStop(EmbeddedFrame()))
    setTabOrder(messages, cmdButton(kHelp));
  setTabOrder(cmdButton(kHelp), cmdButton(kStart));
  setTabOrder(cmdButton(kStart), cmdButton(kStop));
  cmdButton(kStart)->setFocus();
  SetPanel(Panel(1), hoststrings::Load(407));

  connect(cmdButton(kHelp), &QPushButton::clicked, this, &FrmRun::Help);
  connect(cmdButton(kStart), &QPushButton::clicked, this, &FrmRun::Start);
  connect(cmdButton(kStop), &QPushButton::clicked, this, &FrmRun::Stop);
}

FrmRun::~FrmRun() {
  // Destroyed in the middle of a run: the main window and the editor are
  // not left in their running state.
  if (busy_) {
    setMainWindowEnabled(true);
    if (HostEditor *active = editor())
      active->setExecuting(false);
  }
  restoreCursor();
  // A window destroyed without a close still hands the form back.
  releaseForm();
}

void FrmRun::setRunCmdFields(const std::shared_ptr<CmdFields> &runList) {
  runCmdFields_ = runList;
  if (form_)
    form_->setCmdFields(runList);
}

void FrmRun::TakeRunList(HostEditor &editor) {
  setRunCmdFields(editor.RunCmdFields());
  const std::shared_ptr<CmdFields> document = editor.CmdFields();
  if (runCmdFields_ && document) {
    const FileInfo &from = document->FileInfo();
    FileInfo &to = runCmdFields_->FileInfo();
    to.SequenceValid = from.SequenceValid;
    to.Filename = from.Filename;
    to.LastRunDate = from.LastRunDate;
    to.LastRunDuration = from.LastRunDuration;
  }
  if (form_)
    form_->UpdateFrame();
  SetPanel(Panel(1), QString());
}

bool FrmRun::Changed() const { return false; }

void FrmRun::setChanged(bool changed) {
  if (HostEditor *active = editor())
    active->setChanged(changed);
}

void FrmRun::SetStatusText(const QString &text) { SetPanel(Panel(1), text); }

void FrmRun::setRunning(bool running) {
  cmdButton(kStart)->setEnabled(!running);
  cmdButton(kStop)->setEnabled(running);
}

void FrmRun::setMainWindowEnabled(bool enabled) { shell().EnableMainWindow(enabled); }

void FrmRun::restoreCursor() {
  if (cursorSet_) {
    QApplication::restoreOverrideCursor();
    cursorSet_ = false;
  }
}

HostEditor *FrmRun::runEditor() {
  HostEditor *active = editor();
  if (editorTag_ <= 0)
    return active;
  if (!active || active->Tag() != editorTag_) {
    shell().ActiveFormChange(editorTag_);
    active = editor();
  }
  return active && active->Tag() == editorTag_ ? active : nullptr;
}

void FrmRun::Start() {
  if (busy_)
    return;
  // The file the window names is the one that runs, also when the user has
  // another editor in front meanwhile.
  HostEditor *active = runEditor();
  if (!active) {
    if (editorTag_ > 0)
      SetStatusText(QStringLiteral("The sequence file of this window has been closed: start it again from its editor"));
    return;
  }
  if (!active->GlobalValueList().isEmpty() && startedOnce_) {
    shell().GetGlobalValues(true);
    return;
  }
  startedOnce_ = true;

  // The handlers below yield to the message loop: the window may be gone
  // when they return, and then nothing of it is touched again.
  QPointer<FrmRun> self(this);
  busy_ = true;
  if (!active->FileValid() || (active->HasScriptCmd() && !skipPreValidate_)) {
    // The validation pass runs while this window stays; on success the
    // window takes the new run list as a freshly opened one would.
    shell().RunStart();
    if (!self)
      return;
    active = editor();
    if (active && active->FileValid() && !active->CloseWaiting())
      TakeRunList(*active);
  }
  skipPreValidate_ = false;
  // A file the user closed while it was validated does not run.
  if (!active || !active->FileValid() || active->CloseWaiting()) {
    busy_ = false;
    return;
  }

  if (!cursorSet_) {
    QApplication::setOverrideCursor(Qt::BusyCursor);
    cursorSet_ = true;
  }
  setMainWindowEnabled(false);
  // The editor that runs is found again by its key after the run: the user
  // may bring another file to the front meanwhile.
  const int runTag = active->Tag();
  active->setExecuting(true);
  setRunning(true);
  // The keyboard stays in the window on the run's messages: Stop is reached
  // on purpose (Tab, its letter), never by an Enter meant for something else.
  if (QWidget *messages = FirstTabStop(EmbeddedFrame()))
    messages->setFocus();
  else
    TreeView1()->setFocus();

  // The shell outlives this window, which a run may see closed.
  HostShell *host = lastingShell();
  if (host)
    host->KeepAwake(true);
  if (form_)
    form_->StartRun(false, QString());
  if (host)
    host->KeepAwake(false);
  if (!self)
    return;
  busy_ = false;
  setRunning(false);
  if (runTag > 0 && (!editor() || editor()->Tag() != runTag))
    shell().ActiveFormChange(runTag);
  active = editor();
  if (active && (runTag <= 0 || active->Tag() == runTag)) {
    // Only an editor that no longer executes takes a change. The date and
    // length of the run, kept in the run list, are a change of the document.
    active->setExecuting(false);
    const std::shared_ptr<CmdFields> document = active->CmdFields();
    if (document && runCmdFields_ && runCmdFields_->Changed)
      document->Changed = true;
    if (document && document->Changed)
      active->setChanged(true);
    shell().ActiveFormChange(active->Tag());
  }
  setMainWindowEnabled(true);
  restoreCursor();
  // The window stays in front with the keyboard in it, on the run's
  // messages that held it during the run: not on the editor behind, whose
  // controls Tab would walk unseen.
  QWidget *messages = FirstTabStop(EmbeddedFrame());
  focusreturn::GiveKeyboard(focusreturn::IsNamedControl(messages) ? messages : cmdButton(kStart));
}

void FrmRun::Stop() {
  if (form_)
    form_->PauseRun();
  const std::shared_ptr<IMachineControl> control = cmds() ? cmds()->MachineControl() : nullptr;
  const bool aborting = control && control->Abort();
  // An abort is not yet the end of the run: the run form still unwinds from
  // where Stop found it (an exchange, a wait, a command's operator prompt)
  // and resets the instrument. Start, the menus and the toolbars come back
  // when its StartRun has returned, so that nothing can start, open or
  // close under a run that is still ending.
  cmdButton(kStop)->setEnabled(!aborting && busy_);
}

void FrmRun::Help() { shell().ShowHelpTopic(kHelpContext); }

bool FrmRun::RefusesClose() const {
  const HostEditor *active = const_cast<FrmRun *>(this)->editor();
  return busy_ || disableClose_ || (active && active->Executing());
}

void FrmRun::closeEvent(QCloseEvent *event) {
  if (RefusesClose()) {
    // Closing under a running operation would pull the run form from under
    // it, whoever asks: the operator is pointed to Stop.
    event->ignore();
    MsgBox(QStringLiteral("The sequence is being validated or run. Press Stop to end the run before closing "
                          "this window."),
           msgbox::Exclamation, windowTitle());
    return;
  }
  release();
  event->accept();
}

void FrmRun::release() {
  releaseForm();
  shell().RemoveLoadedForm(Tag());
  returnToEditor();
}

void FrmRun::releaseForm() {
  giveFrameBack();
  runCmdFields_.reset();
  if (form_) {
    form_->setCmdFields(nullptr);
    form_->setFormParent(nullptr);
    form_->setObjectParent(nullptr);
  }
  form_.reset();
}
