#include "editordoubles.h"

#include "componentfactory.h"
#include "editor/frmsequenceeditor.h"
#include "editor/lockdialogs.h"

#include <QPushButton>
#include <QTreeWidgetItem>

QStringList childKeys(const QTreeWidgetItem *node) {
  QStringList keys;
  // A null node gives an empty list. Grandchildren are not visited.
  for (int i = 0; node && i < node->childCount(); ++i)
    keys << frmSequenceEditor::NodeKey(node->child(i));
  return keys;
}

QStringList documentKeys(const CmdFields &doc) {
  QStringList keys;
  for (const auto &record : doc)
    keys << record->Key;
  return keys;
}

// The editor is returned even when the file did not open, so callers must look at opened before
// relying on its contents.
std::unique_ptr<frmSequenceEditor> OpenEditor(FakeEditorHost &host, const QString &path, bool &opened) {
  auto editor = std::make_unique<frmSequenceEditor>(host);
  editor->resize(900, 600);
  editor->show();
  opened = editor->GetSequenceFile(path);
  return editor;
}

void AddExtraFields(CmdFields &doc, const QString &sKey) {
  const auto record = doc.Item(sKey);
  if (!record)
    return;
  auto add = [&](const QString &key, const QVariant &value) {
    // A field that already exists keeps its value, so calling this again on a loaded or edited
    // record resets nothing.
    if (!record->Item(key))
      record->Add(value, key);
  };
  if (sKey.contains("GLOBALVALUEASSIGN.")) {
    add("txtParent", record->ParentKey);
    add("chkUpdateGlobalValueBefore", false);
    add("chkUpdateGlobalValueAfter", false);
    for (const char *name : {"cboGlobalValue", "cboIfWhen", "cboIfValue", "txtValueCalculate"})
      add(name, QString());
  }
  if (sKey.contains("GLOBALVALUEEXPORT.")) {
    add("cboGlobalValue", QString());
    add("txtOutput", QString());
  }
  // External subroutines match here and in the next block, so they get five fields, while BRANCHTO
  // gets these two plus cboList.
  if (sKey.contains("EXTERNALSUBROUTINE.") || sKey.contains("BRANCHTO.")) {
    add("txtPath", QString());
    add("txtFilename", QString());
  }
  if (sKey.contains("EXTERNALSUBROUTINE.")) {
    add("lblFileDate", QString());
    add("lblFileTime", QString());
    add("lblFileSize", QString());
  }
  if (sKey.contains("BRANCHTO."))
    add("cboList", QString());
}

void FakeEditorHost::AskLockPassword(frmSequenceEditor &editor) {
  ++lockQuestions;
  frmLockFile dialog;
  // One dialog serves all the attempts. Pairs after the accepted one stay queued for the next
  // question, and Cancel is pressed when the queue runs out first.
  while (!lockEntries.isEmpty()) {
    const auto [password, confirm] = lockEntries.takeFirst();
    dialog.txtPassword->setText(password);
    dialog.txtConfirmPassword->setText(confirm);
    dialog.cmdButton[0]->click();
    if (dialog.Given()) {
      editor.Password.Set(dialog.Password());
      return;
    }
  }
  dialog.cmdButton[1]->click();
}

bool FakeEditorHost::AskRunPassword(frmSequenceEditor &editor) {
  ++runQuestions;
  frmPassword dialog(editor.oCmdFields->FileInfo().Password, 1);
  while (!runEntries.isEmpty()) {
    dialog.txtPassword->setText(runEntries.takeFirst());
    dialog.cmdButton[0]->click();
    if (dialog.UserValidated())
      return true;
  }
  dialog.cmdButton[1]->click();
  return dialog.UserValidated();
}

EditorTestForm::EditorTestForm(QString title, bool registers, int width, int height)
    : title_(std::move(title)), registers_(registers), frame_(std::make_unique<QWidget>()) {
  frame_->resize(width, height);
  // The frame is the parent and deletes the line edit, so txtVolume must not be deleted
  // separately.
  txtVolume = new QLineEdit(QStringLiteral("50"), frame_.get());
  txtVolume->setObjectName(QStringLiteral("txtVolume"));
  txtVolume->move(10, 10);
  // Like the real forms, an edit marks the shown record modified.
  QObject::connect(txtVolume, &QLineEdit::textChanged, [this] {
    // Without the loading_ test, the setText in GetFields would mark a record changed just for
    // being shown. doc_ is null until the first load.
    if (loading_ || !doc_)
      return;
    if (const auto r = doc_->Item(key_))
      r->Changed = true;
  });
}

void EditorTestForm::AddFields(CmdFields &doc, const QString &sKey) {
  const auto record = doc.Item(sKey);
  if (!record)
    return;
  // The starting value is whatever the line edit holds at that moment: 50 at first, later the last
  // value shown or typed.
  if (!record->Item("txtVolume"))
    record->Add(txtVolume->text().toDouble(), "txtVolume")->Caption = "Volume";
  if (registers_ && !record->Item("VALIDATE:Register2")) {
    record->Add(QVariant::fromValue<qint16>(0), "VALIDATE:Register2");
    record->Add(false, "VALIDATE:Register2Locked");
  }
  AddExtraFields(doc, sKey);
  if (record->Text.isEmpty())
    record->Text = title_;
}

