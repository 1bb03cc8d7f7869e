// Command pages outlive the editors that showed them. Walked as a user
// walks it, under the address sanitizer: a page that reached the document
// of a closed editor would crash the walk.
//
// - On a virtual screen: a sequence whose Aspirate holds an Assign Global
//   Value is opened with File > Open, validated (Run > Validate File, OK on
//   Edit Global Values, OK on the validation window), its editor closed, and
//   the same file opened again; the Assign page then lists the global values
//   of the file opened. Pictures of the screen are kept in the build folder
//   (walk/closed-editor/) for a person to look at. The test starts itself
//   again on a virtual screen of its own, and skips without Xvfb.
// - Offscreen: two editors whose External Procedure Files name a file
//   beside their own sequence; the second is closed and the first one's tree
//   checked again: each command is checked beside its own sequence.

#include "cmdfields.h"
#include "editor/frmsequenceeditor.h"
#include "fields.h"
#include "firstrun/firstrunhelpers.h"
#include "flowcontrol.h"
#include "screensteps.h"
#include "validation/frmglobalvalues.h"
#include "validation/frmvalidate.h"
#include "validation/runchain.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

const char kOnScreen[] = "ORBELLE_TEST_ON_SCREEN";
const QString kPictures = QStringLiteral(ORBELLE_BINARY_DIR "/walk/closed-editor");
const QString kAssign = QStringLiteral("GLOBALVALUEASSIGN.3");

using screensteps::Settle;
void Picture(const QString &name) { screensteps::Picture(kPictures, name); }

// A click on the node of `key` in the editor's tree, as the user clicks it.
void ClickNode(frmSequenceEditor &editor, const QString &key) {
  QTreeWidgetItem *node = editor.Node(key);
  ASSERT_TRUE(node) << qPrintable(key);
  editor.tvwList->scrollToItem(node);
  const QRect place = editor.tvwList->visualItemRect(node);
  QTest::mouseClick(editor.tvwList->viewport(), Qt::LeftButton, {}, place.center());
  Settle();
  ASSERT_EQ(editor.PaneKey(), key);
}

// The shown window of this name, or nullptr.
template <class T> T *Shown(const char *name) {
  for (QWidget *widget : QApplication::allWidgets())
    if (widget->isVisible() && widget->objectName() == QLatin1String(name))
      if (auto *found = qobject_cast<T *>(widget))
        return found;
  return nullptr;
}

void OpenWithTheMenu(frmMain &main, const QString &path) {
  testsupport::Dialogs().QueueFileName(path);
  main.Menu(QStringLiteral("mnuFileOpen"))->trigger();
  Settle();
}

QStringList Entries(const QComboBox &combo) {
  QStringList entries;
  for (int i = 0; i < combo.count(); ++i)
    entries << combo.itemText(i);
  return entries;
}

