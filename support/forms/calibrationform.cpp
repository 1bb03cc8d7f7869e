#include "calibrationform.h"

#include "calibrationwidgets.h"
#include "conversions.h"
#include "dialogs.h"
#include "formlanguage.h"
#include "hostinterfaces.h"
#include "icmds.h"
#include "imachinecontrol.h"
#include "recordreaders.h"
#include "retrieveconfiguration.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Every calibration tool has the same help topic.
constexpr qint32 kHelpContext = 9014;

} // namespace

// --- Every calibration tool ---

CalibrationToolBase::CalibrationToolBase(const char *title, QString calibratedKey)
    : AddInFormBase(kHelpContext, LanguageStrings{{1101, title}}, LinkOnRelease::Close),
      calibratedKey_(std::move(calibratedKey)) {
  setWindowTitle(QString::fromLatin1(title));
}

CalibrationToolBase::~CalibrationToolBase() {
  if (ObjectParent())
    if (const auto link = ObjectParent()->MachineControl())
      link->setPortOpen(false);
}

void CalibrationToolBase::SaveChanges() {
  // A completed save leaves the host unchanged: OK then only closes, it
  // does not ask to save the same values again.
  if (!UnsavedChanges())
    return;
  // OK starts a talk with the instrument of its own, as a button does: an
  // Abort left set (by the end of a run) stops nothing of it.
  SetAbort(false);
  SaveCalibration();
}

void CalibrationToolBase::AddButton(QWidget *parent, int index, QAbstractButton *button) {
  button->setParent(parent);
  button->setObjectName(ControlArrayName(QStringLiteral("cmdButton"), index));
  buttons_.insert(index, button);
  QObject::connect(button, &QAbstractButton::clicked, this, [this, index] { cmdButton_Click(index); });
}

calibration::ButtonAdder CalibrationToolBase::Adder() {
  return [this](QWidget *parent, int index, QAbstractButton *button) { AddButton(parent, index, button); };
}

QGroupBox *CalibrationToolBase::AddPage(const QString &name, const QString &caption) {
  auto *page = new QGroupBox(caption, Frame());
  page->setObjectName(name);
  return page;
}

void CalibrationToolBase::SetAbort(bool abort) {
  if (const auto link = ObjectParent() ? ObjectParent()->MachineControl() : nullptr)
    link->setAbort(abort);
}

bool CalibrationToolBase::Calibrated() {
  return conv::ToBoolean(records_.Ini.ReadValue(QStringLiteral("DeviceType"), calibratedKey_, DefaultInstrumentFile(),
                                                QStringLiteral("0")))
      .value_or(false);
}

void CalibrationToolBase::SetCalibrated(bool calibrated) {
  records_.Ini.WriteValue(QStringLiteral("DeviceType"), calibratedKey_, DefaultInstrumentFile(),
                          calibrated ? QStringLiteral("1") : QStringLiteral("0"));
}

bool CalibrationToolBase::RetrieveOnSerialDiluteModule(const std::function<void()> &pageRoutine) {
  bool refused = false;
  calibration::RetrieveConfiguration(*this, [this, &refused, &pageRoutine] {
    // An instrument that answered must carry the module these tools teach
    // with, before the page loads anything of it.
    const CageTypeRecord cage = ReadCageRecord(records_, QString(), QString());
    if (cage.Kind != QLatin1String("SERIALDILUTE")) {
      refused = true;
      ShowModuleRefusal(QStringLiteral("Please install the 1/8/12 Channel Pipetting Module"), cage.Caption);
      return;
    }
    pageRoutine();
  });
  return !refused;
}

void CalibrationToolBase::CompleteSave(const std::function<QString()> &text) {
  SetCalibrated(true);
  if (records_.Device.UploadCalibrationData) {
    const QString notCompleted = QStringLiteral("Upload to Pellion not completed: ");
    if (RefuseDuringRun()) {
      SetStatusText(notCompleted + QStringLiteral("a run is executing"));
      SetChanged();
      return;
    }
    SetStatusText(QStringLiteral("Updating the Pellion's memory..."));
    TextStop stop;
    if (calibration::SendGuarded(*this, text(), &stop) != TextOutcome::Completed) {
      // The values are stored; the instrument did not get them all, and OK
      // offers to send them again.
      const auto link = ObjectParent() ? ObjectParent()->MachineControl() : nullptr;
      SetStatusText(notCompleted + StopReason(link.get(), stop));
      SetChanged();
      return;
    }
  }
  SetStatusText(QString());
  SetHostChanged(false);
}

bool CalibrationToolBase::UnsavedChanges() {
  const IHostWindow *window = host::Window(FormParent());
  return !window || window->Changed();
}

// --- The tools that move to a location ---

CalibrationFormBase::CalibrationFormBase(const char *title, std::span<const calibration::EnableRow> enableRows,
                                         QString calibratedKey)
    : CalibrationToolBase(title, std::move(calibratedKey)), title_(title), enableRows_(enableRows) {}

