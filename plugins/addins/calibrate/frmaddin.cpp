/*
 * Builds a calibration form whose pages all sit in one layout and are switched by hiding and
 * showing frames. A step button on the start page opens a precondition page, and its Continue
 * button sets kind_, retrieves the configuration and prepares the position page. Button clicks
 * arrive in cmdButton_Click by number, and kind_ then decides which positions are listed, what is
 * shown and which save runs. The methods share records_, which is reloaded from storage often, so
 * a changed flag has to be written before the next reload. Saving or cancelling leads back to the
 * start page, where kind_ returns to kNone.
 */
#include "frmaddin.h"

#include "calibrationwidgets.h"
#include "conversions.h"
#include "dialogs.h"
#include "formlanguage.h"
#include "hostinterfaces.h"
#include "inihelper.h"
#include "instrumentlists.h"
#include "listhelpers.h"
#include "recordreaders.h"
#include "recordwriters.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace calibrate {

namespace {

LanguageStrings ToolStrings() { return LanguageStrings{}; }

// Serves as window title and as heading of the start page; ShowStartPage puts it back after a step
// has changed the heading.
const QString kStartTitle = QStringLiteral("Pellion Calibration");
const QString kLine1 = QStringLiteral("1. The Pellion is switched on and in Remote Mode");
const QString kReady = QStringLiteral("The above actions have been completed, ready to calibrate");
const QString kSerialDiluteModule = QStringLiteral("3. The 1/8/12 Channel Pipetting Module is installed");
const QString kMicrotiterModule = QStringLiteral("3. The 96/384 Pipetting Module is installed");
const QString kShortTeachTool = QStringLiteral("4. A Single Channel Teach Tool is installed in the pipetting module");

// An empty name leaves the object name unset, which suits fixed lines of text that no code looks
// up later.
QLabel *NamedLabel(QWidget *parent, const QString &name, const QString &caption) {
  auto *label = new QLabel(caption, parent);
  if (!name.isEmpty())
    label->setObjectName(name);
  return label;
}

QGroupBox *Group(QWidget *parent, const QString &name, const QString &caption) {
  auto *group = new QGroupBox(caption, parent);
  group->setObjectName(name);
  return group;
}

// The object name is the link to the data: ShowPosition finds the box by it, and a name that
// matches nothing is skipped silently, so a renamed box would simply stay unfilled.
QLineEdit *StepBox(QWidget *parent, const QString &name) {
  auto *box = new QLineEdit(parent);
  box->setObjectName(name);
  return box;
}

// The first item is the default step, because PreparePage resets these lists to index 0. Keep the
// finest step first, so that a freshly opened page starts with 0.1 mm.
QComboBox *StepList(QWidget *parent, const QString &name, const QStringList &items) {
  auto *list = new QComboBox(parent);
  list->setObjectName(name);
  list->addItems(items);
  return list;
}

} // namespace

// The page must be built before the exclusion test, which works on the finished widgets. If the
// test yields no answer, value_or(false) keeps the serial-dilute controls.
frmAddIn::frmAddIn() : AddInFormBase(3101, ToolStrings(), LinkOnRelease::Close) {
  LoadingScope loading(*this);
  setWindowTitle(kStartTitle);
  setShowButtons(false);
  BuildPage();
  // Without the serial-dilute module there is nothing of it to calibrate:
  // its box and calibrations go, and the reservoir's move up (the layouts
  // close the gaps).
  if (IsKVXExcluded().value_or(false)) {
    // The box is unticked as well as hidden because Boxes() reads the tick and ignores visibility.
    // LoadDefaults skips a hidden box, so the tick does not come back with the records.
    chkSerialDilute_->setChecked(false);
    chkSerialDilute_->hide();
    // Numbers 3, 4 and 5 are the serial-dilute steps and 0 is Eject Teach Tool, which leaves 1, 2
    // and 36 on the start page.
    for (int index : {3, 4, 5, 0})
      cmdButton(index)->hide();
  }
}

frmAddIn::~frmAddIn() = default;

