// Whole washes through the run engine and the real driver against
// pellion-sim, whose wash station overflows while its fill pump runs and the
// empty pump does not drain it: the command starts the pumps in the right
// order, washes, refills the reservoir, and stops the fill pump and asks the
// operator when the sensor trips.

#include "runtesthelpers.h"

#include "cmdconnect.h"
#include "washentry.h"
#include "washtips/frmcmd.h"

#include <gmock/gmock.h>

namespace {

const QString kKey = QStringLiteral("WASHTIPS.2.1");

// With the run fixture's instrument (Z and S steps of 0.01 mm, all factors
// 1) and the stage at 200 mm below the mount less DeltaZ 12: the Z
// reference is 19988, the dispense height 5 mm above the station 20488, the
// dip 19988; the head is ready at S 140 and 50 uL draw to S 340. The trough
// on stage 1 is drawn from at Z 19988 + (40 + 30) / 0.01 = 26988.
class WashTipsRun : public RunTest {
protected:
  void SetUp() override {
    RunTest::SetUp();
    Set("Z_Calibration", "MountHeight", "300");
    Set("Z_Calibration", "StageHeightUpper", "100");
    Set("Position_1", "Item3", "TIPWASH,\"Wash Station\",WASH,1500,2500,0,0,0,0,0,0,0");
    Set("Position_1", "Item4", "RESERVOIR,\"Reservoir\",RESERVOIR,3000,4000,0,0,0,0,0,0,0");
    Set("HeadType", "Item1", "\"96 channel\",MICROTITER,1,300,10,96,4,0,0,0,0,0,100,0,0,0,96_CH,0,H96,0,0");
    Set("PlateType", "SBSA1Xmm", "14.38");
    Set("PlateType", "SBSA1Ymm", "11.24");
    Set("PlateType", "Item1",
        "\"Trough\",RESERVOIR,1,1,40,100,9,9,14.38,11.24,SQUARE,30,25,10,0,-1,-1,0,0,0,0,-1,-1,-1,-1,-1,-1,-1,5,0");
    Set("PumpControl", "ModuleInstalled", "1");
    Set("PumpControl", "Item1", "\"Waste pump\",EMPTY,1,30");
    Set("PumpControl", "Item2", "\"Wash fill\",WASHFILL,2,30");
    Set("PumpControl", "Item3", "\"Reservoir fill\",NCFILL,3,30");
  }

  std::shared_ptr<Fields> AddWash(const QString &location, int cycles) {
    const auto wash = CmdConnect<washtips::frmCmd, CmdPlugin::WashTips>::Create();
    driver->CmdTemplates()->Add(wash);
    auto entry = list->Add(nullptr, QString(), kKey);
    entry->Selected = true;
    entry->Text = QStringLiteral("Wash Tips ") + QString::number(cycles) + QStringLiteral(" Wash Cycles");
    washtest::AddWashFields(*entry, 2);
    entry->SetValue("txtCycles", QString::number(cycles));
    entry->SetValue("cboAspirateLocation", location);
    return entry;
  }

  // What the instrument received from the wash's first line on.
  QStringList Wash() const {
    const QStringList sent = WithoutPolls(ReceivedAfterInit());
    return sent.mid(std::max<qsizetype>(sent.indexOf(QStringLiteral("POS S")), 0));
  }

