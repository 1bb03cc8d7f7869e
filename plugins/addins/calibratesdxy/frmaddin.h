#pragma once
// The serial-dilute XY calibration tool: the teach-tool pages, then the
// calibration page where the operator moves to a stage location, jogs the
// serial-dilute axes onto its reference point and saves.
//
// The widgets and the page driver are in frmaddin.cpp; the numbers and the
// upload text are in sdxy.cpp; the shared steps in calibrationsteps.

#include "calibrationform.h"
#include "currentrecords.h"
#include "sdxy.h"

namespace calibratesdxy {

class frmAddIn final : public TeachToolFormBase {
public:
  frmAddIn();

  // IAddInForm
  void LoadDefaults() override {}

  // Where the factory references come from.
  void SetFactoryReferences(FactoryReferences factory) { factory_ = std::move(factory); }

  void ShowPositionPage() override;
  void FillPositionList();
  void ShowSDXYPositions();
  void SaveSDXYPositions();
  void LoadFactoryDefaultsSDXY();

private:
  // TeachSteps
  void EjectHeadToStage() override;

  // CalibrationToolBase
  void SaveCalibration() override { SaveSDXYPositions(); }
  // TeachToolFormBase
  bool ToolButton(int index) override;
  // ReferenceFormBase
  TextOutcome MoveTo(calibration::MoveMode mode) override;
  void ShowLocation() override { ShowSDXYPositions(); }

  FactoryReferences factory_;
};

} // namespace calibratesdxy
