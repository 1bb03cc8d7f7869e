#include "frmaddin.h"

#include "conversions.h"
#include "dialogs.h"
#include "formlanguage.h"
#include "icmds.h"
#include "imachinecontrol.h"
#include "positionlist.h"
#include "recordreaders.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace calibratesdxy {

namespace {

const QString kTitle = QStringLiteral("Calibrate Serial Dilute Locations");
const QString kSaveTitle = QStringLiteral("Save Serial Dilute X and Y Axis Positions");
const QString kDefaultsTitle = QStringLiteral("Load Factory Default Settings");
const QStringList kSteps = {QStringLiteral("0.1 mm"), QStringLiteral("1 mm"), QStringLiteral("10 mm"),
                            QStringLiteral("100 mm")};

LanguageStrings ToolStrings() { return LanguageStrings{{1101, "Calibrate Serial Dilute Locations"}}; }

QLabel *NamedLabel(QWidget *parent, const QString &name, const QString &caption) {
  auto *label = new QLabel(caption, parent);
  label->setObjectName(name);
  label->setWordWrap(true);
  return label;
}

QLineEdit *Box(QWidget *parent, const QString &name) {
  auto *box = new QLineEdit(parent);
  box->setObjectName(name);
  box->setReadOnly(true);
  return box;
}

QComboBox *StepList(QWidget *parent, const QString &name) {
  auto *list = new QComboBox(parent);
  list->setObjectName(name);
  list->addItems(kSteps);
  return list;
}

qint32 LeadingSteps(const QString &text) { return static_cast<qint32>(conv::LeadingNumber(text)); }

} // namespace

frmAddIn::frmAddIn() : AddInFormBase(9014, ToolStrings(), LinkOnRelease::Close) {
  LoadingScope loading(*this);
  setWindowTitle(kTitle);
  BuildPage();
  LoadLanguage();
  PageShown(calibration::TeachPage::Initial);
  factory_ = FactoryFromFile(records_);
}

frmAddIn::~frmAddIn() {
  // Unloading closes the port the steps opened.
  if (ObjectParent())
    if (const auto link = ObjectParent()->MachineControl())
      link->setPortOpen(false);
}

QGroupBox *frmAddIn::AddPage(const QString &name, const QString &caption) {
  auto *page = new QGroupBox(caption, Frame());
  page->setObjectName(name);
  return page;
}

void frmAddIn::AddButton(QWidget *parent, int index, QAbstractButton *button) {
  button->setParent(parent);
  button->setObjectName(ControlArrayName(QStringLiteral("cmdButton"), index));
  buttons_.insert(index, button);
  QObject::connect(button, &QAbstractButton::clicked, this, [this, index] { cmdButton_Click(index); });
}

void frmAddIn::BuildPage() {
  QWidget *frame = Frame();
  auto *layout = new QVBoxLayout(frame);
  auto *title = NamedLabel(frame, QStringLiteral("lblTitle"), kTitle);
  QFont bold = title->font();
  bold.setBold(true);
  bold.setPointSizeF(bold.pointSizeF() * 1.3);
  title->setFont(bold);
  layout->addWidget(title);

  TeachPageTexts texts;
  texts.Warning0 = QStringLiteral("To accurately calibrate, this Add-In feature requires a 1/8/12 Pipette Module "
                                  "loaded with a teaching tool.");
  texts.Warning1 = QStringLiteral("Please confirm whether or not a teaching tool is currently installed in the "
                                  "pipette module.");
  texts.Installed = QStringLiteral("A teaching tool is installed in the pipette module");
  texts.Uninstalled = QStringLiteral("A teaching tool is NOT installed in the pipette module");
  texts.EjectDone = QStringLiteral("Please remove the ejected pipette head and insert a Teaching Tool into the "
                                   "pipette module.");
  teachPages_ = std::make_unique<TeachPageWidgets>(frame, layout, texts, calibration::TeachButtons{}, pages_,
                                                   [this](QWidget *page, int index, const QString &caption) {
                                                     auto *button = new QPushButton(caption);
                                                     AddButton(page, index, button);
                                                     return button;
                                                   });

  // The calibration page: the location across the top, the serial-dilute
  // arrows on the left and the Z arrows on the right below it.
  fraPosition_ = AddPage(QStringLiteral("fraPosition"), QStringLiteral("Calibrate Reference Position"));
  auto *position = new QGridLayout(fraPosition_);
  cboPosn_ = new QComboBox(fraPosition_);
  cboPosn_->setObjectName(QStringLiteral("cboPosn"));
  txtCurrentHead_ = Box(fraPosition_, QStringLiteral("txtCurrentHead"));
  txtCurrentHead_->setText(QStringLiteral("Teach Tool"));
  txtSDXReference_ = Box(fraPosition_, QStringLiteral("txtSDXReference"));
  txtSDYReference_ = Box(fraPosition_, QStringLiteral("txtSDYReference"));
  const auto field = [](QWidget *parent, int index, const QString &caption) {
    return NamedLabel(parent, ControlArrayName(QStringLiteral("lblField"), index), caption);
  };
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
    auto *button = new QPushButton(caption);
    AddButton(fraPosition_, index, button);
    actions->addWidget(button);
  }
  position->addLayout(actions, 0, 3, 4, 1);
  QObject::connect(cboPosn_, &QComboBox::currentIndexChanged, this, [this](int) { PositionChosen(); });

  const auto arrow = [this](QWidget *parent, int index, Qt::ArrowType type) {
    auto *button = new QToolButton;
    button->setArrowType(type);
    AddButton(parent, index, button);
    return button;
  };
  fraStage_ = AddPage(QStringLiteral("fraStage"), QStringLiteral("Move Serial Dilute Axis (X and Y)"));
  auto *stage = new QGridLayout(fraStage_);
  cboSDXYStep_ = StepList(fraStage_, QStringLiteral("cboSDXYStep"));
  stage->addWidget(field(fraStage_, 26, QStringLiteral("Step size")), 0, 0);
  stage->addWidget(cboSDXYStep_, 0, 1, 1, 2);
  stage->addWidget(arrow(fraStage_, 12, Qt::UpArrow), 1, 1);
  stage->addWidget(arrow(fraStage_, 13, Qt::LeftArrow), 2, 0);
  stage->addWidget(arrow(fraStage_, 14, Qt::RightArrow), 2, 2);
  stage->addWidget(arrow(fraStage_, 15, Qt::DownArrow), 3, 1);
  txtSDXCurrentStep_ = Box(fraStage_, QStringLiteral("txtSDXCurrentStep"));
  txtSDYCurrentStep_ = Box(fraStage_, QStringLiteral("txtSDYCurrentStep"));
  stage->addWidget(field(fraStage_, 13, QStringLiteral("SD X")), 4, 0);
  stage->addWidget(txtSDXCurrentStep_, 4, 1, 1, 2);
  stage->addWidget(field(fraStage_, 15, QStringLiteral("SD Y")), 5, 0);
  stage->addWidget(txtSDYCurrentStep_, 5, 1, 1, 2);
  auto *save = new QPushButton(QStringLiteral("Save"));
  AddButton(fraStage_, 4, save);
  stage->addWidget(save, 6, 2);

  fraZAxis_ = AddPage(QStringLiteral("fraZAxis"), QStringLiteral("Move Z Axis"));
  auto *zAxis = new QGridLayout(fraZAxis_);
  cboZStep_ = StepList(fraZAxis_, QStringLiteral("cboZStep"));
  zAxis->addWidget(field(fraZAxis_, 16, QStringLiteral("Step size")), 0, 0);
  zAxis->addWidget(cboZStep_, 0, 1);
  zAxis->addWidget(arrow(fraZAxis_, 6, Qt::UpArrow), 1, 1);
  zAxis->addWidget(arrow(fraZAxis_, 9, Qt::DownArrow), 2, 1);
  txtZCurrentStep_ = Box(fraZAxis_, QStringLiteral("txtZCurrentStep"));
  zAxis->addWidget(field(fraZAxis_, 28, QStringLiteral("Z")), 3, 0);
  zAxis->addWidget(txtZCurrentStep_, 3, 1);
  zAxis->setRowStretch(4, 1);

  layout->addWidget(fraPosition_);
  auto *lower = new QHBoxLayout;
  lower->addWidget(fraStage_, 1);
  lower->addWidget(fraZAxis_, 1);
  layout->addLayout(lower);
  layout->addStretch();
}

