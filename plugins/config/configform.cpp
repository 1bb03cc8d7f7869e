/*
 * Runs the options window: the connection settings with their test, and the stage positions with
 * homing, moving, jogging and upload. The step boxes hold the working position: choosing a
 * position fills them, moves and jogs rewrite them, the millimetre boxes follow their text, and
 * UploadCalibration stores them before it sends the calibration text. Buttons pass through
 * ButtonClick, which guards the host and clears an earlier Abort, and jogs and moves to a position
 * first need a completed home. LoadDefaults has to run before the page shows stored values; from
 * then on commsChanged_ and positionsChanged_ tell SaveChanges what is left to write.
 */
#include "configform.h"

#include "machinesend.h"

#include "accessiblenames.h"
#include "appdata.h"
#include "runguard.h"

#include "calibrationcheck.h"
#include "calibrationlines.h"
#include "calibrationupload.h"
#include "configrules.h"
#include "conversions.h"
#include "dialogs.h"
#include "formlanguage.h"
#include "hostinterfaces.h"
#include "icmds.h"
#include "imachinecontrol.h"
#include "instrumentlists.h"
#include "instrumenttext.h"
#include "jogrule.h"
#include "listhelpers.h"
#include "positionlist.h"
#include "recordreaders.h"
#include "serialport.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSerialPortInfo>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace configrules;

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kComms = QStringLiteral("Settings_Communication");
const QString kComPort = QStringLiteral("ComPort");
const QString kTimeout = QStringLiteral("Timeout");
const QString kPortLog = QStringLiteral("PortLog");
const QString kComPortDefault = QStringLiteral("1");
const QString kTimeoutDefault = QStringLiteral("25");
const QString kPortLogDefault = QStringLiteral("PARTIAL");
const QString kTestTitle = QStringLiteral("Test Connection Error");
const QString kSmallestStep = QStringLiteral("0.1 mm");

// Indexes of cmdButton_, on which ButtonClick switches. The arrow buttons take 6 to 15 of the same
// numbering, so a new button needs a number outside 0 to 16.
constexpr int kTest = 0;
constexpr int kHomeAll = 1;
constexpr int kMove = 2;
constexpr int kClear = 3;
constexpr int kSave = 4;
constexpr int kReset = 5;
constexpr int kStop = 16;

// The kinds of MoveToPosition, a numbering of its own. That 1, 2 and 5 also occur among the button
// indexes does not make the two sets interchangeable.
constexpr int kHome = 1;
constexpr int kMoveTo = 2;
constexpr int kResetAndMove = 5;

// The page's warnings: the prompt, the title, an exclamation and OK.
void ShowWarning(const QString &title, const QString &prompt) {
  MsgBox(prompt, msgbox::OKOnly + msgbox::Exclamation, title);
}

QLineEdit *AddBox(QWidget *parent, const QString &name, bool readOnly) {
  auto *box = new QLineEdit(parent);
  box->setObjectName(name);
  box->setReadOnly(readOnly);
  // Wide enough for a position ("-1234.5 mm", "20000 steps"), no wider:
  // three axis frames side by side fit the options window of the default
  // main window.
  box->setFixedWidth(qMax(90, box->fontMetrics().horizontalAdvance(QStringLiteral("-1234.5 mm")) + 16));
  return box;
}

QComboBox *AddStepCombo(QWidget *parent, const QString &name) {
  auto *combo = new QComboBox(parent);
  combo->setObjectName(name);
  // Each entry starts with its number because JogAxis reads the distance from the text: "10 mm"
  // jogs by 10. The smallest step stands first, since index 0 is what a newly chosen position
  // selects.
  combo->addItems({kSmallestStep, QStringLiteral("1 mm"), QStringLiteral("10 mm"), QStringLiteral("100 mm")});
  return combo;
}

// The up-down control beside a number box: each arrow changes the box's
// number by `step`, within min and max. The arrows are Tab stops of their
// own, so each is named after the box it changes ("Serial Port up").
QWidget *AddUpDown(QWidget *parent, const QString &name, QLineEdit *buddy, const QString &caption, int step, int min,
                   int max) {
  auto *control = new QWidget(parent);
  control->setObjectName(name);
  auto *layout = new QVBoxLayout(control);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  for (const bool up : {true, false}) {
    auto *arrow = new QToolButton(control);
    arrow->setObjectName(name + (up ? QStringLiteral("Up") : QStringLiteral("Down")));
    arrow->setArrowType(up ? Qt::UpArrow : Qt::DownArrow);
    arrow->setAccessibleName(caption + (up ? QStringLiteral(" up") : QStringLiteral(" down")));
    arrow->setFixedSize(16, 11);
    layout->addWidget(arrow);
    // The box is the connection's context object, so the connection ends with it and the captured
    // pointer is not used after that.
    QObject::connect(arrow, &QToolButton::clicked, buddy, [buddy, up, step, min, max] {
      // The box's present text is the starting point, whatever was typed, and the result is held
      // within the limits. For the send delay, 4990 and an up arrow of 25 make 5015, which becomes
      // 5000; 10 and a down arrow make -15, which becomes 0.
      const double value = conv::LeadingNumber(buddy->text()) + (up ? step : -step);
      buddy->setText(QString::number(static_cast<qint64>(std::clamp<double>(value, min, max))));
    });
  }
  return control;
}

} // namespace

// The order matters: the widgets must exist before the language is loaded into them and before
// GiveAccessKeys looks them up by object name. The access keys come after the language, because
// they are put in front of the group titles as these then stand.
frmConfig::frmConfig()
    : strings_({{1500, "Device"},
                {1501, "Port"},
                {1503, "Transaction log"},
                {1700, "Test"},
                {1703, "Clear"},
                {1418, "Device connection OK"},
                {1419, "Testing device connection"}}) {
  setObjectName(QStringLiteral("frmConfig"));
  setWindowTitle(QStringLiteral("Options"));
  BuildPage();

  // Window load.
  if (const std::optional<bool> excluded = IsKVXExcluded())
    hideSerialDilution_ = *excluded;
  // Without the serial-dilution frame the stage and Z frames stand centred
  // in the row (the row's stretches on both sides keep them there).
  fraSD_->setVisible(!hideSerialDilution_);
  LoadFormLanguage(this, strings_);
  GiveAccessKeys();
  tabField_->setCurrentIndex(0);
  // Sized once the frames it shows are known: a hidden frame asks for no room.
  picFrame_->resize(picFrame_->sizeHint().expandedTo(QSize(640, 420)));
}

frmConfig::~frmConfig() {
  // Closes the port and lets go of the command object while the form is still whole.
  setObjectParent(nullptr);
  // The host took the page into its own window: it goes with the form.
  delete picFrame_.data();
}

