/*
 * Drives a form that measures a height correction for the Z axis and stores it. Clicks arrive as
 * index numbers in one dispatcher, which handles stop and save first and refuses the moving
 * actions while a run executes. Continue identifies the fitted module, makes its teach tool the
 * installed head and reveals the controls. Moves and jogs then keep the Z box current, and saving
 * turns that box into a correction that goes to the instrument file, then to the shared records
 * and last to the instrument.
 */
#include "frmaddin.h"

#include "calibrationwidgets.h"
#include "conversions.h"
#include "dialogs.h"
#include "formlanguage.h"
#include "icmds.h"
#include "imachinecontrol.h"
#include "recordreaders.h"
#include "recordwriters.h"
#include "retrieveconfiguration.h"
#include "zaxis.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace calibratez {

namespace {

constexpr const char *kTitle = "Calibrate Z Axis";
const QString kSaveTitle = QStringLiteral("Save Z Axis Position");

} // namespace

frmAddIn::frmAddIn() : CalibrationFormBase(kTitle, calibration::ZAxisEnableRows(), QStringLiteral("AxisCalibratedZ")) {
  LoadingScope loading(*this);
  BuildPage();
  LoadLanguage();
}

void frmAddIn::BuildPage() {
  using namespace calibration;
  QVBoxLayout *layout = TitledLayout();

  fraInitial_ = AddPage(QStringLiteral("fraInitial"), QString());
  auto *initial = new QVBoxLayout(fraInitial_);
  const std::pair<const char *, const char *> steps[] = {
      {"Label1", "To calibrate using this module:"},
      {"Label4", "1. Ensure that the Pellion is switched on and in Remote Mode"},
      {"Label2", "2. Install a teach tool into the pipetting module"},
      {"Label5", "3. Install a calibration plate at Stage Position 2"},
      {"Label6", "4. Ensure all other stage locations are EMPTY"}};
  for (const auto &[name, text] : steps)
    initial->addWidget(PageLabel(fraInitial_, QLatin1String(name), QLatin1String(text)));
  chkToolInstalled_ = new QCheckBox(
      QStringLiteral("Teach Tool && Calibration Plate installed, other stage locations are empty"), fraInitial_);
  chkToolInstalled_->setObjectName(QStringLiteral("chkToolInstalled"));
  initial->addWidget(chkToolInstalled_);
  AddContinueRow(fraInitial_, initial, 8, QStringLiteral("Continue"), Adder())->setEnabled(false);
  // Button 8 follows the check box, so clearing the tick locks Continue again.
  QObject::connect(chkToolInstalled_, &QCheckBox::stateChanged, this,
                   [this](int state) { Button(8)->setEnabled(state != Qt::Unchecked); });
  layout->addWidget(fraInitial_);

  fraPosition_ = AddPage(QStringLiteral("fraPosition"), QStringLiteral("Calibrate Reference Position"));
  auto *position = new QGridLayout(fraPosition_);
  lblPosition_ = PageLabel(fraPosition_, QStringLiteral("lblPosition"), QStringLiteral("Stage 1"));
  lblPosition_->setFrameShape(QFrame::Box);
  position->addWidget(FieldLabel(fraPosition_, 50, QStringLiteral("Position")), 0, 0);
  position->addWidget(lblPosition_, 0, 1);
  auto *actions = new QVBoxLayout;
  const std::pair<int, QString> positionButtons[] = {
      {2, QStringLiteral("Move to Position")}, {1, QStringLiteral("Home All")}, {16, QStringLiteral("Stop")}};
  for (const auto &[index, caption] : positionButtons)
    actions->addWidget(AddPushButton(fraPosition_, index, caption));
  actions->addStretch();
  position->addLayout(actions, 0, 2, 2, 1);
  position->setRowStretch(1, 1);
  position->setColumnStretch(1, 1);

  fraZAxis_ = AddPage(QStringLiteral("fraZAxis"), QStringLiteral("Move Z Axis"));
  auto *zAxis = new QGridLayout(fraZAxis_);
  cboZStep_ = JogStepList(fraZAxis_, QStringLiteral("cboZStep"));
  zAxis->addWidget(FieldLabel(fraZAxis_, 16, QStringLiteral("Step size")), 0, 0);
  zAxis->addWidget(cboZStep_, 0, 1, 1, 2);
  const auto arrow = [this](int index, Qt::ArrowType type, const QString &name) {
    QAbstractButton *button = ArrowButton(type, name);
    AddButton(fraZAxis_, index, button);
    return button;
  };
  zAxis->addWidget(arrow(6, Qt::UpArrow, QStringLiteral("Move Z Axis Up")), 1, 1);
  zAxis->addWidget(arrow(9, Qt::DownArrow, QStringLiteral("Move Z Axis Down")), 2, 1);
  txtZCurrentStep_ = PositionBox(fraZAxis_, QStringLiteral("txtZCurrentStep"));
  zAxis->addWidget(FieldLabel(fraZAxis_, 28, QStringLiteral("Z")), 3, 0);
  zAxis->addWidget(txtZCurrentStep_, 3, 1);
  zAxis->addWidget(FieldLabel(fraZAxis_, 2, QStringLiteral("steps")), 3, 2);
  zAxis->addWidget(AddPushButton(fraZAxis_, 4, QStringLiteral("Save")), 4, 2);
  calibration::NameByLabels(zAxis);

  auto *lower = new QHBoxLayout;
  lower->addWidget(fraPosition_, 1);
  lower->addWidget(fraZAxis_, 1);
  layout->addLayout(lower);
  layout->addStretch();
  // Both groups stay hidden until Continue has found a module that takes a teach tool.
  fraPosition_->setVisible(false);
  fraZAxis_->setVisible(false);
}

