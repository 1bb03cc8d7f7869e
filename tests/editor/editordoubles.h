#pragma once
// Command plug-ins and a main window as the sequence editor meets them:
// every template of the system's nesting table, each with a form that owns
// a real editing frame, and a host that records what the editor asks of it.
// The Global Value command is the real plug-in module.

#include "cmdfields.h"
#include "cmdtemplates.h"
#include "driverdoubles.h"
#include "editor/editorhost.h"
#include "icmd.h"
#include "icmdform.h"
#include "icmds.h"
#include "imachinecontrol.h"

#include <QLineEdit>
#include <QStringList>
#include <QTreeWidget>
#include <QWidget>
#include <memory>

// A form with one edited value, "txtVolume", shown in a line edit of its
// frame; valid while the value is above 0. Register fields are made when
// asked for, so register carrying can be followed.
class EditorTestForm final : public ICmdForm {
public:
  EditorTestForm(QString title, bool registers, int width = 320, int height = 240);

  void AddFields(CmdFields &doc, const QString &sKey) override;
  void GetFields(CmdFields &doc, const QString &sKey) override;
  void SetFields(CmdFields &doc, const QString &sKey) override;
  bool ValidateFields(Fields &fields, bool bAutoCorrect) override;
  QString Title() const override { return title_; }
  QWidget *Frame() override { return frame_.get(); }
  void setParent(QObject *parent) override { parent_ = parent; }
  void setTestMode(bool on) override { testMode = on; }

  QLineEdit *txtVolume = nullptr;
  QObject *parent_ = nullptr;
  bool testMode = false;
  int validations = 0;
  QStringList autoCorrectCalls; // keys validated with auto-correct on

private:
  QString title_;
  bool registers_;
  CmdFields *doc_ = nullptr; // the document and record last loaded
  QString key_;
  bool loading_ = false;
  std::unique_ptr<QWidget> frame_;
};

// Fields that a command's records carry beyond txtVolume, made by AddFields
// with their defaults; the form never touches them (the editor rewrites
// them). Global Value Assigns also get "txtParent", the key of their
// command, as the real form does.
void AddExtraFields(CmdFields &doc, const QString &sKey);

class EditorTestCmd final : public ICmd {
public:
  struct Shape {
    bool root = false;
    bool children = false;
    qint16 childType = 0;
    qint16 parentType = 1;
    bool globalValues = false;
    bool canTest = false;
  };
  EditorTestCmd(QString key, Shape shape, bool registers, std::shared_ptr<ICmdForm> form = nullptr);
  QString Key() const override { return key_; }
  std::shared_ptr<ICmdForm> Form() override { return form_; }
  EditorTestForm &form() { return dynamic_cast<EditorTestForm &>(*form_); }
  bool Root() const override { return shape_.root; }
  bool Children() const override { return shape_.children; }
  qint16 ChildType() const override { return shape_.childType; }
  qint16 ParentType() const override { return shape_.parentType; }
  bool GlobalValues() const override { return shape_.globalValues; }
  bool CanTest() const override { return shape_.canTest; }
  QString ModuleName() const override { return shape_.canTest ? "Pellion" : "Intrinsic"; }

private:
  QString key_;
  Shape shape_;
  std::shared_ptr<ICmdForm> form_;
};

// The driver with every template above; its recording link notes what the
// editor asks of the instrument.
class EditorTestCmds final : public RecordingDriver {
public:
  EditorTestCmds();
  EditorTestForm &form(const QString &key) const;
  // The name box of the Global Value command's page (the real plug-in's).
  QLineEdit *globalValueName() const;
};

class frmSequenceEditor;
class QTreeWidgetItem;

// Keys of a node's children, and of a document's records, in order.
QStringList childKeys(const QTreeWidgetItem *node);
QStringList documentKeys(const CmdFields &doc);

class FakeEditorHost final : public IEditorHost {
public:
  FakeEditorHost() : cmds(std::make_shared<EditorTestCmds>()) {}
  std::shared_ptr<ICmds> OrbelleCmds() override { return cmds; }
  CmdFields &Clipboard() override { return clipboard; }
  frmSequenceEditor *ToolboxParent() const override { return toolboxParent; }
  void SetToolboxParent(frmSequenceEditor *editor) override { toolboxParent = editor; }
  QIcon CommandImage(const QString &) override { return {}; }
  void BuildMRU(const QString &path, const QString &filename) override { mru << path + "/" + filename; }
  void ShowCurrentFile(const QString &caption) override { currentFile = caption; }
  void RemoveLoadedForm(int tag) override { removed << tag; }
  void ShowPipettorName() override {}
  void EditCopy() override { edits << "copy"; }
  void EditCut() override;
  void EditPaste() override { edits << "paste"; }
  void ShowEditPopup(const QStringList &keys, bool none, const QPoint &, bool) override {
    popups << keys.join(',') + (none ? "|(None)" : "");
  }
  bool AskEditPassword(frmSequenceEditor &) override {
    ++passwordQuestions;
    return passwordAccepted;
  }
  QTreeWidget *ClipboardTree() override { return &clipboardTree; }
  // Answers frmLockFile with the next scripted pair of entries, pressing OK
  // (and Cancel after a mismatch, which leaves the dialog open); with
  // nothing queued the dialog is cancelled.
  void AskLockPassword(frmSequenceEditor &editor) override;
  // Answers frmPassword (run lock) with the next scripted entries, one OK
  // each, then Cancel.
  bool AskRunPassword(frmSequenceEditor &editor) override;
  void TestCommand(frmSequenceEditor &, const QString &key) override { tests << key; }
  void EndTest(frmSequenceEditor &) override { tests << "end"; }
  void ShowHelp(qint32) override {}

  EditorTestForm &form(const QString &key) const { return cmds->form(key); }

  QTreeWidget clipboardTree;
  QList<QPair<QString, QString>> lockEntries;
  QStringList runEntries;
  int lockQuestions = 0;
  int runQuestions = 0;
  std::shared_ptr<EditorTestCmds> cmds;
  CmdFields clipboard;
  frmSequenceEditor *toolboxParent = nullptr;
  frmSequenceEditor *cutsIn = nullptr; // the editor a cut acts on, as the main window's Edit menu does
  QStringList mru, edits, popups, tests;
  QString currentFile;
  QList<int> removed;
  int passwordQuestions = 0;
  bool passwordAccepted = false;
};

// A shown editor window with a file opened in it.
std::unique_ptr<frmSequenceEditor> OpenEditor(FakeEditorHost &host, const QString &path, bool &opened);
