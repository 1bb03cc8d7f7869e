// What a screen reader hears on every page of the build: each command page
// and each add-in tool, their hidden pages included (each is reached once
// the page shows it). Every control the keyboard reaches has
// - a name of its own: not none, not the caption of the group it stands in
//   (which Qt falls back to for a control without one), and for a list or an
//   edit box not the value it shows;
// - the role of what it is (an option button is a radio button even where
//   the page keeps a pair apart by hand, a slider a slider);
// - a name no other control of its group (or of its part of a tool's page)
//   shares, unless both mean the same: a screen reader names the group as
//   it enters it, so names need only be told apart within one. A check or option box and the box it switches on
//   right after it read as one setting ("[x] Dwell time [1] seconds").

#include "componentfactory.h"
#include "driverdoubles.h"
#include "iaddin.h"
#include "icmd.h"
#include "icmdform.h"
#include "inihelper.h"
#include "testsupport.h"

#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableView>
#include <QTextEdit>
#include <QTreeView>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

const QGroupBox *GroupOf(const QWidget *widget) {
  for (const QWidget *up = widget->parentWidget(); up; up = up->parentWidget())
    if (const auto *group = qobject_cast<const QGroupBox *>(up))
      return group;
  return nullptr;
}

QAccessibleInterface *Accessible(QWidget *control) { return QAccessible::queryAccessibleInterface(control); }

QString NameOf(QWidget *control) {
  QAccessibleInterface *accessible = Accessible(control);
  return accessible ? accessible->text(QAccessible::Name) : QString();
}

// What a list or an edit box shows: its entry, its text. A list without
// entries is given one, so that a name taken from the value would show.
QString ShownValue(QWidget *control) {
  if (auto *list = qobject_cast<QComboBox *>(control)) {
    if (list->currentText().isEmpty()) {
      list->addItem(QStringLiteral("0.1 mm"));
      list->setCurrentIndex(list->count() - 1);
    }
    return list->currentText();
  }
  if (auto *edit = qobject_cast<QLineEdit *>(control))
    return edit->text();
  return {};
}

// Named by something of its own: an accessible name, a label that is its
// buddy, a button's own text.
bool OwnName(const QWidget *control) {
  if (!control->accessibleName().isEmpty())
    return true;
  if (const auto *button = qobject_cast<const QAbstractButton *>(control); button && !button->text().isEmpty())
    return true;
  for (const QLabel *label : control->window()->findChildren<QLabel *>())
    if (label->buddy() == control)
      return true;
  return false;
}

bool InsideAList(const QWidget *control) {
  for (const QWidget *up = control->parentWidget(); up; up = up->parentWidget())
    if (qobject_cast<const QComboBox *>(up) || qobject_cast<const QAbstractSpinBox *>(up))
      return true;
  return false;
}

bool Reachable(const QWidget *control) {
  return (control->focusPolicy() & Qt::TabFocus) && !control->focusProxy() && !qobject_cast<const QLabel *>(control) &&
         !InsideAList(control);
}

bool IsSwitch(const QWidget *control) {
  return qobject_cast<const QCheckBox *>(control) || qobject_cast<const QRadioButton *>(control);
}

// The role a control must report, by what it is; -1 for a kind not listed.
int ExpectedRole(const QWidget *control) {
  using R = QAccessible::Role;
  if (qobject_cast<const QRadioButton *>(control))
    return R::RadioButton;
  if (qobject_cast<const QCheckBox *>(control))
    return R::CheckBox;
  if (const auto *button = qobject_cast<const QAbstractButton *>(control))
    return button->isCheckable() ? -1 : R::Button;
  if (qobject_cast<const QScrollBar *>(control))
    return R::ScrollBar;
  if (qobject_cast<const QAbstractSlider *>(control))
    return R::Slider;
  if (qobject_cast<const QComboBox *>(control))
    return R::ComboBox;
  if (qobject_cast<const QAbstractSpinBox *>(control))
    return R::SpinBox;
  if (qobject_cast<const QLineEdit *>(control) || qobject_cast<const QPlainTextEdit *>(control) ||
      qobject_cast<const QTextEdit *>(control))
    return R::EditableText;
  if (qobject_cast<const QTableView *>(control))
    return R::Table;
  if (qobject_cast<const QTreeView *>(control))
    return R::Tree;
  if (qobject_cast<const QListView *>(control))
    return R::List;
  return -1;
}

