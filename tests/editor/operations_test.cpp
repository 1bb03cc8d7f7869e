// What the user does to a sequence after creating it: cut, copy, paste,
// drag and drop, delete, check marks, global-value renames, external
// procedure files. Nothing may be lost on the way.
#include "cmdfields.h"
#include "componentfactory.h"
#include "editor/frmsequenceeditor.h"
#include "editordoubles.h"
#include "testsupport.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

using testsupport::Dialogs;

QStringList childTexts(const QTreeWidgetItem *node) {
  QStringList texts;
  for (int i = 0; node && i < node->childCount(); ++i)
    texts << node->child(i)->text(0);
  return texts;
}

// Every record has its node and its parent's record, and the tree holds no
// node without a record: the tree and the document are in step.
void expectInStep(const frmSequenceEditor &editor) {
  int nodes = 0;
  std::function<void(QTreeWidgetItem *)> walk = [&](QTreeWidgetItem *node) {
    ++nodes;
    const QString key = frmSequenceEditor::NodeKey(node);
    const auto record = editor.oCmdFields->Item(key);
    ASSERT_TRUE(record) << key.toStdString();
    EXPECT_EQ(record->ParentKey, frmSequenceEditor::NodeKey(node->parent())) << key.toStdString();
    for (int i = 0; i < node->childCount(); ++i)
      walk(node->child(i));
  };
  for (int i = 0; i < editor.tvwList->topLevelItemCount(); ++i)
    walk(editor.tvwList->topLevelItem(i));
  int records = 0;
  for (const auto &record : *editor.oCmdFields)
    if (!record->Key.contains("QUERY"))
      ++records;
  EXPECT_EQ(nodes, records);
}

// The one command of a template with a volume (captions change once a
// command has been shown and stored, volumes do not).
QTreeWidgetItem *nodeOf(const frmSequenceEditor &editor, const QString &type, double volume) {
  QTreeWidgetItem *found = nullptr;
  for (const auto &record : *editor.oCmdFields)
    if (record->Key.startsWith(type + ".") && record->Value("txtVolume").toDouble() == volume) {
      if (found)
        return nullptr;
      found = editor.Node(record->Key);
    }
  return found;
}

QTreeWidgetItem *nodeByText(const frmSequenceEditor &editor, const QString &text) {
  const auto found = editor.tvwList->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
  return found.size() == 1 ? found.first() : nullptr;
}

class OperationsTest : public ::testing::Test {
protected:
  std::unique_ptr<frmSequenceEditor> open(const QString &path) {
    bool opened = false;
    auto editor = OpenEditor(host, path, opened);
    EXPECT_TRUE(opened);
    return editor;
  }
  std::unique_ptr<frmSequenceEditor> openOps() { return open(testsupport::CopyFixture("editor/ops.obs")); }
  void select(frmSequenceEditor &editor, const QString &key) { editor.SelectNode(editor.Node(key)); }
  void expand(frmSequenceEditor &editor, const QString &key) { editor.Node(key)->setExpanded(true); }

  FakeEditorHost host;
};

