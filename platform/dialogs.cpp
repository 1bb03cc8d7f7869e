/*
 * Asks the user questions through whichever Dialogs object is installed, with Qt dialogs made on
 * first use when there is none. The installed object and the parent window are shared by the whole
 * program. Each QtDialogs method runs its dialog modally, turns the outcome into a plain result
 * and then returns the keyboard to the window that had it. ChooseFile sits on top: it settles the
 * starting folder, asks through the installed object and stores the chosen folder for the next
 * request of the same kind.
 */
#include "dialogs.h"

#include <QApplication>
#include "appdata.h"
#include "inihelper.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>

namespace {
// A static inside a function is built at first use, so the order in which other static objects are
// set up does not matter.
std::shared_ptr<Dialogs> &installed() {
  static std::shared_ptr<Dialogs> d;
  return d;
}
// QPointer turns null when the window is destroyed, so a later dialog simply has no parent.
QPointer<QWidget> &parentWindow() {
  static QPointer<QWidget> p;
  return p;
}

// The window that was active before a dialog gets the keyboard back when the
// dialog closes: a desktop without a window manager (or one that will not
// move the focus on its own) would leave the keys going nowhere.
class FocusReturns {
public:
  // The window is noted at construction, so this object must be made before the dialog is shown;
  // afterwards the active window would be the dialog itself.
  FocusReturns() : window_(QApplication::activeWindow() ? QApplication::activeWindow() : parentWindow().data()) {}
  ~FocusReturns() {
    // The window may have been destroyed or hidden while the dialog ran. If another modal window
    // is still up, the keyboard is left to that one.
    if (window_ && window_->isVisible() && !QApplication::activeModalWidget() && !window_->isActiveWindow())
      window_->activateWindow();
  }
  FocusReturns(const FocusReturns &) = delete;
  FocusReturns &operator=(const FocusReturns &) = delete;

private:
  QPointer<QWidget> window_;
};
} // namespace

// Only the button bits count: a style of 36 (Question 32 + YesNo 4) gives No.
int msgbox::CloseResult(int style) {
  switch (Buttons(style)) {
  case OKOnly: return OK;
  case AbortRetryIgnore: return Abort; // has no Cancel; closing is not offered
  case YesNo: return No;
  default: return Cancel;
  }
}

Dialogs::~Dialogs() = default;

// The reference is to the object held in installed(), so it should not be kept across a call to
// Install, which may release that object.
Dialogs &Dialogs::Instance() {
  auto &d = installed();
  if (!d)
    d = std::make_shared<QtDialogs>();
  return *d;
}

// The returned pointer may be null if no dialogs were in use yet; handing it back to Install later
// restores that state too.
std::shared_ptr<Dialogs> Dialogs::Install(std::shared_ptr<Dialogs> dialogs) {
  auto previous = installed();
  installed() = std::move(dialogs);
  return previous;
}

void Dialogs::SetParentWindow(QWidget *parent) { parentWindow() = parent; }

int QtDialogs::MsgBox(const QString &prompt, int style, const QString &title) {
  using namespace msgbox;
  // Declared before the box so that it is destroyed after it: the keyboard is handed back once the
  // box has gone.
  const FocusReturns focus;
  QMessageBox box(parentWindow());
  box.setWindowTitle(title.isEmpty() ? QApplication::applicationName() : title);
  box.setText(prompt);
  switch (Icon(style)) {
  case Critical: box.setIcon(QMessageBox::Critical); break;
  case Question: box.setIcon(QMessageBox::Question); break;
  case Exclamation: box.setIcon(QMessageBox::Warning); break;
  case Information: box.setIcon(QMessageBox::Information); break;
  default: break;
  }
  struct B { QMessageBox::StandardButton button; int result; };
  // One list decides which buttons are shown, which is the default and what each returns, so its
  // order must match DefaultButton1 to DefaultButton3.
  QList<B> buttons;
  switch (Buttons(style)) {
  case OKCancel: buttons = {{QMessageBox::Ok, OK}, {QMessageBox::Cancel, Cancel}}; break;
  case AbortRetryIgnore: buttons = {{QMessageBox::Abort, Abort}, {QMessageBox::Retry, Retry}, {QMessageBox::Ignore, Ignore}}; break;
  case YesNoCancel: buttons = {{QMessageBox::Yes, Yes}, {QMessageBox::No, No}, {QMessageBox::Cancel, Cancel}}; break;
  case YesNo: buttons = {{QMessageBox::Yes, Yes}, {QMessageBox::No, No}}; break;
  case RetryCancel: buttons = {{QMessageBox::Retry, Retry}, {QMessageBox::Cancel, Cancel}}; break;
  default: buttons = {{QMessageBox::Ok, OK}}; break;
  }
  for (const B &b : buttons)
    box.addButton(b.button);
  // A style of 292 (256 + 32 + 4) gives index 1, the No of a Yes/No box. An index past the list,
  // such as 2 with two buttons, sets no default and leaves the choice to Qt.
  const int def = DefaultButton(style);
  if (def < buttons.size())
    box.setDefaultButton(buttons[def].button);
  box.exec();
  // A box closed without a button gives no match in the list and falls through to CloseResult.
  const auto clicked = box.standardButton(box.clickedButton());
  for (const B &b : buttons)
    if (b.button == clicked)
      return b.result;
  return CloseResult(style);
}

