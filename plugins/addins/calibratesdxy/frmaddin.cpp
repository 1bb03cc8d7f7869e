#include "frmaddin.h"

#include "calibrationwidgets.h"
#include "conversions.h"
#include "positionlist.h"
#include "formlanguage.h"
#include "icmds.h"
#include "imachinecontrol.h"
#include "dialogs.h"
#include "recordreaders.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace calibratesdxy {

namespace {

constexpr const char *kTitle = "Calibrate Serial Dilute Locations";
const QString kSaveTitle = QStringLiteral("Save Serial Dilute X and Y Axis Positions");
const QString kDefaultsTitle = QStringLiteral("Load Factory Default Settings");

qint32 LeadingSteps(const QString &text) { return static_cast<qint32>(conv::LeadingNumber(text)); }

} // namespace

frmAddIn::frmAddIn() : CalibrationFormBase(kTitle) {
  LoadingScope loading(*this);
  BuildPage();
  LoadLanguage();
  PageShown(calibration::TeachPage::Initial);
  factory_ = FactoryFromFile(records_);
}

void frmAddIn::BuildPage() {
  QWidget *frame = Frame();
  auto *layout = new QVBoxLayout(frame);
  layout->addWidget(calibration::TitleLabel(frame, QString::fromLatin1(kTitle)));

  const calibration::ButtonAdder add = [this](QWidget *parent, int index, QAbstractButton *button) {
    AddButton(parent, index, button);
  };
  frames_ = std::make_unique<calibration::TeachToolFrames>(frame, layout, pages_, calibration::TeachButtons{}, add);

  // The calibration page: the location across the top, the serial-dilute
  // arrows on the left and the Z arrows on the right below it.
  fraPosition_ = AddPage(QStringLiteral("fraPosition"), QStringLiteral("Calibrate Reference Position"));
  auto *position = new QGridLayout(fraPosition_);
  cboPosn_ = new QComboBox(fraPosition_);
  cboPosn_->setObjectName(QStringLiteral("cboPosn"));
  txtCurrentHead_ = calibration::PositionBox(fraPosition_, QStringLiteral("txtCurrentHead"));
  txtCurrentHead_->setText(QStringLiteral("Teach Tool"));
  txtSDXReference_ = calibration::PositionBox(fraPosition_, QStringLiteral("txtSDXReference"));
  txtSDYReference_ = calibration::PositionBox(fraPosition_, QStringLiteral("txtSDYReference"));
  const auto field = calibration::FieldLabel;
  position->addWidget(field(fraPosition_, 50, QStringLiteral("Position")), 0, 0);
  position->addWidget(cboPosn_, 0, 1, 1, 2);
  position->addWidget(field(fraPosition_, 4, QStringLiteral("Head")), 1, 0);
  position->addWidget(txtCurrentHead_, 1, 1, 1, 2);
  position->addWidget(field(fraPosition_, 1, QStringLiteral("SD X")), 2, 0);
  position->addWidget(txtSDXReference_, 2, 1);
  position->addWidget(field(fraPosition_, 3, QStringLiteral("steps")), 2, 2);
  position->addWidget(field(fraPosition_, 0, QStringLiteral("SD Y")), 3, 0);
  position->addWidget(txtSDYReference_, 3, 1);
  position->addWidget(field(fraPosition_, 2, QStringLiteral("steps")), 3, 2);
  auto *actions = new QVBoxLayout;
  const std::pair<int, QString> positionButtons[] = {{2, QStringLiteral("Move to Position")},
                                                     {1, QStringLiteral("Home All")},
                                                     {16, QStringLiteral("Stop")},
                                                     {10, QStringLiteral("Load Factory Default Settings")}};
  for (const auto &[index, caption] : positionButtons) {
    QPushButton *button = AddPushButton(fraPosition_, index, caption);
    actions->addWidget(button);
  }
  position->addLayout(actions, 0, 3, 4, 1);
  QObject::connect(cboPosn_, &QComboBox::currentIndexChanged, this, [this](int) { PositionChosen(); });

  const calibration::JogFrames jog = calibration::BuildJogFrames(frame, add);
  fraStage_ = jog.Stage;
  fraZAxis_ = jog.ZAxis;
  cboSDXYStep_ = jog.SDXYStep;
  cboZStep_ = jog.ZStep;
  txtSDXCurrentStep_ = jog.SDXCurrent;
  txtSDYCurrentStep_ = jog.SDYCurrent;
  txtZCurrentStep_ = jog.ZCurrent;

  layout->addWidget(fraPosition_);
  auto *lower = new QHBoxLayout;
  lower->addWidget(fraStage_, 1);
  lower->addWidget(fraZAxis_, 1);
  layout->addLayout(lower);
  layout->addStretch();
}