TEST_F(OperationsTest, CopyLeavesTheSourceAloneAndPastesUnderNewKeysAtTheTarget) {
  const auto editor = openOps();
  const QStringList before = documentKeys(*editor->oCmdFields);
  const int modules = editor->oCmdFields->FileInfo().ObjectModules()->Count();
  select(*editor, "REPEATLOOP.8");
  editor->EditCopy();
  EXPECT_EQ(documentKeys(host.clipboard), QStringList({"REPEATLOOP.8", "MOVE.9", "ASPIRATE.10"}));
  EXPECT_EQ(documentKeys(*editor->oCmdFields), before);
  EXPECT_FALSE(editor->Changed());
  EXPECT_EQ(editor->oCmdFields->FileInfo().ObjectModules()->Count(), modules);
  ASSERT_EQ(host.clipboardTree.topLevelItemCount(), 1);
  EXPECT_EQ(childKeys(host.clipboardTree.topLevelItem(0)), QStringList({"MOVE.9", "ASPIRATE.10"}));

  // A collapsed procedure that holds commands takes nothing beside it.
  EXPECT_FALSE(editor->EditPaste(host.clipboard, editor->Node("SUBROUTINE.12")));
  EXPECT_FALSE(editor->Changed());

  // Expanded, it takes the loop at its head; twice gives two copies.
  expand(*editor, "SUBROUTINE.12");
  const QString current = editor->CurrentKey();
  ASSERT_TRUE(editor->EditPaste(host.clipboard, editor->Node("SUBROUTINE.12")));
  EXPECT_TRUE(editor->Changed());
  EXPECT_EQ(editor->PanelText("Status"), "Changed ");
  ASSERT_TRUE(editor->EditPaste(host.clipboard, editor->Node("SUBROUTINE.12")));
  EXPECT_EQ(childKeys(editor->Node("SUBROUTINE.12")),
            QStringList({"REPEATLOOP.21", "REPEATLOOP.18", "REPEATLOOP.13", "NOTE.16"}));
  EXPECT_EQ(childKeys(editor->Node("REPEATLOOP.18")), QStringList({"MOVE.19", "ASPIRATE.20"}));
  EXPECT_EQ(childKeys(editor->Node("REPEATLOOP.21")), QStringList({"MOVE.22", "ASPIRATE.23"}));
  EXPECT_EQ(editor->oCmdFields->Item("MOVE.22")->Value("txtVolume").toDouble(), 11);
  const QStringList keys = documentKeys(*editor->oCmdFields);
  EXPECT_EQ(keys.indexOf("REPEATLOOP.21"), keys.indexOf("SUBROUTINE.12") + 1);
  EXPECT_EQ(documentKeys(host.clipboard).size(), 3);
  // The current node stays where it was.
  EXPECT_EQ(editor->CurrentKey(), current);

  // A collapsed loop that holds commands gets the paste right after it.
  ASSERT_TRUE(editor->EditPaste(host.clipboard, editor->Node("REPEATLOOP.13")));
  EXPECT_EQ(childKeys(editor->Node("SUBROUTINE.12")).mid(2, 2), QStringList({"REPEATLOOP.13", "REPEATLOOP.24"}));
  expectInStep(*editor);
}

TEST_F(OperationsTest, PastingKeepsTheNestingRules) {
  const auto editor = openOps();
  // The contents of the Main Sequence: the procedures root refuses them.
  select(*editor, "MAINSEQUENCE.1");
  editor->EditCopy();
  EXPECT_EQ(host.clipboard.Item(1)->Key, "MOVE.3");
  EXPECT_EQ(host.clipboardTree.topLevelItemCount(), 7);
  EXPECT_FALSE(editor->EditPaste(host.clipboard, editor->Node("SUBROUTINESECTION.2")));
  // An empty procedure takes them at its head, in their order.
  ASSERT_TRUE(editor->EditPaste(host.clipboard, editor->Node("SUBROUTINE.17")));
  EXPECT_EQ(childTexts(editor->Node("SUBROUTINE.17")).mid(0, 2), QStringList({"Move 10", "Aspirate 20"}));

  // A procedure pasted on an empty procedure goes beside it, never inside.
  const auto fresh = openOps();
  select(*fresh, "SUBROUTINE.12");
  fresh->EditCopy();
  ASSERT_TRUE(fresh->EditPaste(host.clipboard, fresh->Node("SUBROUTINE.17")));
  EXPECT_EQ(fresh->Node("SUBROUTINE.17")->childCount(), 0);
  EXPECT_EQ(fresh->Node("SUBROUTINESECTION.2")->childCount(), 3);
  expectInStep(*fresh);

  // Assignments: onto a command that carries them, first child with its new
  // parent; onto another assignment, right after it; onto a Note, nothing.
  select(*fresh, "GLOBALVALUEASSIGN.4");
  fresh->EditCopy();
  ASSERT_TRUE(fresh->EditPaste(host.clipboard, fresh->Node("ASPIRATE.5")));
  const QStringList under = childKeys(fresh->Node("ASPIRATE.5"));
  ASSERT_EQ(under.size(), 2);
  EXPECT_EQ(under[1], "GLOBALVALUEASSIGN.6");
  const auto pasted = fresh->oCmdFields->Item(under[0]);
  EXPECT_EQ(pasted->Value("txtParent").toString(), "ASPIRATE.5");
  EXPECT_TRUE(fresh->oCmdFields->GlobalValuePreChange()->Item("ASPIRATE.5").contains(under[0]));
  ASSERT_TRUE(fresh->EditPaste(host.clipboard, fresh->Node("GLOBALVALUEASSIGN.6")));
  EXPECT_EQ(childKeys(fresh->Node("ASPIRATE.5")).size(), 3);
  EXPECT_EQ(childKeys(fresh->Node("ASPIRATE.5")).at(1), "GLOBALVALUEASSIGN.6");
  EXPECT_FALSE(fresh->EditPaste(host.clipboard, fresh->Node("NOTE.11")));
  expectInStep(*fresh);
}

