#pragma once
// The page of a Dispense command: height in the well, tip offset, how much is
// dispensed, dwell and tip touch, with the stored defaults of new commands.

#include "dispense.h"
#include "liquidform.h"

namespace dispense {

class frmCmd final : public liquidkit::LiquidFormBase {
public:
  frmCmd();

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
  // Its check reads only the command and the settings files.
  bool KeepsChecks() const override { return true; }
  FormLoadResult Prepare() override;
  void LoadDefaultValues() override;
  const std::vector<FieldRow> &FieldRows() const override;
  std::vector<FieldRow> ShownRows() const override;
  QString Summary(const Fields &record) const override;
  QString DefaultsSection() const override;
  const std::vector<DefaultRow> &DefaultRows() const override;
};

} // namespace dispense