// Creates the widgets for the whole form once, with the pages stacked in a single vertical layout.
// Hidden frames take no room there, so the visible page moves to the top. The methods that use the
// frame and box members rely on this having run.
void frmAddIn::BuildPage() {
  QWidget *page = Frame();
  auto *layout = new QVBoxLayout(page);
  lblTitle_ = NamedLabel(page, QStringLiteral("lblTitle"), kStartTitle);
  QFont bold = lblTitle_->font();
  bold.setBold(true);
  bold.setPointSizeF(bold.pointSizeF() * 1.3);
  lblTitle_->setFont(bold);
  layout->addWidget(lblTitle_);

  // The index goes into the object name and is also the case that cmdButton_Click runs, so it has
  // to be unique across the pages. It is captured by value because the click comes long after this
  // function has returned.
  const auto button = [this](QWidget *parent, int index, const QString &caption) {
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(ControlArrayName(QStringLiteral("cmdButton"), index));
    connect(b, &QPushButton::clicked, this, [this, index] { cmdButton_Click(index); });
    return b;
  };

  // The start page.
  auto *start = new QHBoxLayout;
  fraPipettingModule_ = Group(page, QStringLiteral("fraPipettingModule"),
                              QStringLiteral("This Pellion Will Be Using the Following Modules:"));
  auto *modules = new QVBoxLayout(fraPipettingModule_);
  const auto moduleBox = [&](const QString &name, const QString &caption) {
    auto *box = new QCheckBox(caption, fraPipettingModule_);
    box->setObjectName(name);
    modules->addWidget(box);
    // However the box changes (a click, the keyboard, an assistive tool's
    // Toggle, the records as the page loads), the flag and buttons follow.
    connect(box, &QCheckBox::toggled, this, [this, box] { ModuleBoxClicked(box); });
    return box;
  };
  chkMicrotiter_ = moduleBox(QStringLiteral("chkMicrotiter"), QStringLiteral("96/384 Pipetting Module"));
  chkSerialDilute_ = moduleBox(QStringLiteral("chkSerialDilute"), QStringLiteral("1/8/12 Channel Pipetting Module"));
  chkReservoirFill_ = moduleBox(QStringLiteral("chkReservoirFill"), QStringLiteral("Reagent Reservoir Fill"));
  modules->addStretch();
  fraCalibrationSteps_ = Group(page, QStringLiteral("fraCalibrationSteps"), QStringLiteral("Calibration Steps"));
  auto *steps = new QVBoxLayout(fraCalibrationSteps_);
  // The order here is the order on screen, while the number selects the action. Opening a step and
  // continuing it are different numbers: 1 opens the Stage XY preconditions, and 24 on that page
  // starts the calibration.
  const std::pair<int, const char *> stepButtons[] = {
      {1, "Calibrate Stage XY"},
      {2, "Calibrate Z Axis"},
      {3, "Calibrate Serial Dilute Locations"},
      {4, "Calibrate Serial Dilute Nest Positions"},
      {5, "Calibrate Serial Dilute Syringe Axis"},
      {0, "Eject Teach Tool"},
      {36, "Calibrate Reagent Reservoir Fill Sensor"},
  };
  for (const auto &[index, caption] : stepButtons)
    steps->addWidget(button(fraCalibrationSteps_, index, QString::fromLatin1(caption)));
  start->addWidget(fraPipettingModule_);
  start->addWidget(fraCalibrationSteps_);
  layout->addLayout(start);

  // The precondition pages.
  const auto precondition = [&](const QString &suffix, const QString &heading, const QString &line2, QLabel *&line3,
                                const QString &name3, const QString &text3, QLabel *&line4, const QString &name4,
                                const QString &text4, int cancel, int go, QCheckBox *&box) {
    auto *frame = new QFrame(page);
    frame->setObjectName(QStringLiteral("fraContinue") + suffix);
    auto *lines = new QVBoxLayout(frame);
    QLabel *head = NamedLabel(frame, QString(), heading);
    QFont headFont = head->font();
    headFont.setBold(true);
    head->setFont(headFont);
    lines->addWidget(head);
    lines->addWidget(NamedLabel(frame, QString(), kLine1));
    lines->addWidget(NamedLabel(frame, QString(), line2));
    line3 = NamedLabel(frame, name3, text3);
    line4 = NamedLabel(frame, name4, text4);
    lines->addWidget(line3);
    lines->addWidget(line4);
    box = new QCheckBox(kReady, frame);
    box->setObjectName(QStringLiteral("chkContinue") + suffix);
    lines->addWidget(box);
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(button(frame, cancel, QStringLiteral("Cancel")));
    QPushButton *goButton = button(frame, go, QStringLiteral("Continue"));
    // Disabled explicitly, because the box starts unticked and toggled fires on a change, not for
    // the initial state.
    goButton->setEnabled(false);
    row->addWidget(goButton);
    lines->addLayout(row);
    // The button is the context object, so the connection ends with it. Unticking the box disables
    // Continue again, which is what ShowPrecondition relies on.
    connect(box, &QCheckBox::toggled, goButton, [goButton](bool on) { goButton->setEnabled(on); });
    layout->addWidget(frame);
    return frame;
  };
  QLabel *unused3 = nullptr;
  QLabel *unused4 = nullptr;
  const QString plate = QStringLiteral("2. A Calibration Plate is installed at Stage Position 2");
  const QString empty = QStringLiteral("2. All stage positions are empty");
  fraContinueXY_ = precondition(QStringLiteral("XY"), QStringLiteral("To calibrate Stage XY, please ensure that:"),
                                plate, Label3_, QStringLiteral("Label3"), QString(), Label9_, QStringLiteral("Label9"),
                                QString(), 27, 24, chkContinueXY_);
  fraContinueZ_ = precondition(QStringLiteral("Z"), QStringLiteral("To calibrate the Z Axis, please ensure that:"),
                               plate, Label14_, QStringLiteral("Label14"), QString(), Label7_, QStringLiteral("Label7"),
                               QString(), 30, 31, chkContinueZ_);
  fraContinueSDXY_ = precondition(
      QStringLiteral("SDXY"), QStringLiteral("To calibrate Serial Dilute Locations, please ensure that:"), plate,
      unused3, QString(), kSerialDiluteModule, unused4, QString(),
      QStringLiteral("4. A single Channel Teach Tool is installed in the pipetting module"), 28, 29, chkContinueSDXY_);
  fraContinueSDNest_ = precondition(
      QStringLiteral("SDNest"), QStringLiteral("To calibrate Serial Dilute Nest Positions, please ensure that:"),
      QStringLiteral("2. A Pipette Head Nest Holder is installed at Stage 4"), unused3, QString(), kSerialDiluteModule,
      unused4, QString(), kShortTeachTool, 32, 33, chkContinueSDNest_);
  fraContinueSDSyringe_ =
      precondition(QStringLiteral("SDSyringe"),
                   QStringLiteral("To calibrate Serial Dilute Syringe Axis, please ensure that:"), empty, unused3,
                   QString(), kSerialDiluteModule, unused4, QString(), kShortTeachTool, 35, 34, chkContinueSDSyringe_);
  fraContinueNCSensor_ = precondition(
      QStringLiteral("NCSensor"), QStringLiteral("To calibrate the Reagent Reservoir Fill Sensor, please ensure that:"),
      empty, unused3, QString(), QStringLiteral("3. A reagent reservoir is in place at Stage 1"), unused4, QString(),
      QStringLiteral("4. The reservoir is filled with liquid up to the maximum level required"), 37, 38,
      chkContinueNCSensor_);

  // The position page and its panels, side by side.
  auto *positionRow = new QHBoxLayout;
  fraPosition_ = Group(page, QStringLiteral("fraPosition"), QStringLiteral("Calibrate Reference Position"));
  auto *position = new QGridLayout(fraPosition_);
  lblField50_ = NamedLabel(fraPosition_, ControlArrayName(QStringLiteral("lblField"), 50), QStringLiteral("Position"));
  cboPosition_ = new QComboBox(fraPosition_);
  cboPosition_->setObjectName(QStringLiteral("cboPosition"));
  // activated fires for a choice made by the user and not for setCurrentIndex, so filling the list
  // from code does not start a refresh. For the kinds not tested here, picking an entry changes no
  // displayed values by itself.
  connect(cboPosition_, qOverload<int>(&QComboBox::activated), this, [this] {
    if (kind_ == kSDNest || kind_ == kEjectTeachTool)
      ShowPosition();
  });
  position->addWidget(lblField50_, 0, 0);
  position->addWidget(cboPosition_, 0, 1);
  position->addWidget(button(fraPosition_, 6, QStringLiteral("Move to Position")), 1, 0, 1, 2);
  position->addWidget(button(fraPosition_, 7, QStringLiteral("Home All")), 2, 0, 1, 2);
  position->addWidget(button(fraPosition_, 8, QStringLiteral("Cancel")), 3, 0, 1, 2);
  position->addWidget(button(fraPosition_, 22, QStringLiteral("Load Factory Default Settings")), 4, 0, 1, 2);
  calibration::NameByLabels(position);
  positionRow->addWidget(fraPosition_);

  // A panel of arrows around a pair of boxes (X and Y), or beside one box.
  const QStringList fine{QStringLiteral("0.1 mm"), QStringLiteral("1 mm")};
  // The glyph is all an arrow shows: a screen reader says its movement.
  const auto arrow = [&button](QWidget *frame, int index, const QString &glyph, const QString &name) {
    QPushButton *push = button(frame, index, glyph);
    push->setAccessibleName(name);
    return push;
  };
  // The arrows form a cross in rows 1 to 3, with up and down for Y and left and right for X; the
  // value boxes and Save follow below. The numbers are passed in the order up, left, right, down,
  // save, and a swap would attach an arrow to the wrong movement.
  const auto pairPanel = [&](const QString &name, const QString &caption, const QString &listName,
                             const QString &xLabel, const QString &xBox, const QString &yLabel, const QString &yBox,
                             int up, int left, int right, int down, int save) {
    QGroupBox *frame = Group(page, name, caption);
    auto *grid = new QGridLayout(frame);
    grid->addWidget(NamedLabel(frame, QString(), QStringLiteral("Step size")), 0, 0);
    grid->addWidget(StepList(frame, listName, fine), 0, 1, 1, 2);
    // "Move Stage (X and Y)" gives "Move Stage Back (Y)", "Move Stage Left (X)",
    // ...: the upper arrow moves away from the operator, the lower one towards.
    const QString move = caption.left(caption.indexOf(QStringLiteral(" (")));
    // For the serial-dilute panel the caption is cut to "Move Serial Dilute Axis", so its left
    // arrow is named "Move Serial Dilute Axis Left (SD X)". A caption without " (" would be used
    // whole, as left() with -1 returns the full string.
    const auto named = [&move](const char *direction, const QString &axis) {
      return QStringLiteral("%1 %2 (%3)").arg(move, QLatin1String(direction), axis);
    };
    grid->addWidget(arrow(frame, up, QStringLiteral("\u25B2"), named("Back", yLabel)), 1, 1);
    grid->addWidget(arrow(frame, left, QStringLiteral("\u25C0"), named("Left", xLabel)), 2, 0);
    grid->addWidget(arrow(frame, right, QStringLiteral("\u25B6"), named("Right", xLabel)), 2, 2);
    grid->addWidget(arrow(frame, down, QStringLiteral("\u25BC"), named("Forward", yLabel)), 3, 1);
    grid->addWidget(NamedLabel(frame, QString(), xLabel), 4, 0);
    grid->addWidget(StepBox(frame, xBox), 4, 1, 1, 2);
    grid->addWidget(NamedLabel(frame, QString(), yLabel), 5, 0);
    grid->addWidget(StepBox(frame, yBox), 5, 1, 1, 2);
    grid->addWidget(button(frame, save, QStringLiteral("Save")), 6, 0, 1, 3);
    calibration::NameByLabels(grid);
    positionRow->addWidget(frame);
    return frame;
  };
  // The one-axis variant of the panel. The optional upWay and downWay are appended to the arrow
  // names, giving "Move Syringe Up (Draw)", while the Z panel omits them and gets "Move Z Axis
  // Up".
  const auto singlePanel = [&](const QString &name, const QString &caption, const QString &listName,
                               const QStringList &items, const QString &label, const QString &boxName, int up, int down,
                               int save, const QString &upWay = QString(), const QString &downWay = QString()) {
    QGroupBox *frame = Group(page, name, caption);
    auto *grid = new QGridLayout(frame);
    grid->addWidget(NamedLabel(frame, QString(), QStringLiteral("Step size")), 0, 0);
    grid->addWidget(StepList(frame, listName, items), 0, 1);
    grid->addWidget(arrow(frame, up, QStringLiteral("\u25B2"), caption + QStringLiteral(" Up") + upWay), 1, 1);
    grid->addWidget(arrow(frame, down, QStringLiteral("\u25BC"), caption + QStringLiteral(" Down") + downWay), 2, 1);
    grid->addWidget(NamedLabel(frame, QString(), label), 3, 0);
    grid->addWidget(StepBox(frame, boxName), 3, 1);
    grid->addWidget(button(frame, save, QStringLiteral("Save")), 4, 0, 1, 2);
    calibration::NameByLabels(grid);
    positionRow->addWidget(frame);
    return frame;
  };
  fraStageXY_ = pairPanel(QStringLiteral("fraStageXY"), QStringLiteral("Move Stage (X and Y)"),
                          QStringLiteral("cboXYStep"), QStringLiteral("X"), QStringLiteral("txtXCurrentStep"),
                          QStringLiteral("Y"), QStringLiteral("txtYCurrentStep"), 12, 13, 14, 15, 16);
  fraStageSDXY_ = pairPanel(QStringLiteral("fraStageSDXY"), QStringLiteral("Move Serial Dilute Axis (X and Y)"),
                            QStringLiteral("cboSDXYStep"), QStringLiteral("SD X"), QStringLiteral("txtSDXCurrentStep"),
                            QStringLiteral("SD Y"), QStringLiteral("txtSDYCurrentStep"), 18, 19, 20, 21, 17);
  fraSyringe_ =
      singlePanel(QStringLiteral("fraSyringe"), QStringLiteral("Move Syringe"), QStringLiteral("cboSyringeStep"), fine,
                  QStringLiteral("Current steps"), QStringLiteral("txtSyringeCurrentStep"), 25, 26, 23,
                  QStringLiteral(" (Draw)"), QStringLiteral(" (Dispense)"));
  fraNCSensor_ =
      Group(page, QStringLiteral("fraNCSensor"), QStringLiteral("Reagent Reservoir Fill Sensor Calibration Steps"));
  auto *sensor = new QVBoxLayout(fraNCSensor_);
  for (const char *line :
       {"1. Click [Move to Position] to start the process", "2. Place the reagent reservoir at Stage 1",
        "3. Fill the reservoir with liquid to the maximum level at which you want to calibrate",
        "4. Press and hold the yellow [SET] button on the sensor until the green light starts to blink intermittently",
        "5. Release the [SET] button, the light will continue to blink",
        "6. Briefly press the [SET] button, the light will now remain on.",
        "7. Click the [Save] button below to save the calibration data"})
    sensor->addWidget(NamedLabel(fraNCSensor_, QString(), QString::fromLatin1(line)));
  sensor->addWidget(button(fraNCSensor_, 43, QStringLiteral("Save")));
  positionRow->addWidget(fraNCSensor_);
  // Z adds 10 mm and 100 mm to the fine steps. The panel joins the row last, so it stands to the
  // right of whichever X and Y panel is shown with it.
  fraZAxis_ = singlePanel(QStringLiteral("fraZAxis"), QStringLiteral("Move Z Axis"), QStringLiteral("cboZStep"),
                          fine + QStringList{QStringLiteral("10 mm"), QStringLiteral("100 mm")}, QStringLiteral("Z"),
                          QStringLiteral("txtZCurrentStep"), 10, 11, 9);
  positionRow->addStretch();
  layout->addLayout(positionRow);
  layout->addStretch();
  // Hiding everything first gives a known state, so just the two start frames are visible when the
  // form first appears.
  HideAllFrames();
  ShowStartFrames(true);
}

