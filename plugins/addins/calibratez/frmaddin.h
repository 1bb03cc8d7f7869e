#pragma once
// The Z-axis calibration tool: a first page where the operator confirms the
// teach tool and the calibration plate, then the calibration page where the
// head moves over stage position 2, Z is jogged down onto the plate and the
// correction is saved.
//
// The widgets and the page driver are here; the numbers and the upload text
// are in zaxis.cpp; the shared steps in calibrationsteps.

#include "addinshell.h"
#include "calibrationsteps.h"
#include "currentrecords.h"

#include <QMap>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;

namespace calibratez {

class frmAddIn final : public AddInFormBase, private calibration::StepHost {
public:
  frmAddIn();
  ~frmAddIn() override;

  // IAddInForm
  void LoadDefaults() override {}
  void SaveChanges() override { SaveZPosition(); }

  // The page driver: a click on button `index`.
  void cmdButton_Click(int index);
  QAbstractButton *Button(int index) const { return buttons_.value(index); }
  bool Homed() const { return homed_; }

  void ShowPositionPage();
  void ShowZPosition();
  void SaveZPosition();

private:
  // StepHost
  ICmds *Cmds() const override { return ObjectParent().get(); }
  void SetStatusText(const QString &text) override { AddInFormBase::SetStatusText(text); }
  void SetChanged() override { AddInFormBase::SetChanged(); }
  void SetDisableClose(bool disable) override { AddInFormBase::SetDisableClose(disable); }

  void BuildPage();
  void AddButton(QWidget *parent, int index, QAbstractButton *button);
  void ApplyButtons(bool busy);
  void Continue();
  // Makes the teach tool that fits the installed module the installed head.
  void SelectTeachTool();
  void MoveTo(calibration::MoveMode mode);
  void Jog(int index);
  void SetAbort(bool abort);

  CurrentRecords records_;
  PositionRecord zLocation_; // "STAGE2", where the calibration plate lies
  bool homed_ = false;
  bool locationFlag_ = false;

  QMap<int, QAbstractButton *> buttons_;
  QGroupBox *fraInitial_ = nullptr, *fraPosition_ = nullptr, *fraZAxis_ = nullptr;
  QCheckBox *chkToolInstalled_ = nullptr;
  QLabel *lblPosition_ = nullptr;
  QComboBox *cboZStep_ = nullptr;
  QLineEdit *txtZCurrentStep_ = nullptr;
};

} // namespace calibratez
