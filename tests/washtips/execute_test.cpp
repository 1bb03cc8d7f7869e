// The instrument text of a Wash Tips command, pass by pass, on the fixture
// instrument tests/fixtures/washtips/Wash.ini: the stage surface at Z 20000
// with the head over a wash-station plate 20 mm high (dispense height 17500,
// safe height 17000, dip 18500, gap 17700), the syringe ready at 140 and
// drawing 4 steps per uL; with the X axis the gap is 450 steps from the start
// and the touch 318; the trough's A1 well on stage 1 is at X 10100, Y 11900,
// its filling place at X 3100, Y 3900.

#include "cmdfields.h"
#include "fields.h"
#include "inihelper.h"
#include "testsupport.h"
#include "washentry.h"
#include "washtips/frmcmd.h"
#include "washtips/washrun.h"

#include <QDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

const QString kKey = QStringLiteral("WASHTIPS.2.1");
// The flags that steer a pass and the entry being run sit side by side in one list, each under its
// own key.
const QString kQuery = QStringLiteral("QUERY");

using Answers = std::function<QString(const QString &line)>;

// Stands in for the run plug-in. A test sets fields, then Begin makes the query pass and the main
// pass, and Loop alternates post-query and check passes until Execute drops the PostQuery flag.
// Commands come back as text; answers return through Store as fields of the entry. The run's
// progress sits in `state`, handed to each call, so the passes of one test must go in that order
// and share one fixture.
class WashTipsExecute : public ::testing::Test {
protected:
  void SetUp() override {
    // The fixture goes in under the file name that Ini writes to, so a test's changes land in this
    // copy and not in the fixture.
    testsupport::CopyFixture(QStringLiteral("washtips/Wash.ini"), QStringLiteral("Pellion.ini"));
    auto query = list.AddFields(nullptr, QString(), kQuery);
    for (const char *flag :
         {"HIDDEN:CheckPostQuery", "HIDDEN:GetQuery", "HIDDEN:PostQuery", "HIDDEN:FailQuery", "HIDDEN:IgnoreQuery"})
      query->Add(false, QString::fromLatin1(flag));
    query->Add(QVariant::fromValue(qint16(2)), "HIDDEN:Position"); // the wash station
    query->Add(QVariant::fromValue(qint16(0)), "HIDDEN:StageRiserType");
    query->Add(QVariant::fromValue(qint16(1)), "HIDDEN:PlateType");
    // A starting volume other than zero lets tests tell a wash that reset it (0) from one that was
    // refused before doing anything (still 7).
    query->Add(QVariant::fromValue(qint16(7)), "HIDDEN:Volume");
    entry = list.AddFields(nullptr, QString(), kKey);
    washtest::AddWashFields(*entry, 1);
  }

  // Can be called between passes: the test that breaks the configuration mid-wash relies on the
  // next call noticing the change.
  void Ini(const char *section, const char *key, const QString &value) {
    IniHelper().WriteValue(QString::fromLatin1(section), QString::fromLatin1(key),
                           QDir(testsupport::DataDir()).filePath(QStringLiteral("Pellion.ini")), value);
  }
  // With this set, the expected texts gain POS X and STATUS SLIDER in the query pass and MOVE X
  // lines afterwards; without it no X line is expected.
  void WithXAxis() { Ini("DeviceType", "Installed", QStringLiteral("2")); }
  void Field(const char *key, const QVariant &value) { entry->SetValue(QString::fromLatin1(key), value); }
  QVariant Flag(const char *name) const { return list.Item(kQuery)->Value(QString::fromLatin1(name)); }

