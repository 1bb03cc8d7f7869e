#pragma once
// The page of a Speed Control command: per axis a tick and a speed slider in
// percent, with the stored defaults of new commands.

#include "cmdformbase.h"
#include "speedcontrol.h"

class QCheckBox;
class QLabel;
class QSlider;

namespace speedcontrol {

class frmCmd final : public CmdFormBase {
public:
  frmCmd();

  void GetFields(CmdFields &oCmdFields, const QString &sKey) override;
  void SetFields(CmdFields &oCmdFields, const QString &sKey) override;
  void SaveDefaultValues(CmdFields &oCmdFields, const QString &sKey) override;
  QString Execute(CmdFields &oCmdFields, const QString &sKey, bool bTestMode = false) override;

protected:
  // A new command holds the stored defaults, whatever the page showed.
  bool KeepsDefaults() const override { return true; }
  FormLoadResult Prepare() override;
  void LoadDefaultValues() override;
  void AddCmdFields(CmdFields &oCmdFields, const QString &sKey) override;

private:
  QCheckBox *Box(const AxisRow &row) const;
  QSlider *Slider(const AxisRow &row) const;
  QLabel *PercentLabel(const AxisRow &row) const;
  // The percent label shows the slider; slider and label follow the tick.
  void ShowRow(const AxisRow &row);
};

} // namespace speedcontrol