TEST_F(OperationsTest, CutTakesEverythingBelowIncludingUnlistedAssignments) {
  const auto editor = openOps();
  select(*editor, "ASPIRATE.5");
  editor->EditCut();
  EXPECT_EQ(documentKeys(host.clipboard), QStringList({"ASPIRATE.5", "GLOBALVALUEASSIGN.6"}));
  EXPECT_FALSE(editor->oCmdFields->Item("ASPIRATE.5"));
  EXPECT_FALSE(editor->oCmdFields->Item("GLOBALVALUEASSIGN.6"));
  EXPECT_EQ(editor->CurrentKey(), "MOVE.3");
  EXPECT_TRUE(editor->Changed());
  EXPECT_EQ(editor->PanelText("Status"), "Changed ");
  ASSERT_EQ(host.clipboardTree.topLevelItemCount(), 1);
  EXPECT_EQ(frmSequenceEditor::NodeKey(host.clipboardTree.topLevelItem(0)), "ASPIRATE.5");
  expectInStep(*editor);

  // The cut set pastes back with its assignment pointing at the new copy.
  ASSERT_TRUE(editor->EditPaste(host.clipboard, editor->Node("NOTE.11")));
  const QTreeWidgetItem *copy = nodeOf(*editor, "ASPIRATE", 20);
  ASSERT_TRUE(copy);
  ASSERT_EQ(copy->childCount(), 1);
  EXPECT_EQ(editor->oCmdFields->Item(frmSequenceEditor::NodeKey(copy->child(0)))->Value("txtParent").toString(),
            frmSequenceEditor::NodeKey(copy));

  // A cut of the Main Sequence empties it and leaves it selected.
  select(*editor, "MAINSEQUENCE.1");
  editor->EditCut();
  EXPECT_EQ(editor->Node("MAINSEQUENCE.1")->childCount(), 0);
  EXPECT_EQ(editor->CurrentKey(), "MAINSEQUENCE.1");
  EXPECT_EQ(host.clipboardTree.topLevelItemCount(), 7);
  expectInStep(*editor);
}