std::optional<QString> QtDialogs::InputBox(const QString &prompt, const QString &title, const QString &defaultText) {
  bool ok = false;
  const FocusReturns focus;
  const QString text = QInputDialog::getText(parentWindow(), title, prompt, QLineEdit::Normal, defaultText, &ok);
  // The flag tells a cancel from an accepted empty text, which is returned as an empty string.
  if (!ok)
    return std::nullopt;
  return text;
}

namespace {

// The dialog's folder and file-type lists stand beside their captions but
// are not named by them: a screen reader would call each by the entry it
// shows. Each is named by its caption.
void NameFileDialogLists(QFileDialog &dialog) {
  const struct {
    const char *list;
    const char *caption;
  } lists[] = {{"lookInCombo", "lookInLabel"}, {"fileTypeCombo", "fileTypeLabel"}};
  // The lists are looked up by the object names inside Qt's own dialog. A pair that is not found,
  // or a list that already has a name, is left alone.
  for (const auto &pair : lists) {
    auto *list = dialog.findChild<QComboBox *>(QLatin1String(pair.list));
    const auto *caption = dialog.findChild<QLabel *>(QLatin1String(pair.caption));
    if (!list || !caption || !list->accessibleName().isEmpty())
      continue;
    QString name = caption->text();
    // The access-key mark and the trailing colon are for the eye only: "Files of &type:" becomes
    // "Files of type".
    name.remove(QLatin1Char('&'));
    while (name.endsWith(QLatin1Char(':')) || name.endsWith(QLatin1Char(' ')))
      name.chop(1);
    list->setAccessibleName(name);
  }
}

} // namespace

QString QtDialogs::FileDialog(const FileDialogRequest &request) {
  const FocusReturns focus;
  QFileDialog dlg(parentWindow(), request.title, request.folder);
  dlg.setAcceptMode(request.mode == FileDialogRequest::Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  // Saving must accept a name that does not exist yet; opening must not.
  dlg.setFileMode(request.mode == FileDialogRequest::Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  if (!request.filters.isEmpty())
    dlg.setNameFilters(request.filters);
  if (!request.defaultSuffix.isEmpty())
    dlg.setDefaultSuffix(request.defaultSuffix);
  if (!request.fileName.isEmpty())
    dlg.selectFile(request.fileName);
  if (!request.overwritePrompt)
    dlg.setOption(QFileDialog::DontConfirmOverwrite);
  // Done after the options are set and just before the dialog runs, so the captions are read in
  // their final state.
  NameFileDialogLists(dlg);
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
    return {};
  return dlg.selectedFiles().constFirst();
}

namespace {

const QString kRecentFolders = QStringLiteral("RecentFolders");

bool IsFolder(const QString &folder) {
  const QFileInfo info(folder);
  // Without the absolute check, isDir would resolve a relative name against the working folder and
  // could accept it.
  return !folder.isEmpty() && info.isAbsolute() && info.isDir();
}

QString DocumentsFolder() {
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  return IsFolder(documents) ? documents : QDir::homePath();
}

} // namespace

// The request is taken by value, so filling in its folder does not change the caller's copy.
QString ChooseFile(FileDialogRequest request) {
  const QString settings = AppDataFile(QStringLiteral("Orbelle.ini"));
  // A relative or missing folder would leave the dialog in the working folder.
  if (!IsFolder(request.folder)) {
    // Without a kind or a settings file there is nothing to look up, and the empty text fails
    // IsFolder. So does a remembered folder deleted since, and both end in the documents folder.
    const QString last = request.kind.isEmpty() || settings.isEmpty()
                             ? QString()
                             : IniHelper().ReadValue(kRecentFolders, request.kind, settings, QString());
    request.folder = IsFolder(last) ? last : DocumentsFolder();
  }
  const QString chosen = Dialogs::Instance().FileDialog(request);
  if (chosen.isEmpty() || request.kind.isEmpty() || settings.isEmpty())
    return chosen;
  const QString folder = QFileInfo(chosen).absolutePath();
  const IniHelper ini;
  // The folder is checked again because an installed dialog may return any path. The settings file
  // is written only when the folder differs from the stored one.
  if (IsFolder(folder) && ini.ReadValue(kRecentFolders, request.kind, settings, QString()) != folder)
    ini.WriteValue(kRecentFolders, request.kind, settings, folder);
  return chosen;
}
