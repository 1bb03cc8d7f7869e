// The sequence editor window: opening files into the tree, adding commands,
// the command pane and its hand-over between windows, the changed flag.
#include "cmdfields.h"
#include "editor/frmsequenceeditor.h"
#include "editordoubles.h"
#include "testsupport.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

using testsupport::Dialogs;

// Drives frmSequenceEditor through its public calls and through key and mouse events, with a
// FakeEditorHost in place of the surrounding program. A command appears in three places that the
// tests hold against each other: as a node of the tree, as a record in oCmdFields and as values in
// a command form shown in the pane. Keys such as MOVE.3 join the three. The forms belong to the
// host and are shared by its editors, so a typed value counts for the editor that shows the form.
// In the button calls, 6 stores the form, 7 restores it and 8 switches test mode.
QStringList topKeys(const QTreeWidget &tree) {
  QStringList keys;
  for (int i = 0; i < tree.topLevelItemCount(); ++i)
    keys << frmSequenceEditor::NodeKey(tree.topLevelItem(i));
  return keys;
}

// A node that does not exist counts as not ticked, so a false result alone doesn't prove that the
// command is in the tree.
bool ticked(const frmSequenceEditor &editor, const QString &key) {
  const QTreeWidgetItem *node = editor.Node(key);
  return node && node->checkState(0) == Qt::Checked;
}

// The host is a member and the editors are locals of the test bodies, so every editor is gone
// before the host it was built on.
class EditorTest : public ::testing::Test {
protected:
  // The window is shown at a fixed size because the visibility, focus and geometry checks depend
  // on it.
  std::unique_ptr<frmSequenceEditor> newEditor() {
    auto editor = std::make_unique<frmSequenceEditor>(host);
    editor->resize(900, 600);
    editor->show();
    return editor;
  }
  std::unique_ptr<frmSequenceEditor> openNew() {
    auto editor = newEditor();
    // EXPECT is used because ASSERT returns without a value and so does not compile in a function
    // that returns an editor.
    EXPECT_TRUE(editor->GetSequenceFile(QStringLiteral("<New>")));
    return editor;
  }
  std::unique_ptr<frmSequenceEditor> openFixture(const QString &name) {
    auto editor = newEditor();
    // The editor opens a copy in the data folder, so the fixture itself stays as it is.
    EXPECT_TRUE(editor->GetSequenceFile(testsupport::CopyFixture("editor/" + name)));
    return editor;
  }
  QString shownVolume() { return host.form("MOVE").txtVolume->text(); }

  // Its forms outlast a change of editor, which the hand-over between two windows relies on.
  FakeEditorHost host;
};

TEST_F(EditorTest, NewSequenceHoldsExactlyTheTwoTickedRoots) {
  const auto editor = openNew();
  EXPECT_EQ(topKeys(*editor->tvwList), QStringList({"MAINSEQUENCE.1", "SUBROUTINESECTION.2"}));
  EXPECT_EQ(documentKeys(*editor->oCmdFields), QStringList({"MAINSEQUENCE.1", "SUBROUTINESECTION.2"}));
  EXPECT_TRUE(ticked(*editor, "MAINSEQUENCE.1"));
  EXPECT_TRUE(ticked(*editor, "SUBROUTINESECTION.2"));
  EXPECT_EQ(editor->windowTitle(), "<New>");
  // A status panel with nothing to tell holds one blank, and panel texts end with a blank, hence
  // "Changed " and "Sequence OK " further down.
  EXPECT_EQ(editor->PanelText("Status"), " ");
  EXPECT_FALSE(editor->Changed());
  EXPECT_TRUE(editor->UserValidated());
  EXPECT_EQ(editor->PaneKey(), "MAINSEQUENCE.1");
  EXPECT_TRUE(host.mru.isEmpty());
  EXPECT_TRUE(Dialogs().Questions().isEmpty());
}

TEST_F(EditorTest, CancelledOpenDialogGivesANewSequence) {
  auto editor = newEditor();
  QString name, path;
  // No answer is queued for the file dialog, which counts as cancelled. The call still succeeds
  // and falls back to a new sequence.
  ASSERT_TRUE(editor->GetSequenceFile(name, path));
  ASSERT_EQ(Dialogs().Questions().size(), 1);
  EXPECT_EQ(Dialogs().Questions()[0].kind, ScriptedDialogs::Question::File);
  EXPECT_EQ(editor->windowTitle(), "<New>");
  EXPECT_TRUE(host.mru.isEmpty());
  EXPECT_FALSE(editor->Changed());
}

