/*
 * Drives a dialog that works through steps with an instrument. Start runs a step inside RunClick,
 * which keeps a second click and a close out while it lasts; Stop goes around that guard and
 * raises the link's abort flag. That flag is the shared signal: RunClick lowers it, and
 * WaitForMotion and ConnectToDevice read it to give up. The link is looked up at each use, and its
 * absence counts as an abort.
 */
#include "wizardform.h"

#include "dialogs.h"
#include "formlanguage.h"
#include "icmds.h"
#include "imachinecontrol.h"
#include "instrumenttext.h"

#include <QLabel>
#include <QPalette>
#include <QPushButton>

WizardFormBase::WizardFormBase(qint32 helpContextId, LanguageStrings strings, QString abortedMessage)
    : AddInFormBase(helpContextId, std::move(strings), LinkOnRelease::Close),
      abortedMessage_(std::move(abortedMessage)) {
  setShowButtons(false);
}

WizardFormBase::~WizardFormBase() = default;

QString WizardFormBase::MessageText() const { return message_ ? message_->text() : QString(); }

QLabel *WizardFormBase::AddTitle(QWidget *parent, const QString &designed) {
  auto *title = new QLabel(designed, parent);
  title->setObjectName(QStringLiteral("lblTitle"));
  QFont font = title->font();
  font.setBold(true);
  font.setPointSize(font.pointSize() + 4);
  title->setFont(font);
  return title;
}

// Keeps the label in message_, where ShowMessage and MessageText find it; before this call the one
// does nothing and the other gives an empty text.
QLabel *WizardFormBase::AddMessageLine(QWidget *parent, const QString &designed) {
  message_ = new QLabel(designed, parent);
  message_->setObjectName(ControlArrayName(QStringLiteral("lblField"), 1));
  message_->setWordWrap(true);
  message_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  return message_;
}

QPushButton *WizardFormBase::AddStartButton(QWidget *parent) {
  auto *button = new QPushButton(QStringLiteral("Start"), parent);
  button->setObjectName(ControlArrayName(QStringLiteral("cmdButton"), 1));
  button->setStyleSheet(QStringLiteral("background-color: #c0ffc0;"));
  connect(button, &QPushButton::clicked, this, [this] { StartClicked(); });
  return button;
}

QPushButton *WizardFormBase::AddStopButton(QWidget *parent) {
  auto *button = new QPushButton(QStringLiteral("Stop"), parent);
  button->setObjectName(ControlArrayName(QStringLiteral("cmdButton"), 0));
  button->setStyleSheet(QStringLiteral("background-color: #ffc0c0;"));
  // Off until ResetWizard enables it.
  button->setEnabled(false);
  connect(button, &QPushButton::clicked, this, [this] { StopClicked(); });
  return button;
}

QPushButton *WizardFormBase::AddCloseButton(QWidget *parent) {
  auto *button = new QPushButton(QStringLiteral("Close"), parent);
  button->setObjectName(QStringLiteral("cmdClose"));
  // The host refuses while a step runs (it is guarded against a close).
  connect(button, &QPushButton::clicked, this, [this] {
    if (auto *host = qobject_cast<QWidget *>(FormParent()))
      host->close();
  });
  return button;
}

void WizardFormBase::ShowMessage(const QString &text, bool red) {
  if (!message_)
    return;
  message_->setText(text);
  red_ = red;
  QPalette palette = message_->palette();
  // The plain colour is taken from ButtonText because WindowText may still hold the red of an
  // earlier message.
  palette.setColor(QPalette::WindowText, red ? QColor(255, 0, 0) : palette.color(QPalette::ButtonText));
  message_->setPalette(palette);
}

// Sends the text already shown through ShowMessage again, so only the colour changes.
void WizardFormBase::RestoreMessageColour() { ShowMessage(MessageText(), false); }

