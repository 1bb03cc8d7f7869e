// The main window with the sequence editor, the run chain and the host
// windows connected: the real driver and its command plug-ins, the run
// plug-in against pellion-sim. (The real program opening a sequence under a
// virtual screen is the shell's start-up test.)

#include "../hosts/hostdoubles.h"
#include "../sim/simprocess.h"
#include "editor/editorhost.h"

#include "addins.h"
#include "appdata.h"
#include "cmdfields.h"
#include "cmdtemplates.h"
#include "componentfactory.h"
#include "connect.h"
#include "driverversion.h"
#include "editor/frmsequenceeditor.h"
#include "hosts/frmaddin.h"
#include "hosts/frmconfig.h"
#include "hosts/frmrun.h"
#include "inihelper.h"
#include "printout/frmprint.h"
#include "shell/frmmain.h"
#include "shell/frmtoolbox.h"
#include "shell/singleinstance.h"
#include "shell/startup.h"
#include "shell/statuspanel.h"
#include "validation/frmglobalvalues.h"
#include "validation/frmvalidate.h"
#include "validation/runchain.h"
#include "validation/validationpass.h"
#include "wiring/application.h"
#include "wiring/editorwindow.h"

#include <programdatafolder.h>
#include <testsupport.h>

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTest>
#include <QPointer>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

const QString kMain = QStringLiteral("MAINSEQUENCE.1");

class WiringTest : public ::testing::Test {
protected:
  void SetUp() override { pellionIni = testsupport::ReadyProgramDataFolder(); }

  void TearDown() override {
    if (main) {
      // Nothing is kept: every "Save changes ?" is answered No.
      for (int i = 0; i < 8; ++i)
        testsupport::Dialogs().QueueMsgBoxResult(msgbox::No);
      main->mnuFileExit_Click();
      app.reset();
      main = nullptr;
    }
    sim.Stop();
  }

  // The program as it starts, on the real driver with its plug-ins.
  // `driverParts` creates what the driver loads; the plug-in folders when empty.
  void Start(const QStringList &arguments = {}, pellion::ComponentCreator driverParts = {}) {
    StartupOptions options;
    options.arguments = arguments;
    options.splash = false;
    options.createComponent = [driverParts](const QString &) { return pellion::Connect::Create(driverParts); };
    app = std::make_unique<Application>(options);
    main = &app->Main();
    ASSERT_TRUE(main);
    ASSERT_TRUE(main->oCmds());
  }

  // The simulator on port 7, the program, and the sequence holding only the
  // Main Sequence in an editor.
  void OpenOnTheSimulator() {
    ASSERT_TRUE(sim.Start()) << qPrintable(sim.ErrorText());
    testsupport::PointPortAt(7, sim.LinkPath());
    ASSERT_NO_FATAL_FAILURE(Start());
    main->OpenSequenceFile(testsupport::CopyFixture("wiring/mainonly.obs"));
  }

  EditorWindow *Active() const { return dynamic_cast<EditorWindow *>(main->ActiveEditor()); }

  // The configuration a new installation ships with, before Start.
  void ShippedConfiguration() {
    QFile::remove(pellionIni);
    ASSERT_TRUE(QFile::copy(testsupport::Resource("Pellion.ini.new"), pellionIni));
    QFile(pellionIni).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    IniHelper::ClearCache();
    IniHelper().WriteValue("Modules", "ModuleVersionNumber", pellionIni, pellion::DriverVersion());
  }

  QString pellionIni;
  SimProcess sim;
  std::unique_ptr<Application> app;
  frmMain *main = nullptr;
};

TEST_F(WiringTest, NewFileOpensASequenceEditorThatTheChainAndToolboxReach) {
  Start();
  main->mnuFileNew_Click();
  EditorWindow *window = Active();
  ASSERT_NE(window, nullptr);
  // The validation chain and the host windows see the same editor.
  IValidationEditor *validated = app->ChainHost().ActiveEditor();
  EXPECT_EQ(validated, static_cast<IValidationEditor *>(window));
  EXPECT_EQ(app->Shell().ActiveEditor(), static_cast<HostEditor *>(window));
  EXPECT_EQ(&validated->Document(), window->oCmdFields().get());
  EXPECT_TRUE(validated->Document().Item(kMain));
  EXPECT_FALSE(window->Changed());
  EXPECT_EQ(window->windowTitle(), QStringLiteral("<New>"));
  EXPECT_TRUE(main->IsWindowListed(QStringLiteral("<New>")));

  // A toolbox button adds its command to the editor in front.
  const frmToolBox *toolbox = main->ToolBox();
  ASSERT_TRUE(toolbox);
  const int before = window->Document().Count();
  bool clicked = false;
  for (const ToolboxButton &button : toolbox->Buttons())
    if (button.kind == ToolboxButton::Command && button.key == QStringLiteral("REPEATLOOP")) {
      toolbox->Button(button.key)->click();
      clicked = true;
    }
  ASSERT_TRUE(clicked);
  EXPECT_EQ(window->Document().Count(), before + 1);
  EXPECT_TRUE(window->Changed());
  EXPECT_TRUE(window->Editor().PaneKey().startsWith(QStringLiteral("REPEATLOOP.")));
}

