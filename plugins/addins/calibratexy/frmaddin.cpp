#include "frmaddin.h"

#include "calibrationwidgets.h"
#include "conversions.h"
#include "dialogs.h"
#include "formlanguage.h"
#include "icmds.h"
#include "imachinecontrol.h"
#include "listhelpers.h"
#include "positionlist.h"
#include "recordreaders.h"
#include "xy.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace calibratexy {

namespace {

constexpr const char *kTitle = "Calibrate Stage X and Y Locations";
const QString kSaveTitle = QStringLiteral("Save X and Y Axis Positions");
const QString kCalibratedKey = QStringLiteral("AxisCalibratedXY");

} // namespace

frmAddIn::frmAddIn() : CalibrationFormBase(kTitle) {
  LoadingScope loading(*this);
  BuildPage();
  LoadLanguage();
}

void frmAddIn::BuildPage() {
  using namespace calibration;
  QWidget *frame = Frame();
  auto *layout = new QVBoxLayout(frame);
  layout->addWidget(TitleLabel(frame, QString::fromLatin1(kTitle)));

  fraInitial_ = AddPage(QStringLiteral("fraInitial"), QString());
  auto *initial = new QVBoxLayout(fraInitial_);
  initial->addWidget(PageLabel(fraInitial_, QStringLiteral("Label4"),
                               QStringLiteral("Please ensure that the Pellion is switched on and is in Remote Mode "
                                              "before you continue with this calibration.")));
  auto *continueRow = new QHBoxLayout;
  continueRow->addStretch();
  continueRow->addWidget(AddPushButton(fraInitial_, 8, QStringLiteral("Continue")));
  initial->addLayout(continueRow);
  initial->addStretch();
  layout->addWidget(fraInitial_);

  // The calibration page: the location across the top, the stage arrows on
  // the left and the Z arrows on the right below it.
  fraPosition_ = AddPage(QStringLiteral("fraPosition"), QStringLiteral("Calibrate Reference Position"));
  auto *position = new QGridLayout(fraPosition_);
  cboPosn_ = new QComboBox(fraPosition_);
  cboPosn_->setObjectName(QStringLiteral("cboPosn"));
  txtXReference_ = PositionBox(fraPosition_, QStringLiteral("txtXReference"));
  txtYReference_ = PositionBox(fraPosition_, QStringLiteral("txtYReference"));
  position->addWidget(FieldLabel(fraPosition_, 50, QStringLiteral("Position")), 0, 0);
  position->addWidget(cboPosn_, 0, 1, 1, 2);
  position->addWidget(FieldLabel(fraPosition_, 1, QStringLiteral("X")), 1, 0);
  position->addWidget(txtXReference_, 1, 1);
  position->addWidget(FieldLabel(fraPosition_, 3, QStringLiteral("steps")), 1, 2);
  position->addWidget(FieldLabel(fraPosition_, 0, QStringLiteral("Y")), 2, 0);
  position->addWidget(txtYReference_, 2, 1);
  position->addWidget(FieldLabel(fraPosition_, 2, QStringLiteral("steps")), 2, 2);
  auto *actions = new QVBoxLayout;
  const std::pair<int, QString> positionButtons[] = {{2, QStringLiteral("Move to Position")},
                                                     {1, QStringLiteral("Home All")},
                                                     {16, QStringLiteral("Stop")},
                                                     {0, QStringLiteral("Load Factory Default Settings")}};
  for (const auto &[index, caption] : positionButtons)
    actions->addWidget(AddPushButton(fraPosition_, index, caption));
  position->addLayout(actions, 0, 3, 4, 1);
  QObject::connect(cboPosn_, &QComboBox::currentIndexChanged, this, [this](int) { PositionChosen(); });

  const auto arrow = [this](QWidget *parent, int index, Qt::ArrowType type) {
    QAbstractButton *button = ArrowButton(type);
    AddButton(parent, index, button);
    return button;
  };
  fraStage_ = AddPage(QStringLiteral("fraStage"), QStringLiteral("Move Stage (X and Y)"));
  auto *stage = new QGridLayout(fraStage_);
  cboXYStep_ = JogStepList(fraStage_, QStringLiteral("cboXYStep"));
  stage->addWidget(FieldLabel(fraStage_, 26, QStringLiteral("Step size")), 0, 0);
  stage->addWidget(cboXYStep_, 0, 1, 1, 2);
  stage->addWidget(arrow(fraStage_, 12, Qt::UpArrow), 1, 1);
  stage->addWidget(arrow(fraStage_, 13, Qt::LeftArrow), 2, 0);
  stage->addWidget(arrow(fraStage_, 14, Qt::RightArrow), 2, 2);
  stage->addWidget(arrow(fraStage_, 15, Qt::DownArrow), 3, 1);
  txtXCurrentStep_ = PositionBox(fraStage_, QStringLiteral("txtXCurrentStep"));
  txtYCurrentStep_ = PositionBox(fraStage_, QStringLiteral("txtYCurrentStep"));
  stage->addWidget(FieldLabel(fraStage_, 13, QStringLiteral("X")), 4, 0);
  stage->addWidget(txtXCurrentStep_, 4, 1, 1, 2);
  stage->addWidget(FieldLabel(fraStage_, 15, QStringLiteral("Y")), 5, 0);
  stage->addWidget(txtYCurrentStep_, 5, 1, 1, 2);
  stage->addWidget(AddPushButton(fraStage_, 4, QStringLiteral("Save")), 6, 2);

  fraZAxis_ = AddPage(QStringLiteral("fraZAxis"), QStringLiteral("Move Z Axis"));
  auto *zAxis = new QGridLayout(fraZAxis_);
  cboZStep_ = JogStepList(fraZAxis_, QStringLiteral("cboZStep"));
  zAxis->addWidget(FieldLabel(fraZAxis_, 16, QStringLiteral("Step size")), 0, 0);
  zAxis->addWidget(cboZStep_, 0, 1);
  zAxis->addWidget(arrow(fraZAxis_, 6, Qt::UpArrow), 1, 1);
  zAxis->addWidget(arrow(fraZAxis_, 9, Qt::DownArrow), 2, 1);
  txtZCurrentStep_ = PositionBox(fraZAxis_, QStringLiteral("txtZCurrentStep"));
  zAxis->addWidget(FieldLabel(fraZAxis_, 28, QStringLiteral("Z")), 3, 0);
  zAxis->addWidget(txtZCurrentStep_, 3, 1);
  zAxis->setRowStretch(4, 1);

  layout->addWidget(fraPosition_);
  auto *lower = new QHBoxLayout;
  lower->addWidget(fraStage_, 1);
  lower->addWidget(fraZAxis_, 1);
  layout->addLayout(lower);
  layout->addStretch();
  for (QGroupBox *frame : {fraPosition_, fraStage_, fraZAxis_})
    frame->setVisible(false);
}