  // One call with the run plug-in's flags for that pass.
  QString Call(bool getQuery, bool postQuery, bool check) {
    // All three flags are written on each call, so nothing carries over from the pass before. A
    // check pass therefore starts with PostQuery false, and Execute has to raise it again for the
    // loop to go on.
    const auto query = list.Item(kQuery);
    query->SetValue("HIDDEN:GetQuery", getQuery);
    query->SetValue("HIDDEN:PostQuery", postQuery);
    query->SetValue("HIDDEN:CheckPostQuery", check);
    // FailQuery is cleared for query and main passes alone. A failure raised during the loop thus
    // stays readable for the test after Loop returns.
    if (!postQuery && !check)
      query->SetValue("HIDDEN:FailQuery", false);
    return washtips::Execute(list, kKey, state);
  }
  QString QueryPass() { return Call(true, false, false); }
  // The main pass has no flag of its own; it is the call with all three down.
  QString MainPass() { return Call(false, false, false); }
  QString CheckPass() { return Call(false, false, true); }

  // Stores the answers to a text's lines in the entry, as the run plug-in
  // does: the part after the first "=", under "HIDDEN:Query" and the line.
  void Store(const QString &text, const Answers &answers) {
    for (const QString &line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
      QString reply = answers(line);
      // "WASH_STATION=OPEN" is stored as "OPEN", while a reply without "=" such as "OK" is stored
      // whole.
      if (const auto at = reply.indexOf(u'='); at >= 0)
        reply = reply.mid(at + 1);
      const QString key = QStringLiteral("HIDDEN:Query") + line;
      // An answer to a line asked before replaces the old value; Add is the fallback when the
      // entry has no such field yet.
      if (!entry->SetValue(key, reply))
        entry->Add(reply, key);
    }
  }

  // Query pass with the head at X 5000, Y 7000, then the main pass; the main
  // text is returned.
  QString Begin() {
    // The position given here is the start that later moves refer to: the gap lies at X 5000 + 450
    // = 5450 and Y 7000 + 450 = 7450.
    Store(QueryPass(), [](const QString &line) {
      return line == u"POS X" ? QStringLiteral("X=5000") : line == u"POS Y" ? QStringLiteral("Y=7000") : "OK";
    });
    return MainPass();
  }

  // The post-query loop as the run plug-in runs it: every post-query text
  // (the last one, which ends the loop, included), each answered by
  // `answers` and followed by its check pass, whose text must be empty.
  // With a `limit`, stops quietly after that many post-query passes.
  QStringList Loop(const Answers &answers, int limit = 0) {
    QStringList texts;
    // The cap of 100 passes keeps a wash that never ends from hanging the test. Reaching it is a
    // failure unless the caller asked for a limit.
    for (int i = 0; i < (limit > 0 ? limit : 100); ++i) {
      const QString text = Call(false, true, false);
      texts << text;
      // Execute lowers PostQuery itself in the pass that finishes the wash, and no answers or
      // check follow that pass.
      if (!Flag("HIDDEN:PostQuery").toBool())
        return texts;
      Store(text, answers);
      const QString check = CheckPass();
      // PostQuery still down after a check pass means the wash stopped there. The text is then a
      // message for the user, and the prefix sets it apart from commands in the expected lists.
      if (!Flag("HIDDEN:PostQuery").toBool()) {
        texts << QStringLiteral("<check> ") + check;
        return texts;
      }
      EXPECT_EQ(check, "");
    }
    if (limit == 0)
      ADD_FAILURE() << "the loop did not end";
    return texts;
  }

  // Answers that let a wash run through undisturbed: the station's sensor reads "OPEN" at each
  // check and anything else is acknowledged.
  static QString StationOpen(const QString &line) {
    return line == u"STATUS WASH_STATION" ? QStringLiteral("WASH_STATION=OPEN") : QStringLiteral("OK");
  }

  CmdFields list;
  // Points at the same fields that the list holds under kKey, so what a test or Store writes here
  // is what Execute reads.
  std::shared_ptr<Fields> entry;
  // Carries the wash from pass to pass; one test moves its cycle count forward by hand to reach
  // large numbers quickly.
  washtips::RunState state;
};

