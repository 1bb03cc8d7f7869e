#pragma once
// The page of a Stage Map command: the labware on each of the six stage
// positions, carried down the sequence in validation registers 8 to 13.

#include "cmdformbase.h"

class DropDownCombo;

namespace stagemap {

class frmCmd final : public CmdFormBase {
public:
  frmCmd();

  void GetFields(CmdFields &oCmdFields, const QString &sKey) override;
  void SetFields(CmdFields &oCmdFields, const QString &sKey) override;
  QString Execute(CmdFields &oCmdFields, const QString &sKey, bool bTestMode = false) override;

protected:
  FormLoadResult Prepare() override;
  // A new command starts from freshly filled lists.
  void LoadDefaultValues() override;
  void AddCmdFields(CmdFields &oCmdFields, const QString &sKey) override;

private:
  DropDownCombo *List(int position) const;
  // Refills the list of one stage position; nothing is chosen afterwards.
  void FillVesselList(int position);
  void FillVesselLists();

  bool loading_ = false;
};

} // namespace stagemap
