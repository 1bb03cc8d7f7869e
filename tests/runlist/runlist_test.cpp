// Building run lists from edited sequences, through command forms that
// behave like the plug-ins.
#include "flowcommands.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Builds small edited sequences, turns them into run lists and checks the keys, values and side
// effects that result. The table-driven tests compare whole key lists; the later ones look into
// single entries, the edited document or the calls that the command forms recorded. An edited key
// such as ASPIRATE.3 becomes ASPIRATE.3.2 on the run list, where the last number counts the
// numbered entries made so far; QUERY and GLOBALVALUE entries take no number. FlowCommands is
// created before the Sequence that is built from it, and its recordings are read after
// BuildRunList.
QString ParentKeysOf(CmdFields &doc, const QString &sourceKey) {
  // Two kinds of absence are kept apart: a document that never started a record gives "<no
  // record>", while a started record gives an empty text for a source key it does not hold.
  return doc.ParentKeys() ? doc.ParentKeys()->Item(sourceKey) : QStringLiteral("<no record>");
}

QString CurrentValue(const CmdFields &list, const QString &globalKey) {
  const auto record = list.Item(globalKey);
  // The placeholder makes a missing entry show up as a failed comparison instead of a null
  // dereference, and it cannot be mistaken for an entry whose value is empty.
  return record ? record->Value("HIDDEN:CurrentValue").toString() : QStringLiteral("<missing>");
}

// One row of the table: build edits a fresh sequence that holds only its roots, and expected is
// the complete key list of the run list, in order. An extra entry fails the row just as a missing
// one does.
struct KeysCase {
  const char *name;
  std::function<void(Sequence &)> build;
  QStringList expected;
};

class RunListKeys : public ::testing::TestWithParam<KeysCase> {};

TEST_P(RunListKeys, EntriesInCreationOrder) {
  FlowCommands commands;
  Sequence seq(commands);
  // The edits have to be finished before the build, because the run list is written from the
  // sequence as it stands at that moment.
  GetParam().build(seq);
  const auto run = seq.BuildRunList();
  EXPECT_EQ(KeysOf(*run), GetParam().expected);
}