const QString kStationPumps = "SET_SPEED PUMP_1 2\r\nSET_DIR PUMP_1 REVERSE\r\nSTART PUMP_1\r\n"
                              "SET_SPEED PUMP_2 1\r\nSET_DIR PUMP_2 FORWARD\r\nSTART PUMP_2\r\n";

// The syringe goes from 140 to 340, which is 200 steps or 50 uL at 4 steps per uL. The station is
// checked before the cycle and once more before the finish, hence two STATUS lines for one cycle.
TEST_F(WashTipsExecute, A_StationChimneysOneCycle) {
  EXPECT_EQ(QueryPass(), "POS S\r\nPOS Y\r\nPOS Z\r\n");
  EXPECT_EQ(Flag("HIDDEN:GetQuery"), QVariant(true));
  // Here each answer is "0" instead of Begin's positions, and the expected texts have no X or Y
  // moves: washing at the chimneys leaves the head where it is.
  Store("POS S\r\nPOS Y\r\nPOS Z\r\n", [](const QString &) { return QStringLiteral("0"); });
  EXPECT_EQ(MainPass(), kStationPumps + "MOVE Z 17500\r\nMOVE S 140\r\n");
  EXPECT_EQ(Flag("HIDDEN:Volume").toInt(), 0);
  EXPECT_EQ(Loop(StationOpen), QStringList({
                                   "STATUS WASH_STATION",
                                   "MOVE Z 18500\r\nMOVE S 340\r\nMOVE Z 17500\r\nMOVE S 140\r\n",
                                   "STATUS WASH_STATION",
                                   "STOP PUMP_2\r\nSTOP PUMP_1\r\nMOVE Z 17500\r\nMOVE S 140\r\n",
                                   "",
                               }));
  EXPECT_EQ(Flag("HIDDEN:PostQuery"), QVariant(false));
  EXPECT_FALSE(entry->Item("HIDDEN:QuerySTATUS WASH_STATION")) << "each judged answer is removed";
}

// Follows the syringe through all options: the air gap draws 20 steps (140 to 160), the wash 200
// more (to 360), and the blow-out pushes 40 below the ready place (to 100) before returning to
// 140. The touch is at 5000 + 318 = 5318 and 7000 + 318 = 7318.
TEST_F(WashTipsExecute, B_GapWithXAxisPreAirGapBlowOutAndTipTouch) {
  WithXAxis();
  Field("cboDispenseLocation", QStringLiteral("Between wash chimneys"));
  Field("chkPreAirGap", true);
  Field("chkBlowOut", true);
  Field("chkTipTouch", true);
  EXPECT_EQ(QueryPass(), "POS S\r\nPOS X\r\nSTATUS SLIDER\r\nPOS Y\r\nPOS Z\r\n");
  EXPECT_EQ(Begin(), kStationPumps + "MOVE X 5450\r\nMOVE Y 7450\r\nMOVE Z 17700\r\nMOVE S 140\r\nMOVE Z 17500\r\n");
  // The order of moves matters here: Z rises to 17500 or 17000 before each sideways move between
  // chimneys and gap, and the pumps stop before the blow-out and the touch.
  EXPECT_EQ(Loop(StationOpen),
            QStringList({
                "STATUS WASH_STATION",
                "MOVE S 160\r\nMOVE Z 17500\r\nMOVE X 5000\r\nMOVE Y 7000\r\nMOVE Z 18500\r\nMOVE S 360\r\n"
                "MOVE Z 17500\r\nMOVE X 5450\r\nMOVE Y 7450\r\nMOVE Z 17700\r\nMOVE S 140\r\nMOVE Z 17500\r\n",
                "STATUS WASH_STATION",
                "MOVE Z 17000\r\nMOVE X 5000\r\nMOVE Y 7000\r\nSTOP PUMP_2\r\nSTOP PUMP_1\r\n"
                "MOVE Z 17500\r\nMOVE S 100\r\n"
                "MOVE Z 17000\r\nMOVE X 5450\r\nMOVE Y 7450\r\nMOVE Z 17700\r\nMOVE X 5318\r\nMOVE Y 7318\r\n"
                "MOVE Z 17000\r\nMOVE X 5000\r\nMOVE Y 7000\r\n"
                "MOVE Z 17500\r\nMOVE S 140\r\n",
                "",
            }));
}

