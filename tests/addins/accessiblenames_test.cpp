// What a screen reader hears on the pages of the setup and calibration
// tools: every control that the keyboard reaches, on any of their pages, has
// a name of its own - not none, and not the caption of the group it stands
// in (which Qt falls back to for a control without one).

#include "componentfactory.h"
#include "iaddin.h"
#include "testsupport.h"

#include <QAccessible>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

QString GroupCaption(const QWidget *widget) {
  for (const QWidget *up = widget->parentWidget(); up; up = up->parentWidget())
    if (const auto *group = qobject_cast<const QGroupBox *>(up))
      return group->title();
  return {};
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
      // Captioned with the step it confirms, as its page is shown.
      if (control->objectName() == QLatin1String("chkStageEmpty"))
        continue;
      ++controls;
      QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(control);
      const QString name = accessible ? accessible->text(QAccessible::Name) : QString();
      const QString group = GroupCaption(control);
      for (const Expected &e : kExpected)
        if (QLatin1String(e.module) == QLatin1String(module) && control->objectName() == QLatin1String(e.control)) {
          ++checked;
          if (name != QLatin1String(e.name))
            wrong << QStringLiteral("%1: %2 is \"%3\", not \"%4\"")
                         .arg(QLatin1String(module), control->objectName(), name, QLatin1String(e.name));
        }
      if (name.trimmed().isEmpty() || (!group.isEmpty() && name == group))
        wrong << QStringLiteral("%1: %2 (%3) \"%4\"")
                     .arg(QLatin1String(module), control->objectName(),
                          QLatin1String(control->metaObject()->className()), name);
    }
  }
  EXPECT_GT(controls, 50);
  EXPECT_EQ(checked, static_cast<int>(std::size(kExpected)));
  EXPECT_TRUE(wrong.isEmpty()) << wrong.join('\n').toStdString();
}

} // namespace
