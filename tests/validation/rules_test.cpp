/*
 * Checks how rule definitions are read from the ini, how each command's assignments change running
 * values, and how its checks compare those values with limits and fill in the fail text. Most
 * tests write the settings, load the rules into a fresh SequenceRules, then pass entries to
 * RuleSet, RuleCheck or both; the part of an entry's key before the dot picks its [Settings_...]
 * section. The running values live in the SequenceRules and carry over from entry to entry, so the
 * order of the entries decides which of them fails.
 */
#include "validationdoubles.h"

#include "fields.h"
#include "testsupport.h"
#include "validation/sequencerules.h"

#include <gtest/gtest.h>

namespace {

// A limit is given in one of three ways: a plain number, "@Limit_01_MAX" for the last number of
// the Limit_01 line (5000), or "$TotalVolume" for the running value of another rule. In an
// assignment, "@txtVolume" is the entry's own field and the part before "?" is a condition.
const QByteArray kWorkedExample = "[Rules]\r\n"
                                  "Sequence_01=TotalVolume>@Limit_01_MAX,Total aspirated volume above the limit\r\n"
                                  "Sequence_02=DispensedVolume>$TotalVolume,More liquid dispensed than aspirated\r\n"
                                  "Sequence_03=LargeAspirates>3,More than three aspirates above 1000 uL\r\n"
                                  "Limit_01=TotalVolume,0,5000\r\n"
                                  "[Settings_ASPIRATE]\r\n"
                                  "Sequence_Rule_Set=TotalVolume+=@txtVolume,@txtVolume>1000?LargeAspirates+=1\r\n"
                                  "Sequence_Rule_Check=TotalVolume,LargeAspirates\r\n"
                                  "[Settings_DISPENSE]\r\n"
                                  "Sequence_Rule_Set=DispensedVolume+=@txtVolume\r\n"
                                  "Sequence_Rule_Check=DispensedVolume\r\n";

QString Ini() { return testsupport::DataDir() + "/Pellion.ini"; }

std::shared_ptr<Fields> Entry(const QString &key, const QVariant &volume) {
  auto entry = std::make_shared<Fields>();
  entry->Key = key;
  entry->Add(volume, "txtVolume");
  return entry;
}

// Applies assignments then checks to each entry, as the pass does; returns
// the fail text of each entry ("" when it passed).
QStringList Walk(SequenceRules &rules, const QList<std::shared_ptr<Fields>> &entries) {
  QStringList results;
  for (const auto &entry : entries) {
    // Assignments come first so that an entry's own volume counts in its own check: an aspirate of
    // 3500 after one of 2000 is judged at 5500, not at 2000.
    rules::RuleSet(*entry, rules, Ini());
    results.append(rules::RuleCheck(*entry, rules, Ini()) ? QString() : entry->FailText);
  }
  return results;
}

} // namespace

TEST(SequenceRules, WorkedExampleFailsTheDispenseAndTheSecondAspirate) {
  WriteSettings(kWorkedExample);
  SequenceRules rules;
  EXPECT_TRUE(rules::LoadRules(rules, Ini()).isEmpty());
  ASSERT_EQ(rules.Count(), 3);
  EXPECT_EQ(rules.Item("TotalVolume")->Value.toDouble(), 5000.0);
  // The lookup ignores case. The reference stays as text after loading, because the value it names
  // changes with each aspirate and can only be read at the time of a check.
  EXPECT_EQ(rules.Item("dispensedvolume")->Value.toString(), "$TotalVolume");
  EXPECT_EQ(rules.Item("LargeAspirates")->Operator, ">");

  // The first aspirate makes the total 2000 and passes. The dispense has 2500 against 2000 and
  // fails. The last aspirate brings the total to 5500, above 5000, and fails on that alone:
  // LargeAspirates is then 2, which is not above 3.
  const QStringList results =
      Walk(rules, {Entry("ASPIRATE.1", 2000.0), Entry("DISPENSE.2", 2500.0), Entry("ASPIRATE.3", 3500.0)});
  EXPECT_EQ(results, (QStringList{QString(), "More liquid dispensed than aspirated\r\n",
                                  "Total aspirated volume above the limit\r\n"}));
  EXPECT_EQ(rules.Item("TotalVolume")->CurrentValue.toDouble(), 5500.0);
  EXPECT_EQ(rules.Item("LargeAspirates")->CurrentValue.toDouble(), 2.0);
}

