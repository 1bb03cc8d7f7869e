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
#include "shell/startup.h"
#include "validation/frmglobalvalues.h"
#include "validation/frmvalidate.h"
#include "validation/runchain.h"
#include "validation/validationpass.h"
#include "wiring/editorwindow.h"
#include "wiring/application.h"

#include <testsupport.h>

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

const QString kMain = QStringLiteral("MAINSEQUENCE.1");

class WiringTest : public ::testing::Test {
protected:
  void SetUp() override {
    const QString folder = testsupport::DataDir();
    QFile::copy(testsupport::Resource("Orbelle.ini"), folder + "/Orbelle.ini");
    IniHelper().WriteValue("General", "SplashSeconds", folder + "/Orbelle.ini", "0");
    pellionIni = testsupport::CopyFixture("run/Pellion.ini", "Pellion.ini");
    // The driver's own version: it keeps the file as it is.
    IniHelper().WriteValue("Modules", "ModuleVersionNumber", pellionIni, pellion::DriverVersion());
  }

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
    IniHelper().WriteValue("Ports", "COM7", AppDataFile("Orbelle.ini"), sim.LinkPath());
    ASSERT_NO_FATAL_FAILURE(Start());
    main->OpenSequenceFile(testsupport::CopyFixture("wiring/mainonly.obs"));
  }

  EditorWindow *Active() const { return dynamic_cast<EditorWindow *>(main->ActiveEditor()); }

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
  EXPECT_NE(app->EditorHost().ClipboardTree(), nullptr)
      << "cut and copy rebuild the clipboard window";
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
  EXPECT_EQ(main->Menu(QStringLiteral("mnuAddInOption_1"))->text(), QStringLiteral("Plate Designer"));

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

} // namespace
