#pragma once
// The stage XY calibration tool: a first page asking for the instrument,
// then the calibration page where the operator moves the head to a stage
// location, jogs the stage onto its reference point and saves.
//
// The widgets and the page driver are here; the numbers and the upload text
// are in xy.cpp; the shared steps in calibrationsteps.

#include "calibrationform.h"
#include "currentrecords.h"

class QGroupBox;

namespace calibratexy {

class frmAddIn final : public ReferenceFormBase {
public:
  frmAddIn();

  // IAddInForm
  void LoadDefaults() override {}

  void cmdButton_Click(int index) override;

  // The calibration page's set-up, run once the instrument answered.
  void ShowPositionPage();
  void FillPositionList();
  void ShowXYPositions();
  void SaveXYPositions();
  void LoadFactoryDefaultsXY();

private:
  // CalibrationToolBase
  void SaveCalibration() override { SaveXYPositions(); }
  // ReferenceFormBase
  TextOutcome MoveTo(calibration::MoveMode mode) override;
  void ShowLocation() override { ShowXYPositions(); }

  void BuildPage();

  QGroupBox *fraInitial_ = nullptr;
};

} // namespace calibratexy
