// The validation pass over fixture sequences: the rows it lists, the run list
// it builds on both of its paths, and when it may skip the checks.
#include "validationdoubles.h"

#include "cmdfields.h"
#include "testsupport.h"
#include "validation/frmvalidate.h"
#include "validation/validationpass.h"

#include <gtest/gtest.h>

namespace {

// A failure row reduced to values that can be compared as a whole. `file` stays empty for commands
// of the edited document and holds the full path for commands of a called file.
struct Row {
  QString text;
  QStringList reasons;
  QString key;
  QString file;
  bool operator==(const Row &) const = default;
};

// Google Test finds this by argument lookup and uses it to print rows in a failed comparison;
// without it the message would show raw bytes.
void PrintTo(const Row &row, std::ostream *os) {
  *os << "{" << row.text.toStdString() << " | " << row.reasons.join(" / ").toStdString() << " | "
      << row.key.toStdString() << " | " << row.file.toStdString() << "}";
}

QList<Row> RowsOf(const ValidationPass &pass) {
  QList<Row> rows;
  for (const FailRow &r : pass.Rows())
    rows.append({r.Text, r.Reasons, r.Key, r.File});
  return rows;
}

// Runs one ValidationPass over sequences built in memory. The `pass` object remembers its last
// pass, which is what allows a second ValidateFile to take the short path, so tests about that
// path call it repeatedly on the same object. Each test starts with a fresh one, and its first
// pass is therefore a full one.
class ValidationPassTest : public ::testing::Test {
protected:
  void SetUp() override { testsupport::CopyFixture("validation/Pellion.ini"); }

  QString AddAspirate(double volume, const QString &parent = "MAINSEQUENCE.1", const QString &text = {}) {
    const QString key = editor.seq.Add("ASPIRATE", parent);
    editor.seq.doc.Item(key)->SetValue("txtVolume", volume);
    // The text is set here because failure rows show it. A volume of 3500 gives "Aspirate 3500",
    // which tells commands apart in the expected rows.
    editor.seq.doc.Item(key)->Text = text.isEmpty() ? QStringLiteral("Aspirate %1").arg(volume) : text;
    return key;
  }
  QString AddDispense(double volume) {
    const QString key = editor.seq.Add("DISPENSE");
    editor.seq.doc.Item(key)->SetValue("txtVolume", volume);
    editor.seq.doc.Item(key)->Text = QStringLiteral("Dispense %1").arg(volume);
    return key;
  }
  // A procedure library "library.obs" with "Fill": an Aspirate of `volume`.
  void WriteLibrary(double volume) {
    Sequence library(cmds.flow);
    const QString procedure = library.AddProcedure("Fill"); // 3
    const QString aspirate = library.Add("ASPIRATE", procedure);
    library.doc.Item(aspirate)->SetValue("txtVolume", volume);
    library.doc.Item(aspirate)->Text = "Library aspirate";
    library.doc.FileInfo().Filename = "library.obs";
    library.doc.FileInfo().Path = testsupport::DataDir();
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_TRUE(library.doc.SaveFile(cmds.CmdTemplates().get())) << library.doc.LastError().toStdString();
  }

