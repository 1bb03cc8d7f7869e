// A whole Mix through the run engine and the real driver against
// pellion-sim: the instrument receives the query lines, then exactly what
// Execute writes from the same answers, and the plunger ends where its last
// line sent it.

#include "../run/runtesthelpers.h"

#include "cmdconnect.h"
#include "componentfactory.h"
#include "icmd.h"
#include "icmdform.h"
#include "mix/frmcmd.h"
#include "mix/mix.h"
#include "mixtestsupport.h"

#include <QMap>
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

// A command that, when the run reaches it, notes where the simulated
// instrument's axes stand: the state right after the entry before it, before
// the end-of-run reset moves Z again.
class StateProbeForm final : public ICmdForm {
public:
  explicit StateProbeForm(QString statePath) : statePath_(std::move(statePath)) {}
  QString Execute(CmdFields &list, const QString &, bool) override {
    const auto query = list.Item(QStringLiteral("QUERY"));
    if (!query)
      return {};
    if (query->Value(QStringLiteral("HIDDEN:GetQuery")).toBool()) {
      const QSettings state(statePath_, QSettings::IniFormat);
      for (const char *axis : {"X", "Y", "Z", "S"})
        Positions.insert(QString::fromLatin1(axis), state.value(QStringLiteral("Positions/") + axis).toString());
      query->SetValue(QStringLiteral("HIDDEN:GetQuery"), false);
    } else if (query->Value(QStringLiteral("HIDDEN:PostQuery")).toBool()) {
      query->SetValue(QStringLiteral("HIDDEN:PostQuery"), false);
    }
    return {};
  }
  QMap<QString, QString> Positions;

private:
  QString statePath_;
};

class StateProbe final : public ICmd {
public:
  explicit StateProbe(const QString &statePath) : form_(std::make_shared<StateProbeForm>(statePath)) {}
  std::shared_ptr<ICmdForm> Form() override { return form_; }
  QString Key() const override { return QStringLiteral("PROBE"); }
  std::shared_ptr<StateProbeForm> form_;
};

// The worked example's instrument (tests/fixtures/mix/Pellion.ini, see
// mixtestsupport.h) over the run instrument, with "Plate 1" taught at X 5000,
// Y 7000 and the plate's A1 where the positions are taught for.
class MixAfterMoveRun : public RunTest {
protected:
  void SetUp() override {
    RunTest::SetUp();
    const IniHelper ini;
    const QString fixture = testsupport::Fixture(QStringLiteral("mix/Pellion.ini"));
    for (const char *name : {"Z_Calibration", "Device_Type1_Cage1", "HeadType", "VolumeCorrection_96_CH_200", "TipType",
                             "PlateType", "Settings_Mix"}) {
      const QString section = QString::fromLatin1(name);
      for (const QString &key : ini.SectionKeys(section, fixture))
        Set(section, key, ini.ReadValue(section, key, fixture, QString()));
    }
    // The head the run finds by the simulator's head tag.
    Set("HeadType", "Item1", "\"96 Channel Head\",MICROTITER,1,200,10,96,4,0,0,0,0,0,100,0,0,0,96_CH,0,H96,-1,0");
    Set("PlateType", "SBSA1Xmm", "14.38");
    Set("PlateType", "SBSA1Ymm", "11.24");
    Set("Position_1", "Item1", "P1,\"Plate 1\",PLATE,5000,7000,0,0,0,0,0,0,0,0,,0,0,1,0,0,0");
  }
};

} // namespace

TEST_F(MixAfterMoveRun, AMoveThenAMixSendTheWorkedExample) {
  Start(QStringLiteral("axis X pos 5000\naxis Y pos 7000\n"));
  const auto moveCmd = std::dynamic_pointer_cast<ICmd>(ComponentFactory::Create(QStringLiteral("OBPMove.Connect")));
  ASSERT_TRUE(moveCmd);
  driver->CmdTemplates()->Add(moveCmd);
  driver->CmdTemplates()->Add(CmdConnect<mix::frmCmd, CmdPlugin::Mix>::Create());
  const auto probe = std::make_shared<StateProbe>(sim.StatePath());
  driver->CmdTemplates()->Add(probe);

  AddMainSequence();
  AddCommand(QStringLiteral("MOVE.2.1"), {{"cboPosition", QStringLiteral("Plate 1")},
                                          {"chkStageRiser", false},
                                          {"cboVesselType", QStringLiteral("Round Plate")},
                                          {"cboHeadType", QStringLiteral("96 channels")},
                                          {"optByIncrement", true},
                                          {"SequenceList", QStringLiteral("A1,")},
                                          {"CurrentIndex", QVariant::fromValue(qint16(1))}});
  const auto mixEntry = mixtest::AddEntry(*list, kKey);
  mixEntry->Selected = true;
  mixEntry->Text = QStringLiteral("Mix 2 cycles with blowout");
  AddCommand(QStringLiteral("PROBE.2.3"));
  form->StartRun();
  EXPECT_EQ(host.Status.last(), "Run completed, ready");

  const QStringList sent = WithoutPolls(ReceivedAfterInit());
  const QStringList expected = {
      // The Move: up, stage locked, over well A1 of the plate, down to its travel height.
      "STATUS SLIDER", "MOVE Z 0", "MOVE Y 0", "HOME Y", "MOVE Y 7000", "MOVE X 5000", "MOVE Z 17560",
      // The Mix: its queries, then the worked example line for line.
      "POS S", "POS X", "STATUS SLIDER", "POS Y", "POS Z", "MOVE Z 19600", "MOVE S 345", "MOVE Z 19060", "MOVE S 140",
      "MOVE Z 19600", "MOVE S 345", "MOVE Z 19060", "MOVE S 140", "MOVE Z 18560", "MOVE S 100", "MOVE Z 18560",
      "MOVE X 4788", "MOVE Y 6788", "MOVE X 5000", "MOVE Y 7000", "MOVE Z 17560", "MOVE S 140"};
  ASSERT_GE(sent.size(), expected.size()) << qPrintable(sent.join(u'|'));
  EXPECT_EQ(sent.mid(0, expected.size()), expected) << qPrintable(sent.join(u'|'));
  // Then only the end-of-run reset, whose last line takes Z to the axis's reset position.
  EXPECT_EQ(sent.mid(expected.size()),
            QStringList({"SET_SPEED S 500", "SET_SPEED Z 1000", "SET_SPEED X 500", "SET_SPEED Y 500", "STOP PUMP_1",
                         "STOP PUMP_2", "STOP PUMP_3", "MOVE Z 0"}));

  // Where the Mix left the instrument, before that reset.
  EXPECT_EQ(probe->form_->Positions.value("S"), "140");
  EXPECT_EQ(probe->form_->Positions.value("Z"), "17560");
  EXPECT_EQ(probe->form_->Positions.value("X"), "5000");
  EXPECT_EQ(probe->form_->Positions.value("Y"), "7000");
  const QSettings end(sim.StatePath(), QSettings::IniFormat);
  EXPECT_EQ(end.value("Positions/S").toString(), "140");
  EXPECT_EQ(end.value("Positions/Z").toString(), "0");
}
