// The stage XY tool on the real driver and pellion-sim: a whole calibration
// from Continue to Save, after which the instrument's memory holds stage 1
// as the computer does.

#include "../addins/wizardonsim.h"

#include "calibrationfixture.h"

#include "calibratexy/frmaddin.h"
#include "calibrationcheck.h"
#include "currentrecords.h"
#include "recordreaders.h"
#include "xy.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSettings>

#include <gtest/gtest.h>

using namespace addintest;
using calibratexy::frmAddIn;
using calibrationfixture::CalibrationOnSimTest;

namespace {

class XYOnSimTest : public CalibrationOnSimTest<frmAddIn> {
protected:
  QStringList Upload() {
    CurrentRecords records;
    LoadCurrentRecords(records);
    return calibratexy::UploadText(records).split("\r\n", Qt::SkipEmptyParts);
  }
};

TEST_F(XYOnSimTest, ASaveLeavesStageOneInTheInstrumentAsStored) {
  Open("set mech 96/384\n");
  EXPECT_EQ(Press(8), QStringList({"REV"}));
  ASSERT_EQ(Box("txtXReference")->text(), "2000");
  ASSERT_EQ(Box("txtYReference")->text(), "12500");
  // Stage 2 is on the lower stage: the slider opens first.
  EXPECT_EQ(Press(2),
            QStringList({"HOME ALL", "MOVE SLIDER_OPEN", "MOVE X 2000", "MOVE Y 12500", "POS X", "POS Y", "POS Z"}));
  EXPECT_EQ(Box("txtXCurrentStep")->text(), "2000 steps");
  EXPECT_EQ(Box("txtYCurrentStep")->text(), "12500 steps");
  form->Frame()->findChild<QComboBox *>("cboXYStep")->setCurrentIndex(1); // 1 mm
  // The up arrow moves the stage to the back: a growing Y count.
  const QStringList jog = Press(12);
  ASSERT_EQ(jog, QStringList({"MOVE Y 12600"}));
  EXPECT_TRUE(host.changed);
  testsupport::Dialogs().QueueMsgBoxResult(msgbox::OK);
  const QStringList upload = Press(4);
  EXPECT_EQ(upload, Upload());
  // Stage 2 was taught 100 steps along Y: stage 1 follows it.
  CurrentRecords records;
  LoadCurrentRecords(records);
  const PositionRecord stage1 = ReadStagePosition(records, QString(), "STAGE1", QString());
  const qint32 taughtY = jog[0].section(' ', 2).toInt();
  EXPECT_EQ(stage1.Y - calibratexy::ReferenceXY(records, "STAGE1")->second, taughtY - 12500);
  EXPECT_EQ(upload.mid(0, 2),
            QStringList({"SET_CALIBRATION STAGE1_X 2000", "SET_CALIBRATION STAGE1_Y " + QString::number(stage1.Y)}));
  EXPECT_EQ(upload.last(), "SET_CALIBRATION SAVE");
  EXPECT_EQ(Status(), "");
  EXPECT_FALSE(host.changed);
  EXPECT_EQ(Get("DeviceType", "AxisCalibratedXY"), "1");
  QSettings state(sim.StatePath(), QSettings::IniFormat);
  EXPECT_EQ(state.value("SavedCalibration/STAGE1_X").toString(), "2000");

  // The run's check finds stage 1's Y as stored.
  testsupport::Dialogs().Clear();
  VerifyDeviceCalibration(recorder.get(), records);
  for (const auto &asked : testsupport::Dialogs().Questions())
    EXPECT_FALSE(asked.prompt.contains("Calibrate Stage X and Y Locations"));
}

} // namespace