void frmAddIn::cmdButton_Click(int index) {
  // Each click first clears an earlier stop, so the stop button has to set the flag after this
  // line.
  SetAbort(false);
  switch (index) {
  case 16: SetAbort(true); return;
  case 4:
    // The save checks for a run itself before its upload.
    SaveZPosition();
    return;
  case 8:
    // The tick is tested here too, because this public method can be called with index 8 whatever
    // the state of the button.
    if (chkToolInstalled_->checkState() != Qt::Checked)
      return;
    break;
  case 1:
  case 2:
  case 6:
  case 9: break;
  default: return;
  }
  // Nothing moves the instrument while a run executes.
  if (RefuseDuringRun())
    return;
  switch (index) {
  case 8: Continue(); break;
  case 2:
    // The move works from records_, so the teach tool has to be the head there before Z comes
    // down.
    SelectTeachTool();
    // Always from home: Z must come down onto the plate from its top.
    MoveToLocation(true);
    break;
  case 1: HomeAll(); break;
  default: Jog(index); break;
  }
}

void frmAddIn::Continue() {
  // Without a module that takes a teach tool there is nothing to lower onto
  // the plate: the operator is told what to fit before the page loads
  // anything, and the first page stays. The module is the one the driver
  // recorded once the instrument answered.
  bool refused = false;
  // Used twice, inside the retrieval callback and after it. The flag keeps the message from
  // appearing a second time, and the module is read afresh on a call, so one that the driver
  // records during the retrieval counts.
  const auto refuse = [this, &refused] {
    const CageTypeRecord cage = ReadCageRecord(records_, QString(), QString());
    if (!refused && !calibration::TeachToolTypeFor(cage)) {
      refused = true;
      ShowModuleRefusal(
          QStringLiteral("Please install the 96/384 Pipetting Module or the 1/8/12 Channel Pipetting Module"),
          cage.Caption);
    }
    return refused;
  };
  // The callback holds a reference to a local lambda, so it may run only before Continue returns.
  calibration::RetrieveConfiguration(*this, [this, &refuse] {
    if (!refuse())
      ShowPositionPage();
  });
  if (refuse())
    return;
  fraInitial_->setVisible(false);
  fraPosition_->setVisible(true);
  fraZAxis_->setVisible(true);
  // The check above read the module into a local record; SelectTeachTool needs it in records_.
  records_.Cage = ReadCageRecord(records_, QString(), QString());
  if (records_.Cage.Caption.isEmpty())
    return; // no pipetting module configured
  SelectTeachTool();
  // The head is read after the teach tool was selected, so that the record can reflect that
  // choice.
  records_.Head = ReadHeadRecord(records_, QString(), QString());
  records_.Tip = ReadTipRecord(records_, QString(), QString());
  ShowPositionPage();
}

// Works from records_.Cage, which must be loaded first; when no teach tool type fits that module,
// the head is left as it is.
void frmAddIn::SelectTeachTool() {
  if (const std::optional<QString> type = calibration::TeachToolTypeFor(records_.Cage))
    calibration::SelectTeachToolHead(records_, *type);
}