  QString SimState(const char *section, const char *key) const {
    return IniHelper().ReadValue(QString::fromLatin1(section), QString::fromLatin1(key), sim.StatePath(), "<missing>");
  }
};

// The queries and the main pass of a wash at the station into the chimneys.
const QStringList kStationStart = {"POS S",
                                   "POS X",
                                   "STATUS SLIDER",
                                   "POS Y",
                                   "POS Z",
                                   "SET_SPEED PUMP_1 2",
                                   "SET_DIR PUMP_1 REVERSE",
                                   "START PUMP_1",
                                   "SET_SPEED PUMP_2 1",
                                   "SET_DIR PUMP_2 FORWARD",
                                   "START PUMP_2",
                                   "MOVE Z 20488",
                                   "MOVE S 140"};
const QStringList kStationCycle = {"STATUS WASH_STATION", "MOVE Z 19988", "MOVE S 340", "MOVE Z 20488", "MOVE S 140"};

TEST_F(WashTipsRun, ThreeCyclesAtTheWashStation) {
  Start(QStringLiteral("set wash_overflow yes\n"));
  AddMainSequence();
  AddWash(QStringLiteral("Wash Station"), 3);
  form->StartRun();

  EXPECT_EQ(host.Status.last(), "Run completed, ready");
  EXPECT_TRUE(Prompts().isEmpty()) << qPrintable(Prompts().join(u'|'));
  QStringList expected = kStationStart;
  expected << kStationCycle << kStationCycle << kStationCycle;
  expected << "STATUS WASH_STATION"
           << "STOP PUMP_2"
           << "STOP PUMP_1"
           << "MOVE Z 20488"
           << "MOVE S 140";
  const QStringList sent = Wash();
  EXPECT_EQ(sent.mid(0, expected.size()), expected);
  // The wash leaves Z at the dispense height (the run's closing reset then
  // parks it) and the plunger at its ready position.
  EXPECT_EQ(sent.at(expected.size() - 2), "MOVE Z 20488");
  EXPECT_EQ(SimState("Positions", "S"), "140");
  EXPECT_FALSE(SimState("Pumps", "RUNNING").contains(u'1'));
  EXPECT_FALSE(SimState("Pumps", "RUNNING").contains(u'2'));
}

TEST_F(WashTipsRun, AReservoirWashRefillsOnce) {
  Start(QStringLiteral("set wash_overflow yes\nset reservoir CLOSED\nset reservoir_fill_reads 2\n"));
  AddMainSequence();
  AddWash(QStringLiteral("Reservoir"), 1);
  form->StartRun();

  EXPECT_EQ(host.Status.last(), "Run completed, ready");
  const QStringList sent = Wash();
  const QStringList refill = {"STATUS WASH_STATION", "STATUS RESERVOIR",       "MOVE X 3000",
                              "MOVE Y 4000",         "SET_DIR PUMP_3 FORWARD", "START PUMP_3"};
  const qsizetype at = sent.indexOf(QStringLiteral("MOVE X 3000"));
  ASSERT_GE(at, 2) << qPrintable(sent.join(u'|'));
  EXPECT_EQ(sent.mid(at - 2, refill.size()), refill);
  const QStringList fillEnd = {"STOP PUMP_3",  "SET_DIR PUMP_3 REVERSE",
                               "START PUMP_3", "STATUS ALL",
                               "STOP PUMP_3",  "SET_DIR PUMP_3 FORWARD",
                               "MOVE X 1000",  "MOVE Y 2000",
                               "MOVE Z 26988", "MOVE S 340",
                               "MOVE Z 20488"};
  const qsizetype end = sent.indexOf(QStringLiteral("SET_DIR PUMP_3 REVERSE"));
  ASSERT_GT(end, at);
  EXPECT_EQ(sent.mid(end - 1, fillEnd.size()), fillEnd);
  const QStringList polls = sent.mid(at + 4, end - 1 - (at + 4));
  EXPECT_GE(polls.size(), 2);
  EXPECT_EQ(polls.count(QStringLiteral("STATUS RESERVOIR")), polls.size()) << "only polls while it fills";
  EXPECT_EQ(sent.count(QStringLiteral("MOVE Y 4000")), 1) << "one refill";
  EXPECT_EQ(sent.count(QStringLiteral("SET_DIR PUMP_3 REVERSE")), 1);
  EXPECT_FALSE(SimState("Pumps", "RUNNING").contains(u'3'));
  EXPECT_EQ(SimState("Positions", "S"), "140");
}

TEST_F(WashTipsRun, ATrippedSensorStopsTheFillPumpAndAsks) {
  Start(QStringLiteral("set wash_overflow yes\non \"STATUS WASH_STATION\" #2 reply \"WASH_STATION=CLOSED\"\n"));
  AddMainSequence();
  const auto entry = AddWash(QStringLiteral("Wash Station"), 3);
  testsupport::Dialogs().QueueMsgBoxResult(3); // Abort
  form->StartRun();

  const QStringList sent = Wash();
  QStringList expected = kStationStart;
  expected << kStationCycle << "STATUS WASH_STATION"
           << "STOP PUMP_2";
  EXPECT_EQ(sent.mid(0, expected.size()), expected);
  ASSERT_EQ(testsupport::Dialogs().Questions().size(), 1);
  const auto &question = testsupport::Dialogs().Questions().first();
  EXPECT_EQ(question.title, "Query fail");
  EXPECT_EQ(question.prompt, entry->Text + "\r\n\r\nWash sensor has tripped");
  EXPECT_FALSE(sent.mid(expected.size()).contains(QStringLiteral("MOVE Z 19988"))) << "no further cycle";
}

} // namespace
