#pragma once
// The serial-dilute XY calibration tool: the teach-tool pages, then the
// calibration page where the operator moves to a stage location, jogs the
// serial-dilute axes onto its reference point and saves.
//
// The widgets and the page driver are in frmaddin.cpp; the numbers and the
// upload text are in sdxy.cpp; the shared steps in calibrationsteps.

#include "calibrationform.h"
#include "calibrationframes.h"
#include "currentrecords.h"
#include "sdxy.h"

#include <memory>

namespace calibratesdxy {

class frmAddIn final : public ReferenceFormBase, private calibration::TeachSteps {
public:
  frmAddIn();

  // IAddInForm
  void LoadDefaults() override {}
  void SaveChanges() override { SaveSDXYPositions(); }

  void cmdButton_Click(int index) override;
  calibration::TeachPage Page() const { return pages_.Page(); }

  // Where the factory references come from.
  void SetFactoryReferences(FactoryReferences factory) { factory_ = std::move(factory); }

  void ShowPositionPage();
  void FillPositionList();
  void ShowSDXYPositions();
  void SaveSDXYPositions();
  void LoadFactoryDefaultsSDXY();

private:
  // TeachSteps
  void RetrieveConfiguration() override;
  bool TeachToolFitted() override;
  void SelectTeachToolHead() override;
  bool HasSlider() override { return records_.Device.HasXAxis; }
  void EjectHeadToStage() override;
  void Stop() override;
  void PageShown(calibration::TeachPage page) override;

  // ReferenceFormBase
  void MoveTo(calibration::MoveMode mode) override;
  void ShowLocation() override { ShowSDXYPositions(); }

  void BuildPage();

  FactoryReferences factory_;
  calibration::TeachToolPages pages_;
  std::unique_ptr<calibration::TeachToolFrames> frames_;
};

} // namespace calibratesdxy
