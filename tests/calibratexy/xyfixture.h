#pragma once
// The stage XY tool's Pellion.ini: a device with a slider, a microtiter
// module with X, Y and Z, all thirteen named locations (in another order
// than the upload's) and their references, and tip types naming correction
// tables.

#include "../addins/addinhelpers.h"

#include "calibrationfixture.h"
#include "inihelper.h"

namespace xytest {

using addintest::IniPath;
using addintest::Value;
using calibrationfixture::DeviceTypeIni;

// X: limits -100 / 30500, 32000 behind the slider; 0.01 mm a step.
// References with flag 1 follow the stage calibration; RESERVOIR's lacks the
// flag field; NOSUCH has no location.
inline const QByteArray kIni = DeviceTypeIni(true, "AxisCalibratedXY") + R"([CageType]
Installed=1
Item1="96/384 Channel Pipetting Module",MICROTITER,0,0,1,1800,0,2400,2600,50,-3200

[Device_Type1_Cage1]
Axis1="X",0.01,50,8000,6000,-100,30500,32000,-1,1,1,1,1,1,0
Axis2="Y",0.01,50,8000,6000,-100,24500,23800,1,1,1,-1,1,1,0
Axis3="Z",0.005,50,6000,4000,100,-24000,-22000,1,1,1,1,-1,1,-500

[HeadType]
Installed=1
Item1="96 Channel Head",MICROTITER,5,300,10,96,80,0,0,0,0,0,1000,3,0,0,96_CH,1,"H96",0,0

[TipType]
Installed=0
Item1="Tips A",MICROTITER,5,300,0,0,0,0,0,-9000,51.5,0,1,0,0,0,0,0,"VolumeCorrection_TipsA",59,0,0,0
Item2="Tips B",MICROTITER,5,300,0,0,0,0,0,-9000,51.5,0,1,0,0,0,0,0,"",59,0,0,0
Item3="Tips C",MICROTITER,5,300,0,0,0,0,0,-9000,51.5,0,1,0,0,0,0,0,"VolumeCorrection_TipsC",59,0,0,0
Item4=
Item5="Tips E",MICROTITER,5,300,0,0,0,0,0,-9000,51.5,0,1,0,0,0,0,0,"VolumeCorrection_TipsE",59,0,0,0

[VolumeCorrection_TipsA]
Item1=10,0.985,"VCA_10"
Item2=50,1.02,"VCA_50"

[VolumeCorrection_TipsC]
Item1=10,1,"VCC_10"

[VolumeCorrection_TipsE]
Item1=10,1,"VCE_10"

[Position_1]
Item1=TIPRACKSTAGE2,"Tip Rack 2",TIPRACK,4200,4300,0,0,0,0,0,0,0,0,,0,0,0,2.5,0,0
Item2=STAGE2,"Stage 2",PIPETTE,1000,2000,0,0,0,0,0,0,0,0,,1,1,2,0,0,0
Item3=STAGE1,"Stage 1",PIPETTE,900,1900,0,0,0,0,0,0,0,0,,1,1,1,0,0,0
Item4=STAGE3,"Stage 3",PIPETTE,1200,2200,0,0,0,0,0,0,0,0,,1,1,3,0,0,0
Item5=STAGE4,"Stage 4",PIPETTE,1300,2300,0,0,0,0,0,0,0,0,,1,1,4,0,0,0
Item6=STAGE5,"Stage 5",PIPETTE,1400,2400,0,0,0,0,0,0,0,0,,1,1,5,0,0,0
Item7=STAGE6,"Stage 6",PIPETTE,31000,2500,0,0,0,0,0,0,1,0,,1,1,6,0,0,0
Item8=TIPCHUTE,"Tip Chute",TIPEJECT,3000,3100,0,0,0,0,0,0,0,0,,0,0,0,0,0,0
Item9=NEST8,"Nest 8",PIPETTE,3200,3300,0,0,0,0,0,0,0,0,,0,0,0,0,0,0
Item10=NEST12,"Nest 12",PIPETTE,3400,3500,0,0,0,0,0,0,0,0,,0,0,0,0,0,0
Item11=RESERVOIR,"Reservoir",RESERVOIR,3600,3700,0,0,0,0,0,0,0,0,,0,0,0,0,0,0
Item12=TIPWASH,"Tip Wash",TIPWASH,3800,3900,0,0,0,0,0,0,0,0,,0,0,0,0,0,0
Item13=TIPRACKSTAGE1,"Tip Rack 1",TIPRACK,4000,4100,0,0,0,0,0,0,0,0,,0,0,0,0,0,0

[Calibration_1]
Item1=STAGE1,900,1900,0,0,0,0,0,0,1
Item2=STAGE2,1000,2000,0,0,0,0,0,0,1
Item3=TIPCHUTE,2950,3050,0,0,0,0,0,0,0
Item4=NOSUCH,10,10,0,0,0,0,0,0,1
Item5=RESERVOIR,3600,3700,0,0,0,0,0,0
Item6=STAGE6,31000,2500,0,0,0,0,0,0,1
Item7=TIPRACKSTAGE2,4200,4300,0,0,0,0,0,0,1

)";

inline void WriteIni(const QByteArray &text = kIni) { addintest::WriteIni(text); }
inline void SetIni(const QString &section, const QString &key, const QString &value) {
  IniHelper().WriteValue(section, key, IniPath(), value);
  IniHelper::ClearCache();
}

} // namespace xytest
