#include "frmaddin.h"

#include "calibrationframes.h"
#include "calibrationwidgets.h"
#include "conversions.h"
#include "dialogs.h"
#include "formlanguage.h"
#include "icmds.h"
#include "imachinecontrol.h"
#include "listhelpers.h"
#include "recordreaders.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace calibratenest {

namespace {

const QString kDesignCaption = QStringLiteral("Pipette Head Nest Calibration");
const QString kSaveTitle = QStringLiteral("Save Nest X and Y Positions");
const QString kDefaultsTitle = QStringLiteral("Load Factory Default Settings");
const QString kEjectTitle = QStringLiteral("Eject Teach Tool");
const calibration::TeachButtons kTeachButtons{10, 3, 5, 8, 7};

// The movement buttons in the order they are set: the serial-dilute arrows
// only on the serial-dilute module, the Z arrows on a Z axis, the rest always.
std::span<const calibration::EnableRow> NestEnableRows() {
  using calibration::AxisName;
  static const calibration::EnableRow rows[] = {
      {13, std::nullopt, true}, {14, std::nullopt, true}, {12, std::nullopt, true},
      {15, std::nullopt, true}, {6, AxisName::Z},         {9, AxisName::Z},
      {2, std::nullopt},        {1, std::nullopt},        {0, std::nullopt}};
  return rows;
}

// A box's number as whole steps (" steps" ends the number), halves to even.
qint32 BoxSteps(const QString &text) { return conv::ToInt32(conv::LeadingNumber(text)).value_or(0); }

} // namespace

frmAddIn::frmAddIn() : CalibrationFormBase("Calibrate Pipette Head Nest Locations"), pages_(kTeachButtons) {
  LoadingScope loading(*this);
  setWindowTitle(kDesignCaption);
  BuildPage();
  LoadLanguage();
  PageShown(calibration::TeachPage::Initial);
}

void frmAddIn::BuildPage() {
  QWidget *frame = Frame();
  auto *layout = new QVBoxLayout(frame);
  layout->addWidget(calibration::TitleLabel(frame, QStringLiteral("Calibrate Pipette Head Nest Locations")));

  const calibration::ButtonAdder add = [this](QWidget *parent, int index, QAbstractButton *button) {
    AddButton(parent, index, button);
  };
  frames_ = std::make_unique<calibration::TeachToolFrames>(
      frame, layout, pages_, kTeachButtons, add,
      calibration::TeachLabelNames{QStringLiteral("Label4"), QStringLiteral("Label1"), QStringLiteral("Label2"),
                                   QStringLiteral("Label3")});

  // The calibration page: the nest across the top, the serial-dilute arrows
  // on the left and the Z arrows on the right below it.
  fraPosition_ = AddPage(QStringLiteral("fraPosition"), QStringLiteral("Calibrate Reference Position"));
  auto *position = new QGridLayout(fraPosition_);
  cboNestType_ = new QComboBox(fraPosition_);
  cboNestType_->setObjectName(QStringLiteral("cboNestType"));
  txtSDXReference_ = calibration::PositionBox(fraPosition_, QStringLiteral("txtSDXReference"));
  txtSDYReference_ = calibration::PositionBox(fraPosition_, QStringLiteral("txtSDYReference"));
  const auto field = [](QWidget *parent, int index, const QString &caption) {
    return calibration::PageLabel(parent, ControlArrayName(QStringLiteral("lblField"), index), caption);
  };
  position->addWidget(field(fraPosition_, 50, QStringLiteral("Nest type")), 0, 0);
  position->addWidget(cboNestType_, 0, 1, 1, 2);
  position->addWidget(field(fraPosition_, 1, QStringLiteral("SD X")), 1, 0);
  position->addWidget(txtSDXReference_, 1, 1);
  position->addWidget(field(fraPosition_, 3, QStringLiteral("steps")), 1, 2);
  position->addWidget(field(fraPosition_, 0, QStringLiteral("SD Y")), 2, 0);
  position->addWidget(txtSDYReference_, 2, 1);
  position->addWidget(field(fraPosition_, 2, QStringLiteral("steps")), 2, 2);
  auto *actions = new QVBoxLayout;
  const std::pair<int, QString> positionButtons[] = {{2, QStringLiteral("Move to Position")},
                                                     {1, QStringLiteral("Home All")},
                                                     {0, QStringLiteral("Eject Teach Tool")},
                                                     {16, QStringLiteral("Stop")},
                                                     {11, QStringLiteral("Load Factory Default Settings")}};
  for (const auto &[index, caption] : positionButtons) {
    auto *button = new QPushButton(caption);
    AddButton(fraPosition_, index, button);
    actions->addWidget(button);
  }
  position->addLayout(actions, 0, 3, 4, 1);
  position->setRowStretch(3, 1);
  QObject::connect(cboNestType_, &QComboBox::currentIndexChanged, this, [this](int) { NestChosen(); });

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

bool frmAddIn::Aborted() const {
  const auto link = ObjectParent() ? ObjectParent()->MachineControl() : nullptr;
  return link && link->Abort();
}

void frmAddIn::cmdButton_Click(int index) {
  SetAbort(false);
  // Both Stop buttons stop what is being sent.
  if (index == 7 || index == 16) {
    Stop();
    return;
  }
  // Nothing moves the instrument while a run executes.
  // (Save checks for itself before its upload: the values are stored all the same.)
  const bool sends = index != 3 && index != 4 && index != 8 && index != 11 && !(index == 5 && !pages_.StageEmpty());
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
    Button(0)->setEnabled(true);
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
  case 9: Jog(index); break;
  case 4: SaveNestPositions(); break;
  case 11: LoadFactoryDefaultsNest(); break;
  case 0:
    ApplyButtons(true);
    EjectTeachTool();
    ApplyButtons(false);
    // Whatever became of the teach tool, the operator confirms it again.
    pages_.ShowWarning(*this);
    break;
  default: break;
  }
}

