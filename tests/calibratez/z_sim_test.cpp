// The Z tool on the real driver and pellion-sim: a save whose correction the
// run's check then finds in the instrument, and an upload the instrument
// refuses half way, which the check reports.

#include "../addins/wizardonsim.h"

#include "calibrationfixture.h"

#include "calibratez/frmaddin.h"
#include "calibrationcheck.h"
#include "conversions.h"
#include "currentrecords.h"
#include "recordreaders.h"
#include "zaxis.h"

#include <QCheckBox>
#include <QLineEdit>

#include <gtest/gtest.h>

using namespace addintest;
using calibratez::frmAddIn;
using calibrationfixture::CalibrationOnSimTest;
using calibrationfixture::kTeachToolFitted;

namespace {

// Drives the tool against the simulator. TeachDeltaZ brings a test to the point where only the
// save is left, and Mismatches asks afterwards whether the instrument agrees with Pellion.ini.
// Both load the records afresh, so they work with what the tool has stored by then.
class ZOnSimTest : public CalibrationOnSimTest<frmAddIn> {
protected:
  // Continue, Move to Position, and the Z box where the teach tool meets the
  // plate `deltaZ` steps below where the heights put it.
  void TeachDeltaZ(int deltaZ) {
    // Button 8 (Continue) stays disabled until this box is ticked.
    form->Frame()->findChild<QCheckBox *>("chkToolInstalled")->click();
    EXPECT_EQ(Press(8), QStringList({"REV"}));
    const QStringList move = Press(2);
    // A fatal failure here leaves only this helper; the calling test carries on.
    ASSERT_GE(move.size(), 3);
    EXPECT_EQ(move.mid(0, 2), QStringList({"HOME ALL", "MOVE Z 0"}));
    CurrentRecords records;
    LoadCurrentRecords(records);
    const ZCalibrationRecord &z = records.ZCalibration;
    const double step = records.AxisZ.StepSize;
    const qint32 reference = *conv::StepRound((z.MountHeight - z.HeadDepth_TeachTool_1Ch - z.StageHeightLower) / step);
    const qint32 plate = *conv::ToInt32(z.CalibrationPlateDepth / step);
    // The save takes the size of the box, adds the plate depth and subtracts the reference, so
    // this text works out to exactly deltaZ. It is negative because Z counts fall on the way down.
    form->Frame()
        ->findChild<QLineEdit *>("txtZCurrentStep")
        ->setText(QString::number(-(reference + deltaZ - plate)) + " steps");
  }
  QStringList Mismatches() {
    CurrentRecords records;
    LoadCurrentRecords(records);
    // Drops the questions of the save, so that the prompts collected below come from the check
    // alone.
    testsupport::Dialogs().Clear();
    VerifyDeviceCalibration(recorder.get(), records);
    QStringList prompts;
    for (const auto &asked : testsupport::Dialogs().Questions())
      prompts << asked.prompt;
    return prompts;
  }
};

TEST_F(ZOnSimTest, TheInstrumentKeepsTheSavedCorrection) {
  Open(kTeachToolFitted);
  TeachDeltaZ(50);
  // The answer must be queued before the press, because the save asks for confirmation while it
  // runs.
  testsupport::Dialogs().QueueMsgBoxResult(msgbox::OK);
  const QStringList upload = Press(4);
  EXPECT_EQ(Get("Z_Calibration", "DeltaZ"), "50");
  EXPECT_EQ(Get("DeviceType", "AxisCalibratedZ"), "1");
  EXPECT_TRUE(upload.contains("SET_CALIBRATION Delta_Z 50"));
  EXPECT_EQ(upload.last(), "SET_CALIBRATION SAVE");
  EXPECT_EQ(Status(), "");
  // Prompts about other axes are let through; only one naming the Z tool fails the test.
  for (const QString &prompt : Mismatches())
    EXPECT_FALSE(prompt.contains("Calibrate Z Axis")) << prompt.toStdString();
}

TEST_F(ZOnSimTest, AnUploadTheInstrumentRefusesLeavesTheCheckFailing) {
  // The added script line makes the simulator ignore this one command and answer the others as
  // usual.
  Open((QString(kTeachToolFitted) + "on \"SET_CALIBRATION StageHeightUpper *\" ignored\n").toUtf8().constData());
  TeachDeltaZ(50);
  testsupport::Dialogs().QueueMsgBoxResult(msgbox::OK);
  const QStringList upload = Press(4);
  EXPECT_TRUE(upload.last().startsWith("SET_CALIBRATION StageHeightUpper "));
  // The upload ends at the first refused line, so the closing SAVE is never reached.
  EXPECT_FALSE(sim.ReceivedLines().contains("SET_CALIBRATION SAVE"));
  EXPECT_EQ(Status(), "Upload to Pellion not completed: " + upload.last() + " answered \"COMMAND_IGNORED\"");
  // Pellion.ini is written before the upload and is not rolled back, which is the difference the
  // check then finds.
  EXPECT_EQ(Get("Z_Calibration", "DeltaZ"), "50");
  const QStringList prompts = Mismatches();
  ASSERT_EQ(prompts.size(), 1);
  EXPECT_TRUE(prompts[0].contains("Calibrate Z Axis"));
}

} // namespace
