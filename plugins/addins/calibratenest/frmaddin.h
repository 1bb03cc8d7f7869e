#pragma once
// The head-nest calibration tool: the teach-tool pages, then the calibration
// page where the operator chooses a nest type, moves the teach tool to the
// nest's reference, jogs the serial-dilute axes onto the nest and saves.
//
// The widgets and the page driver are in frmaddin.cpp; the numbers, the
// upload text and the teach tool's put-down are in nest.cpp; the shared
// steps in calibrationsteps.

#include "calibrationform.h"
#include "currentrecords.h"
#include "nest.h"

namespace calibratenest {

class frmAddIn final : public TeachToolFormBase {
public:
  frmAddIn();

  // IAddInForm
  void LoadDefaults() override {}

  void ShowPositionPage() override;
  void ShowNestPositions();
  void EjectTeachTool();
  void SaveNestPositions();
  void LoadFactoryDefaultsNest();

private:
  // TeachSteps
  void EjectHeadToStage() override;

  // CalibrationToolBase
  void SaveCalibration() override { SaveNestPositions(); }
  // TeachToolFormBase
  bool ToolButton(int index) override;
  // ReferenceFormBase
  TextOutcome MoveTo(calibration::MoveMode mode) override;
  void ShowLocation() override { ShowNestPositions(); }

  QString ChosenNestItem() const;
};

} // namespace calibratenest