TEST(SequenceRules, SplitAtOperatorDropsBlanksAndPrefersCompoundOperators) {
  struct Case {
    QString text;
    QStringList parts; // empty: no operator
  };
  // ">=" contains both ">" and "=", so the longer operator has to win: "Count>=3" split at ">"
  // would leave "=3" as the limit, which is no number.
  const QList<Case> cases = {
      {"Total Volume > 5", {"TotalVolume", ">", "5"}},
      {"Count+=1", {"Count", "+=", "1"}},
      {"Count-=@txtVolume", {"Count", "-=", "@txtVolume"}},
      {"Count>=3", {"Count", ">=", "3"}},
      {"Count<=3", {"Count", "<=", "3"}},
      {"Count=0", {"Count", "=", "0"}},
      {"Count 3", {}},
      {"", {}},
  };
  for (const Case &c : cases) {
    const auto parts = rules::SplitAtOperator(c.text, rules::DefinitionOperators());
    if (c.parts.isEmpty()) {
      EXPECT_FALSE(parts) << c.text.toStdString();
    } else {
      ASSERT_TRUE(parts) << c.text.toStdString();
      EXPECT_EQ((QStringList{parts->at(0), parts->at(1), parts->at(2)}), c.parts) << c.text.toStdString();
    }
  }
}

TEST(SequenceRules, DefinitionsThatCannotBeReadAreReportedAndTheRestAreRead) {
  WriteSettings("[Rules]\r\n"
                "Sequence_01=Count>2,Too many\r\n"
                "Sequence_02=NoFailText>1\r\n"
                "Sequence_03=NoOperator 5,Text\r\n"
                "Sequence_04=Words>many,Text\r\n"
                "Sequence_05=Missing>@Limit_09_MAX,Text\r\n"
                "Sequence_06=Short>@Limit_02_MAX,Text\r\n"
                "Sequence_07=Low<@Limit_02_MIN,Below the minimum\r\n"
                "Sequence_08=AtLeast>=10,Ten or more\r\n"
                "Limit_02=Short,4\r\n");
  SequenceRules rules;
  const QStringList problems = rules::LoadRules(rules, Ini());
  // Sequence_01, 07 and 08 are sound; the other five each give one problem, in the order of their
  // numbers and headed by the name of their line.
  ASSERT_EQ(problems.size(), 5);
  EXPECT_TRUE(problems[0].startsWith("Sequence_02: ")) << problems[0].toStdString();
  EXPECT_TRUE(problems[1].startsWith("Sequence_03: ") && problems[1].contains("no operator"));
  EXPECT_TRUE(problems[2].startsWith("Sequence_04: ") && problems[2].contains("not a number"));
  EXPECT_TRUE(problems[3].startsWith("Sequence_05: ") && problems[3].contains("@Limit_09_MAX"));
  // Limit_02 holds only a minimum, "Short,4". Its MAX is therefore a problem here, while
  // Sequence_07 below takes 4 from the MIN of the same line.
  EXPECT_TRUE(problems[4].startsWith("Sequence_06: "));
  // A limit that is no number makes no rule, so it is never compared as 0.
  EXPECT_FALSE(rules.Item("Words"));
  EXPECT_FALSE(rules.Item("Missing"));
  ASSERT_TRUE(rules.Item("Low"));
  EXPECT_EQ(rules.Item("Low")->Value.toDouble(), 4.0);
  ASSERT_TRUE(rules.Item("AtLeast"));
  EXPECT_EQ(rules.Item("AtLeast")->Operator, ">=");
}

TEST(SequenceRules, ForwardReferenceResolvesToTheLaterDefinition) {
  WriteSettings("[Rules]\r\n"
                "Sequence_01=Dispensed>$Aspirated,More dispensed than aspirated\r\n"
                "Sequence_02=Aspirated>100,Aspirated above 100\r\n"
                "[Settings_ASPIRATE]\r\nSequence_Rule_Set=Aspirated+=@txtVolume\r\nSequence_Rule_Check=Aspirated\r\n"
                "[Settings_DISPENSE]\r\nSequence_Rule_Set=Dispensed+=@txtVolume\r\nSequence_Rule_Check=Dispensed\r\n");
  SequenceRules rules;
  EXPECT_TRUE(rules::LoadRules(rules, Ini()).isEmpty());
  // Sequence_01 refers to Aspirated before Sequence_02 defines it. Whatever the reference leaves
  // behind must not keep the later operator, limit and fail text out.
  const auto aspirated = rules.Item("Aspirated");
  ASSERT_TRUE(aspirated);
  EXPECT_EQ(aspirated->Operator, ">");
  EXPECT_EQ(aspirated->Value.toDouble(), 100.0);
  EXPECT_EQ(aspirated->FailText, "Aspirated above 100");
  // 80 dispensed against 50 aspirated fails the second entry; the third brings Aspirated to 110,
  // above its own limit of 100.
  EXPECT_EQ(Walk(rules, {Entry("ASPIRATE.1", 50.0), Entry("DISPENSE.2", 80.0), Entry("ASPIRATE.3", 60.0)}),
            (QStringList{QString(), "More dispensed than aspirated\r\n", "Aspirated above 100\r\n"}));
}

