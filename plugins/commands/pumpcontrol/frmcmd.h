#pragma once
// The page of a Pump Control command: which reservoir pump, at which speed
// step, and the stored defaults of new commands.

#include "cmdformbase.h"
#include "pumpcontrol.h"

class QComboBox;
class QLabel;
class QSlider;

namespace pumpcontrol {

class frmCmd final : public CmdFormBase {
public:
  frmCmd();

  void GetFields(CmdFields &oCmdFields, const QString &sKey) override;
  void SetFields(CmdFields &oCmdFields, const QString &sKey) override;
  void SaveDefaultValues(CmdFields &oCmdFields, const QString &sKey) override;
  QString Execute(CmdFields &oCmdFields, const QString &sKey, bool bTestMode = false) override;
  bool ValidateFields(Fields &oFields, bool bAutoCorrect) override;

protected:
  // A new command holds the stored defaults, whatever the page showed.
  bool KeepsDefaults() const override { return true; }
  void LoadDefaultValues() override;
  void AddCmdFields(CmdFields &oCmdFields, const QString &sKey) override;

private:
  void ShowSpeedText();

  QComboBox *cboPump_ = nullptr;
  QSlider *hsbSpeed_ = nullptr;
  QLabel *speedText_ = nullptr;
  // The fill in progress; every Pump Control command of a run shares it and
  // its main pass starts it afresh.
  RunState run_;
};

} // namespace pumpcontrol