// The reservoir reads empty ("CLOSED") at its first check and for the next
// `fillReads` polls after the refill started, then full ("OPEN").
Answers Reservoir(int fillReads) {
  // The count is shared through a pointer because std::function may copy the lambda, and the
  // copies must go on counting together.
  auto reads = std::make_shared<int>(0);
  return [reads, fillReads](const QString &line) {
    if (line == u"STATUS WASH_STATION")
      return QStringLiteral("WASH_STATION=OPEN");
    // Compares before counting up, so fillReads of 1 gives "CLOSED" twice and then "OPEN", while
    // -1 gives "OPEN" from the first read.
    if (line == u"STATUS RESERVOIR")
      return (*reads)++ <= fillReads ? QStringLiteral("RESERVOIR=CLOSED") : QStringLiteral("RESERVOIR=OPEN");
    return QStringLiteral("OK");
  };
}

// Draws from the A1 well at X 10100, Y 11900 and expels back at the starting place X 5000, Y 7000.
const QString kReservoirCycle = "MOVE X 10100\r\nMOVE Y 11900\r\nMOVE Z 19000\r\nMOVE S 340\r\nMOVE Z 17500\r\n"
                                "MOVE X 5000\r\nMOVE Y 7000\r\nMOVE S 140\r\n";
const QString kFillStart = "MOVE X 3100\r\nMOVE Y 3900\r\nSET_DIR PUMP_3 FORWARD\r\nSTART PUMP_3\r\n";
// The pump stops, runs backwards for the length of one STATUS ALL, then is set forward again, the
// direction the main pass gave it. A later refill finds it as the first did.
const QString kFillEnd = "STOP PUMP_3\r\nSET_DIR PUMP_3 REVERSE\r\nSTART PUMP_3\r\nSTATUS ALL\r\nSTOP PUMP_3\r\n"
                         "SET_DIR PUMP_3 FORWARD\r\n";

// Checks fall before cycles 1, 3 and 5. The first finds the reservoir empty and runs a whole
// refill; cycles 2 and 4 and the finish ask for the station alone.
TEST_F(WashTipsExecute, C_ReservoirFiveCyclesRefilledEveryTwo) {
  WithXAxis();
  Field("cboAspirateLocation", QStringLiteral("Reservoir"));
  Field("txtCycles", QStringLiteral("5"));
  // The reservoir's pump gets its speed and direction here but no START; it starts when a check
  // finds the reservoir empty.
  EXPECT_EQ(Begin(), "SET_SPEED PUMP_1 2\r\nSET_DIR PUMP_1 REVERSE\r\nSTART PUMP_1\r\n"
                     "SET_SPEED PUMP_3 3\r\nSET_DIR PUMP_3 FORWARD\r\nMOVE Z 17500\r\nMOVE S 140\r\n");
  const QString station = "STATUS WASH_STATION", reservoir = "STATUS RESERVOIR";
  // Empty at the first check, two polls while it fills; full at the checks
  // before cycles 3 and 5, which end the refill at once.
  EXPECT_EQ(Loop(Reservoir(1)), QStringList({
                                    station,
                                    reservoir,
                                    kFillStart,
                                    reservoir,
                                    reservoir,
                                    kFillEnd + kReservoirCycle,
                                    station,
                                    kReservoirCycle, // cycle 2
                                    station,
                                    reservoir,
                                    kFillEnd + kReservoirCycle, // cycle 3
                                    station,
                                    kReservoirCycle, // cycle 4
                                    station,
                                    reservoir,
                                    kFillEnd + kReservoirCycle, // cycle 5
                                    station,
                                    "STOP PUMP_3\r\nSTOP PUMP_1\r\nMOVE Z 17500\r\nMOVE S 140\r\n",
                                    "",
                                }));
}

