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
  QString Execute(CmdFields &oCmdFields, const QString &sKey, bool bTestMode = false) override;
  bool ValidateFields(Fields &oFields, bool bAutoCorrect) override;

  void UpdateBlowOutControls();
  void UpdateTipTouchControls();
  PageLists Lists() const;

protected:
  // Its check reads only the command and the settings files.
  bool KeepsChecks() const override { return true; }
  FormLoadResult Prepare() override;
  void LoadDefaultValues() override;
  const std::vector<FieldRow> &FieldRows() const override;
  QString Summary(const Fields &record) const override;
  QString DefaultsSection() const override;
  const std::vector<DefaultRow> &DefaultRows() const override;
  QString StoredText(const FieldRow &row, const QVariant &value) const override;
};

} // namespace mix