void ReopenAfterValidatingOnScreen() {
  QDir(kPictures).removeRecursively();
  QDir().mkpath(kPictures);
  ASSERT_TRUE(firstrun::PrepareDataFolder());
  const QString file = testsupport::CopyFixture(QStringLiteral("walk/assignreopen.obs"));

  std::unique_ptr<Application> app = firstrun::StartProgram({});
  frmMain &main = app->Main();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));

  OpenWithTheMenu(main, file);
  EditorWindow *window = firstrun::ActiveEditor(main);
  ASSERT_TRUE(window);
  ASSERT_NO_FATAL_FAILURE(ClickNode(window->Editor(), kAssign));
  Picture(QStringLiteral("1-assign-shown"));

  // Run > Validate File: the global value is asked for first.
  main.Menu(QStringLiteral("mnuRunValidateFile"))->trigger();
  Settle(200);
  auto *values = Shown<frmGlobalValues>("frmGlobalValues");
  ASSERT_TRUE(values) << "Validate File asked for no global value";
  Picture(QStringLiteral("2-edit-global-values"));
  QTest::mouseClick(values->findChild<QPushButton *>(QStringLiteral("cmdButton_0")), Qt::LeftButton);
  Settle(300);
  frmValidate *validation = app->Chain().ValidateWindow();
  ASSERT_TRUE(validation && validation->isVisible()) << "no validation window";
  Picture(QStringLiteral("3-validated"));
  QTest::mouseClick(validation->cmdButton(0), Qt::LeftButton);
  Settle(200);

  // The editor closes ("Save changes ?" answered No, should it ask).
  testsupport::Dialogs().QueueMsgBoxResult(msgbox::No);
  QMdiSubWindow *frame = main.mdiArea()->activeSubWindow();
  ASSERT_TRUE(frame);
  frame->close();
  Settle(200);
  ASSERT_FALSE(firstrun::ActiveEditor(main)) << "the editor did not close";
  Picture(QStringLiteral("4-closed"));

  // File > Open the same file: read while every page still remembers the
  // editor just closed.
  OpenWithTheMenu(main, file);
  EditorWindow *again = firstrun::ActiveEditor(main);
  ASSERT_TRUE(again) << "the file did not open again";
  EXPECT_EQ(again->windowTitle(), QStringLiteral("assignreopen.obs"));
  ASSERT_NO_FATAL_FAILURE(ClickNode(again->Editor(), kAssign));
  auto *globals = again->findChild<QComboBox *>(QStringLiteral("cboGlobalValue"));
  ASSERT_TRUE(globals);
  EXPECT_EQ(Entries(*globals), QStringList({"VOLUME"}));
  EXPECT_EQ(globals->currentText(), QStringLiteral("VOLUME"));
  // The associated field is the one the file names.
  auto *field = again->findChild<QComboBox *>(QStringLiteral("cboField"));
  ASSERT_TRUE(field);
  EXPECT_EQ(field->currentText(), QStringLiteral("Aspirate volume (ul)"));
  Picture(QStringLiteral("5-opened-again"));

  // The field list drops down with the Aspirate's number fields, each under
  // its caption (the two air gaps share theirs), the validation registers
  // left out; Escape closes it with the choice as it was.
  // The list is read once it has settled: opening it must not make the
  // editor show its command afresh (which refilled the list with the stored
  // entry alone).
  QTest::mouseClick(field, Qt::LeftButton);
  Settle(200);
  ASSERT_TRUE(field->view()->isVisible()) << "the field list did not drop down";
  EXPECT_EQ(Entries(*field),
            QStringList({"Air gap volume (ul)", "Height", "Z axis offset (mm)", "Position", "X axis offset (mm)",
                         "Y axis offset (mm)", "Overstroke volume (ul)", "Overstroke return volume (ul)",
                         "Aspirate volume (ul)", "Dwell time duration (seconds)", "Tip touch location",
                         "Air gap volume (ul)"}));
  EXPECT_EQ(field->currentIndex(), 8);
  Picture(QStringLiteral("6-field-list"));
  QTest::keyClick(field->view(), Qt::Key_Escape);
  Settle(200);
  EXPECT_FALSE(field->view()->isVisible());
  EXPECT_EQ(field->currentText(), QStringLiteral("Aspirate volume (ul)"));
  EXPECT_EQ(field->currentData().toInt(), 20);
  EXPECT_FALSE(again->Document().Item(kAssign)->Changed);
  firstrun::CloseProgram(app);
}

TEST(ClosedEditor, AFileWithAnAssignmentOpensAgainAfterItsEditorClosed) {
  if (qEnvironmentVariableIsSet(kOnScreen)) {
    ReopenAfterValidatingOnScreen();
    return;
  }
  if (testsupport::VirtualScreen().isEmpty())
    GTEST_SKIP() << "Xvfb is not installed (scripts/deps.sh installs it): the walk did not run";
  EXPECT_TRUE(firstrun::PassesOnScreen(kOnScreen, QStringLiteral("1280x900x24"), 400000));
}

