#pragma once
// What the calibration tests share: a small Pellion.ini with a serial-dilute
// module, and a host for the steps that records what they tell it.

#include "../addins/addinhelpers.h"

#include "calibrationfixture.h"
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
using calibrationfixture::DeviceTypeIni;
using calibrationfixture::kBothModules;
using calibrationfixture::kSerialDiluteHeights;
using calibrationfixture::kSerialDiluteMainAxes;

// A device without slider, the serial-dilute module, three axes plus SD X,
// SD Y (0.01 mm a step; serial-dilute positions stored in steps), a 12-channel head and the teach
// tool, four stage locations.
inline const QByteArray kIni = DeviceTypeIni(false, "AxisCalibratedSDXY") + kBothModules + kSerialDiluteMainAxes +
                               R"(Axis5="SDX",0.01,20,3000,2000,0,30000,30000,-1,1,1,1,1,1,5
Axis6="SDY",0.01,20,3000,2000,0,30000,30000,1,1,-1,1,1,1,5

)" + kSerialDiluteHeights + R"(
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
