#pragma once
// The page of a Dispense command: height in the well, tip offset, how much is
// dispensed, dwell and tip touch, with the stored defaults of new commands.

#include "cmdformbase.h"
#include "dispense.h"

class ImageCombo;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;

namespace dispense {

class frmCmd final : public CmdFormBase {
public:
  frmCmd();

  void GetFields(CmdFields &oCmdFields, const QString &sKey) override;
  void SetFields(CmdFields &oCmdFields, const QString &sKey) override;
  void SaveDefaultValues(CmdFields &oCmdFields, const QString &sKey) override;
  QString Execute(CmdFields &oCmdFields, const QString &sKey, bool bTestMode = false) override;
  bool ValidateFields(Fields &oFields, bool bAutoCorrect) override;

  // The enabling rules of the page.
  void EnableHeightControls();
  void EnablePositionOffsetControls();
  void EnableBlowOutControls();
  void EnableVolumeControls();
  void EnableDwellTimeControls();
  void EnableTipTouchControls();

  PageLists Lists() const;

protected:
  FormLoadResult Prepare() override;
  void LoadDefaultValues() override;
  void AddCmdFields(CmdFields &oCmdFields, const QString &sKey) override;

private:
  QCheckBox *Check(const char *name) const;
  QRadioButton *Option(const char *name) const;
  QLineEdit *Edit(const char *name) const;
  QComboBox *Combo(const char *name) const;
  ImageCombo *Image(const char *name) const;
  QWidget *Label(int index) const;
  // The value a field takes from its control now; nothing for an image list
  // without a selected item.
  QVariant ControlValue(const FieldRow &row, bool signKept) const;
  // Shows `value` in the control of `key` as a user's choice would.
  void Show(const QString &key, const QVariant &value);
  // A direction list: the entry equal to `text` (case counts), else the first.
  void ShowDirection(const QString &key, const QString &text);
};

} // namespace dispense
