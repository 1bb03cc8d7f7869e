#pragma once
// The page of a Tip Eject command: on a microtiter module, how the run goes
// on after the operator has removed the tip magazine.

#include "tipcmdform.h"
#include "tipeject.h"

namespace tipeject {

class frmCmd final : public TipCmdForm {
public:
  frmCmd();

  void GetFields(CmdFields &oCmdFields, const QString &sKey) override;
  void SetFields(CmdFields &oCmdFields, const QString &sKey) override;
  void SaveDefaultValues(CmdFields &oCmdFields, const QString &sKey) override;
  bool ValidateFields(Fields &oFields, bool bAutoCorrect) override;
  QString Execute(CmdFields &oCmdFields, const QString &sKey, bool bTestMode = false) override;

  const EjectState &State() const { return state_; }

protected:
  // Its check reads only the command and the settings files.
  bool KeepsChecks() const override { return true; }
  void LoadDefaultValues() override;
  void AddCmdFields(CmdFields &oCmdFields, const QString &sKey) override;

private:
  EjectState state_;
};

} // namespace tipeject
