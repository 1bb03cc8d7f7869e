#pragma once
// The page of a Dispense command: height in the well, tip offset, how much is
// dispensed, dwell and tip touch, with the stored defaults of new commands.

#include "dispense.h"
#include "liquidform.h"

namespace dispense {

class frmCmd final : public liquidkit::LiquidFormBase {
public:
  frmCmd();

  void GetFields(CmdFields &oCmdFields, const QString &sKey) override;
  void SetFields(CmdFields &oCmdFields, const QString &sKey) override;
  void SaveDefaultValues(CmdFields &oCmdFields, const QString &sKey) override;
  QString Execute(CmdFields &oCmdFields, const QString &sKey, bool bTestMode = false) override;
  bool ValidateFields(Fields &oFields, bool bAutoCorrect) override;

  // The enabling rules of the page.
  void EnableHeightControls();
  void EnablePositionOffsetControls();
  void EnableBlowOutControls();
  void EnableVolumeControls();
  void EnableDwellTimeControls();
  void EnableTipTouchControls();

  PageLists Lists() const;

protected:
  FormLoadResult Prepare() override;
  void LoadDefaultValues() override;
  void AddCmdFields(CmdFields &oCmdFields, const QString &sKey) override;
};

} // namespace dispense
