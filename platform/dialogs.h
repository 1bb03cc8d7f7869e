#pragma once
// The one seam through which the program asks the user anything: message
// boxes, input boxes and the open and save file dialogs. The real one shows
// Qt dialogs; tests install a scripted one that records every question and
// answers it, so no test ever blocks on a modal window.

#include "platform_export.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class QWidget;

namespace msgbox {
// Button sets (the low bits of a style value).
constexpr int OKOnly = 0;
constexpr int OKCancel = 1;
constexpr int AbortRetryIgnore = 2;
constexpr int YesNoCancel = 3;
constexpr int YesNo = 4;
constexpr int RetryCancel = 5;
// Icons.
constexpr int Critical = 16;
constexpr int Question = 32;
constexpr int Exclamation = 48;
constexpr int Information = 64;
// Default button.
constexpr int DefaultButton1 = 0;
constexpr int DefaultButton2 = 256;
constexpr int DefaultButton3 = 512;
// Results.
constexpr int OK = 1;
constexpr int Cancel = 2;
constexpr int Abort = 3;
constexpr int Retry = 4;
constexpr int Ignore = 5;
constexpr int Yes = 6;
constexpr int No = 7;

constexpr int Buttons(int style) { return style & 0x0F; }
constexpr int Icon(int style) { return style & 0xF0; }
constexpr int DefaultButton(int style) { return (style & 0xF00) >> 8; }
// The result the window-close button gives for a button set.
ORBELLE_PLATFORM_EXPORT int CloseResult(int style);
} // namespace msgbox

struct FileDialogRequest {
  enum Mode { Open, Save } mode = Open;
  QString title;
  QString folder;       // initial folder (see ChooseFile)
  QString fileName;     // initial file name
  QStringList filters;  // "Orbelle sequence files (*.obs)", "All files (*)"
  QString defaultSuffix; // without the dot
  bool overwritePrompt = true;
  // The kind of file asked for ("Sequence", "CalibrationBackup", ...): the
  // dialogs of one kind share the folder they start in.
  QString kind;
};

class ORBELLE_PLATFORM_EXPORT Dialogs {
public:
  virtual ~Dialogs();

  // A message box; returns one of the msgbox results (1 OK to 7 No).
  virtual int MsgBox(const QString &prompt, int style, const QString &title) = 0;
  // An input box; no value when the user cancels.
  virtual std::optional<QString> InputBox(const QString &prompt, const QString &title,
                                          const QString &defaultText) = 0;
  // A file dialog; "" when the user cancels.
  virtual QString FileDialog(const FileDialogRequest &request) = 0;

  // The dialogs in use: the Qt one unless another was installed.
  static Dialogs &Instance();
  // Installs the given dialogs (nullptr returns to the Qt ones); returns the previous.
  static std::shared_ptr<Dialogs> Install(std::shared_ptr<Dialogs> dialogs);
  // Parent window for the Qt dialogs (the main window sets itself).
  static void SetParentWindow(QWidget *parent);
};

// The real dialogs.
class ORBELLE_PLATFORM_EXPORT QtDialogs final : public Dialogs {
public:
  int MsgBox(const QString &prompt, int style, const QString &title) override;
  std::optional<QString> InputBox(const QString &prompt, const QString &title, const QString &defaultText) override;
  QString FileDialog(const FileDialogRequest &request) override;
};

// The file dialog of the dialogs in use, started in a folder the user knows:
// request.folder when it names an existing folder by its full path, else the
// folder a file of request.kind was last chosen in (Orbelle.ini
// [RecentFolders] <kind>), else the user's documents folder (the home folder
// when there is none) - never the program's working folder. The folder of a
// chosen file is remembered for its kind. Returns the chosen path, "" when
// the user cancels.
ORBELLE_PLATFORM_EXPORT QString ChooseFile(FileDialogRequest request);

// Short forms.
inline int MsgBox(const QString &prompt, int style = msgbox::OKOnly, const QString &title = QString()) {
  return Dialogs::Instance().MsgBox(prompt, style, title);
}