TEST_F(EditorTest, FileOpensAsTreeInDocumentOrderWithRegistersCarriedThroughTickedCommands) {
  const auto editor = openFixture("tree.obs");
  EXPECT_EQ(topKeys(*editor->tvwList), QStringList({"MAINSEQUENCE.1", "SUBROUTINESECTION.2"}));
  // The number in a key is unique across the whole document: the loop's children go on with 6 and
  // 7, the procedures with 8 and 9.
  EXPECT_EQ(childKeys(editor->Node("MAINSEQUENCE.1")), QStringList({"ASPIRATE.3", "MOVE.4", "REPEATLOOP.5"}));
  EXPECT_EQ(childKeys(editor->Node("REPEATLOOP.5")), QStringList({"ASPIRATE.6", "MOVE.7"}));
  EXPECT_EQ(childKeys(editor->Node("SUBROUTINESECTION.2")), QStringList({"SUBROUTINE.8"}));
  EXPECT_EQ(childKeys(editor->Node("SUBROUTINE.8")), QStringList({"MOVE.9"}));
  EXPECT_FALSE(ticked(*editor, "ASPIRATE.6"));
  EXPECT_TRUE(ticked(*editor, "MOVE.7"));
  EXPECT_EQ(editor->Node("MOVE.4")->text(0), "Move 10");

  // The Aspirate defines register 2; every later ticked command takes it,
  // on into the procedures; the unticked one keeps its own value and its
  // stored invalid picture.
  auto reg = [&](const QString &key) { return editor->oCmdFields->Item(key)->Value("VALIDATE:Register2").toInt(); };
  EXPECT_EQ(reg("MOVE.4"), 5);
  // MOVE.7 follows the unticked ASPIRATE.6 and still gets 5, so an unticked command neither takes
  // the register nor passes on its own 9.
  EXPECT_EQ(reg("MOVE.7"), 5);
  EXPECT_EQ(reg("MOVE.9"), 5);
  EXPECT_EQ(reg("ASPIRATE.6"), 9);
  EXPECT_EQ(frmSequenceEditor::NodeImageKey(editor->Node("ASPIRATE.6")), "ASPIRATEINVALID");
  // Stored invalid but ticked: checked again, and valid now.
  EXPECT_EQ(frmSequenceEditor::NodeImageKey(editor->Node("MOVE.4")), "MOVE");

  EXPECT_EQ(editor->windowTitle(), "tree.obs");
  EXPECT_EQ(editor->txtDescription->text(), "Register walk");
  EXPECT_EQ(host.mru, QStringList({testsupport::DataDir() + "/tree.obs"}));
  // Carrying registers and checking commands while opening is no edit by the user, so the document
  // must not ask to be saved.
  EXPECT_FALSE(editor->Changed());
  EXPECT_EQ(editor->PanelText("Status"), " ");
  EXPECT_EQ(editor->PanelText("ValidFile"), "Sequence OK ");
  EXPECT_TRUE(editor->FileValid());
  EXPECT_EQ(editor->PanelText("Caption"), "Pellion ");
}

TEST_F(EditorTest, UnreadableFileOpensNothingAndSaysWhy) {
  for (const QString &path :
       {testsupport::CopyFixture("editor/damaged.obs"), testsupport::DataDir() + "/missing.obs"}) {
    // Cleared for each of the two paths, so that exactly one message is counted for the damaged
    // file and one for the missing file.
    Dialogs().Clear();
    auto editor = newEditor();
    EXPECT_FALSE(editor->GetSequenceFile(path)) << path.toStdString();
    ASSERT_EQ(Dialogs().Questions().size(), 1);
    EXPECT_TRUE(Dialogs().Questions()[0].prompt.contains(QFileInfo(path).fileName()))
        << Dialogs().Questions()[0].prompt.toStdString();
    EXPECT_EQ(Dialogs().Questions()[0].title, "Sequence File Editor");
  }
  EXPECT_TRUE(host.mru.isEmpty());
}

TEST_F(EditorTest, AddingUnderTheMainSequenceGivesTheNextKeyTickedAndShown) {
  const auto editor = openNew();
  editor->Toolbox_ButtonClick("MOVE", "Move");
  EXPECT_EQ(childKeys(editor->Node("MAINSEQUENCE.1")), QStringList({"MOVE.3"}));
  // The new Move stands before the procedures although its number is higher: numbers follow the
  // order of creation, positions follow the tree.
  EXPECT_EQ(documentKeys(*editor->oCmdFields), QStringList({"MAINSEQUENCE.1", "MOVE.3", "SUBROUTINESECTION.2"}));
  EXPECT_TRUE(ticked(*editor, "MOVE.3"));
  const auto record = editor->oCmdFields->Item("MOVE.3");
  EXPECT_TRUE(record->Selected);
  EXPECT_TRUE(record->Valid);
  EXPECT_EQ(record->ParentKey, "MAINSEQUENCE.1");
  EXPECT_EQ(editor->PaneKey(), "MOVE.3");
  EXPECT_EQ(editor->CurrentKey(), "MOVE.3");
  // The form's frame is moved into this window's command area. A widget has one parent, so only
  // one editor at a time can hold it.
  EXPECT_EQ(host.form("MOVE").Frame()->parentWidget(), editor->picCmd);
  EXPECT_EQ(editor->PanelText("CmdKey"), "MOVE.3 ");
  EXPECT_TRUE(editor->Changed());
  EXPECT_EQ(editor->PanelText("Status"), "Changed ");

  // A second command goes right after the selected one.
  editor->Toolbox_ButtonClick("ASPIRATE", "Aspirate");
  EXPECT_EQ(childKeys(editor->Node("MAINSEQUENCE.1")), QStringList({"MOVE.3", "ASPIRATE.4"}));
  // The Move shown before is never stored into the new Aspirate.
  EXPECT_EQ(editor->oCmdFields->Item("ASPIRATE.4")->Text, "ASPIRATE");
  EXPECT_EQ(editor->Node("ASPIRATE.4")->text(0), "ASPIRATE");
}

TEST_F(EditorTest, AssignmentsGoLastInTheTreeButRightAfterTheirCommandInTheDocument) {
  const auto editor = openNew();
  editor->Toolbox_ButtonClick("MOVE", "Move");
  editor->Toolbox_ButtonClick("GLOBALVALUEASSIGN", "Assign");
  // Adding the first assignment selected it. Going back to the Move makes the second one a child
  // of the same command.
  editor->SelectNode(editor->Node("MOVE.3"));
  editor->Toolbox_ButtonClick("GLOBALVALUEASSIGN", "Assign");
  // The tree appends, giving 4 then 5, whereas the document puts the newest right behind its
  // command, giving 5 then 4. Code that maps a tree position to a document index has to allow for
  // this.
  EXPECT_EQ(childKeys(editor->Node("MOVE.3")), QStringList({"GLOBALVALUEASSIGN.4", "GLOBALVALUEASSIGN.5"}));
  EXPECT_EQ(documentKeys(*editor->oCmdFields), QStringList({"MAINSEQUENCE.1", "MOVE.3", "GLOBALVALUEASSIGN.5",
                                                            "GLOBALVALUEASSIGN.4", "SUBROUTINESECTION.2"}));
  EXPECT_EQ(editor->oCmdFields->Item("GLOBALVALUEASSIGN.5")->ParentKey, "MOVE.3");

  // A loop shown open takes a new command after its leading assignments.
  editor->SelectNode(editor->Node("MOVE.3"));
  editor->Toolbox_ButtonClick("REPEATLOOP", "Loop");
  editor->Toolbox_ButtonClick("GLOBALVALUEASSIGN", "Assign"); // GLOBALVALUEASSIGN.7, in the loop
  editor->SelectNode(editor->Node("REPEATLOOP.6"));
  editor->Toolbox_ButtonClick("MOVE", "Move");
  EXPECT_EQ(childKeys(editor->Node("REPEATLOOP.6")), QStringList({"GLOBALVALUEASSIGN.7", "MOVE.8"}));
  // Compared by index because the tree alone does not show where the record went in the document.
  EXPECT_EQ(editor->oCmdFields->IndexOf("MOVE.8"), editor->oCmdFields->IndexOf("GLOBALVALUEASSIGN.7") + 1);
}