// Edited keys: the roots are MAINSEQUENCE.1 and SUBROUTINESECTION.2, so the
// first command added is numbered 3.
const KeysCase kKeysCases[] = {
    {"RootsOnly", [](Sequence &) {}, {"MAINSEQUENCE.1.1", "QUERY"}},
    {"OrdinaryCommands",
     [](Sequence &s) {
       // ASPIRATE gets edited number 3 and DISPENSE 4. MAINSEQUENCE.1.1 has already used run
       // number 1, so the two entries end in 2 and 3; QUERY stands between them without using a
       // number.
       s.Add("ASPIRATE");
       s.Add("DISPENSE");
     },
     {"MAINSEQUENCE.1.1", "QUERY", "ASPIRATE.3.2", "DISPENSE.4.3"}},
    {"UnselectedCommandLeftOut",
     [](Sequence &s) {
       // The unselected command still uses up edited number 3, so DISPENSE is 4. It makes no entry
       // and takes no run number, which leaves 2 for DISPENSE.
       s.Add("ASPIRATE", "MAINSEQUENCE.1", false);
       s.Add("DISPENSE");
     },
     {"MAINSEQUENCE.1.1", "QUERY", "DISPENSE.4.2"}},
    {"GlobalValueKeepsItsKey",
     [](Sequence &s) {
       // The global value is keyed by its name and takes neither an edited nor a run number: the
       // command added after it is still ASPIRATE.3, and its entry still ends in 2.
       s.AddGlobal("Count", 0);
       s.Add("ASPIRATE");
     },
     {"MAINSEQUENCE.1.1", "QUERY", "GLOBALVALUE.Count", "ASPIRATE.3.2"}},
    {"LoopBodyOncePerPass",
     [](Sequence &s) {
       // The loop takes edited number 3 and makes no entry of its own. Its body is written once
       // per pass, so ASPIRATE.4 appears with run numbers 2, 3 and 4, and the unselected
       // DISPENSE.5 on none of them.
       const QString loop = s.AddLoop(3);
       s.Add("ASPIRATE", loop);
       s.Add("DISPENSE", loop, false);
     },
     {"MAINSEQUENCE.1.1", "QUERY", "ASPIRATE.4.2", "ASPIRATE.4.3", "ASPIRATE.4.4"}},
    {"LoopOfNoPasses",
     [](Sequence &s) {
       // The argument is evaluated first, so the loop is 3 and ASPIRATE inside it is 4. With a
       // count of zero the body is skipped without using a run number, and DISPENSE.5 gets 2.
       s.Add("ASPIRATE", s.AddLoop(0));
       s.Add("DISPENSE");
     },
     {"MAINSEQUENCE.1.1", "QUERY", "DISPENSE.5.2"}},
    {"NestedLoops",
     [](Sequence &s) {
       // The outer loop is 3, ASPIRATE 4, the inner loop 5 and DISPENSE 6. Each outer pass writes
       // ASPIRATE once and DISPENSE twice, so the first pass uses run numbers 2 to 4 and the
       // second 5 to 7.
       const QString outer = s.AddLoop(2);
       s.Add("ASPIRATE", outer);
       s.Add("DISPENSE", s.AddLoop(2, outer));
     },
     {"MAINSEQUENCE.1.1", "QUERY", "ASPIRATE.4.2", "DISPENSE.6.3", "DISPENSE.6.4", "ASPIRATE.4.5", "DISPENSE.6.6",
      "DISPENSE.6.7"}},
    {"CallWritesProcedureOutWhereCalled",
     [](Sequence &s) {
       // The procedure lies outside the Main Sequence, so its commands are written only where a
       // call stands. Both calls come after ASPIRATE.6, hence DISPENSE.4 follows twice, as 3 and
       // 4; the calls themselves leave no entry.
       const QString pump = s.AddProcedure("Pump");
       s.Add("DISPENSE", pump);
       s.Add("MOVE", pump, false);
       s.Add("ASPIRATE");
       s.AddCall(pump);
       s.AddCall(pump);
     },
     {"MAINSEQUENCE.1.1", "QUERY", "ASPIRATE.6.2", "DISPENSE.4.3", "DISPENSE.4.4"}},
    {"UnselectedProcedureStillCalled",
     [](Sequence &s) {
       const QString pump = s.AddProcedure("Pump");
       // Being unselected does not stop a procedure from being called: only the selection of the
       // commands in it and of the call matters here.
       s.doc.Item(pump)->Selected = false;
       s.Add("DISPENSE", pump);
       s.AddCall(pump);
     },
     {"MAINSEQUENCE.1.1", "QUERY", "DISPENSE.4.2"}},
    {"CallOfNothingIsReportedInItsPlace",
     [](Sequence &s) {
       // A call without a target keeps an entry of its own, unlike a call that is carried out. It
       // uses run number 2, so ASPIRATE.4 gets 3.
       s.Add("BRANCHTO");
       s.Add("ASPIRATE");
     },
     {"MAINSEQUENCE.1.1", "QUERY", "BRANCHTO.3.2", "ASPIRATE.4.3"}},
    {"ScriptKeyedByTemplate",
     [](Sequence &s) {
       // ASPIRATE is there to push the numbers apart: the script is edited number 4 but the third
       // numbered entry. The expected key ends in 3, which shows that the edited number is dropped
       // and the run number follows the template name directly.
       s.Add("ASPIRATE");
       s.Add("SCRIPTFILEEXECUTE");
     },
     {"MAINSEQUENCE.1.1", "QUERY", "ASPIRATE.3.2", "SCRIPTFILEEXECUTE.3"}},
    {"UnknownTemplateAddsNothing",
     [](Sequence &s) {
       // These commands are added straight to the document, past the numbering in Sequence, so
       // ASPIRATE still becomes 3. Neither a template that is not known nor a key without a dot
       // may make an entry or use a run number, even when selected.
       s.doc.Add(nullptr, "MAINSEQUENCE.1", "NOSUCHCMD.3")->Selected = true;
       s.doc.Add(nullptr, "MAINSEQUENCE.1", "NODOT")->Selected = true;
       s.Add("ASPIRATE");
     },
     {"MAINSEQUENCE.1.1", "QUERY", "ASPIRATE.3.2"}},
    {"AssignmentsAroundTheirCommand",
     [](Sequence &s) {
       s.AddGlobal("Count", 0);
       // The assignment that runs after is added first, so the order of adding cannot give the
       // expected result by chance. The two that run before keep their order among themselves, 5
       // then 6, and take run numbers 2 and 3; the command gets 4 and assignment 4 follows as 5.
       const QString aspirate = s.Add("ASPIRATE");                 // 3
       s.AddAssign(aspirate, {.global = "Count", .after = true});  // 4
       s.AddAssign(aspirate, {.global = "Count", .before = true}); // 5
       s.AddAssign(aspirate, {.global = "Count", .before = true}); // 6
     },
     {"MAINSEQUENCE.1.1", "QUERY", "GLOBALVALUE.Count", "GLOBALVALUEASSIGN.5.2", "GLOBALVALUEASSIGN.6.3",
      "ASPIRATE.3.4", "GLOBALVALUEASSIGN.4.5"}},
    {"AssignmentBothWaysAddedTwice",
     [](Sequence &s) {
       const QString aspirate = s.Add("ASPIRATE");
       // One edited assignment makes two entries here, told apart by their run numbers 2 and 4. No
       // global value named Count exists in this sequence, and the entries are made all the same.
       s.AddAssign(aspirate, {.global = "Count", .before = true, .after = true});
     },
     {"MAINSEQUENCE.1.1", "QUERY", "GLOBALVALUEASSIGN.4.2", "ASPIRATE.3.3", "GLOBALVALUEASSIGN.4.4"}},
    {"UnselectedAssignmentLeftOut",
     [](Sequence &s) {
       const QString aspirate = s.Add("ASPIRATE");
       s.AddAssign(aspirate, {.global = "Count", .before = true, .after = true, .selected = false});
     },
     {"MAINSEQUENCE.1.1", "QUERY", "ASPIRATE.3.2"}},
    {"AssignmentsRepeatWithTheirCommandInALoop",
     [](Sequence &s) {
       // The assignment belongs to the command and not to the loop, so it is repeated with it: run
       // numbers 2 and 3 are the first pass, 4 and 5 the second.
       const QString aspirate = s.Add("ASPIRATE", s.AddLoop(2));
       s.AddAssign(aspirate, {.global = "Count", .after = true});
     },
     {"MAINSEQUENCE.1.1", "QUERY", "ASPIRATE.4.2", "GLOBALVALUEASSIGN.5.3", "ASPIRATE.4.4", "GLOBALVALUEASSIGN.5.5"}},
    {"AssignmentsOfALoopOfNoPassesStillAdded",
     [](Sequence &s) {
       const QString loop = s.AddLoop(0);
       s.Add("ASPIRATE", loop);
       // This assignment hangs on the loop itself, so it is written once whatever the count is.
       // The loop is 3, the skipped ASPIRATE 4 and the assignment 5, which gets the first free run
       // number, 2.
       s.AddAssign(loop, {.global = "Count", .after = true});
     },
     {"MAINSEQUENCE.1.1", "QUERY", "GLOBALVALUEASSIGN.5.2"}},
};