void frmAddIn::Stop() { SetAbort(true); }

void frmAddIn::ApplyButtons(bool busy) { CalibrationFormBase::ApplyButtons(records_, NestEnableRows(), busy); }

calibration::PositionBoxes frmAddIn::Boxes() const {
  return {txtSDXReference_->text(), txtSDYReference_->text(), txtSDXCurrentStep_->text(), txtSDYCurrentStep_->text(),
          txtZCurrentStep_->text()};
}

void frmAddIn::ShowBoxes(const calibration::PositionBoxes &boxes) {
  txtSDXCurrentStep_->setText(boxes.SDXCurrent);
  txtSDYCurrentStep_->setText(boxes.SDYCurrent);
  txtZCurrentStep_->setText(boxes.ZCurrent);
}

QString frmAddIn::ChosenNestItem() const { return QString::number(cboNestType_->currentData().toInt()); }

void frmAddIn::MoveTo(calibration::MoveMode mode) {
  calibration::PositionBoxes boxes = Boxes();
  const PositionRecord location = ReadChosenNest(records_, ChosenNestItem()).Position;
  calibration::MoveToPosition(*this, records_, mode, location, locationFlag_, boxes, homed_,
                              calibration::MoveVariant::SerialDilute);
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
  QString &box = button->Axis == calibration::AxisName::SDX   ? boxes.SDXCurrent
                 : button->Axis == calibration::AxisName::SDY ? boxes.SDYCurrent
                                                              : boxes.ZCurrent;
  const QString step = (button->StepList == 0 ? cboSDXYStep_ : cboZStep_)->currentText();
  calibration::JogAxis(*this, records_, *button, step, box);
  ShowBoxes(boxes);
  ApplyButtons(false);
}

// --- The teach-tool pages' steps ---

void frmAddIn::RetrieveConfiguration() {
  SetStatusText(QStringLiteral("Retrieving configuration settings from Pellion"));
  QString reply;
  SendMachineCommand(Cmds(), QStringLiteral("REV"), reply);
  if (Cmds() && Cmds()->MachineControl() && !Aborted())
    ShowPositionPage();
  SetStatusText(QString());
}

bool frmAddIn::TeachToolFitted() { return records_.Head.Kind == QLatin1String("CALIBRATE") && records_.Cage.HasSDAxes; }

void frmAddIn::SelectTeachToolHead() { calibration::SelectTeachToolHead(records_); }

void frmAddIn::EjectHeadToStage() {
  // The teach tool made the installed head leaves the installed tip alone.
  calibration::EjectHeadToStage(*this, records_, calibration::FactoryByName(records_), calibration::TeachToolTip::Keep);
}

// --- The calibration page ---

void frmAddIn::ShowPositionPage() {
  LoadCurrentRecords(records_);
  // The Z calibration is taken last, after the nest.
  records_.ZCalibration = ReadZCalibration(records_, QString());
  {
    LoadingScope loading(*this);
    {
      const QSignalBlocker block(cboNestType_);
      FillListFromIni(cboNestType_, QStringLiteral("NestType"));
      if (cboNestType_->count())
        cboNestType_->setCurrentIndex(FindListIndex(records_.Nest.Caption, cboNestType_));
    }
    homed_ = false;
    cboSDXYStep_->setCurrentIndex(0);
    cboZStep_->setCurrentIndex(0);
    ApplyButtons(true);
    Button(2)->setEnabled(true);
    Button(1)->setEnabled(true);
    ShowNestPositions();
  }
  SetHostChanged(false);
}

void frmAddIn::NestChosen() {
  {
    LoadingScope loading(*this);
    ShowNestPositions();
  }
  homed_ = false;
  ApplyButtons(true);
  Button(2)->setEnabled(true);
}

