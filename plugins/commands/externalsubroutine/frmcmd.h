#pragma once
// The form of an External Procedure File: the file, the stamp it had when
// its procedures were brought in, and whether a changed file makes the
// command invalid. The sequence editor brings the procedures in.

#include "cmdformbase.h"
#include "pendingpage.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace externalsubroutine {

class frmCmd final : public CmdFormBase {
public:
  frmCmd();

  void GetFields(CmdFields &oCmdFields, const QString &sKey) override;
  void SetFields(CmdFields &oCmdFields, const QString &sKey) override;
  std::shared_ptr<Fields> AddToList(ICmds *, CmdFields &, CmdFields &, const QString &, bool &) override {
    return nullptr;
  }
  bool ValidateFields(Fields &oFields, bool bAutoCorrect) override;

  // The buttons.
  void Select();
  void Reload();

protected:
  void AddCmdFields(CmdFields &oCmdFields, const QString &sKey) override;
  void ShowPendingPage() override { pendingPage_.Load(); }
  QString DefaultHelpFile() const override;
  // A file named relative to its sequence is found beside that sequence.
  bool KeepsRecordDocuments() const override { return true; }

private:
  // Loads a command into the page (GetFields outside the reading of a file).
  void ShowFields(CmdFields &oCmdFields, const QString &sKey);
  void ClearForm();
  void ShowStamp(const QString &path);
  void ShowChanged(bool changed);
  // The folder of the sequence `record` belongs to (of the one shown, for
  // none); empty when that sequence is no longer open.
  QString BaseFolder(const Fields *record = nullptr) const;
  void SetNodeText(Fields &record) const;

  QLineEdit *txtFilename_ = nullptr;
  QLineEdit *txtPath_ = nullptr;
  QLabel *lblFileDate_ = nullptr;
  QLabel *lblFileTime_ = nullptr;
  QLabel *lblFileSize_ = nullptr;
  QCheckBox *chkCheckFile_ = nullptr;
  QLabel *lblFileChanged_ = nullptr;
  QPushButton *reload_ = nullptr;
  PendingPage pendingPage_{*this, &frmCmd::ShowFields};
};

} // namespace externalsubroutine