// The row names become part of the test names, so they have to be unique and may hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Sequences, RunListKeys, ::testing::ValuesIn(kKeysCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(RunList, EntriesAreCopiesOfTheEditedCommands) {
  FlowCommands commands;
  Sequence seq(commands);
  const QString aspirate = seq.Add("ASPIRATE");
  const auto edited = seq.doc.Item(aspirate);
  edited->SetValue("txtVolume", 12.5);
  edited->Text = "Aspirate 12.5 ul";
  edited->Valid = true;
  const auto run = seq.BuildRunList();

  const auto entry = run->Item("ASPIRATE.3.2");
  ASSERT_TRUE(entry);
  // The entry drops the edited parent, MAINSEQUENCE.1: the run list is flat, and its order alone
  // carries the structure of the sequence.
  EXPECT_EQ(entry->ParentKey, QString());
  EXPECT_EQ(entry->Value("txtVolume").toDouble(), 12.5);
  EXPECT_EQ(entry->Text, "Aspirate 12.5 ul");
  EXPECT_TRUE(entry->Selected && entry->Valid);
  EXPECT_EQ(run->Item("QUERY")->Count(), 0);
}

TEST(RunList, AssignmentEntriesKnowTheirCommandsEntry) {
  FlowCommands commands;
  Sequence seq(commands);
  seq.AddGlobal("Count", 0);
  const QString aspirate = seq.Add("ASPIRATE");
  seq.AddAssign(aspirate, {.global = "Count", .before = true, .after = true});
  const QString loop = seq.AddLoop(0);
  seq.AddAssign(loop, {.global = "Count", .before = true});
  const auto run = seq.BuildRunList();

  // ASPIRATE is 3 and its assignment 4; the loop is 5 and its assignment 6. The loop has no passes
  // and makes no entry, which is what the last check needs.
  ASSERT_EQ(KeysOf(*run), QStringList({"MAINSEQUENCE.1.1", "QUERY", "GLOBALVALUE.Count", "GLOBALVALUEASSIGN.4.2",
                                       "ASPIRATE.3.3", "GLOBALVALUEASSIGN.4.4", "GLOBALVALUEASSIGN.6.5"}));
  const auto before = run->Item("GLOBALVALUEASSIGN.4.2");
  const auto after = run->Item("GLOBALVALUEASSIGN.4.4");
  // The entry made before the command already names ASPIRATE.3.3, although that key comes later in
  // the list. Code that changes how run numbers are handed out has to keep this forward reference
  // right.
  EXPECT_EQ(before->Value("txtParent").toString(), "ASPIRATE.3.3");
  // Both entries are copies of one edited assignment that is set to run before and after. This
  // flag is what tells the two copies apart.
  EXPECT_TRUE(before->Value("HIDDEN:PreAssign").toBool());
  EXPECT_EQ(after->Value("txtParent").toString(), "ASPIRATE.3.3");
  EXPECT_FALSE(after->Value("HIDDEN:PreAssign").toBool());
  // A command without an entry of its own leaves its assignments unparented.
  EXPECT_EQ(run->Item("GLOBALVALUEASSIGN.6.5")->Value("txtParent").toString(), QString());
}

TEST(RunList, AssignmentsAreEvaluatedWhileBuilding) {
  FlowCommands commands;
  Sequence seq(commands);
  seq.AddGlobal("Count", 10);
  const QString aspirate = seq.Add("ASPIRATE", seq.AddLoop(3)); // 4
  seq.AddAssign(aspirate, {.global = "Count", .before = true, .calculation = "+1"});
  seq.AddAssign(aspirate, {.global = "Count", .after = true, .calculation = "*2"});
  const auto run = seq.BuildRunList();

  // ((10+1)*2+1)*2 ... three passes: 22, 46, 94.
  EXPECT_EQ(CurrentValue(*run, "GLOBALVALUE.Count"), "94");
  // The result is carried back to the edited document too, so the build changes the document's
  // current value from 10 to 94.
  EXPECT_EQ(CurrentValue(seq.doc, "GLOBALVALUE.Count"), "94");
  // Each assignment ran once on the run list, with its own entry, in order.
  QStringList executedOnRunList;
  // Each recorded pair holds the list that the assignment ran on and the key it ran under. The
  // command itself takes run numbers 3, 6 and 9, which is why these are absent from the expected
  // keys.
  for (const auto &[list, key] : commands.assign->executed) {
    EXPECT_EQ(list, run.get());
    executedOnRunList.append(key);
  }
  EXPECT_EQ(executedOnRunList,
            QStringList({"GLOBALVALUEASSIGN.5.2", "GLOBALVALUEASSIGN.6.4", "GLOBALVALUEASSIGN.5.5",
                         "GLOBALVALUEASSIGN.6.7", "GLOBALVALUEASSIGN.5.8", "GLOBALVALUEASSIGN.6.10"}));
}

