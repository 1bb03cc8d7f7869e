#pragma once
// The page of a Wash Tips command: where the tips are washed, volumes,
// aspirate height in the reservoir, fill cadence and pump speed, blow-out and
// tip touch, and the stored defaults of new commands.

#include "cmdformbase.h"
#include "currentrecords.h"
#include "summarymemo.h"
#include "washrun.h"
#include "washtips.h"

class ImageCombo;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSlider;

namespace washtips {

class frmCmd final : public CmdFormBase {
public:
  frmCmd();

  void GetFields(CmdFields &oCmdFields, const QString &sKey) override;
  void SetFields(CmdFields &oCmdFields, const QString &sKey) override;
  void SaveDefaultValues(CmdFields &oCmdFields, const QString &sKey) override;
  QString Execute(CmdFields &oCmdFields, const QString &sKey, bool bTestMode = false) override;
  bool ValidateFields(Fields &oFields, bool bAutoCorrect) override;

  // The captions of the page's labels in the current language.
  Captions PageCaptions() const;
  // The command's tree text with the page's captions.
  QString Summary(const Fields &record) const;

protected:
  // Its check reads only the command and the settings files.
  bool KeepsChecks() const override { return true; }
  // A new command holds the stored defaults, whatever the page showed.
  bool KeepsDefaults() const override { return true; }
  FormLoadResult Prepare() override;
  void LoadDefaultValues() override;
  void AddCmdFields(CmdFields &oCmdFields, const QString &sKey) override;

private:
  mutable SummaryMemo summaries_;
  void FillAspirateLocationList();
  void FillVesselTypeList();
  void FillHeightList();
  void FillDispenseLocationList();
  void EnablePreAirGapControls();
  void EnableBlowOutControls();
  void EnableReservoirControls();
  void EnableHeightControls();
  void EnableFillControls();
  bool ReservoirSelected() const;
  void ShowSpeedText();
  void SetLabelEnabled(int index, bool enabled, bool colour = true);
  void WriteFields(Fields &record) const;

  QLineEdit *txtCycles_ = nullptr;
  QCheckBox *chkPreAirGap_ = nullptr;
  QLineEdit *txtPreAirGap_ = nullptr;
  QLineEdit *txtVolume_ = nullptr;
  QComboBox *cboAspirateLocation_ = nullptr;
  QComboBox *cboVesselType_ = nullptr;
  QRadioButton *optPredefinedHeight_ = nullptr;
  ImageCombo *cboAspirateHeight_ = nullptr;
  QRadioButton *optSpecificHeight_ = nullptr;
  QLineEdit *txtZAxisOffset_ = nullptr;
  QLineEdit *txtFillCycles_ = nullptr;
  QSlider *hsbSpeed_ = nullptr;
  QComboBox *cboDispenseLocation_ = nullptr;
  QCheckBox *chkBlowOut_ = nullptr;
  QLineEdit *txtBlowOut_ = nullptr;
  QCheckBox *chkTipTouch_ = nullptr;
  // The installed instrument as the defaults last loaded it; the stage
  // positions of the aspirate list are read through its device.
  CurrentRecords records_;
  // The run values of the wash in progress, kept between calls of Execute.
  RunState run_;
};

} // namespace washtips