TEST_F(WiringTest, SavingANewSequenceNamesItInTheCurrentFilePanel) {
  Start();
  main->mnuFileNew_Click();
  ASSERT_TRUE(Active());
  EXPECT_EQ(main->Panel("CurrentFile")->text(), "Current file '<New>' ");
  testsupport::Dialogs().QueueFileName(testsupport::DataDir() + "/named.obs");
  main->mnuFileSave_Click();
  EXPECT_EQ(Active()->windowTitle(), "named.obs");
  EXPECT_EQ(main->Panel("CurrentFile")->text(), "Current file 'named.obs' ");
  EXPECT_TRUE(QFile::exists(testsupport::DataDir() + "/named.obs"));
}

TEST_F(WiringTest, APreinstalledHeadCountsAlikeInTheCommandPaneAndInValidation) {
  ASSERT_NO_FATAL_FAILURE(ShippedConfiguration());
  Start();
  main->mnuFileNew_Click();
  EditorWindow *window = Active();
  ASSERT_TRUE(window);
  frmSequenceEditor &editor = window->Editor();
  editor.ShowNode(kMain);
  auto *head = editor.picCmd->findChild<QCheckBox *>(QStringLiteral("chkPellionPreinstalledHead"));
  ASSERT_NE(head, nullptr);
  // An Aspirate added before the head is ticked, a Dispense after it
  // (the tick not yet stored with Set).
  editor.Toolbox_ButtonClick(QStringLiteral("ASPIRATE"), QString());
  const QString aspirate = editor.PaneKey();
  editor.ShowNode(kMain);
  head->setChecked(true);
  editor.Toolbox_ButtonClick(QStringLiteral("DISPENSE"), QString());
  const QString dispense = editor.PaneKey();

  for (const QString &key : {aspirate, dispense}) {
    SCOPED_TRACE(key.toStdString());
    editor.ShowNode(key);
    ASSERT_EQ(editor.PaneKey(), key);
    const QString pane = editor.txtErrors->toPlainText();
    EXPECT_FALSE(pane.contains("No pipette head installed")) << pane.toStdString();
    EXPECT_TRUE(pane.contains("No tips collected")) << pane.toStdString();
  }

  main->mnuRunValidateFile_Click();
  frmValidate *validation = app->Chain().ValidateWindow();
  ASSERT_NE(validation, nullptr);
  QStringList reasons;
  for (int row = 0; row < validation->grdFail()->rowCount(); ++row)
    for (int column = 0; column < validation->grdFail()->columnCount(); ++column)
      if (const QTableWidgetItem *item = validation->grdFail()->item(row, column))
        reasons << item->text();
  const QString all = reasons.join('|');
  EXPECT_FALSE(all.contains("No pipette head installed")) << all.toStdString();
  EXPECT_TRUE(all.contains("No tips collected")) << all.toStdString();
}

