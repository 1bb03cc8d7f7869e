// The syringe tool on the real driver and pellion-sim: a whole calibration
// from Continue to Save.

#include "../addins/wizardonsim.h"

#include "calibrationfixture.h"

#include "calibrates/calibrates.h"
#include "calibrates/frmaddin.h"
#include "currentrecords.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMap>
#include <QSettings>

#include <gtest/gtest.h>

using namespace addintest;
using calibrates::frmAddIn;
using calibration::TeachPage;
using calibrationfixture::kTeachToolFitted;

namespace {

class SOnSimTest : public WizardOnSimTest<frmAddIn> {
protected:
  QStringList Press(int index) {
    form->cmdButton_Click(index);
    return recorder->link->Take();
  }
  QLineEdit *Box() { return form->Frame()->findChild<QLineEdit *>("txtCurrentCollect"); }
};

TEST_F(SOnSimTest, AWholeCalibration) {
  UseShippedSettings();
  Open(kTeachToolFitted);
  EXPECT_EQ(Press(10), QStringList({"REV"}));
  form->Frame()->findChild<QCheckBox *>("chkToolInstalled")->click();
  EXPECT_TRUE(Press(9).isEmpty());
  ASSERT_EQ(form->Page(), TeachPage::Calibration);
  // The first serial-dilute head's reference 4000 less the teach tool's
  // 3.5 mm offset at 0.002 mm a step (1750 steps): the teach point lies on
  // the blowing-out side of the origin.
  EXPECT_EQ(Box()->text(), "2250");

  QStringList tool = Press(0); // the instructions answered OK
  const QStringList start = tool;
  ASSERT_GE(start.size(), 4);
  EXPECT_EQ(start.first(), "HOME ALL");
  EXPECT_EQ(start.value(1), "STATUS SLIDER");
  EXPECT_EQ(start.mid(start.size() - 2), QStringList({"MOVE Z -16000", "MOVE S 2250"}));
  EXPECT_EQ(Press(7), QStringList({"MOVE S 2300"})); // 0.1 mm up: drawing grows S
  EXPECT_EQ(Press(7), QStringList({"MOVE S 2350"}));
  tool << "MOVE S 2300"
       << "MOVE S 2350";

  const QStringList save = Press(6); // Yes, then OK
  ASSERT_GE(save.size(), 3);
  EXPECT_EQ(save.mid(0, 2), QStringList({"HOME S", "MOVE S 2350"}));
  CurrentRecords records;
  LoadCurrentRecords(records);
  const QStringList upload = calibrates::SaveText(records, 2350).split("\r\n", Qt::SkipEmptyParts);
  EXPECT_EQ(save.mid(2), upload);
  // Taught 100 steps up from the shown point: the origin 100 further.
  EXPECT_TRUE(upload.contains("SET_CALIBRATION AspirateOrigin_12Ch_30_S 4100"));
  EXPECT_TRUE(upload.contains("SET_CALIBRATION TipEject_12Ch_30_S -1000"));
  EXPECT_EQ(upload.last(), "SET_CALIBRATION SAVE");
  tool << save;
  EXPECT_EQ(Status(), "");
  EXPECT_EQ(Get("DeviceType", "AxisCalibratedS"), "1");
  EXPECT_EQ(Get("HeadType", "Item12").split(',').value(12), "4100");

  // The instrument saw the tool's lines (and the driver's motion polls).
  QStringList seen = sim.ReceivedLines();
  seen.removeAll("STATUS MOTION");
  tool.prepend("REV");
  EXPECT_EQ(seen.mid(seen.size() - tool.size()), tool);
  QSettings state(sim.StatePath(), QSettings::IniFormat);
  EXPECT_EQ(state.value("SavedCalibration/ASPIRATEORIGIN_12CH_30_S").toString(), "4100");
  EXPECT_EQ(state.value("SavedCalibration/TIPEJECT_1CH_1250_S").toString(), "-2000");
}

TEST_F(SOnSimTest, HeadsAndTipsOnTheTestPage) {
  UseShippedSettings();
  Open(kTeachToolFitted);
  Press(10);
  form->Frame()->findChild<QCheckBox *>("chkToolInstalled")->click();
  Press(9);
  ASSERT_EQ(form->Page(), TeachPage::Calibration);
  // The 1250 uL head: reference 4000, eject stroke 4 mm; the teach tool's
  // offset 3.5 mm; S at 0.002 mm a step, drawing +1, blowing out -1. The
  // teach tool stands at 4000 - 1750 = 2250; a tip goes on at 4000 and comes
  // off at 4000 - 2000 = 2000.
  auto *heads = form->Frame()->findChild<QComboBox *>("cboHeadType");
  heads->setCurrentIndex(heads->findText("1 Channel Head 1250 uL"));
  ASSERT_GE(heads->currentIndex(), 0);
  EXPECT_EQ(Box()->text(), "2250");
  const auto sLines = [](const QStringList &sent) {
    QStringList s;
    for (const QString &line : sent)
      if (line.startsWith("MOVE S "))
        s << line;
    return s;
  };
  QStringList tool;
  QMap<int, QStringList> sentBy;
  for (const int index : {13, 3, 2, 12}) { // Collect Head, Collect Tip, Eject Tip, Eject Head
    SCOPED_TRACE(index);
    const QStringList sent = Press(index);
    EXPECT_FALSE(sent.isEmpty());
    EXPECT_EQ(Status(), "");
    tool << sent;
    sentBy[index] = sent;
  }
  EXPECT_EQ(tool.first(), "HOME ALL");
  EXPECT_EQ(tool.last(), "MOVE Z 0");
  // The collection approaches the rack first (S to the reference), then
  // pushes on at the reference; the eject follows at the rack.
  EXPECT_EQ(sLines(sentBy[3]), QStringList({"MOVE S 4000", "MOVE S 4000"}));
  EXPECT_EQ(sLines(sentBy[2]), QStringList({"MOVE S 2000"}));
  EXPECT_EQ(Box()->text(), "2250");

  QStringList seen = sim.ReceivedLines();
  seen.removeAll("STATUS MOTION");
  EXPECT_EQ(seen.mid(seen.size() - tool.size()), tool);
  QSettings state(sim.StatePath(), QSettings::IniFormat);
  EXPECT_EQ(state.value("Positions/Z").toString(), "0"); // the safe height
  EXPECT_EQ(Get("HeadType", "Installed"), "0");
  EXPECT_EQ(Get("TipType", "Installed"), "0");
}

} // namespace
