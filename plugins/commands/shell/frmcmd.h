#pragma once
// The page of a Shell command: the program, its parameters and whether the
// run waits for it, and how its window is shown; and the run side (Execute
// with the message window, the run-list entry, the check of the program).

#include "cmdformbase.h"
#include "pendingpage.h"
#include "shell.h"

#include <memory>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace shell {

class frmMessage;

class frmCmd final : public CmdFormBase {
public:
  frmCmd();
  ~frmCmd() override;

  void GetFields(CmdFields &oCmdFields, const QString &sKey) override;
  void SetFields(CmdFields &oCmdFields, const QString &sKey) override;
  QString Execute(CmdFields &oCmdFields, const QString &sKey, bool bTestMode = false) override;
  bool ValidateFields(Fields &oFields, bool bAutoCorrect) override;
  std::shared_ptr<Fields> AddToList(ICmds *oIcmds, CmdFields &oCmdFields, CmdFields &oChildCmdFields,
                                    const QString &sKey, bool &bResetHidden) override;

  Captions PageCaptions() const;

  // Empties the texts, ticks the wait and chooses Visible and Normal.
  void ResetForm();
  // Greys the size choice for a hidden window and the message for a shown one.
  void EnableWindowControls(bool visible);
  // Asks for the program file.
  void SelectProgram();

  // The message window, once a command has shown it.
  frmMessage *MessageWindow() const { return message_.get(); }

protected:
  // The reset page is the same whatever command it showed.
  void LoadDefaultValues() override {
    pendingPage_.Forget();
    ResetForm();
  }
  void ShowPendingPage() override { pendingPage_.Load(); }
  void StoredDefaults(Fields &record) override;
  void AddCmdFields(CmdFields &oCmdFields, const QString &sKey) override;
  QString DefaultHelpFile() const override { return DataFolderHelpFile(); }
  // Entries are keyed by the command type: "SHELL.<n>".
  QString RunListEntryKey(CmdFields &oChildCmdFields, const QString &sKey) override;

private:
  Settings PageSettings() const;
  // Loads a command into the page (GetFields outside the reading of a file).
  void ShowFields(CmdFields &oCmdFields, const QString &sKey);

  QLineEdit *txtFilename_ = nullptr;
  QLineEdit *txtParameters_ = nullptr;
  QCheckBox *chkWait_ = nullptr;
  QPushButton *cmdSelect_ = nullptr;
  QRadioButton *optViewVisible_ = nullptr;
  QRadioButton *optViewHidden_ = nullptr;
  QRadioButton *optWindowNormal_ = nullptr;
  QRadioButton *optWindowMinimized_ = nullptr;
  QRadioButton *optWindowMaximized_ = nullptr;
  QPlainTextEdit *txtMessage_ = nullptr;
  std::unique_ptr<frmMessage> message_;
  // The driver the run list was built for: its port log hears how a
  // waited-for program ended.
  ICmds *runCmds_ = nullptr;
  PendingPage pendingPage_{*this, &frmCmd::ShowFields};
};

} // namespace shell