TEST_F(EditorTest, RefusedOrForbiddenAddChangesNothing) {
  const auto editor = openNew();
  // The procedures' root takes no Move. The refusal must leave the two roots, the changed flag and
  // the selection as they were.
  editor->SelectNode(editor->Node("SUBROUTINESECTION.2"));
  editor->Toolbox_ButtonClick("MOVE", "Move");
  EXPECT_EQ(editor->oCmdFields->Count(), 2);
  EXPECT_FALSE(editor->Changed());
  EXPECT_EQ(editor->CurrentKey(), "SUBROUTINESECTION.2");

  // A read-only document takes no commands.
  editor->setUserValidated(false);
  // The Main Sequence would take a Move, so here the refusal can come from the read-only state
  // alone.
  editor->SelectNode(editor->Node("MAINSEQUENCE.1"));
  editor->Toolbox_ButtonClick("MOVE", "Move");
  EXPECT_EQ(editor->oCmdFields->Count(), 2);
}

TEST_F(EditorTest, SetStoresAndValidatesUndoRestores) {
  const auto editor = openNew();
  editor->Toolbox_ButtonClick("MOVE", "Move");
  // The flag set by adding the Move is taken back, so what follows shows the effect of restoring
  // and storing by themselves.
  editor->oCmdFields->Changed = false;
  QLineEdit *volume = host.form("MOVE").txtVolume;

  volume->setText("77");
  // Restoring fills the form from the record, which still holds 50, and leaves the document
  // unchanged.
  editor->cmdButton_Click(7);
  EXPECT_EQ(volume->text(), "50");
  EXPECT_FALSE(editor->Changed());

  volume->setText("66");
  editor->cmdButton_Click(6);
  const auto record = editor->oCmdFields->Item("MOVE.3");
  EXPECT_EQ(record->Value("txtVolume").toDouble(), 66.0);
  EXPECT_TRUE(editor->Changed());
  // The caption in the tree follows the stored value, so storing also has to refresh the node.
  EXPECT_EQ(editor->Node("MOVE.3")->text(0), "MOVE 66");
  EXPECT_FALSE(editor->txtErrors->isVisible());

  volume->setText("0");
  // An invalid value is not thrown back: the command is marked invalid in its record and by its
  // picture, and the reasons appear one to a line.
  editor->cmdButton_Click(6);
  EXPECT_FALSE(record->Valid);
  EXPECT_EQ(frmSequenceEditor::NodeImageKey(editor->Node("MOVE.3")), "MOVEINVALID");
  EXPECT_TRUE(editor->txtErrors->isVisible());
  EXPECT_EQ(editor->txtErrors->toPlainText(), "Volume too low\nVolume must be above 0");
  // QRect's bottom() is the last row inside the rectangle, so the first row below it is one
  // further.
  EXPECT_EQ(editor->PanelText("ValidCommands"), "Command errors ");
  // The error box takes its place below the command area.
  EXPECT_EQ(editor->txtErrors->y(), editor->picFrame->geometry().bottom() + 1);
}

// A screen reader names the window's own boxes: the file's title by its
// caption, the reasons a command is invalid as the status bar calls them.
TEST_F(EditorTest, TheTitleAndErrorBoxesAreNamedForAScreenReader) {
  const auto editor = openNew();
  editor->Toolbox_ButtonClick("MOVE", "Move");
  host.form("MOVE").txtVolume->setText("0");
  editor->cmdButton_Click(6);
  ASSERT_TRUE(editor->txtErrors->isVisible());
  // A control without an accessible interface gives an empty name, which fails the comparison
  // instead of crashing the test.
  const auto name = [](QWidget *control) {
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(control);
    return accessible ? accessible->text(QAccessible::Name) : QString();
  };
  // Told apart from the Title box of a group or procedure page below it.
  EXPECT_EQ(name(editor->txtDescription), "Sequence title");
  EXPECT_EQ(name(editor->txtErrors), "Command errors");
  EXPECT_EQ(name(editor->txtErrors), editor->PanelText("ValidCommands").trimmed());

  // The command tree by what it holds, its one column by the same name (not
  // a number), and its items by their text with their tick.
  QAccessibleInterface *tree = QAccessible::queryAccessibleInterface(editor->tvwList);
  ASSERT_TRUE(tree);
  EXPECT_EQ(tree->text(QAccessible::Name), "Commands");
  ASSERT_TRUE(tree->tableInterface());
  EXPECT_EQ(tree->tableInterface()->columnDescription(0), "Commands");
  QStringList items;
  for (int i = 0; i < tree->childCount(); ++i) {
    QAccessibleInterface *item = tree->child(i);
    // The tree's accessible children can include header cells, so anything that isn't an item is
    // passed over.
    if (!item || item->role() != QAccessible::TreeItem)
      continue;
    const QAccessible::State state = item->state();
    items << item->text(QAccessible::Name) + (state.checkable ? (state.checked ? " [x]" : " [ ]") : "");
  }
  QStringList expected;
  for (int i = 0; i < editor->tvwList->topLevelItemCount(); ++i) {
    const QTreeWidgetItem *node = editor->tvwList->topLevelItem(i);
    expected << node->text(0) + (node->checkState(0) == Qt::Checked ? " [x]" : " [ ]");
  }
  // An empty list would let the loop below pass without checking anything.
  EXPECT_FALSE(expected.isEmpty());
  // Checked in one direction only: the tree also offers child commands, which the list of roots
  // does not contain.
  for (const QString &node : expected)
    EXPECT_TRUE(items.contains(node)) << node.toStdString() << " not in " << items.join(", ").toStdString();
}

