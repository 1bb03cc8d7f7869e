#pragma once
// Doubles of the windows and plug-ins around the validation pass and the run
// chain: command templates that check their fields, an editor, the main
// window and a run plug-in that records what it is asked.

#include "flowcommands.h"
#include "irun.h"
#include "validation/validationinterfaces.h"

#include <QStringList>
#include <functional>
#include <optional>

// The flow-control doubles, each form wrapped with a field check of its own.
class CheckingForm final : public ICmdForm {
public:
  using Check = std::function<bool(Fields &)>;
  CheckingForm(ICmdForm *inner, Check check) : inner_(inner), check_(std::move(check)) {}
  void AddFields(CmdFields &doc, const QString &sKey) override { inner_->AddFields(doc, sKey); }
  void GetFields(CmdFields &doc, const QString &sKey) override { inner_->GetFields(doc, sKey); }
  void SetFields(CmdFields &doc, const QString &sKey) override { inner_->SetFields(doc, sKey); }
  QString Title() const override { return inner_->Title(); }
  QString Execute(CmdFields &doc, const QString &sKey, bool bTestMode) override {
    return inner_->Execute(doc, sKey, bTestMode);
  }
  std::shared_ptr<Fields> AddToList(ICmds *cmds, CmdFields &doc, CmdFields &run, const QString &sKey,
                                    bool &reset) override {
    return inner_->AddToList(cmds, doc, run, sKey, reset);
  }
  bool ValidateFields(Fields &fields, bool) override {
    ++checks;
    fields.Valid = check_ ? check_(fields) : true;
    return fields.Valid;
  }
  int checks = 0;

private:
  ICmdForm *inner_;
  Check check_;
};

class CheckingCmd final : public ICmd {
public:
  CheckingCmd(std::shared_ptr<ICmd> inner, std::shared_ptr<ICmdForm> form)
      : inner_(std::move(inner)), form_(std::move(form)) {}
  QString Key() const override { return inner_->Key(); }
  std::shared_ptr<ICmdForm> Form() override { return form_; }
  bool Children() const override { return inner_->Children(); }
  qint16 ChildType() const override { return inner_->ChildType(); }
  bool Intrinsic() const override { return inner_->Intrinsic(); }
  qint16 ParentType() const override { return inner_->ParentType(); }
  bool Root() const override { return inner_->Root(); }
  QString ModuleName() const override { return inner_->ModuleName(); }
  bool GlobalValues() const override { return inner_->GlobalValues(); }

private:
  std::shared_ptr<ICmd> inner_;
  std::shared_ptr<ICmdForm> form_;
};

// The driver whose templates wrap each real one with a checking form.
class CheckingCmds final : public RecordingDriver {
public:
  CheckingCmds();
  CheckingForm &FormOf(const QString &key);

  FlowCommands flow;
};

// Sets a field of a record, adding it when the record lacks it (the real
// Main Sequence record has no description field of its own).
inline void SetOrAddField(Fields &record, const QString &key, const QVariant &value) {
  if (!record.SetValue(key, value))
    record.Add(value, key);
}

// A Main Sequence whose description is "bad" fails; an Aspirate or Dispense
// needs a volume above 0.
constexpr const char *kMainFails = "Pipetting module not installed";
constexpr const char *kVolumeFails = "Volume must be above 0|Check the liquid class";

class TestEditor final : public IValidationEditor {
public:
  explicit TestEditor(CheckingCmds &cmds) : seq(cmds.flow) {}
  CmdFields &Document() override { return seq.doc; }
  std::shared_ptr<CmdFields> RunCmdFields() const override { return run; }
  void setRunCmdFields(std::shared_ptr<CmdFields> list) override { run = std::move(list); }
  QString GlobalValueList() const override { return seq.doc.GlobalValueList; }
  // As the program's editor: valid only while the run list it holds is the
  // one the last pass found valid.
  bool FileValid() const override {
    return fileValid && LastValidation().valid && LastValidation().runList.lock() == run;
  }
  bool HasScriptCmd() const override;
  void UpdateFileValidation(qint16 state) override {
    states.append(state);
    fileValid = state == 0;
    seq.doc.FileInfo().SequenceValid = fileValid;
  }
  void setChanged(bool changed) override {
    if (changed)
      ++changedCalls;
  }
  void ApplyPendingEdits() override { ++pendingApplied; }
  void SelectRoot() override { ++rootSelected; }
  void ShowNode(const QString &key) override { shown.append(key); }
  bool ShowNodeInFile(const QString &path, const QString &key, const QString &note) override {
    shownInFile.append(path + u'#' + key);
    notes.append(note);
    return canOpenFiles;
  }