TEST(RunList, UnselectedAssignmentIsNotExecuted) {
  FlowCommands commands;
  Sequence seq(commands);
  seq.AddGlobal("Count", 1);
  const QString aspirate = seq.Add("ASPIRATE");
  seq.AddAssign(aspirate, {.global = "Count", .before = true, .after = true, .calculation = "+5", .selected = false});
  const auto run = seq.BuildRunList();
  // The assignment is set to run both before and after, so being unselected has to hold it back at
  // both places; a single +5 would show as 6.
  EXPECT_TRUE(commands.assign->executed.isEmpty());
  EXPECT_EQ(CurrentValue(seq.doc, "GLOBALVALUE.Count"), "1");
}

TEST(RunList, GlobalValueDeclaredLaterIsNotCopiedButAssignmentRuns) {
  FlowCommands commands;
  Sequence seq(commands);
  const QString aspirate = seq.Add("ASPIRATE");
  // The global value is added after the command, so it has no entry on the run list yet when the
  // assignment runs. The assignment is carried out but finds nothing to set: the document keeps 1,
  // and the entry made later starts from 1, not 6.
  seq.AddAssign(aspirate, {.global = "Late", .after = true, .calculation = "+5"});
  seq.AddGlobal("Late", 1);
  const auto run = seq.BuildRunList();
  EXPECT_EQ(commands.assign->executed.size(), 1);
  EXPECT_EQ(CurrentValue(seq.doc, "GLOBALVALUE.Late"), "1");
  EXPECT_EQ(CurrentValue(*run, "GLOBALVALUE.Late"), "1");
}

// A Repeat Loop whose count a linked assignment sets is expanded with that
// count; the edited sequence keeps its own count.
TEST(RunList, LinkedLoopCountIsUsedAndRestored) {
  struct Case {
    const char *name;
    QList<Sequence::Assignment> assignments;
    QVariant storedCount;
    int expectedPasses;
  };
  // This link sets neither before nor after, so it fills the loop's count from the global value
  // without changing that value.
  const Sequence::Assignment takeGlobal{.global = "Passes", .linkToField = true, .updateField = true, .fieldIndex = 2};
  const Sequence::Assignment addOne{.global = "Passes",
                                    .before = true,
                                    .linkToField = true,
                                    .updateField = true,
                                    .fieldIndex = 2,
                                    .calculation = "+1"};
  // The global value is 4 in each row. A single link gives 4 passes in place of the stored 2; with
  // addOne behind it the value is raised to 5 first, and the last link wins. The third row stores
  // a text as count, which has to come back as the same text.
  const Case cases[] = {
      {"one link", {takeGlobal}, QVariant::fromValue<qint16>(2), 4},
      {"two links in list order", {takeGlobal, addOne}, QVariant::fromValue<qint16>(2), 5},
      {"count that is no number kept as it was", {takeGlobal}, QString("many"), 4},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    FlowCommands commands;
    Sequence seq(commands);
    seq.AddGlobal("Passes", 4);
    const QString loop = seq.AddLoop(2);
    seq.doc.Item(loop)->SetValue("txtLoop", c.storedCount);
    seq.Add("ASPIRATE", loop);
    for (const auto &assignment : c.assignments)
      seq.AddAssign(loop, assignment);
    const auto run = seq.BuildRunList();

    int passes = 0;
    for (const QString &key : KeysOf(*run)) {
      // Links to the count are used up in working out the number of passes, so they must not turn
      // up as entries as well.
      EXPECT_FALSE(key.startsWith("GLOBALVALUEASSIGN")) << qPrintable(key);
      passes += key.startsWith("ASPIRATE.");
    }
    EXPECT_EQ(passes, c.expectedPasses);
    EXPECT_EQ(seq.doc.Item(loop)->Value("txtLoop"), c.storedCount);
    // Carried out on the edited sequence, never on the run list.
    for (const auto &executed : commands.assign->executed)
      EXPECT_EQ(executed.first, &seq.doc);
    // A loop that is expanded makes no entry, so the record of the build holds nothing for it. The
    // empty text also shows that the record itself was started, as "<no record>" would come back
    // otherwise.
    EXPECT_EQ(ParentKeysOf(seq.doc, loop), QString());
  }
}

