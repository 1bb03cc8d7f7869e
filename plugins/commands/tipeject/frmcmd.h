#pragma once
// The page of a Tip Eject command: on a microtiter module, how the run goes
// on after the operator has removed the tip magazine.

#include "cmdformbase.h"
#include "continueoptions.h"
#include "frmprompt.h"
#include "tipeject.h"

namespace tipeject {

class frmCmd final : public CmdFormBase {
public:
  frmCmd();

  void GetFields(CmdFields &oCmdFields, const QString &sKey) override;
  void SetFields(CmdFields &oCmdFields, const QString &sKey) override;
  void SaveDefaultValues(CmdFields &oCmdFields, const QString &sKey) override;
  std::shared_ptr<Fields> AddToList(ICmds *oIcmds, CmdFields &oCmdFields, CmdFields &oChildCmdFields,
                                    const QString &sKey, bool &bResetHidden) override;
  bool ValidateFields(Fields &oFields, bool bAutoCorrect) override;
  QString Execute(CmdFields &oCmdFields, const QString &sKey, bool bTestMode = false) override;

  const EjectState &State() const { return state_; }
  PromptWindow &Prompt() { return prompt_; }

protected:
  void LoadDefaultValues() override;
  void AddCmdFields(CmdFields &oCmdFields, const QString &sKey) override;

private:
  ContinueOptions options_;
  EjectState state_;
  PromptWindow prompt_{PromptLayout::Eject, 9014};
};

} // namespace tipeject