// Show on a validation row of a command in another file opens that file
// on the command. The file is checked on its own, without the file that
// calls it: its error box says so first, with what the caller's run meets
// there, then gives the command's own faults. An edit of the command takes
// the note away: it told of the command as it was.
TEST_F(WiringTest, AFileOpenedFromAnotherFilesRowSaysItIsCheckedOnItsOwn) {
  ASSERT_NO_FATAL_FAILURE(ShippedConfiguration());
  Start();
  main->mnuFileNew_Click();
  EditorWindow *called = Active();
  ASSERT_TRUE(called);
  called->Editor().Toolbox_ButtonClick(QStringLiteral("ASPIRATE"), QString());
  const QString aspirate = called->Editor().PaneKey();
  ASSERT_TRUE(aspirate.startsWith(QStringLiteral("ASPIRATE.")));
  const QString path = testsupport::DataDir() + "/called.obs";
  testsupport::Dialogs().QueueFileName(path);
  main->mnuFileSave_Click();
  ASSERT_TRUE(QFile::exists(path));
  called->Editor().ShowNode(kMain);
  main->mdiArea()->activeSubWindow()->close();
  QCoreApplication::processEvents();
  ASSERT_FALSE(Active()) << "the called file did not close";

  main->mnuFileNew_Click();
  EditorWindow *caller = Active();
  ASSERT_TRUE(caller);
  const QString note =
      QStringLiteral("Checked on its own, without caller.obs, which calls it. In the run of caller.obs "
                     "this command fails with:\r\nZ axis offset value cannot be greater than the well "
                     "depth (10.67mm)");
  ASSERT_TRUE(caller->ShowNodeInFile(path, aspirate, note));
  EditorWindow *opened = Active();
  ASSERT_TRUE(opened && opened != caller);
  frmSequenceEditor &editor = opened->Editor();
  EXPECT_EQ(editor.PaneKey(), aspirate);
  // The box shows lines, however they were ended.
  const auto lines = [](QString text) { return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")); };
  const QString box = lines(editor.txtErrors->toPlainText());
  EXPECT_TRUE(editor.txtErrors->isVisible());
  EXPECT_TRUE(box.startsWith(lines(note) + u'\n')) << qPrintable(box);
  // Alone, the file has collected no tips before it aspirates.
  EXPECT_TRUE(box.contains(QLatin1String("No tips collected"))) << qPrintable(box);
  // Shown again from another command, the note is still there.
  editor.ShowNode(kMain);
  editor.ShowNode(aspirate);
  EXPECT_TRUE(editor.txtErrors->toPlainText().contains(QLatin1String("without caller.obs")));

  // The command changed: the note goes, its own faults stay.
  auto *volume = editor.picCmd->findChild<QLineEdit *>(QStringLiteral("txtVolume"));
  ASSERT_TRUE(volume);
  volume->setFocus();
  volume->selectAll();
  QTest::keyClicks(volume, QStringLiteral("25"));
  editor.cmdButton_Click(6); // Set
  editor.ShowNode(kMain);
  editor.ShowNode(aspirate);
  const QString after = editor.txtErrors->toPlainText();
  EXPECT_FALSE(after.contains(QLatin1String("without caller.obs"))) << qPrintable(after);
  EXPECT_TRUE(after.contains(QLatin1String("No tips collected"))) << qPrintable(after);
}

TEST_F(WiringTest, TheToolboxFollowsTheEditorInFrontAndClosingAsksAboutChanges) {
  Start();
  main->mnuFileNew_Click();
  EditorWindow *first = Active();
  main->mnuFileNew_Click();
  EditorWindow *second = Active();
  ASSERT_TRUE(first && second);
  ASSERT_NE(first, second);
  EXPECT_EQ(main->mdiArea()->subWindowList().size(), 2);

  // Bringing the first to the front hands it the toolbox.
  for (QMdiSubWindow *sub : main->mdiArea()->subWindowList())
    if (sub->widget() == first)
      main->mdiArea()->setActiveSubWindow(sub);
  EXPECT_EQ(Active(), first);
  // An unchanged editor closes without a question; the window list follows.
  testsupport::Dialogs().Clear();
  QPointer<EditorWindow> closing(first);
  for (QMdiSubWindow *sub : main->mdiArea()->subWindowList())
    if (sub->widget() == first)
      sub->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(closing);
  EXPECT_TRUE(testsupport::Dialogs().Questions().isEmpty());
  EXPECT_EQ(main->mdiArea()->subWindowList().size(), 1);
}

// Twenty later starts of the real program, one after another, each handing
// over its file: the running program opens every one and its unsaved work
// stays where it was.
TEST_F(WiringTest, LaterStartsHandTheirFilesOverAndTheUnsavedEditorStays) {
  Start();
  SingleInstance instance(testsupport::DataDir());
  ASSERT_TRUE(instance.TryBecomePrimary());
  QObject::connect(&instance, &SingleInstance::FileRequested, main,
                   [this](const QString &file) { main->OpenSequenceFile(file); });
  main->mnuFileNew_Click();
  QPointer<EditorWindow> unsaved(Active());
  ASSERT_TRUE(unsaved);
  // Unsaved work: a command added from the toolbox.
  for (const ToolboxButton &button : main->ToolBox()->Buttons())
    if (button.kind == ToolboxButton::Command && button.key == QStringLiteral("REPEATLOOP"))
      main->ToolBox()->Button(button.key)->click();
  const int commands = unsaved->Document().Count();
  ASSERT_TRUE(unsaved->Changed());

  constexpr int kStarts = 20;
  for (int i = 0; i < kStarts; ++i) {
    const QString file = testsupport::CopyFixture("wiring/mainonly.obs", QStringLiteral("handed%1.obs").arg(i));
    QProcess sender;
    sender.setProgram(QStringLiteral(ORBELLE_EXECUTABLE));
    sender.setArguments({"F:" + file});
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ORBELLE_DATA_DIR", testsupport::DataDir());
    env.insert("QT_QPA_PLATFORM", "offscreen");
    sender.setProcessEnvironment(env);
    sender.start();
    QElapsedTimer clock;
    clock.start();
    while (sender.state() != QProcess::NotRunning && clock.elapsed() < 30000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(sender.exitCode(), 0) << i << sender.readAllStandardError().toStdString();
  }
  QElapsedTimer clock;
  clock.start();
  while (main->mdiArea()->subWindowList().size() < kStarts + 1 && clock.elapsed() < 30000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);

  EXPECT_EQ(main->mdiArea()->subWindowList().size(), kStarts + 1);
  for (int i = 0; i < kStarts; ++i)
    EXPECT_TRUE(main->IsWindowListed(QStringLiteral("handed%1.obs").arg(i))) << i;
  ASSERT_TRUE(unsaved);
  EXPECT_TRUE(unsaved->Changed());
  EXPECT_EQ(unsaved->Document().Count(), commands);
}

TEST_F(WiringTest, AnUnreadableFileOpensNoWindow) {
  Start();
  const QString damaged = testsupport::CopyFixture("editor/damaged.obs");
  main->OpenSequenceFile(damaged);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(Active(), nullptr);
  EXPECT_TRUE(main->mdiArea()->subWindowList().isEmpty());
  EXPECT_FALSE(main->RecentFiles().contains(damaged));
  ASSERT_FALSE(testsupport::Dialogs().Questions().isEmpty());
}

// A file this process cannot read: one without read permission, or (for a
// process that may read anything) a write-only attribute of the system.
QString UnreadableFile() {
  const QString path = testsupport::WriteFile(testsupport::DataDir() + QStringLiteral("/locked.obs"), "<?xml");
  QFile::setPermissions(path, QFileDevice::Permissions());
  QFile probe(path);
  if (!probe.open(QIODevice::ReadOnly))
    return path;
  QFile attribute(QStringLiteral("/sys/bus/pci/rescan"));
  if (attribute.exists() && !attribute.open(QIODevice::ReadOnly))
    return attribute.fileName();
  return {};
}

TEST_F(WiringTest, AFolderOrAFileWithoutReadPermissionSaysWhyAndOpensNothing) {
  Start();
  const QString unreadable = UnreadableFile();
  if (unreadable.isEmpty())
    GTEST_SKIP() << "every file is readable to this process";
  const QString folder = testsupport::DataDir() + QStringLiteral("/plates.obs");
  QDir().mkpath(folder);
  const struct {
    QString path, cause;
  } cases[] = {
      {folder, QStringLiteral("is a folder")},
      {unreadable, QStringLiteral("cannot be read: Permission denied")},
  };
  for (const auto &c : cases) {
    testsupport::Dialogs().Clear();
    main->OpenSequenceFile(c.path);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(main->mdiArea()->subWindowList().isEmpty()) << qPrintable(c.path);
    ASSERT_EQ(testsupport::Prompts().size(), 1) << qPrintable(c.path);
    const QString prompt = testsupport::Prompts().first();
    EXPECT_TRUE(prompt.contains(c.path)) << qPrintable(prompt);
    EXPECT_TRUE(prompt.contains(c.cause)) << qPrintable(prompt);
  }
}

TEST_F(WiringTest, ValidateFileShowsTheValidationWindowForAValidSequence) {
  Start();
  main->OpenSequenceFile(testsupport::CopyFixture("wiring/mainonly.obs"));
  ASSERT_TRUE(Active());
  EXPECT_EQ(Active()->windowTitle(), QStringLiteral("mainonly.obs"));

  main->mnuRunValidateFile_Click();
  frmValidate *window = app->Chain().ValidateWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->Valid()) << window->StatusText().toStdString();
  EXPECT_EQ(window->grdFail()->rowCount(), 0);
  EXPECT_TRUE(window->isVisible());
  // It is one of the main window's windows.
  EXPECT_TRUE(qobject_cast<QMdiSubWindow *>(window->parentWidget()));
  EXPECT_TRUE(Active()->FileValid());
  // An edit afterwards makes the sequence unchecked again.
  Active()->Toolbox_ButtonClick(QStringLiteral("REPEATLOOP"), QStringLiteral("Repeat Loop "));
  EXPECT_FALSE(Active()->FileValid());
}

TEST_F(WiringTest, PrintPreviewShowsTheActiveSequence) {
  Start();
  main->mnuFileNew_Click();
  main->mnuFilePrint_Click();
  FrmPrint *preview = app->PrintPreviewWindow();
  ASSERT_NE(preview, nullptr);
  EXPECT_TRUE(preview->isVisible());
  EXPECT_GE(preview->PageCount(), 1);
  EXPECT_TRUE(main->Menu(QStringLiteral("mnuFilePrintSetUp"))->isEnabled());
}

TEST_F(WiringTest, PrinterSetUpLaysThePreviewOutAgainInItsFrame) {
  Start();
  main->resize(1024, 740);
  main->mnuFileNew_Click();
  main->mnuFilePrint_Click();
  FrmPrint *preview = app->PrintPreviewWindow();
  ASSERT_NE(preview, nullptr);
  auto *frame = qobject_cast<QMdiSubWindow *>(preview->parentWidget());
  ASSERT_NE(frame, nullptr);
  auto *toolbar = preview->findChild<QToolBar *>(QStringLiteral("tbrToolbar"));
  ASSERT_NE(toolbar, nullptr);
  QAction *print = preview->findChild<QAction *>(QStringLiteral("_06"));
  QAction *setUp = preview->findChild<QAction *>(QStringLiteral("_20"));
  ASSERT_TRUE(print && setUp);
  const QPoint printButton = toolbar->widgetForAction(print)->pos();

  // Printer setup: to a PDF file, landscape, OK.
  const QString pdf = testsupport::DataDir() + "/preview.pdf";
  preview->setPrinterSetupDialog([pdf](QPrinter &printer, QWidget *) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setPageOrientation(QPageLayout::Landscape);
    return true;
  });
  setUp->trigger();
  QCoreApplication::processEvents();

  // The window still fills its frame: the toolbar at its top, the Print
  // button where it was, the frame placed as the preview is.
  const QMargins margins = frame->contentsMargins();
  EXPECT_EQ(preview->pos(), QPoint(margins.left(), margins.top()));
  EXPECT_EQ(preview->size(), frame->size().shrunkBy(margins));
  EXPECT_EQ(toolbar->y(), 0);
  EXPECT_EQ(toolbar->widgetForAction(print)->pos(), printButton);
  QWidget *picFrame = preview->findChild<QWidget *>(QStringLiteral("picFrame"));
  ASSERT_NE(picFrame, nullptr);
  EXPECT_EQ(picFrame->geometry(), QRect(0, toolbar->height(), preview->width(), picFrame->height()));
  EXPECT_GE(frame->x(), 0);
  EXPECT_LE(frame->geometry().right(), main->mdiArea()->viewport()->width());
}