// Two cycles give three reservoir checks, the last one just before the finish. Since the reservoir
// always reads full, no refill is started, yet the lines that end one still go out each time.
TEST_F(WashTipsExecute, D_AFillCountOfZeroChecksBeforeEveryCycleAndTheFinish) {
  Field("cboAspirateLocation", QStringLiteral("Reservoir"));
  Field("txtCycles", QStringLiteral("2"));
  Field("txtFillCycles", 0.0);
  Begin();
  const QStringList texts = Loop(Reservoir(-1)); // always full
  // Without an X axis the cycle has the same steps minus its MOVE X lines.
  const QString noX = "MOVE Y 11900\r\nMOVE Z 19000\r\nMOVE S 340\r\nMOVE Z 17500\r\nMOVE Y 7000\r\nMOVE S 140\r\n";
  EXPECT_EQ(texts, QStringList({"STATUS WASH_STATION", "STATUS RESERVOIR", kFillEnd + noX, "STATUS WASH_STATION",
                                "STATUS RESERVOIR", kFillEnd + noX, "STATUS WASH_STATION", "STATUS RESERVOIR",
                                kFillEnd + "STOP PUMP_3\r\nSTOP PUMP_1\r\nMOVE Z 17500\r\nMOVE S 140\r\n", ""}));
}

// The station is still checked once, and the pumps started by the main pass are still stopped.
TEST_F(WashTipsExecute, E_NoCyclesGoesStraightToTheFinish) {
  Field("txtCycles", QStringLiteral("0"));
  EXPECT_EQ(Begin(), kStationPumps + "MOVE Z 17500\r\nMOVE S 140\r\n");
  EXPECT_EQ(Loop(StationOpen),
            QStringList({"STATUS WASH_STATION", "STOP PUMP_2\r\nSTOP PUMP_1\r\nMOVE Z 17500\r\nMOVE S 140\r\n", ""}));
}

TEST_F(WashTipsExecute, F_ATrippedSensorStopsTheFillPumpAndAsks) {
  Field("txtCycles", QStringLiteral("3"));
  Begin();
  int checks = 0;
  const QStringList texts = Loop([&](const QString &line) {
    // The second check comes after one finished cycle, so the trip falls in the middle of a
    // three-cycle wash.
    if (line == u"STATUS WASH_STATION")
      return ++checks == 2 ? QStringLiteral("WASH_STATION=CLOSED") : QStringLiteral("WASH_STATION=OPEN");
    return QStringLiteral("OK");
  });
  // The stop goes out in a post-query pass of its own, and the message follows in the check pass
  // after it. PUMP_1 gets no stop command, nor is the syringe moved.
  EXPECT_EQ(texts, QStringList({"STATUS WASH_STATION", "MOVE Z 18500\r\nMOVE S 340\r\nMOVE Z 17500\r\nMOVE S 140\r\n",
                                "STATUS WASH_STATION", "STOP PUMP_2", "<check> Wash sensor has tripped"}));
  // FailQuery is what tells this end from a normal one, since PostQuery is down in both.
  EXPECT_EQ(Flag("HIDDEN:FailQuery"), QVariant(true));
  EXPECT_EQ(Flag("HIDDEN:PostQuery"), QVariant(false));

  // Default words: a configured lower-case word never matches the upper-case
  // answers, so every answer trips.
  Ini("Settings_WashTips", "SensorStatusEmpty", QStringLiteral("open"));
  Begin();
  EXPECT_EQ(Loop(StationOpen), QStringList({"STATUS WASH_STATION", "STOP PUMP_2", "<check> Wash sensor has tripped"}));
}

