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

class QAbstractButton;
class QComboBox;
class QGroupBox;
class QLineEdit;

namespace calibratenest {

class frmAddIn final : public CalibrationFormBase, private calibration::TeachSteps {
public:
  frmAddIn();

  // IAddInForm
  void LoadDefaults() override {}
  void SaveChanges() override { SaveNestPositions(); }

  void cmdButton_Click(int index) override;
  calibration::TeachPage Page() const { return pages_.Page(); }
  bool Homed() const { return homed_; }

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

  void BuildPage();
  void ApplyButtons(bool busy);
  void NestChosen();
  QString ChosenNestItem() const;
  void MoveTo(calibration::MoveMode mode);
  void Jog(int index);
  calibration::PositionBoxes Boxes() const;
  void ShowBoxes(const calibration::PositionBoxes &boxes);
  bool Aborted() const;

  CurrentRecords records_;
  calibration::TeachToolPages pages_;
  bool homed_ = false;
  bool locationFlag_ = false;

  std::unique_ptr<calibration::TeachToolFrames> frames_;
  QGroupBox *fraPosition_ = nullptr, *fraStage_ = nullptr, *fraZAxis_ = nullptr;
  QComboBox *cboNestType_ = nullptr, *cboSDXYStep_ = nullptr, *cboZStep_ = nullptr;
  QLineEdit *txtSDXReference_ = nullptr, *txtSDYReference_ = nullptr, *txtSDXCurrentStep_ = nullptr,
            *txtSDYCurrentStep_ = nullptr, *txtZCurrentStep_ = nullptr;
};

} // namespace calibratenest