TEST_F(WiringTest, OptionsWithoutAConfigurationPlugInOnlySaysSo) {
  // Every plug-in but the configuration one.
  Start({}, [](const QString &identifier) -> std::shared_ptr<Component> {
    if (identifier.compare(QStringLiteral("OBPConfig.Connect"), Qt::CaseInsensitive) == 0)
      return nullptr;
    return ComponentFactory::Create(identifier);
  });
  ASSERT_FALSE(main->oCmds()->Config());
  const int windows = main->mdiArea()->subWindowList().size();
  main->mnuToolsOptions_Click();
  EXPECT_EQ(main->mdiArea()->subWindowList().size(), windows);
  EXPECT_TRUE(testsupport::Dialogs().Questions().isEmpty());
  EXPECT_FALSE(main->statusBar()->currentMessage().isEmpty());
}

TEST_F(WiringTest, RunStartRunsTheSequenceInTheRunWindowOnTheSimulatedInstrument) {
  ASSERT_NO_FATAL_FAILURE(OpenOnTheSimulator());
  EditorWindow *editor = Active();
  ASSERT_TRUE(editor);

  main->mnuRunStart_Click();
  FrmRun *run = app->RunWindow();
  ASSERT_NE(run, nullptr);
  EXPECT_TRUE(run->isVisible());
  ASSERT_TRUE(run->EmbeddedFrame()) << "the run plug-in's page is in the window";
  EXPECT_TRUE(editor->FileValid());
  ASSERT_TRUE(run->RunCmdFields());

  // While the run is under way, neither Start nor Validate can be entered again.
  bool offeredDuringRun = true;
  const auto watch = QObject::connect(main->ToolbarButton(QStringLiteral("_13")), &QAction::changed, [&] {
    if (!main->ToolbarButton(QStringLiteral("_13"))->isEnabled())
      offeredDuringRun = main->Menu(QStringLiteral("mnuRunStart"))->isEnabled() ||
                         main->Menu(QStringLiteral("mnuRunValidateFile"))->isEnabled();
  });
  run->Start();
  QObject::disconnect(watch);
  EXPECT_FALSE(offeredDuringRun);
  EXPECT_TRUE(main->Menu(QStringLiteral("mnuRunStart"))->isEnabled());
  EXPECT_EQ(run->Panel(1)->text().trimmed(), QStringLiteral("Run completed, ready"));
  EXPECT_TRUE(sim.ReceivedLines().contains(QStringLiteral("STATUS MODE")));
  EXPECT_FALSE(editor->Executing());
  EXPECT_TRUE(main->menuBar()->isEnabled());
  EXPECT_TRUE(app->Chain().ActionsEnabled());
  for (const auto &q : testsupport::Dialogs().Questions())
    if (q.kind == ScriptedDialogs::Question::Message)
      ADD_FAILURE() << "asked: " << q.prompt.toStdString();
}