struct Expected {
  const char *module;
  const char *control;
  const char *name;
};

// Controls of one page that share a name because they mean the same: boxes
// that stand in one place for one value, one shown at a time.
const struct {
  const char *module;
  QStringList controls;
} kSameMeaning[] = {
    {"OBGlobalValue", {"txtDefault", "chkDefault"}},
    {"OBGlobalValueAssign", {"txtValueFixed", "chkValueFixed"}},
    {"OBGlobalValueExport", {"cboInsertValue_0", "cboInsertValue_1", "cboInsertValue_2", "cboInsertValue_3"}},
};

bool SameMeaning(const QString &module, const QString &a, const QString &b) {
  for (const auto &same : kSameMeaning)
    if (module == QLatin1String(same.module) && same.controls.contains(a) && same.controls.contains(b))
      return true;
  return false;
}

// Where a name must be told apart: the group the control stands in, else
// the part of the page it belongs to (a tool shows its frames one at a
// time), else the page.
const QWidget *RegionOf(const QWidget *control, const QWidget *frame) {
  if (const QGroupBox *group = GroupOf(control))
    return group;
  const QWidget *part = control;
  while (part->parentWidget() && part->parentWidget() != frame)
    part = part->parentWidget();
  return part->parentWidget() == frame && part != control ? part : frame;
}

struct Sweep {
  QStringList wrong;
  int pages = 0;
  int controls = 0;
  int checked = 0;

  void Page(const QString &module, QWidget *frame, const std::vector<Expected> &expected) {
    ++pages;
    // The reachable controls of each group, in the order they were made.
    QHash<const QWidget *, QList<QWidget *>> groups;
    QList<const QWidget *> order;
    for (QWidget *control : frame->findChildren<QWidget *>()) {
      if (!Reachable(control))
        continue;
      ++controls;
      const QString value = ShownValue(control);
      const QString name = NameOf(control);
      const QGroupBox *group = GroupOf(control);
      const QString where =
          QStringLiteral("%1: %2 (%3) \"%4\"")
              .arg(module, control->objectName(), QLatin1String(control->metaObject()->className()), name);
      for (const Expected &e : expected)
        if (module == QLatin1String(e.module) && control->objectName() == QLatin1String(e.control)) {
          ++checked;
          if (name != QLatin1String(e.name))
            wrong << QStringLiteral("%1: %2 is \"%3\", not \"%4\"")
                         .arg(module, control->objectName(), name, QLatin1String(e.name));
        }
      if (name.trimmed().isEmpty())
        wrong << where + QStringLiteral(": no name");
      else if (group && name == group->title() && !OwnName(control))
        wrong << where + QStringLiteral(": the caption of its group");
      else if (!value.isEmpty() && name == value)
        wrong << where + QStringLiteral(": the value it shows");
      const int role = ExpectedRole(control);
      QAccessibleInterface *accessible = Accessible(control);
      if (role >= 0 && (!accessible || int(accessible->role()) != role))
        wrong << where + QStringLiteral(": role %1, not %2").arg(accessible ? int(accessible->role()) : -1).arg(role);
      const QWidget *key = RegionOf(control, frame);
      if (!groups.contains(key))
        order << key;
      groups[key] << control;
    }
    for (const QWidget *key : order) {
      const QList<QWidget *> &members = groups[key];
      for (int i = 0; i < members.size(); ++i)
        for (int j = i + 1; j < members.size(); ++j) {
          QWidget *a = members[i];
          QWidget *b = members[j];
          const QString name = NameOf(a);
          if (name.isEmpty() || name != NameOf(b))
            continue;
          const bool switchAndItsBox = j == i + 1 && IsSwitch(a) && !IsSwitch(b);
          if (switchAndItsBox || SameMeaning(module, a->objectName(), b->objectName()))
            continue;
          wrong << QStringLiteral("%1: %2 and %3 are both \"%4\"").arg(module, a->objectName(), b->objectName(), name);
        }
    }
  }
};