TEST(RunList, AFixedLoopCountGivesThatManyPassesAndTheDocumentKeepsItsCount) {
  FlowCommands commands;
  Sequence seq(commands);
  seq.AddGlobal("Passes", 1);
  const QString loop = seq.AddLoop(3);
  seq.Add("ASPIRATE", loop);
  const QString assign =
      seq.AddAssign(loop, {.global = "Passes", .linkToField = true, .updateField = true, .fieldIndex = 2});
  // The two options are switched as a pair, so that the assignment takes the fixed text "5" and
  // not the current value 1. The loop's own 3 gives way to 5 for the build only.
  seq.doc.Item(assign)->SetValue("optValueCurrent", false);
  seq.doc.Item(assign)->SetValue("optValueFixed", true);
  seq.doc.Item(assign)->SetValue("txtValueFixed", "5");
  const auto run = seq.BuildRunList();

  int passes = 0;
  for (const QString &key : KeysOf(*run))
    passes += key.startsWith("ASPIRATE.");
  EXPECT_EQ(passes, 5);
  EXPECT_EQ(seq.doc.Item(loop)->Value("txtLoop").toInt(), 3);
  EXPECT_EQ(CurrentValue(seq.doc, "GLOBALVALUE.Passes"), "1") << "before off: the value itself is not set";
}

TEST(RunList, TheDocumentsCurrentValueFollowsTheRunListAfterEachAssignment) {
  FlowCommands commands;
  Sequence seq(commands);
  seq.AddGlobal("Count", 2);
  const QString aspirate = seq.Add("ASPIRATE");
  // The calculation names the global value itself: 2*5 gives 10 before ASPIRATE, and +1 after
  // DISPENSE gives 11. The second step needs the result of the first, so a value that is not
  // carried on would end at 3.
  seq.AddAssign(aspirate, {.global = "Count", .before = true, .calculation = "Count*5"});
  const QString dispense = seq.Add("DISPENSE");
  seq.AddAssign(dispense, {.global = "Count", .after = true, .calculation = "+1"});
  const auto run = seq.BuildRunList();
  EXPECT_EQ(run->Item("GLOBALVALUE.Count")->Value("HIDDEN:CurrentValue"), QVariant(11.0f));
  EXPECT_EQ(seq.doc.Item("GLOBALVALUE.Count")->Value("HIDDEN:CurrentValue"), QVariant(11.0f));
}

TEST(RunList, LoopCountLinkOnlyBeforeALoopsSecondField) {
  FlowCommands commands;
  Sequence seq(commands);
  seq.AddGlobal("Passes", 4);
  const QString loop = seq.AddLoop(2);
  seq.Add("ASPIRATE", loop);
  // Linked to the loop's title: an ordinary assignment.
  seq.AddAssign(loop, {.global = "Passes", .linkToField = true, .updateField = true, .fieldIndex = 1});
  const auto run = seq.BuildRunList();
  // The loop keeps its own count of 2, and the link is written as an entry ahead of the passes
  // although it sets neither before nor after.
  EXPECT_EQ(KeysOf(*run), QStringList({"MAINSEQUENCE.1.1", "QUERY", "GLOBALVALUE.Passes", "GLOBALVALUEASSIGN.5.2",
                                       "ASPIRATE.4.3", "ASPIRATE.4.4"}));
}

TEST(RunList, ParentKeysListEveryEntryMadeForACommand) {
  FlowCommands commands;
  Sequence seq(commands);
  seq.AddGlobal("Count", 0);
  const QString loop = seq.AddLoop(2);                          // 3
  const QString aspirate = seq.Add("ASPIRATE", loop);           // 4
  seq.AddAssign(aspirate, {.global = "Count", .before = true}); // 5
  seq.AddAssign(aspirate, {.global = "Count", .after = true});  // 6
  const QString global = seq.AddGlobal("Inner", 0, loop);
  seq.BuildRunList();

  EXPECT_EQ(ParentKeysOf(seq.doc, "MAINSEQUENCE.1"), "MAINSEQUENCE.1:|MAINSEQUENCE.1.1|");
  // The text is the source key, a colon and then each run key between bars of its own. Entries
  // made for the assignments are listed under their command, in the order they were made, so one
  // pass adds three keys.
  EXPECT_EQ(ParentKeysOf(seq.doc, aspirate), "ASPIRATE.4:|GLOBALVALUEASSIGN.5.2||ASPIRATE.4.3||GLOBALVALUEASSIGN.6.4|"
                                             "|GLOBALVALUEASSIGN.5.5||ASPIRATE.4.6||GLOBALVALUEASSIGN.6.7|");
  // The same run key on every pass is recorded once.
  EXPECT_EQ(ParentKeysOf(seq.doc, global), "GLOBALVALUE.Inner:|GLOBALVALUE.Inner|");
  // Flow-control commands make no entry and get no record.
  EXPECT_FALSE(seq.doc.ParentKeys()->Contains(loop));
  // A new build starts a new record.
  seq.BuildRunList();
  EXPECT_EQ(ParentKeysOf(seq.doc, "MAINSEQUENCE.1"), "MAINSEQUENCE.1:|MAINSEQUENCE.1.1|");
}