// The run window runs the file it names, also when the user has brought
// another editor to the front before pressing its Start; that file is the
// current one again while it runs.
TEST_F(WiringTest, TheRunWindowRunsTheFileItNamesWhicheverEditorIsInFront) {
  ASSERT_TRUE(sim.Start()) << qPrintable(sim.ErrorText());
  testsupport::PointPortAt(7, sim.LinkPath());
  ASSERT_NO_FATAL_FAILURE(Start());
  main->OpenSequenceFile(testsupport::CopyFixture("wiring/mainonly.obs", "first.obs"));
  EditorWindow *first = Active();
  main->OpenSequenceFile(testsupport::CopyFixture("wiring/mainonly.obs", "second.obs"));
  EditorWindow *second = Active();
  ASSERT_TRUE(first && second && first != second);

  main->mnuRunStart_Click();
  FrmRun *run = app->RunWindow();
  ASSERT_NE(run, nullptr);
  EXPECT_EQ(run->EditorTag(), second->Tag());
  main->mnuWindowList_Click(QString::number(first->Tag()));
  ASSERT_EQ(Active(), first);

  run->Start();
  EXPECT_EQ(run->Panel(1)->text().trimmed(), QStringLiteral("Run completed, ready"));
  EXPECT_EQ(Active(), second);
  EXPECT_FALSE(second->Document().FileInfo().LastRunDate.isEmpty()) << "the file named ran";
  EXPECT_TRUE(first->Document().FileInfo().LastRunDate.isEmpty()) << "the file in front ran";

  // Its editor closed, the window runs nothing and says why.
  for (int i = 0; i < 2; ++i)
    testsupport::Dialogs().QueueMsgBoxResult(msgbox::No);
  ASSERT_TRUE(qobject_cast<QMdiSubWindow *>(second->parentWidget())->close());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  const qsizetype sent = sim.ReceivedLines().size();
  run->Start();
  EXPECT_EQ(sim.ReceivedLines().size(), sent);
  EXPECT_TRUE(run->Panel(1)->text().contains(QStringLiteral("closed"))) << qPrintable(run->Panel(1)->text());
}

