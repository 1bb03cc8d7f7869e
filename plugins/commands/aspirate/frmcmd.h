#pragma once
// The page of an Aspirate command: liquid, air gaps, height in the well, tip
// offset, overstroke, volume, dwell and tip touch, with the stored defaults of
// new commands.

#include "aspirate.h"
#include "liquidform.h"

namespace aspirate {

class frmCmd final : public liquidkit::LiquidFormBase {
public:
  frmCmd();

  QString Execute(CmdFields &oCmdFields, const QString &sKey, bool bTestMode = false) override;
  bool ValidateFields(Fields &oFields, bool bAutoCorrect) override;

  // The enabling rules of the page.
  void EnableOverstrokeControls();
  void EnableDwellTimeControls();
  void EnablePositionOffsetControls();
  void EnableHeightControls();
  void EnableTipTouchControls();
  void EnablePostAirGapControls();
  void EnablePreAirGapControls();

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

private:
  void RefillLiquids();
};

} // namespace aspirate
