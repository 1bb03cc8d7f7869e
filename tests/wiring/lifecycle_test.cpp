// Closing a file or the program while work on a document lets window
// messages through (a file being read, a validation pass, the run list of a
// start with a slow script) and editing a file while it runs: the real
// program's parts, offscreen, on the real driver and its plug-ins.

#include "../sim/simprocess.h"

#include "appdata.h"
#include "cmdfields.h"
#include "cmdtemplates.h"
#include "connect.h"
#include "driverversion.h"
#include "editor/frmsequenceeditor.h"
#include "hosts/frmrun.h"
#include "icmd.h"
#include "icmds.h"
#include "inihelper.h"
#include "shell/frmmain.h"
#include "shell/startup.h"
#include "validation/frmglobalvalues.h"
#include "validation/frmvalidate.h"
#include "validation/runchain.h"
#include "validation/validationpass.h"
#include "wiring/application.h"
#include "wiring/editorwindow.h"

#include <eventwait.h>
#include <programdatafolder.h>
#include <testsupport.h>

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

const QString kMain = QStringLiteral("MAINSEQUENCE.1");

// How long the script of the start's run list takes: long enough for the
// close to land while it runs.
constexpr int kScriptMs = 4000;

class LifecycleTest : public ::testing::Test {
protected:
  void SetUp() override { testsupport::ReadyProgramDataFolder(); }

  void TearDown() override {
    if (main && main->isVisible()) {
      for (int i = 0; i < 8; ++i)
        testsupport::Dialogs().QueueMsgBoxResult(msgbox::No);
      main->mnuFileExit_Click();
    }
    app.reset();
    main = nullptr;
    sim.Stop();
  }

  void Start() {
    StartupOptions options;
    options.splash = false;
    options.createComponent = [](const QString &) { return pellion::Connect::Create(); };
    app = std::make_unique<Application>(options);
    main = &app->Main();
    ASSERT_TRUE(main->oCmds());
  }

  EditorWindow *Active() const { return dynamic_cast<EditorWindow *>(main->ActiveEditor()); }
  static QMdiSubWindow *SubOf(QWidget *window) { return qobject_cast<QMdiSubWindow *>(window->parentWidget()); }

  // A sequence file in the data folder: the Main Sequence of the wiring
  // fixture and what `fill` adds to it.
  QString WriteSequence(const QString &name, const std::function<void(CmdFields &, CmdTemplates &)> &fill) {
    const QString path = testsupport::CopyFixture("wiring/mainonly.obs", name);
    const auto templates = main->oCmds()->CmdTemplates();
    CmdFields doc;
    doc.FileInfo().Filename = name;
    doc.FileInfo().Path = testsupport::DataDir();
    EXPECT_TRUE(doc.ReadFile(templates.get()));
    fill(doc, *templates);
    EXPECT_TRUE(doc.SaveFile(templates.get()));
    return path;
  }
  static std::shared_ptr<Fields> AddCommand(CmdFields &doc, CmdTemplates &templates, const QString &type) {
    const auto cmd = templates.Item(type);
    EXPECT_TRUE(cmd) << qPrintable(type);
    const QString key = type + u'.' + QString::number(doc.NextKey());
    auto record = doc.AddFields(cmd ? cmd->Form().get() : nullptr, kMain, key);
    record->Selected = true;
    record->Text = type;
    return record;
  }
  // Many commands: reading and validating them lets window messages through
  // many times.
  QString WriteLargeSequence(const QString &name) {
    return WriteSequence(name, [](CmdFields &doc, CmdTemplates &templates) {
      for (int i = 0; i < 1500; ++i)
        AddCommand(doc, templates, QStringLiteral("REPEATLOOP"));
    });
  }
  // A Script File Execute run once at the start: a script that takes
  // kScriptMs, run while Run > Start builds the run list.
  QString WriteSlowStart(const QString &name, int scriptMs = kScriptMs) {
    const QString folder = testsupport::DataDir();
    testsupport::WriteFile(folder + "/slow.js", "function Slow() { var t = Date.now(); while (Date.now() - t < " +
                                                    QByteArray::number(scriptMs) + ") {} return 1; }\n");
    return WriteSequence(name, [folder](CmdFields &doc, CmdTemplates &templates) {
      const auto script = AddCommand(doc, templates, QStringLiteral("SCRIPTFILEEXECUTE"));
      for (const auto &[field, value] : {std::pair<QString, QVariant>{"txtFilePath", folder},
                                         {"txtFilename", QStringLiteral("slow.js")},
                                         {"cboLanguage", QStringLiteral("Microsoft JScript")},
                                         {"cboProcedure", QStringLiteral("Slow")},
                                         {"optRunOnce", true},
                                         {"optRunDuring", false}})
        if (!script->SetValue(field, value))
          script->Add(value, field);
    });
  }

