// The operator at the simulated instrument: what it has done by the time
// the program checks, for the lines of the head and tip change and of the
// module change, and what it leaves alone.

#include "instrument.h"
#include "operator.h"
#include "statefile.h"

#include <gtest/gtest.h>

using pellionsim::Instrument;
using pellionsim::Operator;
using pellionsim::OperatorSettings;

namespace {

class OperatorTest : public ::testing::Test {
protected:
  // Each line as the simulator handles it; the replies of the last line.
  QStringList Send(const QStringList &lines) {
    QStringList reply;
    for (const QString &line : lines) {
      hands.BeforeAnswer(line, instrument);
      reply = instrument.Execute(line);
      hands.AfterAnswer(line, reply, instrument);
    }
    return reply;
  }
  QString Ask(const QString &query) { return Send({query}).value(0); }

  Instrument instrument{{}, [] { return qint64(0); }};
  Operator hands;
};

TEST_F(OperatorTest, HeadAndMagazineComeOutAndTheBenchHeadGoesIn) {
  const QStringList magazineRelease = {"MOVE Z -3200", "SET_SPEED S 4000", "MOVE S 1800", "SET_SPEED S 2000",
                                       "MOVE S 2400"};
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    const QString mounted = round == 0 ? "H96" : "H384";
    const QString fetched = round == 0 ? "H384" : "H96";
    EXPECT_EQ(Ask("RFID READ_PERSISTENT MODEL"), "MODEL=" + mounted);
    Send(magazineRelease);
    EXPECT_EQ(Ask("STATUS MAGAZINE"), "MAGAZINE=OPEN");
    Send({"MOVE Z 0", "STATUS MOTION", "MOVE S 1800", "MOVE S 1700"});
    EXPECT_EQ(Ask("STATUS PIPETTE"), "PIPETTE=OPEN");
    EXPECT_EQ(Ask("RFID READ_PERSISTENT MODEL"), "TAG_ID_FAILURE");
    Send({"MOVE S 0"});
    EXPECT_EQ(Ask("STATUS PIPETTE"), "PIPETTE=CLOSED");
    EXPECT_EQ(Ask("RFID READ_PERSISTENT MODEL"), "MODEL=" + fetched);
    Send({"MOVE S 2600"}); // the clamp closes: nothing to do
    EXPECT_EQ(Ask("STATUS MAGAZINE"), "MAGAZINE=OPEN");
    Send(magazineRelease);
    EXPECT_EQ(Ask("STATUS MAGAZINE"), "MAGAZINE=CLOSED");
    EXPECT_EQ(hands.Bench(), QStringList{mounted});
  }
}

TEST_F(OperatorTest, TheModuleIsExchangedBothWays) {
  // The preconditions: head and magazine off, the head onto the bench.
  Send({"STATUS MOTION", "REV", "STATUS MOTION"});
  EXPECT_EQ(Ask("STATUS PIPETTE"), "PIPETTE=OPEN");
  EXPECT_EQ(Ask("STATUS MAGAZINE"), "MAGAZINE=OPEN");
  EXPECT_EQ(hands.Bench(), (QStringList{"H384", "H96"}));
  for (const QString to : {"SD", "96/384"}) {
    SCOPED_TRACE(to.toStdString());
    Send({"HOME ALL", "STATUS MOTION", "STATUS_MECH"});
    EXPECT_EQ(Ask("STATUS 96_384"), "96_384=OPEN");
    EXPECT_EQ(Ask("STATUS SD"), "SD=OPEN");
    Send({"MOVE Z 4200"});
    EXPECT_EQ(Ask("STATUS CAGE"), "CAGE=DOWN");
    Send({"MOVE Z 3800", "MOVE Z 4200"});
    EXPECT_EQ(Ask("STATUS CAGE"), "CAGE=UP");
    EXPECT_EQ(Ask("STATUS_MECH"), to);
    EXPECT_EQ(Ask("STATUS 96_384"), "96_384=OPEN"); // not plugged in before the clamp
    Send({"MOVE Z 0"});
    EXPECT_EQ(Ask("STATUS 96_384"), to == "SD" ? "96_384=OPEN" : "96_384=CLOSED");
    EXPECT_EQ(Ask("STATUS SD"), to == "SD" ? "SD=CLOSED" : "SD=OPEN");
    EXPECT_EQ(Ask("STATUS PIPETTE"), "PIPETTE=OPEN");
  }
}

