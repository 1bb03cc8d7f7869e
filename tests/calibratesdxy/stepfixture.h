#pragma once
// What the calibration tests share: a small Pellion.ini with a serial-dilute
// module, and a host for the steps that records what they tell it.

#include "../addins/addinhelpers.h"

#include "calibrationsteps.h"
#include "driverdoubles.h"
#include "inihelper.h"
#include "testsupport.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

namespace calibrationtest {

using addintest::IniPath;
using addintest::Value;

// A device without slider, the serial-dilute module, three axes plus SD X,
// SD Y (0.01 mm a step; serial-dilute positions stored in steps), a 12-channel head and the teach
// tool, four stage locations.
inline const char *kIni = R"([DeviceType]
Installed=1
Item1="Test Device",0,"XY"
UploadCalibrationData=1
SDXYEncoderStatus=0
SDXYEncoderMMStepFactorOn=1
SDXYEncoderMMStepFactorOff=1
AxisCalibratedSDXY=0

[CageType]
Installed=2
Item1="96/384 Channel Pipetting Module",MICROTITER,0,0,1,1800,0,2400,2600,50,-3200
Item2="1/8/12 Channel Pipetting Module",SERIALDILUTE,1,0,0,1500,0,2100,2300,50,-2800

[Device_Type1_Cage2]
Axis1="X",0.01,50,8000,6000,-100,30500,29800,1,1,1,1,1,1,0
Axis2="Y",0.01,50,8000,6000,-100,24500,23800,1,1,1,1,1,1,0
Axis3="Z",0.005,50,6000,4000,100,-24000,-22000,1,1,1,1,-1,1,-500
Axis4="S",0.002,20,4000,2500,-50,32000,30500,1,1,1,1,1,1,0
Axis5="SDX",0.01,20,3000,2000,0,30000,30000,-1,1,1,1,1,1,5
Axis6="SDY",0.01,20,3000,2000,0,30000,30000,1,1,-1,1,1,1,5

[Z_Calibration]
MountHeight=245.5
StageHeightLower=38
StageHeightUpper=62.5
HeadDepth_1ch_Short=48.5
Headdepth_1ch_Long=71.2
HeadDepth_8ch=64.3
HeadDepth_12ch=64.3
HeadDepth_TeachTool_1Ch=52

[HeadType]
Installed=1
Item1="12 Channel Head 300 uL",SERIALDILUTE,5,300,10,12,80,0,0,0,3100,0,1000,3,0,0,12_CH,1,"PH12-300",1,0
Item2="8 Channel Head 300 uL",SERIALDILUTE,5,300,10,8,80,0,0,0,3100,0,1000,3,0,0,8_CH,1,"PH8-300",1,0
Item3="1 Channel Teach Tool",CALIBRATE,0,0,0,1,0,0,0,0,3100,0,1000,0,0,0,1_CH_SHORT,1,"PTT1",0,0
Item4="96 Channel Head",MICROTITER,5,300,10,96,80,0,0,0,0,0,1000,3,0,0,96_CH,1,"H96",0,0

[TipType]
Installed=1
Item1="300 uL Tips",SERIALDILUTE,5,300,0,0,0,0,0,-9000,51.5,0,0,0,0,1,1,1,"",59,0,0,0

[Position_1]
Item1=STAGE1,"Stage 1",PIPETTE,2000,3000,100,200,300,400,500,600,0,0,,1,1,0,0,0,0
Item2=STAGE2,"Stage 2",PIPETTE,14000,3000,1000,1100,1200,1300,1200,800,1,0,,1,1,0,0,0,0
Item3=TIPCHUTE,"Tip Chute",TIPEJECT,28500,24000,2000,2100,2200,2300,2400,2500,0,0,,0,0,0,0,0,0
Item4=STAGE6,"Stage 6",PIPETTE,26000,15000,3000,3100,3200,3300,3400,3500,1,0,,1,1,0,0,0,0

)";

inline void WriteIni(const QByteArray &text = kIni) { addintest::WriteIni(text); }
inline void SetIni(const QString &section, const QString &key, const QString &value) {
  IniHelper().WriteValue(section, key, IniPath(), value);
}

// A host that keeps what the steps tell it, with a recording driver.
class RecordingStepHost final : public calibration::StepHost {
public:
  ICmds *Cmds() const override { return driver.get(); }
  void SetStatusText(const QString &text) override { Status << text; }
  void SetChanged() override { ++Changes; }
  void SetDisableClose(bool disable) override { DisableClose << disable; }

  RecordingLink &Link() { return *driver->link; }
  QString LastStatus() const { return Status.isEmpty() ? QString() : Status.last(); }

  std::shared_ptr<RecordingDriver> driver = std::make_shared<RecordingDriver>();
  QStringList Status;
  int Changes = 0;
  QList<bool> DisableClose;
};

} // namespace calibrationtest
