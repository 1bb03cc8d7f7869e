#pragma once
// The page of a Mix command: cycles, volume, the two heights of a stroke,
// blow-out and tip touch, with the stored defaults of new commands.

#include "cmdformbase.h"
#include "mix.h"

class ImageCombo;
class QCheckBox;
class QLineEdit;

namespace mix {

class frmCmd final : public CmdFormBase {
public:
  frmCmd();

  void GetFields(CmdFields &oCmdFields, const QString &sKey) override;
  void SetFields(CmdFields &oCmdFields, const QString &sKey) override;
  void SaveDefaultValues(CmdFields &oCmdFields, const QString &sKey) override;
  QString Execute(CmdFields &oCmdFields, const QString &sKey, bool bTestMode = false) override;
  bool ValidateFields(Fields &oFields, bool bAutoCorrect) override;

  void UpdateBlowOutControls();
  void UpdateTipTouchControls();
  PageLists Lists() const;

protected:
  FormLoadResult Prepare() override;
  void LoadDefaultValues() override;
  void AddCmdFields(CmdFields &oCmdFields, const QString &sKey) override;

private:
  QCheckBox *Check(const char *name) const;
  QLineEdit *Edit(const char *name) const;
  ImageCombo *Image(const char *name) const;
  QWidget *Label(int index) const;
  QVariant ControlValue(const FieldRow &row, bool signKept) const;
  void Show(const QString &key, const QVariant &value);
};

} // namespace mix
