// Whole runs of an Aspirate and a Dispense command through the run engine and
// the real driver against pellion-sim: what the instrument receives is what
// Execute wrote, the plunger ends at the aspirate origin, and a volume the
// tips do not hold stops at the operator's question.

#include "../run/runtesthelpers.h"

#include "aspirate/aspirate.h"
#include "aspirate/frmcmd.h"
#include "cmdconnect.h"
#include "conversions.h"
#include "dispense/dispense.h"
#include "dispense/frmcmd.h"
#include "dispensetestsupport.h"
#include "liquidkit.h"

#include <QSettings>

#include <gmock/gmock.h>

namespace {

const QString kAspirate = QStringLiteral("ASPIRATE.2.1");
const QString kDispense = QStringLiteral("DISPENSE.3.2");

class DispenseRun : public RunTest {
protected:
  void SetUp() override {
    RunTest::SetUp();
    // The instrument of the Aspirate runs: Z steps of 0.0625 mm, a head of 10
    // steps per microlitre, a 300 uL tip and Water (L = 1).
    const QString axes = QStringLiteral("Device_Type1_Cage1");
    Set(axes, "Axis1", "X,0.125,100,5000,2000,-100000,100000,100000,1,-1,1,-1,1,1,0");
    Set(axes, "Axis2", "Y,0.125,100,5000,2500,-100000,100000,100000,1,-1,1,-1,1,1,0");
    Set(axes, "Axis3", "Z,0.0625,100,5000,1500,-100000,100000,100000,1,1,1,1,-1,1,1200");
    Set(axes, "Axis4", "S,0.002,100,5000,800,-100000,100000,100000,1,1,1,1,1,-1,0");
    Set("TipType", "Item2", "\"Tip 300\",MICROTITER,5,300,0,1,0,0,0,0,5,8,-1,0,0,0,0,0,\"\",20");
    Set("Z_Calibration", "MountHeight", "100");
    Set("Z_Calibration", "StageHeightUpper", "20");
    Set("Z_Calibration", "HeadDepth_96_384", "10");
    Set("Volumetric", "Item1", "\"Water\",15,30,100,1,1");
  }

  // Main Sequence, Aspirate 50 uL, then the Dispense with `fields`.
  std::shared_ptr<Fields> Prepare(std::initializer_list<std::pair<const char *, QVariant>> fields) {
    Start(QStringLiteral("axis S pos 2000\n"));
    aspirateCmd = CmdConnect<aspirate::frmCmd, CmdPlugin::Aspirate>::Create();
    dispenseCmd = CmdConnect<dispense::frmCmd, CmdPlugin::Dispense>::Create();
    driver->CmdTemplates()->Add(aspirateCmd);
    driver->CmdTemplates()->Add(dispenseCmd);
    AddMainSequence();
    auto aspirate = aspiratetest::AddEntry(*list, kAspirate, {{"txtVolume", 50.0}});
    aspirate->Selected = true;
    aspirate->Text = QStringLiteral("Aspirate 50ul");
    auto dispense = dispensetest::AddEntry(*list, kDispense, fields);
    dispense->Selected = true;
    dispense->Text = dispense::SummaryText(*dispense, QStringLiteral("Dispense"));
    return dispense;
  }

  // The lines of the Dispense command: from its own query lines on.
  QStringList DispenseLines() const {
    QStringList lines = WithoutPolls(ReceivedAfterInit());
    const qsizetype reset = lines.indexOf(QStringLiteral("SET_SPEED S 800"));
    if (reset >= 0)
      lines = lines.mid(0, reset);
    const qsizetype second = lines.indexOf(QStringLiteral("POS S"), 1);
    return second < 0 ? QStringList() : lines.mid(second);
  }

  std::shared_ptr<ICmd> aspirateCmd, dispenseCmd;
};

TEST_F(DispenseRun, AspirateThenDispenseAllBringsThePlungerBackToTheOrigin) {
  const auto entry = Prepare({});
  form->StartRun();
  EXPECT_EQ(host.Status.last(), "Run completed, ready");

  const QStringList sent = DispenseLines();
  ASSERT_GE(sent.size(), 5);
  EXPECT_EQ(sent.mid(0, 5), QStringList({"POS S", "POS X", "STATUS SLIDER", "POS Y", "POS Z"}));

  // Execute's own text from the same answers.
  CmdFields again;
  aspiratetest::AddQuery(again, "0", "0", "0", 50);
  const auto copy = dispensetest::AddEntry(again, kDispense);
  for (const char *axis : {"S", "X", "Y", "Z"}) {
    const QString key = QStringLiteral("HIDDEN:QueryPOS ") + QString::fromLatin1(axis);
    copy->Add(entry->Value(key), key);
  }
  const auto page = std::dynamic_pointer_cast<dispense::frmCmd>(dispenseCmd->Form());
  ASSERT_TRUE(page);
  const QStringList expected = dispense::Execute(again, kDispense, page->Lists()).split("\r\n", Qt::SkipEmptyParts);
  EXPECT_EQ(sent.mid(5), expected);

  // The plunger at the aspirate origin of the installed head.
  const liquidkit::Setup setup = liquidkit::LoadSetup(again, liquidkit::TipDepthBy::Caption);
  const auto origin =
      conv::StepRound(setup.Records.Head.SStartBase +
                      setup.Records.Head.SStartVolume * setup.Records.Head.VolumeFactor * setup.Records.AxisS.SignZ1);
  ASSERT_TRUE(origin);
  EXPECT_TRUE(expected.contains(QString("MOVE S %1").arg(*origin)));
  const QSettings state(sim.StatePath(), QSettings::IniFormat);
  EXPECT_EQ(state.value("Positions/S").toInt(), *origin);
}

TEST_F(DispenseRun, MoreThanTheTipsHoldStopsAtTheOperatorsQuestion) {
  Prepare({{"optDispenseAll", false}, {"optVolume", true}, {"txtVolume", 80.0}});
  testsupport::Dialogs().QueueMsgBoxResult(3); // Abort
  form->StartRun();

  ASSERT_FALSE(testsupport::Dialogs().Questions().isEmpty());
  const auto &question = testsupport::Dialogs().Questions().first();
  EXPECT_EQ(question.title, "Query fail");
  EXPECT_EQ(question.prompt, "Dispense 80ul\r\n\r\nThe volume to dispense (80ul) is more than the tips hold (50ul).");
  EXPECT_EQ(DispenseLines(), QStringList({"POS S", "POS X", "STATUS SLIDER", "POS Y", "POS Z"})) << "nothing moves";
}

} // namespace