// Building the page ---------------------------------------------------------------

QPushButton *frmConfig::AddButton(QWidget *parent, int index, const QString &caption) {
  auto *button = new QPushButton(caption, parent);
  button->setObjectName(ControlArrayName(QStringLiteral("cmdButton"), index));
  connect(button, &QPushButton::clicked, this, [this, index] { ButtonClick(index); });
  // SetMoveButtons and others reach a button only through this entry, so an index used twice would
  // leave the first button out of their control.
  cmdButton_[index] = button;
  return button;
}

QLabel *frmConfig::AddFieldLabel(QWidget *parent, int index, const QString &caption) {
  auto *label = new QLabel(caption, parent);
  label->setObjectName(ControlArrayName(QStringLiteral("lblField"), index));
  return label;
}

void frmConfig::BuildPage() {
  auto *frame = new QWidget(this);
  frame->setObjectName(QStringLiteral("picFrame"));
  picFrame_ = frame;
  auto *frameLayout = new QVBoxLayout(frame);
  tabField_ = new QTabWidget(frame);
  tabField_->setObjectName(QStringLiteral("tabField"));
  // Named for a screen reader that walks the window; the page tabs in it
  // are the Tab stop (the window opens on the first field of the page).
  tabField_->setAccessibleName(QStringLiteral("Options pages"));
  frameLayout->addWidget(tabField_);

  // "Connection".
  auto *connection = new QWidget(tabField_);
  auto *connectionLayout = new QGridLayout(connection);

  auto *fraPort = new QGroupBox(QStringLiteral("Port"), connection);
  fraPort->setObjectName(ControlArrayName(QStringLiteral("fraField"), 1));
  auto *portLayout = new QGridLayout(fraPort);
  portLayout->addWidget(AddFieldLabel(fraPort, 3, QStringLiteral("Serial Port")), 0, 0);
  txtComPort_ = AddBox(fraPort, QStringLiteral("txtComPort"), false);
  portLayout->addWidget(txtComPort_, 0, 1);
  // The limits 1 and 256 are the ones ComPortChanged enforces on typed numbers; change both
  // together.
  portLayout->addWidget(
      AddUpDown(fraPort, QStringLiteral("UpDownComPort"), txtComPort_, QStringLiteral("Serial Port"), 1, 1, 256), 0, 2);
  // Beside the number, the device it stands for: the system's serial
  // devices to pick from, or any other typed in.
  cboPortDevice_ = new QComboBox(fraPort);
  cboPortDevice_->setObjectName(QStringLiteral("cboPortDevice"));
  cboPortDevice_->setEditable(true);
  // A typed device is not added to the list. ChosenPortDevice relies on this: a text without a
  // matching item is taken as the device path itself.
  cboPortDevice_->setInsertPolicy(QComboBox::NoInsert);
  cboPortDevice_->setMinimumContentsLength(14);
  cboPortDevice_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  cboPortDevice_->setToolTip(QStringLiteral("The device this port number uses"));
  cboPortDevice_->setAccessibleName(QStringLiteral("Serial Port device"));
  portLayout->addWidget(cboPortDevice_, 0, 3);
  portLayout->addWidget(AddFieldLabel(fraPort, 8, QStringLiteral("Send delay")), 1, 0);
  txtTimeout_ = AddBox(fraPort, QStringLiteral("txtTimeout"), false);
  txtTimeout_->setText(QStringLiteral("25"));
  portLayout->addWidget(txtTimeout_, 1, 1);
  portLayout->addWidget(
      AddUpDown(fraPort, QStringLiteral("UpDownTimeout"), txtTimeout_, QStringLiteral("Send delay"), 25, 0, 5000), 1,
      2);
  portLayout->addWidget(AddFieldLabel(fraPort, 9, QStringLiteral("milliseconds")), 1, 3);
  portLayout->addWidget(AddButton(fraPort, kTest, QStringLiteral("Test")), 2, 1);

  auto *fraDevice = new QGroupBox(QStringLiteral("Device"), connection);
  fraDevice->setObjectName(ControlArrayName(QStringLiteral("fraField"), 0));
  auto *deviceLayout = new QGridLayout(fraDevice);
  deviceLayout->addWidget(AddFieldLabel(fraDevice, 0, QStringLiteral("Name")), 0, 0);
  lblModule_ = new QLabel(fraDevice);
  lblModule_->setObjectName(QStringLiteral("lblModule"));
  deviceLayout->addWidget(lblModule_, 0, 1);
  deviceLayout->addWidget(AddFieldLabel(fraDevice, 2, QStringLiteral("Firmware")), 1, 0);
  lblVersion_ = new QLabel(fraDevice);
  lblVersion_->setObjectName(QStringLiteral("lblVersion"));
  deviceLayout->addWidget(lblVersion_, 1, 1);
  deviceLayout->setColumnStretch(1, 1);

  auto *fraLog = new QGroupBox(QStringLiteral("Transaction log"), connection);
  fraLog->setObjectName(ControlArrayName(QStringLiteral("fraField"), 3));
  auto *logLayout = new QHBoxLayout(fraLog);
  cboLogging_ = new QComboBox(fraLog);
  cboLogging_->setObjectName(QStringLiteral("cboLogging"));
  cboLogging_->addItems({QStringLiteral("Full"), QStringLiteral("Partial"), QStringLiteral("None")});
  // The only box of its frame, named by the frame's caption.
  cboLogging_->setAccessibleName(QStringLiteral("Transaction log"));
  logLayout->addWidget(cboLogging_);
  logLayout->addWidget(AddButton(fraLog, kClear, QStringLiteral("Clear")));
  logLayout->addStretch();

  // One above the other: the port's device path and the device's name side
  // by side would be wider than the options window of the default main
  // window.
  connectionLayout->addWidget(fraPort, 0, 0);
  connectionLayout->addWidget(fraDevice, 1, 0);
  connectionLayout->addWidget(fraLog, 2, 0);
  connectionLayout->setRowStretch(3, 1);
  tabField_->addTab(connection, QStringLiteral("Connection"));

  // "Stage Positions".
  auto *stage = new QWidget(tabField_);
  auto *stageLayout = new QVBoxLayout(stage);
  auto *positionRow = new QHBoxLayout;
  positionRow->addWidget(AddFieldLabel(stage, 50, QStringLiteral("Position")));
  cboPosn_ = new QComboBox(stage);
  cboPosn_->setObjectName(QStringLiteral("cboPosn"));
  cboPosn_->setMinimumWidth(160);
  positionRow->addWidget(cboPosn_);
  positionRow->addStretch();
  stageLayout->addLayout(positionRow);
  auto *buttonRow = new QHBoxLayout;
  buttonRow->addWidget(AddButton(stage, kHomeAll, QStringLiteral("Home All")));
  buttonRow->addWidget(AddButton(stage, kMove, QStringLiteral("Move to Position")));
  buttonRow->addWidget(AddButton(stage, kReset, QStringLiteral("Reset to Position Default")));
  buttonRow->addWidget(AddButton(stage, kSave, QStringLiteral("Save")));
  buttonRow->addWidget(AddButton(stage, kStop, QStringLiteral("Stop")));
  buttonRow->addStretch();
  stageLayout->addLayout(buttonRow);

  // One axis frame: its rows of boxes, its arrow pad and its step combo.
  struct AxisRow {
    int label;
    QString caption;
    // Addresses of the form's own members, through which the frame builder hands back the boxes it
    // creates. The members are not set until their frame has been built.
    QLineEdit **mm;
    QLineEdit **step;
    QString name;
  };
  // The three frames stand side by side with the same rows: a screen reader
  // tells their controls apart by the frame's subject ("Stage X (mm)",
  // "Move Stage Back (Y)", "Z step size").
  const auto axisFrame = [this, stage](const QString &name, const QString &caption, const QList<AxisRow> &rows, int up,
                                       int down, int left, int right, int stepLabel, const QString &comboName,
                                       QComboBox **combo) {
    auto *group = new QGroupBox(caption, stage);
    group->setObjectName(name);
    auto *layout = new QGridLayout(group);
    // "Move Stage (X and Y)" is cut at " (" to "Move Stage", and without "Move " the subject is
    // "Stage". "Move Z Axis" has no bracket: indexOf gives -1, for which left returns the whole
    // text. Its subject "Z Axis" is then cleared, so its boxes are named just "Z (mm)" and "Z
    // (steps)". A new frame's caption must begin with "Move " for this to work.
    const QString move = caption.left(caption.indexOf(QStringLiteral(" (")));
    QString subject = move.mid(QStringLiteral("Move ").size());
    if (subject == QLatin1String("Z Axis"))
      subject.clear();
    const auto named = [&subject](const QString &what) { return subject.isEmpty() ? what : subject + u' ' + what; };
    int row = 0;
    for (const AxisRow &axis : rows) {
      layout->addWidget(AddFieldLabel(group, axis.label, axis.caption), row, 0);
      *axis.mm = AddBox(group, QStringLiteral("txt%1CurrentMM").arg(axis.name), true);
      *axis.step = AddBox(group, QStringLiteral("txt%1CurrentStep").arg(axis.name), true);
      (*axis.mm)->setAccessibleName(named(axis.caption + QStringLiteral(" (mm)")));
      (*axis.step)->setAccessibleName(named(axis.caption + QStringLiteral(" (steps)")));
      layout->addWidget(*axis.mm, row, 1);
      layout->addWidget(*axis.step, row, 2);
      ++row;
    }
    auto *pad = new QGridLayout;
    // The upper arrow moves away from the operator, the lower one towards.
    const auto arrow = [&](int index, QStyle::StandardPixmap icon, int r, int c, const QString &direction) {
      // The Z frame has no sideways movement and passes -1 for its left and right arrows.
      if (index < 0)
        return;
      QPushButton *button = AddButton(group, index, QString());
      button->setAccessibleName(move + u' ' + direction);
      button->setIcon(style()->standardIcon(icon));
      button->setFixedSize(32, 32);
      pad->addWidget(button, r, c);
    };
    const bool z = subject.isEmpty();
    arrow(up, QStyle::SP_ArrowUp, 0, 1, z ? QStringLiteral("Up") : QStringLiteral("Back (Y)"));
    arrow(left, QStyle::SP_ArrowLeft, 1, 0, QStringLiteral("Left (X)"));
    arrow(right, QStyle::SP_ArrowRight, 1, 2, QStringLiteral("Right (X)"));
    arrow(down, QStyle::SP_ArrowDown, 2, 1, z ? QStringLiteral("Down") : QStringLiteral("Forward (Y)"));
    layout->addLayout(pad, row++, 0, 1, 3, Qt::AlignHCenter);
    layout->addWidget(AddFieldLabel(group, stepLabel, QStringLiteral("Step size")), row, 0);
    *combo = AddStepCombo(group, comboName);
    (*combo)->setAccessibleName(subject.isEmpty() ? QStringLiteral("Z step size") : named(QStringLiteral("step size")));
    layout->addWidget(*combo, row, 1, 1, 2);
    return group;
  };

  // The four numbers after the rows are the button indexes for up, down, left and right. They have
  // to agree with the pairs SetMoveButtons enables and with ArrowOf: here 13 and 14 move X, 12 and
  // 15 move Y.
  fraStage_ = axisFrame(QStringLiteral("fraStage"), QStringLiteral("Move Stage (X and Y)"),
                        {{13, QStringLiteral("X"), &txtXCurrentMM_, &txtXCurrentStep_, QStringLiteral("X")},
                         {15, QStringLiteral("Y"), &txtYCurrentMM_, &txtYCurrentStep_, QStringLiteral("Y")}},
                        12, 15, 13, 14, 26, QStringLiteral("cboXYStep"), &cboXYStep_);
  fraSD_ = axisFrame(QStringLiteral("fraSD"), QStringLiteral("Move Serial Dilution (X and Y)"),
                     {{20, QStringLiteral("X"), &txtSDXCurrentMM_, &txtSDXCurrentStep_, QStringLiteral("SDX")},
                      {22, QStringLiteral("Y"), &txtSDYCurrentMM_, &txtSDYCurrentStep_, QStringLiteral("SDY")}},
                     7, 11, 8, 10, 27, QStringLiteral("cboSDStep"), &cboSDStep_);
  // The cast holds because axisFrame gives each group a QGridLayout. rowCount is taken before
  // anything is added, so the channel row goes below the step size row.
  auto *sdLayout = static_cast<QGridLayout *>(fraSD_->layout());
  const int sdRow = sdLayout->rowCount();
  sdLayout->addWidget(AddFieldLabel(fraSD_, 17, QStringLiteral("Channels")), sdRow, 0);
  txtChannelCount_ = AddBox(fraSD_, QStringLiteral("txtChannelCount"), true);
  sdLayout->addWidget(txtChannelCount_, sdRow, 1, 1, 2);
  fraZAxis_ = axisFrame(QStringLiteral("fraZAxis"), QStringLiteral("Move Z Axis"),
                        {{28, QStringLiteral("Z"), &txtZCurrentMM_, &txtZCurrentStep_, QStringLiteral("Z")}}, 6, 9, -1,
                        -1, 16, QStringLiteral("cboZStep"), &cboZStep_);
  auto *zLayout = static_cast<QGridLayout *>(fraZAxis_->layout());
  auto *notSaved = new QLabel(QStringLiteral("(These values are not saved)"), fraZAxis_);
  notSaved->setObjectName(QStringLiteral("Label1"));
  zLayout->addWidget(notSaved, zLayout->rowCount(), 0, 1, 3);

  auto *frames = new QHBoxLayout;
  frames->addStretch();
  frames->addWidget(fraStage_, 0, Qt::AlignTop);
  frames->addWidget(fraSD_, 0, Qt::AlignTop);
  frames->addWidget(fraZAxis_, 0, Qt::AlignTop);
  frames->addStretch();
  stageLayout->addLayout(frames);
  stageLayout->addStretch();
  tabField_->addTab(stage, QStringLiteral("Stage Positions"));

  // Handlers are connected only now, when the widgets they use exist. The send delay and the
  // logging choices set above therefore do not count as changes by the operator.
  connect(txtComPort_, &QLineEdit::textChanged, this, [this] { ComPortChanged(); });
  connect(cboPortDevice_, &QComboBox::currentTextChanged, this, [this] {
    // ShowPortDevice rewrites this box itself; only a text that comes from the operator is a
    // changed setting.
    if (!showingDevice_)
      SettingChanged();
  });
  connect(txtTimeout_, &QLineEdit::textChanged, this, [this] { SettingChanged(); });
  connect(cboLogging_, &QComboBox::currentIndexChanged, this, [this] { SettingChanged(); });
  connect(cboPosn_, &QComboBox::currentIndexChanged, this, [this] { PositionChanged(); });
  const auto follow = [this](QLineEdit *step, QLineEdit *mm, const AxisRecord &axis) {
    // The axis is captured by reference, so a later change converts with the step size loaded by
    // then. This needs the axis records to stay where they are in records_: reloading may assign
    // to them but not replace the objects.
    connect(step, &QLineEdit::textChanged, this, [this, step, mm, &axis] { ShowMillimetres(step, mm, axis); });
  };
  follow(txtXCurrentStep_, txtXCurrentMM_, records_.AxisX);
  follow(txtYCurrentStep_, txtYCurrentMM_, records_.AxisY);
  follow(txtZCurrentStep_, txtZCurrentMM_, records_.AxisZ);
  follow(txtSDXCurrentStep_, txtSDXCurrentMM_, records_.AxisSDX);
  follow(txtSDYCurrentStep_, txtSDYCurrentMM_, records_.AxisSDY);
  // The rest by the captions beside them.
  accessiblenames::NameByLabels(frame);

  // Y is the value a move changes that the upload stores: the host shows it.
  connect(txtYCurrentMM_, &QLineEdit::textChanged, this, [this] { MarkChanged(); });
}