  // Another file open with a change not yet saved: a command added.
  EditorWindow *OpenChangedFile() {
    main->OpenSequenceFile(testsupport::CopyFixture("wiring/mainonly.obs", "other.obs"));
    EditorWindow *other = Active();
    if (!other)
      return nullptr;
    otherCount = other->Document().Count();
    other->Editor().Toolbox_ButtonClick(QStringLiteral("REPEATLOOP"), QString());
    EXPECT_EQ(other->Document().Count(), otherCount + 1);
    EXPECT_TRUE(other->Changed());
    return other;
  }

  SimProcess sim;
  std::unique_ptr<Application> app;
  frmMain *main = nullptr;
  int otherCount = 0;
};

// ---------------------------------------------------------------- closing under work

enum class Work { Open, Validate, Start };
enum class Closer { EditorCloseBox, FileExit, MainCloseBox };

struct CloseCase {
  const char *name;
  Work work;
  Closer closer;
};

class CloseDuringWork : public LifecycleTest, public ::testing::WithParamInterface<CloseCase> {};

// Whatever the work and however the close is asked, the program lives, the
// work ends first and the file then closes (the program with it when it
// was asked to quit); the user is told while it waits, no run starts, and
// the other file's changes are kept (saved when the program quits).
TEST_P(CloseDuringWork, TheWorkEndsAndThenTheFileCloses) {
  const CloseCase c = GetParam();
  ASSERT_NO_FATAL_FAILURE(Start());
  const QString path = c.work == Work::Start ? WriteSlowStart("busy.obs") : WriteLargeSequence("busy.obs");
  EditorWindow *other = OpenChangedFile();
  ASSERT_TRUE(other);
  const QString otherPath = testsupport::DataDir() + "/other.obs";
  const QByteArray otherBefore = testsupport::ReadFile(otherPath);
  if (c.work != Work::Open) {
    main->OpenSequenceFile(path);
    ASSERT_NE(Active(), other);
  }

  struct {
    bool fired = false;
    bool working = false;
    bool stayed = false;
    QString told;
  } landed;
  QPointer<EditorWindow> busy;
  const auto close = [&] {
    landed.fired = true;
    busy = Active();
    if (!busy || busy == other)
      return;
    landed.working = busy->Working();
    switch (c.closer) {
    case Closer::EditorCloseBox: SubOf(busy)->close(); break;
    case Closer::FileExit: main->mnuFileExit_Click(); break;
    case Closer::MainCloseBox: main->close(); break;
    }
    landed.stayed = busy != nullptr;
    landed.told = c.closer == Closer::EditorCloseBox ? (busy ? busy->Editor().PanelText("Status").trimmed() : QString())
                                                     : main->statusBar()->currentMessage();
  };
  // The other file's question (kept on quitting), then the busy file's
  // once its work is over (a pass marks the file changed).
  if (c.closer != Closer::EditorCloseBox)
    testsupport::Dialogs().QueueMsgBoxResult(msgbox::Yes);
  testsupport::Dialogs().QueueMsgBoxResult(msgbox::No);

  QTimer::singleShot(c.work == Work::Start ? 1000 : 0, main, close);
  switch (c.work) {
  case Work::Open: main->OpenSequenceFile(path); break;
  case Work::Validate: main->mnuRunValidateFile_Click(); break;
  case Work::Start: main->mnuRunStart_Click(); break;
  }
  ASSERT_TRUE(landed.fired);
  EXPECT_TRUE(landed.working) << "the close landed inside the work";
  EXPECT_TRUE(landed.stayed) << "nothing closed the file under its work";
  const QString what = c.work == Work::Open ? "Loading... " : "Validating... ";
  const QString ends = c.work == Work::Open ? "loading ends" : "validation ends";
  EXPECT_EQ(landed.told,
            what + (c.closer == Closer::EditorCloseBox ? "the window" : "Orbelle") + " closes when " + ends);

  if (c.closer == Closer::EditorCloseBox) {
    ASSERT_TRUE(testsupport::WaitFor([&] { return !busy; }, 30000)) << "the file did not close after its work";
    EXPECT_TRUE(main->isVisible());
    ASSERT_EQ(Active(), other);
    EXPECT_TRUE(other->Changed());
    EXPECT_EQ(other->Document().Count(), otherCount + 1);
    EXPECT_EQ(testsupport::ReadFile(otherPath), otherBefore);
  } else {
    ASSERT_TRUE(testsupport::WaitFor([&] { return !main->isVisible(); }, 30000)) << "the program did not close";
    EXPECT_FALSE(busy);
    // Saved when its question was answered Yes: the command added is in it.
    EXPECT_FALSE(otherBefore.contains("REPEATLOOP"));
    EXPECT_TRUE(testsupport::ReadFile(otherPath).contains("REPEATLOOP"));
  }
  // The start was not carried on into a run for a file that closed.
  EXPECT_TRUE(app->RunWindow() == nullptr || !app->RunWindow()->Busy());
}