void frmAddIn::PageShown(calibration::TeachPage page) { frames_->Show(page, {fraPosition_, fraStage_, fraZAxis_}); }

void frmAddIn::cmdButton_Click(int index) {
  SetAbort(false);
  if (index == 7 || index == 16) {
    Stop();
    return;
  }
  // Nothing moves the instrument while a run executes.
  // (Save checks for itself before its upload: the values are stored all the same.)
  const bool sends = index != 4 && index != 5 && index != 10 && index != 11 && index != 0 &&
                     !(index == 3 && !pages_.StageEmpty());
  if (sends && RefuseDuringRun())
    return;
  if (pages_.Click(index, *this))
    return;
  switch (index) {
  case 1:
    ApplyButtons(true);
    MoveTo(calibration::MoveMode::HomeAll);
    ApplyButtons(true);
    Button(2)->setEnabled(true);
    break;
  case 2:
    ApplyButtons(true);
    MoveTo(calibration::MoveMode::HomeAll);
    MoveTo(calibration::MoveMode::ToLocation);
    ApplyButtons(false);
    break;
  case 12:
  case 13:
  case 14:
  case 15:
  case 6:
  case 9:
    Jog(index);
    break;
  case 4:
    SaveSDXYPositions();
    break;
  case 10:
    LoadFactoryDefaultsSDXY();
    break;
  default:
    break;
  }
}

void frmAddIn::Stop() { SetAbort(true); }

void frmAddIn::ApplyButtons(bool busy) {
  CalibrationFormBase::ApplyButtons(records_, calibration::SerialDiluteEnableRows(), busy);
}

calibration::PositionBoxes frmAddIn::Boxes() const {
  return {txtSDXReference_->text(), txtSDYReference_->text(), txtSDXCurrentStep_->text(),
          txtSDYCurrentStep_->text(), txtZCurrentStep_->text(), {}, {}};
}

void frmAddIn::ShowBoxes(const calibration::PositionBoxes &boxes) {
  txtSDXCurrentStep_->setText(boxes.SDXCurrent);
  txtSDYCurrentStep_->setText(boxes.SDYCurrent);
  txtZCurrentStep_->setText(boxes.ZCurrent);
}

void frmAddIn::MoveTo(calibration::MoveMode mode) {
  calibration::PositionBoxes boxes = Boxes();
  const QString item = QString::number(cboPosn_->currentData().toInt());
  calibration::MoveToPosition(*this, records_, mode, item, locationFlag_, boxes, homed_);
  ShowBoxes(boxes);
}

void frmAddIn::Jog(int index) {
  const auto button = calibration::FindJogButton(calibration::SerialDiluteJogButtons(), index);
  if (!button)
    return;
  ApplyButtons(true);
  if (!homed_)
    MoveTo(calibration::MoveMode::HomeAll);
  calibration::PositionBoxes boxes = Boxes();
  QString &box = calibration::CurrentBox(boxes, button->Axis);
  const QString step = (button->StepList == 0 ? cboSDXYStep_ : cboZStep_)->currentText();
  calibration::JogAxis(*this, records_, *button, step, box);
  ShowBoxes(boxes);
  ApplyButtons(false);
}

// --- The teach-tool pages' steps ---

void frmAddIn::RetrieveConfiguration() {
  calibration::RetrieveConfiguration(*this, [this] { ShowPositionPage(); });
}

bool frmAddIn::TeachToolFitted() { return records_.Head.Kind == QLatin1String("CALIBRATE") && records_.Cage.HasSDAxes; }

void frmAddIn::SelectTeachToolHead() { calibration::SelectTeachToolHead(records_); }

void frmAddIn::EjectHeadToStage() { calibration::EjectHeadToStage(*this, records_, factory_.ByName); }

// --- The calibration page ---

void frmAddIn::ShowPositionPage() {
  LoadCurrentRecords(records_);
  {
    LoadingScope loading(*this);
    txtCurrentHead_->setText(records_.Head.Caption);
    FillPositionList();
    const PositionRecord stage2 = ReadStagePosition(records_, QString(), QStringLiteral("STAGE2"), QString());
    const int at = std::max(0, cboPosn_->findText(stage2.Caption, Qt::MatchFixedString));
    cboPosn_->setCurrentIndex(stage2.Caption.isEmpty() ? 0 : at);
    cboSDXYStep_->setCurrentIndex(0);
    cboZStep_->setCurrentIndex(0);
    ApplyButtons(true);
    Button(2)->setEnabled(true);
    Button(1)->setEnabled(true);
    ShowSDXYPositions();
  }
  SetHostChanged(false);
}