// Alt and a letter reaches each field of the window through the caption
// that names it. The letters themselves are given where the page is shown,
// with those of the window's own buttons and of the main window's menus
// taken into account: the page cannot know them.
void frmConfig::GiveAccessKeys() {
  // Makes the field the buddy of its caption, found by the object name AddFieldLabel gave it. An
  // index without a label is passed over.
  const auto label = [this](int index, QWidget *buddy) {
    if (auto *caption = picFrame_->findChild<QLabel *>(ControlArrayName(QStringLiteral("lblField"), index)))
      caption->setBuddy(buddy);
  };
  label(3, txtComPort_);
  label(8, txtTimeout_);
  label(50, cboPosn_);
  label(17, txtChannelCount_);
  // These frames lead to their first control; which letter is the host's
  // choice.
  for (QGroupBox *group : {picFrame_->findChild<QGroupBox *>(ControlArrayName(QStringLiteral("fraField"), 3)),
                           fraStage_, fraSD_, fraZAxis_})
    if (group && !group->title().isEmpty() && !group->title().contains(u'&'))
      group->setTitle(u'&' + group->title());
}

// Interface ---------------------------------------------------------------------

void frmConfig::setObjectParent(const std::shared_ptr<ICmds> &cmds) {
  // Link() reaches the port through objectParent_, so the port has to be closed before the pointer
  // is reset.
  if (!cmds) {
    if (const auto link = Link())
      link->setPortOpen(false);
    objectParent_.reset();
    return;
  }
  objectParent_ = cmds;
}