TEST_F(WiringTest, RunLockedSequenceRunsOnlyAfterItsPasswordTypedInAnyCase) {
  Start();
  main->OpenSequenceFile(testsupport::CopyFixture("wiring/mainonly.obs"));
  ASSERT_TRUE(Active());
  Active()->Document().FileInfo().RunLock = 1;
  Active()->Document().FileInfo().Password.Set(QStringLiteral("ORBIT"));

  // Cancelled: no run window.
  testsupport::Dialogs().QueueInput(std::nullopt);
  main->mnuRunStart_Click();
  EXPECT_EQ(app->RunWindow(), nullptr);

  // A wrong one is refused with a message; the right one in lower case opens the lock.
  testsupport::Dialogs().Clear();
  testsupport::Dialogs().QueueInput(QStringLiteral("comet"));
  testsupport::Dialogs().QueueInput(QStringLiteral("orbit"));
  main->mnuRunStart_Click();
  QStringList messages;
  for (const auto &q : testsupport::Dialogs().Questions())
    if (q.kind == ScriptedDialogs::Question::Message)
      messages << q.prompt;
  EXPECT_EQ(messages, QStringList{QStringLiteral("Invalid password entered.")});
  ASSERT_NE(app->RunWindow(), nullptr);
  EXPECT_TRUE(app->RunWindow()->isVisible());
  EXPECT_TRUE(main->UserValidated);
}

TEST_F(WiringTest, TestModeRunsTheShownCommandAloneOnTheSimulatedInstrument) {
  ASSERT_NO_FATAL_FAILURE(OpenOnTheSimulator());
  EditorWindow *editor = Active();
  ASSERT_TRUE(editor);
  frmSequenceEditor &pane = editor->Editor();
  ASSERT_EQ(pane.PaneKey(), kMain);

  pane.cmdButton_Click(8);
  EXPECT_TRUE(pane.TestMode());
  EXPECT_TRUE(sim.ReceivedLines().contains(QStringLiteral("STATUS MODE")));
  pane.cmdButton_Click(8);
  EXPECT_FALSE(pane.TestMode());
  for (const auto &q : testsupport::Dialogs().Questions())
    if (q.kind == ScriptedDialogs::Question::Message)
      ADD_FAILURE() << "asked: " << q.prompt.toStdString();
}