TEST(RunList, AddToParentKeysRecordsEachRunKeyOnce) {
  CmdFields doc;
  doc.AddToParentKeys("ASPIRATE.3", "ASPIRATE.3.1"); // no record yet: nothing
  EXPECT_EQ(doc.ParentKeys(), nullptr);

  doc.ResetParentKeys();
  for (const char *runKey : {"R1", "R2", "R1", "R2"})
    doc.AddToParentKeys("S", runKey);
  // The key "s" adds to the record of "S", and the text keeps the spelling that was used first.
  // For run keys R3 and r3 are two different keys.
  doc.AddToParentKeys("s", "R3"); // source keys ignore letter case
  doc.AddToParentKeys("S", "r3"); // run keys do not
  EXPECT_EQ(doc.ParentKeys()->Item("S"), "S:|R1||R2||R3||r3|");

  // A record written some other way is still read correctly.
  doc.ParentKeys()->Set("T", "T:|X1||X2|");
  doc.AddToParentKeys("T", "X2");
  doc.AddToParentKeys("T", "X3");
  EXPECT_EQ(doc.ParentKeys()->Item("T"), "T:|X1||X2||X3|");
  // The record of "S" is replaced from outside after R1 was added to it. R1 has to be added again
  // and R9 recognised as present, so nothing remembered about the earlier text may be relied on.
  doc.ParentKeys()->Set("S", "S:|R9|");
  doc.AddToParentKeys("S", "R1");
  doc.AddToParentKeys("S", "R9");
  EXPECT_EQ(doc.ParentKeys()->Item("S"), "S:|R9||R1|");
}

TEST(RunList, BuildsWithoutParentKeyRecord) {
  FlowCommands commands;
  Sequence seq(commands);
  seq.Add("ASPIRATE");
  CmdFields run;
  bool flag = false;
  // Calls the builder directly, without starting a record first. The Main Sequence goes first
  // because its entry brings QUERY with it; the flag is handed from call to call as the request to
  // reset indexes.
  seq.doc.AddToRunList(&commands.cmds, seq.doc, run, "MAINSEQUENCE.1", flag);
  seq.doc.AddToRunList(&commands.cmds, seq.doc, run, "ASPIRATE.3", flag);
  EXPECT_EQ(KeysOf(run), QStringList({"MAINSEQUENCE.1.1", "QUERY", "ASPIRATE.3.2"}));
  EXPECT_EQ(seq.doc.ParentKeys(), nullptr);
}

TEST(RunList, AssignmentKeyAddsNothingOfItsOwn) {
  FlowCommands commands;
  Sequence seq(commands);
  const QString aspirate = seq.Add("ASPIRATE");
  const QString assign = seq.AddAssign(aspirate, {.global = "Count", .before = true});
  CmdFields run;
  bool flag = false;
  // Assignments reach the run list only through the command they belong to. Handing the builder
  // the key of one has to do nothing, or it would be written twice.
  seq.doc.AddToRunList(&commands.cmds, seq.doc, run, assign, flag);
  EXPECT_EQ(run.Count(), 0);
}

TEST(RunList, NoDriverOrTemplatesAddsNothing) {
  FlowCommands commands;
  Sequence seq(commands);
  CmdFields run;
  bool flag = false;
  // Three drivers that can supply no command: none at all, one with an empty set of templates, and
  // a bare one. Each call has to leave the list empty, without even the QUERY entry.
  seq.doc.AddToRunList(nullptr, seq.doc, run, "MAINSEQUENCE.1", flag);
  RecordingDriver empty(std::make_shared<::CmdTemplates>());
  seq.doc.AddToRunList(&empty, seq.doc, run, "MAINSEQUENCE.1", flag);
  ICmds bare;
  seq.doc.AddToRunList(&bare, seq.doc, run, "MAINSEQUENCE.1", flag);
  EXPECT_EQ(run.Count(), 0);
}

TEST(RunList, ScriptRunsOnceWhileBuildingAfterItsAssignments) {
  FlowCommands commands;
  Sequence seq(commands);
  seq.AddGlobal("Count", 1);
  const QString script = seq.Add("SCRIPTFILEEXECUTE"); // 3
  seq.doc.Item(script)->SetValue("optRunOnce", true);
  // The lock is set on the edited command as if an earlier run had left it there. If the builder
  // copied it unchanged, the script would not run at all.
  seq.doc.Item(script)->SetValue("HIDDEN:RunOnceLocked", true);
  seq.AddAssign(script, {.global = "Count", .before = true, .calculation = "+1"});
  const auto run = seq.BuildRunList();

  const auto query = run->Item("QUERY");
  ASSERT_TRUE(query);
  EXPECT_EQ(query->Count(), 0); // the Main Sequence's record is left as it was
  ASSERT_EQ(commands.script->runs.size(), 1);
  EXPECT_EQ(commands.script->runs[0].first, "SCRIPTFILEEXECUTE.3");
  // Count starts at 1 and the assignment before the script adds 1, so the script has to see 2;
  // seeing 1 would mean it ran ahead of its assignment.
  EXPECT_EQ(commands.script->runs[0].second, "Count=2");
  // Unlocked by the builder, then locked by the run-once script.
  EXPECT_TRUE(run->Item("SCRIPTFILEEXECUTE.3")->Value("HIDDEN:RunOnceLocked").toBool());
}

