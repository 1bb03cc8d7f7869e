/*
 * Builds the set of commands the validation tests run against, by putting a checking form around
 * each flow-control command, and holds the helpers that write settings and add calls into other
 * files. The pass meets the wrappers through the templates, while the inner forms still do
 * everything but the field check.
 */
#include "validationdoubles.h"

#include "inihelper.h"
#include "testsupport.h"

CheckingCmds::CheckingCmds() : RecordingDriver(std::make_shared<::CmdTemplates>()) {
  const auto volumeCheck = [](Fields &f) {
    if (f.Value("txtVolume").toDouble() > 0)
      return true;
    f.FailText = QString::fromLatin1(kVolumeFails);
    return false;
  };
  const auto mainCheck = [](Fields &f) {
    if (f.Value("txtDescription").toString() != QLatin1String("bad"))
      return true;
    f.FailText = QString::fromLatin1(kMainFails) + QStringLiteral("\r\n");
    return false;
  };
  for (const auto &cmd : *flow.cmds.CmdTemplates()) {
    // Left empty for the remaining commands, which CheckingForm takes as valid.
    CheckingForm::Check check;
    if (cmd->Key() == QLatin1String("ASPIRATE") || cmd->Key() == QLatin1String("DISPENSE"))
      check = volumeCheck;
    else if (cmd->Key() == QLatin1String("MAINSEQUENCE"))
      check = mainCheck;
    else if (cmd->Key() == QLatin1String("SCRIPTFILEEXECUTE")) // its own checks of the script
      check = [form = cmd->Form()](Fields &f) { return form->ValidateFields(f, false); };
    // CheckingForm keeps a bare pointer to the inner form, so the command passed beside it must go
    // on owning that form.
    templates->Add(std::make_shared<CheckingCmd>(cmd, std::make_shared<CheckingForm>(cmd->Form().get(), check)));
  }
}

CheckingForm &CheckingCmds::FormOf(const QString &key) {
  // The cast holds because the constructor gives every template it adds a CheckingForm; the key
  // must be one of them.
  return static_cast<CheckingForm &>(*templates->Item(key)->Form());
}

bool TestEditor::HasScriptCmd() const {
  for (const auto &record : seq.doc)
    if (record->Key.contains("SCRIPTFILEEXECUTE"))
      return true;
  return false;
}

void WriteSettings(const QByteArray &text) {
  testsupport::WriteFile(testsupport::DataDir() + "/Pellion.ini", text);
  IniHelper::ClearCache();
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
