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

#include <functional>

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
  // The saves, one per calibration: each stores what was taught and sends
  // it; false when there was nothing to save, the operator did not confirm,
  // the measurement was refused or the instrument did not take it all (the
  // file then stays as it was).
  bool SaveXYPositions();
  bool SaveZPosition();
  bool SaveSDXYPositions();
  bool SaveNestPositions();
  bool SaveSAxisPosition();
  // Drives S home and to the taught value, waiting after each line, and
  // asks whether the teach tool sits right: true only on Yes.
  bool VerifySAxisPosition();
  // How the tool waits between the lines of the verification (seconds);
  // the window's events go on meanwhile.
  void SetLineWait(std::function<void(double)> wait) { lineWait_ = std::move(wait); }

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
  // three times in all while Abort stays clear. With a wait, the tool waits
  // that long after each line's turn unless the text ends aborted.
  TextOutcome RunBatch(const QString &text, double waitSeconds = 0);

  // What the saves have in common: the confirmation, the disabled controls,
  // the device's calibrated flag, the save's own writes and text, the
  // transfer, and the file put back when the instrument does not take it.
  struct SaveFrame {
    QString Title;    // of the confirmation
    QString Question; // OK goes on
    QString FlagKey;  // the [DeviceType] key set to "1"
    // Before anything is stored; false ends the save (it told the operator).
    std::function<bool()> Check;
    // The save's own writes; returns the text to send. A save that cannot
    // store a head names it instead, and then nothing is sent.
    std::function<QString(QString &failedHead)> Store;
    // "Updating the Pellion's memory..." only when the text holds the
    // calibration lines.
    bool StatusWithUploadOnly = false;
    QString AbortStatus; // the status when the transfer ends aborted
  };
  bool RunSave(const SaveFrame &frame);
  // The taught value of a step box, and its text.
  qint32 BoxSteps(const char *name) const;
  QString BoxText(const char *name) const;
  static constexpr double kVerifyWaitSeconds = 2.0;
  std::function<void(double)> lineWait_;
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