// Takes the state from the widgets and not from records_. The values are positional: 96/384, then
// serial dilute, then reservoir.
ModuleBoxes frmAddIn::Boxes() const {
  return {chkMicrotiter_->isChecked(), chkSerialDilute_->isChecked(), chkReservoirFill_->isChecked()};
}

// repaint() draws the label at once instead of waiting for the event loop, so the new heading is
// visible even if slow work follows in the same click.
void frmAddIn::SetTitle(const QString &title) {
  lblTitle_->setText(title);
  lblTitle_->repaint();
}

// A frame added to the form has to be listed here too, otherwise it would stay visible when the
// user returns to the start page.
void frmAddIn::HideAllFrames() {
  for (QWidget *frame : std::initializer_list<QWidget *>{
           fraPipettingModule_, fraCalibrationSteps_, fraContinueXY_, fraContinueZ_, fraContinueSDXY_,
           fraContinueSDNest_, fraContinueSDSyringe_, fraContinueNCSensor_, fraPosition_, fraStageXY_, fraZAxis_,
           fraStageSDXY_, fraSyringe_, fraNCSensor_})
    frame->hide();
}

void frmAddIn::ShowStartFrames(bool show) {
  fraPipettingModule_->setVisible(show);
  fraCalibrationSteps_->setVisible(show);
}

