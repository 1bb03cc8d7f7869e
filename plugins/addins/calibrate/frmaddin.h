#pragma once
// The calibration tool: a start page of the modules in use and one button
// per calibration, a page of preconditions per calibration, and the
// position page where the teach tool is moved to a reference location,
// jogged until it sits right and the result saved (or, for the ejection,
// put down in the head nest).
//
// The widgets and the page flow are in frmaddin.cpp, the instrument
// conversations in calibrationmoves.cpp, the rules without widgets in
// calibrate.h.

#include "addinshell.h"
#include "calibrate.h"
#include "currentrecords.h"
#include "machinesend.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;

namespace calibrate {

class frmAddIn final : public AddInFormBase {
public:
  frmAddIn();
  ~frmAddIn() override;

  // IAddInForm
  void LoadDefaults() override;
  // The host's OK and its "Save changes ?" answered Yes: the save of the
  // calibration in progress; the host is then unchanged.
  void SaveChanges() override;

  qint32 CalibrationKind() const { return kind_; }
  bool Moving() const { return moving_; }
  const MoveTarget &Target() const { return target_; }
  const PositionRecord &SelectedPosition() const { return selectedPosition_; }
  const CurrentRecords &Records() const { return records_; }

  // The button array's dispatch; an index without an action does nothing.
  void cmdButton_Click(int index);

  // The routines of the page flow, as the buttons run them.
  void ShowStartPage();
  void UpdateCalibrationButtons();
  bool RetrieveConfiguration();
  void EjectTeachTool();
  bool MoveToCalibrationLocation();
  void MoveToPosition(int buttonIndex);
  void JogAxis(int buttonIndex);
  // "Save changes?" when the host holds changes: true lets the caller go on.
  bool ConfirmSaveChanges();
  // Stores the taught stage XY position and sends it; false when the
  // operator did not confirm or the instrument did not take it all (the
  // file then stays as it was).
  bool SaveXYPositions();

private:
  void BuildPage();
  void ModuleBoxClicked(QCheckBox *box);
  void ShowPrecondition(QFrame *page, QCheckBox *box, const QString &title);
  void SetTitle(const QString &title);
  void HideAllFrames();
  void ShowStartFrames(bool show);
  ModuleBoxes Boxes() const;

  // Page preparations, one per kind.
  void PreparePage(qint32 kind);
  void ShowPosition(); // the Show routine of the current kind
  void ShowReservoirPosition();
  void FillPositionList();
  void SelectNestEntry();
  void InstallTeachTool(const QString &headTypeName);
  void ApplyEnableButtons(bool enablePosition, bool enableMotion);
  void LoadFactoryDefaults();
  void SaveReservoir();
  // The save of the calibration in progress: whether it ran to its end,
  // nothing for a kind without a save of its own.
  std::optional<bool> SaveCurrentKind();

  // The tool's way of sending a text: a refused line is sent again, up to
  // three times in all while Abort stays clear.
  TextOutcome RunBatch(const QString &text);
  void SetMoving(bool moving);

  CurrentRecords records_;
  qint32 kind_ = kNone;
  bool moving_ = false;
  PositionRecord selectedPosition_;
  CalibrationPositionRecord selectedReference_;
  MoveTarget target_;

  QLabel *lblTitle_ = nullptr;
  QGroupBox *fraPipettingModule_ = nullptr;
  QGroupBox *fraCalibrationSteps_ = nullptr;
  QCheckBox *chkMicrotiter_ = nullptr;
  QCheckBox *chkSerialDilute_ = nullptr;
  QCheckBox *chkReservoirFill_ = nullptr;
  QLabel *Label3_ = nullptr;
  QLabel *Label9_ = nullptr;
  QLabel *Label14_ = nullptr;
  QLabel *Label7_ = nullptr;
  QFrame *fraContinueXY_ = nullptr;
  QFrame *fraContinueZ_ = nullptr;
  QFrame *fraContinueSDXY_ = nullptr;
  QFrame *fraContinueSDNest_ = nullptr;
  QFrame *fraContinueSDSyringe_ = nullptr;
  QFrame *fraContinueNCSensor_ = nullptr;
  QCheckBox *chkContinueXY_ = nullptr;
  QCheckBox *chkContinueZ_ = nullptr;
  QCheckBox *chkContinueSDXY_ = nullptr;
  QCheckBox *chkContinueSDNest_ = nullptr;
  QCheckBox *chkContinueSDSyringe_ = nullptr;
  QCheckBox *chkContinueNCSensor_ = nullptr;
  QGroupBox *fraPosition_ = nullptr;
  QLabel *lblField50_ = nullptr;
  QComboBox *cboPosition_ = nullptr;
  QGroupBox *fraStageXY_ = nullptr;
  QGroupBox *fraZAxis_ = nullptr;
  QGroupBox *fraStageSDXY_ = nullptr;
  QGroupBox *fraSyringe_ = nullptr;
  QGroupBox *fraNCSensor_ = nullptr;
};

} // namespace calibrate