QVBoxLayout *CalibrationFormBase::TitledLayout() {
  auto *layout = new QVBoxLayout(Frame());
  layout->addWidget(calibration::TitleLabel(Frame(), QString::fromLatin1(title_)));
  return layout;
}

QPushButton *CalibrationFormBase::AddPushButton(QWidget *parent, int index, const QString &caption) {
  auto *button = new QPushButton(caption);
  AddButton(parent, index, button);
  return button;
}

void CalibrationFormBase::ApplyButtons(bool busy) {
  for (const auto &[index, enabled] : calibration::EnableButtons(records_, enableRows_, busy))
    if (QAbstractButton *button = Button(index))
      button->setEnabled(enabled);
}

void CalibrationFormBase::HomeAll() {
  ApplyButtons(true);
  MoveTo(calibration::MoveMode::HomeAll);
  ApplyButtons(true);
  Button(2)->setEnabled(true);
}

bool CalibrationFormBase::MoveToLocation(bool fromHome) {
  ApplyButtons(true);
  bool reached = true;
  if (fromHome || !homed_)
    reached = MoveTo(calibration::MoveMode::HomeAll) == TextOutcome::Completed;
  reached = MoveTo(calibration::MoveMode::ToLocation) == TextOutcome::Completed && reached;
  ApplyButtons(false);
  return reached;
}

bool CalibrationFormBase::ConfirmSave(const QString &prompt, const QString &title) {
  if (ShowMessageDialogue(prompt, msgbox::OKCancel, title) != msgbox::OK)
    return false;
  SetStatusText(QStringLiteral("Saving values..."));
  records_.Device = ReadDeviceRecord(records_, QString(), QString());
  return true;
}

void CalibrationFormBase::RefuseSave(const QString &prompt, const QString &title) {
  SetStatusText(QString());
  ShowMessageDialogue(prompt, msgbox::OKOnly, title);
}

// --- The reference page ---

ReferenceFormBase::ReferenceFormBase(const char *title, std::span<const calibration::EnableRow> enableRows, Axes axes,
                                     QString calibratedKey)
    : CalibrationFormBase(title, enableRows, std::move(calibratedKey)), axes_(axes) {}

void ReferenceFormBase::BuildCalibrationPage(QVBoxLayout *layout, const calibration::PositionFrameLayout &position) {
  fraPosition_ = AddPage(QStringLiteral("fraPosition"), QStringLiteral("Calibrate Reference Position"));
  position_ = calibration::BuildPositionFrame(fraPosition_, position, Adder());
  QObject::connect(position_.List, &QComboBox::currentIndexChanged, this, [this](int) { LocationChosen(); });

  jog_ = calibration::BuildJogFrames(Frame(), Adder(),
                                     axes_ == Axes::Stage ? calibration::kStageJogNames : calibration::XYJogNames{});
  fraStage_ = jog_.Stage;
  fraZAxis_ = jog_.ZAxis;

  // The location across the top, the X/Y arrows on the left and the Z
  // arrows on the right below it.
  layout->addWidget(fraPosition_);
  auto *lower = new QHBoxLayout;
  lower->addWidget(fraStage_, 1);
  lower->addWidget(fraZAxis_, 1);
  layout->addLayout(lower);
  layout->addStretch();
}

void ReferenceFormBase::LocationChosen() {
  {
    LoadingScope loading(*this);
    ShowLocation();
  }
  homed_ = false;
  ApplyButtons(true);
  Button(2)->setEnabled(true);
}

calibration::PositionBoxes ReferenceFormBase::Boxes() const {
  calibration::PositionBoxes boxes;
  if (axes_ == Axes::Stage) {
    boxes.XCurrent = jog_.XCurrent->text();
    boxes.YCurrent = jog_.YCurrent->text();
  } else {
    boxes.SDXReference = position_.XReference->text();
    boxes.SDYReference = position_.YReference->text();
    boxes.SDXCurrent = jog_.XCurrent->text();
    boxes.SDYCurrent = jog_.YCurrent->text();
  }
  boxes.ZCurrent = jog_.ZCurrent->text();
  return boxes;
}

void ReferenceFormBase::ShowBoxes(const calibration::PositionBoxes &boxes) {
  const bool stage = axes_ == Axes::Stage;
  jog_.XCurrent->setText(stage ? boxes.XCurrent : boxes.SDXCurrent);
  jog_.YCurrent->setText(stage ? boxes.YCurrent : boxes.SDYCurrent);
  jog_.ZCurrent->setText(boxes.ZCurrent);
}

calibration::JogResult ReferenceFormBase::Jog(int index) {
  const auto button = calibration::FindJogButton(
      axes_ == Axes::Stage ? calibration::StageJogButtons() : calibration::SerialDiluteJogButtons(), index);
  if (!button)
    return calibration::JogResult::Refused;
  ApplyButtons(true);
  if (!homed_)
    MoveTo(calibration::MoveMode::HomeAll);
  calibration::PositionBoxes boxes = Boxes();
  QString &box = calibration::CurrentBox(boxes, button->Axis);
  const QString step = (button->StepList == 0 ? jog_.XYStep : jog_.ZStep)->currentText();
  // A location behind the slider lies beyond X's usual far limit.
  const bool sliderLimit = locationFlag_ && button->Axis == calibration::AxisName::X;
  const calibration::JogResult result = calibration::JogAxis(*this, records_, *button, step, box, sliderLimit);
  ShowBoxes(boxes);
  ApplyButtons(false);
  return result;
}