TEST(RunList, ScriptMakesTheQueryRecordWhenMissing) {
  FlowCommands commands;
  Sequence seq(commands);
  const QString script = seq.Add("SCRIPTFILEEXECUTE");
  CmdFields run;
  bool flag = false;
  // The Main Sequence is left out on purpose, so no QUERY record exists when the script is
  // reached. The builder adds one with its five flags off, behind the script's own entry.
  seq.doc.AddToRunList(&commands.cmds, seq.doc, run, script, flag);

  EXPECT_EQ(KeysOf(run), QStringList({"SCRIPTFILEEXECUTE.1", "QUERY"}));
  const auto query = run.Item("QUERY");
  EXPECT_EQ(FieldKeysOf(*query), QStringList({"HIDDEN:CheckPostQuery", "HIDDEN:GetQuery", "HIDDEN:PostQuery",
                                              "HIDDEN:FailQuery", "HIDDEN:IgnoreQuery"}));
  for (const auto &field : *query) {
    EXPECT_EQ(field->Value.typeId(), QMetaType::Bool);
    EXPECT_FALSE(field->Value.toBool());
  }
  EXPECT_EQ(commands.script->runs.size(), 1);

  // A second script leaves the record alone, even one set for a query pass.
  query->SetValue("HIDDEN:GetQuery", true);
  seq.doc.AddToRunList(&commands.cmds, seq.doc, run, script, flag);
  EXPECT_EQ(query->Count(), 5);
  EXPECT_EQ(commands.script->runs.size(), 1); // the query pass ran nothing
  // The second script ends the query pass by clearing the flag, so a caller that wants another one
  // has to set it again.
  EXPECT_FALSE(query->Value("HIDDEN:GetQuery").toBool());
}

// Each pass of a loop makes an entry of its own, and each entry's run-once
// lock is its own: the script runs once per entry while building, and the
// run's main pass runs none of them again.
TEST(RunList, ScriptInALoopRunsOncePerEntry) {
  FlowCommands commands;
  ASSERT_TRUE(commands.Loaded()) << commands.missing.join(", ").toStdString();
  Sequence seq(commands);
  const QString loop = seq.AddLoop(3);
  const QString script = seq.Add("SCRIPTFILEEXECUTE", loop);
  seq.doc.Item(script)->SetValue("optRunOnce", true);
  seq.doc.Item(script)->SetValue("optRunDuring", false);
  const auto run = seq.BuildRunList();

  QStringList entries;
  for (const auto &[key, values] : commands.script->runs)
    entries.append(key);
  // The loop is 3 and the script 4, but the keys carry run numbers only: MAINSEQUENCE.1.1 has used
  // 1, and the three passes get 2, 3 and 4.
  EXPECT_EQ(entries, QStringList({"SCRIPTFILEEXECUTE.2", "SCRIPTFILEEXECUTE.3", "SCRIPTFILEEXECUTE.4"}));
  for (int i = 0; i < 3; ++i) {
    const auto entry = run->Item(entries.value(i));
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->Value("txtReturnValue"), QVariant(double(i + 1))) << "Tally counts on in the one engine";
    EXPECT_TRUE(entry->Value("HIDDEN:RunOnceLocked").toBool());
    // The run's main pass.
    commands.script->Execute(*run, entry->Key, false);
  }
  EXPECT_EQ(commands.script->runs.size(), 3);
}

// The reset request reaches the first pass of a loop only.
TEST(RunList, ResetFlagIsHandedThroughTheBuild) {
  struct Case {
    const char *name;
    bool loopResets;
    bool callerFlag;
    QList<int> loopIndexes;
    int afterLoopIndex;
  };
  const Case cases[] = {
      {"loop resets its first pass", true, false, {0, 1, 2}, 5},
      {"loop without reset", false, false, {5, 6, 7}, 5},
      // The loop sets the flag to its own option and clears it after each
      // pass, so a command after it in the same call is not reset either.
      {"caller's request overridden by the loop", false, true, {5, 6, 7}, 5},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    FlowCommands commands;
    Sequence seq(commands);
    // The group is 3, the loop 4, the first MOVE 5 and the second 6. Group and loop make no
    // entries, so the passes take run numbers 2 to 4 and the second MOVE is always 5, the number
    // looked up below.
    const QString group = seq.Add("SUBROUTINE", "MAINSEQUENCE.1"); // a plain group of commands
    const QString loop = seq.AddLoop(3, group, c.loopResets);
    const QString move = seq.Add("MOVE", loop);
    const QString later = seq.Add("MOVE", group);
    seq.doc.Item(move)->SetValue("CurrentIndex", QVariant::fromValue<qint16>(5));
    seq.doc.Item(later)->SetValue("CurrentIndex", QVariant::fromValue<qint16>(5));
    const auto run = seq.BuildRunList(c.callerFlag);

    QList<int> indexes;
    for (const auto &record : *run)
      if (record->Key.startsWith(move + u'.'))
        indexes.append(record->Value("CurrentIndex").toInt());
    // A reset puts the index to 0 for the first pass and the later passes count on from there,
    // giving 0, 1, 2. Without it they start at the stored 5 and give 5, 6, 7.
    EXPECT_EQ(indexes, c.loopIndexes);
    EXPECT_EQ(run->Item(later + ".5")->Value("CurrentIndex").toInt(), c.afterLoopIndex);
  }
}

TEST(RunList, CallerResetRequestReachesACommand) {
  FlowCommands commands;
  Sequence seq(commands);
  const QString move = seq.Add("MOVE");
  seq.doc.Item(move)->SetValue("CurrentIndex", QVariant::fromValue<qint16>(7));
  const auto run = seq.BuildRunList(true);
  // No loop stands in between to replace the caller's request, so the stored index 7 is put back
  // to 0.
  EXPECT_EQ(run->Item(move + ".2")->Value("CurrentIndex").toInt(), 0);
}