void frmConfig::setFormParent(QObject *host) { formParent_ = host; }

// Brings the page to the stored state. While loading_ is set, the text changes made here do not
// mark the host as changed; it is cleared again before the final SetHostChanged.
void frmConfig::LoadDefaults() {
  LoadCurrentRecords(records_);
  loading_ = true;
  LoadConnectionSettings();
  // Filling the boxes ran their handlers, and these set the flag even while loading, so it is
  // cleared after the settings are shown and not before.
  commsChanged_ = false;
  FillPositionList();
  txtChannelCount_->setText(QString::number(records_.Head.Channels));
  for (QComboBox *combo : {cboXYStep_, cboSDStep_, cboZStep_})
    combo->setCurrentIndex(0);
  // Passing true switches the arrows, Home All, Move and Reset off. Move to Position is then
  // allowed again, because it homes by itself when needed and is the way to the arrows.
  SetMoveButtons(true);
  cmdButton_[kMove]->setEnabled(true);
  // FillPositionList has already shown the first position, but before the channel count was in its
  // box. The serial-dilution pair is chosen by that text, so the values are shown once more.
  ShowPositionValues();
  positionsChanged_ = false;
  loading_ = false;
  SetHostChanged(false);
  RefuseDuringRun(formParent_, QString());
}

void frmConfig::SaveChanges() {
  if (commsChanged_)
    SaveConnectionSettings();
  if (positionsChanged_) {
    // OK starts a talk with the instrument of its own, as a button does: an
    // Abort left set (by the end of a run) stops nothing of it.
    if (const auto link = Link())
      link->setAbort(false);
    UploadCalibration();
  }
  SetHostChanged(false);
}

