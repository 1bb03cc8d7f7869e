#pragma once
// The page of a Head Collect command: the head nest and the head type to
// collect from it.

#include "cmdformbase.h"
#include "currentrecords.h"
#include "headcollect.h"

class QComboBox;

namespace headcollect {

class frmCmd final : public CmdFormBase {
public:
  frmCmd();

  void GetFields(CmdFields &oCmdFields, const QString &sKey) override;
  void SetFields(CmdFields &oCmdFields, const QString &sKey) override;
  void SaveDefaultValues(CmdFields &oCmdFields, const QString &sKey) override;
  QString Execute(CmdFields &oCmdFields, const QString &sKey, bool bTestMode = false) override;
  std::shared_ptr<Fields> AddToList(ICmds *oIcmds, CmdFields &oCmdFields, CmdFields &oChildCmdFields,
                                    const QString &sKey, bool &bResetHidden) override;
  bool ValidateFields(Fields &oFields, bool bAutoCorrect) override;

protected:
  void LoadDefaultValues() override;
  void AddCmdFields(CmdFields &oCmdFields, const QString &sKey) override;

private:
  void FillNestPositionList();
  void FillHeadTypeList(int channels);
  // The channel count of the nest chosen in cboPosition ("NEST8" gives 8).
  int NestChannels();
  void PositionChanged();

  QComboBox *position_ = nullptr;
  QComboBox *headType_ = nullptr;
  bool loading_ = false;
  CurrentRecords records_;
  RunState run_;
};

} // namespace headcollect
