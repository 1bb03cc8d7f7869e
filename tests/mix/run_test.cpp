// A whole Mix through the run engine and the real driver against
// pellion-sim: the instrument receives the query lines, then exactly what
// Execute writes from the same answers, and the plunger ends where its last
// line sent it.

#include "../run/runtesthelpers.h"

#include "cmdconnect.h"
#include "mix/frmcmd.h"
#include "mix/mix.h"
#include "mixtestsupport.h"

#include <QSettings>

#include <gmock/gmock.h>

namespace {

const QString kKey = QStringLiteral("MIX.2.1");

class MixRun : public RunTest {
protected:
  void SetUp() override {
    RunTest::SetUp();
    const QString axes = QStringLiteral("Device_Type1_Cage1");
    Set(axes, "Axis1", "X,0.01,100,5000,2000,-100000,100000,100000,1,-1,1,-1,1,1,0");
    Set(axes, "Axis2", "Y,0.01,100,5000,2500,-100000,100000,100000,1,-1,1,-1,1,1,0");
    Set(axes, "Axis3", "Z,0.01,100,5000,1500,-100000,100000,100000,1,1,1,1,-1,1,1200");
    Set(axes, "Axis4", "S,0.002,100,5000,800,-100000,100000,100000,1,1,1,1,1,-1,0");
    Set("TipType", "Item2", "\"Tip 300\",MICROTITER,5,300,0,0.8,0,0,0,0,0,0,-1,0,0,0,0,0,\"\",20");
  }
};

TEST_F(MixRun, TheInstrumentReceivesTheQueriesThenWhatExecuteWrote) {
  Start(QStringLiteral("axis X pos 5000\naxis Y pos 7000\n"));
  const auto mixCmd = CmdConnect<mix::frmCmd, CmdPlugin::Mix>::Create();
  driver->CmdTemplates()->Add(mixCmd);
  AddMainSequence();
  const auto entry = mixtest::AddEntry(*list, kKey);
  entry->Selected = true;
  entry->Text = QStringLiteral("Mix 2 cycles with blowout");
  form->StartRun();
  EXPECT_EQ(host.Status.last(), "Run completed, ready");

  QStringList sent = WithoutPolls(ReceivedAfterInit());
  ASSERT_GE(sent.size(), 5);
  EXPECT_EQ(sent.mid(0, 5), QStringList({"POS S", "POS X", "STATUS SLIDER", "POS Y", "POS Z"}));
  EXPECT_EQ(entry->Value("HIDDEN:QueryPOS X").toInt(), 5000);
  EXPECT_EQ(entry->Value("HIDDEN:QueryPOS Y").toInt(), 7000);

  CmdFields again;
  const auto query = mixtest::AddQuery(again, "0");
  query->SetValue("HIDDEN:Position", QVariant::fromValue(qint16(0)));
  query->SetValue("HIDDEN:StageRiserType", QVariant::fromValue(qint16(0)));
  const auto copy = mixtest::AddEntry(again, kKey);
  for (const char *axis : {"S", "X", "Y", "Z"}) {
    const QString key = QStringLiteral("HIDDEN:QueryPOS ") + QString::fromLatin1(axis);
    copy->Add(entry->Value(key), key);
  }
  const auto page = std::dynamic_pointer_cast<mix::frmCmd>(mixCmd->Form());
  ASSERT_TRUE(page);
  const QStringList expected = mix::Execute(again, kKey, page->Lists()).split("\r\n", Qt::SkipEmptyParts);
  ASSERT_EQ(expected.size(), 17) << qPrintable(expected.join(u'|'));
  EXPECT_EQ(sent.mid(5, 17), expected);

  const QSettings state(sim.StatePath(), QSettings::IniFormat);
  EXPECT_EQ(QStringLiteral("MOVE S ") + state.value("Positions/S").toString(), expected.last());
}

} // namespace