// Re-reads the records, stores the jogged position and sends the calibration text built from them.
// The position has to be written before the text is built, as the text comes from the
// configuration and not from the boxes.
void frmConfig::UploadCalibration() {
  const QString uploading = QStringLiteral("Uploading Data to Pellion");
  SetStatus(uploading);
  records_.ZCalibration = ReadZCalibration(records_, QString());
  records_.Device = ReadDeviceRecord(records_, QString(), QString());
  records_.Cage = ReadCageRecord(records_, QString(), QString());
  LoadAxisRecords(records_, QString(), QString());
  // Has to follow LoadAxisRecords: for some heads it leaves the axis records of the serial-dilute
  // module in place, and loading the axes again afterwards would undo that before the text is
  // built.
  records_.Head = calibration::ReadHeadKeepingAxes(records_, QString());
  records_.Tip = ReadTipRecord(records_, QString(), QString());
  records_.Nest = ReadNestRecord(records_, QString(), QString(), QString());

  // The jogged position goes back into Pellion.ini before anything is sent;
  // with no position listed there is nothing to save.
  if (const QVariant item = cboPosn_->currentData(); item.isValid()) {
    // AdjustedPosition needs the stored values as its base, since it shifts the other channel
    // pairs by the distance between the stored pair and the boxes. If the stored X of the pair in
    // use is 100 and its box says 130, the other two pairs move by 30 as well.
    const PositionRecord stored = ReadStagePosition(records_, item.toString(), QString(), QString());
    calibration::StepBoxes boxes;
    boxes.X = LeadingValue(txtXCurrentStep_->text());
    boxes.Y = LeadingValue(txtYCurrentStep_->text());
    boxes.SDX = LeadingValue(txtSDXCurrentStep_->text());
    boxes.SDY = LeadingValue(txtSDYCurrentStep_->text());
    boxes.Channels = txtChannelCount_->text();
    WriteStagePosition(records_, calibration::AdjustedPosition(stored, records_.Cage.Kind, boxes));
  }

  const QString text =
      calibration::BuildCalibrationText(records_, [this](const QString &status) { SetStatus(status); });

  TextStop stop;
  SendTextPolicy policy;
  policy.StoppedAt = &stop;
  const bool completed = SendCommandText(objectParent_.get(), text, policy) == TextOutcome::Completed;

  // An upload that did not reach the instrument's save stays pending, so
  // that the next Save or OK tries again.
  positionsChanged_ = !completed;
  // A completed save leaves nothing of the page unsaved unless the
  // connection settings still are: the window no longer reads "Changed",
  // and Cancel asks nothing.
  if (completed && !commsChanged_)
    SetHostChanged(false);
  SetStatus(completed ? QString()
                      : QStringLiteral("Upload to Pellion not completed: ") + StopReason(Link().get(), stop));
}

void frmConfig::ButtonClick(int index) {
  // The page moves the instrument: not while a run does.
  if (index != kClear && index != kStop && RefuseDuringRun(formParent_, QString()))
    return;
  // Stop is dispatched inside the wait of the button it interrupts: the
  // host stays guarded until the outermost button's work is done.
  ++busyDepth_;
  host::SetDisableClose(formParent_, true);
  LoadAxisRecords(records_, QString(), QString());
  // An Abort left from an earlier Stop would make the sends below pass over their lines. The Stop
  // button comes through here too and sets the flag again in its own case.
  if (const auto link = Link())
    link->setAbort(false);

  switch (index) {
  case kTest:
    TestConnection();
    // TestConnection saves the page's values, which clears the flag, and then puts the earlier
    // ones back. The page therefore still differs from the file, and the next OK has to save it.
    commsChanged_ = true;
    MarkChanged();
    break;
  case kHomeAll:
    SetMoveButtons(true);
    MoveToPosition(kHome);
    // After homing, the axes no longer stand at the chosen position, so the arrows stay off until
    // Move to Position has run.
    EnterMoveNeeded();
    break;
  case kMove:
    SetMoveButtons(true);
    // On failure HomeIfNeeded has already set the buttons, so nothing more is done here.
    if (HomeIfNeeded()) {
      MoveToPosition(kMoveTo);
      SetMoveButtons(false);
    }
    break;
  case kClear:
    if (objectParent_)
      objectParent_->LogText(QStringLiteral("KILL"));
    break;
  case kSave: UploadCalibration(); break;
  case kReset:
    SetMoveButtons(true);
    // This kind puts the stored values back into the boxes before it homes and moves, so jogs that
    // were not saved are dropped.
    MoveToPosition(kResetAndMove);
    SetMoveButtons(false);
    break;
  case kStop:
    if (const auto link = Link())
      link->setAbort(true);
    break;
  default:
    // The remaining indexes are arrows. One that ArrowOf does not know does nothing.
    if (ArrowOf(index)) {
      SetMoveButtons(true);
      if (HomeIfNeeded()) {
        JogAxis(index);
        SetMoveButtons(false);
      }
    }
    break;
  }

  // Move to Position raises the depth to 1, and a Stop within its wait to 2. When Stop returns,
  // the depth is 1 and the guard stays; only the move's own return to 0 lifts it. An early return
  // between the two counts would leave the host guarded.
  if (--busyDepth_ == 0)
    host::SetDisableClose(formParent_, false);
}

// Host and link -----------------------------------------------------------------

void frmConfig::MarkChanged() {
  if (!loading_)
    SetHostChanged(true);
}

void frmConfig::SetHostChanged(bool changed) {
  if (formParent_)
    host::SetChanged(formParent_, changed);
}

void frmConfig::SetStatus(const QString &text) {
  if (formParent_)
    host::SetStatusText(formParent_, text);
}

std::shared_ptr<IMachineControl> frmConfig::Link() const {
  // Null without a command object, so callers test the result. The shared pointer they hold keeps
  // the link alive while they use it, even if the form's parent is reset in the meantime.
  return objectParent_ ? objectParent_->MachineControl() : nullptr;
}

bool frmConfig::SendMachineCommand(const QString &line, QString &reply) {
  // The leading :: is needed, because within the class the member of the same name hides the free
  // function.
  return ::SendMachineCommand(Link().get(), line, reply);
}

bool frmConfig::SendUnlessAborted(const QString &line) {
  const auto link = Link();
  // False means that nothing was sent, for want of a link or after Stop, or that the send itself
  // failed. The caller is not told which, and the reply is dropped.
  if (!link || link->Abort())
    return false;
  QString reply;
  return SendMachineCommand(line, reply);
}

// The "Connection" page -----------------------------------------------------------

QString frmConfig::ModuleText() const { return records_.Device.Caption + u' ' + records_.Cage.Caption; }

QString frmConfig::GetFirmwareText() const {
  return records_.Ini.ReadValue(QStringLiteral("DeviceType"), QStringLiteral("Firmware"), DefaultInstrumentFile(),
                                QString());
}