// A sequence in its own folder whose Procedures hold an External Procedure
// File naming procs.obs beside it, with the stamp that file has now and the
// check option set: valid only when procs.obs is looked for beside it.
QString SequenceWithExternalFile(const QString &folder) {
  QDir().mkpath(folder);
  const QString procs = testsupport::CopyFixture(QStringLiteral("wiring/mainonly.obs"),
                                                 QDir(testsupport::DataDir()).relativeFilePath(folder + "/procs.obs"));
  const flowcontrol::FileStamp stamp = flowcontrol::ReadFileStamp(procs);
  const QString text = QStringLiteral(R"(<?xml version="1.0"?>
<sequencefile>
  <header application="Orbelle" version="1.0.0">
    <filename>seq.obs</filename><filecaption></filecaption><lastrundate></lastrundate><lastruntime></lastruntime>
    <password></password><runlock>False</runlock><editlock>False</editlock>
    <validation><sequencevalid>False</sequencevalid></validation>
  </header>
  <modules><module progid="Pellion" version="1.0.0.1"></module></modules>
  <sequence>
    <command module="Intrinsic" template="MAINSEQUENCE" index="1" selected="True" valid="True"><caption>Main Sequence</caption></command>
    <command module="Intrinsic" template="SUBROUTINESECTION" index="2" selected="True" valid="True"><caption>Procedure Library</caption>
      <command module="Intrinsic" template="EXTERNALSUBROUTINE" index="3" selected="True" valid="True"><caption>External Procedure File procs.obs</caption>
        <field name="txtFilename" type="string"><value>procs.obs</value></field>
        <field name="txtPath" type="string"><value></value></field>
        <field name="lblFileDate" type="string"><value>%1</value></field>
        <field name="lblFileTime" type="string"><value>%2</value></field>
        <field name="chkCheckFile" type="boolean"><value>True</value></field>
        <field name="lblFileSize" type="string"><value>%3</value></field>
      </command>
    </command>
  </sequence>
</sequencefile>
)")
                           .arg(stamp.Date, stamp.Time, stamp.Size);
  return testsupport::WriteFile(folder + "/seq.obs", text.toUtf8());
}

TEST(ClosedEditor, AnotherEditorClosedLeavesTheTreeCheckedBesideItsOwnSequence) {
  ASSERT_TRUE(firstrun::PrepareDataFolder());
  const QString external = QStringLiteral("EXTERNALSUBROUTINE.3");
  const QString a = SequenceWithExternalFile(testsupport::DataDir() + "/a");
  const QString b = SequenceWithExternalFile(testsupport::DataDir() + "/b");
  std::unique_ptr<Application> app = firstrun::StartProgram({});
  frmMain &main = app->Main();

  OpenWithTheMenu(main, a);
  EditorWindow *first = firstrun::ActiveEditor(main);
  ASSERT_TRUE(first);
  ASSERT_NO_FATAL_FAILURE(ClickNode(first->Editor(), external));
  EXPECT_TRUE(first->Document().Item(external)->Valid) << qPrintable(first->Document().Item(external)->FailText);

  OpenWithTheMenu(main, b);
  EditorWindow *second = firstrun::ActiveEditor(main);
  ASSERT_TRUE(second && second != first);
  ASSERT_NO_FATAL_FAILURE(ClickNode(second->Editor(), external));
  EXPECT_TRUE(second->Document().Item(external)->Valid);

  testsupport::Dialogs().QueueMsgBoxResult(msgbox::No);
  main.mdiArea()->activeSubWindow()->close();
  Settle(200);
  ASSERT_EQ(firstrun::ActiveEditor(main), first);

  // A click in the first editor's tree checks every command of it again.
  const auto record = first->Document().Item(external);
  record->Valid = false;
  ASSERT_NO_FATAL_FAILURE(ClickNode(first->Editor(), QStringLiteral("MAINSEQUENCE.1")));
  first->Editor().RegisterNodes();
  EXPECT_TRUE(record->Valid) << qPrintable(record->FailText);
  firstrun::CloseProgram(app);
}

} // namespace
