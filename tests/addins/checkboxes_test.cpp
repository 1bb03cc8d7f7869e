// The check boxes of the setup and calibration tools that enable a button,
// and those of the command pages: the button, or the command, follows the
// box however its state changes - a mouse click, the space bar, an
// assistive tool's Toggle or Press, or the program - and at once, so one
// click is always enough.

#include "checkways.h"
#include "cmdfields.h"
#include "componentfactory.h"
#include "driverdoubles.h"
#include "fields.h"
#include "iaddin.h"
#include "icmd.h"
#include "icmdform.h"
#include "inihelper.h"
#include "testsupport.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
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

using testsupport::kWays;
using testsupport::Way;

bool Change(QAbstractButton *box, Way way) { return testsupport::ChangeBox(box, way); }
const char *NameOf(Way way) { return testsupport::WayName(way); }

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

// The command pages' boxes: a box that a stored command keeps, and the
// boxes that choose where a call finds its procedure, with the fields each
// enables. The command shown follows every change (marked changed).
struct CommandTick {
  const char *module;
  const char *parent;
  const char *key;
  const char *box;
  // A box that the page clears as this one is ticked, and ticks to clear it
  // (the pair acts as two options); else the box is cleared itself.
  const char *partner = nullptr;
  // A field the tick enables (and clearing it disables).
  const char *enables = nullptr;
};
const CommandTick kCommandTicks[] = {
    {"OBRepeatLoop", "MAINSEQUENCE.1", "REPEATLOOP.3", "chkResetCounter"},
    {"OBExternalSubroutine", "SUBROUTINESECTION.2", "EXTERNALSUBROUTINE.3", "chkCheckFile"},
    {"OBBranchTo", "MAINSEQUENCE.1", "BRANCHTO.3", "chkDifferentFile", "chkThisFile", "txtFilename"},
    {"OBPDelay", "MAINSEQUENCE.1", "DELAY.3", "chkAlarm"},
    {"OBGlobalValue", "MAINSEQUENCE.1", "GLOBALVALUE.3", "chkPrompt"},
};

TEST(TickedBoxes, TheCommandFollowsTheBoxHoweverItChanges) {
  QFile::copy(testsupport::Resource("Pellion.ini.new"), testsupport::DataDir() + "/Pellion.ini");
  QFile::copy(testsupport::Resource("Orbelle.ini"), testsupport::DataDir() + "/Orbelle.ini");
  IniHelper::ClearCache();
  qputenv("ORBELLE_PLUGIN_PATH", testsupport::PluginDir().toUtf8());
  const auto driver = std::make_shared<RecordingDriver>();

  for (const CommandTick &tick : kCommandTicks) {
    SCOPED_TRACE(std::string(tick.module) + " " + tick.box);
    const std::shared_ptr<Component> component = ComponentFactory::Create(QLatin1String(tick.module) + ".Connect");
    auto *cmd = dynamic_cast<ICmd *>(component.get());
    ASSERT_TRUE(cmd);
    cmd->setObjectParent(driver);
    const std::shared_ptr<ICmdForm> form = cmd->Form();
    ASSERT_TRUE(form && form->Frame());
    CmdFields document;
    document.Add(nullptr, QString(), QStringLiteral("SUBROUTINESECTION.2"));
    const std::shared_ptr<Fields> command =
        document.Add(form.get(), QLatin1String(tick.parent), QLatin1String(tick.key));
    ASSERT_TRUE(command);
    form->GetFields(document, QLatin1String(tick.key));
    QWidget *frame = form->Frame();
    auto *box = frame->findChild<QAbstractButton *>(QLatin1String(tick.box));
    auto *partner = tick.partner ? frame->findChild<QAbstractButton *>(QLatin1String(tick.partner)) : nullptr;
    auto *field = tick.enables ? frame->findChild<QWidget *>(QLatin1String(tick.enables)) : nullptr;
    ASSERT_TRUE(box);
    ASSERT_EQ(partner != nullptr, tick.partner != nullptr);
    ASSERT_EQ(field != nullptr, tick.enables != nullptr);
    frame->show();
    frame->window()->resize(700, 500);
    frame->window()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame->window()));
    // The box clear to begin with, the command as stored.
    if (box->isChecked())
      ASSERT_TRUE(Change(partner ? partner : box, Way::Program));
    ASSERT_FALSE(box->isChecked());
    command->Changed = false;

    for (const Way on : kWays)
      for (const Way off : kWays) {
        SCOPED_TRACE(std::string("ticked by ") + NameOf(on) + ", cleared by " + NameOf(off));
        ASSERT_TRUE(Change(box, on));
        EXPECT_TRUE(command->Changed);
        if (partner)
          EXPECT_FALSE(partner->isChecked()) << "both boxes ticked";
        if (field)
          EXPECT_TRUE(field->isEnabled());
        form->SetFields(document, QLatin1String(tick.key));
        EXPECT_TRUE(command->Value(QLatin1String(tick.box)).toBool());
        command->Changed = false;

        ASSERT_TRUE(Change(partner ? partner : box, off));
        EXPECT_FALSE(box->isChecked());
        EXPECT_TRUE(command->Changed);
        if (partner)
          EXPECT_TRUE(partner->isChecked());
        if (field)
          EXPECT_FALSE(field->isEnabled());
        form->SetFields(document, QLatin1String(tick.key));
        EXPECT_FALSE(command->Value(QLatin1String(tick.box)).toBool());
        command->Changed = false;
      }
    // A box the page clears itself as the other is ticked is ticked again
    // when cleared on its own: the call always chooses one file.
    if (partner)
      for (const Way way : kWays) {
        SCOPED_TRACE(std::string("the chosen box cleared by ") + NameOf(way));
        Change(partner, way);
        if (way == Way::Press)
          QTest::qWait(300);
        EXPECT_TRUE(partner->isChecked());
        EXPECT_FALSE(box->isChecked());
      }
    frame->window()->hide();
  }
}

} // namespace