void frmConfig::LoadConnectionSettings() {
  const QString file = DefaultInstrumentFile();
  lblModule_->setText(ModuleText());
  lblVersion_->setText(GetFirmwareText());
  txtComPort_->setText(records_.Ini.ReadValue(kComms, kComPort, file, kComPortDefault));
  // Setting the number shows its device only when the text really changes, since an equal text
  // emits no signal. The direct call covers a reload with the same number.
  ShowPortDevice();
  txtTimeout_->setText(records_.Ini.ReadValue(kComms, kTimeout, file, kTimeoutDefault));
  // Seven characters are the length of PARTIAL, the longest of the three choices.
  const QString portLog = records_.Ini.ReadValue(kComms, kPortLog, file, kPortLogDefault).left(7);
  cboLogging_->setCurrentIndex(FindListIndex(portLog, cboLogging_));
}

// Writes the page's connection values and clears commsChanged_. TestConnection uses it for a
// temporary save and has to undo both effects.
void frmConfig::SaveConnectionSettings() {
  const QString file = DefaultInstrumentFile();
  records_.Ini.WriteValue(kComms, kComPort, file, txtComPort_->text());
  records_.Ini.WriteValue(kComms, kTimeout, file, txtTimeout_->text());
  records_.Ini.WriteValue(kComms, kPortLog, file, cboLogging_->currentText().toUpper());
  SavePortDevice();
  // Full and Partial both switch the link's logging on; the difference between them is only in the
  // stored text.
  if (const auto link = Link())
    link->setPortLogging(cboLogging_->currentText() != QStringLiteral("None"));
  commsChanged_ = false;
}

void frmConfig::ApplyComPort() {
  if (const auto link = Link())
    link->setCommPort(static_cast<qint16>(PortNumber()));
}

int frmConfig::PortNumber() const {
  const QString text = txtComPort_->text();
  // Zero stands for no usable number: an empty box or a value too large for 16 bits.
  // SavePortDevice writes nothing for it.
  return text.isEmpty() ? 0 : conv::ToInt16(conv::LeadingNumber(text)).value_or(0);
}

void frmConfig::ShowPortDevice() {
  if (!cboPortDevice_)
    return;
  // Clearing, filling and setting the edit text can each emit currentTextChanged. The flag stays
  // up until the function returns, by whichever way, and then takes its earlier value again.
  QScopedValueRollback<bool> showing(showingDevice_, true);
  const QString current = SerialPort::DevicePath(PortNumber());
  cboPortDevice_->clear();
  QStringList devices;
  // The device the number uses now goes first, even when the system does not list it at the
  // moment, so that it can be shown at index 0. The loop after it adds only devices not yet in the
  // list.
  if (!current.isEmpty())
    devices << current;
  for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
    if (!devices.contains(info.systemLocation()))
      devices << info.systemLocation();
  for (const QString &device : devices) {
    const QSerialPortInfo info(device);
    const QString description = info.description().isEmpty() ? info.manufacturer() : info.description();
    // The visible text may carry a description, so the bare path is kept as the item's data.
    cboPortDevice_->addItem(description.isEmpty() ? device : device + QStringLiteral(" (") + description + u')',
                            device);
  }
  cboPortDevice_->setCurrentIndex(current.isEmpty() ? -1 : 0);
  cboPortDevice_->setEditText(current);
}

QString frmConfig::ChosenPortDevice() const {
  // A picked item reads like "/dev/ttyUSB0 (USB Serial)" and is found in the list, so its data
  // "/dev/ttyUSB0" is used. A typed path, or the bare path ShowPortDevice puts in the box, matches
  // no described item and is taken as it stands.
  const int index = cboPortDevice_->findText(cboPortDevice_->currentText());
  const QString device = index >= 0 ? cboPortDevice_->itemData(index).toString() : cboPortDevice_->currentText();
  return device.trimmed();
}

void frmConfig::SavePortDevice() {
  const int port = PortNumber();
  const QString device = ChosenPortDevice();
  // Only a choice that differs from what the number uses now is written.
  if (port < 1 || device.isEmpty() || device == SerialPort::DevicePath(port))
    return;
  records_.Ini.WriteValue(QStringLiteral("Ports"), QStringLiteral("COM%1").arg(port),
                          AppDataFile(QStringLiteral("Orbelle.ini")), device);
}

void frmConfig::ComPortChanged() {
  const QString text = txtComPort_->text();
  // An empty box is let through, so that the operator can clear it and type another number; the
  // port number is 0 meanwhile.
  if (!text.isEmpty()) {
    const double port = conv::LeadingNumber(text);
    if (port < 1 || port > 256) {
      // Typing 300 sets "1", whose change runs this handler to its end, so the outer call must
      // return without doing the same work again. The default has to lie within 1 to 256, or the
      // two would call each other without end.
      txtComPort_->setText(kComPortDefault); // runs this handler again
      return;
    }
  }
  ApplyComPort();
  ShowPortDevice();
  commsChanged_ = true;
  MarkChanged();
}

void frmConfig::SettingChanged() {
  commsChanged_ = true;
  MarkChanged();
}

