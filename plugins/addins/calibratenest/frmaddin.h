#pragma once
// The head-nest calibration tool: the teach-tool pages, then the calibration
// page where the operator chooses a nest type, moves the teach tool to the
// nest's reference, jogs the serial-dilute axes onto the nest and saves.
//
// The widgets and the page driver are in frmaddin.cpp; the numbers, the
// upload text and the teach tool's put-down are in nest.cpp; the shared
// steps in calibrationsteps.

#include "calibrationform.h"
#include "calibrationframes.h"
#include "calibrationsteps.h"
#include "currentrecords.h"
#include "nest.h"

#include <memory>

namespace calibratenest {

class frmAddIn final : public ReferenceFormBase, private calibration::TeachSteps {
public:
  frmAddIn();

  // IAddInForm
  void LoadDefaults() override {}
  void SaveChanges() override { SaveNestPositions(); }

  void cmdButton_Click(int index) override;
  calibration::TeachPage Page() const { return pages_.Page(); }

  void ShowPositionPage() override;
  void ShowNestPositions();
  void EjectTeachTool();
  void SaveNestPositions();
  void LoadFactoryDefaultsNest();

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
  void ShowLocation() override { ShowNestPositions(); }

  void BuildPage();
  QString ChosenNestItem() const;

  calibration::TeachToolPages pages_;
  std::unique_ptr<calibration::TeachToolFrames> frames_;
};

} // namespace calibratenest