void frmAddIn::cmdButton_Click(int index) {
  SetAbort(false);
  switch (index) {
  case 16: SetAbort(true); return;
  case 0: LoadFactoryDefaultsXY(); return;
  case 4:
    // The save checks for a run itself before its upload: the values are
    // stored all the same.
    SaveXYPositions();
    return;
  default: break;
  }
  const bool moves =
      index == 8 || index == 1 || index == 2 || calibration::FindJogButton(calibration::StageJogButtons(), index);
  // Nothing moves the instrument while a run executes.
  if (!moves || RefuseDuringRun())
    return;
  switch (index) {
  case 8:
    calibration::RetrieveConfiguration(*this, [this] { ShowPositionPage(); });
    // The calibration page comes up whatever the instrument answered.
    fraInitial_->setVisible(false);
    for (QGroupBox *frame : {fraPosition_, fraStage_, fraZAxis_})
      frame->setVisible(true);
    break;
  case 1:
    ApplyButtons(true);
    MoveTo(calibration::MoveMode::HomeAll);
    ApplyButtons(true);
    Button(2)->setEnabled(true);
    break;
  case 2:
    ApplyButtons(true);
    if (!homed_)
      MoveTo(calibration::MoveMode::HomeAll);
    MoveTo(calibration::MoveMode::ToLocation);
    ApplyButtons(false);
    break;
  default: Jog(index); break;
  }
}

void frmAddIn::ApplyButtons(bool busy) {
  CalibrationFormBase::ApplyButtons(records_, calibration::StageEnableRows(), busy);
}

calibration::PositionBoxes frmAddIn::Boxes() const {
  calibration::PositionBoxes boxes;
  boxes.XCurrent = txtXCurrentStep_->text();
  boxes.YCurrent = txtYCurrentStep_->text();
  boxes.ZCurrent = txtZCurrentStep_->text();
  return boxes;
}

void frmAddIn::ShowBoxes(const calibration::PositionBoxes &boxes) {
  txtXCurrentStep_->setText(boxes.XCurrent);
  txtYCurrentStep_->setText(boxes.YCurrent);
  txtZCurrentStep_->setText(boxes.ZCurrent);
}

void frmAddIn::MoveTo(calibration::MoveMode mode) {
  calibration::PositionBoxes boxes = Boxes();
  const QString item = QString::number(cboPosn_->currentData().toInt());
  calibration::MoveToPosition(*this, records_, mode, item, locationFlag_, boxes, homed_,
                              calibration::MoveVariant::Stage);
  ShowBoxes(boxes);
}

void frmAddIn::Jog(int index) {
  const auto button = calibration::FindJogButton(calibration::StageJogButtons(), index);
  if (!button)
    return;
  ApplyButtons(true);
  if (!homed_)
    MoveTo(calibration::MoveMode::HomeAll);
  calibration::PositionBoxes boxes = Boxes();
  QString &box = calibration::CurrentBox(boxes, button->Axis);
  const QString step = (button->StepList == 0 ? cboXYStep_ : cboZStep_)->currentText();
  // A location behind the slider lies beyond X's usual far limit.
  const bool sliderLimit = locationFlag_ && button->Axis == calibration::AxisName::X;
  calibration::JogAxis(*this, records_, *button, step, box, sliderLimit);
  ShowBoxes(boxes);
  ApplyButtons(false);
}

