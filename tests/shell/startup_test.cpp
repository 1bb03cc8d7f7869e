#include "appdata.h"
#include "inihelper.h"
#include "shell/frmmain.h"
#include "shell/frmtoolbox.h"
#include "shell/singleinstance.h"
#include "shell/startup.h"
#include "shell/statuspanel.h"
#include "shelltesthelpers.h"
#include "testsupport.h"

#include <QAction>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {

QString OrbelleIni() { return AppDataFile(QStringLiteral("Orbelle.ini")); }

class StartupTest : public ::testing::Test {
protected:
  void SetUp() override {
    log = std::make_shared<EventLog>();
    editors = std::make_unique<TestEditorParts>(log);
  }
  StartupOptions Options(const QStringList &arguments) {
    StartupOptions options;
    options.arguments = arguments;
    options.splash = true;
    options.parts = editors.get();
    options.createComponent = [this](const QString &identifier) -> std::shared_ptr<Component> {
      log->events << QStringLiteral("create ") + identifier;
      if (identifier.compare(QStringLiteral("Pellion.Connect"), Qt::CaseInsensitive) != 0)
        return nullptr;
      return std::make_shared<TestDriver>(SmallTemplates(), log, 2);
    };
    return options;
  }
  std::shared_ptr<EventLog> log;
  std::unique_ptr<TestEditorParts> editors;
};

TEST_F(StartupTest, CreatesTheDriverWritesItBackAndOpensTheFile) {
  testsupport::WriteFile(OrbelleIni(), "[General]\nSplashSeconds=0\nToolboxDocking=  left \nToolboxSize=15.6\n"
                                       "[Objects]\nConnect=Other\n");
  testsupport::WriteFile(AppDataFile("Pellion.ini"), "[Rules]\nAutoCorrect=-1\n");
  const QString file = testsupport::WriteFile(testsupport::DataDir() + "/seq/My Plate.obs", "x");
  IniHelper::ClearCache();
  auto main = StartOrbelle(Options({"/M:Pellion/F:" + file}));
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(log->events, (QStringList{"create Pellion.Connect", "driver created",
                                      "open My Plate.obs|" + testsupport::DataDir() + "/seq"}));
  IniHelper::ClearCache();
  EXPECT_EQ(IniHelper().ReadValue("Objects", "Connect", OrbelleIni(), ""), "Pellion");
  EXPECT_TRUE(main->isVisible());
  EXPECT_EQ(main->Panel("AutoCorrect")->text(), "Auto correct: On ");
  EXPECT_EQ(main->ToolBox()->Docked, "LEFT");
  EXPECT_TRUE(main->Menu("mnuViewSmall")->isChecked());
  EXPECT_TRUE(main->ToolBox()->isVisible());
  EXPECT_TRUE(main->Menu("mnuAddIn")->isVisible());
  EXPECT_EQ(main->RecentFiles(), QStringList{}); // the test editor does not report reading
  EXPECT_EQ(main->formList().Count(), 1);
  EXPECT_TRUE(testsupport::Dialogs().Questions().isEmpty());
}

TEST_F(StartupTest, AMissingDriverIsSaidOnceAndTheProgramStillOpens) {
  testsupport::WriteFile(OrbelleIni(), "[General]\nSplashSeconds=0\nToolboxSize=32\n[Objects]\nConnect=Nowhere\n");
  IniHelper::ClearCache();
  auto main = StartOrbelle(Options({"R"}));
  EXPECT_TRUE(main->isVisible());
  EXPECT_EQ(main->oCmds(), nullptr);
  EXPECT_TRUE(main->ToolBox()->Buttons().empty());
  EXPECT_FALSE(main->Menu("mnuAddIn")->isVisible());
  EXPECT_TRUE(main->Menu("mnuViewLarge")->isChecked());
  EXPECT_EQ(main->Panel("AutoCorrect")->text(), "Auto correct: ");
  ASSERT_EQ(testsupport::Dialogs().Questions().size(), 1);
  EXPECT_TRUE(testsupport::Dialogs().Questions().first().prompt.contains("\"Nowhere\""));
  IniHelper::ClearCache();
  EXPECT_EQ(IniHelper().ReadValue("Objects", "Connect", OrbelleIni(), ""), "Nowhere"); // not changed
  EXPECT_EQ(main->formList().Count(), 0); // "R" without a file opens nothing
}