TEST_F(WiringTest, TestModeOfARunLockedSequenceAsksItsPassword) {
  ASSERT_NO_FATAL_FAILURE(OpenOnTheSimulator());
  frmSequenceEditor &pane = Active()->Editor();
  pane.oCmdFields->FileInfo().RunLock = 1;
  pane.oCmdFields->FileInfo().Password.Set(QStringLiteral("ORBIT"));

  testsupport::Dialogs().QueueInput(std::nullopt);
  pane.cmdButton_Click(8);
  EXPECT_FALSE(pane.TestMode()) << "cancelled";

  testsupport::Dialogs().QueueInput(QStringLiteral("orbit"));
  pane.cmdButton_Click(8);
  EXPECT_TRUE(pane.TestMode());
  pane.cmdButton_Click(8);
  EXPECT_NE(app->EditorHost().ClipboardTree(), nullptr) << "cut and copy rebuild the clipboard window";
}

// A driver with a configuration plug-in and one add-in tool.
class PageCmds final : public ICmds {
public:
  PageCmds() {
    config->form = configForm;
    addIn->form = addInForm;
    addIns->Add(addIn);
  }
  class AddIn final : public IAddIn {
  public:
    std::shared_ptr<IAddInForm> form;
    std::shared_ptr<IAddInForm> Form() override { return form; }
    QString Caption() const override { return QStringLiteral("Plate Designer"); }
  };
  std::shared_ptr<IConfig> Config() override { return config; }
  std::shared_ptr<::AddIns> AddIns() override { return addIns; }
  QString ID() const override { return QStringLiteral("Pellion"); }

  std::shared_ptr<hosttest::ConfigForm> configForm = std::make_shared<hosttest::ConfigForm>();
  std::shared_ptr<hosttest::Config> config = std::make_shared<hosttest::Config>();
  std::shared_ptr<hosttest::AddInForm> addInForm = std::make_shared<hosttest::AddInForm>();
  std::shared_ptr<AddIn> addIn = std::make_shared<AddIn>();
  std::shared_ptr<::AddIns> addIns = std::make_shared<::AddIns>();
};

TEST_F(WiringTest, OptionsAndAddInsOpenTheirHostWindowsInTheMainWindow) {
  auto cmds = std::make_shared<PageCmds>();
  StartupOptions options;
  options.splash = false;
  options.createComponent = [cmds](const QString &) { return cmds; };
  app = std::make_unique<Application>(options);
  main = &app->Main();
  ASSERT_TRUE(main);
  EXPECT_EQ(main->Menu(QStringLiteral("mnuAddInOption_1"))->text(), QStringLiteral("&Plate Designer"));

  main->mnuToolsOptions_Click();
  auto *config = qobject_cast<FrmConfig *>(main->mdiArea()->activeSubWindow()->widget());
  ASSERT_NE(config, nullptr);
  EXPECT_EQ(config->EmbeddedFrame(), cmds->configForm->widgets.frame);
  EXPECT_TRUE(config->isVisible());
  EXPECT_TRUE(main->IsWindowListed(config->windowTitle()));
  // Closed, it gives the frame back to its plug-in and leaves the window list.
  const QString title = config->windowTitle();
  main->mdiArea()->activeSubWindow()->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(cmds->configForm->widgets.frame->parentWidget(), &cmds->configForm->widgets.home);
  EXPECT_FALSE(main->IsWindowListed(title));
  EXPECT_TRUE(main->mdiArea()->subWindowList().isEmpty());

  main->mnuAddInOption_Click(1);
  auto *addIn = qobject_cast<FrmAddIn *>(main->mdiArea()->activeSubWindow()->widget());
  ASSERT_NE(addIn, nullptr);
  EXPECT_EQ(addIn->EmbeddedFrame(), cmds->addInForm->widgets.frame);
  EXPECT_EQ(addIn->windowTitle(), QStringLiteral("Plate Designer"));
  EXPECT_TRUE(addIn->isVisible());
}

// The window fills its frame in the document area (nothing shifted inside
// it), and the frame, the only window there, opens at the area's top left.
void ExpectFilledAtTheTopLeft(QWidget *window) {
  auto *frame = qobject_cast<QMdiSubWindow *>(window->parentWidget());
  ASSERT_NE(frame, nullptr);
  const QMargins margins = frame->contentsMargins();
  EXPECT_EQ(window->pos(), QPoint(margins.left(), margins.top())) << window->objectName().toStdString();
  EXPECT_EQ(window->size(), frame->size().shrunkBy(margins));
  EXPECT_EQ(frame->pos(), QPoint(0, 0)) << window->objectName().toStdString();
}

