#pragma once
// Command plug-ins as they take part in building a run list. The flow-control
// commands (Main Sequence, Procedure Library, Procedure, Call Procedure,
// Group Commands), the Global Value and the Global Value Assign commands are
// the real plug-in modules, loaded by their component names, and so is the
// Script File Execute command, whose commands run the fixture script
// calc.js's Tally (a counter) unless a test sets them otherwise. Ordinary
// commands (one of them the Move command with its running well counter) are
// stand-ins whose AddToList and Execute do what those plug-ins do there, so
// the builder is exercised as it is used.

#include "cmdfields.h"
#include "cmdtemplates.h"
#include "driverdoubles.h"
#include "icmd.h"
#include "icmdform.h"
#include "icmds.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <ostream>

// A form whose AddFields creates a fixed list of fields with their defaults
// (fields a record already has keep their values).
class TestForm : public ICmdForm {
public:
  struct FieldDefault {
    QString key;
    QVariant value;
  };
  explicit TestForm(QList<FieldDefault> defaults) : defaults_(std::move(defaults)) {}

  void AddFields(CmdFields &doc, const QString &sKey) override;

protected:
  // An entry keyed entryKey, made with this form's fields and then given the
  // edited command's values, text and flags.
  std::shared_ptr<Fields> AddEntry(CmdFields &doc, CmdFields &run, const QString &sKey, const QString &entryKey);

private:
  QList<FieldDefault> defaults_;
};

// Ordinary commands: one entry per execution, keyed "<key>.<NextKey>".
class OrdinaryForm : public TestForm {
public:
  using TestForm::TestForm;
  std::shared_ptr<Fields> AddToList(ICmds *, CmdFields &doc, CmdFields &run, const QString &sKey, bool &) override;
};

// The Move command restarts its well counter when asked to reset, and
// advances it in the edited command for every entry it makes.
class MoveForm final : public TestForm {
public:
  MoveForm();
  std::shared_ptr<Fields> AddToList(ICmds *, CmdFields &doc, CmdFields &run, const QString &sKey,
                                    bool &bResetHidden) override;
};

// A real plug-in's form, every member handed through.
class ForwardingForm : public ICmdForm {
public:
  explicit ForwardingForm(std::shared_ptr<ICmdForm> inner) : inner_(std::move(inner)) {}
  void AddFields(CmdFields &doc, const QString &sKey) override { inner_->AddFields(doc, sKey); }
  void GetFields(CmdFields &doc, const QString &sKey) override { inner_->GetFields(doc, sKey); }
  void SetFields(CmdFields &doc, const QString &sKey) override { inner_->SetFields(doc, sKey); }
  QString Title() const override { return inner_->Title(); }
  bool ValidateFields(Fields &fields, bool autoCorrect) override { return inner_->ValidateFields(fields, autoCorrect); }
  std::shared_ptr<Fields> AddToList(ICmds *cmds, CmdFields &doc, CmdFields &run, const QString &sKey,
                                    bool &reset) override {
    return inner_->AddToList(cmds, doc, run, sKey, reset);
  }
  QString Execute(CmdFields &list, const QString &sKey, bool bTestMode) override {
    return inner_->Execute(list, sKey, bTestMode);
  }

private:
  std::shared_ptr<ICmdForm> inner_;
};

// The real Global Value Assign form, with every Execute recorded.
class RecordingAssignForm final : public ForwardingForm {
public:
  using ForwardingForm::ForwardingForm;
  QString Execute(CmdFields &list, const QString &sKey, bool bTestMode) override {
    executed.append({&list, sKey});
    return ForwardingForm::Execute(list, sKey, bTestMode);
  }

  // Every Execute: the list it ran on and the key.
  QList<QPair<const CmdFields *, QString>> executed;
};

// The real Script File Execute form, with every run of a script recorded.
class RecordingScriptForm final : public ForwardingForm {
public:
  using ForwardingForm::ForwardingForm;
  // A run is told by the entry's result: the scripts of these tests return
  // a new value at every run.
  QString Execute(CmdFields &list, const QString &sKey, bool bTestMode) override;

