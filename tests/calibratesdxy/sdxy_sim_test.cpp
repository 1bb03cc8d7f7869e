// The serial-dilute XY tool on the real driver and pellion-sim: a whole
// calibration from Continue to Save, an upload the instrument refuses half
// way, and a Stop while the instrument is still moving.

#include "../addins/wizardonsim.h"

#include "calibrationfixture.h"

#include "calibratesdxy/frmaddin.h"
#include "calibrationcheck.h"
#include "currentrecords.h"
#include "sdxy.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSettings>
#include <QTimer>

#include <gtest/gtest.h>

using namespace addintest;
using calibratesdxy::frmAddIn;
using calibration::TeachPage;
using calibrationfixture::CalibrationOnSimTest;
using calibrationfixture::kTeachToolFitted;

namespace {

class SDXYOnSimTest : public CalibrationOnSimTest<frmAddIn> {
protected:
  void SetUp() override {
    CalibrationOnSimTest::SetUp();
    // The factory references, as the locations are stored.
    Set("Calibration_1", "Item1", "STAGE1,2000,3000,20,15,20,24,20,15,0");
    Set("Calibration_1", "Item2", "STAGE2,2000,12500,20,110,20,119,20,110,0");
    Set("Calibration_1", "Item3", "TIPCHUTE,2000,21500,20,200,20,200,20,200,0");
    IniHelper::ClearCache();
  }
  // On the calibration page at STAGE2 (SD 20 / 110 at 80 steps a unit).
  void Continue() {
    EXPECT_EQ(Press(8), QStringList({"REV"}));
    ASSERT_EQ(form->Page(), TeachPage::Calibration);
    ASSERT_EQ(Box("txtSDXReference")->text(), "1600");
    ASSERT_EQ(Box("txtSDYReference")->text(), "8800");
  }
  QStringList Upload() {
    CurrentRecords records;
    LoadCurrentRecords(records);
    return calibratesdxy::UploadText(records).split("\r\n", Qt::SkipEmptyParts);
  }
};

// Stage 2 is on the lower stage: the slider opens before the stage moves.
const QStringList kMove = {"HOME ALL",       "MOVE SLIDER_OPEN", "MOVE X 2000", "MOVE Y 12500", "MOVE SD_X 1600",
                           "MOVE SD_Y 8800", "POS SD_X",         "POS SD_Y",    "POS Z"};

TEST_F(SDXYOnSimTest, AWholeCalibration) {
  Open(kTeachToolFitted);
  Continue();
  EXPECT_EQ(Press(2), kMove);
  EXPECT_EQ(Box("txtSDXCurrentStep")->text(), "1600 steps");
  form->Frame()->findChild<QComboBox *>("cboSDXYStep")->setCurrentIndex(2); // 10 mm: 800 steps
  // Right grows SD X; up moves the head to the back, so SD Y falls.
  EXPECT_EQ(Press(14), QStringList({"MOVE SD_X 2400"}));
  EXPECT_EQ(Press(12), QStringList({"MOVE SD_Y 8000"}));
  EXPECT_TRUE(host.changed);
  testsupport::Dialogs().QueueMsgBoxResult(msgbox::OK);
  const QStringList upload = Press(4);
  EXPECT_EQ(upload, Upload());
  // Every location 10 mm right and 10 mm back: stage 1 (20, 15 mm) at 30, 5
  // and the chute (20, 200 mm) at 30, 190, at 80 steps a millimetre.
  EXPECT_EQ(upload.mid(0, 4), QStringList({"SET_CALIBRATION WELL_A1_SD_X 2400", "SET_CALIBRATION WELL_A1_SD_Y 400",
                                           "SET_CALIBRATION CHUTE_SD_X 2400", "SET_CALIBRATION CHUTE_SD_Y 15200"}));
  EXPECT_EQ(upload.last(), "SET_CALIBRATION SAVE");
  EXPECT_EQ(Status(), "");
  EXPECT_FALSE(host.changed);

  // The instrument saw the tool's lines (and the driver's motion polls).
  QStringList seen = sim.ReceivedLines();
  seen.removeAll("STATUS MOTION");
  const QStringList tool = QStringList({"REV"}) + kMove + QStringList({"MOVE SD_X 2400", "MOVE SD_Y 8000"}) + upload;
  EXPECT_EQ(seen.mid(seen.size() - tool.size()), tool);
  QSettings state(sim.StatePath(), QSettings::IniFormat);
  EXPECT_EQ(state.value("SavedCalibration/WELL_A1_SD_X").toString(), "2400");
  EXPECT_EQ(state.value("SavedCalibration/CHUTE_SD_Y").toString(), "15200");

  CurrentRecords records;
  LoadCurrentRecords(records);
  // The check of the instrument's memory finds well A1 as stored (the nest
  // is another tool's).
  testsupport::Dialogs().Clear();
  VerifyDeviceCalibration(recorder.get(), records);
  ASSERT_EQ(testsupport::Dialogs().Questions().size(), 1);
  EXPECT_FALSE(testsupport::Dialogs().Questions()[0].prompt.contains("Calibrate Serial Dilute Locations"));
  EXPECT_TRUE(testsupport::Dialogs().Questions()[0].prompt.contains("Calibrate Pipette Head Nest Locations"));
}

// A tenth of a millimetre is the smallest step the page offers: 8 steps at
// 80 steps a millimetre. Saved, every location stands 0.1 mm further right,
// stored as such, and the instrument gets well A1 8 steps further.
TEST_F(SDXYOnSimTest, ATenthOfAMillimetreIsSavedAndSent) {
  Open(kTeachToolFitted);
  Continue();
  EXPECT_EQ(Press(2), kMove);
  auto *step = form->Frame()->findChild<QComboBox *>("cboSDXYStep");
  ASSERT_EQ(step->currentText(), "0.1 mm");
  EXPECT_EQ(Press(14), QStringList({"MOVE SD_X 1608"}));
  testsupport::Dialogs().QueueMsgBoxResult(msgbox::OK);
  const QStringList upload = Press(4);
  // Stage 1 and the chute at 20.1 mm: 1608 steps.
  EXPECT_EQ(upload.mid(0, 4), QStringList({"SET_CALIBRATION WELL_A1_SD_X 1608", "SET_CALIBRATION WELL_A1_SD_Y 1200",
                                           "SET_CALIBRATION CHUTE_SD_X 1608", "SET_CALIBRATION CHUTE_SD_Y 16000"}));
  EXPECT_EQ(upload.last(), "SET_CALIBRATION SAVE");
  EXPECT_EQ(Status(), "");
  QSettings state(sim.StatePath(), QSettings::IniFormat);
  EXPECT_EQ(state.value("SavedCalibration/WELL_A1_SD_X").toString(), "1608");
  EXPECT_EQ(Get("Position_1", "Item2").split(',').mid(5, 2), QStringList({"20.1", "110"}));
  EXPECT_EQ(Get("Position_1", "Item1").split(',').value(5), "20.1");

  // Opened again, the tool shows the taught position and moves there.
  form->ShowPositionPage();
  EXPECT_EQ(Box("txtSDXReference")->text(), "1608");
  EXPECT_EQ(Press(2).value(4), "MOVE SD_X 1608");
}

TEST_F(SDXYOnSimTest, AnUploadTheInstrumentRefusesIsNotCompleted) {
  Open((QString(kTeachToolFitted) + "on \"SET_CALIBRATION CHUTE_SD_X *\" ignored\n").toUtf8().constData());
  Continue();
  // Taught at the reference itself: the locations are sent as they stand.
  EXPECT_EQ(Press(2), kMove);
  testsupport::Dialogs().QueueMsgBoxResult(msgbox::OK);
  const QStringList upload = Press(4);
  ASSERT_FALSE(upload.isEmpty());
  EXPECT_EQ(upload.last(), "SET_CALIBRATION CHUTE_SD_X 1600");
  EXPECT_FALSE(sim.ReceivedLines().contains("SET_CALIBRATION SAVE"));
  EXPECT_EQ(Status(), "Upload to Pellion not completed: SET_CALIBRATION CHUTE_SD_X 1600 answered \"COMMAND_IGNORED\"");
  EXPECT_EQ(Get("DeviceType", "AxisCalibratedSDXY"), "1");
}

TEST_F(SDXYOnSimTest, StopWhileTheInstrumentMoves) {
  Open((QString(kTeachToolFitted) + "on \"MOVE X *\" delay 1500\n").toUtf8().constData());
  Continue();
  const qsizetype asked = sim.ReceivedLines().count("POS SD_X"); // the driver's own at opening
  // Stop is pressed while the instrument carries the move out (it answers
  // after 1.5 s): as soon as the move has reached it, however long homing
  // took on a busy machine.
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, form.get(), [this, &poll] {
    if (!sim.ReceivedLines().contains(QStringLiteral("MOVE X 2000")))
      return;
    poll.stop();
    form->cmdButton_Click(16);
  });
  poll.start(20);
  EXPECT_EQ(Press(2), QStringList({"HOME ALL", "MOVE SLIDER_OPEN", "MOVE X 2000"}));
  EXPECT_EQ(Box("txtSDXCurrentStep")->text(), "1600 steps");
  EXPECT_EQ(sim.ReceivedLines().count("POS SD_X"), asked);
  EXPECT_EQ(Status(), "Moving to this position");
}

} // namespace