// Where a dropped command lands, by the tree at the moment of the drop.
TEST_F(OperationsTest, DropsLandWhereTheTableSaysAndNeverLoseACommand) {
  struct Row {
    const char *type;   // the dragged command: its template
    double volume;      // and its volume
    const char *target; // key of the drop node
    const char *expand; // a node to expand first, or ""
    const char *parent; // key of the parent the command lands under ("" = refused)
    int position;       // its place among the parent's children
  };
  const Row rows[] = {
      {"NOTE", 111, "MAINSEQUENCE.1", "", "MAINSEQUENCE.1", 0},
      {"MOVE", 11, "MOVE.14", "SUBROUTINE.12", "REPEATLOOP.13", 1},
      // a collapsed procedure that holds commands takes the command inside
      {"MOVE", 10, "SUBROUTINE.12", "", "SUBROUTINE.12", 0},
      // a collapsed loop that holds commands: right after it
      {"NOTE", 111, "REPEATLOOP.8", "", "MAINSEQUENCE.1", 6},
      // expanded, at its head
      {"NOTE", 111, "REPEATLOOP.8", "REPEATLOOP.8", "REPEATLOOP.8", 0},
      // an assignment dropped on its own command goes first below it
      {"GLOBALVALUEASSIGN", 4, "MOVE.3", "", "MOVE.3", 0},
      // on itself, or on a procedure for a plain command: nothing moves
      {"MOVE", 10, "MOVE.3", "", "", 0},
      {"MOVE", 10, "SUBROUTINESECTION.2", "", "", 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(std::string(row.type) + " on " + row.target);
    const auto editor = openOps();
    if (*row.expand)
      expand(*editor, row.expand);
    QTreeWidgetItem *dragged = nodeOf(*editor, row.type, row.volume);
    ASSERT_TRUE(dragged);
    const QString draggedKey = frmSequenceEditor::NodeKey(dragged);
    editor->SelectNode(dragged);
    const int before = editor->oCmdFields->Count();
    QTreeWidgetItem *target = editor->Node(row.target);
    ASSERT_TRUE(editor->BeginDrag(target == dragged ? editor->Node("MAINSEQUENCE.1") : target));
    editor->tvwList_DragOver(target);
    editor->tvwList_DragDrop();
    EXPECT_FALSE(editor->Dragging());
    EXPECT_EQ(editor->oCmdFields->Count(), before);
    QTreeWidgetItem *landed = nodeOf(*editor, row.type, row.volume);
    ASSERT_TRUE(landed);
    if (!*row.parent) {
      EXPECT_EQ(frmSequenceEditor::NodeKey(landed), draggedKey);
      EXPECT_FALSE(editor->Changed());
    } else {
      EXPECT_NE(frmSequenceEditor::NodeKey(landed), draggedKey);
      EXPECT_EQ(frmSequenceEditor::NodeKey(landed->parent()), row.parent);
      EXPECT_EQ(landed->parent()->indexOfChild(landed), row.position);
      EXPECT_TRUE(editor->Changed());
    }
    // The command clipboard is not touched by a drop.
    EXPECT_EQ(host.clipboard.Count(), 0);
    expectInStep(*editor);
  }
}

TEST_F(OperationsTest, AMouseDragShowsItsPictureAndDropsWhereTheButtonIsLetGo) {
  const auto editor = openOps();
  editor->resize(900, 700);
  QCoreApplication::processEvents();
  QWidget *viewport = editor->tvwList->viewport();
  const auto centre = [&](const char *key) { return editor->tvwList->visualItemRect(editor->Node(key)).center(); };
  QTreeWidgetItem *dragged = nodeOf(*editor, "NOTE", 111);
  ASSERT_TRUE(dragged);
  dragged->parent()->setExpanded(true);
  QCoreApplication::processEvents();
  const QString draggedKey = frmSequenceEditor::NodeKey(dragged);
  QTest::mousePress(viewport, Qt::LeftButton, {}, editor->tvwList->visualItemRect(dragged).center());
  EXPECT_EQ(editor->CurrentKey(), draggedKey);

  // Over the procedures root a note may not go: the picture says so.
  QTest::mouseMove(viewport, centre("SUBROUTINESECTION.2"));
  ASSERT_TRUE(editor->Dragging());
  EXPECT_EQ(editor->DragIcon(), "NODRAG");
  ASSERT_TRUE(QApplication::overrideCursor());
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::ForbiddenCursor);
  // Over the Main Sequence it may.
  QTest::mouseMove(viewport, centre("MAINSEQUENCE.1"));
  EXPECT_EQ(editor->DragIcon(), "DRAG");
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::DragMoveCursor);
  QTest::mouseRelease(viewport, Qt::LeftButton, {}, centre("MAINSEQUENCE.1"));

  EXPECT_FALSE(editor->Dragging());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  QTreeWidgetItem *landed = nodeOf(*editor, "NOTE", 111);
  ASSERT_TRUE(landed);
  EXPECT_NE(frmSequenceEditor::NodeKey(landed), draggedKey);
  EXPECT_EQ(frmSequenceEditor::NodeKey(landed->parent()), "MAINSEQUENCE.1");
  EXPECT_EQ(landed->parent()->indexOfChild(landed), 0);
  expectInStep(*editor);

  // Let go where nothing may go: nothing moves.
  const QString before = documentKeys(*editor->oCmdFields).join(',');
  QTest::mousePress(viewport, Qt::LeftButton, {}, editor->tvwList->visualItemRect(landed).center());
  QTest::mouseMove(viewport, centre("SUBROUTINESECTION.2"));
  QTest::mouseRelease(viewport, Qt::LeftButton, {}, centre("SUBROUTINESECTION.2"));
  EXPECT_FALSE(editor->Dragging());
  EXPECT_EQ(documentKeys(*editor->oCmdFields).join(','), before);
}

TEST_F(OperationsTest, ADragThatEndsElsewhereLeavesNoDragState) {
  const auto editor = openOps();
  select(*editor, "NOTE.11");
  ASSERT_TRUE(editor->BeginDrag(editor->Node("MOVE.3")));
  editor->tvwList_DragOver(nullptr);
  EXPECT_EQ(editor->DragIcon(), "NODRAG");
  editor->EndDrag(); // released outside the tree
  EXPECT_FALSE(editor->Dragging());
  editor->EditCut();
  EXPECT_EQ(documentKeys(host.clipboard), QStringList({"NOTE.11"}));
  EXPECT_EQ(host.clipboardTree.topLevelItemCount(), 1);
}

TEST_F(OperationsTest, DropFromAnotherEditorCopiesAndLeavesTheSourceAlone) {
  const auto source = openOps();
  const auto target = openOps();
  select(*source, "REPEATLOOP.8");
  ASSERT_TRUE(target->DropFromEditor(*source, target->Node("NOTE.11")));
  EXPECT_FALSE(source->Changed());
  EXPECT_TRUE(source->oCmdFields->Item("REPEATLOOP.8"));
  EXPECT_EQ(childKeys(target->Node("MAINSEQUENCE.1")).size(), 8);
  expectInStep(*target);
}

