#pragma once
// What the syringe tool's tests share: a small Pellion.ini with the
// serial-dilute module fitted, and the tool on a recording driver.

#include "../addins/addinhelpers.h"

#include "calibrates/frmaddin.h"
#include "calibrationfixture.h"
#include "driverdoubles.h"
#include "inihelper.h"
#include "recordinghost.h"
#include "scripteddialogs.h"
#include "testsupport.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <memory>

namespace stest {

using addintest::IniPath;
using addintest::Value;
using calibrationfixture::DeviceTypeIni;
using calibrationfixture::kBothModules;
using calibrationfixture::kNestDepths;
using calibrationfixture::kSerialDiluteHeights;

// A device without slider, the serial-dilute module (S at 0.01 mm a step,
// up +1, down -1; SD X travel 3001, SD Y 150), a 12-channel 30 uL head, a
// microtiter head, the teach tool, a 96-channel teach tool and a 1-channel
// 300 uL head; two tips, two nests, a tip rack and two rack positions.
inline const QByteArray kIni = DeviceTypeIni(false, "AxisCalibratedS") + kBothModules + R"ini([Device_Type1_Cage2]
Axis1="X",0.01,50,8000,6000,-100,30500,29800,1,1,1,1,1,1,250
Axis2="Y",0.01,50,8000,6000,-100,24500,23800,1,1,1,1,1,1,0
Axis3="Z",0.01,50,6000,4000,100,-24000,-22000,1,1,1,1,1,-1,-500
Axis4="S",0.01,20,4000,2500,-50,32000,30500,1,1,1,1,1,-1,0
Axis5="SDX",0.01,20,3000,2000,0,3001,3001,1,1,1,1,1,1,5
Axis6="SDY",0.01,20,3000,2000,150,3000,3000,1,1,1,1,1,1,5

)ini" + kSerialDiluteHeights + kNestDepths +
                               R"ini(
[HeadType]
Installed=1
SDTeachToolOffsetMM=2.5
SDHeadEjectOffsetMM=2
Item1="12 Channel Head 30 uL",SERIALDILUTE,0.5,30,2,12,800,0,0,0,3100,0,1000,4.0,200,300,12_CH,1,"PH12-30",1,0
Item2="96 Channel Head",MICROTITER,5,300,10,96,80,0,0,0,0,0,1000,3,0,0,96_CH,1,"H96",0,0
Item3="1 Channel Teach Tool",CALIBRATE,0,0,0,1,0,0,0,0,3100,0,1000,0,150,0,1_CH_SHORT,1,"PTT1",0,0
Item4="96 Channel Teach Tool",CALIBRATE,0,0,0,96,0,0,0,0,3100,0,1000,0,0,0,NONE,1,"PTT96",0,0
Item5="1 Channel Head 300 uL",SERIALDILUTE,5,300,10,1,80,0,0,0,3100,0,1000,3,0,0,1_CH_LONG,1,"PH1L-300",1,0

[TipType]
Installed=0
Item1="300 uL Tips",SERIALDILUTE,5,300,0,0,0,3,6,-9000,51.5,0,0,0,0,1,1,1,"",59,0,0,0
Item2="30 uL Tips",SERIALDILUTE,0.5,30,0,0,0,2,5,-9000,26,0,0,0,0,1,1,1,"",31,0,0,0
Item3="300 uL Tips (96 Channel)",MICROTITER,5,300,0,0,0,0,0,-9000,51.5,0,1,0,0,0,0,0,"",59,0,0,96

[NestType]
Installed=2
Item1="Head Nest 1/8 Channel",NEST8,"Slot 1",1_CH_SHORT,1,12.5,10,35,"Slot 2",1_CH_LONG,2,42.5,10,35,"Slot 3",8_CH,3,72.5,10,32
Item2="Head Nest 12 Channel",NEST12,"Slot 1",12_CH,1,20,10,32,"Slot 2",1_CH_SHORT,2,60,10,35,"Slot 3",1_CH_LONG,3,90,10,35

[PlateType]
Item1="96 Well Flat Bottom",PLATE,8,12,14.22,6.96,9,9,14.38,11.24,ROUND,10.67,0.5,2,1,1,0,1,1,1,1,1,1,1,1,1,1,1,5,0
Item2="300 uL Tip Rack",TIPRACK,8,12,64,5.5,9,9,14.38,11.24,ROUND,0,0,0,0,1,0,0,1,1,1,1,1,1,1,1,1,1,10,0

[Position_1]
Item1=STAGE2,"Stage 2",PIPETTE,14000,3000,140,15,140,24,140,15,0,0,,2,1,0,0,0,0
Item2=TIPRACKSTAGE1,"Tip Rack Stage 1",TIPRACK,2000,3000,20,15,30,25,40,35,0,0,,1,1,0,0,0,0
Item3=NEST8,"Nest 8",PIPETTE,8000,9000,100,200,0,0,0,0,0,0,,4,1,0,0,0,0
Item4=TIPRACKSTAGE2,"Tip Rack Stage 2",TIPRACK,14000,3000,140,15,140,24,140,15,1,0,,2,1,0,0,0,0
Item5=STAGE6,"Stage 6",PIPETTE,26000,15000,300,310,320,330,340,350,1,0,,6,1,0,0,0,0
Item6=NEST12,"Nest 12",PIPETTE,9000,9500,110,210,0,0,0,0,1,0,,4,1,0,0,0,0

[Calibration_1]
Item1=STAGE2,14000,3000,140,15,140,24,140,15,0
Item2=STAGE6,26000,15000,300,310,320,330,340,350,0
)ini";

inline void WriteIni(const QByteArray &text = kIni) { addintest::WriteIni(text); }
inline void SetIni(const QString &section, const QString &key, const QString &value) {
  IniHelper().WriteValue(section, key, IniPath(), value);
  IniHelper::ClearCache();
}
inline QStringList Lines(const QString &text) { return text.split("\r\n", Qt::SkipEmptyParts); }

// The tool on a recording driver in a recording host.
class SToolTest : public calibrationfixture::CalibrationFormTest<calibrates::frmAddIn> {
protected:
  SToolTest() : CalibrationFormTest(kIni) {}
  void SetUp() override {
    CalibrationFormTest::SetUp();
    form->LoadDefaults();
  }

  template <class T> T *Control(const char *name) { return addintest::Control<T>(form->Frame(), name); }
  QLineEdit *Box() { return Control<QLineEdit>("txtCurrentCollect"); }
  QComboBox *List(const char *name) { return Control<QComboBox>(name); }
  QString Status() const { return host.Status.isEmpty() ? QString() : host.Status.last(); }
  const QList<ScriptedDialogs::Question> &Asked() { return testsupport::Dialogs().Questions(); }

  // Continue, "installed", Continue: on the calibration pages with the
  // teach tool made the installed head; nothing sent or asked since.
  void OpenCalibrationPages() {
    form->cmdButton_Click(10);
    ASSERT_EQ(form->Page(), calibration::TeachPage::Warning);
    Control<QCheckBox>("chkToolInstalled")->click();
    form->Button(9)->click();
    ASSERT_EQ(form->Page(), calibration::TeachPage::Calibration);
    Link().Take();
    host.Status.clear();
    testsupport::Dialogs().Clear();
  }
  // The nine buttons of EnableButtons, in its order.
  calibrates::EnableRow Enabled() {
    calibrates::EnableRow row{};
    for (std::size_t i = 0; i < row.size(); ++i)
      row[i] = form->Button(calibrates::kEnableOrder[i])->isEnabled();
    return row;
  }
};

} // namespace stest
