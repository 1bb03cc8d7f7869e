#pragma once
// The form of a Global Value Assign command: the record's field exchange and
// the run side (Execute, the run-list entry).

#include "cmdformbase.h"
#include "globalvalueassign.h"

namespace globalvalueassign {

class frmCmd final : public CmdFormBase {
public:
  frmCmd();

  void GetFields(CmdFields &oCmdFields, const QString &sKey) override;
  void SetFields(CmdFields &oCmdFields, const QString &sKey) override;
  QString Execute(CmdFields &oCmdFields, const QString &sKey, bool bTestMode = false) override;
  std::shared_ptr<Fields> AddToList(ICmds *oIcmds, CmdFields &oCmdFields, CmdFields &oChildCmdFields,
                                    const QString &sKey, bool &bResetHidden) override;
  bool ValidateFields(Fields &oFields, bool bAutoCorrect) override;

  // The run list handed to the last AddToList, or nullptr.
  CmdFields *RunList() const { return runList_; }
  Captions PageCaptions() const;

protected:
  void AddCmdFields(CmdFields &oCmdFields, const QString &sKey) override;

private:
  CmdFields *runList_ = nullptr;
};

} // namespace globalvalueassign