  // Every script run: the entry and the current values of the list's global
  // values at that moment ("Count=3").
  QList<QPair<QString, QString>> runs;
};

class TestCmd final : public ICmd {
public:
  // Where a command may stand in the tree (the sequence file follows it).
  struct Shape {
    bool root = false;
    bool children = false;
    qint16 childType = cmdtype::NoParent;
    qint16 parentType = cmdtype::Body;
    bool globalValues = false;
  };
  TestCmd(QString key, std::shared_ptr<ICmdForm> form, Shape shape)
      : key_(std::move(key)), form_(std::move(form)), shape_(shape) {}
  QString Key() const override { return key_; }
  std::shared_ptr<ICmdForm> Form() override { return form_; }
  bool Root() const override { return shape_.root; }
  bool Children() const override { return shape_.children; }
  qint16 ChildType() const override { return shape_.childType; }
  qint16 ParentType() const override { return shape_.parentType; }
  bool GlobalValues() const override { return shape_.globalValues; }
  bool Intrinsic() const override { return true; }
  QString ModuleName() const override { return QStringLiteral("Intrinsic"); }

private:
  QString key_;
  std::shared_ptr<ICmdForm> form_;
  Shape shape_;
};

// The driver with every template registered, and the forms for inspection.
struct FlowCommands {
  FlowCommands();
  ICmdForm *FormOf(const QString &templateKey) const;
  // True when every real plug-in module was loaded.
  bool Loaded() const { return missing.isEmpty(); }
  // Component names of the plug-in modules that could not be loaded.
  QStringList missing;

  RecordingDriver cmds{std::make_shared<::CmdTemplates>()};
  std::shared_ptr<ICmd> assignTemplate; // the plug-in's own, kept while its form is used
  std::shared_ptr<RecordingAssignForm> assign;
  std::shared_ptr<ICmd> scriptTemplate;
  std::shared_ptr<RecordingScriptForm> script;
};

// An edited sequence with its two roots, built the way the editor builds it.
class Sequence {
public:
  explicit Sequence(const FlowCommands &commands);

  // Adds a command under parentKey, keyed "<template>.<NextKey>".
  QString Add(const QString &templateKey, const QString &parentKey = QStringLiteral("MAINSEQUENCE.1"),
              bool selected = true);
  QString AddLoop(int count, const QString &parentKey = QStringLiteral("MAINSEQUENCE.1"), bool resetCounter = false);
  QString AddProcedure(const QString &name);
  QString AddCall(const QString &procedureKey, const QString &parentKey = QStringLiteral("MAINSEQUENCE.1"));
  // A numeric Global Value command "GLOBALVALUE.<name>" with its start value.
  QString AddGlobal(const QString &name, double startValue,
                    const QString &parentKey = QStringLiteral("MAINSEQUENCE.1"));
  struct Assignment {
    QString global;
    bool before = false;
    bool after = false;
    bool linkToField = false;
    bool updateField = false;
    int fieldIndex = 0;
    // Empty: keep the current value. One that opens with an operator is
    // applied to the global value ("+1" is "<global>+1").
    QString calculation = {};
    bool selected = true;
  };
  // A Global Value Assign under parentKey, registered in the lists.
  QString AddAssign(const QString &parentKey, const Assignment &assignment);

  // The main program's build: ResetParentKeys, global values back to their
  // start values, "MAINSEQUENCE.1", then each selected command under it.
  std::unique_ptr<CmdFields> BuildRunList(bool resetFlag = false);

  CmdFields doc;

private:
  const FlowCommands &commands_;
};

// Keys of a list's records in order.
QStringList KeysOf(const CmdFields &list);
// Keys of a record's fields in order.
QStringList FieldKeysOf(const Fields &record);

// Readable test failure messages.
inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QStringList &list, std::ostream *os) { *os << list.join(", ").toStdString(); }