TEST_F(EditorTest, AutoCorrectShowsTheCorrectedValues) {
  // The rule is written before the editor is opened and the command stored, so it is in force when
  // the volume is checked.
  testsupport::WriteFile(testsupport::DataDir() + "/Pellion.ini", "[Rules]\r\nAutoCorrect=1\r\n");
  const auto editor = openNew();
  editor->Toolbox_ButtonClick("MOVE", "Move");
  host.form("MOVE").txtVolume->setText("0");
  editor->cmdButton_Click(6);
  // The 0 that was refused in the test before is raised to 1, and the form shows it without
  // another action by the user.
  EXPECT_EQ(host.form("MOVE").txtVolume->text(), "1");
  EXPECT_TRUE(host.form("MOVE").autoCorrectCalls.contains("MOVE.3"));
}

TEST_F(EditorTest, FrameIsHandedOverBetweenTwoEditors) {
  const auto first = openNew();
  first->Toolbox_ButtonClick("MOVE", "Move");
  QLineEdit *volume = host.form("MOVE").txtVolume;
  volume->setText("11");
  first->cmdButton_Click(6);
  first->DoDeactivate();

  // Both documents count their keys from the start, so each has a MOVE.3 of its own. A mix-up of
  // the shared form would therefore store into a record that exists, and only the values can
  // reveal it.
  const auto second = openNew();
  EXPECT_EQ(host.ToolboxParent(), second.get());
  second->Toolbox_ButtonClick("MOVE", "Move");
  volume->setText("23"); // not yet stored: deactivating stores it
  second->DoDeactivate();
  EXPECT_EQ(second->oCmdFields->Item("MOVE.3")->Value("txtVolume").toDouble(), 23.0);
  // While the frame is away, the window shows a picture in picBuffer instead of the live command
  // area.
  EXPECT_TRUE(second->picBuffer->isVisibleTo(second.get()));
  EXPECT_FALSE(second->picCmd->isVisibleTo(second.get()));
  EXPECT_FALSE(second->picBuffer->pixmap().isNull());

  first->DoActivate();
  EXPECT_EQ(host.ToolboxParent(), first.get());
  EXPECT_EQ(host.form("MOVE").Frame()->parentWidget(), first->picCmd);
  // The same edit field held 23 a moment ago. Taking the frame back has to load the first
  // document's own value into it.
  EXPECT_EQ(volume->text(), "11");
  EXPECT_EQ(first->oCmdFields->Item("MOVE.3")->Value("txtVolume").toDouble(), 11.0);

  // Closing the inactive window stores nothing of the other one's values.
  volume->setText("12");
  // With the flag cleared the close asks nothing, so what is tested is whether the inactive window
  // leaves the shared form alone.
  second->oCmdFields->Changed = false;
  // Form_Unload answers true when the window must stay open and false when it may close.
  EXPECT_FALSE(second->Form_Unload());
  EXPECT_EQ(host.form("MOVE").Frame()->parentWidget(), first->picCmd);
  // The 12 typed above has not been stored by either window, so the record still holds 11.
  EXPECT_EQ(first->oCmdFields->Item("MOVE.3")->Value("txtVolume").toDouble(), 11.0);
}

TEST_F(EditorTest, CheckMarksAndDescriptionMarkTheDocumentChanged) {
  const auto editor = openFixture("tree.obs");
  ASSERT_FALSE(editor->Changed());
  // Unticking a group unticks the commands in it, in the tree and in their records alike.
  editor->Node("REPEATLOOP.5")->setCheckState(0, Qt::Unchecked);
  EXPECT_TRUE(editor->Changed());
  EXPECT_FALSE(editor->oCmdFields->Item("MOVE.7")->Selected);
  EXPECT_FALSE(ticked(*editor, "MOVE.7"));
  EXPECT_EQ(editor->PanelText("Status"), "Changed ");

  // Ticking a command ticks its ancestors.
  editor->oCmdFields->Changed = false;
  // Only the one child is ticked here; the loop above it must follow, or the command would stand
  // ticked in an unticked group.
  editor->Node("ASPIRATE.6")->setCheckState(0, Qt::Checked);
  EXPECT_TRUE(ticked(*editor, "REPEATLOOP.5"));
  EXPECT_TRUE(editor->oCmdFields->Item("REPEATLOOP.5")->Selected);
  EXPECT_TRUE(editor->Changed());

  const auto other = openFixture("tree.obs");
  // End puts the cursor behind the existing text, so that the typed mark is appended to it.
  QTest::keyClick(other->txtDescription, Qt::Key_End);
  QTest::keyClicks(other->txtDescription, "!");
  EXPECT_EQ(other->oCmdFields->FileInfo().Description, "Register walk!");
  EXPECT_TRUE(other->Changed());
}

