// Whole runs of an Aspirate command through the run engine and the real
// driver against pellion-sim: what the instrument receives is what Execute
// wrote, the plunger ends at the last "MOVE S", an uncalibrated liquid stops
// at the operator's question, and a refused plunger target ends the run.

#include "../run/runtesthelpers.h"

#include "aspirate/aspirate.h"
#include "aspirate/frmcmd.h"
#include "aspiratetestsupport.h"
#include "cmdconnect.h"

#include <QSettings>

#include <algorithm>

#include <gmock/gmock.h>

using ::testing::ElementsAre;

namespace {

const QString kKey = QStringLiteral("ASPIRATE.2.1");

class AspirateRun : public RunTest {
protected:
  void SetUp() override {
    RunTest::SetUp();
    // The run instrument with what an aspiration needs: Z steps of 0.0625 mm
    // (the stage at (100 - 10 - 20 - 5) / 0.0625 - DeltaZ 12 = 1028), a head
    // of 10 steps per microlitre, a 300 uL tip 5 mm deep and Water (L = 1).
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

  // Starts the simulator and the driver with the Aspirate plug-in among its
  // templates, and makes the document: Main Sequence, then one Aspirate.
  std::shared_ptr<Fields> Prepare(const QString &scenario,
                                  std::initializer_list<std::pair<const char *, QVariant>> fields) {
    Start(scenario);
    aspirateCmd = CmdConnect<aspirate::frmCmd, CmdPlugin::Aspirate>::Create();
    driver->CmdTemplates()->Add(aspirateCmd);
    AddMainSequence();
    auto entry = aspiratetest::AddEntry(*list, kKey, fields);
    entry->Selected = true;
    entry->Text = QStringLiteral("Aspirate");
    return entry;
  }

  QStringList AspirateLines() const {
    QStringList lines = WithoutPolls(ReceivedAfterInit());
    const qsizetype reset = lines.indexOf(QStringLiteral("SET_SPEED S 800"));
    return reset < 0 ? lines : lines.mid(0, reset);
  }

  int Answer(const Fields &entry, const char *axis) {
    return entry.Value(QStringLiteral("HIDDEN:QueryPOS ") + QString::fromLatin1(axis)).toInt();
  }

  std::shared_ptr<ICmd> aspirateCmd;
};

TEST_F(AspirateRun, TheInstrumentReceivesWhatExecuteWrote) {
  const auto entry = Prepare(QStringLiteral("axis S pos 2000\n"),
                             {{"chkPreAirGap", true}, {"txtPreAirGap", 10.0}, {"txtVolume", 50.0}});
  form->StartRun();

  const int s = Answer(*entry, "S"), x = Answer(*entry, "X"), y = Answer(*entry, "Y");
  EXPECT_EQ(s, 2000);
  const QString firstS = QString("MOVE S %1").arg(s + 100), lastS = QString("MOVE S %1").arg(s + 600);
  EXPECT_THAT(AspirateLines(), ElementsAre("POS S", "POS X", "STATUS SLIDER", "POS Y", "POS Z", firstS, "MOVE Z 1028",
                                           lastS, QString("MOVE X %1").arg(x), QString("MOVE Y %1").arg(y)));
  ExpectEachAfterAPoll({firstS, "MOVE Z 1028", lastS});

  // Execute's own text from the same answers.
  CmdFields again;
  aspiratetest::AddQuery(again, "0", "0", "0", 0);
  const auto copy =
      aspiratetest::AddEntry(again, kKey, {{"chkPreAirGap", true}, {"txtPreAirGap", 10.0}, {"txtVolume", 50.0}});
  for (const char *axis : {"S", "X", "Y", "Z"}) {
    const QString key = QStringLiteral("HIDDEN:QueryPOS ") + QString::fromLatin1(axis);
    copy->Add(entry->Value(key), key);
  }
  const auto page = std::dynamic_pointer_cast<aspirate::frmCmd>(aspirateCmd->Form());
  ASSERT_TRUE(page);
  EXPECT_EQ(AspirateLines().mid(5), aspirate::Execute(again, kKey, page->Lists()).split("\r\n", Qt::SkipEmptyParts));
  EXPECT_EQ(host.Status.last(), "Run completed, ready");

  const QSettings state(sim.StatePath(), QSettings::IniFormat);
  EXPECT_EQ(state.value("Positions/S").toInt(), s + 600);
}

TEST_F(AspirateRun, AnUncalibratedLiquidStopsAtTheOperatorsQuestion) {
  Prepare(QString(), {{"cboLiquidType", "Milk"}});
  testsupport::Dialogs().QueueMsgBoxResult(3); // Abort
  form->StartRun();

  ASSERT_FALSE(testsupport::Dialogs().Questions().isEmpty());
  const auto &question = testsupport::Dialogs().Questions().first();
  EXPECT_EQ(question.title, "Query fail");
  EXPECT_EQ(question.prompt, "Aspirate 100ul\r\n\r\nLiquid type \"Milk\" has no volumetric calibration.");
  EXPECT_THAT(AspirateLines(), ElementsAre("POS S", "POS X", "STATUS SLIDER", "POS Y", "POS Z")) << "nothing moves";
}

TEST_F(AspirateRun, APlungerTargetBeyondTheSyringeIsRefusedAndTheRunEnds) {
  Prepare(QStringLiteral("axis S max 1000\n"), {{"chkPreAirGap", true}, {"txtPreAirGap", 10.0}, {"txtVolume", 200.0}});
  testsupport::Dialogs().QueueMsgBoxResult(1);
  form->StartRun();

  const QStringList sent = AspirateLines();
  ASSERT_FALSE(sent.isEmpty());
  EXPECT_EQ(sent.last(), "MOVE S 2100") << "nothing after the refused line: " << qPrintable(sent.join(u'|'));
  EXPECT_TRUE(sent.contains("MOVE S 100"));
  const QStringList prompts = Prompts();
  EXPECT_TRUE(std::any_of(prompts.begin(), prompts.end(), [](const QString &p) {
    return p.startsWith("Error: Command ignored (MOVE S 2100)");
  })) << qPrintable(prompts.join(u'|'));
  const QSettings state(sim.StatePath(), QSettings::IniFormat);
  EXPECT_EQ(state.value("Positions/S").toInt(), 100);
}

} // namespace