// Loads the records, copies their flags into the module boxes and returns to the start page. The
// last call is needed even though a changed box refreshes the buttons itself, because a box that
// already has the right value emits no signal.
void frmAddIn::LoadDefaults() {
  LoadingScope loading(*this);
  LoadCurrentRecords(records_);
  // A box whose value changes writes its flag back, as a click does.
  const std::pair<QCheckBox *, bool> boxes[] = {{chkMicrotiter_, records_.Device.MicrotiterIsCalibrated},
                                                {chkSerialDilute_, records_.Device.SerialDiluteIsCalibrated},
                                                {chkReservoirFill_, records_.Device.ReservoirFillIsCalibrated}};
  // The wanted values were copied into the array beforehand. That matters because setChecked can
  // run ModuleBoxClicked, which writes the device record and reloads records_ in the middle of
  // this loop.
  for (const auto &[box, on] : boxes)
    if (!box->isHidden())
      box->setChecked(on);
  HideAllFrames();
  ShowStartFrames(true);
  UpdateCalibrationButtons();
}

// Picks the flag that belongs to the box; whatever is neither of the first two counts as the
// reservoir box. The write has to come before UpdateCalibrationButtons, because that reloads
// records_ and would otherwise bring back the old flag.
void frmAddIn::ModuleBoxClicked(QCheckBox *box) {
  bool &flag = box == chkMicrotiter_     ? records_.Device.MicrotiterIsCalibrated
               : box == chkSerialDilute_ ? records_.Device.SerialDiluteIsCalibrated
                                         : records_.Device.ReservoirFillIsCalibrated;
  flag = box->isChecked();
  WriteDeviceRecord(records_.Device, DefaultInstrumentFile(), DeviceKeys::WithCalibrationState);
  UpdateCalibrationButtons();
}