TEST_F(EditorTest, CommandWithoutItsPlugInShowsMarkedWithoutFrame) {
  const auto editor = openNew();
  // The record is added without a command object, which stands for a command whose plug-in is not
  // there. Its text and reason have to come from the record itself.
  const auto record = editor->oCmdFields->AddFields(nullptr, "MAINSEQUENCE.1", "PUMPX.7");
  record->Text = "Pump 3";
  record->Selected = true;
  record->FailText = "The command PUMPX is not installed.";
  auto tree = std::make_unique<QTreeWidget>();
  editor->AddAllNodes(*editor->tvwList, *editor->oCmdFields);
  QTreeWidgetItem *node = editor->Node("PUMPX.7");
  ASSERT_NE(node, nullptr);
  EXPECT_TRUE(frmSequenceEditor::NodeNotInstalled(node));
  EXPECT_EQ(node->text(0), "Pump 3 (not installed)");

  editor->SelectNode(node);
  EXPECT_EQ(editor->PaneKey(), "PUMPX.7");
  // No child widget in the command area means that the frame shown before has been taken out, not
  // just covered.
  EXPECT_TRUE(editor->picCmd->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly).isEmpty());
  EXPECT_EQ(editor->txtErrors->toPlainText(), "The command PUMPX is not installed.");
  EXPECT_FALSE(editor->cmdButton(8)->isEnabled());
  // Walking the registers leaves it as the reader kept it.
  editor->RegisterNodes();
  // A pass over the registers checks commands again, but one without a plug-in can't be checked
  // and must not turn valid.
  EXPECT_FALSE(record->Valid);
}

// Test mode pressed from the keyboard: the keyboard rests on the button
// that ends it while the commands are tried, on the tree once it ends, and
// nowhere out of sight in between.
TEST_F(EditorTest, LeavingTestModeValidatesEditedCommandsAtOnce) {
  const auto editor = openNew();
  editor->activateWindow();
  // QApplication reports a focus widget only in the active window, so the focus checks below would
  // mean nothing without this wait.
  ASSERT_TRUE(QTest::qWaitForWindowActive(editor.get()));
  editor->Toolbox_ButtonClick("ASPIRATE", "Aspirate");
  ASSERT_TRUE(editor->cmdButton(8)->isEnabled());
  editor->cmdButton(8)->setFocus();
  QTest::keyClick(editor->cmdButton(8), Qt::Key_Space);
  EXPECT_TRUE(editor->TestMode());
  // Test mode disables the tree, so the focus must rest on a control that stays enabled.
  EXPECT_EQ(QApplication::focusWidget(), editor->cmdButton(8));
  EXPECT_EQ(host.tests, QStringList({"ASPIRATE.3"}));
  EXPECT_TRUE(host.form("ASPIRATE").testMode);
  EXPECT_FALSE(editor->tvwList->isEnabled());
  EXPECT_TRUE(editor->txtErrors->toPlainText().startsWith("Note: Operating in test mode"));
  // True means the close is refused.
  EXPECT_TRUE(editor->Form_Unload()); // cannot close in test mode

  QTest::keyClick(editor->cmdButton(8), Qt::Key_Space);
  EXPECT_FALSE(editor->TestMode());
  EXPECT_EQ(QApplication::focusWidget(), editor->tvwList);
  // The host is told of both ends: the command's key when the trial starts, "end" when it stops.
  EXPECT_EQ(host.tests.last(), "end");
  EXPECT_EQ(editor->cmdButton(8)->text(), "Test mode");
  host.form("ASPIRATE").txtVolume->setText("0");
  // After test mode the box must show the reasons of a normal check again, not the note shown
  // during the trial.
  editor->cmdButton_Click(6);
  EXPECT_TRUE(editor->txtErrors->isVisible());
  EXPECT_TRUE(editor->txtErrors->toPlainText().startsWith("Volume too low"));
}