// --- The calibration page ---

void frmAddIn::ShowPositionPage() {
  LoadCurrentRecords(records_);
  {
    LoadingScope loading(*this);
    FillPositionList();
    const PositionRecord stage2 = ReadStagePosition(records_, QString(), QStringLiteral("STAGE2"), QString());
    if (cboPosn_->count() > 0)
      cboPosn_->setCurrentIndex(FindListIndex(stage2.Caption, cboPosn_));
    cboXYStep_->setCurrentIndex(0);
    cboZStep_->setCurrentIndex(0);
    ApplyButtons(true);
    Button(2)->setEnabled(true);
    ShowXYPositions();
  }
  SetHostChanged(false);
}

void frmAddIn::FillPositionList() {
  const QSignalBlocker block(cboPosn_);
  // Every stored location can be taught.
  ::FillPositionList(cboPosn_, records_, [](const PositionRecord &) { return std::optional<int>(0); });
}

void frmAddIn::PositionChosen() {
  {
    LoadingScope loading(*this);
    ShowXYPositions();
  }
  homed_ = false;
  ApplyButtons(true);
  Button(2)->setEnabled(true);
}

void frmAddIn::ShowXYPositions() {
  LoadAxisRecords(records_, QString(), QString());
  const QString item = QString::number(cboPosn_->currentData().toInt());
  const PositionRecord location = ReadStagePosition(records_, item, QString(), QString());
  const bool calibrated = conv::ToBoolean(records_.Ini.ReadValue(QStringLiteral("DeviceType"), kCalibratedKey,
                                                                 DefaultInstrumentFile(), QStringLiteral("0")))
                              .value_or(false);
  if (const std::optional<XY> shown = ShownReference(records_, location, calibrated)) {
    txtXReference_->setText(QString::number(shown->first));
    txtYReference_->setText(QString::number(shown->second));
    txtXCurrentStep_->setText(calibration::StepsText(shown->first));
    txtYCurrentStep_->setText(calibration::StepsText(shown->second));
  }
  locationFlag_ = location.LowerStage;
  cboXYStep_->setCurrentIndex(0);
  cboZStep_->setCurrentIndex(0);
}

void frmAddIn::SaveXYPositions() {
  // The difference is taken against the chosen location's reference: with
  // no location, or none with a reference, there is nothing to work it out
  // from (and saving would reset every location).
  const QString item = QString::number(cboPosn_->currentData().toInt());
  const QString name =
      cboPosn_->currentIndex() < 0 ? QString() : ReadStagePosition(records_, item, QString(), QString()).Name;
  const XY current{BoxSteps(txtXCurrentStep_->text()), BoxSteps(txtYCurrentStep_->text())};
  if (!TaughtDifference(records_, name, current)) {
    ShowMessageDialogue(QStringLiteral("Nothing to save"), msgbox::OKOnly, kSaveTitle);
    return;
  }
  const QString prompt = QStringLiteral(
      "The X and Y axis values for each stage location will\r\n"
      "be recalculated using the difference in value between the\r\n"
      "standard reference values and any that you have changed.\r\n\r\n"
      "Any position values that you have manually changed via the Tools menu will be overwritten.\r\n\r\n"
      "This information will be stored on this computer and will\r\n"
      "also be transferred into the Pellion's memory.\r\n\r\n"
      "Click [OK] to save these values.");
  if (ShowMessageDialogue(prompt, msgbox::OKCancel, kSaveTitle) != msgbox::OK)
    return;
  SetStatusText(QStringLiteral("Saving values..."));
  records_.Device = ReadDeviceRecord(records_, QString(), QString());
  const XY difference = TaughtDifference(records_, name, current).value_or(XY{0, 0});
  if (const std::optional<QString> failed = SaveLocations(records_, difference)) {
    const QString text = QStringLiteral("The location ") + *failed + QStringLiteral(" could not be saved.");
    ShowMessageDialogue(text, msgbox::OKOnly, kSaveTitle);
    SetStatusText(text);
    return;
  }
  records_.Ini.WriteValue(QStringLiteral("DeviceType"), kCalibratedKey, DefaultInstrumentFile(), QStringLiteral("1"));
  TransferCalibration(records_.Device.UploadCalibrationData, [this] { return UploadText(records_); });
}

void frmAddIn::LoadFactoryDefaultsXY() {
  const QString prompt = QStringLiteral("Loading factory default settings will OVERWRITE any\r\n"
                                        "calibrated or manually changed stage X or Y axis\r\n"
                                        "position values that you have saved.\r\n\r\n"
                                        "Please confirm that you want to load factory default settings.");
  if (ShowMessageDialogue(prompt, msgbox::YesNoCancel, QStringLiteral("Load Factory Default Settings")) != msgbox::Yes)
    return;
  records_.Ini.WriteValue(QStringLiteral("DeviceType"), kCalibratedKey, DefaultInstrumentFile(), QStringLiteral("0"));
  LoadingScope loading(*this);
  ShowXYPositions();
}

} // namespace calibratexy
