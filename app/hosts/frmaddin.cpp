/*
 * Takes one add-in form through its stay in a host window: setAddInForm attaches it and embeds its
 * frame, and releaseForm undoes both. OK saves through the form and then closes, while Cancel
 * closes without saving, so both end in closeEvent, which settles the question of unsaved changes
 * before it lets go of the form. The destructor repeats the release for a window that goes away
 * without a close.
 */
#include "frmaddin.h"

#include "dialogs.h"
#include "hoststrings.h"
#include "iaddin.h"
#include "icmds.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>

namespace {
constexpr int kOK = 0;
constexpr int kCancel = 1;
constexpr int kHelp = 2;
} // namespace

FrmAddIn::FrmAddIn(HostShell *shell, std::shared_ptr<ICmds> cmds, QWidget *parent)
    : HostWindow(shell, std::move(cmds), true, parent) {
  setObjectName(QStringLiteral("frmAddIn"));
  addButtons({kOK, kCancel, kHelp});
  setKeyButtons(kOK, kCancel);
  addPanel(QStringLiteral("CHANGED"), false);
  addPanel(QStringLiteral("STATUS"), true);
  connect(cmdButton(kOK), &QPushButton::clicked, this, &FrmAddIn::OK);
  connect(cmdButton(kCancel), &QPushButton::clicked, this, &FrmAddIn::Cancel);
  connect(cmdButton(kHelp), &QPushButton::clicked, this, &FrmAddIn::Help);
}

FrmAddIn::~FrmAddIn() { releaseForm(); }

// Wiring happens only for a non-null form while form_ is empty; any other call just shows the
// window and keeps form_ as it is.
void FrmAddIn::setAddInForm(const std::shared_ptr<IAddInForm> &form) {
  if (form && !form_) {
    form_ = form;
    form_->setObjectParent(cmds());
    form_->setFormParent(this);
    helpContextId_ = form_->HelpContextID();
    embedFrame(form_->Frame());
    fitWindow(hostlayout::Kind::AddIn, form_->ShowButtons(), form_->ShowStatusBar());
    form_->LoadDefaults();
    putButtonsLastInTabOrder();
    show();
    picButtons()->setVisible(form_->ShowButtons());
    focusFirstField();
    return;
  }
  show();
  picButtons()->setVisible(form_ && form_->ShowButtons());
}

void FrmAddIn::SetStatusText(const QString &text) { SetPanel(panelByKey(QStringLiteral("STATUS")), text); }

void FrmAddIn::OK() {
  if (form_)
    form_->SaveChanges();
  // Saved once: the close that follows does not ask to save again.
  changed_ = false;
  showChangedPanel(false);
  picFrame()->setFocus();
  close();
}

// Leaves changed_ alone, unlike OK, so that closeEvent can still ask about unsaved changes.
void FrmAddIn::Cancel() {
  showChangedPanel(false);
  close();
}

void FrmAddIn::Help() {
  shell().ShowAddInHelpTopic(helpContextId_, helpModule_);
  picFrame()->setFocus();
}

void FrmAddIn::closeEvent(QCloseEvent *event) {
  const CloseAnswer answer = confirmClose(windowTitle(), [this] {
    if (form_)
      form_->SaveChanges();
  });
  if (answer != CloseAnswer::Close) {
    event->ignore();
    return;
  }
  releaseForm();
  showChangedPanel(false);
  shell().RemoveLoadedForm(Tag());
  returnToEditor();
  event->accept();
}

// Runs at close and again in the destructor; by then form_ is empty, so the second pass skips the
// detaching.
void FrmAddIn::releaseForm() {
  giveFrameBack();
  if (form_) {
    form_->setFormParent(nullptr);
    form_->setObjectParent(nullptr);
  }
  form_.reset();
}