INSTANTIATE_TEST_SUITE_P(Routes, CloseDuringWork,
                         ::testing::Values(CloseCase{"OpenThenEditorCloseBox", Work::Open, Closer::EditorCloseBox},
                                           CloseCase{"OpenThenFileExit", Work::Open, Closer::FileExit},
                                           CloseCase{"ValidateThenEditorCloseBox", Work::Validate,
                                                     Closer::EditorCloseBox},
                                           CloseCase{"ValidateThenMainCloseBox", Work::Validate, Closer::MainCloseBox},
                                           CloseCase{"StartThenEditorCloseBox", Work::Start, Closer::EditorCloseBox},
                                           CloseCase{"StartThenFileExit", Work::Start, Closer::FileExit},
                                           CloseCase{"StartThenMainCloseBox", Work::Start, Closer::MainCloseBox}),
                         [](const ::testing::TestParamInfo<CloseCase> &info) { return std::string(info.param.name); });

// A quit asked while a file is being validated, and kept back by the user at
// another file's question, closes nothing: the validated file stays open
// with its results and the other one with its changes.
TEST_F(LifecycleTest, AQuitTheUserCancelsAtAnotherFileLeavesBothOpen) {
  ASSERT_NO_FATAL_FAILURE(Start());
  const QString path = WriteLargeSequence("busy.obs");
  EditorWindow *other = OpenChangedFile();
  ASSERT_TRUE(other);
  main->OpenSequenceFile(path);
  QPointer<EditorWindow> busy = Active();
  ASSERT_TRUE(busy && busy != other);
  testsupport::Dialogs().QueueMsgBoxResult(msgbox::Cancel);
  bool working = false;
  QTimer::singleShot(0, main, [&] {
    working = busy->Working();
    main->mnuFileExit_Click();
  });
  main->mnuRunValidateFile_Click();
  EXPECT_TRUE(working);
  QTest::qWait(200);
  EXPECT_TRUE(main->isVisible());
  ASSERT_TRUE(busy);
  EXPECT_FALSE(main->QuitWaiting());
  EXPECT_TRUE(app->Chain().ValidateWindow() && app->Chain().ValidateWindow()->isVisible());
  EXPECT_EQ(other->Document().Count(), otherCount + 1);
  EXPECT_TRUE(other->Changed());
}