// Saves the page's values, reopens the port with them, asks for the instrument's mode and restores
// the earlier settings. The outcomes are tested in order: a fault the link reports, no answer, an
// answer other than remote mode, and success, which refreshes the device labels and compares the
// calibration.
void frmConfig::TestConnection() {
  SetStatus(strings_.LoadLanguageString(419));
  const auto link = Link();
  if (link)
    link->setTimeOut(static_cast<float>(conv::LeadingNumber(txtTimeout_->text())));

  // The driver opens the port with the stored settings: the page's values
  // are stored for the test and the earlier texts put back after it.
  const QString file = DefaultInstrumentFile();
  const QString keptPort = records_.Ini.ReadValue(kComms, kComPort, file, kComPortDefault);
  const QString keptTimeout = records_.Ini.ReadValue(kComms, kTimeout, file, kTimeoutDefault);
  const QString keptLog = records_.Ini.ReadValue(kComms, kPortLog, file, kPortLogDefault);
  const QString orbelleIni = AppDataFile(QStringLiteral("Orbelle.ini"));
  // The key belongs to the number on the page, not to the stored one, because that is the entry
  // SaveConnectionSettings may overwrite. Its device has to be read before the save for the same
  // reason.
  const QString portKey = QStringLiteral("COM%1").arg(PortNumber());
  const QString keptDevice = records_.Ini.ReadValue(QStringLiteral("Ports"), portKey, orbelleIni, QString());
  SaveConnectionSettings();
  if (link) {
    link->setPortLogging(cboLogging_->currentText() != QStringLiteral("None"));
    // Closing first makes the following open a new one, which takes up the settings just stored.
    link->setPortOpen(false);
    link->setPortOpen(true);
  }

  QString reply;
  const QString fault = link ? link->ConnectionFault() : QString();
  if (!fault.isEmpty()) {
    // The instrument was reached but did not say what is fitted.
    SetStatus(fault);
    ShowWarning(kTestTitle, fault);
  } else if (!SendMachineCommand(instrument::Status(QStringLiteral("MODE")), reply)) {
    SetStatus(QStringLiteral("Unable to connect to Pellion"));
    ShowWarning(kTestTitle, QStringLiteral("Unable to connect to Pellion.") + kCrLf + kCrLf +
                                QStringLiteral("Please ensure that Pellion is switched on, connected to this "
                                               "computer and in 'Remote Mode'"));
  } else if (!reply.contains(QStringLiteral("MODE=REMOTE"))) {
    SetStatus(QStringLiteral("Pellion is not in 'Remote Mode'"));
    ShowWarning(kTestTitle, QStringLiteral("Please ensure that Pellion is in 'Remote Mode'"));
  } else {
    SetStatus(strings_.LoadLanguageString(418));
    lblVersion_->setText(GetFirmwareText());
    records_.Device = ReadDeviceRecord(records_, QString(), file);
    records_.Cage = ReadCageRecord(records_, QString(), file);
    lblModule_->setText(ModuleText());
    VerifyDeviceCalibration(objectParent_.get(), records_);
  }

  // Each outcome above runs on to here. A return added before this point would leave the values
  // under test in the file and the port open.
  records_.Ini.WriteValue(kComms, kComPort, file, keptPort);
  records_.Ini.WriteValue(kComms, kTimeout, file, keptTimeout);
  records_.Ini.WriteValue(kComms, kPortLog, file, keptLog);
  // Written only when the test changed it. An entry that was not there reads as empty before and
  // after, so none is created for it.
  if (records_.Ini.ReadValue(QStringLiteral("Ports"), portKey, orbelleIni, QString()) != keptDevice)
    records_.Ini.WriteValue(QStringLiteral("Ports"), portKey, orbelleIni, keptDevice);
  if (link)
    link->setPortOpen(false);
}

// The "Stage Positions" page -----------------------------------------------------

PositionRecord frmConfig::CurrentPosition() const {
  // Reads the stored position behind the selected item, not the values in the boxes. With nothing
  // selected the result is a default record.
  const QVariant item = cboPosn_->currentData();
  if (!item.isValid())
    return {};
  return ReadStagePosition(records_, item.toString(), QString(), QString());
}

void frmConfig::FillPositionList() {
  {
    // Without the blocker each change of the selection during filling would run PositionChanged.
    // The block ends before the one call below, which shows the first position; an empty list
    // makes no call.
    const QSignalBlocker quiet(cboPosn_);
    ::FillPositionList(cboPosn_, records_, [this](const PositionRecord &position) -> std::optional<int> {
      if (!ListsPosition(position, hideSerialDilution_))
        return std::nullopt;
      return 0;
    });
    cboPosn_->setCurrentIndex(cboPosn_->count() > 0 ? 0 : -1);
  }
  // Selecting the first position is a choice like the operator's.
  if (cboPosn_->count() > 0)
    PositionChanged();
}

// A newly chosen position is shown without counting as a change. Clearing homed_ makes the next
// move home the axes first, and the arrows stay off until then.
void frmConfig::PositionChanged() {
  // LoadDefaults comes through here with loading_ already set, so the earlier value is put back;
  // plain false would end its loading too soon.
  const bool wasLoading = loading_;
  loading_ = true;
  ShowPositionValues();
  loading_ = wasLoading;
  homed_ = false;
  EnterMoveNeeded();
}

// Puts the stored position into the step boxes. The axis records are loaded first, because each
// changed step text is converted to millimetres at once with the step size they hold.
void frmConfig::ShowPositionValues() {
  LoadAxisRecords(records_, QString(), QString());
  const PositionRecord position = CurrentPosition();
  txtXCurrentStep_->setText(StepText(position.X));
  txtYCurrentStep_->setText(StepText(position.Y));
  if (records_.Cage.Kind == QStringLiteral("SERIALDILUTE")) {
    const QString channels = txtChannelCount_->text();
    // The channel count picks the pair: 1 takes Field5 and Field6, 8 takes Field7 and Field8, 12
    // takes Field9 and Field10. With another count the two boxes keep their texts.
    std::optional<std::pair<qint32, qint32>> pair;
    if (channels == QStringLiteral("1"))
      pair = std::make_pair(position.Field5, position.Field6);
    else if (channels == QStringLiteral("8"))
      pair = std::make_pair(position.Field7, position.Field8);
    else if (channels == QStringLiteral("12"))
      pair = std::make_pair(position.Field9, position.Field10);
    if (pair) {
      txtSDXCurrentStep_->setText(StepText(pair->first));
      txtSDYCurrentStep_->setText(StepText(pair->second));
    }
  } else {
    txtSDXCurrentStep_->clear();
    txtSDYCurrentStep_->clear();
  }
  // Kept for later moves: it decides whether MoveToPosition opens the slider first and which X
  // limits JogAxis applies.
  sliderOpen_ = position.LowerStage;
  for (QComboBox *combo : {cboXYStep_, cboSDStep_, cboZStep_})
    combo->setCurrentIndex(0);
}

void frmConfig::ShowMillimetres(QLineEdit *stepBox, QLineEdit *mmBox, const AxisRecord &axis) {
  mmBox->setText(MillimetreText(axis.StepSize, LeadingValue(stepBox->text())));
}

// Sets the arrows and the three motion buttons. While busy they are all off; otherwise each pair
// of arrows follows AllowedArrows for the chosen position. Test, Clear, Save and Stop are not
// touched, so that Stop can be pressed during a move.
void frmConfig::SetMoveButtons(bool busy) {
  LoadCurrentRecords(records_);
  const PositionRecord position = CurrentPosition();
  const ArrowStates arrows = busy ? ArrowStates{}
                                  : AllowedArrows(records_.Cage.Kind, records_.AxisX, records_.AxisY, records_.AxisSDX,
                                                  records_.AxisSDY, records_.AxisZ, position);
  for (int index : {13, 14})
    cmdButton_[index]->setEnabled(arrows.X);
  for (int index : {12, 15})
    cmdButton_[index]->setEnabled(arrows.Y);
  for (int index : {8, 10})
    cmdButton_[index]->setEnabled(arrows.SDX);
  for (int index : {7, 11})
    cmdButton_[index]->setEnabled(arrows.SDY);
  for (int index : {6, 9})
    cmdButton_[index]->setEnabled(arrows.Z);
  for (int index : {kHomeAll, kMove, kReset})
    cmdButton_[index]->setEnabled(!busy);
}