TEST_F(EditorTest, TreeKeysAndRightClick) {
  const auto editor = openFixture("tree.obs");
  editor->tvwList->setFocus();
  QTest::keyClick(editor->tvwList, Qt::Key_C, Qt::ControlModifier);
  // Ctrl+Shift+C must do nothing, which is why the list below holds a single "copy".
  QTest::keyClick(editor->tvwList, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
  QTest::keyClick(editor->tvwList, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(host.edits, QStringList({"copy", "paste"}));

  QTest::keyClick(editor->tvwList, Qt::Key_Down);
  EXPECT_EQ(editor->CurrentKey(), frmSequenceEditor::NodeKey(editor->tvwList->currentItem()));
  EXPECT_EQ(editor->PaneKey(), editor->CurrentKey());

  // visualItemRect gives viewport coordinates, so the click is sent to the viewport and not to the
  // tree widget.
  const QRect procedures = editor->tvwList->visualItemRect(editor->Node("SUBROUTINESECTION.2"));
  QTest::mouseClick(editor->tvwList->viewport(), Qt::RightButton, {}, procedures.center());
  // The menu offers the commands that fit under the clicked node, and the right click also selects
  // that node.
  EXPECT_EQ(host.popups, QStringList({"SUBROUTINE,EXTERNALSUBROUTINE"}));
  EXPECT_EQ(editor->CurrentKey(), "SUBROUTINESECTION.2");
  // Empty space shows no menu.
  QTest::mouseClick(editor->tvwList->viewport(), Qt::RightButton, {},
                    QPoint(5, editor->tvwList->viewport()->height() - 3));
  EXPECT_EQ(host.popups.size(), 1);
}

// Every key that moves the tree's highlight shows the highlighted command,
// as Up and Down do, so the edit keys act on what the user sees highlighted.
TEST_F(EditorTest, KeysThatMoveTheHighlightShowTheHighlightedCommandAndEditItAlone) {
  const auto editor = openFixture("tree.obs");
  // Lets the host's cut act on this editor, since the test looks at what is gone from the document
  // afterwards.
  host.cutsIn = editor.get();
  // The keys walk visible rows only, so closed groups would put other commands under them.
  editor->tvwList->expandAll();
  editor->tvwList->setFocus();
  // Highlight, current key and pane have to name the same command. If they drift apart, an edit
  // key works on something other than what the user sees.
  const auto shows = [&](const QString &key) {
    EXPECT_EQ(frmSequenceEditor::NodeKey(editor->tvwList->currentItem()), key);
    EXPECT_EQ(editor->CurrentKey(), key);
    EXPECT_EQ(editor->PaneKey(), key);
  };

  // End goes to the last command of the tree, the procedure's Move; Ctrl+X
  // cuts that one and not the Aspirate shown before.
  editor->SelectNode(editor->Node("ASPIRATE.3"));
  QTest::keyClick(editor->tvwList, Qt::Key_End);
  shows("MOVE.9");
  QTest::keyClick(editor->tvwList, Qt::Key_X, Qt::ControlModifier);
  EXPECT_FALSE(editor->oCmdFields->Item("MOVE.9"));
  EXPECT_TRUE(editor->oCmdFields->Item("ASPIRATE.3"));
  EXPECT_EQ(documentKeys(host.clipboard), QStringList({"MOVE.9"}));

  // Typing a caption's first letter goes to the next command it begins
  // (after the procedure "Wash" left highlighted by the cut, round to the
  // group "Repeat"). Left, where the style takes it from a child to its
  // group, shows the group.
  QTest::keyClicks(editor->tvwList, "R");
  shows("REPEATLOOP.5");
  QTest::keyClick(editor->tvwList, Qt::Key_Down);
  shows("ASPIRATE.6");
  QTest::keyClick(editor->tvwList, Qt::Key_Left);
  // The expected key is read from the tree because the style decides where Left goes; the check is
  // that the pane follows.
  shows(frmSequenceEditor::NodeKey(editor->tvwList->currentItem()));

  // Page Down and Page Up reach the ends of this short tree.
  QTest::keyClick(editor->tvwList, Qt::Key_PageDown);
  shows(frmSequenceEditor::NodeKey(editor->tvwList->currentItem()));
  QTest::keyClick(editor->tvwList, Qt::Key_PageUp);
  shows("MAINSEQUENCE.1");

  // Home from a child highlights the Main Sequence: Delete empties it (a
  // root is only emptied), and the procedures stay.
  editor->SelectNode(editor->Node("MOVE.7"));
  QTest::keyClick(editor->tvwList, Qt::Key_Home);
  shows("MAINSEQUENCE.1");
  QTest::keyClick(editor->tvwList, Qt::Key_Delete);
  EXPECT_EQ(childKeys(editor->Node("MAINSEQUENCE.1")), QStringList());
  // The procedure's own Move is missing here because it was cut earlier, not because of this
  // Delete.
  EXPECT_EQ(documentKeys(*editor->oCmdFields), QStringList({"MAINSEQUENCE.1", "SUBROUTINESECTION.2", "SUBROUTINE.8"}));
}

// Walking the tree with the arrow keys, onto commands with reasons shown
// (the unticked, invalid Aspirate) and away from them, leaves every node
// showing its own command's caption.
TEST_F(EditorTest, ArrowKeysLeaveEveryNodeWithItsOwnCaption) {
  const auto editor = openFixture("tree.obs");
  editor->tvwList->expandAll();
  editor->tvwList->setFocus();
  editor->SelectNode(editor->Node("SUBROUTINESECTION.2"));
  // From the procedures' root the walk goes up to MOVE.7, ASPIRATE.6 and REPEATLOOP.5, then back
  // down the same way, so the invalid command is entered and left in both directions.
  for (const Qt::Key key : {Qt::Key_Up, Qt::Key_Up, Qt::Key_Up, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down}) {
    QTest::keyClick(editor->tvwList, key);
    SCOPED_TRACE(editor->CurrentKey().toStdString());
    // All records are compared at every step, since a caption written to the wrong node need not
    // land on the current one.
    for (const auto &record : *editor->oCmdFields)
      EXPECT_EQ(editor->Node(record->Key)->text(0).toStdString(), record->Text.toStdString())
          << record->Key.toStdString();
  }
}

TEST_F(EditorTest, ClipboardKeysActOnceWhicheverKeyIsLetGoFirst) {
  const auto editor = openFixture("tree.obs");
  editor->tvwList->setFocus();
  struct Case {
    Qt::Key letter;
    bool ctrlFirst; // Ctrl let go before the letter
    const char *edit;
  };
  for (const Case &c :
       {Case{Qt::Key_C, false, "copy"}, Case{Qt::Key_C, true, "copy"}, Case{Qt::Key_X, false, "cut"},
        Case{Qt::Key_X, true, "cut"}, Case{Qt::Key_V, false, "paste"}, Case{Qt::Key_V, true, "paste"}}) {
    SCOPED_TRACE(std::string(c.edit) + (c.ctrlFirst ? " ctrl first" : " letter first"));
    host.edits.clear();
    QTest::keyPress(editor->tvwList, Qt::Key_Control, Qt::ControlModifier);
    QTest::keyPress(editor->tvwList, c.letter, Qt::ControlModifier);
    if (c.ctrlFirst) {
      QTest::keyRelease(editor->tvwList, Qt::Key_Control, Qt::NoModifier);
      // With Ctrl let go first, the letter's release arrives without a modifier. The edit must
      // still happen, and happen once.
      QTest::keyRelease(editor->tvwList, c.letter, Qt::NoModifier);
    } else {
      QTest::keyRelease(editor->tvwList, c.letter, Qt::ControlModifier);
      QTest::keyRelease(editor->tvwList, Qt::Key_Control, Qt::NoModifier);
    }
    // The whole list is compared, so a second action on release would show up as an extra entry.
    EXPECT_EQ(host.edits, QStringList({c.edit}));
  }
  // The letter alone, or Ctrl alone, does nothing.
  host.edits.clear();
  QTest::keyClick(editor->tvwList, Qt::Key_C);
  // Pressing Ctrl by itself carries the Ctrl modifier too, so the modifier alone must not start an
  // edit.
  QTest::keyClick(editor->tvwList, Qt::Key_Control, Qt::ControlModifier);
  EXPECT_TRUE(host.edits.isEmpty());
}

TEST_F(EditorTest, DeleteKeyDeletesTheSelectedCommandOnlyWithoutModifiers) {
  const auto editor = openFixture("tree.obs");
  QTreeWidgetItem *main = editor->Node("MAINSEQUENCE.1");
  ASSERT_TRUE(main && main->childCount() > 0);
  QTreeWidgetItem *first = main->child(0);
  // Copied before the delete, because the node that holds it does not outlive its command.
  const QString key = frmSequenceEditor::NodeKey(first);
  editor->SelectNode(first);
  editor->tvwList->setFocus();
  for (Qt::KeyboardModifiers modifiers :
       {Qt::KeyboardModifiers(Qt::ShiftModifier), Qt::KeyboardModifiers(Qt::ControlModifier),
        Qt::KeyboardModifiers(Qt::AltModifier)}) {
    QTest::keyClick(editor->tvwList, Qt::Key_Delete, modifiers);
    // Shift, Ctrl and Alt with Delete must each leave the record in place; the number printed on
    // failure tells which one did not.
    EXPECT_TRUE(editor->oCmdFields->Item(key)) << int(modifiers);
  }
  QTest::keyClick(editor->tvwList, Qt::Key_Delete);
  EXPECT_FALSE(editor->oCmdFields->Item(key));
  EXPECT_FALSE(editor->Node(key));
  EXPECT_TRUE(editor->Changed());
}

TEST_F(EditorTest, ResetDeviceOpensResetsAndClosesThePort) {
  const auto editor = openNew();
  editor->ResetDevice("X");
  // The order matters: the reset has to fall between opening and closing the port.
  EXPECT_EQ(host.cmds->link->Calls, QStringList({"PortOpen(True)", "ResetDevice(X)", "PortOpen(False)"}));
  // A driver without an instrument link: nothing happens.
  FakeEditorHost bare;
  bare.cmds->link.reset();
  frmSequenceEditor other(bare);
  // Nothing is compared here; the call has to return without touching the absent link.
  other.ResetDevice(QString());
}

TEST_F(EditorTest, ClosingAsksOnlyForChangedDocuments) {
  const auto editor = openNew();
  // The host knows its windows by this number, and the list of removed ones below is checked for
  // it.
  editor->setProperty("Tag", 4);
  editor->Toolbox_ButtonClick("MOVE", "Move");
  Dialogs().QueueMsgBoxResult(msgbox::Cancel);
  EXPECT_TRUE(editor->Form_Unload());
  ASSERT_EQ(Dialogs().Questions().size(), 1);
  EXPECT_EQ(Dialogs().Questions()[0].prompt, "Save changes ?");
  // No closes without saving: the host lets the window go and the document is emptied.
  Dialogs().QueueMsgBoxResult(msgbox::No);
  EXPECT_FALSE(editor->Form_Unload());
  EXPECT_EQ(host.removed, QList<int>({4}));
  EXPECT_EQ(editor->oCmdFields->Count(), 0);

  const auto unchanged = openNew();
  Dialogs().Clear();
  EXPECT_FALSE(unchanged->Form_Unload());
  EXPECT_TRUE(Dialogs().Questions().isEmpty());
}

// Work on the document holds the editor: a close meanwhile asks nothing,
// says what it waits for, and is left to be made when the last work ends.
TEST_F(EditorTest, ClosingWhileWorkHoldsTheEditorWaitsForTheWork) {
  const auto editor = openNew();
  editor->Toolbox_ButtonClick("MOVE", "Move");
  int ended = 0;
  QObject::connect(editor.get(), &frmSequenceEditor::workEnded, [&] { ++ended; });
  // Each hold lasts as long as the returned object, so resetting it is what ends that piece of
  // work.
  auto pass = editor->HoldWork(frmSequenceEditor::Work::Validating);
  auto save = editor->HoldWork(frmSequenceEditor::Work::Saving);
  Dialogs().Clear();
  EXPECT_TRUE(editor->Form_Unload());
  EXPECT_TRUE(Dialogs().Questions().isEmpty());
  EXPECT_TRUE(editor->CloseWaiting());
  // Two pieces of work are held, and the status names the validation although the save began
  // later.
  EXPECT_EQ(editor->PanelText("Status").trimmed(), "Validating... the window closes when validation ends");
  save.reset();
  // Ending one of two holds sends no signal; the close would otherwise be made while the
  // validation still runs on the document.
  EXPECT_EQ(ended, 0);
  EXPECT_TRUE(editor->Working());
  pass.reset();
  EXPECT_EQ(ended, 1);
  EXPECT_FALSE(editor->Working());
  // The close now made asks as usual; kept, the editor waits no more.
  Dialogs().QueueMsgBoxResult(msgbox::Cancel);
  // The signal only reports that the work is over, so the test makes the waiting close itself.
  EXPECT_TRUE(editor->Form_Unload());
  EXPECT_EQ(Dialogs().Questions().size(), 1);
  EXPECT_FALSE(editor->CloseWaiting());
}

TEST_F(EditorTest, EditLockedFileWithRefusedPasswordOpensReadOnly) {
  QString text = QString::fromUtf8(testsupport::ReadFile(testsupport::Fixture("editor/tree.obs")));
  // The locked file is made from the ordinary fixture by replacing texts. A pattern that no longer
  // matches would leave the file unlocked without an error here, and the count of password
  // questions would then fail.
  text.replace("<editlock>False</editlock>", "<editlock>True</editlock>");
  text.replace("<runlock>False</runlock>", "<runlock>True</runlock>");
  text.replace("<password></password>", "<password>SECRET</password>");
  const QString path = testsupport::WriteFile(testsupport::DataDir() + "/locked.obs", text.toUtf8());

  const auto editor = newEditor();
  // A refused password does not refuse the file: it opens, but can't be edited.
  ASSERT_TRUE(editor->GetSequenceFile(path));
  EXPECT_EQ(host.passwordQuestions, 1);
  EXPECT_FALSE(editor->UserValidated());
  EXPECT_EQ(editor->PanelText("Status"), "Locked ");
  EXPECT_EQ(editor->PanelPicture("Status"), "Locked");
  EXPECT_FALSE(editor->cmdButton(6)->isEnabled());
  EXPECT_FALSE(editor->cmdButton(7)->isEnabled());
  EXPECT_FALSE(editor->chkLock[0]->isEnabled());
  EXPECT_TRUE(editor->chkLock[0]->isChecked());
  EXPECT_TRUE(editor->chkLock[1]->isChecked());
  editor->Toolbox_ButtonClick("MOVE", "Move");
  // Nine is the number of commands in the fixture, two roots included, so the Move was not added.
  EXPECT_EQ(editor->oCmdFields->Count(), 9);

  // The right password opens it for editing.
  host.passwordAccepted = true;
  const auto accepted = newEditor();
  ASSERT_TRUE(accepted->GetSequenceFile(path));
  EXPECT_TRUE(accepted->UserValidated());
  EXPECT_EQ(accepted->PanelText("Status"), " ");
}

TEST_F(EditorTest, ReaderWarningsAreShownOnceTogether) {
  const auto editor = openNew();
  editor->ShowReaderWarnings({});
  EXPECT_TRUE(Dialogs().Questions().isEmpty());
  editor->ShowReaderWarnings({"Record 4 was damaged.", "Record 9 was damaged."});
  ASSERT_EQ(Dialogs().Questions().size(), 1);
  // Several warnings share one box, a line each, instead of stopping the user once per record.
  EXPECT_EQ(Dialogs().Questions()[0].prompt, "Record 4 was damaged.\r\nRecord 9 was damaged.");
}

TEST_F(EditorTest, NarrowWindowScrollsTheCommandPane) {
  const auto editor = openNew();
  editor->Toolbox_ButtonClick("MOVE", "Move");
  editor->resize(400, 300);
  // Makes sure that the pane really is narrower than the 320 pixels the Move's frame needs;
  // otherwise there would be nothing to scroll.
  ASSERT_LT(editor->picFrame->width(), 320);
  EXPECT_TRUE(editor->picHsbScroll->isVisibleTo(editor.get()));
  EXPECT_EQ(editor->picCmd->width(), 320);
  EXPECT_EQ(host.form("MOVE").Frame()->width(), 320);
  editor->hsbScroll->setValue(10);
  // The scroll value is the shift in pixels, applied to the command area as a negative position.
  EXPECT_EQ(editor->picCmd->x(), -10);

  editor->resize(1200, 700);
  EXPECT_FALSE(editor->picHsbScroll->isVisibleTo(editor.get()));
  // Widening the window has to take back the shift of 10, or the frame would stay partly out of
  // sight with no scroll bar to recover it.
  EXPECT_EQ(editor->picCmd->x(), 0);
  EXPECT_EQ(editor->picCmd->width(), editor->picFrame->width());
}

TEST_F(EditorTest, SeparatorDragMovesTheSplitOnRelease) {
  const auto editor = openNew();
  QWidget *bar = editor->picSeparatorBar;
  const int before = bar->x();
  QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(1, 5));
  // Built by hand so that the event states the left button as held, which makes it a drag.
  QMouseEvent move(QEvent::MouseMove, QPointF(101, 5), bar->mapToGlobal(QPointF(101, 5)), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(bar, &move);
  // The pointer's position in the bar is added in full: 101 moves it by 101, without taking off
  // the 1 where it was pressed.
  EXPECT_EQ(bar->x(), before + 101);
  EXPECT_EQ(editor->tvwList->width(), before); // the rest follows on release
  QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(1, 5));
  EXPECT_EQ(editor->tvwList->width(), before + 101);
  EXPECT_EQ(editor->picFrame->x(), bar->x() + bar->width());

  QMouseEvent farLeft(QEvent::MouseMove, QPointF(-5000, 5), bar->mapToGlobal(QPointF(-5000, 5)), Qt::NoButton,
                      Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(bar, &farLeft);
  // However far the pointer goes, the bar stops short of the edge, so it can still be grabbed.
  EXPECT_EQ(bar->x(), 4); // 60 twips
}

TEST_F(EditorTest, FileValidityAndExecutingPanels) {
  const auto editor = openNew();
  editor->oCmdFields->FileInfo().setSequenceFailText("Head 3 is not 2");
  editor->UpdateFileValidation(1);
  EXPECT_EQ(editor->PanelText("ValidFile"), "Sequence invalid ");
  // The label may add more after the reason, so only its beginning is compared.
  EXPECT_TRUE(editor->lblPipettor->text().startsWith("Head 3 is not 2"));
  EXPECT_FALSE(editor->FileValid());
  // 1 marked the sequence as failed and 0 marks it as good, which also clears the label and sets
  // the flag in the file's data.
  editor->UpdateFileValidation(0);
  EXPECT_TRUE(editor->FileValid());
  EXPECT_TRUE(editor->lblPipettor->text().isEmpty());
  EXPECT_TRUE(editor->oCmdFields->FileInfo().SequenceValid);

  editor->setExecuting(true);
  EXPECT_EQ(editor->PanelText("LastRun"), "Executing ");
  EXPECT_FALSE(editor->tvwList->isEnabled());
  editor->oCmdFields->Changed = false;
  editor->setChanged(true); // ignored while running
  EXPECT_FALSE(editor->Changed());
  // A running sequence refuses the close even though the document is unchanged, so this true can't
  // come from a question about saving.
  EXPECT_TRUE(editor->Form_Unload());
  editor->setExecuting(false);
  EXPECT_EQ(editor->PanelText("LastRun"), " ");
  EXPECT_TRUE(editor->tvwList->isEnabled());
}

TEST_F(EditorTest, NewEditorIsCentredAtNinetyFivePercent) {
  // 95 percent of 1000 by 800 is 950 by 760; the 50 and 40 left over are halved into the offsets
  // 25 and 20.
  EXPECT_EQ(frmSequenceEditor::PlaceInClientArea(QSize(1000, 800)), QRect(25, 20, 950, 760));
}

} // namespace