void ReferenceFormBase::ShowReference(qint32 x, qint32 y) {
  position_.XReference->setText(QString::number(x));
  position_.YReference->setText(QString::number(y));
  jog_.XCurrent->setText(calibration::StepsText(x));
  jog_.YCurrent->setText(calibration::StepsText(y));
}

void ReferenceFormBase::ResetStepLists() {
  jog_.XYStep->setCurrentIndex(0);
  jog_.ZStep->setCurrentIndex(0);
}

void ReferenceFormBase::LoadFactoryDefaults(const QString &prompt) {
  if (ShowMessageDialogue(prompt, msgbox::YesNoCancel, QStringLiteral("Load Factory Default Settings")) != msgbox::Yes)
    return;
  const bool calibrated = Calibrated();
  SetCalibrated(false);
  {
    LoadingScope loading(*this);
    ShowLocation();
  }
  // The locations take the factory values only at the next save: until
  // then there is something to save.
  if (calibrated)
    SetChanged();
}

void ReferenceFormBase::ReportNotSaved(const QString &what, const QString &name, const QString &title) {
  const QString text = QStringLiteral("The ") + what + u' ' + name + QStringLiteral(" could not be saved.");
  ShowMessageDialogue(text, msgbox::OKOnly, title);
  SetStatusText(text);
}

// --- The teach-tool pages ---

TeachToolFormBase::TeachToolFormBase(const char *title, std::span<const calibration::EnableRow> enableRows,
                                     QString calibratedKey, std::initializer_list<int> quiet,
                                     const calibration::TeachButtons &buttons)
    : ReferenceFormBase(title, enableRows, Axes::SerialDilute, std::move(calibratedKey)), pages_(buttons),
      buttons_(buttons), quiet_(quiet) {}

TeachToolFormBase::~TeachToolFormBase() = default;

void TeachToolFormBase::BuildPages(const calibration::PositionFrameLayout &position,
                                   const calibration::TeachLabelNames &names) {
  QVBoxLayout *layout = TitledLayout();
  frames_ = std::make_unique<calibration::TeachToolFrames>(Frame(), layout, pages_, buttons_, Adder(), names);
  BuildCalibrationPage(layout, position);
  QObject::connect(position_.List, &QComboBox::currentIndexChanged, this, [this](int) { taught_ = false; });
}

void TeachToolFormBase::cmdButton_Click(int index) {
  SetAbort(false);
  // Both Stop buttons stop what is being sent.
  if (index == buttons_.EjectStop || index == 16) {
    Stop();
    return;
  }
  // Nothing moves the instrument while a run executes.
  // (Save checks for itself before its upload: the values are stored all the same.)
  const bool sends = std::find(quiet_.begin(), quiet_.end(), index) == quiet_.end() &&
                     !(index == buttons_.EjectContinue && !pages_.StageEmpty());
  if (sends && RefuseDuringRun())
    return;
  if (pages_.Click(index, *this) || ToolButton(index))
    return;
  switch (index) {
  case 1: HomeAll(); break;
  case 2:
    // Only a move that reached the location put the teach tool there.
    if (MoveToLocation(true))
      taught_ = true;
    break;
  case 4:
    if (!RefuseUntaughtSave())
      SaveCalibration();
    break;
  default:
    // Only a jog the instrument took moved the teach tool: one refused as
    // beyond the axis, or one that failed, taught nothing.
    if (Jog(index) == calibration::JogResult::Sent)
      taught_ = true;
    break;
  }
}

bool TeachToolFormBase::RefuseUntaughtSave() {
  // Not the host's Changed: a refused jog marks it too.
  if (taught_)
    return false;
  ShowMessageDialogue(QStringLiteral("Nothing was taught, so there is nothing to save.\r\n"
                                     "Click Move to Position, move the teach tool onto the reference point "
                                     "with the arrows, then click Save."),
                      msgbox::OKOnly, windowTitle());
  return true;
}

bool TeachToolFormBase::RetrieveConfiguration() {
  // An instrument that did not answer leads on to the teach-tool pages.
  return RetrieveOnSerialDiluteModule([this] { ShowPositionPage(); });
}

bool TeachToolFormBase::TeachToolFitted() {
  return records_.Head.Kind == QLatin1String("CALIBRATE") && records_.Cage.HasSDAxes;
}

void TeachToolFormBase::SelectTeachToolHead() { calibration::SelectTeachToolHead(records_); }

void TeachToolFormBase::Stop() { SetAbort(true); }

void TeachToolFormBase::PageShown(calibration::TeachPage page) {
  if (page != calibration::TeachPage::Calibration)
    taught_ = false;
  frames_->Show(page, {fraPosition_, fraStage_, fraZAxis_});
}