// Reloads the records first, so the decision rests on what is stored and on the current ticks.
// CalibrationButtonStates returns pairs of button number and enabled state, and a number without a
// button is skipped.
void frmAddIn::UpdateCalibrationButtons() {
  LoadCurrentRecords(records_);
  for (const auto &[index, enabled] : CalibrationButtonStates(Boxes(), records_.Device))
    if (QPushButton *b = cmdButton(index))
      b->setEnabled(enabled);
}

// The common way back after a save or a cancel. It saves nothing itself, so callers must have
// dealt with taught values first. With kind_ at kNone, a later SaveCurrentKind finds nothing to
// save.
void frmAddIn::ShowStartPage() {
  kind_ = kNone;
  UpdateCalibrationButtons();
  HideAllFrames();
  ShowStartFrames(true);
  SetTitle(kStartTitle);
}

// The ready box is cleared on each visit, which also disables Continue, so an earlier confirmation
// does not carry over to the next run. Apart from the new page it touches just the start frames,
// so it expects to be called from the start page.
void frmAddIn::ShowPrecondition(QFrame *page, QCheckBox *box, const QString &title) {
  page->show();
  box->setChecked(false);
  ShowStartFrames(false);
  SetTitle(title);
}

void frmAddIn::cmdButton_Click(int index) {
  // kind_ is set before the configuration is retrieved and before PreparePage, whose helpers read
  // the member and not the argument. If retrieval fails, the precondition page stays up and the
  // user can try again or cancel.
  const auto go = [this](qint32 kind, QFrame *page) {
    kind_ = kind;
    if (!RetrieveConfiguration())
      return;
    page->hide();
    PreparePage(kind);
  };
  switch (index) {
  case 1:
    // Chosen at click time, since the module box may have changed since the page was built.
    Label3_->setText(chkMicrotiter_->isChecked()
                         ? kMicrotiterModule
                         : QStringLiteral("3. The 1/8/12 Channel Pipetting Module is installed"));
    Label9_->setText(chkMicrotiter_->isChecked()
                         ? QStringLiteral("4. A Teach Tool and ANY 96/384 channel pipetting head is installed")
                         : QStringLiteral("4. A Teach Tool is installed"));
    ShowPrecondition(fraContinueXY_, chkContinueXY_, QStringLiteral("Pellion Calibration : Stage XY"));
    break;
  case 2:
    ShowPrecondition(fraContinueZ_, chkContinueZ_, QStringLiteral("Pellion Calibration : Z Axis"));
    // Z goes by the serial-dilute box, whereas Stage XY goes by the 96/384 box. With both ticked,
    // Stage XY asks for the 96/384 module and Z for the 1/8/12 channel one. PreparePage picks the
    // teach tool by the same tests, so text and tool must be changed together.
    Label14_->setText(chkSerialDilute_->isChecked() ? kSerialDiluteModule : kMicrotiterModule);
    Label7_->setText(chkSerialDilute_->isChecked()
                         ? kShortTeachTool
                         : QStringLiteral("4. A 96/384 Teach Tool and any pipetting head is installed in the"
                                          "            pipetting module"));
    break;
  case 3:
    ShowPrecondition(fraContinueSDXY_, chkContinueSDXY_,
                     QStringLiteral("Pellion Calibration : Serial Dilute Locations"));
    break;
  case 4:
    ShowPrecondition(fraContinueSDNest_, chkContinueSDNest_,
                     QStringLiteral("Pellion Calibration : Serial Dilute Nest Positions"));
    break;
  case 5:
    ShowPrecondition(fraContinueSDSyringe_, chkContinueSDSyringe_,
                     QStringLiteral("Pellion Calibration : Serial Dilute Syringe Axis"));
    break;
  case 36:
    ShowPrecondition(fraContinueNCSensor_, chkContinueNCSensor_,
                     QStringLiteral("Pellion Calibration : Reagent Reservoir Fill Sensor"));
    break;
  case 0:
    // Ejecting has no precondition page: kind_ is set here and the work starts directly, provided
    // the configuration could be retrieved.
    kind_ = kEjectTeachTool;
    if (RetrieveConfiguration())
      EjectTeachTool();
    break;
  case 24: go(kStageXY, fraContinueXY_); break;
  case 31: go(kZAxis, fraContinueZ_); break;
  case 29: go(kSDLocations, fraContinueSDXY_); break;
  case 33: go(kSDNest, fraContinueSDNest_); break;
  case 34: go(kSyringe, fraContinueSDSyringe_); break;
  case 38: go(kReservoir, fraContinueNCSensor_); break;
  // The Cancel buttons of the precondition pages. They go straight back without asking about
  // changes, unlike Cancel on the position page.
  case 27:
  case 30:
  case 28:
  case 32:
  case 35:
  case 37: ShowStartPage(); break;
  case 6:
    // Runs the same call as Home All first, then prepares the page again for the kinds in the
    // range, and makes the requested move last. The range test depends on the numeric order of the
    // kind constants.
    MoveToPosition(7);
    if (kind_ >= kStageXY && kind_ <= kSyringe)
      PreparePage(kind_);
    MoveToPosition(6);
    break;
  case 7:
    MoveToPosition(7);
    if ((kind_ >= kStageXY && kind_ <= kSyringe) || kind_ == kReservoir)
      PreparePage(kind_);
    break;
  case 8:
    // A false result means the user cancelled or the save failed, and the position page stays
    // open.
    if (ConfirmSaveChanges())
      ShowStartPage();
    break;
  case 22: LoadFactoryDefaults(); break;
  // The four Save buttons share one path, because SaveCurrentKind goes by kind_ and not by the
  // button. No result counts as false here, so the page closes after a confirmed save and
  // otherwise stays.
  case 16:
  case 9:
  case 17:
  case 23:
    if (SaveCurrentKind().value_or(false)) {
      // A newly saved Stage XY resets the flags for serial-dilute locations and nest positions, so
      // both count as not calibrated. This happens before ShowStartPage, whose reload then bases
      // the step buttons on the new state.
      if (index == 16) {
        const QString file = DefaultInstrumentFile();
        records_.Ini.WriteValue(QStringLiteral("DeviceType"), QStringLiteral("AxisCalibratedSDXY"), file,
                                QStringLiteral("0"));
        records_.Ini.WriteValue(QStringLiteral("DeviceType"), QStringLiteral("AxisCalibratedSDNest"), file,
                                QStringLiteral("0"));
      }
      ShowStartPage();
    }
    break;
  case 43: SaveReservoir(); break;
  case 10:
  case 11:
  case 12:
  case 13:
  case 14:
  case 15:
  case 18:
  case 19:
  case 20:
  case 21:
  case 25:
  case 26: JogAxis(index); break;
  default: break;
  }
}