TEST_F(OperationsTest, DeleteRemovesEverythingBelowAndSelectsTheNeighbour) {
  const auto editor = openOps();
  expand(*editor, "SUBROUTINESECTION.2");
  select(*editor, "SUBROUTINE.12");
  editor->DeleteNode();
  for (const char *key : {"SUBROUTINE.12", "REPEATLOOP.13", "MOVE.14", "MOVE.15", "NOTE.16"})
    EXPECT_FALSE(editor->oCmdFields->Item(key)) << key;
  EXPECT_EQ(editor->CurrentKey(), "SUBROUTINESECTION.2");
  EXPECT_TRUE(editor->Changed());
  EXPECT_EQ(editor->PanelText("Status"), "Changed ");
  select(*editor, "NOTE.11");
  editor->DeleteNode();
  EXPECT_EQ(editor->CurrentKey(), "REPEATLOOP.8");

  // An assignment in neither list of its command goes with the command.
  editor->DeleteNode("ASPIRATE.5");
  EXPECT_FALSE(editor->oCmdFields->Item("GLOBALVALUEASSIGN.6"));
  // A listed assignment leaves its command's list.
  ASSERT_TRUE(editor->oCmdFields->GlobalValuePreChange()->Item("MOVE.3").contains("GLOBALVALUEASSIGN.4"));
  editor->DeleteNode("GLOBALVALUEASSIGN.4");
  EXPECT_FALSE(editor->oCmdFields->GlobalValuePreChange()->Item("MOVE.3").contains("GLOBALVALUEASSIGN.4"));
  // A root is only emptied.
  editor->DeleteNode("MAINSEQUENCE.1");
  EXPECT_TRUE(editor->Node("MAINSEQUENCE.1"));
  EXPECT_EQ(editor->Node("MAINSEQUENCE.1")->childCount(), 0);
  expectInStep(*editor);
}

TEST_F(OperationsTest, CheckMarksSpreadDownAndUp) {
  const auto editor = openOps();
  editor->Node("MOVE.14")->setCheckState(0, Qt::Unchecked);
  editor->Node("SUBROUTINE.12")->setCheckState(0, Qt::Unchecked);
  editor->Node("SUBROUTINESECTION.2")->setCheckState(0, Qt::Unchecked);
  editor->Node("MOVE.14")->setCheckState(0, Qt::Checked);
  for (const char *key : {"MOVE.14", "REPEATLOOP.13", "SUBROUTINE.12", "SUBROUTINESECTION.2"})
    EXPECT_TRUE(editor->oCmdFields->Item(key)->Selected) << key;
  EXPECT_FALSE(editor->oCmdFields->Item("MOVE.15")->Selected);
  editor->Node("SUBROUTINE.12")->setCheckState(0, Qt::Unchecked);
  EXPECT_FALSE(editor->oCmdFields->Item("MOVE.14")->Selected);
  EXPECT_EQ(editor->Node("MOVE.14")->checkState(0), Qt::Unchecked);
  EXPECT_TRUE(editor->oCmdFields->Item("SUBROUTINESECTION.2")->Selected);
}

TEST_F(OperationsTest, ReadOnlyDocumentRefusesCutPasteAndDelete) {
  const auto editor = openOps();
  editor->setUserValidated(false);
  select(*editor, "NOTE.11");
  editor->EditCut();
  editor->DeleteNode();
  editor->EditCopy();
  EXPECT_FALSE(editor->EditPaste(host.clipboard, editor->Node("MOVE.3")));
  EXPECT_TRUE(editor->oCmdFields->Item("NOTE.11"));
  EXPECT_FALSE(editor->Changed());
}

