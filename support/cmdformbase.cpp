/*
 * Supplies the behaviour command forms share: a window with a frame the host can embed, texts and
 * images, help, and the copying of a command into another list. Load fills in the texts first and
 * then calls Prepare for the form's own setup. Because the frame may leave the window, lookups and
 * destruction both check where it currently sits. The host given to setParent serves the status
 * text and the frame's click filter alike.
 */
#include "cmdformbase.h"

#include "cmdfields.h"
#include "fields.h"
#include "formlanguage.h"
#include "hostinterfaces.h"
#include "listhelpers.h"

#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QWidget>

#include <dlfcn.h>

// A click on the frame gives the focus to the host's command tree.
class CmdFormBase::FrameClickFilter final : public QObject {
public:
  // As a child of the frame, the filter is deleted with it, in whichever window the frame ends up.
  explicit FrameClickFilter(QWidget *frame) : QObject(frame) {}
  void setHost(QObject *host) { host_ = host; }

  bool eventFilter(QObject *watched, QEvent *event) override {
    if (event->type() == QEvent::MouseButtonPress && host_) {
      // The tree is looked up at each click, so it may be created after the host is set; without
      // one the focus stays where it is.
      if (auto *tree = host_->findChild<QWidget *>(QStringLiteral("tvwList")))
        tree->setFocus(Qt::MouseFocusReason);
    }
    return QObject::eventFilter(watched, event);
  }

private:
  QPointer<QObject> host_;
};

CmdFormBase::CmdFormBase(CmdPlugin plugin, LanguageStrings strings)
    : plugin_(plugin), strings_(std::move(strings)), images_(plugin), window_(std::make_unique<QWidget>()) {
  window_->setObjectName(QStringLiteral("frmCmd"));
  window_->setWindowTitle(Plugin().TitleText());
  auto *frame = new QWidget(window_.get());
  frame->setObjectName(QStringLiteral("picFrame"));
  frame_ = frame;
  clickFilter_ = new FrameClickFilter(frame);
  frame->installEventFilter(clickFilter_);
}

CmdFormBase::~CmdFormBase() {
  // The frame may be shown in a host window; unloading the form takes it
  // out of there too.
  if (frame_ && !window_->isAncestorOf(frame_))
    delete frame_.data();
  // A frame still inside the window is deleted here as its descendant.
  window_.reset();
}

FormLoadResult CmdFormBase::Load() {
  LoadFormLanguage(window_.get(), strings_, &images_);
  const FormLoadResult prepared = Prepare();
  // Set after Prepare, so a HelpFile assigned there would be overwritten.
  help_.HelpFile = DefaultHelpFile();
  return prepared;
}

QString CmdFormBase::LibraryFolder() {
  // The address of this function lies in the module the support code is
  // linked into: the plug-in's own library (or the program in tests).
  Dl_info info{};
  if (dladdr(reinterpret_cast<void *>(&CmdFormBase::LibraryFolder), &info) == 0 || !info.dli_fname)
    return {};
  // For example, "/opt/app/plugins/libmove.so" gives "/opt/app/plugins", with no trailing slash;
  // HelpFileName adds the slash itself.
  return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
}

QString CmdFormBase::HelpFileName(const CmdPluginInfo &plugin, const QString &libraryFolder) {
  return libraryFolder + (plugin.Intrinsic ? QStringLiteral("/Orbelle.hlp") : QStringLiteral("/Pellion.hlp"));
}

QString CmdFormBase::DefaultHelpFile() const { return HelpFileName(Plugin(), LibraryFolder()); }

// On failure the reason goes to the host's status text and the caller gets false.
bool CmdFormBase::ShowHelp() {
  if (help_.ShowContextHelp(helpContextId_))
    return true;
  host::SetStatusText(host_.data(), help_.LastMessage());
  return false;
}

// An embedded frame is no longer found from the window, so it is added along with its descendants.
// The result then still covers the same widgets as before embedding.
QList<QWidget *> CmdFormBase::Controls() const {
  QList<QWidget *> controls = window_->findChildren<QWidget *>();
  if (frame_ && !window_->isAncestorOf(frame_)) {
    controls.append(frame_.data());
    controls.append(frame_->findChildren<QWidget *>());
  }
  return controls;
}

QObject *CmdFormBase::AsObject() { return window_.get(); }

void CmdFormBase::setParent(QObject *host) {
  host_ = host;
  if (clickFilter_)
    clickFilter_->setHost(host);
}

void CmdFormBase::SetField(Field &oField, const QVariant &vValue) { SetControlValue(Controls(), oField, vValue); }

std::shared_ptr<Fields> CmdFormBase::AddToList(ICmds *, CmdFields &oCmdFields, CmdFields &oChildCmdFields,
                                               const QString &sKey, bool &) {
  // The number comes from the receiving list: key "MOVE" with next number 3 becomes "MOVE.3", so
  // one command can be added repeatedly.
  const qint32 n = oChildCmdFields.NextKey();
  auto entry = oChildCmdFields.AddFields(this, QString(), sKey + u'.' + QString::number(n));
  const auto source = oCmdFields.Item(sKey);
  // When sKey is not in the source list, the new entry is returned without copied values; when no
  // entry was made, the result is null.
  if (entry && source)
    CmdFields::Copy(*source, *entry);
  return entry;
}

// Accepts any field set and marks it valid, with no checks of its own.
bool CmdFormBase::ValidateFields(Fields &oFields, bool) {
  oFields.Valid = true;
  return true;
}

QString CmdFormBase::Name() const { return window_->objectName(); }

QVariant CmdFormBase::CmdImage(qint16 iSize, bool bValid) { return images_.GetCmdImage(iSize, bValid); }

QString CmdFormBase::Title() const {
  if (auto *title = Control<QLabel>(QStringLiteral("lblTitle")))
    return title->text();
  return {};
}