// The reservoir here stays "CLOSED" far beyond Loop's cap of 100 passes, so nothing but the time
// limit can end the refill. It ends on the answer to the start commands, before another STATUS
// RESERVOIR is sent.
TEST_F(WashTipsExecute, G_ARefillTimeLimitOfZeroEndsAtTheFirstAnswer) {
  Ini("PumpControl", "Item3", QStringLiteral("\"Reservoir fill\",NCFILL,3,0"));
  Field("cboAspirateLocation", QStringLiteral("Reservoir"));
  Begin();
  const QString noX = "MOVE Y 11900\r\nMOVE Z 19000\r\nMOVE S 340\r\nMOVE Z 17500\r\nMOVE Y 7000\r\nMOVE S 140\r\n";
  EXPECT_EQ(Loop(Reservoir(1000)),
            QStringList({"STATUS WASH_STATION", "STATUS RESERVOIR",
                         "MOVE Y 3900\r\nSET_DIR PUMP_3 FORWARD\r\nSTART PUMP_3\r\n", kFillEnd + noX,
                         "STATUS WASH_STATION", "STOP PUMP_3\r\nSTOP PUMP_1\r\nMOVE Z 17500\r\nMOVE S 140\r\n", ""}));
}

TEST_F(WashTipsExecute, H_WithoutAZStepSizeNothingIsSentAndTheRunAsks) {
  Ini("Device_Type1_Cage1", "Axis2", QStringLiteral("\"Z\",0,1,2000,1000,0,24000,22000,1,1,1,1,-1,1,0"));
  // The main pass returns the message in place of commands, so not even the pumps are started.
  EXPECT_EQ(Begin(), "Wash Tips cannot compute its positions: no Z step size");
  EXPECT_EQ(Flag("HIDDEN:FailQuery"), QVariant(true));
  EXPECT_EQ(Flag("HIDDEN:Volume").toInt(), 7) << "nothing was drawn or expelled";

  // Ignore: the run calls again with IgnoreQuery; nothing goes out and the
  // post-query pass ends the entry.
  list.Item(kQuery)->SetValue("HIDDEN:FailQuery", false);
  // The flag is raised for this one call and lowered again before the loop.
  list.Item(kQuery)->SetValue("HIDDEN:IgnoreQuery", true);
  EXPECT_EQ(MainPass(), "");
  EXPECT_EQ(Flag("HIDDEN:FailQuery"), QVariant(false));
  list.Item(kQuery)->SetValue("HIDDEN:IgnoreQuery", false);
  // A single empty text means the post-query pass ended the entry at once, without a station check
  // or any stop commands.
  EXPECT_EQ(Loop(StationOpen), QStringList({""}));
}

// One broken setting: the section, key and value to write, the aspirate location to choose, and
// the message expected back. The name becomes part of the test's name, so it must be unique and
// made of letters, digits or underscores.
struct MissingCase {
  const char *name, *section, *key, *value, *location, *message;
};

// Takes the whole fixture, including the passes, and adds one MissingCase as parameter.
class WashTipsMissing : public WashTipsExecute, public ::testing::WithParamInterface<MissingCase> {};

TEST_P(WashTipsMissing, WhatIsMissingIsNamedAndNothingIsSent) {
  const MissingCase &c = GetParam();
  Ini(c.section, c.key, QString::fromLatin1(c.value));
  // This case needs two positions rewritten but a row has room for one setting. The second is tied
  // to the row's name, so renaming the row would silently drop it.
  if (QString::fromLatin1(c.name) == u"NoLocation")
    Ini("Position_1", "Item3", QStringLiteral("STAGE3,\"Stage 3\",PLATE,1,1"));
  Field("cboAspirateLocation", QString::fromLatin1(c.location));
  // Comparing the entire text proves two things at once: the message is right, and no command goes
  // out with it.
  EXPECT_EQ(Begin(), c.message);
  EXPECT_EQ(Flag("HIDDEN:FailQuery"), QVariant(true));
}