void frmAddIn::ShowNestPositions() {
  const ChosenNest chosen = ReadChosenNest(records_, ChosenNestItem());
  const bool calibrated =
      conv::ToBoolean(records_.Ini.ReadValue(QStringLiteral("DeviceType"), QStringLiteral("AxisCalibratedSDNest"),
                                             DefaultInstrumentFile(), QStringLiteral("0")))
          .value_or(false);
  if (const std::optional<Pair> pair = ReferencePair(records_, chosen.Position, calibrated)) {
    txtSDXReference_->setText(QString::number(pair->first));
    txtSDYReference_->setText(QString::number(pair->second));
    txtSDXCurrentStep_->setText(calibration::StepsText(pair->first));
    txtSDYCurrentStep_->setText(calibration::StepsText(pair->second));
  }
  locationFlag_ = chosen.Position.LowerStage;
  cboSDXYStep_->setCurrentIndex(0);
  cboZStep_->setCurrentIndex(0);
}

void frmAddIn::EjectTeachTool() {
  const QString prompt = QStringLiteral("This feature will eject the teach tool to a location within the\r\n"
                                        "current nest. Please remove any pipette heads currently stored within the\r\n"
                                        "nest and click [OK] to continue or [Cancel] to cancel this process.");
  if (ShowMessageDialogue(prompt, msgbox::OKCancel, kEjectTitle) != msgbox::OK)
    return;
  const ChosenNest chosen = ReadChosenNest(records_, ChosenNestItem());
  const std::optional<HeadTypeRecord> tool = TeachTool(records_);
  if (!tool)
    return;
  const std::optional<QString> text = EjectTeachToolText(records_, chosen, *tool);
  if (!text)
    return;
  // Only a tool that was put down all the way has left the module.
  if (calibration::SendGuarded(*this, *text) == TextOutcome::Completed)
    records_.Ini.WriteValue(QStringLiteral("HeadType"), QStringLiteral("Installed"), DefaultInstrumentFile(),
                            QStringLiteral("0"));
}

void frmAddIn::SaveNestPositions() {
  const QString prompt = QStringLiteral("The X and Y axis values for each location within each Nest will\r\n"
                                        "be recalculated using the difference in value between the\r\n"
                                        "standard reference values and any that you have changed.\r\n\r\n"
                                        "This information will be stored on this computer and will\r\n"
                                        "also be transferred into the Pellion's memory.\r\n\r\n"
                                        "Click [OK] to save these values.");
  if (ShowMessageDialogue(prompt, msgbox::OKCancel, kSaveTitle) != msgbox::OK)
    return;
  SetStatusText(QStringLiteral("Saving values..."));
  records_.Device = ReadDeviceRecord(records_, QString(), QString());
  const ChosenNest chosen = ReadChosenNest(records_, ChosenNestItem());
  const Pair shown{BoxSteps(txtSDXReference_->text()), BoxSteps(txtSDYReference_->text())};
  const Pair current{BoxSteps(txtSDXCurrentStep_->text()), BoxSteps(txtSDYCurrentStep_->text())};
  const Pair difference = TaughtDifference(records_, chosen.Position, current, shown);
  const auto refuse = [this](const QString &what, const QString &name) {
    const QString text = QStringLiteral("The ") + what + u' ' + name + QStringLiteral(" could not be saved.");
    ShowMessageDialogue(text, msgbox::OKOnly, kSaveTitle);
    SetStatusText(text);
  };
  if (const std::optional<QString> failed = SaveNestLocations(records_, difference))
    return refuse(QStringLiteral("location"), *failed);
  if (const std::optional<QString> failed = RestoreNestSlots(records_))
    return refuse(QStringLiteral("nest"), *failed);
  records_.Ini.WriteValue(QStringLiteral("DeviceType"), QStringLiteral("AxisCalibratedSDNest"), DefaultInstrumentFile(),
                          QStringLiteral("1"));
  TransferCalibration(records_.Device.UploadCalibrationData, [this] { return UploadText(records_); });
}

void frmAddIn::LoadFactoryDefaultsNest() {
  const QString prompt = QStringLiteral("Loading factory default settings will OVERWRITE any\r\n"
                                        "calibrated or manually changed X or Y axis\r\n"
                                        "position values that you have saved.\r\n\r\n"
                                        "Please confirm that you want to load factory default settings.");
  if (ShowMessageDialogue(prompt, msgbox::YesNoCancel, kDefaultsTitle) != msgbox::Yes)
    return;
  records_.Ini.WriteValue(QStringLiteral("DeviceType"), QStringLiteral("AxisCalibratedSDNest"), DefaultInstrumentFile(),
                          QStringLiteral("0"));
  LoadingScope loading(*this);
  ShowNestPositions();
}

} // namespace calibratenest