// A procedure that calls itself is written out once; the repeated call is
// refused and said so on the run list.
TEST(RunList, ProcedureCallingItselfIsRefused) {
  FlowCommands commands;
  Sequence seq(commands);
  const QString pump = seq.AddProcedure("Pump");   // 3
  seq.Add("DISPENSE", pump);                       // 4
  // Other does not exist yet when this call is added, so it first points at Pump and is redirected
  // below by setting its target. That closes the circle through a second procedure, which a check
  // for direct self-calls alone would not find.
  const QString inner = seq.AddCall(pump, pump);   // 5
  const QString other = seq.AddProcedure("Other"); // 6
  seq.AddCall(pump, other);                        // 7: Other calls Pump
  seq.doc.Item(inner)->SetValue("cboList", "/SUBROUTINESECTION.2/SUBROUTINE.6/TEXT.Procedure Other");
  seq.AddCall(pump); // 8
  seq.AddCall(pump); // 9
  const auto run = seq.BuildRunList();

  // Pump -> Other -> Pump (refused), for each of the two calls; the call in
  // Other that would repeat Pump is reported once, at its place.
  EXPECT_EQ(KeysOf(*run), QStringList({"MAINSEQUENCE.1.1", "QUERY", "DISPENSE.4.2", "BRANCHTO.7.3", "DISPENSE.4.4"}));
  // The text has one line for each of the two outer calls, although the refused call has only one
  // entry on the list.
  EXPECT_EQ(run->FileInfo().SequenceFailText(),
            "The procedure \"Pump\" calls itself; the repeated call was left out of the run list.\r\n"
            "The procedure \"Pump\" calls itself; the repeated call was left out of the run list.\r\n");
  const auto refused = run->Item("BRANCHTO.7.3");
  ASSERT_TRUE(refused);
  // Validation with auto-correct switched on must not clear the failure, since no change to a
  // field could make the call possible.
  EXPECT_FALSE(commands.FormOf("BRANCHTO")->ValidateFields(*refused, true));
  EXPECT_FALSE(refused->Valid) << "auto-correct cannot mend a call";
  EXPECT_EQ(refused->FailText,
            "The procedure \"Pump\" calls itself; the repeated call was left out of the run list.\r\n");
}

TEST(RunList, RunawayNestingIsCutOff) {
  FlowCommands commands;
  Sequence seq(commands);
  QString parent = "MAINSEQUENCE.1";
  for (int depth = 0; depth < 300; ++depth)
    parent = seq.AddLoop(1, parent);
  seq.Add("ASPIRATE", parent);
  const auto run = seq.BuildRunList();
  // The cut-off drops the innermost command and everything on the way to it, and the reason goes
  // into the file information, since no entry is there to carry it.
  EXPECT_EQ(KeysOf(*run), QStringList({"MAINSEQUENCE.1.1", "QUERY"}));
  EXPECT_TRUE(run->FileInfo().SequenceFailText().startsWith("Commands are nested too deeply at REPEATLOOP."));

  // A deep but reasonable sequence is written out in full.
  Sequence deep(commands);
  parent = "MAINSEQUENCE.1";
  for (int depth = 0; depth < 100; ++depth)
    parent = deep.AddLoop(1, parent);
  deep.Add("ASPIRATE", parent);
  const auto full = deep.BuildRunList();
  // The three entries are MAINSEQUENCE.1.1, QUERY and the one ASPIRATE. The nesting limit may
  // move, but it has to stay above 100 loops and below 300.
  EXPECT_EQ(full->Count(), 3);
  EXPECT_EQ(full->FileInfo().SequenceFailText(), QString());
}

} // namespace

namespace {

TEST(RunList, FlowCommandsAreTheRealPlugins) {
  FlowCommands commands;
  // The list of missing plug-ins is compared instead of a plain yes or no, so a failure names the
  // ones that did not load.
  EXPECT_EQ(commands.missing, QStringList());
}

TEST(RunList, LoopWhoseCountCannotBeReadIsReportedAndEnds) {
  FlowCommands commands;
  Sequence seq(commands);
  const QString loop = seq.AddLoop(2); // 3
  seq.Add("ASPIRATE", loop);           // 4
  // The same text is harmless when a link supplies the count. Here nothing replaces it, so the
  // loop gets an entry with the reason, its body is left out and the build goes on with DISPENSE.
  seq.doc.Item(loop)->SetValue("txtLoop", "many");
  seq.Add("DISPENSE"); // 5
  const auto run = seq.BuildRunList();
  EXPECT_EQ(KeysOf(*run), QStringList({"MAINSEQUENCE.1.1", "QUERY", "REPEATLOOP.3.2", "DISPENSE.5.3"}));
  const auto entry = run->Item("REPEATLOOP.3.2");
  ASSERT_TRUE(entry);
  EXPECT_FALSE(commands.FormOf("REPEATLOOP")->ValidateFields(*entry, true));
  EXPECT_FALSE(entry->Valid);
  EXPECT_EQ(entry->FailText, "The number of iterations of \"Group Commands\" cannot be read; its commands were left "
                             "out of the run list.\r\n");
}

} // namespace
