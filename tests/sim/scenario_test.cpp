// Reading scenario files.

#include "scenario.h"

#include <testsupport.h>

#include <gtest/gtest.h>

using namespace pellionsim;

namespace {

// Feeds scenario text to ParseScenario and compares the settings and rules that come back. Bad
// text must give no scenario and a message that begins with the number of the line at fault.
// SplitWords and GlobMatch are also called directly, with small inputs that pin down quoting,
// comments and wildcards. The last test reads files through LoadScenario, so it needs the fixture
// folder. No simulator runs here, and each test builds its own input, so their order does not
// matter.
TEST(ScenarioTest, ReadsSettingsAxesCalibrationAndRules) {
  // The "\r\n" after "set mech SD" is deliberate: the carriage return must be dropped, or mech
  // would read "SD\r" and fail the comparison below.
  const QString text =
      QStringLiteral("# a serial-dilute instrument\n"
                     "set mech SD\r\n"
                     "set firmware \"2.1 beta\"   # trailing comment\n"
                     "set motion_time 250\n"
                     "set rfid_fast_read no\n"
                     "axis X absent\n"
                     "axis Z pos 120 speed 700 min 0 max 30000\n"
                     "calibration Delta_Z -12\n"
                     "\n"
                     "on \"REV\" #1 noack ackafter lostack\n"
                     "on \"MOVE Z *\" #2-3 pause door reads 2 state MOTION=PAUSED_COVER immediate delay 50\n"
                     "on STATUS* #4+ set door OPEN collision sd immediate\n"
                     "on \"STATUS PUMPS\" raw \"\\x7f\" noend reply \"PUMPS=OPEN\" \"second line\"\n");
  QString error;
  const auto scenario = ParseScenario(text, &error);
  ASSERT_TRUE(scenario) << qPrintable(error);

  const InstrumentSettings &s = scenario->settings;
  EXPECT_EQ(s.mech, "SD");
  EXPECT_EQ(s.firmware, "2.1 beta");
  EXPECT_EQ(s.motionTimeMs, 250);
  EXPECT_FALSE(s.rfidFastRead);
  EXPECT_FALSE(s.axes.value("X").installed);
  EXPECT_EQ(s.axes.value("Z").position, 120);
  EXPECT_EQ(s.axes.value("Z").speed, 700);
  EXPECT_EQ(s.axes.value("Z").maximum, 30000);
  // The name is written Delta_Z in the text but looked up as DELTA_Z, so the parser folds
  // calibration names to upper case. The value stays text.
  EXPECT_EQ(s.calibration.value("DELTA_Z"), "-12");

  // Fatal on a wrong count, because the at(0) to at(3) calls below need all four rules.
  ASSERT_EQ(scenario->rules.size(), 4);
  const Rule &first = scenario->rules.at(0);
  EXPECT_EQ(first.pattern, "REV");
  EXPECT_TRUE(first.actions.noAck);
  EXPECT_TRUE(first.actions.ackAfter);
  EXPECT_TRUE(first.actions.lostAck);
  EXPECT_TRUE(first.CoversOccurrence(1));
  EXPECT_FALSE(first.CoversOccurrence(2));
  // Comment and blank lines count too: the REV rule is the tenth line of the text, after the
  // opening comment, seven settings lines and one blank.
  EXPECT_EQ(first.line, 10);

  const Rule &pause = scenario->rules.at(1);
  // "#2-3" includes both ends, so occurrences 1 and 4 are the nearest ones outside it.
  EXPECT_FALSE(pause.CoversOccurrence(1));
  EXPECT_TRUE(pause.CoversOccurrence(3));
  EXPECT_FALSE(pause.CoversOccurrence(4));
  ASSERT_TRUE(pause.actions.pause);
  EXPECT_EQ(pause.actions.pause->kind, PauseKind::Door);
  EXPECT_EQ(pause.actions.pause->reads, 2);
  EXPECT_EQ(pause.actions.pause->state, "MOTION=PAUSED_COVER");
  EXPECT_TRUE(pause.actions.pause->immediate);
  // "reads", "state" and "immediate" belong to the pause before them, while "delay" ends the
  // pause's options and applies to the rule itself.
  EXPECT_EQ(pause.actions.delayMs, 50);

  const Rule &from4 = scenario->rules.at(2);
  EXPECT_FALSE(from4.CoversOccurrence(3));
  // "#4+" has no upper end; 1000 is just a number far past the start.
  EXPECT_TRUE(from4.CoversOccurrence(1000));
  EXPECT_EQ(from4.actions.sets.size(), 1);
  ASSERT_TRUE(from4.actions.collision);
  EXPECT_EQ(from4.actions.collision->kind, CollisionKind::SD);

  const Rule &custom = scenario->rules.at(3);
  EXPECT_EQ(custom.actions.raw, QByteArray("\x7f"));
  EXPECT_TRUE(custom.actions.noEnd);
  EXPECT_EQ(custom.actions.reply, QStringList({"PUMPS=OPEN", "second line"}));
}

TEST(ScenarioTest, ReportsTheLineOfAMistake) {
  const struct {
    const char *text;
    const char *expected;
  } cases[] = {
      {"set firmware\n", "line 1: 'set' takes a name and one value"},
      {"\nset colour red\n", "line 2: unknown setting 'colour'"},
      {"set motion_time soon\n", "line 1: motion_time takes a whole number"},
      {"set resend_time 0\n", "line 1: resend_time takes a whole number of at least 1"},
      {"axis W absent\n", "line 1: unknown axis 'W'"},
      {"axis Z pos\n", "line 1: 'pos' needs a number"},
      {"on REV\n", "line 1: 'on' takes a pattern and at least one action"},
      {"on REV #0 noack\n", "line 1: bad occurrence '#0'"},
      {"on REV #3-2 noack\n", "line 1: bad occurrence '#3-2'"},
      {"on REV #2\n", "line 1: rule without an action"},
      {"on REV explode\n", "line 1: unknown action 'explode'"},
      {"on REV delay\n", "line 1: 'delay' needs a value"},
      {"on REV delay -5\n", "line 1: 'delay' needs milliseconds"},
      {"on REV pause window\n", "line 1: unknown pause 'window'"},
      {"on REV collision x\n", "line 1: unknown collision 'x'"},
      {"on REV set colour red\n", "line 1: unknown setting 'colour'"},
      {"on \"REV noack\n", "line 1: unclosed double quote"},
      {"on \"REV\"noack\n", "line 1: a blank must follow a closing double quote"},
      {"on REV raw \"\\x4\"\n", "line 1: \\x needs two hexadecimal digits"},
      {"reboot now\n", "line 1: unknown keyword 'reboot'"},
  };
  // The error string is new for each case, so a message left by an earlier one cannot satisfy a
  // later check. Only the beginning is compared, which leaves the parser free to add detail after
  // it.
  for (const auto &c : cases) {
    QString error;
    EXPECT_FALSE(ParseScenario(QString::fromLatin1(c.text), &error)) << c.text;
    EXPECT_TRUE(error.startsWith(QString::fromLatin1(c.expected))) << c.text << " gave: " << qPrintable(error);
  }
}

TEST(ScenarioTest, SplitsWordsWithQuotesEscapesAndComments) {
  QString error;
  EXPECT_EQ(SplitWords(QStringLiteral("  on  \"MOVE Z *\" #2 reply \"a \\\"b\\\"\" \"\\x02\\\\\" # note"), &error),
            QStringList({"on", "MOVE Z *", "#2", "reply", "a \"b\"", QString(QChar(2)) + "\\"}));
  // An empty pair of quotes is a word of its own and not skipped, and a "#" in the middle of a
  // word is ordinary text.
  EXPECT_EQ(SplitWords(QStringLiteral("reply \"\" x#y"), &error), QStringList({"reply", "", "x#y"}));
  EXPECT_EQ(SplitWords(QStringLiteral("# only a comment"), &error), QStringList());
}

// Matching is case-sensitive and has to use up the whole text: "a*b*c" fails on "aXbYcZ" because
// of the Z left over. "*" may stand for nothing, "?" for exactly one character, and the blank in
// "MOVE Z *" keeps "MOVE ZZ 1" out.
TEST(ScenarioTest, GlobMatchesTheWholeText) {
  const struct {
    const char *pattern;
    const char *text;
    bool match;
  } cases[] = {
      {"REV", "REV", true},
      {"REV", "REV ", false},
      {"REV", "rev", false},
      {"MOVE Z *", "MOVE Z 100", true},
      {"MOVE Z *", "MOVE ZZ 1", false},
      {"*", "", true},
      {"*COLLISION*", "OB_Z_COLLISION ON", true},
      {"POS ?", "POS X", true},
      {"POS ?", "POS SD_X", false},
      {"STATUS*", "STATUS 96/384", true},
      {"a*b*c", "aXbYbZc", true},
      {"a*b*c", "aXbYcZ", false},
  };
  for (const auto &c : cases)
    EXPECT_EQ(GlobMatch(QString::fromLatin1(c.pattern), QString::fromLatin1(c.text)), c.match)
        << c.pattern << " / " << c.text;
}

TEST(ScenarioTest, EveryFixtureScenarioReads) {
  const QStringList names = {"microtiter.txt", "serial-dilute.txt", "door-pause.txt", "z-collision.txt"};
  for (const QString &name : names) {
    QString error;
    EXPECT_TRUE(LoadScenario(testsupport::Fixture(QStringLiteral("sim/") + name), &error))
        << qPrintable(name) << ": " << qPrintable(error);
  }
  QString error;
  EXPECT_FALSE(LoadScenario(testsupport::Fixture("sim/does-not-exist.txt"), &error));
  EXPECT_TRUE(error.contains("cannot read"));
}

} // namespace