// Sets up the position page for one kind, and runs again after moves while the page is already
// open. Each panel's visibility is therefore set outright. The helpers called below read kind_, so
// the argument has to equal it.
void frmAddIn::PreparePage(qint32 kind) {
  fraPosition_->show();
  fraStageXY_->setVisible(kind == kStageXY);
  fraStageSDXY_->setVisible(kind == kSDLocations || kind == kSDNest);
  fraSyringe_->setVisible(kind == kSyringe);
  fraNCSensor_->setVisible(kind == kReservoir);
  fraZAxis_->setVisible(kind >= kStageXY && kind <= kSDNest);
  ApplyEnableButtons(true, false);
  ShowStartFrames(false);
  // Goes back to the first entry, the 0.1 mm step, so a coarse step from an earlier calibration is
  // not carried over. A name that finds no list is ignored.
  const auto resetLists = [this](std::initializer_list<const char *> names) {
    for (const char *name : names)
      if (auto *list = PageFrame()->findChild<QComboBox *>(QString::fromLatin1(name)))
        list->setCurrentIndex(0);
  };
  const QString shortTool = QStringLiteral("1_CH_SHORT");
  const QString microtiterTool = QStringLiteral("NONE");
  switch (kind) {
  case kSyringe:
    InstallTeachTool(shortTool);
    FillPositionList();
    // An empty list gets index -1, meaning no selection; ShowPosition then falls back to position
    // "0".
    cboPosition_->setCurrentIndex(cboPosition_->count() > 0 ? 0 : -1);
    resetLists({"cboSyringeStep"});
    ShowPosition();
    return;
  case kReservoir:
    FillPositionList();
    ShowReservoirPosition();
    return;
  default: break;
  }
  FillPositionList();
  if (kind == kSDNest)
    SelectNestEntry();
  else
    cboPosition_->setCurrentIndex(cboPosition_->count() > 0 ? 0 : -1);
  // With both module boxes ticked, Stage XY installs the tool for "NONE" and Z the one for
  // "1_CH_SHORT". The remaining kinds that reach this point use the short tool whatever the boxes
  // say.
  if (kind == kStageXY)
    InstallTeachTool(chkMicrotiter_->isChecked() ? microtiterTool : shortTool);
  else if (kind == kZAxis)
    InstallTeachTool(chkSerialDilute_->isChecked() ? shortTool : microtiterTool);
  else
    InstallTeachTool(shortTool);
  // Comes after the selection and the tool, since it reads the current list entry and uses the
  // records that InstallTeachTool has just reloaded.
  ShowPosition();
  if (kind == kStageXY)
    resetLists({"cboXYStep", "cboZStep"});
  else if (kind == kZAxis)
    resetLists({"cboZStep"});
  else
    resetLists({"cboSDXYStep", "cboZStep"});
}