class AccessibleNames : public ::testing::Test {
protected:
  void SetUp() override {
    QFile::copy(testsupport::Resource("Pellion.ini.new"), testsupport::DataDir() + "/Pellion.ini");
    QFile::copy(testsupport::Resource("Orbelle.ini"), testsupport::DataDir() + "/Orbelle.ini");
    IniHelper::ClearCache();
    qputenv("ORBELLE_PLUGIN_PATH", testsupport::PluginDir().toUtf8());
  }
  static QStringList Modules() {
    QStringList modules;
    for (const QFileInfo &file : QDir(testsupport::PluginDir()).entryInfoList({QStringLiteral("*.so")}, QDir::Files))
      modules << file.completeBaseName();
    return modules;
  }
};

// Every add-in tool of the build: the setup and calibration tools, the
// head, tip and module changes, the labware library and the volumetric
// calculation.
TEST_F(AccessibleNames, EveryReachableControlOfEveryToolPageHasANameAndRoleOfItsOwn) {
  // Some names as they are meant: the caption of a check box, the movement,
  // direction and axis of an arrow (the upper arrow of a pad moves the stage
  // or the serial-dilute head back, away from the operator; the syringe's up
  // arrow draws), a box by its row's heading.
  const std::vector<Expected> expected{
      {"OBPPellionSetup", "chkRFID", "Enable RFID"},
      {"OBPPellionSetup", "chkTipSensor", "Enable 96/384 Tip Sensor"},
      {"OBPCalibrateXY", "cmdButton_12", "Move Stage Back (Y)"},
      {"OBPCalibrateXY", "cmdButton_13", "Move Stage Left (X)"},
      {"OBPCalibrateXY", "cmdButton_14", "Move Stage Right (X)"},
      {"OBPCalibrateXY", "cmdButton_15", "Move Stage Forward (Y)"},
      {"OBPCalibrateXY", "cmdButton_9", "Move Z Axis Down"},
      {"OBPCalibrateXY", "txtXCurrentStep", "X"},
      {"OBPCalibrateSDXY", "cmdButton_13", "Move Serial Dilute Axis Left (SD X)"},
      {"OBPCalibrateSDXY", "cmdButton_12", "Move Serial Dilute Axis Back (SD Y)"},
      {"OBPCalibrateNest", "cmdButton_15", "Move Serial Dilute Axis Forward (SD Y)"},
      {"OBPCalibrateZ", "cmdButton_6", "Move Z Axis Up"},
      {"OBPCalibrateS", "cmdButton_8", "Move Syringe Down (Dispense)"},
      {"OBPCalibrate", "cmdButton_19", "Move Serial Dilute Axis Left (SD X)"},
      {"OBPCalibrate", "cmdButton_25", "Move Syringe Up (Draw)"},
      {"OBPCalibrate", "cmdButton_12", "Move Stage Back (Y)"},
      {"OBPCalibrate", "cmdButton_21", "Move Serial Dilute Axis Forward (SD Y)"},
      {"OBPCalibrate", "cboXYStep", "Step size"},
      {"OBPCalibrateXY", "cboZStep", "Step size"},
      {"OBPChangeHead", "txtCurrentHeadType", "Head Type"},
      {"OBPChangeCage", "txtCurrentType", "Current Module"},
      {"OBPLabwareEditor", "txtVesselCaption", "Description"},
      {"OBPLabwareEditor", "txtPlateHeight", "Overall Height"},
      {"OBPLabwareEditor", "txtRowCount", "Well Count: Row"},
      {"OBPLabwareEditor", "txtSpacingY", "Well Spacing: Row to Row"},
      {"OBPLabwareEditor", "txtWellDepth", "Well Bottom"},
      {"OBPLabwareEditor", "lstHeadUsage", "Pipette Head Usage"},
      {"OBPVolumetric", "txtFactor", "Conversion factor"},
      {"OBPVolumetric", "txtTempMax", "Temperature to (C)"},
  };
  Sweep sweep;
  QStringList tools;
  for (const QString &module : Modules()) {
    const std::shared_ptr<Component> component = ComponentFactory::Create(module + ".Connect");
    auto *addIn = dynamic_cast<IAddIn *>(component.get());
    if (!addIn)
      continue;
    const std::shared_ptr<IAddInForm> form = addIn->Form();
    QWidget *frame = form ? form->Frame() : nullptr;
    if (!frame) {
      sweep.wrong << module + QStringLiteral(": no page");
      continue;
    }
    tools << module;
    sweep.Page(module, frame, expected);
  }
  for (const char *tool :
       {"OBPPellionSetup", "OBPCalibrateDevice", "OBPCalibrate", "OBPCalibrateXY", "OBPCalibrateZ", "OBPCalibrateSDXY",
        "OBPCalibrateNest", "OBPCalibrateS", "OBPChangeHead", "OBPChangeCage", "OBPLabwareEditor", "OBPVolumetric"})
    EXPECT_TRUE(tools.contains(QLatin1String(tool))) << tool;
  EXPECT_GT(sweep.controls, 150);
  EXPECT_EQ(sweep.checked, static_cast<int>(expected.size()));
  EXPECT_TRUE(sweep.wrong.isEmpty()) << sweep.wrong.join('\n').toStdString();
}

