#pragma once
// The form of the sample command plug-in: a Delay-shaped command with a
// title, one numbered label, a time box, a beep check box and the command's
// picture. The time and the beep box are stored defaults (Settings_Delay).

#include "cmdformbase.h"

namespace supportsample {

class frmCmd final : public CmdFormBase {
public:
  frmCmd();

  void GetFields(CmdFields &oCmdFields, const QString &sKey) override;
  void SetFields(CmdFields &oCmdFields, const QString &sKey) override;
  bool ValidateFields(Fields &oFields, bool bAutoCorrect) override;

protected:
  FormLoadResult Prepare() override;
  void AddCmdFields(CmdFields &oCmdFields, const QString &sKey) override;
  void LoadDefaultValues() override;
  QString DefaultHelpFile() const override;
};

} // namespace supportsample