// One combo box serves two purposes: for the reservoir it lists vessel types from the PlateType
// section, otherwise stage positions for the current kind.
void frmAddIn::FillPositionList() {
  if (kind_ == kReservoir) {
    lblField50_->setText(QStringLiteral("Reservoir"));
    FillListFromIni(cboPosition_, QStringLiteral("PlateType"), 1, QStringLiteral("RESERVOIR"), -1, QString());
    // Selects the vessel type stored by SaveReservoir, which saves the visible text; the lookup
    // therefore depends on the captions staying the same.
    if (cboPosition_->count() > 0)
      cboPosition_->setCurrentIndex(FindListIndex(records_.Device.ReservoirFillCalibratedVesselType, cboPosition_));
    return;
  }
  // The label is set back because the reservoir page may have changed it. The leading :: in the
  // next call is required: without it the name would resolve to this member function.
  lblField50_->setText(QStringLiteral("Position"));
  ::FillPositionList(cboPosition_, records_, PositionsOf(kind_));
}

// Finds the entry by its full text, the nest caption followed by " AT STAGE 4", so that suffix
// must match the text in the list. An empty list is left alone.
void frmAddIn::SelectNestEntry() {
  if (cboPosition_->count() == 0)
    return;
  cboPosition_->setCurrentIndex(FindListIndex(records_.Nest.Caption + QStringLiteral(" AT STAGE 4"), cboPosition_));
}

// Makes the tool for a head type the installed one and resets the installed tip to 0, then loads
// the records with those same two numbers so memory and file agree. The optional itself is tested,
// so item 0 counts as found. If no tool matches, the file is left unchanged and the records are
// simply reloaded.
void frmAddIn::InstallTeachTool(const QString &headTypeName) {
  if (const std::optional<int> item = FindTeachTool(records_, headTypeName)) {
    const QString file = DefaultInstrumentFile();
    records_.Ini.WriteValue(QStringLiteral("HeadType"), QStringLiteral("Installed"), file, QString::number(*item));
    records_.Ini.WriteValue(QStringLiteral("TipType"), QStringLiteral("Installed"), file, QStringLiteral("0"));
    LoadCurrentRecords(records_, QString::number(*item), QStringLiteral("0"));
    return;
  }
  LoadCurrentRecords(records_);
}