// Every command page of the build.
TEST_F(AccessibleNames, EveryReachableControlOfEveryCommandPageHasANameAndRoleOfItsOwn) {
  const auto driver = std::make_shared<RecordingDriver>();
  // Names as the pages give them.
  const std::vector<Expected> expected{
      {"OBRepeatLoop", "txtTitle", "Title"},
      {"OBRepeatLoop", "txtLoop", "Loop"},
      {"OBPAspirate", "txtVolume", "Aspirate Volume"},
      {"OBPAspirate", "cboAspirateHeight", "Aspirate Height"},
      {"OBPAspirate", "cboPredefinedOffset", "Predefined offset position"},
      {"OBPAspirate", "txtZAxisOffset", "Z axis offset (mm)"},
      {"OBPAspirate", "cboYAxisOffset", "Y axis offset"},
      {"OBPAspirate", "txtYAxisOffset", "Y axis offset (mm)"},
      {"OBMainSequence", "chkPellionPreinstalledHead", "Pre-Installed Pipette Head"},
      {"OBMainSequence", "chkAspirateOrigin", "Reset to aspirate origin"},
      {"OBMainSequence", "chkPellionPreinstalledTip", "Pre-Installed Pipette Tip"},
      {"OBMainSequence", "cboPellionHeadType", "Head Type"},
      {"OBPMix", "chkBlowOut", "Blow out"},              // "[x] Volume [5] uL" in the row "Blow out"
      {"OBPMix", "txtBlowOut", "Blow out volume"},       // "Volume" is the mix volume
      {"OBPDispense", "optBlowOut", "All with blowout"}, // the label after an option
      {"OBGlobalValueAssign", "cboIfWhen", "Only when"}, // the row's caption
      {"OBGlobalValueAssign", "cboIfOperand", "Only when comparison"},
      {"OBPMove", "cboIncrSequence", "Incremental"},      // the option it belongs to
      {"OBPMove", "cboRowIncrement", "Row step"},         // "Row [1] to [8] Step [1]"
      {"OBPHeadCollect", "cboPosition", "Nest Location"}, // placed by position, not in a layout
      {"OBPTipCollect", "optManual", "Wait for user"},
      {"OBNote", "txtNote", "Note"},
      {"OBPDelay", "txtUserMessage", "User message"},
      {"OBPDelay", "optDelay", "Duration"},
      {"OBShell", "txtMessage", "Message to display"}, // the caption above it
      {"OBPPumpControl", "hsbSpeed", "Pump speed"},    // sliders by their captions
      {"OBPWashTips", "hsbSpeed", "Pump Speed"},
      {"OBPSpeedControl", "hsbZAxis", "Z Axis speed"},
      {"OBScriptFileExecute", "cboParam2Type", "Parameter 2 type"},
  };
  Sweep sweep;
  for (const QString &module : Modules()) {
    const std::shared_ptr<Component> component = ComponentFactory::Create(module + ".Connect");
    auto *cmd = dynamic_cast<ICmd *>(component.get());
    if (!cmd)
      continue;
    cmd->setObjectParent(driver);
    const std::shared_ptr<ICmdForm> form = cmd->Form();
    QWidget *frame = form ? form->Frame() : nullptr;
    if (frame)
      sweep.Page(module, frame, expected);
  }
  EXPECT_GE(sweep.pages, 24);
  EXPECT_GT(sweep.controls, 200);
  EXPECT_EQ(sweep.checked, static_cast<int>(expected.size()));
  EXPECT_TRUE(sweep.wrong.isEmpty()) << sweep.wrong.join('\n').toStdString();
}

} // namespace
