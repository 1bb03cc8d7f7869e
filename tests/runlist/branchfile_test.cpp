// Calls of procedures kept in other sequence files: the file is read for
// every call and its first selected procedure of the name is written out.
#include "flowcommands.h"
#include "testsupport.h"

#include <gtest/gtest.h>

namespace {

// A procedure library in a file of its own: "Pump" twice, the first one not
// selected.
QString WriteLibrary(const FlowCommands &commands, bool pumpCallsItself) {
  Sequence library(commands);
  const QString first = library.AddProcedure("Pump"); // 3
  library.doc.Item(first)->Selected = false;
  library.Add("ASPIRATE", first);                      // 4
  const QString second = library.AddProcedure("Pump"); // 5
  library.Add("DISPENSE", second);                     // 6
  library.Add("MOVE", second, false);                  // 7
  library.doc.FileInfo().Filename = "library.obs";
  library.doc.FileInfo().Path = testsupport::DataDir();
  if (pumpCallsItself) {
    const QString call = library.Add("BRANCHTO", second); // 8
    library.doc.Item(call)->SetValue("chkThisFile", false);
    library.doc.Item(call)->SetValue("chkDifferentFile", true);
    library.doc.Item(call)->SetValue("txtFilename", "library.obs");
    library.doc.Item(call)->SetValue("txtPath", testsupport::DataDir());
    library.doc.Item(call)->SetValue("cboList", "Pump");
  }
  auto &cmds = const_cast<TestCmds &>(commands.cmds);
  if (!library.doc.SaveFile(cmds.CmdTemplates().get()))
    return library.doc.LastError();
  return {};
}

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
  // is read again for every call.
  EXPECT_EQ(KeysOf(*run), QStringList({"MAINSEQUENCE.1.1", "QUERY", "DISPENSE.6.2", "ASPIRATE.4.3", "DISPENSE.6.4"}));
}

TEST(RunList, ProcedureInAFileCallingItselfIsRefused) {
  FlowCommands commands;
  ASSERT_EQ(WriteLibrary(commands, true), QString());
  Sequence seq(commands);
  AddCallIntoFile(seq, "library.obs", "Pump");
  const auto run = seq.BuildRunList();
  EXPECT_EQ(KeysOf(*run), QStringList({"MAINSEQUENCE.1.1", "QUERY", "DISPENSE.6.2"}));
  EXPECT_EQ(run->FileInfo().SequenceFailText(),
            "The procedure \"Pump\" calls itself; the repeated call was left out of the run list.\r\n");
}

} // namespace