// Collects the selected position, its reference, the calibration flags and the syringe head, and
// lets ShowValues turn them into a movement target and box texts. It can be called repeatedly, as
// it does here after a new selection or a reset flag.
void frmAddIn::ShowPosition() {
  const QVariant item = cboPosition_->currentData();
  selectedPosition_ =
      ReadStagePosition(records_, item.isValid() ? item.toString() : QStringLiteral("0"), QString(), QString());
  ShowInputs in;
  in.Position = selectedPosition_;
  // The reference position is looked up by the name of the stage position just read, so this order
  // matters. Other kinds leave in.Reference at its default.
  if (kind_ >= kStageXY && kind_ <= kSDNest) {
    selectedReference_ = ReadCalibrationPosition(records_, QString(), selectedPosition_.Name);
    in.Reference = selectedReference_;
  }
  const QString file = DefaultInstrumentFile();
  // The flags are read from the file each time, which is why LoadFactoryDefaults can write one and
  // call ShowPosition straight away. Text that does not convert to a boolean counts as not
  // calibrated.
  const auto flag = [&](const char *key) {
    return conv::ToBoolean(records_.Ini.ReadValue(QStringLiteral("DeviceType"), QString::fromLatin1(key), file,
                                                  QStringLiteral("0")))
        .value_or(false);
  };
  in.Calibrated = {flag("AxisCalibratedXY"), flag("AxisCalibratedSDXY"), flag("AxisCalibratedSDNest")};
  if (kind_ == kSyringe) {
    // Walks the head records from 1 and takes the first serial-dilute head. An empty caption marks
    // the end, so numbering must have no gaps: with heads 1, 2 and 4, the search stops at 3 and
    // does not reach 4. Without a match, SyringeHead keeps its default.
    for (int n = 1;; ++n) {
      const HeadTypeRecord head = ReadHeadRecord(records_, QString::number(n), QString());
      if (head.Caption.isEmpty())
        break;
      if (head.Kind == QStringLiteral("SERIALDILUTE")) {
        in.SyringeHead = head;
        break;
      }
    }
  }
  const Shown shown = ShowValues(kind_, in, records_, target_);
  target_ = shown.Target;
  // Boxes are matched by object name, and names without a box on the page are passed over.
  for (const auto &[name, text] : shown.Boxes)
    if (auto *box = PageFrame()->findChild<QLineEdit *>(name))
      box->setText(text);
}

// Looks the position up as "RESERVOIR" and not through the combo box, because that list holds
// vessel types on this page. X and Y of the target come from the stage position, while Z is set to
// 0.
void frmAddIn::ShowReservoirPosition() {
  selectedPosition_ = ReadStagePosition(records_, QString(), QStringLiteral("RESERVOIR"), QString());
  selectedReference_ = ReadCalibrationPosition(records_, QString(), selectedPosition_.Name);
  target_.TargetX = selectedPosition_.X;
  target_.TargetY = selectedPosition_.Y;
  target_.TargetZ = 0;
}

// EnableButtons decides the states for the current kind, and this method applies them to the
// widgets by name. The move button keeps its present caption when no new one is supplied.
void frmAddIn::ApplyEnableButtons(bool enablePosition, bool enableMotion) {
  const PageControls page = EnableButtons(kind_, enablePosition, enableMotion);
  for (const ControlState &control : page.Controls)
    if (auto *widget = PageFrame()->findChild<QWidget *>(control.Name))
      EnableControl(widget, control.Enabled);
  if (!page.MoveCaption.isEmpty())
    cmdButton(6)->setText(page.MoveCaption);
}

// Applies to the kinds that have a calibrated flag listed here; for others it returns without
// asking. It resets that flag to 0 and refreshes the page, leaving the stored positions untouched.
// No and Cancel both change nothing.
void frmAddIn::LoadFactoryDefaults() {
  const char *key = kind_ == kStageXY       ? "AxisCalibratedXY"
                    : kind_ == kSDLocations ? "AxisCalibratedSDXY"
                    : kind_ == kSDNest      ? "AxisCalibratedSDNest"
                                            : nullptr;
  if (!key)
    return;
  if (MsgBox(FactoryDefaultsQuestion(kind_), msgbox::YesNoCancel + msgbox::Exclamation,
             QStringLiteral("Load Factory Default Settings")) != msgbox::Yes)
    return;
  records_.Ini.WriteValue(QStringLiteral("DeviceType"), QString::fromLatin1(key), DefaultInstrumentFile(),
                          QStringLiteral("0"));
  ShowPosition();
}

// Stores the chosen vessel type as text in the device record. It is written before ShowStartPage,
// because the reload there would otherwise discard the new value.
void frmAddIn::SaveReservoir() {
  records_.Device.ReservoirFillCalibratedVesselType = cboPosition_->currentText();
  WriteDeviceRecord(records_.Device, DefaultInstrumentFile(), DeviceKeys::WithCalibrationState);
  ShowStartPage();
}

// Returns true when the page may be left. Without a host window or without changes it does not
// ask. After Yes, a kind with nothing to save counts as true, whereas the Save buttons treat that
// same result as false.
bool frmAddIn::ConfirmSaveChanges() {
  IHostWindow *host = host::Window(FormParent());
  if (!host || !host->Changed())
    return true;
  switch (
      MsgBox(QStringLiteral("Save changes?"), msgbox::YesNoCancel + msgbox::Question, QStringLiteral("Changes Made"))) {
  // A save that was cancelled or did not reach the instrument keeps the
  // page, with the taught values still in their boxes.
  case msgbox::Yes: return SaveCurrentKind().value_or(true);
  case msgbox::No: return true;
  default: return false;
  }
}

void frmAddIn::SaveChanges() {
  SaveCurrentKind();
  SetHostChanged(false);
}

// Has three outcomes: true for saved, false for not saved, and no value when the kind has no save
// routine. The reservoir falls in the last group, as its own Save button calls SaveReservoir.
// Callers decide what no value means for them.
std::optional<bool> frmAddIn::SaveCurrentKind() {
  switch (kind_) {
  case kStageXY: return SaveXYPositions();
  case kZAxis: return SaveZPosition();
  case kSDLocations: return SaveSDXYPositions();
  case kSDNest: return SaveNestPositions();
  case kSyringe: return SaveSAxisPosition();
  default: return std::nullopt;
  }
}

} // namespace calibrate