TEST_F(StartupTest, NothingConfiguredGivesTheBareDriverSilently) {
  testsupport::WriteFile(OrbelleIni(), "[General]\nSplashSeconds=0\n");
  IniHelper::ClearCache();
  auto main = StartOrbelle(Options({
      "TEST",
  }));
  EXPECT_EQ(main->windowTitle(), "Orbelle (DEBUG MODE)");
  EXPECT_NE(main->oCmds(), nullptr);
  EXPECT_TRUE(main->ToolBox()->Buttons().empty());
  EXPECT_EQ(main->Panel("AutoCorrect")->text(), "Auto correct: Off ");
  EXPECT_TRUE(testsupport::Dialogs().Questions().isEmpty());
  EXPECT_EQ(log->events, QStringList{}); // nothing created by name
}

TEST_F(StartupTest, AutoCorrectPanelFollowsTheSetting) {
  const std::pair<const char *, const char *> cases[] = {{"-1", "Auto correct: On "},
                                                         {"True", "Auto correct: On "},
                                                         {"0", "Auto correct: Off "},
                                                         {"false", "Auto correct: Off "},
                                                         {"maybe", "Auto correct: "}};
  for (const auto &[value, panel] : cases) {
    testsupport::WriteFile(OrbelleIni(), "[General]\nSplashSeconds=0\n[Objects]\nConnect=Pellion\n");
    testsupport::WriteFile(AppDataFile("Pellion.ini"), QByteArray("[Rules]\nAutoCorrect=") + value + "\n");
    IniHelper::ClearCache();
    auto main = StartOrbelle(Options({}));
    EXPECT_EQ(main->Panel("AutoCorrect")->text(), panel) << value;
  }
}

TEST(SingleInstance, SecondStartHandsItsFileToTheFirstAndAStaleLockIsTakenOver) {
  const QString folder = testsupport::DataDir();
  // A lock left by a process that no longer exists.
  testsupport::WriteFile(folder + "/Orbelle.lock", "999999\nOrbelle\n" + QSysInfo::machineHostName().toUtf8() + "\n");
  SingleInstance first(folder);
  ASSERT_TRUE(first.TryBecomePrimary());
  SingleInstance second(folder);
  EXPECT_FALSE(second.TryBecomePrimary());
  SingleInstance elsewhere(folder + "/other");
  QDir().mkpath(folder + "/other");
  EXPECT_NE(elsewhere.ServerName(), first.ServerName());

  QSignalSpy requested(&first, &SingleInstance::FileRequested);
  // The first instance answers from its event loop; the sender waits in another process normally.
  QProcess sender;
  sender.setProgram(QStringLiteral(ORBELLE_EXECUTABLE));
  sender.setArguments({"F:/data/plate one.obs"});
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("ORBELLE_DATA_DIR", folder);
  env.insert("QT_QPA_PLATFORM", "offscreen");
  sender.setProcessEnvironment(env);
  sender.start();
  ASSERT_TRUE(requested.wait(10000));
  EXPECT_EQ(requested.first().first().toString(), "/data/plate one.obs");
  ASSERT_TRUE(sender.waitForFinished(10000));
  EXPECT_EQ(sender.exitCode(), 0);
}

// The real program on the shipped configuration, on a virtual screen, with a
// sequence named on its command line: it opens in a sequence editor. The
// program's own main() runs, linked with a probe that reports and ends.
TEST(StartupUnderXvfb, MainWindowToolboxAndTheNamedSequenceAppear) {
  const QString xvfb = QStandardPaths::findExecutable("xvfb-run");
  if (xvfb.isEmpty())
    GTEST_SKIP() << "xvfb-run is not installed";
  const QString folder = testsupport::DataDir();
  QFile::copy(testsupport::Resource("Orbelle.ini"), folder + "/Orbelle.ini");
  QFile::copy(testsupport::Resource("Pellion.ini.new"), folder + "/Pellion.new");
  IniHelper().WriteValue("General", "SplashSeconds", folder + "/Orbelle.ini", "0");
  const QString sample = testsupport::CopyFixture("wiring/mainonly.obs");
  const QString report = folder + "/report.txt";
  QProcess process;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove("QT_QPA_PLATFORM");
  env.insert("ORBELLE_DATA_DIR", folder);
  env.insert("ORBELLE_STARTUP_REPORT", report);
  process.setProcessEnvironment(env);
  // The program's main() with the start-up probe in place of its last step.
  process.start(xvfb, {"-a", "-s", "-screen 0 1280x1024x24", QStringLiteral(ORBELLE_STARTUP_PROBE), "F:" + sample});
  ASSERT_TRUE(process.waitForFinished(60000));
  EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
  const QByteArray text = testsupport::ReadFile(report);
  EXPECT_TRUE(text.contains("main=1\n")) << text.toStdString();
  EXPECT_TRUE(text.contains("toolbox=1\n")) << text.toStdString();
  EXPECT_TRUE(text.contains("editors=1\n")) << text.toStdString();
  EXPECT_TRUE(text.contains("editor=mainonly.obs|EditorWindow\n")) << text.toStdString();
}

} // namespace