// The shared move works on box texts instead of widgets: the Z box is copied in, and whatever the
// move leaves there is copied back, also when the outcome is a failure.
TextOutcome frmAddIn::MoveTo(calibration::MoveMode mode) {
  calibration::PositionBoxes boxes;
  boxes.ZCurrent = txtZCurrentStep_->text();
  const TextOutcome outcome = calibration::MoveToPosition(*this, records_, mode, zLocation_, locationFlag_, boxes,
                                                          homed_, calibration::MoveVariant::ZPlate);
  txtZCurrentStep_->setText(boxes.ZCurrent);
  return outcome;
}

void frmAddIn::Jog(int index) {
  // An index without a jog entry is ignored before any button state changes or anything moves.
  const auto button = calibration::FindJogButton(calibration::ZJogButtons(), index);
  if (!button)
    return;
  ApplyButtons(true);
  // A jog counts steps from a known position, so an instrument that is not homed yet is homed
  // first.
  if (!homed_)
    MoveTo(calibration::MoveMode::HomeAll);
  // Read only now, because the homing above may have rewritten the box.
  QString box = txtZCurrentStep_->text();
  calibration::JogAxis(*this, records_, *button, cboZStep_->currentText(), box);
  txtZCurrentStep_->setText(box);
  ApplyButtons(false);
}

// --- The calibration page ---

void frmAddIn::ShowPositionPage() {
  // The records are loaded before the page is filled, since ShowZPosition adds the axis records to
  // this set and reads the stage location through it.
  LoadCurrentRecords(records_);
  {
    LoadingScope loading(*this);
    cboZStep_->setCurrentIndex(0);
    ApplyButtons(true);
    Button(2)->setEnabled(true);
    Button(1)->setEnabled(true);
    ShowZPosition();
  }
  // Cleared last, after the loading scope has ended, so that filling the page does not leave a
  // change mark behind.
  SetHostChanged(false);
}

void frmAddIn::ShowZPosition() {
  LoadAxisRecords(records_, QString(), QString());
  // The location and the flag set here are what MoveTo hands to the shared move, so this has to
  // run before the first move over the plate.
  zLocation_ = ReadStagePosition(records_, QString(), QStringLiteral("STAGE2"), QString());
  lblPosition_->setText(zLocation_.Caption);
  locationFlag_ = zLocation_.LowerStage;
  cboZStep_->setCurrentIndex(0);
}

void frmAddIn::SaveZPosition() {
  // A reading of 0 is taken as no measurement, and the operator is not even asked to confirm.
  if (conv::LeadingNumber(txtZCurrentStep_->text()) == 0) {
    ShowMessageDialogue(QStringLiteral("Nothing to save"), msgbox::OKOnly, kSaveTitle);
    return;
  }
  if (!ConfirmSave(calibration::ZSaveQuestion(), kSaveTitle))
    return;
  const ZCalibrationRecord z = ReadZCalibration(records_, QString());
  const std::optional<qint32> deltaZ =
      MeasuredDeltaZ(txtZCurrentStep_->text(), z, records_.Cage.Kind, records_.AxisZ.StepSize);
  if (!deltaZ) {
    // No Z step size to measure with.
    RefuseSave(QStringLiteral("Nothing to save"), kSaveTitle);
    return;
  }
  // Tested before the write, so that a correction beyond the tolerance leaves the file, the
  // records and the instrument as they were.
  if (!WithinTolerance(*deltaZ, z)) {
    RefuseSave(ToleranceMessage(*deltaZ, z, records_.AxisZ.StepSize), QStringLiteral("Calibrate Z axis"));
    return;
  }
  // The instrument gets the correction only once the file holds it.
  if (!records_.Ini.WriteValue(QStringLiteral("Z_Calibration"), QStringLiteral("DeltaZ"), DefaultInstrumentFile(),
                               QString::number(*deltaZ))) {
    ReportWriteFailure(QStringLiteral("The Z axis calibration"));
    return;
  }
  // The upload text is built from records_, so the new correction has to be there before
  // CompleteSave calls the lambda.
  records_.ZCalibration.DeltaZ = *deltaZ;
  CompleteSave([this] { return UploadText(records_); });
}

} // namespace calibratez