// A new case needs just a row here. Where several values are missing, one message lists them all,
// as "reservoir well Y, fill Y" does.
INSTANTIATE_TEST_SUITE_P(
    Cases, WashTipsMissing,
    ::testing::Values(MissingCase{"NoEmptyPump", "PumpControl", "Item1", "\"Waste pump\",SPARE,1,30", "Wash Station",
                                  "Wash Tips cannot compute its positions: no pump of role EMPTY"},
                      MissingCase{"NoReservoirPump", "PumpControl", "Item3", "\"Reservoir fill\",SPARE,3,30",
                                  "Reservoir", "Wash Tips cannot compute its positions: no pump of role NCFILL"},
                      MissingCase{"NoYStep", "Device_Type1_Cage1", "Axis1",
                                  "\"Y\",0,1,1000,500,0,30000,30000,1,-1,1,-1,1,1,0", "Reservoir",
                                  "Wash Tips cannot compute its positions: reservoir well Y, fill Y"},
                      MissingCase{"PumpSpeedOutOfRange", "Settings_WashTips", "EmptyPumpSpeed", "40000", "Wash Station",
                                  "Wash Tips cannot compute its positions: the empty pump speed"},
                      MissingCase{"NoVessel", "PlateType", "Item2", "\"Other\",RESERVOIR,1,1,40", "Reservoir",
                                  "Wash Tips cannot compute its positions: no reservoir vessel type"},
                      MissingCase{"NoLocation", "Position_1", "Item2", "STAGE2,\"Stage 2\",PLATE,1,1", "Nowhere",
                                  "Wash Tips cannot compute its positions: the position \"Nowhere\" is not in the "
                                  "instrument configuration"},
                      // Another location is listed, but never stands in for the one named.
                      MissingCase{"UnlistedLocation", "Settings_WashTips", "DispenseHeightMM", "5", "Stage 9",
                                  "Wash Tips cannot compute its positions: the position \"Stage 9\" is not in the "
                                  "instrument configuration"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(WashTipsExecute, AConfigurationBrokenMidWashStopsFillingAndAsks) {
  Field("txtCycles", QStringLiteral("2"));
  Begin();
  int checks = 0;
  const QStringList texts = Loop([&](const QString &line) {
    // The count goes up for station checks alone, because && skips the increment for other lines.
    // The setting is broken while the second answer is being given, between a post-query pass and
    // its check pass.
    if (line == u"STATUS WASH_STATION" && ++checks == 2)
      Ini("Device_Type1_Cage1", "Axis2", QStringLiteral("\"Z\",0,1,2000,1000,0,24000,22000,1,1,1,1,-1,1,0"));
    // The sensor's answer stays good, so the stop that follows can come from the configuration
    // alone.
    return StationOpen(line);
  });
  // The ending has the same shape as a tripped sensor: PUMP_2 is stopped first, then the check
  // pass names the reason.
  EXPECT_EQ(texts, QStringList({"STATUS WASH_STATION", "MOVE Z 18500\r\nMOVE S 340\r\nMOVE Z 17500\r\nMOVE S 140\r\n",
                                "STATUS WASH_STATION", "STOP PUMP_2",
                                "<check> Wash Tips cannot compute its positions: no Z step size"}));
  EXPECT_EQ(Flag("HIDDEN:FailQuery"), QVariant(true));
}

TEST_F(WashTipsExecute, MendARetriedWashNeverJudgesAnAnswerFromBeforeTheRetry) {
  Field("cboAspirateLocation", QStringLiteral("Reservoir"));
  // Answers left by the attempt before the retry: a tripped station and a
  // full reservoir.
  entry->Add(QStringLiteral("CLOSED"), "HIDDEN:QuerySTATUS WASH_STATION");
  // The two leftovers would mislead in opposite ways: "CLOSED" would stop the wash at once, and
  // "OPEN" would skip the refill.
  entry->Add(QStringLiteral("OPEN"), "HIDDEN:QuerySTATUS RESERVOIR");
  // The old answers must be gone after the query and main passes, before the loop asks anything.
  Begin();
  EXPECT_FALSE(entry->Item("HIDDEN:QuerySTATUS WASH_STATION"));
  EXPECT_FALSE(entry->Item("HIDDEN:QuerySTATUS RESERVOIR"));
  // With 0 the reservoir reads "CLOSED" once, at the first check. A third text that starts the
  // refill therefore proves the new answer was used.
  const QStringList texts = Loop(Reservoir(0));
  ASSERT_GE(texts.size(), 3);
  EXPECT_EQ(texts.mid(0, 3), QStringList({"STATUS WASH_STATION", "STATUS RESERVOIR",
                                          "MOVE Y 3900\r\nSET_DIR PUMP_3 FORWARD\r\nSTART PUMP_3\r\n"}))
      << "asked again, and the reservoir read empty now is refilled";
}

TEST_F(WashTipsExecute, MendCycleCountsBeyondSixteenBitsEnd) {
  Field("txtCycles", QStringLiteral("40000"));
  Begin();
  // 32767 is the largest signed 16-bit number. Setting the count by hand spares the test tens of
  // thousands of cycles.
  state.CyclesDone = 32767;
  const QString cycle = "MOVE Z 18500\r\nMOVE S 340\r\nMOVE Z 17500\r\nMOVE S 140\r\n";
  // Four post-query passes are two checks and two cycles, taking the count to 32768 and then
  // 32769; a 16-bit count would have turned negative.
  EXPECT_EQ(Loop(StationOpen, 4), QStringList({"STATUS WASH_STATION", cycle, "STATUS WASH_STATION", cycle})) << "";
  EXPECT_EQ(state.CyclesDone, 32769);
  // One cycle short of the end: the next brings the count to 40000, which must equal the field's
  // value and lead to the finish.
  state.CyclesDone = 39999;
  const QStringList end = Loop(StationOpen);
  EXPECT_EQ(end.mid(end.size() - 2), QStringList({"STOP PUMP_2\r\nSTOP PUMP_1\r\nMOVE Z 17500\r\nMOVE S 140\r\n", ""}));
  EXPECT_EQ(state.CyclesDone, 40000);
}

// The form's Execute takes no run state, so the form has to remember it. Each step below gives the
// right text only if the step before was kept.
TEST_F(WashTipsExecute, TheFormKeepsTheRunStateBetweenCalls) {
  washtips::frmCmd form;
  form.Load();
  // Sets the same flags as the fixture's Call, but goes through the form.
  const auto run = [&](bool getQuery, bool postQuery, bool check) {
    const auto query = list.Item(kQuery);
    query->SetValue("HIDDEN:GetQuery", getQuery);
    query->SetValue("HIDDEN:PostQuery", postQuery);
    query->SetValue("HIDDEN:CheckPostQuery", check);
    return form.Execute(list, kKey);
  };
  EXPECT_EQ(run(true, false, false), "POS S\r\nPOS Y\r\nPOS Z\r\n");
  EXPECT_EQ(run(false, false, false), kStationPumps + "MOVE Z 17500\r\nMOVE S 140\r\n");
  EXPECT_EQ(run(false, true, false), "STATUS WASH_STATION");
  // Does by hand what Store would do with "WASH_STATION=OPEN"; the key is the query prefix
  // followed by the line that was sent.
  entry->Add(QStringLiteral("OPEN"), "HIDDEN:QuerySTATUS WASH_STATION");
  EXPECT_EQ(run(false, false, true), "");
  // The cycle's moves instead of a second STATUS line show that the form still knew the check had
  // been passed.
  EXPECT_EQ(run(false, true, false), "MOVE Z 18500\r\nMOVE S 340\r\nMOVE Z 17500\r\nMOVE S 140\r\n");
}

} // namespace
