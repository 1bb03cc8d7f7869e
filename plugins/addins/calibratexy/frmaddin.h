#pragma once
// The stage XY calibration tool: a first page asking for the instrument,
// then the calibration page where the operator moves the head to a stage
// location, jogs the stage onto its reference point and saves.
//
// The widgets and the page driver are here; the numbers and the upload text
// are in xy.cpp; the shared steps in calibrationsteps.

#include "calibrationform.h"
#include "currentrecords.h"

class QComboBox;
class QGroupBox;
class QLineEdit;

namespace calibratexy {

class frmAddIn final : public CalibrationFormBase {
public:
  frmAddIn();

  // IAddInForm
  void LoadDefaults() override {}
  void SaveChanges() override { SaveXYPositions(); }

  void cmdButton_Click(int index) override;
  bool Homed() const { return homed_; }

  // The calibration page's set-up, run once the instrument answered.
  void ShowPositionPage();
  void FillPositionList();
  void ShowXYPositions();
  void SaveXYPositions();
  void LoadFactoryDefaultsXY();

private:
  void BuildPage();
  void ApplyButtons(bool busy);
  void PositionChosen();
  void MoveTo(calibration::MoveMode mode);
  void Jog(int index);
  calibration::PositionBoxes Boxes() const;
  void ShowBoxes(const calibration::PositionBoxes &boxes);

  CurrentRecords records_;
  bool homed_ = false;
  bool locationFlag_ = false;

  QGroupBox *fraInitial_ = nullptr, *fraPosition_ = nullptr, *fraStage_ = nullptr, *fraZAxis_ = nullptr;
  QComboBox *cboPosn_ = nullptr, *cboXYStep_ = nullptr, *cboZStep_ = nullptr;
  QLineEdit *txtXReference_ = nullptr, *txtYReference_ = nullptr, *txtXCurrentStep_ = nullptr,
            *txtYCurrentStep_ = nullptr, *txtZCurrentStep_ = nullptr;
};

} // namespace calibratexy
