#pragma once
// The page of a Script File Execute command: the script file, its language
// and run mode, the procedure with its five argument rows and the return
// type; and the run side (Execute, the run-list entry, validation).
//
// One form, and so one script control, serves every Script File Execute
// command of every open sequence and of the run list. Each entry runs in
// its own stored language (the control keeps one module per language), and
// a procedure runs only when the entry's own file defines it.
//
// A script's statements run only when a run executes its command (and when
// the list a run starts from is built): showing, loading and validating a
// command read its file with the language's parser, which runs nothing of
// it and starts no script host.
//
// Failures are not silent: validation fails a command whose file cannot be
// read, does not compile, lacks the procedure or whose procedure takes more
// than five arguments; an error raised by the procedure (or the time limit)
// asks the operator "Query fail" during a run, and goes to the port log
// while the run list is built.

#include "cmdformbase.h"
#include "pendingpage.h"
#include "scriptcontrol.h"
#include "scriptfileexecute.h"

#include <QPointer>
#include <QStringList>

#include <optional>

class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace scriptfileexecute {

class frmCmd final : public CmdFormBase {
public:
  frmCmd();
  ~frmCmd() override;

  void GetFields(CmdFields &oCmdFields, const QString &sKey) override;
  void SetFields(CmdFields &oCmdFields, const QString &sKey) override;
  QString Execute(CmdFields &oCmdFields, const QString &sKey, bool bTestMode = false) override;
  std::shared_ptr<Fields> AddToList(ICmds *oIcmds, CmdFields &oCmdFields, CmdFields &oChildCmdFields,
                                    const QString &sKey, bool &bResetHidden) override;
  bool ValidateFields(Fields &oFields, bool bAutoCorrect) override;

  // The shared script control.
  ScriptControl &Engine() { return engine_; }

  // The Load button: the chosen language, a fresh engine, the file.
  void LoadScript();
  // The browse button ("..."): the file dialog; the file is not loaded.
  void BrowseScriptFile();
  // Empties the procedure list and the argument rows and resets the engine.
  void ClearScript();
  // Enables the argument rows the chosen procedure takes.
  void EnableArgumentControls();
  // The tree text of what the page shows.
  QString BuildCommandText() const;

protected:
  void AddCmdFields(CmdFields &oCmdFields, const QString &sKey) override;
  void StoredDefaults(Fields &record) override;
  FormLoadResult Prepare() override;
  QString DefaultHelpFile() const override { return DataFolderHelpFile(); }
  QString RunListEntryKey(CmdFields &oChildCmdFields, const QString &sKey) override;
  void ShowPendingPage() override { pendingPage_.Load(); }

private:
  // Loads a command into the page (GetFields outside the reading of a file).
  void ShowFields(CmdFields &oCmdFields, const QString &sKey);
  // Brings a command read from a file up to date as ShowFields would: its
  // script file's procedures are listed with the engine's when it is
  // another than the one the page would show, the procedure list is worked
  // out without the page.
  void ShowRead(Fields &record);
  // What a file is read for: listing its procedures on the page (the parser
  // reads it), or running one of them (the engine takes it in and runs its
  // module-level statements).
  enum class ScriptUse { List, Run };
  // Reads the file in the current language, lists its procedures with the
  // engine's and fills the procedure list. Gives the procedures the file
  // itself defines (none when it cannot be read or does not compile).
  QList<ScriptProcedure> LoadScriptFile(const QString &fileName, ScriptUse use, QString *failure = nullptr);
  void ApplyLanguage(const QString &listText);
  QString ShownFileName() const;

  ScriptControl engine_;
  QLineEdit *txtFilename_ = nullptr;
  QLineEdit *txtFilePath_ = nullptr;
  QComboBox *cboLanguage_ = nullptr;
  QComboBox *cboProcedure_ = nullptr;
  QLineEdit *txtParam_[kMaxArguments] = {};
  QComboBox *cboParamType_[kMaxArguments] = {};
  QComboBox *cboReturn_ = nullptr;
  QRadioButton *optRunOnce_ = nullptr;
  QRadioButton *optRunDuring_ = nullptr;
  QPushButton *cmdLoad_ = nullptr;
  QPushButton *cmdBrowse_ = nullptr;

  // The entry AddToList made last, with the driver it was made for: its
  // Execute right after is the one of the run-list build, which runs the
  // script only when the list is built for a run, and whose failures go to
  // that driver's port log.
  QString buildKey_;
  DocumentRef buildList_; // held without keeping it: the build may be dropped
  ICmds *buildCmds_ = nullptr;
  // Scripts already checked by validation, with the shared engine.
  ScriptVerdicts verdicts_{
      [this](const QString &fileName, const QString &code, const QString &languageText, const QString &procedure) {
        return CheckScriptText(engine_, fileName, code, languageText, procedure);
      }};
  // The file boxes and the procedure list as the command kept for the page
  // leaves them once it is loaded.
  struct ReadPage {
    QString Name;
    QString Folder;
    QStringList Procedures;
  };
  ReadPage read_;
  PendingPage pendingPage_{*this, &frmCmd::ShowFields};
};

} // namespace scriptfileexecute
