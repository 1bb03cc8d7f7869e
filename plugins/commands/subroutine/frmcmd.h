#pragma once
// The form of a procedure: one name box. New procedures are named
// "Untitled", "Untitled (2)", ... so that names stay unique in a sequence.

#include "cmdformbase.h"

class QLineEdit;

namespace subroutine {

class frmCmd final : public CmdFormBase {
public:
  frmCmd();

  void GetFields(CmdFields &oCmdFields, const QString &sKey) override;
  void SetFields(CmdFields &oCmdFields, const QString &sKey) override;
  std::shared_ptr<Fields> AddToList(ICmds *oIcmds, CmdFields &oCmdFields, CmdFields &oChildCmdFields,
                                    const QString &sKey, bool &bResetHidden) override;

protected:
  void AddCmdFields(CmdFields &oCmdFields, const QString &sKey) override;
  QString DefaultHelpFile() const override;

private:
  QString DefaultName() const;
  void SetNodeText(Fields &record) const;

  QLineEdit *txtName_ = nullptr;
};

} // namespace subroutine
