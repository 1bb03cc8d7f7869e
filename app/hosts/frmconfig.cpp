/*
 * Hosts the configuration form that ICmds supplies, from the constructor that attaches it to the
 * close that detaches it. The button handlers first call busyMessage, which stops them while
 * disableClose_ is set. Saving goes through save(), called by OK directly or handed to
 * confirmClose as a callback by closeEvent, and it then rereads the stored setting to refresh the
 * main window's panel. closeEvent decides whether release takes away the form and the window's
 * entry in the shell.
 */
#include "frmconfig.h"

#include "appdata.h"
#include "conversions.h"
#include "dialogs.h"
#include "hoststrings.h"
#include "icmds.h"
#include "iconfig.h"
#include "inihelper.h"
#include "shell/helpcontexts.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>

namespace {
constexpr int kHelpContext = helpcontext::Options;
constexpr int kOK = 0;
constexpr int kCancel = 1;
constexpr int kHelp = 2;
} // namespace

FrmConfig::FrmConfig(HostShell *shell, std::shared_ptr<ICmds> cmds, QWidget *parent)
    : HostWindow(shell, std::move(cmds), true, parent) {
  setObjectName(QStringLiteral("frmConfig"));
  setWindowTitle(hoststrings::Load(2));
  addButtons({kOK, kCancel, kHelp});
  setKeyButtons(kOK, kCancel);
  addPanel(QStringLiteral("CHANGED"), false);
  addPanel(QString(), true);

  // The parameter cmds has been moved from and hides the method of that name, so this-> is needed
  // to reach the stored pointer.
  if (this->cmds())
    if (const std::shared_ptr<IConfig> config = this->cmds()->Config())
      form_ = config->Form();
  if (form_) {
    form_->setFormParent(this);
    form_->setObjectParent(this->cmds());
    embedFrame(form_->Frame());
  }
  fitWindow(hostlayout::Kind::Options);
  if (form_)
    form_->LoadDefaults();
  putButtonsLastInTabOrder();
  giveAccessKeys();
  focusFirstField();

  connect(cmdButton(kOK), &QPushButton::clicked, this, &FrmConfig::OK);
  connect(cmdButton(kCancel), &QPushButton::clicked, this, &FrmConfig::Cancel);
  connect(cmdButton(kHelp), &QPushButton::clicked, this, &FrmConfig::Help);
}

FrmConfig::~FrmConfig() { releaseForm(); }

void FrmConfig::SetStatusText(const QString &text) { SetPanel(Panel(2), text); }

// True means the user has been told to wait and the calling handler must return without acting.
bool FrmConfig::busyMessage() {
  if (!disableClose_)
    return false;
  MsgBox(QStringLiteral("Please wait for the current process to complete."), msgbox::Exclamation,
         QStringLiteral("Busy..."));
  return true;
}

void FrmConfig::OK() {
  if (busyMessage())
    return;
  save();
  // Saved once: the close that follows does not ask again.
  changed_ = false;
  showChangedPanel(false);
  close();
}

void FrmConfig::Cancel() {
  if (busyMessage())
    return;
  close();
}

void FrmConfig::Help() {
  if (busyMessage())
    return;
  shell().ShowHelpTopic(kHelpContext);
  picFrame()->setFocus();
}

void FrmConfig::save() {
  if (form_)
    form_->SaveChanges();
  showAutoCorrect();
}

void FrmConfig::showAutoCorrect() {
  const QString id = cmds() ? cmds()->ID() : QString();
  const QString value = IniHelper().ReadValue(QStringLiteral("Rules"), QStringLiteral("AutoCorrect"),
                                              AppDataFile(id + QStringLiteral(".ini")), QStringLiteral("0"));
  // Text that does not convert counts as off: the panel then shows string 403, a space and string
  // 433 instead of 432.
  const bool on = conv::ToBoolean(value).value_or(false);
  shell().SetPanel(QStringLiteral("AutoCorrect"),
                   hoststrings::Load(403) + QLatin1Char(' ') + hoststrings::Load(on ? 432 : 433));
}

void FrmConfig::closeEvent(QCloseEvent *event) {
  const CloseAnswer answer = confirmClose(hoststrings::Load(2), [this] { save(); });
  if (answer == CloseAnswer::Busy) {
    event->ignore();
    return;
  }
  if (answer == CloseAnswer::Close) {
    release();
    event->accept();
  } else {
    event->ignore();
  }
  // Reached after a close and also after a refusal other than Busy. The form may already be
  // released here, so the panel text is read from the ini file and not from the form.
  showAutoCorrect();
  returnToEditor();
}

void FrmConfig::release() {
  releaseForm();
  showChangedPanel(false);
  shell().RemoveLoadedForm(Tag());
}

void FrmConfig::releaseForm() {
  giveFrameBack();
  if (form_) {
    form_->setObjectParent(nullptr);
    form_->setFormParent(nullptr);
  }
  form_.reset();
}