void WizardFormBase::ResetWizard(const QString &message) {
  wizardStep_ = 1;
  ShowMessage(message, false);
  if (QPushButton *start = StartButton()) {
    start->setText(QStringLiteral("Start"));
    start->setEnabled(true);
  }
  if (QPushButton *stop = StopButton())
    stop->setEnabled(true);
}

// Returns false, with the click not run and the abort flag untouched, when another click is still
// under way or RefuseDuringRun says so. running_ is raised before the click runs, so one delivered
// in the middle of it is turned away.
bool WizardFormBase::RunClick(const std::function<void()> &click) {
  if (running_ || RefuseDuringRun())
    return false;
  running_ = true;
  SetDisableClose(true);
  // Each click is a talk with the instrument of its own: an Abort left set
  // before it (by the end of a run) stops nothing of it, while a Stop
  // during it still ends it.
  SetAbort(false);
  click();
  SetDisableClose(false);
  running_ = false;
  return true;
}

void WizardFormBase::StartClicked() {
  RunClick([this] { RunWizardStep(); });
}

// Does not pass through RunClick, which would turn it away during a step. A step under way goes on
// until it looks at the flag, while wizardStep_ is already back at 1.
void WizardFormBase::StopClicked() {
  SetAbort(true);
  SetStatusText(QStringLiteral("Aborted"));
  ResetWizard(abortedMessage_);
}

std::shared_ptr<IMachineControl> WizardFormBase::Link() const {
  return ObjectParent() ? ObjectParent()->MachineControl() : nullptr;
}

// The reply is emptied first, so without a link the caller gets false and no text left from an
// earlier command.
bool WizardFormBase::SendLine(const QString &line, QString &reply) {
  reply.clear();
  const auto link = Link();
  return link && link->SendCommand(line, &reply, false);
}

bool WizardFormBase::SendLine(const QString &line) {
  QString reply;
  return SendLine(line, reply);
}

bool WizardFormBase::WaitForMotion(const QString &line, QString &reply) {
  reply.clear();
  const auto link = Link();
  if (!link)
    return false;
  // One pass per attempt: an instrument that keeps failing costs time, never
  // memory, and Stop (or the link giving up) ends the loop.
  for (;;) {
    // `line` is sent only once the MOTION status command has succeeded; if either fails, the next
    // pass starts again with the status. The abort flag is looked at only after a failed pass, so
    // a pass that succeeds returns true even with the flag up.
    if (link->SendCommand(instrument::Status(QStringLiteral("MOTION")), &reply, false) &&
        link->SendCommand(line, &reply, false))
      return true;
    if (link->Abort())
      return false;
  }
}

bool WizardFormBase::Abort() const {
  const auto link = Link();
  // No link reads as aborted, so a loop that tests this ends instead of waiting for an instrument
  // that cannot answer.
  return !link || link->Abort();
}

void WizardFormBase::SetAbort(bool abort) {
  if (const auto link = Link())
    link->setAbort(abort);
}

void WizardFormBase::SetPortOpen(bool open) {
  if (const auto link = Link())
    link->setPortOpen(open);
}

// SetPortOpen returns nothing, so a failure is read from the abort flag. The flag must be down
// beforehand, as RunClick leaves it, or an old abort would be reported as a connection error.
bool WizardFormBase::ConnectToDevice() {
  SetStatusText(QStringLiteral("Connecting to device..."));
  SetPortOpen(true);
  if (Abort()) {
    ReportConnectionError(true);
    return false;
  }
  SetStatusText(QString());
  return true;
}

// Without the box only the status text tells of the error.
void WizardFormBase::ReportConnectionError(bool withBox) {
  if (withBox)
    MsgBox(QStringLiteral("Unable to establish connection with the device.\r\n\r\nPlease ensure that the device is "
                          "connected to this computer, \r\nswitched on and in 'Remote Mode'."),
           msgbox::OKOnly + msgbox::Exclamation, QStringLiteral("Connection error"));
  SetStatusText(QStringLiteral("Connection error"));
}
