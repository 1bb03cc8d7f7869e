// The check boxes of the setup and calibration tools that enable a button:
// the button follows the box however its state changes - a mouse click,
// the space bar, an assistive tool's Toggle or Press, or the program - and
// at once, so one click is always enough.

#include "componentfactory.h"
#include "iaddin.h"
#include "inihelper.h"
#include "testsupport.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QCheckBox>
#include <QFile>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A box, the button it enables and, for the boxes that say which modules
// the instrument uses, the flag of [DeviceType] it writes.
struct Tick {
  const char *module;
  const char *box;
  const char *button;
  const char *flag = nullptr;
};
const Tick kTicks[] = {
    // The teach-tool pages: "installed" or "not installed" enable the warning
    // page's Continue, "is empty" the eject page's.
    {"OBPCalibrateSDXY", "chkToolInstalled", "cmdButton_0"},
    {"OBPCalibrateSDXY", "chkToolUninstalled", "cmdButton_0"},
    {"OBPCalibrateSDXY", "chkStageEmpty", "cmdButton_3"},
    {"OBPCalibrateNest", "chkToolInstalled", "cmdButton_3"},
    {"OBPCalibrateNest", "chkToolUninstalled", "cmdButton_3"},
    {"OBPCalibrateNest", "chkStageEmpty", "cmdButton_5"},
    {"OBPCalibrateS", "chkToolInstalled", "cmdButton_9"},
    {"OBPCalibrateS", "chkToolUninstalled", "cmdButton_9"},
    {"OBPCalibrateS", "chkStageEmpty", "cmdButton_4"},
    {"OBPCalibrateZ", "chkToolInstalled", "cmdButton_8"},
    // Pellion Calibration: each precondition page's Continue, and the module
    // boxes, which enable their calibrations.
    {"OBPCalibrate", "chkContinueXY", "cmdButton_24"},
    {"OBPCalibrate", "chkContinueZ", "cmdButton_31"},
    {"OBPCalibrate", "chkContinueSDXY", "cmdButton_29"},
    {"OBPCalibrate", "chkContinueSDNest", "cmdButton_33"},
    {"OBPCalibrate", "chkContinueSDSyringe", "cmdButton_34"},
    {"OBPCalibrate", "chkContinueNCSensor", "cmdButton_38"},
    {"OBPCalibrate", "chkMicrotiter", "cmdButton_1", "MicrotiterIsCalibrated"},
    {"OBPCalibrate", "chkSerialDilute", "cmdButton_1", "SerialDiluteIsCalibrated"},
    {"OBPCalibrate", "chkReservoirFill", "cmdButton_36", "ReservoirFillIsCalibrated"},
    // The pipetting module change.
    {"OBPChangeCage", "chkToolInstalled", "cmdButton_8"},
};

enum class Way { Click, Space, Toggle, Press, Program };
const Way kWays[] = {Way::Click, Way::Space, Way::Toggle, Way::Press, Way::Program};

const char *NameOf(Way way) {
  switch (way) {
  case Way::Click: return "a mouse click";
  case Way::Space: return "the space bar";
  case Way::Toggle: return "an accessible Toggle";
  case Way::Press: return "an accessible Press";
  case Way::Program: return "the program";
  }
  return "";
}

// Changes the box's state the given way; false when it did not change.
bool Change(QCheckBox *box, Way way) {
  const bool was = box->isChecked();
  switch (way) {
  case Way::Click: {
    // Where the box takes a click: its square and its caption.
    QStyleOptionButton option;
    option.initFrom(box);
    option.text = box->text();
    option.iconSize = box->iconSize();
    const QRect area = box->style()->subElementRect(QStyle::SE_CheckBoxClickRect, &option, box);
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, area.center());
    break;
  }
  case Way::Space: QTest::keyClick(box, Qt::Key_Space); break;
  case Way::Toggle:
  case Way::Press: {
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(box);
    if (!accessible || !accessible->actionInterface())
      return false;
    accessible->actionInterface()->doAction(way == Way::Toggle ? QAccessibleActionInterface::toggleAction()
                                                               : QAccessibleActionInterface::pressAction());
    // A press clicks as a moment's push of the box.
    if (way == Way::Press)
      QTest::qWaitFor([&] { return box->isChecked() != was; }, 2000);
    break;
  }
  case Way::Program: box->setChecked(!was); break;
  }
  return box->isChecked() != was;
}

QString Flag(const char *key) {
  return IniHelper().ReadValue(QStringLiteral("DeviceType"), QLatin1String(key),
                               testsupport::DataDir() + QStringLiteral("/Pellion.ini"), QStringLiteral("<none>"));
}

TEST(TickedBoxes, TheButtonFollowsTheBoxHoweverItChanges) {
  QFile::remove(testsupport::DataDir() + "/Pellion.ini");
  ASSERT_TRUE(QFile::copy(testsupport::Resource("Pellion.ini.new"), testsupport::DataDir() + "/Pellion.ini"));
  QFile::setPermissions(testsupport::DataDir() + "/Pellion.ini", QFile::ReadOwner | QFile::WriteOwner);
  // With the serial-dilute module, so that its box is there.
  ASSERT_TRUE(IniHelper().WriteValue("Modules", "KVXExcluded", testsupport::DataDir() + "/Pellion.ini", "0"));
  QFile::remove(testsupport::DataDir() + "/Orbelle.ini");
  QFile::copy(testsupport::Resource("Orbelle.ini"), testsupport::DataDir() + "/Orbelle.ini");
  qputenv("ORBELLE_PLUGIN_PATH", testsupport::PluginDir().toUtf8());

  for (const Tick &tick : kTicks) {
    SCOPED_TRACE(std::string(tick.module) + " " + tick.box);
    const std::shared_ptr<Component> component = ComponentFactory::Create(QLatin1String(tick.module) + ".Connect");
    auto *addIn = dynamic_cast<IAddIn *>(component.get());
    ASSERT_TRUE(addIn);
    const std::shared_ptr<IAddInForm> form = addIn->Form();
    ASSERT_TRUE(form && form->Frame());
    form->LoadDefaults();
    QWidget *frame = form->Frame();
    auto *box = frame->findChild<QCheckBox *>(QLatin1String(tick.box));
    auto *button = frame->findChild<QAbstractButton *>(QLatin1String(tick.button));
    ASSERT_TRUE(box && button);
    // The box's page up, as the tool shows it when its step comes.
    for (QWidget *up = box; up && up != frame; up = up->parentWidget())
      up->show();
    frame->window()->resize(900, 700);
    frame->window()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame->window()));
    // Every box of the tool clear, so that only this one enables the button.
    for (QCheckBox *other : frame->findChildren<QCheckBox *>())
      other->setChecked(false);
    ASSERT_FALSE(button->isEnabled());

    // Ticked one way and cleared another, for every pair of ways: the
    // button follows each change before anything else happens.
    for (const Way on : kWays)
      for (const Way off : kWays) {
        SCOPED_TRACE(std::string("ticked by ") + NameOf(on) + ", cleared by " + NameOf(off));
        ASSERT_TRUE(Change(box, on));
        EXPECT_TRUE(button->isEnabled());
        if (tick.flag)
          EXPECT_EQ(Flag(tick.flag), "1");
        ASSERT_TRUE(Change(box, off));
        EXPECT_FALSE(button->isEnabled());
        if (tick.flag)
          EXPECT_EQ(Flag(tick.flag), "0");
      }
    frame->window()->hide();
  }
}

} // namespace
