#pragma once
// The page of a Mix command: cycles, volume, the two heights of a stroke,
// blow-out and tip touch, with the stored defaults of new commands.

#include "liquidform.h"
#include "mix.h"

namespace mix {

class frmCmd final : public liquidkit::LiquidFormBase {
public:
  frmCmd();

  void GetFields(CmdFields &oCmdFields, const QString &sKey) override;
  void SetFields(CmdFields &oCmdFields, const QString &sKey) override;
  void SaveDefaultValues(CmdFields &oCmdFields, const QString &sKey) override;
  QString Execute(CmdFields &oCmdFields, const QString &sKey, bool bTestMode = false) override;
  bool ValidateFields(Fields &oFields, bool bAutoCorrect) override;

  void UpdateBlowOutControls();
  void UpdateTipTouchControls();
  PageLists Lists() const;

protected:
  FormLoadResult Prepare() override;
  void LoadDefaultValues() override;
  void AddCmdFields(CmdFields &oCmdFields, const QString &sKey) override;
};

} // namespace mix