// Lines that only look alike ask nothing of the operator: the driver's
// discovery, the same positions on other axes, the bar height while a cable
// is plugged in.
TEST_F(OperatorTest, OtherLinesChangeNothing) {
  const QStringList lines = {"REV",         "STATUS_STAGE", "STATUS_MECH", "STATUS PIPETTE", "STATUS MAGAZINE",
                             "MOVE X 2400", "MOVE Z 1900",  "MOVE Y 0",    "MOVE Z 4200",    "MOVE Z 3800",
                             "HOME ALL",    "MOVE S 100",   "MOVE Z 0",    "STATUS CAGE"};
  Send(lines);
  EXPECT_EQ(Ask("STATUS PIPETTE"), "PIPETTE=CLOSED");
  EXPECT_EQ(Ask("STATUS MAGAZINE"), "MAGAZINE=CLOSED");
  EXPECT_EQ(Ask("STATUS CAGE"), "CAGE=UP");
  EXPECT_EQ(Ask("STATUS 96_384"), "96_384=CLOSED");
  EXPECT_EQ(Ask("RFID READ_PERSISTENT MODEL"), "MODEL=H96");
  EXPECT_EQ(hands.Bench(), QStringList{"H384"});
}

} // namespace

namespace {

// Where the teach tool touches: each place on its own module, every axis
// named exactly there (the Z plate first); one step off or another module
// is nothing. The state file names it under [Operator].
TEST_F(OperatorTest, TheTeachToolTouchesThePlateAndTheReferencePoints) {
  const struct {
    const char *mech;
    QStringList moves;
    const char *touching;
  } rows[] = {
      {"96/384", {"MOVE X 14000", "MOVE Y 3500", "MOVE Z -27400"}, "PLATE"},
      {"96/384", {"MOVE X 14000", "MOVE Y 3500", "MOVE Z -27380"}, ""},
      {"SD", {"MOVE X 14000", "MOVE Y 3500", "MOVE Z -27400"}, ""},
      {"SD", {"MOVE X 14000", "MOVE Y 3500", "MOVE Z -29000"}, "PLATE"},
      {"SD", {"MOVE X 2000", "MOVE Y 12500", "MOVE SD_X 1760", "MOVE SD_Y 8720"}, "STAGE2"},
      {"96/384", {"MOVE X 2000", "MOVE Y 12500", "MOVE SD_X 1760", "MOVE SD_Y 8720"}, ""},
      {"SD", {"MOVE X 2000", "MOVE Y 12500", "MOVE SD_X 1752", "MOVE SD_Y 8720"}, ""},
      {"SD", {"MOVE X 15000", "MOVE Y 12500", "MOVE SD_X 11680", "MOVE SD_Y 8240"}, "NEST8"},
      {"SD", {"MOVE X 15000", "MOVE Y 12500", "MOVE SD_X 11600", "MOVE SD_Y 8320"}, ""},
      {"SD", {"MOVE X 15000", "MOVE Y 12500", "MOVE SD_X 12240", "MOVE SD_Y 8240"}, "NEST12"},
      {"SD",
       {"MOVE X 15100", "MOVE Y 12600", "MOVE SD_X 12240", "MOVE SD_Y 8240"},
       "NEST12"}, // the stage is not looked at
      {"SD", {"MOVE SD_X 1840", "MOVE SD_Y 5760", "MOVE Z -29000"}, "PLATE"},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.moves.join(", ").toStdString() + " on " + row.mech);
    Instrument fresh{{}, [] { return qint64(0); }};
    QString ignored;
    fresh.Apply("mech", row.mech, &ignored);
    for (const QString &line : row.moves)
      fresh.Execute(line);
    EXPECT_EQ(hands.Touching(fresh.State()), row.touching);
    EXPECT_TRUE(pellionsim::StateText(fresh, &hands).endsWith(QString("[Operator]\nTOUCHING=") + row.touching + "\n"));
  }
  // Without an operator the state file has no such section.
  EXPECT_FALSE(pellionsim::StateText(instrument).contains("[Operator]"));
}

} // namespace