void EditorTestForm::GetFields(CmdFields &doc, const QString &sKey) {
  // The pointer is kept for later edits, so the document must outlive them or be replaced by
  // another GetFields call.
  doc_ = &doc;
  key_ = sKey;
  loading_ = true;
  if (const auto r = doc.Item(sKey))
    txtVolume->setText(QString::number(r->Value("txtVolume").toDouble()));
  loading_ = false;
}

void EditorTestForm::SetFields(CmdFields &doc, const QString &sKey) {
  const auto r = doc.Item(sKey);
  if (!r)
    return;
  const double volume = txtVolume->text().toDouble();
  r->SetValue("txtVolume", volume);
  // With title ASPIRATE and 12.5 in the edit, the text becomes "ASPIRATE 12.5". Input that is not
  // a number is stored as 0, which ValidateFields rejects.
  r->Text = QStringLiteral("%1 %2").arg(title_).arg(volume);
}

bool EditorTestForm::ValidateFields(Fields &fields, bool bAutoCorrect) {
  ++validations;
  if (bAutoCorrect)
    autoCorrectCalls << fields.Key;
  const double volume = fields.Value("txtVolume").toDouble();
  fields.Valid = volume > 0;
  fields.FailText = fields.Valid ? QString() : QStringLiteral("Volume too low|Volume must be above 0");
  // A corrected record still fails this call. For example, -3 becomes 1 and false is returned; the
  // next validation then passes and clears FailText.
  if (!fields.Valid && bAutoCorrect) {
    fields.SetValue("txtVolume", 1.0);
    fields.FailText = QStringLiteral("Volume too low, auto corrected");
  }
  return fields.Valid;
}

// The default form takes its title from key_, which is declared before form_ and so already set;
// the key argument has been moved from by then.
EditorTestCmd::EditorTestCmd(QString key, Shape shape, bool registers, std::shared_ptr<ICmdForm> form)
    : key_(std::move(key)), shape_(shape),
      form_(form ? std::move(form) : std::make_shared<EditorTestForm>(key_, registers)) {}

EditorTestCmds::EditorTestCmds() : RecordingDriver(std::make_shared<::CmdTemplates>()) {
  caption = id = QStringLiteral("Pellion");
  using Shape = EditorTestCmd::Shape;
  // key, Children, ChildType, ParentType, Root, GlobalValues
  struct Row {
    const char *key;
    Shape shape;
    bool registers;
  };
  // The inner braces fill Shape in its declared order: root, children, childType, parentType,
  // globalValues, canTest. Omitted trailing values keep their defaults, so just ASPIRATE and MOVE
  // can be tested.
  const Row rows[] = {
      {"MAINSEQUENCE", {true, true, 1, 0, false}, false},
      {"SUBROUTINESECTION", {true, true, 2, 0, false}, false},
      {"SUBROUTINE", {false, true, 1, 2, false}, false},
      {"EXTERNALSUBROUTINE", {false, true, 2, 2, false}, false},
      {"REPEATLOOP", {false, true, 1, 1, true}, false},
      {"BRANCHTO", {false, false, 1, 1, false}, false},
      {"SHELL", {false, false, 1, 1, true}, false},
      {"NOTE", {false, false, 3, 1, false}, false},
      {"GLOBALVALUEASSIGN", {false, false, 4, 3, false}, false},
      {"ASPIRATE", {false, false, 3, 1, true, true}, true},
      {"MOVE", {false, false, 3, 1, true, true}, true},
  };
  for (const Row &row : rows)
    templates->Add(std::make_shared<EditorTestCmd>(row.key, row.shape, row.registers));
  // If the factory cannot supply the plug-in, the template is left out and globalValueName returns
  // null.
  if (auto globalValue = ComponentFactory::CreateAs<ICmd>(QStringLiteral("OBGlobalValue.Connect")))
    templates->Add(globalValue);
  templates->Add(std::make_shared<EditorTestCmd>("GLOBALVALUEEXPORT", Shape{false, false, 3, 1, true}, false));
}

QLineEdit *EditorTestCmds::globalValueName() const {
  const auto cmd = templates->Item("GLOBALVALUE");
  return cmd ? cmd->Form()->Frame()->findChild<QLineEdit *>("txtName") : nullptr;
}

EditorTestForm &EditorTestCmds::form(const QString &key) const {
  // The cast is unchecked, so the key must name a template made here as an EditorTestCmd, not the
  // plug-in's GLOBALVALUE.
  return static_cast<EditorTestCmd &>(*templates->Item(key)).form();
}

void FakeEditorHost::EditCut() {
  // The request is noted even when cutsIn is null and nothing gets cut.
  edits << "cut";
  if (cutsIn)
    cutsIn->EditCut();
}