TEST_F(WiringTest, HostWindowsOpenAtTheTopLeftOfAnEmptyAreaAndTooWideOnesScrollTheirPage) {
  auto cmds = std::make_shared<PageCmds>();
  // An options page wider than a 1024-pixel screen; an add-in that fits.
  cmds->configForm = std::make_shared<hosttest::ConfigForm>(QSize(1300, 420));
  cmds->config->form = cmds->configForm;
  StartupOptions options;
  options.splash = false;
  options.createComponent = [cmds](const QString &) { return cmds; };
  app = std::make_unique<Application>(options);
  main = &app->Main();
  ASSERT_TRUE(main);
  main->resize(1024, 740);
  QCoreApplication::processEvents();

  main->mnuAddInOption_Click(1);
  auto *addIn = qobject_cast<FrmAddIn *>(main->mdiArea()->activeSubWindow()->widget());
  ASSERT_NE(addIn, nullptr);
  ExpectFilledAtTheTopLeft(addIn);
  main->mdiArea()->activeSubWindow()->close();

  main->mnuToolsOptions_Click();
  auto *config = qobject_cast<FrmConfig *>(main->mdiArea()->activeSubWindow()->widget());
  ASSERT_NE(config, nullptr);
  ExpectFilledAtTheTopLeft(config);
  // Too wide for the document area: the window fills its width and the
  // page scrolls sideways inside it; the area itself does not scroll.
  QMdiSubWindow *frame = main->mdiArea()->activeSubWindow();
  QWidget *area = main->mdiArea()->viewport();
  QCoreApplication::processEvents();
  EXPECT_TRUE(area->rect().contains(frame->geometry()));
  EXPECT_FALSE(main->mdiArea()->horizontalScrollBar()->isVisible());
  QScrollBar *bar = config->PageView()->horizontalScrollBar();
  EXPECT_TRUE(bar->isVisible());
  EXPECT_EQ(bar->maximum(), 1300 - config->PageView()->viewport()->width());
  for (int index : {0, 1, 2}) {
    EXPECT_TRUE(config->cmdButton(index)->isVisible()) << index;
    EXPECT_TRUE(config->rect().contains(config->cmdButton(index)->geometry().translated(config->picButtons()->pos())))
        << index;
  }
}

} // namespace

namespace {

// A Repeat Loop whose count the user typed as -3 is refused by the
// validation before the run: the validation window names the field and the
// count, no run starts, and the instrument receives nothing from it.
TEST_F(WiringTest, ALoopCountBelowZeroIsRefusedAndNothingIsSent) {
  ASSERT_NO_FATAL_FAILURE(OpenOnTheSimulator());
  EditorWindow *window = Active();
  ASSERT_TRUE(window);
  frmSequenceEditor &editor = window->Editor();
  editor.Toolbox_ButtonClick(QStringLiteral("REPEATLOOP"), QString());
  const QString loop = editor.PaneKey();
  ASSERT_TRUE(loop.startsWith(QStringLiteral("REPEATLOOP.")));
  auto *count = editor.picCmd->findChild<QLineEdit *>(QStringLiteral("txtLoop"));
  ASSERT_NE(count, nullptr);
  count->setText(QStringLiteral("-3"));
  editor.Toolbox_ButtonClick(QStringLiteral("ASPIRATE"), QString());
  editor.ShowNode(kMain);
  ASSERT_EQ(window->Document().Item(loop)->Value(QStringLiteral("txtLoop")).toInt(), -3);
  const qsizetype before = sim.ReceivedLines().size();

  main->mnuRunStart_Click();

  frmValidate *validation = app->Chain().ValidateWindow();
  ASSERT_NE(validation, nullptr);
  EXPECT_FALSE(validation->Valid());
  QStringList reasons;
  for (int row = 0; row < validation->grdFail()->rowCount(); ++row)
    for (int column = 0; column < validation->grdFail()->columnCount(); ++column)
      if (const QTableWidgetItem *item = validation->grdFail()->item(row, column))
        reasons << item->text();
  EXPECT_TRUE(reasons.join('|').contains(QStringLiteral("iterations \"-3\" too low (0 - 32767)")))
      << reasons.join('|').toStdString();
  EXPECT_TRUE(app->RunWindow() == nullptr || !app->RunWindow()->isVisible());
  EXPECT_EQ(sim.ReceivedLines().mid(before), QStringList());
  EXPECT_FALSE(window->FileValid());
}

} // namespace