void frmAddIn::FillPositionList() {
  LoadingScope loading(*this);
  const QSignalBlocker block(cboPosn_);
  // Every stored location can be taught.
  ::FillPositionList(cboPosn_, records_, [](const PositionRecord &) { return std::optional<int>(0); });
  cboPosn_->setCurrentIndex(cboPosn_->count() ? 0 : -1);
  PositionChosen();
}

void frmAddIn::PositionChosen() {
  {
    LoadingScope loading(*this);
    ShowSDXYPositions();
  }
  homed_ = false;
  ApplyButtons(true);
  Button(2)->setEnabled(true);
}

void frmAddIn::ShowSDXYPositions() {
  const QString item = QString::number(cboPosn_->currentData().toInt());
  const PositionRecord location = ReadStagePosition(records_, item, QString(), QString());
  const bool calibrated = records_.Ini.ReadValue(QStringLiteral("DeviceType"), QStringLiteral("AxisCalibratedSDXY"),
                                                 DefaultInstrumentFile(), QStringLiteral("0")) != QLatin1String("0");
  const Pair pair = ReferencePair(location, records_.Head.Channels, calibrated, factory_);
  txtSDXReference_->setText(QString::number(pair.first));
  txtSDYReference_->setText(QString::number(pair.second));
  txtSDXCurrentStep_->setText(calibration::StepsText(pair.first));
  txtSDYCurrentStep_->setText(calibration::StepsText(pair.second));
  locationFlag_ = location.LowerStage;
  cboSDXYStep_->setCurrentIndex(0);
  cboZStep_->setCurrentIndex(0);
}

void frmAddIn::SaveSDXYPositions() {
  const QString prompt = QStringLiteral(
      "The X and Y axis values for each serial dilute location will\r\n"
      "be recalculated using the difference in value between the\r\n"
      "standard reference values and any that you have changed.\r\n\r\n"
      "This information will be stored on this computer and will\r\n"
      "also be transferred into the Pellion's memory.\r\n\r\n"
      "Click [OK] to save these values.");
  if (ShowMessageDialogue(prompt, msgbox::OKCancel, kSaveTitle) != msgbox::OK)
    return;
  SetStatusText(QStringLiteral("Saving values..."));
  records_.Device = ReadDeviceRecord(records_, QString(), QString());
  const QString item = QString::number(cboPosn_->currentData().toInt());
  const PositionRecord chosen = ReadStagePosition(records_, item, QString(), QString());
  const Pair current{LeadingSteps(txtSDXCurrentStep_->text()), LeadingSteps(txtSDYCurrentStep_->text())};
  const Pair shown{LeadingSteps(txtSDXReference_->text()), LeadingSteps(txtSDYReference_->text())};
  const Pair difference = TaughtDifference(chosen, records_.Head.Channels, current, shown, factory_);
  if (const std::optional<QString> failed = SaveLocations(records_, difference, factory_)) {
    const QString text = QStringLiteral("The location ") + *failed + QStringLiteral(" could not be saved.");
    ShowMessageDialogue(text, msgbox::OKOnly, kSaveTitle);
    SetStatusText(text);
    return;
  }
  records_.Ini.WriteValue(QStringLiteral("DeviceType"), QStringLiteral("AxisCalibratedSDXY"), DefaultInstrumentFile(),
                          QStringLiteral("1"));
  TransferCalibration(records_.Device.UploadCalibrationData, [this] { return UploadText(records_); });
}

void frmAddIn::LoadFactoryDefaultsSDXY() {
  const QString prompt = QStringLiteral(
      "Loading factory default settings will OVERWRITE any\r\n"
      "calibrated or manually changed serial dilute X or Y axis\r\n"
      "position values that you have saved.\r\n\r\n"
      "Please confirm that you want to load factory default settings.");
  if (ShowMessageDialogue(prompt, msgbox::YesNoCancel, kDefaultsTitle) != msgbox::Yes)
    return;
  records_.Ini.WriteValue(QStringLiteral("DeviceType"), QStringLiteral("AxisCalibratedSDXY"), DefaultInstrumentFile(),
                          QStringLiteral("0"));
  LoadingScope loading(*this);
  ShowSDXYPositions();
}

} // namespace calibratesdxy
