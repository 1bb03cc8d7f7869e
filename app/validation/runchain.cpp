#include "validation/runchain.h"

#include "cmdfields.h"
#include "dialogs.h"
#include "icmds.h"
#include "irun.h"
#include "passwordcodec.h"
#include "readpass.h"
#include "validation/frmglobalvalues.h"
#include "validation/frmvalidate.h"
#include "validation/validationpass.h"
#include "waiting.h"

RunChain::RunChain(IRunChainHost &host, std::shared_ptr<ICmds> cmds, std::shared_ptr<IRun> run, QWidget *windowParent)
    : host_(host), cmds_(std::move(cmds)), run_(std::move(run)), windowParent_(windowParent) {}

RunChain::~RunChain() {
  delete validate_.data();
  delete prompt_.data();
}

void RunChain::SetValidating(bool on) {
  const bool before = ActionsEnabled();
  validating_ = on;
  if (before != ActionsEnabled())
    emit actionsEnabledChanged(ActionsEnabled());
}

void RunChain::setRunInProgress(bool running) {
  const bool before = ActionsEnabled();
  running_ = running;
  if (before != ActionsEnabled())
    emit actionsEnabledChanged(ActionsEnabled());
}

bool RunChain::CanCloseRunWindow() {
  if (ActionsEnabled())
    return true;
  MsgBox(QStringLiteral("A sequence is being validated or run. Press Stop to end the run before closing the window."),
         msgbox::Exclamation);
  return false;
}

bool RunChain::TryPassword(const QString &typed) {
  if (password_.Verify(typed))
    userValidated_ = true;
  return userValidated_;
}

void RunChain::mnuRunStart_Click() {
  if (!ActionsEnabled())
    return;
  IValidationEditor *editor = host_.ActiveEditor();
  if (!editor)
    return;
  // The run-lock question lets window messages through.
  const auto hold = editor->HoldForValidation();
  // The editor checks its whole tree again (and again for global values
  // set to their defaults): the window stays painted.
  const waiting::WindowKeptAlive alive;
  editor->ApplyPendingEdits();
  editor->SelectRoot();
  const auto &info = editor->Document().FileInfo();
  if (info.RunLock != 0) {
    userValidated_ = false;
    password_ = info.Password;
    host_.AskRunLockPassword(*this);
    password_.Clear();
  } else {
    userValidated_ = true;
  }
  if (!userValidated_ || editor->CloseWaiting())
    return;
  doValidate_ = true;
  doRun_ = true;
  if (!editor->GlobalValueList().isEmpty())
    GetGlobalValues(true);
  else
    ValidateFileOf(*editor);
}

void RunChain::mnuRunValidateFile_Click() {
  if (!ActionsEnabled())
    return;
  IValidationEditor *editor = host_.ActiveEditor();
  if (!editor)
    return;
  doValidate_ = true;
  doRun_ = false;
  // The edits applied mark every command of the tree valid or not, and the
  // pass checks each entry: each script named is read once for both.
  const ReadPass scriptReads;
  const auto hold = editor->HoldForValidation();
  // The editor checks its whole tree again (and again for global values
  // set to their defaults): the window stays painted.
  const waiting::WindowKeptAlive alive;
  editor->ApplyPendingEdits();
  if (!editor->GlobalValueList().isEmpty())
    GetGlobalValues(true);
  else
    ValidateFileOf(*editor);
}

void RunChain::GetGlobalValues(bool bAutoValidate) {
  // A new start replaces an open prompt without touching the flags.
  if (prompt_) {
    prompt_->hide();
    prompt_->deleteLater();
  }
  auto *prompt = new frmGlobalValues(host_, *this, windowParent_);
  prompt->setAttribute(Qt::WA_DeleteOnClose);
  prompt_ = prompt;
  prompt->setAutoValidate(bAutoValidate);
  if (prompt->VisibleCount() < 1) {
    delete prompt;
    if (bAutoValidate) {
      if (doValidate_)
        ValidateFile();
      else if (doRun_)
        StartRun();
    }
    return;
  }
  emit hostWindowOpened(prompt);
  prompt->show();
  prompt->raise();
}

void RunChain::ValidateFile() {
  if (IValidationEditor *editor = host_.ActiveEditor())
    ValidateFileOf(*editor);
}

void RunChain::ValidateFileOf(IValidationEditor &editor) {
  if (validating_ || editor.CloseWaiting())
    return;
  // The pass and the run list it builds (scripts included) let window
  // messages through: the editor is held until the chain is done with it.
  const auto hold = editor.HoldForValidation();
  // The window of the last pass may be the one whose OK led here, so it is
  // released once its handler has returned.
  if (validate_) {
    validate_->hide();
    validate_->deleteLater();
  }
  QPointer<frmValidate> window = new frmValidate(host_, *this, cmds_.get(), windowParent_);
  window->setAttribute(Qt::WA_DeleteOnClose);
  validate_ = window;
  SetValidating(true);
  const bool valid = window->ValidateFile(editor);
  SetValidating(false);
  if (!window)
    return;
  // The editor is to close once the pass is over: nothing more is started
  // for it, and its results go with it.
  if (editor.CloseWaiting()) {
    StopChain();
    delete window.data();
    return;
  }
  if (!valid || !doRun_) {
    emit hostWindowOpened(window);
    window->show();
    window->raise();
    return;
  }
  RunValidated(editor);
  delete window.data();
}

bool RunChain::ReadyToRun() {
  IValidationEditor *editor = host_.ActiveEditor();
  return editor && ValidationPass::RunListCurrent(*editor, cmds_.get());
}

void RunChain::StartRun() {
  if (IValidationEditor *editor = host_.ActiveEditor())
    StartRunOf(*editor);
}

void RunChain::StartRunOf(IValidationEditor &editor) {
  if (editor.CloseWaiting())
    return;
  // Only a run list checked against the sequence as it stands now runs;
  // anything else is validated again first.
  if (!ValidationPass::RunListCurrent(editor, cmds_.get())) {
    doValidate_ = true;
    doRun_ = true;
    ValidateFileOf(editor);
    return;
  }
  RunValidated(editor);
}

void RunChain::RunValidated(IValidationEditor &editor) {
  // Closing an open run window may ask the user first.
  const auto hold = editor.HoldForValidation();
  IRunHost *runHost = host_.OpenRunHost();
  if (!runHost)
    return;
  runHost->setSkipPreValidate(true);
  runHost->setRunEditor(editor);
  const auto form = run_ ? run_->Form() : nullptr;
  if (form)
    form->setObjectParent(cmds_);
  editor.UpdateFileValidation(0);
  const auto runList = editor.RunCmdFields();
  runHost->setRunCmdFields(runList);
  if (runList) {
    const auto &from = editor.Document().FileInfo();
    auto &to = runList->FileInfo();
    to.SequenceValid = from.SequenceValid;
    to.Filename = from.Filename;
    to.LastRunDate = from.LastRunDate;
    to.LastRunDuration = from.LastRunDuration;
  }
  if (form)
    form->UpdateFrame();
  runHost->ClearStatus();
  host_.ActivateEditor(&editor);
  runHost->ShowHost();
}

void RunChain::StopChain() {
  doValidate_ = false;
  doRun_ = false;
}
