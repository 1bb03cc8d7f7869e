// Calls of procedures kept in other sequence files: the file is read for
// every call and its first selected procedure of the name is written out.
#include "flowcommands.h"
#include "testsupport.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// A procedure library in a file of its own: "Pump" twice, the first one not
// selected.
QString WriteLibrary(const FlowCommands &commands, bool pumpCallsItself) {
  // The two roots added by the Sequence constructor take numbers 1 and 2, so the first procedure
  // becomes SUBROUTINE.3. The tests spell these numbers out, and a command added in between shifts
  // the keys after it.
  Sequence library(commands);
  const QString first = library.AddProcedure("Pump"); // 3
  library.doc.Item(first)->Selected = false;
  // ASPIRATE.4 marks the unselected procedure: it would turn up in the run list if the first Pump
  // were expanded instead of the second.
  library.Add("ASPIRATE", first);                      // 4
  const QString second = library.AddProcedure("Pump"); // 5
  library.Add("DISPENSE", second);                     // 6
  library.Add("MOVE", second, false);                  // 7
  library.doc.FileInfo().Filename = "library.obs";
  library.doc.FileInfo().Path = testsupport::DataDir();
  // This call sits inside the Pump that gets expanded and names the file it is saved in, so
  // following it leads back to the same procedure.
  if (pumpCallsItself) {
    const QString call = library.Add("BRANCHTO", second); // 8
    library.doc.Item(call)->SetValue("chkThisFile", false);
    library.doc.Item(call)->SetValue("chkDifferentFile", true);
    library.doc.Item(call)->SetValue("txtFilename", "library.obs");
    library.doc.Item(call)->SetValue("txtPath", testsupport::DataDir());
    library.doc.Item(call)->SetValue("cboList", "Pump");
  }
  auto &cmds = const_cast<RecordingDriver &>(commands.cmds);
  // The result is the error text, or an empty string when the save succeeds, which is why callers
  // compare it with QString() before going on.
  if (!library.doc.SaveFile(cmds.CmdTemplates().get()))
    return library.doc.LastError();
  return {};
}

// Stores the bare procedure name in cboList, where Sequence::AddCall stores a path through the
// tree. Neither file nor procedure is checked here, so a test can name ones that do not exist.
QString AddCallIntoFile(Sequence &seq, const QString &filename, const QString &name) {
  const QString call = seq.Add("BRANCHTO");
  const auto record = seq.doc.Item(call);
  record->SetValue("chkThisFile", false);
  record->SetValue("chkDifferentFile", true);
  record->SetValue("txtFilename", filename);
  record->SetValue("txtPath", testsupport::DataDir());
  record->SetValue("cboList", name);
  return call;
}

// The first number of a run key comes from the document the command was read from, the second from
// the run list. DISPENSE.6 therefore appears as .2 and as .6, while the two failed calls use up 4
// and 5. QUERY takes no number.
TEST(RunList, CallIntoAnotherFileExpandsItsFirstSelectedProcedure) {
  FlowCommands commands;
  ASSERT_EQ(WriteLibrary(commands, false), QString());
  Sequence seq(commands);
  AddCallIntoFile(seq, "library.obs", "Pump");    // 3
  seq.Add("ASPIRATE");                            // 4
  AddCallIntoFile(seq, "missing.obs", "Pump");    // 5
  AddCallIntoFile(seq, "library.obs", "Nothing"); // 6
  AddCallIntoFile(seq, "library.obs", "Pump");    // 7
  const auto run = seq.BuildRunList();

  // The procedure's commands come with the other file's keys, and the file
  // is read again for every call. Calls whose file or procedure is missing
  // stay in the run list as entries that fail validation.
  EXPECT_EQ(KeysOf(*run), QStringList({"MAINSEQUENCE.1.1", "QUERY", "DISPENSE.6.2", "ASPIRATE.4.3", "BRANCHTO.5.4",
                                       "BRANCHTO.6.5", "DISPENSE.6.6"}));
  ICmdForm *call = commands.FormOf("BRANCHTO");
  const QString folder = testsupport::DataDir();
  EXPECT_FALSE(call->ValidateFields(*run->Item("BRANCHTO.5.4"), false));
  EXPECT_EQ(run->Item("BRANCHTO.5.4")->FailText,
            "The sequence file \"" + folder + "/missing.obs\" cannot be read.\r\n");
  EXPECT_FALSE(call->ValidateFields(*run->Item("BRANCHTO.6.5"), false));
  EXPECT_EQ(run->Item("BRANCHTO.6.5")->FailText,
            "The procedure \"Nothing\" cannot be found in the sequence file \"" + folder + "/library.obs\".\r\n");
  // The BRANCHTO form is given a DISPENSE entry here, which shows that it does not simply refuse
  // whatever it is handed.
  EXPECT_TRUE(call->ValidateFields(*run->Item("DISPENSE.6.2"), false)) << "an ordinary entry carries no failure";
}

TEST(RunList, CallIntoAnotherFileFindsItBesideTheSequenceAndReadsBackslashes) {
  FlowCommands commands;
  ASSERT_EQ(WriteLibrary(commands, false), QString());
  Sequence seq(commands);
  seq.doc.FileInfo().Path = testsupport::DataDir();
  seq.doc.FileInfo().Filename = "main.obs";
  const QString bare = AddCallIntoFile(seq, "library.obs", "Pump");
  // AddCallIntoFile has filled in the data folder, so it is emptied again to leave the sequence's
  // own Path as the place to look.
  seq.doc.Item(bare)->SetValue("txtPath", QString());
  // QFile::copy creates no folders, so a file is written into sub before the library is copied
  // there.
  testsupport::WriteFile(testsupport::DataDir() + "/sub/placeholder.txt", "x");
  QFile::copy(testsupport::DataDir() + "/library.obs", testsupport::DataDir() + "/sub/library.obs");
  const QString windows = AddCallIntoFile(seq, "library.obs", "Pump");
  seq.doc.Item(windows)->SetValue("txtPath", "sub\\");
  const auto run = seq.BuildRunList();
  EXPECT_EQ(KeysOf(*run), QStringList({"MAINSEQUENCE.1.1", "QUERY", "DISPENSE.6.2", "DISPENSE.6.3"}));
}

TEST(RunList, ProcedureInAFileCallingItselfIsRefused) {
  FlowCommands commands;
  ASSERT_EQ(WriteLibrary(commands, true), QString());
  Sequence seq(commands);
  AddCallIntoFile(seq, "library.obs", "Pump");
  const auto run = seq.BuildRunList();
  EXPECT_EQ(KeysOf(*run), QStringList({"MAINSEQUENCE.1.1", "QUERY", "DISPENSE.6.2", "BRANCHTO.8.3"}));
  // No ValidateFields call comes first: the text is already on the entry once the list is built.
  EXPECT_EQ(run->Item("BRANCHTO.8.3")->FailText,
            "The procedure \"Pump\" calls itself; the repeated call was left out of the run list.\r\n");
  EXPECT_EQ(run->FileInfo().SequenceFailText(),
            "The procedure \"Pump\" calls itself; the repeated call was left out of the run list.\r\n");
}

} // namespace