void frmConfig::EnterMoveNeeded() {
  SetMoveButtons(true);
  cmdButton_[kMove]->setEnabled(true);
}

bool frmConfig::HomeIfNeeded() {
  // MoveToPosition sets the flag when it completes and PositionChanged clears it, so one home
  // serves the moves and jogs that follow until another position is chosen.
  if (homed_)
    return true;
  // A home that did not complete leaves the page where a position was just
  // chosen: nothing moves until a home has succeeded.
  if (MoveToPosition(kHome))
    return true;
  EnterMoveNeeded();
  return false;
}

// Collects the lines for the kind, sends them in order and, after a move to the position, reads
// back where the axes stand. A line that fails ends the call with false before homed_ is set.
bool frmConfig::MoveToPosition(int kind) {
  LoadCurrentRecords(records_);
  QStringList lines;
  switch (kind) {
  case kHome:
    lines << instrument::Home(QStringLiteral("ALL"));
    SetStatus(QStringLiteral("Homing all axes"));
    break;
  case kMoveTo: {
    // The slider command has to come first, so that it goes out before the axes are sent to their
    // targets.
    if (sliderOpen_ && records_.Device.HasXAxis)
      lines << instrument::MoveTo(QStringLiteral("SLIDER_OPEN"));
    const auto move = [&lines](const AxisRecord &axis, const QString &name, const QLineEdit *box) {
      // Axes without a loaded record get no command. Z has none at all here: only its arrows move
      // it.
      if (axis.Loaded)
        lines << instrument::Move(name, conv::NumberText(LeadingValue(box->text())));
    };
    move(records_.AxisX, QStringLiteral("X"), txtXCurrentStep_);
    move(records_.AxisY, QStringLiteral("Y"), txtYCurrentStep_);
    move(records_.AxisSDX, QStringLiteral("SD_X"), txtSDXCurrentStep_);
    move(records_.AxisSDY, QStringLiteral("SD_Y"), txtSDYCurrentStep_);
    SetStatus(QStringLiteral("Moving to this position"));
    break;
  }
  case kResetAndMove:
    // The stored values have to be in the boxes before the move at the end of this function, which
    // takes its targets from them.
    ShowPositionValues();
    lines << instrument::Home(QStringLiteral("ALL"));
    SetStatus(QStringLiteral("Homing and resetting all axes values"));
    break;
  default: return false;
  }

  const auto link = Link();
  if (!link)
    return false;
  for (const QString &line : lines) {
    if (link->Abort())
      continue; // Stop: the lines not yet sent are passed over
    QString reply;
    if (!SendMachineCommand(line, reply))
      return false;
  }

  if (kind == kMoveTo) {
    // Where the axes stand now. Only a reply that holds a number changes a
    // box: a query that failed must never become "0 steps" that Save stores.
    const auto readBack = [this, &link](bool present, const QString &query, QLineEdit *box) {
      if (!present || link->Abort())
        return;
      QString reply;
      if (!SendMachineCommand(query, reply))
        return;
      // The fraction of the reply is dropped, as the box holds whole steps. A reply without a
      // number leaves the earlier value standing.
      if (const std::optional<double> value = ReplyNumber(reply))
        box->setText(StepText(static_cast<qint64>(*value)));
    };
    readBack(records_.AxisX.Loaded, instrument::Position(QStringLiteral("X")), txtXCurrentStep_);
    readBack(records_.AxisY.Loaded, instrument::Position(QStringLiteral("Y")), txtYCurrentStep_);
    // Z is asked for in any case, although no Z move was sent, so that its box starts from the
    // real height before the next jog.
    readBack(true, instrument::Position(QStringLiteral("Z")), txtZCurrentStep_);
    readBack(records_.AxisSDX.Loaded, instrument::Position(QStringLiteral("SD_X")), txtSDXCurrentStep_);
    readBack(records_.AxisSDY.Loaded, instrument::Position(QStringLiteral("SD_Y")), txtSDYCurrentStep_);
  }
  // The home sent above is followed by a full move with the restored values, including its
  // read-back. The inner call cannot come back to this line's move, as its kind is kMoveTo.
  if (kind == kResetAndMove && !MoveToPosition(kMoveTo))
    return false;
  SetStatus(QString());
  homed_ = true;
  return true;
}

// Moves one axis by the chosen step size. The arrow names the axis, its direction and its command
// name; the target is worked out and tested against the limits before anything is sent.
// HomeIfNeeded has to have succeeded before, or the box would not tell where the axis is.
void frmConfig::JogAxis(int index) {
  MarkChanged();
  positionsChanged_ = true;
  const std::optional<ArrowButton> arrow = ArrowOf(index);
  if (!arrow)
    return;

  const AxisRecord *axis = nullptr;
  QLineEdit *box = nullptr;
  QComboBox *combo = nullptr;
  // Each case has to set all three pointers, as they are used below without a test. X and Y share
  // one step size, as do the two serial-dilution axes, while Z has its own.
  switch (arrow->Axis) {
  case JogAxisName::X: axis = &records_.AxisX, box = txtXCurrentStep_, combo = cboXYStep_; break;
  case JogAxisName::Y: axis = &records_.AxisY, box = txtYCurrentStep_, combo = cboXYStep_; break;
  case JogAxisName::SDX: axis = &records_.AxisSDX, box = txtSDXCurrentStep_, combo = cboSDStep_; break;
  case JogAxisName::SDY: axis = &records_.AxisSDY, box = txtSDYCurrentStep_, combo = cboSDStep_; break;
  case JogAxisName::Z: axis = &records_.AxisZ, box = txtZCurrentStep_, combo = cboZStep_; break;
  }

  // The position goes in as steps and the distance as millimetres, and the axis record links the
  // two. Only the X limits depend on whether the slider is open.
  const std::optional<qint32> target = ::JogTarget(
      *axis, LeadingValue(box->text()), LeadingValue(combo->currentText()), AxisSign(*axis, arrow->SignField),
      AxisJogLimits(*axis, arrow->Axis == JogAxisName::X && sliderOpen_), JogPrecision::Single);
  // No target means that the jog would leave the allowed range: the box keeps its value and
  // nothing is sent.
  if (!target) {
    SetStatus(QStringLiteral("Movement beyond maximum allowed for this axis"));
    return;
  }

  // There is no read-back after a jog, so this computed target is what the next jog starts from
  // and what Save stores.
  box->setText(StepText(*target));
  SetStatus(QStringLiteral("Moving to new position"));
  if (!SendUnlessAborted(instrument::Move(arrow->Name, qint64(*target))))
    return;
  SetStatus(QString());
}