// Renaming a global value: whole names only; a name another value bears
// gets a suffix; entered letters are capitals.
TEST_F(OperationsTest, GlobalValueRenames) {
  struct Row {
    const char *name;   // entered into the Global Value
    const char *key;    // the key afterwards
    const char *used;   // cboGlobalValue of the assignment
    const char *calc;   // txtValueCalculate of the assignment
    const char *output; // txtOutput of the export
    // The export stores into the assignment's value: its cboGlobalValue
    // follows the rename as `used` does.
  };
  const Row rows[] = {
      {"C", "GLOBALVALUE.C", "C", "C+AREA+A17", "{C} A {AREA}"},
      {"A", "GLOBALVALUE.A", "A", "A+AREA+A17", "{A} A {AREA}"},
      {"", "GLOBALVALUE.A", "A", "A+AREA+A17", "{A} A {AREA}"},
      {"B", "GLOBALVALUE.B_2", "B_2", "B_2+AREA+A17", "{B_2} A {AREA}"},
      {"a", "GLOBALVALUE.A", "A", "A+AREA+A17", "{A} A {AREA}"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const auto editor = openOps();
    Dialogs().Clear();
    select(*editor, "GLOBALVALUE.A");
    host.cmds->globalValueName()->setText(row.name);
    select(*editor, "NOTE.11");
    EXPECT_TRUE(editor->Node(row.key));
    EXPECT_TRUE(editor->oCmdFields->Item(row.key));
    if (QString(row.key) != "GLOBALVALUE.A") {
      EXPECT_FALSE(editor->oCmdFields->Item("GLOBALVALUE.A"));
      EXPECT_FALSE(editor->Node("GLOBALVALUE.A"));
    }
    EXPECT_TRUE(editor->oCmdFields->Item("GLOBALVALUE.B"));
    const auto assign = editor->oCmdFields->Item("GLOBALVALUEASSIGN.4");
    EXPECT_EQ(assign->Value("txtValueCalculate").toString(), row.calc);
    EXPECT_EQ(assign->Value("cboGlobalValue").toString(), row.used);
    EXPECT_EQ(editor->oCmdFields->Item("GLOBALVALUEEXPORT.7")->Value("txtOutput").toString(), row.output);
    EXPECT_EQ(editor->oCmdFields->Item("GLOBALVALUEEXPORT.7")->Value("cboGlobalValue").toString(), row.used);
    EXPECT_EQ(editor->oCmdFields->Item("GLOBALVALUEASSIGN.6")->Value("cboGlobalValue").toString(), "B");
    EXPECT_TRUE(Dialogs().Questions().isEmpty());
    EXPECT_EQ(editor->oCmdFields->GlobalValueList.count("GLOBALVALUE."), 2);
    expectInStep(*editor);
  }
}

// Stored while it stays shown (a copy), a renamed global value moves the
// pane to its new key and keeps what the page holds.
TEST_F(OperationsTest, GlobalValueRenamedWhileShownKeepsItsPage) {
  const auto editor = openOps();
  select(*editor, "GLOBALVALUE.A");
  QLineEdit *name = host.cmds->globalValueName();
  name->clear();
  QTest::keyClicks(name, "dil 1");
  auto *caption = name->parentWidget()->findChild<QLineEdit *>("txtCaption");
  caption->setText("Dilution");
  editor->EditCopy();
  EXPECT_EQ(editor->PaneKey(), "GLOBALVALUE.DIL_1");
  EXPECT_TRUE(editor->Node("GLOBALVALUE.DIL_1"));
  EXPECT_FALSE(editor->oCmdFields->Item("GLOBALVALUE.A"));
  EXPECT_EQ(editor->oCmdFields->Item("GLOBALVALUEASSIGN.4")->Value("cboGlobalValue").toString(), "DIL_1");
  select(*editor, "NOTE.11");
  const auto stored = editor->oCmdFields->Item("GLOBALVALUE.DIL_1");
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->Value("txtName").toString(), "DIL_1");
  EXPECT_EQ(stored->Value("txtCaption").toString(), "Dilution");
  EXPECT_EQ(stored->Text, "Global Value : Dilution");
  expectInStep(*editor);
}

// With the real Global Value Assign page, showing an assignment and then
// selecting another command stores what the page shows and changes nothing:
// a deleted global value stays named, an undeclared name stays typed.
TEST_F(OperationsTest, AnAssignmentShownAndLeftKeepsWhatItSays) {
  const auto real = ComponentFactory::CreateAs<ICmd>(QStringLiteral("OBGlobalValueAssign.Connect"));
  ASSERT_TRUE(real);
  host.cmds->CmdTemplates()->Remove("GLOBALVALUEASSIGN");
  host.cmds->CmdTemplates()->Add(real);
  const auto editor = openOps();
  const auto assign = editor->oCmdFields->Item("GLOBALVALUEASSIGN.4");
  assign->SetValue("cboGlobalValue", "GONE");
  select(*editor, "GLOBALVALUEASSIGN.4");
  select(*editor, "NOTE.11");
  EXPECT_EQ(assign->Value("cboGlobalValue").toString(), "GONE");
  EXPECT_EQ(assign->Value("txtValueCalculate").toString(), "A+AREA+A17");
  EXPECT_EQ(assign->Value("chkUpdateGlobalValueBefore"), QVariant(true));
  EXPECT_EQ(assign->Value("txtParent").toString(), "MOVE.3");
}