// The desktop session ending (a logout) is a quit the desktop can be told
// to wait for: refused while a file is validated (the program then closes
// when the pass ends), refused without a question for unsaved changes when
// the desktop allows none, and granted once the user has answered.
TEST_F(LifecycleTest, ALogoutWaitsForTheWorkAndKeepsUnsavedChanges) {
  ASSERT_NO_FATAL_FAILURE(Start());
  EditorWindow *other = OpenChangedFile();
  ASSERT_TRUE(other);
  const qsizetype asked = testsupport::Dialogs().Questions().size();
  EXPECT_FALSE(main->EndSession(false)) << "unsaved changes and no question allowed";
  EXPECT_EQ(testsupport::Dialogs().Questions().size(), asked);
  EXPECT_TRUE(main->isVisible());

  main->OpenSequenceFile(WriteLargeSequence("busy.obs"));
  QPointer<EditorWindow> busy = Active();
  ASSERT_TRUE(busy && busy != other);
  // The other file's question (kept), then the validated file's, once its
  // pass is over.
  testsupport::Dialogs().QueueMsgBoxResult(msgbox::No);
  testsupport::Dialogs().QueueMsgBoxResult(msgbox::No);
  struct {
    bool working = false;
    bool ends = true;
  } landed;
  QTimer::singleShot(0, main, [&] {
    landed.working = busy->Working();
    landed.ends = main->EndSession(true);
  });
  main->mnuRunValidateFile_Click();
  EXPECT_TRUE(landed.working) << "the logout landed inside the pass";
  EXPECT_FALSE(landed.ends) << "the desktop was let go under a validation pass";
  ASSERT_TRUE(testsupport::WaitFor([&] { return !main->isVisible(); }, 30000)) << "the program did not close";
  EXPECT_FALSE(busy);
}

// The run window's Start validates a file with a script again before it
// runs it: a file closed during that pass closes after it and does not run.
TEST_F(LifecycleTest, AFileClosedWhileTheRunWindowValidatesItDoesNotRun) {
  ASSERT_TRUE(sim.Start()) << qPrintable(sim.ErrorText());
  testsupport::PointPortAt(7, sim.LinkPath());
  ASSERT_NO_FATAL_FAILURE(Start());
  main->OpenSequenceFile(WriteSlowStart("busy.obs", 1500));
  QPointer<EditorWindow> busy = Active();
  ASSERT_TRUE(busy);
  main->mnuRunStart_Click();
  QPointer<FrmRun> run = app->RunWindow();
  ASSERT_TRUE(run);
  run->Start(); // the list the chain just built
  ASSERT_EQ(run->Panel(1)->text().trimmed(), QStringLiteral("Run completed, ready"));
  const qsizetype sent = sim.ReceivedLines().size();

  bool working = false;
  QTimer::singleShot(500, main, [&] {
    working = busy && busy->Working();
    if (busy)
      SubOf(busy)->close();
  });
  testsupport::Dialogs().QueueMsgBoxResult(msgbox::No);
  run->Start();
  EXPECT_TRUE(working) << "the close landed inside the pass";
  ASSERT_TRUE(testsupport::WaitFor([&] { return !busy; }, 30000)) << "the file did not close after its work";
  EXPECT_EQ(sim.ReceivedLines().size(), sent) << "the closed file ran";
  ASSERT_TRUE(run);
  EXPECT_FALSE(run->Busy());
  EXPECT_TRUE(main->menuBar()->isEnabled());
}

// ---------------------------------------------------------------- a running file