void frmAddIn::PageShown(calibration::TeachPage page) {
  teachPages_->Show(page);
  for (QGroupBox *frame : {fraPosition_, fraStage_, fraZAxis_})
    frame->setVisible(page == calibration::TeachPage::Calibration);
}

void frmAddIn::SetAbort(bool abort) {
  if (const auto link = ObjectParent() ? ObjectParent()->MachineControl() : nullptr)
    link->setAbort(abort);
}

void frmAddIn::cmdButton_Click(int index) {
  SetAbort(false);
  if (index == 7 || index == 16) {
    Stop();
    return;
  }
  // Nothing moves the instrument while a run executes.
  // (Save checks for itself before its upload: the values are stored all the same.)
  const bool sends =
      index != 4 && index != 5 && index != 10 && index != 11 && index != 0 && !(index == 3 && !pages_.StageEmpty());
  if (sends && RefuseDuringRun())
    return;
  if (pages_.Click(index, *this))
    return;
  switch (index) {
  case 1:
    ApplyButtons(true);
    MoveTo(calibration::MoveMode::HomeAll);
    ApplyButtons(true);
    buttons_.value(2)->setEnabled(true);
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
  case 4: SaveSDXYPositions(); break;
  case 10: LoadFactoryDefaultsSDXY(); break;
  default: break;
  }
}

void frmAddIn::Stop() { SetAbort(true); }

void frmAddIn::ApplyButtons(bool busy) {
  for (const auto &[index, enabled] : calibration::EnableButtons(records_, calibration::SerialDiluteEnableRows(), busy))
    if (QAbstractButton *button = buttons_.value(index))
      button->setEnabled(enabled);
}

calibration::PositionBoxes frmAddIn::Boxes() const {
  return {txtSDXReference_->text(), txtSDYReference_->text(), txtSDXCurrentStep_->text(), txtSDYCurrentStep_->text(),
          txtZCurrentStep_->text()};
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
    buttons_.value(2)->setEnabled(true);
    buttons_.value(1)->setEnabled(true);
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
  buttons_.value(2)->setEnabled(true);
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
  const QString prompt = QStringLiteral("The X and Y axis values for each serial dilute location will\r\n"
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
  if (records_.Device.UploadCalibrationData) {
    if (RefuseDuringRun()) {
      SetStatusText(QStringLiteral("Upload to Pellion not completed"));
      return;
    }
    SetStatusText(QStringLiteral("Updating the Pellion's memory..."));
    if (calibration::SendGuarded(*this, UploadText(records_)) != TextOutcome::Completed) {
      // The values are stored; the instrument did not get them all.
      SetStatusText(QStringLiteral("Upload to Pellion not completed"));
      return;
    }
  }
  SetStatusText(QString());
  SetHostChanged(false);
}

void frmAddIn::LoadFactoryDefaultsSDXY() {
  const QString prompt = QStringLiteral("Loading factory default settings will OVERWRITE any\r\n"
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