  Sequence seq;
  std::shared_ptr<CmdFields> run;
  bool fileValid = false;
  QList<qint16> states;
  int changedCalls = 0;
  int pendingApplied = 0;
  int rootSelected = 0;
  QStringList shown;
  QStringList shownInFile;
  QStringList notes; // given with each of shownInFile
  bool canOpenFiles = true;
};

class RecordingRunForm final : public IRunForm {
public:
  void setObjectParent(const std::shared_ptr<ICmds> &cmds) override {
    calls.append(cmds ? "ObjectParent" : "ObjectParent(nothing)");
  }
  void setOrbelleCmds(const std::shared_ptr<ICmds> &) override { calls.append("OrbelleCmds"); }
  void setCmdFields(const std::shared_ptr<::CmdFields> &list) override {
    calls.append("CmdFields");
    cmdFields = list;
  }
  void StartRun(bool bTestMode, const QString &sTestKey) override {
    calls.append(QStringLiteral("StartRun(%1,%2)").arg(bTestMode ? "test" : "run", sTestKey));
  }
  void UpdateFrame() override { calls.append("UpdateFrame"); }
  QStringList calls;
  std::shared_ptr<::CmdFields> cmdFields;
};

class RecordingRun final : public IRun {
public:
  std::shared_ptr<IRunForm> Form() override { return form; }
  std::shared_ptr<RecordingRunForm> form = std::make_shared<RecordingRunForm>();
};

class TestRunHost final : public IRunHost {
public:
  void setSkipPreValidate(bool skip) override { skipPreValidate = skip; }
  void setRunCmdFields(std::shared_ptr<CmdFields> list) override {
    runList = list;
    if (form)
      form->setCmdFields(list);
  }
  void ClearStatus() override { ++statusCleared; }
  void ShowHost() override { ++shown; }
  bool skipPreValidate = false;
  std::shared_ptr<CmdFields> runList;
  int statusCleared = 0;
  int shown = 0;
  IRunForm *form = nullptr;
};

class TestChainHost final : public IRunChainHost {
public:
  IValidationEditor *ActiveEditor() override { return editor; }
  // The editor in front and the others open.
  IValidationEditor *EditorOf(const CmdFields *document) override {
    for (IValidationEditor *open : QList<IValidationEditor *>{editor} + others)
      if (open && document && &open->Document() == document)
        return open;
    return nullptr;
  }
  QList<IValidationEditor *> others;
  // Like the password dialog: each answer is tried until one opens the lock
  // or the user cancels (nothing).
  void AskRunLockPassword(IRunLockParent &parent) override {
    ++passwordAsked;
    while (!answers.isEmpty()) {
      const auto answer = answers.takeFirst();
      if (!answer)
        return;
      if (parent.TryPassword(*answer))
        return;
      ++wrongPasswords;
    }
  }
  IRunHost *OpenRunHost() override {
    ++runHostsOpened;
    runHost = std::make_unique<TestRunHost>();
    runHost->form = formForHost;
    return runHost.get();
  }
  IValidationEditor *editor = nullptr;
  QList<std::optional<QString>> answers;
  int passwordAsked = 0;
  int wrongPasswords = 0;
  int runHostsOpened = 0;
  std::unique_ptr<TestRunHost> runHost;
  IRunForm *formForHost = nullptr;
};

// A call of procedure `name` of the sequence file `filename` in the data folder.
QString AddCallIntoFile(Sequence &seq, const QString &filename, const QString &name);

// Writes Pellion.ini into the test's data folder.
void WriteSettings(const QByteArray &text);