// The same with the real Global Value Export page: a stored name that is no
// longer a global value stays the name the export stores into.
TEST_F(OperationsTest, AnExportShownAndLeftKeepsWhatItSays) {
  const auto real = ComponentFactory::CreateAs<ICmd>(QStringLiteral("OBGlobalValueExport.Connect"));
  ASSERT_TRUE(real);
  host.cmds->CmdTemplates()->Remove("GLOBALVALUEEXPORT");
  host.cmds->CmdTemplates()->Add(real);
  const auto editor = openOps();
  const auto exported = editor->oCmdFields->Item("GLOBALVALUEEXPORT.7");
  exported->SetValue("cboGlobalValue", "GONE");
  select(*editor, "GLOBALVALUEEXPORT.7");
  select(*editor, "NOTE.11");
  EXPECT_EQ(exported->Value("cboGlobalValue").toString(), "GONE");
  EXPECT_EQ(exported->Value("txtOutput").toString(), "{A} A {AREA}");
}

TEST_F(OperationsTest, PastedGlobalValueNeverRewritesOtherCommands) {
  const auto editor = openOps();
  // Numbers in other commands' fields look like the pasted value's first key.
  editor->oCmdFields->Item("GLOBALVALUEASSIGN.4")->SetValue("txtValueCalculate", "A+18");
  select(*editor, "GLOBALVALUE.B");
  editor->EditCopy();
  editor->DeleteNode("GLOBALVALUE.B");
  ASSERT_TRUE(editor->EditPaste(host.clipboard, editor->Node("NOTE.11")));
  EXPECT_TRUE(editor->Node("GLOBALVALUE.B"));
  EXPECT_EQ(editor->oCmdFields->Item("GLOBALVALUEASSIGN.4")->Value("txtValueCalculate").toString(), "A+18");
  // Pasted again, the name is taken: the copy gets a name of its own and the
  // other keeps its fields.
  Dialogs().Clear();
  ASSERT_TRUE(editor->EditPaste(host.clipboard, editor->Node("NOTE.11")));
  EXPECT_TRUE(Dialogs().Questions().isEmpty());
  EXPECT_TRUE(editor->Node("GLOBALVALUE.B_2"));
  EXPECT_EQ(editor->oCmdFields->Item("GLOBALVALUE.B_2")->Value("txtName").toString(), "B_2");
  EXPECT_EQ(editor->oCmdFields->Item("GLOBALVALUEASSIGN.4")->Value("txtValueCalculate").toString(), "A+18");
  EXPECT_EQ(editor->oCmdFields->Item("GLOBALVALUE.B")->Value("txtName").toString(), "B");
  expectInStep(*editor);
}

class ExternalTest : public OperationsTest {
protected:
  // A new sequence with an External Sub Routine naming the external fixture.
  std::unique_ptr<frmSequenceEditor> withExternal(QString &esrKey) {
    externalPath = testsupport::CopyFixture("editor/external.obs");
    auto editor = open(testsupport::CopyFixture("editor/ops.obs"));
    select(*editor, "SUBROUTINESECTION.2");
    editor->Toolbox_ButtonClick("EXTERNALSUBROUTINE", "External");
    esrKey = editor->PaneKey();
    const auto record = editor->oCmdFields->Item(esrKey);
    record->SetValue("txtPath", QFileInfo(externalPath).absolutePath());
    record->SetValue("txtFilename", QFileInfo(externalPath).fileName());
    record->Changed = false;
    return editor;
  }
  QString externalPath;
};

