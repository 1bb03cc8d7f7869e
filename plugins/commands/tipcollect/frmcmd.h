#pragma once
// The page of a Tip Collect command: the tip type to collect and, on a
// microtiter module, how the run goes on after the operator step.

#include "listindexmemo.h"
#include "summarymemo.h"
#include "tipcmdform.h"
#include "tipcollect.h"

#include <memory>

class QComboBox;

namespace tipcollect {

class frmCmd final : public TipCmdForm {
public:
  frmCmd();

  void GetFields(CmdFields &oCmdFields, const QString &sKey) override;
  void SetFields(CmdFields &oCmdFields, const QString &sKey) override;
  void SaveDefaultValues(CmdFields &oCmdFields, const QString &sKey) override;
  bool ValidateFields(Fields &oFields, bool bAutoCorrect) override;
  QString Execute(CmdFields &oCmdFields, const QString &sKey, bool bTestMode = false) override;

  // The run state the form keeps between the passes of one entry.
  const CollectState &State() const { return state_; }

protected:
  // Its check reads only the command and the settings files.
  bool KeepsChecks() const override { return true; }
  FormLoadResult Prepare() override;
  void LoadDefaultValues() override;
  void AddCmdFields(CmdFields &oCmdFields, const QString &sKey) override;

private:
  // A new command in a file whose Main Sequence installs `head`: the page
  // chooses a tip that fits it.
  void ChooseTipFor(const HeadTypeRecord &head);
  QComboBox *cboTips_ = nullptr;
  // The tip types' places in cboTips and the tree texts, asked for every
  // tip collect of a sequence being read.
  std::unique_ptr<ListIndexMemo> tipIndexes_;
  SummaryMemo summaries_;
  bool kvxExcluded_ = false;
  CollectState state_;
};

} // namespace tipcollect
