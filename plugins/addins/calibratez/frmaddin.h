#pragma once
// The Z-axis calibration tool: a first page where the operator confirms the
// teach tool and the calibration plate, then the calibration page where the
// head moves over stage position 2, Z is jogged down onto the plate and the
// correction is saved.
//
// The widgets and the page driver are here; the numbers and the upload text
// are in zaxis.cpp; the shared steps in calibrationsteps.

#include "calibrationform.h"
#include "currentrecords.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;

namespace calibratez {

class frmAddIn final : public CalibrationFormBase {
public:
  frmAddIn();

  // IAddInForm
  void LoadDefaults() override {}

  void cmdButton_Click(int index) override;

  void ShowPositionPage();
  void ShowZPosition();
  void SaveZPosition();

private:
  // CalibrationToolBase
  void SaveCalibration() override { SaveZPosition(); }
  // CalibrationFormBase
  TextOutcome MoveTo(calibration::MoveMode mode) override;

  void BuildPage();
  void Continue();
  // Makes the teach tool that fits the installed module the installed head.
  void SelectTeachTool();
  void Jog(int index);

  PositionRecord zLocation_; // "STAGE2", where the calibration plate lies

  QGroupBox *fraInitial_ = nullptr, *fraPosition_ = nullptr, *fraZAxis_ = nullptr;
  QCheckBox *chkToolInstalled_ = nullptr;
  QLabel *lblPosition_ = nullptr;
  QComboBox *cboZStep_ = nullptr;
  QLineEdit *txtZCurrentStep_ = nullptr;
};

} // namespace calibratez