  CheckingCmds cmds;
  TestEditor editor{cmds};
  ValidationPass pass{&cmds};
};

TEST_F(ValidationPassTest, ValidSequenceIsMarkedValidWithAFreshRunList) {
  AddAspirate(100);
  AddDispense(50);
  ASSERT_TRUE(pass.ValidateFile(editor));
  EXPECT_TRUE(pass.Rows().isEmpty());
  EXPECT_FALSE(pass.ShortPathTaken());
  // 0 is the state of a valid file; the failing test below gets 1.
  EXPECT_EQ(editor.states, QList<qint16>{0});
  ASSERT_TRUE(editor.run);
  // Run-list keys are the document key plus a running number: ASPIRATE.3 becomes ASPIRATE.3.2.
  // QUERY takes no number, so the count goes from 1 straight to 2.
  EXPECT_EQ(KeysOf(*editor.run), QStringList({"MAINSEQUENCE.1.1", "QUERY", "ASPIRATE.3.2", "DISPENSE.4.3"}));
  // The Main Sequence is checked on the document and on its run-list copy.
  EXPECT_EQ(cmds.FormOf("MAINSEQUENCE").checks, 2);
}

TEST_F(ValidationPassTest, FailRowsOneRowPerCommandWithEveryReasonOnce) {
  const QString loop = editor.seq.AddLoop(2);                   // 3
  // The loop puts this command into the run list twice, yet it must give one row with each reason
  // once.
  const QString empty = AddAspirate(0, loop, "Empty aspirate"); // 4
  AddAspirate(2000);                                            // 5
  // 2000 has been aspirated by now, the empty one adding 0, so dispensing 2500 is more than there
  // is.
  const QString dispense = AddDispense(2500);                   // 6
  // Brings the aspirated total to 2000 + 3500 = 5500, over the limit. The row goes to the command
  // that crosses it and not to the earlier one.
  const QString last = AddAspirate(3500);                       // 7
  // A command whose plug-in is not installed, as the reader keeps it.
  const auto pump = editor.seq.doc.Add(nullptr, "MAINSEQUENCE.1", "PUMPCONTROL.8");
  pump->Selected = true;
  pump->Text = "Pump Control";
  pump->FailText = "The command \"PUMPCONTROL\" is not installed.";
  SetOrAddField(*editor.seq.doc.Item("MAINSEQUENCE.1"), "txtDescription", "bad");
  editor.seq.doc.Item("MAINSEQUENCE.1")->Text = "Main Sequence";

  EXPECT_FALSE(pass.ValidateFile(editor));
  EXPECT_EQ(RowsOf(pass), (QList<Row>{
                              {"Pump Control", {"The command \"PUMPCONTROL\" is not installed."}, "PUMPCONTROL.8", ""},
                              {"Main Sequence", {kMainFails}, "MAINSEQUENCE.1", ""},
                              {"Empty aspirate", {"Volume must be above 0", "Check the liquid class"}, empty, ""},
                              {"Dispense 2500", {"More liquid dispensed than aspirated"}, dispense, ""},
                              {"Aspirate 3500", {"Total aspirated volume above the limit"}, last, ""},
                          }));
  EXPECT_EQ(editor.states, QList<qint16>{1});
  // The reasons separated by "|" read one per line afterwards, also in the run list.
  EXPECT_EQ(editor.run->Item(empty + ".3")->FailText, "Volume must be above 0\r\nCheck the liquid class");
}

TEST_F(ValidationPassTest, ReasonsAreMergedByExactTextNotBySubstring) {
  // The second reason, "low", is contained in the first, "Volume too low". Merging by substring
  // would lose it, which is why the texts are chosen like this. Each rule tests a counter of its
  // own for an exact value, so each holds in one iteration only.
  WriteSettings("[Rules]\r\nSequence_01=First=1,Volume too low\r\nSequence_02=Second=2,low\r\n"
                "[Settings_ASPIRATE]\r\nSequence_Rule_Set=First+=1,Second+=1\r\nSequence_Rule_Check=First,Second\r\n");
  const QString loop = editor.seq.AddLoop(2);
  const QString aspirate = AddAspirate(10, loop);
  EXPECT_FALSE(pass.ValidateFile(editor));
  // Each holds in one pass of the two (the first aspirate counts 1, the
  // second 2), and says which.
  EXPECT_EQ(
      RowsOf(pass),
      (QList<Row>{{"Aspirate 10",
                   {"Volume too low (in pass 1 of 2 of the Repeat Loop)", "low (in pass 2 of 2 of the Repeat Loop)"},
                   aspirate,
                   ""}}));
}

TEST_F(ValidationPassTest, BrokenRuleLinesMakeARowOfTheirOwn) {
  // "lots" is not a number, so the first rule cannot be used. The second is well formed and 10
  // stays below 5000, which leaves the broken line as the only reason to fail.
  WriteSettings("[Rules]\r\nSequence_01=Count>lots,Too many\r\nSequence_02=Total>5000,Too much\r\n");
  AddAspirate(10);
  EXPECT_FALSE(pass.ValidateFile(editor));
  ASSERT_EQ(pass.Rows().size(), 1);
  EXPECT_EQ(pass.Rows()[0].Text, "Pellion.ini [Rules]");
  EXPECT_TRUE(pass.Rows()[0].Reasons.value(0).startsWith("Sequence_01: "));
}

TEST_F(ValidationPassTest, ProcedureCallingItselfFails) {
  const QString procedure = editor.seq.AddProcedure("Loop me");
  AddAspirate(10, procedure);
  // The procedure is given as both target and parent, so it holds a call to itself. Leaving that
  // call out is what lets the building of the run list come to an end.
  editor.seq.AddCall(procedure, procedure);
  // Called from outside itself, the procedure is reached and its inner call is noticed.
  editor.seq.AddCall(procedure);
  EXPECT_FALSE(pass.ValidateFile(editor));
  ASSERT_EQ(pass.Rows().size(), 1);
  EXPECT_EQ(pass.Rows()[0].Reasons,
            QStringList{"The procedure \"Loop me\" calls itself; the repeated call was left out of the run list."});
}

TEST_F(ValidationPassTest, CommandFromAnotherFileNamesThatFile) {
  // A volume of 0 makes the library's aspirate fail, while the one in this document, also
  // ASPIRATE.4, is fine. Looking the key up in the wrong document would show "Aspirate 10" in the
  // row.
  WriteLibrary(0);
  // A command of this document under the same key must not be taken for it.
  AddCallIntoFile(editor.seq, "library.obs", "Fill"); // 3
  AddAspirate(10);                                    // 4, as in the library
  EXPECT_FALSE(pass.ValidateFile(editor)) << KeysOf(*editor.run).join(",").toStdString();
  const QString library = testsupport::DataDir() + "/library.obs";
  EXPECT_EQ(RowsOf(pass), (QList<Row>{{"Library aspirate (library.obs)",
                                       {"Volume must be above 0", "Check the liquid class"},
                                       "ASPIRATE.4",
                                       library}}));
}

TEST_F(ValidationPassTest, ShortPathOnlyWhileNothingChangedAndBothPathsBuildTheSameRunList) {
  WriteLibrary(10);
  AddCallIntoFile(editor.seq, "library.obs", "Fill");
  const QString move = editor.seq.Add("MOVE");
  ASSERT_TRUE(pass.ValidateFile(editor));
  ASSERT_FALSE(pass.ShortPathTaken());
  const QStringList fullKeys = KeysOf(*editor.run);
  const QString fullListing = frmValidate::DebugListing(*editor.run);

  // Nothing changed since the full pass, so the checks are skipped, but a run list is still built
  // and has to match the first one in keys and content.
  ASSERT_TRUE(pass.ValidateFile(editor));
  EXPECT_TRUE(pass.ShortPathTaken());
  EXPECT_EQ(KeysOf(*editor.run), fullKeys);
  EXPECT_EQ(frmValidate::DebugListing(*editor.run), fullListing);
  EXPECT_EQ(editor.seq.doc.Item(move)->Value("CurrentIndex").toInt(), 1);
  // A run's counters say nothing about the sequence.
  for (const QString counter : {"CurrentRow", "CurrentCol", "txtCurrentIndex"}) {
    ASSERT_NE(editor.seq.doc.Item(move)->Add(QVariant::fromValue<qint16>(3), counter), nullptr);
    ASSERT_TRUE(pass.ValidateFile(editor));
    EXPECT_TRUE(pass.ShortPathTaken()) << counter.toStdString();
    // Removed again so that each counter is tried alone and the next Add finds no field of that
    // name.
    editor.seq.doc.Item(move)->Remove(counter);
  }

  // Each of these makes the next pass a full one.
  const QList<std::pair<const char *, std::function<void()>>> changes = {
      {"Pellion.ini", [] { WriteSettings("[Rules]\r\nSequence_01=Total>1,Too much\r\n"); }},
      {"called file", [&] { WriteLibrary(20); }},
      {"document", [&] { editor.seq.doc.Item(move)->SetValue("txtWells", "B2"); }},
      // Texts longer than the blocks the document is digested in, changed
      // only in their last character.
      {"long caption", [&] { editor.seq.doc.Item(move)->Text = QString(40000, u'a') + u'1'; }},
      {"end of a long caption", [&] { editor.seq.doc.Item(move)->Text = QString(40000, u'a') + u'2'; }},
  };
  // The changes add up and their order matters: the last one differs from the one before in a
  // single final character, "1" against "2", so the pass must have seen the earlier text first.
  for (const auto &[what, change] : changes) {
    change();
    pass.ValidateFile(editor);
    EXPECT_FALSE(pass.ShortPathTaken()) << what;
    pass.ValidateFile(editor);
    // Only a valid result may be reused. Where a change leaves the file invalid, the second pass
    // is a full one again even though nothing changed in between.
    EXPECT_EQ(pass.ShortPathTaken(), editor.fileValid) << what;
  }
}

// A pass lets go of the last pass's run list a part at a time as it builds
// the next. A list still held elsewhere (the run window's) stays whole and
// found by key, on either path, and the next list is the same either way.
TEST_F(ValidationPassTest, TheLastRunListStaysWholeWhileHeldElsewhere) {
  QStringList aspirates;
  // Forty entries with volumes from 10 to 49, enough for a list that is released in parts to show
  // gaps if it were not left alone.
  for (int i = 0; i < 40; ++i)
    aspirates.append(AddAspirate(10 + i));
  ASSERT_TRUE(pass.ValidateFile(editor));
  const QStringList keys = KeysOf(*editor.run);
  const QString listing = frmValidate::DebugListing(*editor.run);
  for (const bool shortPath : {true, false}) {
    SCOPED_TRACE(shortPath ? "short path" : "full pass");
    // The first round changes nothing and gets the short path; the second edits a text, which
    // forces the full pass.
    if (!shortPath)
      editor.seq.doc.Item(aspirates.first())->Text = QStringLiteral("Aspirate again");
    // A second owner besides the editor, in the place of the run window.
    const auto held = editor.run;
    ASSERT_TRUE(pass.ValidateFile(editor));
    EXPECT_EQ(pass.ShortPathTaken(), shortPath);
    ASSERT_NE(editor.run, held);
    EXPECT_EQ(KeysOf(*held), keys);
    for (const QString &key : keys)
      EXPECT_TRUE(held->Item(key)) << key.toStdString();
    EXPECT_EQ(KeysOf(*editor.run), keys);

    // Held by nothing else, the list goes.
    const std::weak_ptr<CmdFields> last = editor.run;
    ASSERT_TRUE(pass.ValidateFile(editor));
    EXPECT_TRUE(last.expired());
    EXPECT_EQ(KeysOf(*editor.run), keys);
    // Compared in the first round only, because the text edited in the second is no longer the one
    // `listing` was taken from.
    if (shortPath)
      EXPECT_EQ(frmValidate::DebugListing(*editor.run), listing);
  }
}

TEST_F(ValidationPassTest, ScriptCommandAlwaysGetsTheFullPass) {
  editor.seq.Add("SCRIPTFILEEXECUTE");
  ASSERT_TRUE(pass.ValidateFile(editor));
  // The same valid document a second time: without the script command this pass would take the
  // short path.
  ASSERT_TRUE(pass.ValidateFile(editor));
  EXPECT_FALSE(pass.ShortPathTaken());
}

TEST_F(ValidationPassTest, AScriptThatCannotRunFailsTheFile) {
  const QString script = editor.seq.Add("SCRIPTFILEEXECUTE");
  editor.seq.doc.Item(script)->SetValue("cboProcedure", "NoSuchProcedure");
  EXPECT_FALSE(pass.ValidateFile(editor));
  std::shared_ptr<Fields> entry;
  // The run-list key has a running number appended, so the entry is found by its prefix.
  for (const auto &record : *editor.run)
    if (record->Key.startsWith("SCRIPTFILEEXECUTE."))
      entry = record;
  ASSERT_TRUE(entry);
  EXPECT_TRUE(entry->FailText.contains("calc.js, procedure NoSuchProcedure: the file has no such procedure"))
      << entry->FailText.toStdString();
}

TEST_F(ValidationPassTest, GlobalValuesStartAgainAndWhatThePassWritesMarksTheDocumentChanged) {
  const QString global = editor.seq.AddGlobal("Count", 3);
  // A value as an earlier run would leave it. The pass must put it back to the start value of 3,
  // in the document as well as in the run list.
  editor.seq.doc.Item(global)->SetValue("HIDDEN:CurrentValue", 9.0f);
  // Building the document set up changes of its own; clearing the flag makes sure that what is
  // seen later comes from the pass.
  editor.seq.doc.Changed = false;
  ASSERT_TRUE(pass.ValidateFile(editor));
  EXPECT_EQ(editor.seq.doc.Item(global)->Value("HIDDEN:CurrentValue").toDouble(), 3.0);
  EXPECT_EQ(editor.run->Item(global)->Value("HIDDEN:CurrentValue").toDouble(), 3.0);
  // The file is now marked valid, which it stores.
  EXPECT_TRUE(editor.seq.doc.Changed);
  EXPECT_EQ(editor.changedCalls, 1);

  editor.seq.doc.Changed = false;
  // The value is already 3 and the file already marked valid, so this pass has nothing to write.
  // It must leave the flag alone, or each validation would make an unchanged file look edited.
  ASSERT_TRUE(pass.ValidateFile(editor));
  EXPECT_FALSE(editor.seq.doc.Changed);
  EXPECT_EQ(editor.changedCalls, 1);
}

} // namespace
