#pragma once
// The page of a Head Eject command: a description only; the nest and head
// come from the Head Collect before it.

#include "cmdformbase.h"
#include "headeject.h"

namespace headeject {

class frmCmd final : public CmdFormBase {
public:
  frmCmd();

  void GetFields(CmdFields &oCmdFields, const QString &sKey) override;
  void SetFields(CmdFields &oCmdFields, const QString &sKey) override;
  QString Execute(CmdFields &oCmdFields, const QString &sKey, bool bTestMode = false) override;
  std::shared_ptr<Fields> AddToList(ICmds *oIcmds, CmdFields &oCmdFields, CmdFields &oChildCmdFields,
                                    const QString &sKey, bool &bResetHidden) override;
  bool ValidateFields(Fields &oFields, bool bAutoCorrect) override;

protected:
  void AddCmdFields(CmdFields &oCmdFields, const QString &sKey) override;

private:
  RunState run_;
};

} // namespace headeject