TEST(SequenceRules, GuardedAssignmentsFollowTheKindOfTheField) {
  struct Case {
    const char *item;
    QVariant field;  // value of txtField
    double expected; // Count after the assignment, starting from 0
  };
  // Numbers compare by value whatever their type (qint16, float, double), texts compare with case,
  // and a Boolean matches "True". The last two items change nothing and report nothing: "Count<5"
  // assigns nothing, and no rule is called Unknown.
  const QList<Case> cases = {
      {"@txtField<>0?Count+=1", 5.0, 1},
      {"@txtField<>0?Count+=1", 0.0, 0},
      {"@txtField>1000?Count+=1", QVariant::fromValue<qint16>(1001), 1},
      {"@txtField>=1000?Count+=1", 1000.0f, 1},
      {"@txtField<=10?Count+=1", 11.0, 0},
      {"@txtField=Water?Count+=1", QString("Water"), 1},
      {"@txtField=water?Count+=1", QString("Water"), 0},
      {"@txtField=True?Count+=1", true, 1},
      {"@txtField=True?Count+=1", false, 0},
      {"@txtField=@txtOther?Count+=1", 7.0, 1},
      {"Count=@txtField", 42.0, 42},
      {"Count-=2", 0.0, -2},
      {"Count<5", 0.0, 0},
      {"Unknown+=5", 0.0, 0},
  };
  for (const Case &c : cases) {
    // The rule is there only so that Count exists; its limit plays no part, as no check is run.
    WriteSettings(QByteArray("[Rules]\r\nSequence_01=Count>100000,Never\r\n[Settings_ASPIRATE]\r\nSequence_Rule_Set=") +
                  c.item + "\r\n");
    SequenceRules rules;
    rules::LoadRules(rules, Ini());
    Fields entry;
    entry.Key = "ASPIRATE.1";
    entry.Add(c.field, "txtField");
    entry.Add(7.0, "txtOther");
    EXPECT_TRUE(rules::RuleSet(entry, rules, Ini()).isEmpty()) << c.item;
    // Where the condition does not hold, Count has not been assigned and may hold no number yet,
    // so a missing number is read as 0.
    EXPECT_EQ(rules::NumberValue(rules.Item("Count")->CurrentValue).value_or(0), c.expected) << c.item;
  }
}

TEST(SequenceRules, AssignmentOfATextIsReportedAndChangesNothing) {
  WriteSettings("[Rules]\r\nSequence_01=Count>10,Too many\r\n"
                "[Settings_ASPIRATE]\r\nSequence_Rule_Set=Count+=@txtLiquid\r\n");
  SequenceRules rules;
  rules::LoadRules(rules, Ini());
  Fields entry;
  entry.Key = "ASPIRATE.1";
  entry.Add(QString("Water"), "txtLiquid");
  EXPECT_EQ(rules::RuleSet(entry, rules, Ini()).size(), 1);
  // Still invalid rather than 0: the failed assignment must not leave a trace that looks like a
  // counted value.
  EXPECT_FALSE(rules.Item("Count")->CurrentValue.isValid());
}

TEST(SequenceRules, ChecksUseTheirOperatorAndAnUnreachedValueCountsAsZero) {
  WriteSettings("[Rules]\r\n"
                "Sequence_01=Count<1,Nothing counted yet\r\n"
                "Sequence_02=Exact=0,Exactly zero\r\n"
                "Sequence_03=Total+=5,Never fails\r\n"
                "[Settings_MOVE]\r\nSequence_Rule_Check=Count, Exact ,Total,Nobody\r\n");
  SequenceRules rules;
  // Neither Count nor Exact has been assigned, so both are compared as 0: 0<1 and 0=0 hold, and
  // both fail. Total's "+=" is no comparison and cannot fail, Nobody has no rule and is passed
  // over, and the blanks around Exact are dropped.
  rules::LoadRules(rules, Ini());
  Fields entry;
  entry.Key = "MOVE.4";
  entry.FailText = "old text";
  EXPECT_FALSE(rules::RuleCheck(entry, rules, Ini()));
  // A failing check replaces the old text and lists the reasons in the order of
  // Sequence_Rule_Check.
  EXPECT_EQ(entry.FailText, "Nothing counted yet\r\nExactly zero\r\n");
  // The check leaves the zero it compared in the rule, as a 16-bit integer.
  EXPECT_EQ(rules.Item("Count")->CurrentValue.typeId(), QMetaType::Short);

  // There is no [Settings_ASPIRATE] here, so nothing is checked, and the text already on the entry
  // must survive.
  Fields passing;
  passing.Key = "ASPIRATE.5";
  passing.FailText = "kept";
  EXPECT_TRUE(rules::RuleCheck(passing, rules, Ini()));
  EXPECT_EQ(passing.FailText, "kept");
}

TEST(SequenceRules, NoRulesNoEffect) {
  // Definitions are read by number from Sequence_01 on, and the first gap ends the reading. With
  // 01 absent, 02 is not reached, and that is not reported as a problem.
  WriteSettings("[Rules]\r\nSequence_02=Count>1,Skipped\r\n");
  SequenceRules rules;
  EXPECT_TRUE(rules::LoadRules(rules, Ini()).isEmpty());
  EXPECT_EQ(rules.Count(), 0);
}
