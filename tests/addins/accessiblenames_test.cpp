// What a screen reader hears on every page of the build: each command page,
// each add-in tool, their hidden pages included (each is reached once the
// page shows it), and the options page (see accessiblesweep.h for what each
// control must read).

#include "accessiblesweep.h"
#include "componentfactory.h"
#include "driverdoubles.h"
#include "iaddin.h"
#include "icmd.h"
#include "icmdform.h"
#include "iconfig.h"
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

using testsupport::AccessibleSweep;
using testsupport::Parts;
using Expected = testsupport::ExpectedName;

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
      {"OBPCalibrateXY", "txtXCurrentStep", "Current X"},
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
      {"OBPCalibrateXY", "cboZStep", "Z step size"},
      {"OBPCalibrateXY", "cboXYStep", "Stage step size"},
      {"OBPCalibrateSDXY", "txtSDXCurrentStep", "Current SD X"},
      {"OBPChangeHead", "txtCurrentHeadType", "Loaded Head Type"},
      {"OBPChangeHead", "cboTipType", "New Tip Type"},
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
  AccessibleSweep sweep;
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
    sweep.Page(module, frame, expected, Parts::Apart);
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
      {"OBPMove", "cboIncrSequence", "Direction"},        // the pattern of the option "Incremental"
      {"OBPMove", "cboRowIncrement", "Row step"},         // "Row [1] to [8] Step [1]"
      {"OBPMove", "chkStageRiser", "Use stage riser"},    // "[x] Stage Riser [riser]": the box and the list
      {"OBPMove", "cboStageRiser", "Stage Riser"},        // are told apart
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
  AccessibleSweep sweep;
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

// The options page, both its tabs: the port's number, device and delay, the
// arrows beside the numbers, the position list, and each axis frame's
// boxes, arrows and step size told apart.
TEST_F(AccessibleNames, EveryReachableControlOfTheOptionsPageHasANameAndRoleOfItsOwn) {
  const std::vector<Expected> expected{
      {"OBPConfig", "txtComPort", "Serial Port"},
      {"OBPConfig", "UpDownComPortUp", "Serial Port up"},
      {"OBPConfig", "UpDownTimeoutDown", "Send delay down"},
      {"OBPConfig", "cboPortDevice", "Serial Port device"},
      {"OBPConfig", "txtTimeout", "Send delay"},
      {"OBPConfig", "cboLogging", "Transaction log"},
      {"OBPConfig", "cboPosn", "Position"},
      {"OBPConfig", "txtXCurrentMM", "Stage X (mm)"},
      {"OBPConfig", "txtXCurrentStep", "Stage X (steps)"},
      {"OBPConfig", "txtSDYCurrentStep", "Serial Dilution Y (steps)"},
      {"OBPConfig", "txtZCurrentMM", "Z (mm)"},
      {"OBPConfig", "cmdButton_12", "Move Stage Back (Y)"},
      {"OBPConfig", "cmdButton_13", "Move Stage Left (X)"},
      {"OBPConfig", "cmdButton_9", "Move Z Axis Down"},
      {"OBPConfig", "cboXYStep", "Stage step size"},
      {"OBPConfig", "cboZStep", "Z step size"},
  };
  const std::shared_ptr<Component> component = ComponentFactory::Create(QStringLiteral("OBPConfig.Connect"));
  auto *config = dynamic_cast<IConfig *>(component.get());
  ASSERT_TRUE(config);
  const std::shared_ptr<IConfigForm> form = config->Form();
  QWidget *frame = form ? form->Frame() : nullptr;
  ASSERT_TRUE(frame);
  AccessibleSweep sweep;
  sweep.Page(QStringLiteral("OBPConfig"), frame, expected);
  EXPECT_GT(sweep.controls, 30);
  EXPECT_EQ(sweep.checked, static_cast<int>(expected.size()));
  EXPECT_TRUE(sweep.wrong.isEmpty()) << sweep.wrong.join('\n').toStdString();
}

} // namespace
