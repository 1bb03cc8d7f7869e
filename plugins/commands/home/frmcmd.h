#pragma once
// The page of a Home command: "All" or single axes to send home.

#include "cmdformbase.h"
#include "currentrecords.h"

class QCheckBox;

namespace home {

class frmCmd final : public CmdFormBase {
public:
  frmCmd();

  void GetFields(CmdFields &oCmdFields, const QString &sKey) override;
  void SetFields(CmdFields &oCmdFields, const QString &sKey) override;
  QString Execute(CmdFields &oCmdFields, const QString &sKey, bool bTestMode = false) override;

protected:
  // A new command holds the stored defaults, whatever the page showed.
  bool KeepsDefaults() const override { return true; }
  FormLoadResult Prepare() override;
  void LoadDefaultValues() override;
  void AddCmdFields(CmdFields &oCmdFields, const QString &sKey) override;

private:
  // Enables the single-axis boxes while "All" is clear (X only on a device
  // that has an X axis); their ticks stay as they are.
  void EnableAxisBoxes();
  QCheckBox *Box(const QString &key) const;

  CurrentRecords records_;
};

} // namespace home