// While a file runs on the instrument its editor changes nothing, whatever
// the keys or the commands do: its document and its saved file stay as they
// were, while another open file can still be edited.
TEST_F(LifecycleTest, KeysOnARunningFilesEditorChangeNothingWhileAnotherFileStaysEditable) {
  ASSERT_TRUE(sim.Start()) << qPrintable(sim.ErrorText());
  testsupport::PointPortAt(7, sim.LinkPath());
  ASSERT_NO_FATAL_FAILURE(Start());
  EditorWindow *other = OpenChangedFile();
  ASSERT_TRUE(other);
  const QString path = testsupport::CopyFixture("wiring/mainonly.obs", "running.obs");
  main->OpenSequenceFile(path);
  EditorWindow *running = Active();
  ASSERT_TRUE(running && running != other);
  frmSequenceEditor &editor = running->Editor();
  // A command in the clipboard to paste, and one to cut or delete.
  editor.Toolbox_ButtonClick(QStringLiteral("REPEATLOOP"), QString());
  main->mnuEditCopy_Click();
  main->mnuFileSave_Click();
  const QByteArray savedBefore = testsupport::ReadFile(path);
  main->mnuRunStart_Click();
  FrmRun *run = app->RunWindow();
  ASSERT_TRUE(run);
  const QString settings = ValidationPass::SettingsFile(main->oCmds().get());
  const QByteArray before = ValidationPass::CurrentStamp(running->Document(), {}, settings).document;
  const int count = running->Document().Count();

  bool executing = false;
  int otherAfter = 0;
  QTimer::singleShot(0, main, [&] {
    executing = running->Executing();
    // Keys on the tree: delete, cut, paste, and a check mark.
    QTreeWidget *tree = editor.tvwList;
    if (QTreeWidgetItem *main = tree->topLevelItem(0); main && main->childCount() > 0)
      tree->setCurrentItem(main->child(0));
    for (const auto &[key, modifiers] :
         {std::pair{Qt::Key_Delete, Qt::NoModifier}, std::pair{Qt::Key_X, Qt::ControlModifier},
          std::pair{Qt::Key_V, Qt::ControlModifier}, std::pair{Qt::Key_Space, Qt::NoModifier}})
      QTest::keyClick(tree, key, modifiers);
    // Keys on every list of the page (the Pellion's among them), then Set.
    if (QWidget *page = running->CommandPage())
      for (QComboBox *list : page->findChildren<QComboBox *>()) {
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_End);
      }
    editor.cmdButton(6)->click();
    // What the toolbox, the Add Command box, the Edit menu and a drop from
    // another file would do.
    editor.Toolbox_ButtonClick(QStringLiteral("REPEATLOOP"), QString());
    running->EditPaste(*main->oClipboard());
    running->DeleteNode();
    running->EditCut();
    editor.DropFromEditor(other->Editor(), editor.tvwList->topLevelItem(0));
    // The other file takes a command all the same.
    other->Editor().Toolbox_ButtonClick(QStringLiteral("REPEATLOOP"), QString());
    otherAfter = other->Document().Count();
  });
  run->Start();
  EXPECT_TRUE(executing) << "the keys came while the file ran";
  EXPECT_EQ(run->Panel(1)->text().trimmed(), QStringLiteral("Run completed, ready"));
  EXPECT_FALSE(running->Executing());
  EXPECT_EQ(running->Document().Count(), count);
  EXPECT_EQ(ValidationPass::CurrentStamp(running->Document(), {}, settings).document, before)
      << "the running document changed";
  EXPECT_EQ(testsupport::ReadFile(path), savedBefore);
  EXPECT_EQ(otherAfter, otherCount + 2) << "the other file stays editable";
  // After the run the editor takes changes again.
  EXPECT_TRUE(editor.tvwList->isEnabled());
  EXPECT_TRUE(editor.cmdButton(6)->isEnabled());
  editor.Toolbox_ButtonClick(QStringLiteral("REPEATLOOP"), QString());
  EXPECT_EQ(running->Document().Count(), count + 1);
}

} // namespace
