#pragma once
// The sequence editor as the main window, the run chain and the host windows
// see it. The editor widget is built apart from those three and knows none of
// them; this window carries it (filling the child window of the main window)
// and answers each of their interfaces from it. Closing the window asks the
// editor first ("Save changes ?"); an editor that keeps its work keeps the
// window open.

#include "hosts/hostshell.h"
#include "shell/ieditorwindow.h"
#include "validation/validationinterfaces.h"

#include <QWidget>

class IEditorHost;
class ProgramDriver;
class frmMain;
class frmSequenceEditor;

class EditorWindow final : public QWidget, public IEditorWindow, public IValidationEditor, public HostEditor {
  Q_OBJECT
public:
  EditorWindow(IEditorHost &host, frmMain &main, const ProgramDriver &driver);
  ~EditorWindow() override;

  frmSequenceEditor &Editor() const { return *editor_; }
  // The least size that keeps the editor's own buttons in the window: the
  // tree with the separator where it is, the button strip right of it, and
  // the strips above and below the command area at their least. The main
  // window's arrangements give the window no less.
  QSize minimumSizeHint() const override;
  // The window that carries an editor widget, or nullptr (also while the
  // window is still being built).
  static EditorWindow *Of(const frmSequenceEditor *editor);

  // IEditorWindow
  QWidget *EditorWidget() override { return this; }
  bool GetSequenceFile(const QString &sFilename, const QString &sPath) override;
  bool Changed() const override;
  bool Executing() const override;
  bool UserValidated() const override;
  void SaveFile(bool bSaveAs) override;
  void Toolbox_ButtonClick(const QString &sKey, const QString &sToolTip) override;
  void DeleteNode() override;
  void EditCut() override;
  void EditCopy() override;
  void EditPaste(::CmdFields &oClipboard) override;
  void DoActivate() override;
  void DoDeactivate() override;
  void ResetEditor() override;
  void ApplyPendingEdits() override;
  std::shared_ptr<::CmdFields> oCmdFields() override;
  QString GlobalValueList() const override;
  qint32 HelpContextID() const override;
  QString HelpModule() const override;
  QWidget *CommandTree() const override;
  QWidget *CommandPage() const override;
  bool Working() const override;
  std::shared_ptr<void> HoldWhileOpening() override;
  void WaitToClose() override;
  QString WaitingText() const override;
  // A close came while work was under way: the editor says that the window
  // closes when the work ends (and starts nothing new for work that holds
  // it).
  void WaitForWorkToClose();

  // IValidationEditor
  ::CmdFields &Document() override;
  std::shared_ptr<::CmdFields> RunCmdFields() const override;
  void setRunCmdFields(std::shared_ptr<::CmdFields> runList) override;
  bool FileValid() const override;
  bool HasScriptCmd() const override;
  void UpdateFileValidation(qint16 state) override;
  void MarkInvalid(const QString &key, const QString &failText) override;
  void setChanged(bool changed) override;
  void SelectRoot() override;
  void ShowNode(const QString &key) override;
  bool ShowNodeInFile(const QString &path, const QString &key, const QString &note) override;
  std::shared_ptr<void> HoldForValidation() override;
  bool CloseWaiting() const override;

  // HostEditor
  std::shared_ptr<::CmdFields> CmdFields() const override;
  void setExecuting(bool executing) override;
  int Tag() const override;

protected:
  void closeEvent(QCloseEvent *event) override;

private:
  // The editor's work has ended: a close that waited for it is made now.
  void closeAfterWork();

  frmMain &main_;
  const ProgramDriver &driver_;
  frmSequenceEditor *editor_ = nullptr;
  bool ready_ = false;
};
