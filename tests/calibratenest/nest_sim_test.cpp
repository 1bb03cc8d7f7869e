// The head-nest tool on the real driver and pellion-sim: a whole nest
// calibration from Continue to Save that the instrument's memory then
// matches, and an upload the instrument refuses half way.

#include "../addins/wizardonsim.h"

#include "calibrationfixture.h"

#include "calibratenest/frmaddin.h"
#include "calibrationcheck.h"
#include "currentrecords.h"
#include "nest.h"
#include "recordreaders.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSettings>

#include <gtest/gtest.h>

#include <algorithm>

using namespace addintest;
using calibratenest::frmAddIn;
using calibration::TeachPage;
using calibrationfixture::CalibrationOnSimTest;
using calibrationfixture::kTeachToolFitted;

namespace {

class NestOnSimTest : public CalibrationOnSimTest<frmAddIn> {
protected:
  PositionRecord Nest8() {
    IniHelper::ClearCache();
    CurrentRecords records;
    LoadCurrentRecords(records);
    return ReadStagePosition(records, QString(), QStringLiteral("NEST8"), QString());
  }
  // On the calibration page at the installed nest, NEST8.
  void Continue() {
    EXPECT_EQ(Press(10), QStringList({"REV"}));
    ASSERT_EQ(form->Page(), TeachPage::Calibration);
    ASSERT_EQ(form->Frame()->findChild<QComboBox *>("cboNestType")->currentText(), "Head Nest 1/8 Channel");
    reference = Box("txtSDXReference")->text();
    ASSERT_EQ(reference.toInt(), Nest8().Field5) << "the factory pair is where the shipped nest stands";
  }
  QString reference;
};

TEST_F(NestOnSimTest, ANestCalibrationTheInstrumentThenHolds) {
  Open(kTeachToolFitted);
  Continue();
  const QStringList move = Press(2);
  // The nests stand at stage 4, on the upper deck: the slider stays closed.
  ASSERT_EQ(move.size(), 8);
  EXPECT_EQ(move.mid(0, 4), QStringList({"HOME ALL", "MOVE X 15000", "MOVE Y 12500", "MOVE SD_X " + reference}));
  form->Frame()->findChild<QComboBox *>("cboSDXYStep")->setCurrentIndex(1); // 1 mm
  const QStringList jog = Press(14);
  ASSERT_EQ(jog.size(), 1);
  testsupport::Dialogs().QueueMsgBoxResult(msgbox::OK);
  const QStringList upload = Press(4);
  EXPECT_EQ(Status(), "");
  EXPECT_FALSE(host.changed);
  // 1 mm is 80 steps; the file keeps whole units of the step factor.
  EXPECT_EQ(jog[0], "MOVE SD_X " + QString::number(reference.toInt() + 80));
  const qint32 taught = Nest8().Field5;
  EXPECT_EQ(taught, 11520); // (143 + 1) mm
  ASSERT_EQ(upload.size(), 17);
  EXPECT_EQ(upload[0], "SET_CALIBRATION NEST8_SD_X " + QString::number(taught));
  EXPECT_EQ(upload.last(), "SET_CALIBRATION SAVE");
  CurrentRecords records;
  LoadCurrentRecords(records);
  EXPECT_EQ(upload, calibratenest::UploadText(records).split("\r\n", Qt::SkipEmptyParts));

  // The instrument saw the tool's lines (and the driver's motion polls).
  QStringList seen = sim.ReceivedLines();
  seen.removeAll("STATUS MOTION");
  const QStringList tool = QStringList({"REV"}) + move + jog + upload;
  EXPECT_EQ(seen.mid(seen.size() - tool.size()), tool);
  QSettings state(sim.StatePath(), QSettings::IniFormat);
  EXPECT_EQ(state.value("SavedCalibration/NEST8_SD_X").toString(), QString::number(taught));

  // The check of the instrument's memory finds the nest as stored.
  testsupport::Dialogs().Clear();
  Set("DeviceType", "VerifyCalibrationData", "1");
  IniHelper::ClearCache();
  VerifyDeviceCalibration(recorder.get(), records);
  for (const auto &question : testsupport::Dialogs().Questions())
    EXPECT_FALSE(question.prompt.contains("Calibrate Pipette Head Nest Locations"));
}

// Moves the instrument did not take teach nothing: after a Move to Position
// it refused on the way and after an arrow whose line it refused, Save
// says so, stores nothing and sends nothing. An arrow it took teaches.
TEST_F(NestOnSimTest, MovesTheInstrumentRefusedTeachNothing) {
  Open((QString(kTeachToolFitted) + "on \"MOVE Y *\" ignored\non \"MOVE SD_Y *\" ignored\n").toUtf8().constData());
  Continue();
  const QByteArray before = testsupport::ReadFile(IniPath());
  const auto &told = testsupport::Dialogs().Questions();
  for (const int button : {2, 15}) { // Move to Position, then SD Y's arrow
    SCOPED_TRACE(button);
    const QStringList sent = Press(button);
    EXPECT_TRUE(std::any_of(sent.begin(), sent.end(), [&](const QString &l) {
      return l.startsWith(button == 2 ? "MOVE Y " : "MOVE SD_Y ");
    })) << sent.join('|').toStdString();
    testsupport::Dialogs().Clear();
    EXPECT_TRUE(Press(4).isEmpty());
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].prompt.startsWith("Nothing was taught, so there is nothing to save."))
        << told[0].prompt.toStdString();
    EXPECT_EQ(testsupport::ReadFile(IniPath()), before);
  }
  EXPECT_FALSE(sim.ReceivedLines().join('|').contains("SET_CALIBRATION"));
  // SD X's arrow goes through: the save asks its question.
  EXPECT_EQ(Press(14).size(), 1);
  testsupport::Dialogs().Clear();
  testsupport::Dialogs().QueueMsgBoxResult(msgbox::Cancel);
  Press(4);
  ASSERT_EQ(told.size(), 1);
  EXPECT_EQ(told[0].title, "Save Nest X and Y Positions");
}

TEST_F(NestOnSimTest, AnUploadTheInstrumentRefusesIsNotCompleted) {
  Open((QString(kTeachToolFitted) + "on \"SET_CALIBRATION NEST_8B_SD_X *\" ignored\n").toUtf8().constData());
  Continue();
  Press(2); // taught at the nest's reference
  host.changed = true;
  testsupport::Dialogs().QueueMsgBoxResult(msgbox::OK);
  const QStringList upload = Press(4);
  ASSERT_FALSE(upload.isEmpty());
  EXPECT_TRUE(upload.last().startsWith("SET_CALIBRATION NEST_8B_SD_X "));
  EXPECT_FALSE(sim.ReceivedLines().contains("SET_CALIBRATION SAVE"));
  EXPECT_EQ(Status(), "Upload to Pellion not completed: " + upload.last() + " answered \"COMMAND_IGNORED\"");
  EXPECT_TRUE(host.changed);
  EXPECT_EQ(Get("DeviceType", "AxisCalibratedSDNest"), "1");
}

} // namespace
