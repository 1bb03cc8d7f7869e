#pragma once
// The serial-dilute XY calibration tool: the teach-tool pages, then the
// calibration page where the operator moves to a stage location, jogs the
// serial-dilute axes onto its reference point and saves.
//
// The widgets and the page driver are in frmaddin.cpp; the numbers and the
// upload text are in sdxy.cpp; the shared steps in calibrationsteps.

#include "addinshell.h"
#include "calibrationsteps.h"
#include "currentrecords.h"
#include "sdxy.h"
#include "teachpagewidgets.h"

#include <QMap>

#include <memory>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;

namespace calibratesdxy {

class frmAddIn final : public AddInFormBase, private calibration::StepHost, private calibration::TeachSteps {
public:
  frmAddIn();
  ~frmAddIn() override;

  // IAddInForm
  void LoadDefaults() override {}
  void SaveChanges() override { SaveSDXYPositions(); }

  // The page driver: a click on button `index`.
  void cmdButton_Click(int index);
  QAbstractButton *Button(int index) const { return buttons_.value(index); }
  calibration::TeachPage Page() const { return pages_.Page(); }
  bool Homed() const { return homed_; }

  // Where the factory references come from.
  void SetFactoryReferences(FactoryReferences factory) { factory_ = std::move(factory); }

  void ShowPositionPage();
  void FillPositionList();
  void ShowSDXYPositions();
  void SaveSDXYPositions();
  void LoadFactoryDefaultsSDXY();

private:
  // StepHost
  ICmds *Cmds() const override { return ObjectParent().get(); }
  void SetStatusText(const QString &text) override { AddInFormBase::SetStatusText(text); }
  void SetChanged() override { AddInFormBase::SetChanged(); }
  void SetDisableClose(bool disable) override { AddInFormBase::SetDisableClose(disable); }
  // TeachSteps
  void RetrieveConfiguration() override;
  bool TeachToolFitted() override;
  void SelectTeachToolHead() override;
  bool HasSlider() override { return records_.Device.HasXAxis; }
  void EjectHeadToStage() override;
  void Stop() override;
  void PageShown(calibration::TeachPage page) override;

  void BuildPage();
  QGroupBox *AddPage(const QString &name, const QString &caption);
  void AddButton(QWidget *parent, int index, QAbstractButton *button);
  void ApplyButtons(bool busy);
  void PositionChosen();
  void MoveTo(calibration::MoveMode mode);
  void Jog(int index);
  calibration::PositionBoxes Boxes() const;
  void ShowBoxes(const calibration::PositionBoxes &boxes);
  void SetAbort(bool abort);

  CurrentRecords records_;
  FactoryReferences factory_;
  calibration::TeachToolPages pages_;
  bool homed_ = false;
  bool locationFlag_ = false;

  QMap<int, QAbstractButton *> buttons_;
  std::unique_ptr<TeachPageWidgets> teachPages_;
  QGroupBox *fraPosition_ = nullptr, *fraStage_ = nullptr, *fraZAxis_ = nullptr;
  QComboBox *cboPosn_ = nullptr, *cboSDXYStep_ = nullptr, *cboZStep_ = nullptr;
  QLineEdit *txtCurrentHead_ = nullptr, *txtSDXReference_ = nullptr, *txtSDYReference_ = nullptr,
            *txtSDXCurrentStep_ = nullptr, *txtSDYCurrentStep_ = nullptr, *txtZCurrentStep_ = nullptr;
};

} // namespace calibratesdxy
