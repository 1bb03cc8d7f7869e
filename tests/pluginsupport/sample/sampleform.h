#pragma once
// The form of the sample command plug-in: a Delay-shaped command with a
// title, one numbered label, a time box, a beep check box and the command's
// picture.

#include "cmdformbase.h"

namespace supportsample {

class frmCmd final : public CmdFormBase {
public:
  frmCmd();

  void AddFields(CmdFields &oCmdFields, const QString &sKey) override;
  bool ValidateFields(Fields &oFields, bool bAutoCorrect) override;

protected:
  FormLoadResult Prepare() override;
  QString DefaultHelpFile() const override;
};

} // namespace supportsample
