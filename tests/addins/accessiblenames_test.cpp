// What a screen reader hears on the pages of the setup and calibration
// tools and on every command page: every control that the keyboard reaches,
// on any of their pages, has a name of its own - not none, not the caption
// of the group it stands in (which Qt falls back to for a control without
// one), and for a list, an edit or a check box not the value it shows.

#include "componentfactory.h"
#include "driverdoubles.h"
#include "iaddin.h"
#include "icmd.h"
#include "icmdform.h"
#include "inihelper.h"
#include "testsupport.h"

#include <QAbstractSpinBox>
#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

QString GroupCaption(const QWidget *widget) {
  for (const QWidget *up = widget->parentWidget(); up; up = up->parentWidget())
    if (const auto *group = qobject_cast<const QGroupBox *>(up))
      return group->title();
  return {};
}

QString NameOf(QWidget *control) {
  QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(control);
  return accessible ? accessible->text(QAccessible::Name) : QString();
}

// What a list, an edit or a check or option box shows: its entry, its text,
// its caption. A list without entries is given one, so that a name taken
// from the value would show.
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
  if (auto *button = qobject_cast<QAbstractButton *>(control))
    return button->isChecked() ? QStringLiteral("checked") : QString();
  return {};
}

// Named by something of its own: an accessible name or a label that is its
// buddy. (Qt names a control without either by the caption of its group.)
bool OwnName(const QWidget *control) {
  if (!control->accessibleName().isEmpty())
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

// Some names as they are meant: the caption of a check box, the movement,
// direction and axis of an arrow (the upper arrow of a pad moves the stage
// or the serial-dilute head back, away from the operator; the syringe's up
// arrow draws).
struct Expected {
  const char *module;
  const char *control;
  const char *name;
};
const Expected kExpected[] = {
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
};

TEST(AccessibleNames, EveryReachableControlOfTheSetupAndCalibrationToolsHasItsOwn) {
  QFile::copy(testsupport::Resource("Pellion.ini.new"), testsupport::DataDir() + "/Pellion.ini");
  QFile::copy(testsupport::Resource("Orbelle.ini"), testsupport::DataDir() + "/Orbelle.ini");
  qputenv("ORBELLE_PLUGIN_PATH", testsupport::PluginDir().toUtf8());
  QStringList wrong;
  int controls = 0;
  int checked = 0;
  for (const char *module : {"OBPPellionSetup", "OBPCalibrateDevice", "OBPCalibrate", "OBPCalibrateXY", "OBPCalibrateZ",
                             "OBPCalibrateSDXY", "OBPCalibrateNest", "OBPCalibrateS"}) {
    const std::shared_ptr<Component> component = ComponentFactory::Create(QLatin1String(module) + ".Connect");
    auto *addIn = dynamic_cast<IAddIn *>(component.get());
    if (!addIn) {
      wrong << QStringLiteral("%1: not loaded").arg(QLatin1String(module));
      continue;
    }
    const std::shared_ptr<IAddInForm> form = addIn->Form();
    QWidget *frame = form ? form->Frame() : nullptr;
    if (!frame) {
      wrong << QStringLiteral("%1: no page").arg(QLatin1String(module));
      continue;
    }
    // Hidden pages too: each is reached once the tool shows it.
    for (QWidget *control : frame->findChildren<QWidget *>()) {
      if (!(control->focusPolicy() & Qt::TabFocus) || control->focusProxy() || qobject_cast<QLabel *>(control))
        continue;
      ++controls;
      const QString value = ShownValue(control);
      const QString name = NameOf(control);
      const QString group = GroupCaption(control);
      for (const Expected &e : kExpected)
        if (QLatin1String(e.module) == QLatin1String(module) && control->objectName() == QLatin1String(e.control)) {
          ++checked;
          if (name != QLatin1String(e.name))
            wrong << QStringLiteral("%1: %2 is \"%3\", not \"%4\"")
                         .arg(QLatin1String(module), control->objectName(), name, QLatin1String(e.name));
        }
      if (name.trimmed().isEmpty() || (!group.isEmpty() && name == group) ||
          (qobject_cast<QComboBox *>(control) && name == value))
        wrong << QStringLiteral("%1: %2 (%3) \"%4\"")
                     .arg(QLatin1String(module), control->objectName(),
                          QLatin1String(control->metaObject()->className()), name);
    }
  }
  EXPECT_GT(controls, 50);
  EXPECT_EQ(checked, static_cast<int>(std::size(kExpected)));
  EXPECT_TRUE(wrong.isEmpty()) << wrong.join('\n').toStdString();
}

// Every command page of the build: each list, edit, check and option box the
// keyboard reaches is named by what it is for, as its label says, never by
// the value it shows nor by the caption of its group.
TEST(AccessibleNames, EveryListEditAndCheckBoxOfEveryCommandPageIsNamedByItsPurpose) {
  QFile::copy(testsupport::Resource("Pellion.ini.new"), testsupport::DataDir() + "/Pellion.ini");
  QFile::copy(testsupport::Resource("Orbelle.ini"), testsupport::DataDir() + "/Orbelle.ini");
  IniHelper::ClearCache();
  qputenv("ORBELLE_PLUGIN_PATH", testsupport::PluginDir().toUtf8());
  const auto driver = std::make_shared<RecordingDriver>();
  // Names as the pages' labels give them.
  const struct {
    const char *module;
    const char *control;
    const char *name;
  } expected[] = {
      {"OBRepeatLoop", "txtTitle", "Title"},
      {"OBRepeatLoop", "txtLoop", "Loop"},
      {"OBPAspirate", "txtVolume", "Aspirate Volume"},
      {"OBMainSequence", "chkPellionPreinstalledHead", "Pre-Installed Pipette Head"},
      {"OBMainSequence", "chkAspirateOrigin", "Reset to aspirate origin"},
      {"OBMainSequence", "chkPellionPreinstalledTip", "Pre-Installed Pipette Tip"},
      {"OBMainSequence", "cboPellionHeadType", "Head Type"},
      {"OBPMix", "chkBlowOut", "Blow out"},                 // "[x] Volume [5] uL" in the row "Blow out"
      {"OBPDispense", "optBlowOut", "All with blowout"},    // the label after an option
      {"OBGlobalValueAssign", "cboIfOperand", "Only when"}, // the row's caption past another list
      {"OBPMove", "cboIncrSequence", "Incremental"},        // the option it belongs to
      {"OBPHeadCollect", "cboPosition", "Nest Location"},   // placed by position, not in a layout
      {"OBPTipCollect", "optManual", "Wait for user"},
  };
  QStringList wrong;
  int pages = 0;
  int controls = 0;
  int checked = 0;
  QStringList modules;
  for (const QFileInfo &file : QDir(testsupport::PluginDir()).entryInfoList({QStringLiteral("*.so")}, QDir::Files))
    modules << file.completeBaseName();
  for (const QString &module : modules) {
    const std::shared_ptr<Component> component = ComponentFactory::Create(module + ".Connect");
    auto *cmd = dynamic_cast<ICmd *>(component.get());
    if (!cmd)
      continue;
    cmd->setObjectParent(driver);
    const std::shared_ptr<ICmdForm> form = cmd->Form();
    QWidget *frame = form ? form->Frame() : nullptr;
    if (!frame)
      continue;
    ++pages;
    for (QWidget *control : frame->findChildren<QWidget *>()) {
      const bool box = qobject_cast<QComboBox *>(control) || qobject_cast<QLineEdit *>(control) ||
                       qobject_cast<QCheckBox *>(control) || qobject_cast<QRadioButton *>(control) ||
                       qobject_cast<QAbstractSpinBox *>(control);
      if (!box || !(control->focusPolicy() & Qt::TabFocus) || InsideAList(control))
        continue;
      ++controls;
      const QString value = ShownValue(control);
      const QString name = NameOf(control);
      const QString group = GroupCaption(control);
      for (const auto &e : expected)
        if (module == QLatin1String(e.module) && control->objectName() == QLatin1String(e.control)) {
          ++checked;
          if (name != QLatin1String(e.name))
            wrong << QStringLiteral("%1: %2 is \"%3\", not \"%4\"")
                         .arg(module, control->objectName(), name, QLatin1String(e.name));
        }
      if (name.trimmed().isEmpty() || (!value.isEmpty() && name == value) ||
          (!group.isEmpty() && name == group && !OwnName(control)))
        wrong << QStringLiteral("%1: %2 (%3) \"%4\"")
                     .arg(module, control->objectName(), QLatin1String(control->metaObject()->className()), name);
    }
  }
  EXPECT_GE(pages, 20);
  EXPECT_GT(controls, 100);
  EXPECT_EQ(checked, static_cast<int>(std::size(expected)));
  EXPECT_TRUE(wrong.isEmpty()) << wrong.join('\n').toStdString();
}

} // namespace