TEST_F(ExternalTest, ImportCopiesTheProceduresAndReloadKeepsOneCopy) {
  QString esr;
  const auto editor = withExternal(esr);
  editor->oCmdFields->Item("GLOBALVALUEASSIGN.4")->SetValue("cboGlobalValue", "X");
  editor->LoadExternalFile();
  const QStringList procedures = childKeys(editor->Node(esr));
  ASSERT_EQ(procedures.size(), 2);
  EXPECT_TRUE(procedures[0].startsWith("SUBROUTINE.3."));
  EXPECT_TRUE(procedures[1].startsWith("SUBROUTINE.11."));
  EXPECT_EQ(childTexts(editor->Node(procedures[0])), QStringList({"Global Value : X", "Repeat", "Export", "Move 9"}));
  EXPECT_TRUE(editor->Node("GLOBALVALUE.X"));
  const QTreeWidgetItem *aspirate = nodeByText(*editor, "Aspirate 6");
  ASSERT_TRUE(aspirate);
  EXPECT_EQ(aspirate->parent()->text(0), "Repeat");
  ASSERT_EQ(aspirate->childCount(), 1);
  const QString assignKey = frmSequenceEditor::NodeKey(aspirate->child(0));
  const auto assign = editor->oCmdFields->Item(assignKey);
  EXPECT_EQ(assign->Value("cboGlobalValue").toString(), "X");
  EXPECT_EQ(assign->Value("txtParent").toString(), frmSequenceEditor::NodeKey(aspirate));
  EXPECT_TRUE(
      editor->oCmdFields->GlobalValuePreChange()->Item(frmSequenceEditor::NodeKey(aspirate)).contains(assignKey));
  // A value the file uses but does not define keeps its name.
  const QTreeWidgetItem *move9 = nodeByText(*editor, "Move 9");
  ASSERT_TRUE(move9);
  EXPECT_EQ(editor->oCmdFields->Item(frmSequenceEditor::NodeKey(move9->child(0)))->Value("cboGlobalValue").toString(),
            "Q");
  // Nothing outside the copy was rewritten.
  EXPECT_EQ(editor->oCmdFields->Item("GLOBALVALUEASSIGN.4")->Value("cboGlobalValue").toString(), "X");
  // The file's stamp, its size included.
  const auto record = editor->oCmdFields->Item(esr);
  EXPECT_FALSE(record->Value("lblFileDate").toString().isEmpty());
  EXPECT_FALSE(record->Value("lblFileTime").toString().isEmpty());
  EXPECT_EQ(record->Value("lblFileSize").toString(), QString::number(QFileInfo(externalPath).size()));
  expectInStep(*editor);

  const int count = editor->oCmdFields->Count();
  editor->LoadExternalFile();
  editor->LoadExternalFile();
  EXPECT_EQ(editor->oCmdFields->Count(), count);
  EXPECT_EQ(childKeys(editor->Node(esr)).size(), 2);
  expectInStep(*editor);

  // Copied commands cannot be deleted or cut one by one; the whole External
  // Sub Routine can.
  const QString copied = frmSequenceEditor::NodeKey(nodeByText(*editor, "Move 5"));
  editor->DeleteNode(copied);
  editor->SelectNode(editor->Node(copied));
  editor->EditCut();
  EXPECT_TRUE(editor->oCmdFields->Item(copied));
  editor->DeleteNode(esr);
  EXPECT_FALSE(editor->oCmdFields->Item(copied));
  EXPECT_FALSE(editor->oCmdFields->Item("GLOBALVALUE.X"));
  expectInStep(*editor);
}

TEST_F(ExternalTest, ReloadOfAMissingFileKeepsTheOldCopyAndSaysSo) {
  QString esr;
  const auto editor = withExternal(esr);
  editor->LoadExternalFile();
  const int count = editor->oCmdFields->Count();
  QFile::remove(externalPath);
  Dialogs().Clear();
  editor->LoadExternalFile();
  EXPECT_EQ(Dialogs().Questions().size(), 1);
  EXPECT_TRUE(Dialogs().Questions()[0].prompt.contains("kept"));
  EXPECT_EQ(editor->oCmdFields->Count(), count);
  EXPECT_EQ(childKeys(editor->Node(esr)).size(), 2);

  testsupport::WriteFile(externalPath, "<sequencefile>broken");
  Dialogs().Clear();
  editor->LoadExternalFile();
  EXPECT_EQ(Dialogs().Questions().size(), 1);
  EXPECT_EQ(editor->oCmdFields->Count(), count);
}

TEST_F(ExternalTest, ImportedNameTakenHereIsRenamedConsistently) {
  QString esr;
  const auto editor = withExternal(esr);
  // The document defines X already: the copy keeps a name of its own and its
  // commands follow it; the document's own X is untouched.
  select(*editor, "GLOBALVALUE.A");
  host.cmds->globalValueName()->setText("X");
  select(*editor, esr);
  ASSERT_TRUE(editor->Node("GLOBALVALUE.X"));
  Dialogs().Clear();
  editor->LoadExternalFile();
  EXPECT_TRUE(Dialogs().Questions().isEmpty());
  const QTreeWidgetItem *aspirate = nodeByText(*editor, "Aspirate 6");
  ASSERT_TRUE(aspirate);
  const QString used =
      editor->oCmdFields->Item(frmSequenceEditor::NodeKey(aspirate->child(0)))->Value("cboGlobalValue").toString();
  EXPECT_EQ(used, "X_2");
  EXPECT_TRUE(editor->oCmdFields->Item("GLOBALVALUE." + used));
  EXPECT_EQ(editor->oCmdFields->Item("GLOBALVALUEASSIGN.4")->Value("cboGlobalValue").toString(), "X");
  expectInStep(*editor);
}

} // namespace
