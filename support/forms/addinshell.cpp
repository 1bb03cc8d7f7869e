// The add-in shell: the common members of an add-in form.

#include "addinshell.h"

#include "accessiblenames.h"
#include "currentrecords.h"
#include "dialogs.h"
#include "formlanguage.h"
#include "hostinterfaces.h"
#include "icmds.h"
#include "imachinecontrol.h"
#include "messagerouter.h"
#include "recordwriters.h"
#include "runguard.h"

#include <QEvent>
#include <QLineEdit>
#include <QPushButton>

// A click on the empty page gives the focus back to the host window.
class AddInFormBase::FrameClickFilter final : public QObject {
public:
  FrameClickFilter(AddInFormBase &form) : QObject(form.picFrame_), form_(form) {}
  bool eventFilter(QObject *watched, QEvent *event) override {
    // The press is only observed: returning false lets the frame handle it as usual.
    if (watched == form_.picFrame_ && event->type() == QEvent::MouseButtonPress)
      if (auto *host = qobject_cast<QWidget *>(form_.FormParent()))
        host->setFocus();
    return false;
  }

private:
  AddInFormBase &form_;
};

AddInFormBase::AddInFormBase(qint32 helpContextId, LanguageStrings strings, LinkOnRelease link)
    : helpContextId_(helpContextId), strings_(std::move(strings)), link_(link), picFrame_(new QWidget(this)) {
  setObjectName(QStringLiteral("frmAddIn"));
  picFrame_->setObjectName(QStringLiteral("picFrame"));
  // The filter is a child of picFrame_ but holds a reference to this form, so the destructor
  // deletes it by hand before the members and child widgets go.
  clickFilter_ = new FrameClickFilter(*this);
  picFrame_->installEventFilter(clickFilter_);
}

// The filter goes first: the widgets still send events while they are torn down.
AddInFormBase::~AddInFormBase() { delete clickFilter_.data(); }

QWidget *AddInFormBase::Frame() {
  // Done on request because the frame is still empty in this constructor; derived forms add their
  // controls later.
  accessiblenames::NameByLabels(picFrame_);
  return picFrame_;
}

// Null releases the form. The link is closed first, while the commands are still held, and only if
// the form was created with LinkOnRelease::Close. The unload_ hook runs last, when both the
// commands and the host are already cleared, so it must not rely on either.
void AddInFormBase::setObjectParent(const std::shared_ptr<ICmds> &cmds) {
  if (cmds) {
    objectParent_ = cmds;
    return;
  }
  if (link_ == LinkOnRelease::Close && objectParent_)
    if (const auto link = objectParent_->MachineControl())
      link->setPortOpen(false);
  objectParent_.reset();
  formParent_.clear();
  if (unload_)
    unload_();
}

void AddInFormBase::setFormParent(QObject *host) { formParent_ = host; }

void AddInFormBase::SetChanged() {
  // Filling the controls during loading does not count as a change by the operator.
  if (formParent_ && !Loading())
    host::SetChanged(formParent_, true);
}

// Unlike SetChanged, this ignores Loading and can also clear the flag.
void AddInFormBase::SetHostChanged(bool changed) { host::SetChanged(formParent_, changed); }

// The leading :: is needed because the member hides the free function of the same name.
bool AddInFormBase::RefuseDuringRun() { return ::RefuseDuringRun(formParent_, windowTitle()); }

void AddInFormBase::SetStatusText(const QString &text) { host::SetStatusText(formParent_, text); }

void AddInFormBase::SetDisableClose(bool disable) { host::SetDisableClose(formParent_, disable); }

qint16 AddInFormBase::ShowMessageDialogue(const QString &prompt, qint16 buttons, const QString &title,
                                          AnswerInLog answer) {
  // Without a parent, or with one that is no MessageRouter, the cast gives null and a plain
  // message box asks instead; `answer` is not used on that path.
  if (auto *router = dynamic_cast<MessageRouter *>(objectParent_.get()))
    return router->ShowMessageDialogue(prompt, buttons, title, 0, answer);
  return static_cast<qint16>(MsgBox(prompt, buttons + msgbox::Exclamation, title));
}

void AddInFormBase::LoadLanguage() {
  LoadFormLanguage(this, strings_);
  // An empty string leaves the window title as it was.
  if (const QString title = strings_.LoadLanguageString(101); !title.isEmpty())
    setWindowTitle(title);
}

QPushButton *AddInFormBase::cmdButton(int index) const {
  return picFrame_->findChild<QPushButton *>(ControlArrayName(QStringLiteral("cmdButton"), index));
}

void AddInFormBase::CleanTyping(QLineEdit *box, std::function<QString(const QString &)> clean) {
  connect(box, &QLineEdit::textEdited, box, [box, clean = std::move(clean)](const QString &typed) {
    const QString kept = clean(typed);
    // Leaving unchanged text alone matters, since setText clears the undo history and moves the
    // cursor to the end.
    if (kept == typed)
      return;
    // Typing "a" into "123" after the 2 gives "12a3" with the cursor at 3; cleaned to "123", the
    // cursor goes to 3 - (4 - 3) = 2, where it was.
    const int cursor = box->cursorPosition() - static_cast<int>(typed.size() - kept.size());
    // setText does not emit textEdited, so this handler does not call itself.
    box->setText(kept);
    box->setCursorPosition(std::max(0, cursor));
  });
}

QString AddInFormBase::ReportWriteFailure(const QString &what) {
  const QString text =
      QStringLiteral("%1 could not be saved: %2.").arg(what, WriteFailureReason(DefaultInstrumentFile()));
  // The status text is set before the box opens, so the reason can still be read there after the
  // box is closed.
  SetStatusText(text);
  MsgBox(text, msgbox::OKOnly + msgbox::Exclamation, windowTitle());
  return text;
}
