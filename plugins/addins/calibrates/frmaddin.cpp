/*
 * Builds the widgets of the syringe-axis tool and resets what it remembers between procedures.
 * Buttons are known by index: the number given to AddButton is the one Button looks up and the
 * click handler works by. The test page's lists start empty and are filled later by FillTypeLists.
 * Changing a choice in one of them clears the homed, rack and prerequisite flags, so the next
 * procedure that needs homing homes again.
 */
#include "frmaddin.h"

#include "calibrationwidgets.h"
#include "formlanguage.h"
#include "icmds.h"
#include "imachinecontrol.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace calibrates {

namespace {

QLabel *NamedLabel(QWidget *parent, const QString &name, const QString &caption) {
  auto *label = new QLabel(caption, parent);
  label->setObjectName(name);
  label->setWordWrap(true);
  return label;
}

// The list comes back empty; the caller adds the entries or leaves them to FillTypeLists.
QComboBox *List(QWidget *parent, const QString &name) {
  auto *list = new QComboBox(parent);
  list->setObjectName(name);
  return list;
}

} // namespace

// PageShown comes last: it dereferences teachPages_, which stays null until BuildPage has run, and
// hands on frames and buttons made there.
frmAddIn::frmAddIn() : CalibrationToolBase("Calibrate Syringe Axis", QStringLiteral("AxisCalibratedS")) {
  LoadingScope loading(*this);
  BuildPage();
  LoadLanguage();
  PageShown(calibration::TeachPage::Initial);
}

frmAddIn::~frmAddIn() = default;

