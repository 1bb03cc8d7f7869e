#pragma once
// The form of Group Commands: title, number of iterations and the option
// that restarts running counters on the first iteration.

#include "cmdformbase.h"

class QCheckBox;
class QLineEdit;

namespace repeatloop {

class frmCmd final : public CmdFormBase {
public:
  frmCmd();

  void GetFields(CmdFields &oCmdFields, const QString &sKey) override;
  void SetFields(CmdFields &oCmdFields, const QString &sKey) override;
  std::shared_ptr<Fields> AddToList(ICmds *oIcmds, CmdFields &oCmdFields, CmdFields &oChildCmdFields,
                                    const QString &sKey, bool &bResetHidden) override;
  bool ValidateFields(Fields &oFields, bool bAutoCorrect) override;

protected:
  void AddCmdFields(CmdFields &oCmdFields, const QString &sKey) override;
  QString DefaultHelpFile() const override;
  // A new loop is the same whatever the page showed (the page is cleared
  // first).
  bool KeepsDefaults() const override { return true; }

private:
  void ClearForm();
  void SetNodeText(Fields &record) const;

  QLineEdit *txtTitle_ = nullptr;
  QLineEdit *txtLoop_ = nullptr;
  QCheckBox *chkResetCounter_ = nullptr;
};

} // namespace repeatloop
