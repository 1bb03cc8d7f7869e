#pragma once
// The syringe-axis calibration tool: the teach-tool pages, then the "Move
// Syringe" page where the operator steps the S axis until the teach tool
// covers its silver ring and saves it as the S reference of every
// serial-dilute head, and the "Test" page that tries the reference with a
// real head and tips.
//
// The widgets are built in frmaddin.cpp; the procedures that talk to the
// instrument are in procedures.cpp; what they compute and say, without
// widgets, in calibrates.h.

#include "calibrates.h"
#include "calibrationform.h"
#include "calibrationframes.h"
#include "calibrationsteps.h"
#include "currentrecords.h"
#include "machinesend.h"

#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;

namespace calibrates {

class frmAddIn final : public CalibrationToolBase, private calibration::TeachSteps {
public:
  frmAddIn();
  ~frmAddIn() override;

  // IAddInForm
  void LoadDefaults() override;

  // The wizard: a click on button `index`.
  void cmdButton_Click(int index) override;
  calibration::TeachPage Page() const { return pages_.Page(); }
  bool Homed() const { return homed_; }
  bool AtRack() const { return atRack_; }
  bool PrerequisitesShown() const { return prerequisitesShown_; }
  // The module records as the last procedure left them.
  const CurrentRecords &Records() const { return records_; }

  // Enables or greys buttons 0, 6, 5, 13, 3, 2, 12, 7 and 8, in that order.
  void EnableButtons(const EnableRow &row);
  void ShowPrerequisites();
  // Fills the test page's lists and the S box from Pellion.ini.
  void FillTypeLists();
  TextOutcome HomeAll();
  void SaveSAxisPosition();
  bool VerifySAxisPosition();
  TextOutcome MoveSAxis(int index);
  TextOutcome MoveToCalibrationLocation();
  // The test page.
  TextOutcome MoveToRack();
  TextOutcome CollectTip();
  TextOutcome EjectTip();
  TextOutcome EjectPipetteHead();
  TextOutcome CollectPipetteHead();
  TextOutcome EjectTeachTool();

  // TeachSteps (public: the wizard's Continue on the eject page runs it)
  void EjectHeadToStage() override;

private:
  // CalibrationToolBase
  void SaveCalibration() override { SaveSAxisPosition(); }
  // TeachSteps
  // Refuses (with a message naming the module and the tool that fits it)
  // when the installed pipetting module is not the 1/8/12 channel one.
  bool RetrieveConfiguration() override;
  // The tool always asks whether a teach tool is fitted.
  bool TeachToolFitted() override { return false; }
  void SelectTeachToolHead() override;
  void ShowPositionPage() override { FillTypeLists(); }
  bool HasSlider() override { return records_.Device.HasXAxis; }
  void Stop() override { SetAbort(true); }
  void PageShown(calibration::TeachPage page) override;

  void BuildPage();
  void ChoiceChanged();
  // Homes the axes when they are not yet homed; false when that homing
  // did not complete (the caller then moves nothing).
  bool HomedFirst();
  // The item number of a list's chosen entry ("" with none chosen).
  static QString ChosenItem(const QComboBox *list);
  // Loads the installed records with the head and tip chosen on the test
  // page; the nest stays as the last procedure left it.
  void LoadChosenHeadAndTip();
  // The chosen rack position and tip rack with the head's Z above them.
  std::optional<Rack> ChosenRack();
  // Sends `text` (nothing, a failed text, when it could not be built).
  TextOutcome Send(const std::optional<QString> &text);

  calibration::TeachToolPages pages_{PageButtons()};
  bool homed_ = false;
  bool atRack_ = false;
  bool prerequisitesShown_ = false;

  std::unique_ptr<calibration::TeachToolFrames> teachPages_;
  QGroupBox *fraMove_ = nullptr, *fraTest_ = nullptr;
  QComboBox *cboCollectStep_ = nullptr, *cboNestType_ = nullptr, *cboHeadType_ = nullptr, *cboPosition_ = nullptr,
            *cboTipRack_ = nullptr, *cboTipType_ = nullptr;
  QLineEdit *txtCurrentCollect_ = nullptr;
};

} // namespace calibrates