void frmAddIn::BuildPage() {
  QWidget *frame = Frame();
  auto *layout = new QVBoxLayout(frame);
  layout->addWidget(calibration::TitleLabel(frame, ToolTitle()));

  // The push button starts without a parent and goes to AddButton with its index; the caller still
  // has to place it in a layout.
  const auto button = [this](QWidget *parent, int index, const QString &caption) {
    auto *push = new QPushButton(caption);
    AddButton(parent, index, push);
    return push;
  };
  calibration::TeachPageTexts texts;
  texts.Warning0 = QStringLiteral("To accurately calibrate, this Add-In feature requires a 1/8/12 Pipette Module "
                                  "loaded with a teaching tool and nothing situated at Stage Position 2.");
  texts.Warning1 = QStringLiteral("Please confirm whether or not a teaching tool is currently installed in the "
                                  "pipette module and that Stage Position 2 is empty.");
  texts.Installed = QStringLiteral("A teaching tool is installed and Stage Position 2 is empty");
  texts.Uninstalled = QStringLiteral("A teaching tool is NOT installed");
  texts.EjectDone = QStringLiteral("Please remove the ejected pipette head.");
  teachPages_ = std::make_unique<calibration::TeachToolFrames>(frame, layout, pages_, PageButtons(), Adder(),
                                                               calibration::TeachLabelNames{}, texts);

  // "Move Syringe": the arrows step S by the chosen size; the box shows
  // where S stands.
  fraMove_ = AddPage(QStringLiteral("fraMove"), QStringLiteral("Move Syringe"));
  auto *move = new QGridLayout(fraMove_);
  move->addWidget(button(fraMove_, 0, QStringLiteral("Start")), 0, 0);
  const auto arrow = [this](QWidget *parent, int index, Qt::ArrowType type, const QString &name) {
    auto *tool = new QToolButton;
    tool->setArrowType(type);
    tool->setAccessibleName(name);
    AddButton(parent, index, tool);
    return tool;
  };
  move->addWidget(arrow(fraMove_, 7, Qt::UpArrow, QStringLiteral("Move Syringe Up (Draw)")), 0, 2);
  move->addWidget(arrow(fraMove_, 8, Qt::DownArrow, QStringLiteral("Move Syringe Down (Dispense)")), 1, 2);
  move->addWidget(NamedLabel(fraMove_, QStringLiteral("lblStepSize"), QStringLiteral("Step size")), 2, 0);
  cboCollectStep_ = List(fraMove_, QStringLiteral("cboCollectStep"));
  // The entry's text is itself the step: MoveSAxis passes it to SAxisTarget, so a changed wording
  // changes what is parsed there.
  cboCollectStep_->addItems({QStringLiteral("0.1 mm"), QStringLiteral("1 mm")});
  move->addWidget(cboCollectStep_, 2, 1, 1, 2);
  move->addWidget(NamedLabel(fraMove_, QStringLiteral("lblCurrentSteps"), QStringLiteral("Current steps")), 3, 0);
  // Typed numbers count too: verifying sends S to the number in this box, and saving stores it as
  // the taught position.
  txtCurrentCollect_ = new QLineEdit(fraMove_);
  txtCurrentCollect_->setObjectName(QStringLiteral("txtCurrentCollect"));
  // The S position in whole steps.
  txtCurrentCollect_->setValidator(new QIntValidator(txtCurrentCollect_));
  move->addWidget(txtCurrentCollect_, 3, 1, 1, 2);
  move->addWidget(button(fraMove_, 6, QStringLiteral("Save")), 4, 1);
  move->addWidget(button(fraMove_, 14, QStringLiteral("Eject Teach Tool")), 4, 2);
  calibration::NameByLabels(move);

  // Home All and Stop stand beside the "Move Syringe" page.
  auto *side = new QVBoxLayout;
  side->addWidget(button(frame, 5, QStringLiteral("Home All")));
  side->addWidget(button(frame, 16, QStringLiteral("Stop")));
  side->addStretch();
  auto *upper = new QHBoxLayout;
  upper->addWidget(fraMove_, 1);
  upper->addLayout(side);
  layout->addLayout(upper);

  fraTest_ = AddPage(QStringLiteral("fraTest"), QStringLiteral("Test"));
  auto *test = new QGridLayout(fraTest_);
  const std::pair<QComboBox **, std::pair<const char *, const char *>> lists[] = {
      {&cboNestType_, {"cboNestType", "Nest Type"}},
      {&cboHeadType_, {"cboHeadType", "Head Type"}},
      {&cboPosition_, {"cboPosition", "Rack Position"}},
      {&cboTipRack_, {"cboTipRack", "Tip Rack"}},
      {&cboTipType_, {"cboTipType", "Tip Type"}}};
  int row = 0;
  for (const auto &[list, names] : lists) {
    // Dropping the first three letters of this name pairs label and list: cboNestType gives
    // lblNestType.
    const QString name = QString::fromLatin1(names.first);
    test->addWidget(NamedLabel(fraTest_, QStringLiteral("lbl") + name.mid(3), QString::fromLatin1(names.second)), row,
                    0);
    *list = List(fraTest_, name);
    // The row moves on only here, after the label has used it; the five lists leave it at 5, the
    // row of the action buttons below.
    test->addWidget(*list, row++, 1);
    // Another choice asks for homing, the rack and the prerequisites again.
    QObject::connect(*list, &QComboBox::currentIndexChanged, this, [this](int) { ChoiceChanged(); });
  }
  auto *actions = new QGridLayout;
  actions->addWidget(button(fraTest_, 13, QStringLiteral("Collect Head")), 0, 0);
  actions->addWidget(button(fraTest_, 12, QStringLiteral("Eject Head")), 0, 1);
  actions->addWidget(button(fraTest_, 3, QStringLiteral("Collect Tip")), 1, 0);
  actions->addWidget(button(fraTest_, 2, QStringLiteral("Eject Tip")), 1, 1);
  test->addLayout(actions, row, 0, 1, 2);
  calibration::NameByLabels(test);
  layout->addWidget(fraTest_);
  layout->addStretch();

  // Save and the four test actions start greyed; all five indexes are in kEnableOrder, so
  // EnableButtons can turn them on later.
  for (int index : {2, 3, 6, 12, 13})
    Button(index)->setEnabled(false);
}

// Home All and Stop are passed separately because they sit in the outer frame, so hiding fraMove_
// would not hide them.
void frmAddIn::PageShown(calibration::TeachPage page) {
  teachPages_->Show(page, {fraMove_, fraTest_, Button(5), Button(16)});
}

// After a completed Home All homed_ is true; picking another tip type makes it false, and the next
// HomedFirst sends the homing again.
void frmAddIn::ChoiceChanged() { homed_ = atRack_ = prerequisitesShown_ = false; }

// Resets the three flags alone; the list entries and the S box keep their contents.
void frmAddIn::LoadDefaults() { ChoiceChanged(); }

} // namespace calibrates
