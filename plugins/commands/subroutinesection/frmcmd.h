#pragma once
// The form of the Procedure Library, the second root of every sequence. It
// has no fields: its page shows a title and what procedures are for. Neither
// the section nor the procedures under it enter the run list on their own;
// only a Call Procedure brings a procedure in.

#include "cmdformbase.h"

namespace subroutinesection {

class frmCmd final : public CmdFormBase {
public:
  frmCmd();

  void GetFields(CmdFields &oCmdFields, const QString &sKey) override;
  void SetFields(CmdFields &oCmdFields, const QString &sKey) override;
  void SetField(Field &, const QVariant &) override {}
  std::shared_ptr<Fields> AddToList(ICmds *, CmdFields &, CmdFields &, const QString &, bool &) override {
    return nullptr;
  }

protected:
  void AddCmdFields(CmdFields &oCmdFields, const QString &sKey) override;
  QString DefaultHelpFile() const override;

private:
  void UpdateNodeText(CmdFields &oCmdFields, const QString &sKey) const;
};

} // namespace subroutinesection
