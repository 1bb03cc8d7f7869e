#include "appdata.h"
#include "dialogs.h"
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
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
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

// A file named on the command line in either form opens, a relative name
// against the folder the program was started from; a name that is no file
// opens nothing, is told naming the whole path looked for, and a run asked
// for with it starts nothing.
TEST_F(StartupTest, TheNamedFileOpensInEitherFormAndAMissingOneIsTold) {
  testsupport::WriteFile(OrbelleIni(), "[General]\nSplashSeconds=0\n[Objects]\nConnect=Pellion\n");
  const QString folder = testsupport::DataDir() + "/My Plates";
  const QString file = testsupport::WriteFile(folder + "/wash mix.obs", "x");
  const QString missing = folder + "/gone.obs";
  const QString started = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(folder));
  struct Case {
    QStringList arguments;
    QString told; // the path the message names; empty when the file opens
    bool runs;
  };
  const Case cases[] = {
      {{file}, {}, false},                  // as launchers, file managers and the recently used list hand it
      {{"M:Pellion", file, "r"}, {}, true}, // beside the other pieces
      {{"F:" + file}, {}, false},           // the older form
      {{"wash mix.obs", "R"}, {}, true},    // relative to the folder started from
      {{"F:wash mix.obs"}, {}, false},
      {{missing}, missing, false},
      {{"F:" + missing}, missing, false},
      {{"gone.obs", "R"}, missing, false}, // told, and no run
      {{"F:gone.obs", "R"}, missing, false},
      {{"RUN"}, folder + "/RUN", false}, // no piece, so a name: none such here
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    log->events.clear();
    testsupport::Dialogs().Clear();
    IniHelper::ClearCache();
    auto main = StartOrbelle(Options(c.arguments));
    const QStringList opened = log->events.filter(QStringLiteral("open "));
    const QList<ScriptedDialogs::Question> &told = testsupport::Dialogs().Questions();
    EXPECT_EQ(log->events.contains(QStringLiteral("run start")), c.runs);
    if (c.told.isEmpty()) {
      EXPECT_EQ(opened, QStringList{"open wash mix.obs|" + folder});
      EXPECT_TRUE(told.isEmpty());
    } else {
      EXPECT_TRUE(opened.isEmpty());
      EXPECT_EQ(main->formList().Count(), 0);
      ASSERT_EQ(told.size(), 1);
      EXPECT_EQ(told.first().prompt,
                QStringLiteral("The sequence file \"%1\" does not exist. Nothing was opened.").arg(c.told));
    }
  }
  QDir::setCurrent(started);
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

// A later start of the real program hands a plain path, made whole against
// its own working folder, to the running one, which opens it; a name that is
// no file is told there, naming it.
TEST_F(StartupTest, ALaterStartHandsAPlainPathOver) {
  const QString folder = testsupport::DataDir();
  testsupport::WriteFile(OrbelleIni(), "[General]\nSplashSeconds=0\n[Objects]\nConnect=Pellion\n");
  testsupport::WriteFile(folder + "/files/wash mix.obs", "x");
  IniHelper::ClearCache();
  auto main = StartOrbelle(Options({}));
  SingleInstance first(folder);
  ASSERT_TRUE(first.TryBecomePrimary());
  OpenHandedOverFiles(first, *main);
  for (const char *name : {"wash mix.obs", "gone.obs"}) {
    QProcess sender;
    sender.setProgram(QStringLiteral(ORBELLE_EXECUTABLE));
    sender.setArguments({QString::fromUtf8(name)});
    sender.setWorkingDirectory(folder + "/files");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ORBELLE_DATA_DIR", folder);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    sender.setProcessEnvironment(env);
    QSignalSpy requested(&first, &SingleInstance::FileRequested);
    sender.start();
    ASSERT_TRUE(requested.wait(10000)) << name;
    ASSERT_TRUE(sender.waitForFinished(10000));
    EXPECT_EQ(sender.exitCode(), 0) << name;
  }
  EXPECT_EQ(log->events.filter(QStringLiteral("open ")), QStringList{"open wash mix.obs|" + folder + "/files"});
  ASSERT_EQ(testsupport::Dialogs().Questions().size(), 1);
  EXPECT_EQ(testsupport::Dialogs().Questions().first().prompt,
            QStringLiteral("The sequence file \"%1/files/gone.obs\" does not exist. Nothing was opened.").arg(folder));
}

// A later start of the real program, its file handed over.
std::unique_ptr<QProcess> StartSender(const QString &folder, const QString &file) {
  auto sender = std::make_unique<QProcess>();
  sender->setProgram(QStringLiteral(ORBELLE_EXECUTABLE));
  sender->setArguments({"F:" + file});
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("ORBELLE_DATA_DIR", folder);
  env.insert("QT_QPA_PLATFORM", "offscreen");
  sender->setProcessEnvironment(env);
  sender->start();
  return sender;
}

// Opening a file takes a while and processes events. Requests that arrive
// meanwhile wait for it: the handler never runs inside itself, and every
// sender gets its answer. A request sent in pieces is read whole; a peer that
// says nothing asks for nothing.
TEST(SingleInstance, RequestsArrivingDuringAnOpenWaitForItAndArriveWhole) {
  const QString folder = testsupport::DataDir();
  SingleInstance first(folder);
  ASSERT_TRUE(first.TryBecomePrimary());
  int depth = 0;
  int deepest = 0;
  QStringList opened;
  std::vector<std::unique_ptr<QProcess>> senders;
  const auto sendersDone = [&] {
    for (const auto &sender : senders)
      if (sender->state() != QProcess::NotRunning)
        return false;
    return true;
  };
  // The first open lasts until every later start has had its answer.
  QObject::connect(&first, &SingleInstance::FileRequested, [&](const QString &file) {
    deepest = std::max(deepest, ++depth);
    opened << file;
    QElapsedTimer busy;
    busy.start();
    while (busy.elapsed() < 300 || (!sendersDone() && busy.elapsed() < 20000)) {
      QCoreApplication::processEvents();
      QThread::msleep(5);
    }
    --depth;
  });

  for (const char *file : {"/data/a.obs", "/data/b.obs", "/data/c.obs"})
    senders.push_back(StartSender(folder, QString::fromLatin1(file)));
  // The same process, by hand: a silent peer, then a request in two pieces.
  QLocalSocket silent;
  silent.connectToServer(first.ServerName());
  QLocalSocket pieces;
  pieces.connectToServer(first.ServerName());
  pieces.write("/data/in ");
  pieces.flush();
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < 200)
    QCoreApplication::processEvents();
  pieces.write("pieces.obs\n");
  pieces.flush();
  silent.disconnectFromServer();

  const auto done = [&] { return sendersDone() && opened.size() >= 4; };
  clock.restart();
  while (!done() && clock.elapsed() < 30000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  for (const auto &sender : senders) {
    EXPECT_EQ(sender->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(sender->exitCode(), 0) << sender->readAllStandardError().toStdString();
  }
  EXPECT_EQ(deepest, 1);
  opened.sort();
  EXPECT_EQ(opened, (QStringList{"/data/a.obs", "/data/b.obs", "/data/c.obs", "/data/in pieces.obs"}));
}

// A later start while the running program closes: the file is not taken
// there (nothing is dropped on the way); the later start waits for the
// running one to go and then opens the file itself.
TEST(SingleInstance, ALaterStartOpensItsFileItselfOnceTheClosingOneHasGone) {
  const QString folder = testsupport::DataDir();
  QFile::copy(testsupport::Resource("Orbelle.ini"), folder + "/Orbelle.ini");
  QFile::copy(testsupport::Resource("Pellion.ini.new"), folder + "/Pellion.new");
  IniHelper().WriteValue("General", "SplashSeconds", folder + "/Orbelle.ini", "0");
  const QString handed = testsupport::CopyFixture(QStringLiteral("wiring/mainonly.obs"), QStringLiteral("handed.obs"));
  auto first = std::make_unique<SingleInstance>(folder);
  ASSERT_TRUE(first->TryBecomePrimary());
  first->SetTaking([] { return false; });
  QSignalSpy requested(first.get(), &SingleInstance::FileRequested);

  const QString report = folder + QStringLiteral("/report.txt");
  QProcess later;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("ORBELLE_DATA_DIR", folder);
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("ORBELLE_STARTUP_REPORT", report);
  later.setProcessEnvironment(env);
  later.start(QStringLiteral(ORBELLE_STARTUP_PROBE), {"F:" + handed});
  ASSERT_TRUE(later.waitForStarted(10000));
  // Asked again and again, and answered "not taken" each time.
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < 1500)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  EXPECT_TRUE(requested.isEmpty());
  EXPECT_EQ(later.state(), QProcess::Running)
      << "the later start gave up: " << later.readAllStandardError().toStdString();

  first.reset(); // the running program has gone
  ASSERT_TRUE(later.waitForFinished(60000));
  EXPECT_EQ(later.exitCode(), 0) << later.readAllStandardError().toStdString();
  const QByteArray text = testsupport::ReadFile(report);
  EXPECT_TRUE(text.contains("editor=handed.obs|EditorWindow\n")) << text.toStdString();
}

// A box of the start-up: its own event loop runs while it waits, as a real
// box's does, and a later start hands its file over meanwhile. The box is
// answered once that start has ended.
class BoxWhileALaterStartHandsOver final : public Dialogs {
public:
  BoxWhileALaterStartHandsOver(QString folder, QString file) : folder_(std::move(folder)), file_(std::move(file)) {}
  int MsgBox(const QString &prompt, int, const QString &) override {
    asked << prompt;
    if (!sender) {
      sender = StartSender(folder_, file_);
      QElapsedTimer clock;
      clock.start();
      while (sender->state() != QProcess::NotRunning && clock.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return msgbox::OK;
  }
  std::optional<QString> InputBox(const QString &, const QString &, const QString &text) override { return text; }
  QString FileDialog(const FileDialogRequest &) override { return {}; }

  std::unique_ptr<QProcess> sender;
  QStringList asked;

private:
  QString folder_;
  QString file_;
};

// The program listens for later starts before its window is ready. A file
// handed over while a box of the start-up waits is taken and opens once the
// window is: neither answered "taken" and dropped, nor lost.
TEST_F(StartupTest, AFileHandedOverWhileTheStartUpShowsABoxOpensOnceTheWindowIsReady) {
  const QString folder = testsupport::DataDir();
  const QString handed = testsupport::WriteFile(folder + "/files/second.obs", "x");
  const struct {
    const char *box;
    const char *connect;      // the driver Orbelle.ini names
    const char *commandLine;  // the file named, in the data folder
    const char *promptStarts; // how the box begins
  } cases[] = {
      {"a file named that does not exist", "Pellion", "missing.obs", "The sequence file"},
      {"a driver that cannot be loaded", "Other", "", "The instrument driver \"Other\" could not be loaded"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.box);
    log->events.clear();
    testsupport::WriteFile(
        OrbelleIni(), QStringLiteral("[General]\nSplashSeconds=0\n[Objects]\nConnect=%1\n").arg(c.connect).toUtf8());
    IniHelper::ClearCache();
    // As main() does: listening first, the window made, then what is handed
    // over goes to it.
    SingleInstance first(folder);
    ASSERT_TRUE(first.TryBecomePrimary());
    auto box = std::make_shared<BoxWhileALaterStartHandsOver>(folder, handed);
    const auto previous = Dialogs::Install(box);
    const QStringList arguments =
        *c.commandLine ? QStringList{folder + u'/' + QLatin1String(c.commandLine)} : QStringList{};
    auto main = StartOrbelle(Options(arguments));
    Dialogs::Install(previous);
    ASSERT_EQ(box->asked.size(), 1) << qPrintable(box->asked.join(u'|'));
    EXPECT_TRUE(box->asked.first().startsWith(QLatin1String(c.promptStarts))) << qPrintable(box->asked.first());
    ASSERT_TRUE(box->sender);
    ASSERT_EQ(box->sender->state(), QProcess::NotRunning) << "the later start waited for the box";
    EXPECT_EQ(box->sender->exitCode(), 0) << box->sender->readAllStandardError().toStdString();
    OpenHandedOverFiles(first, *main);
    const QString opened = QStringLiteral("open second.obs|") + folder + QStringLiteral("/files");
    EXPECT_TRUE(QTest::qWaitFor([&] { return log->events.contains(opened); }, 10000))
        << qPrintable(log->events.join(u'|'));
    EXPECT_EQ(log->events.filter(QStringLiteral("open ")), QStringList{opened});
  }
}

// A running program that does not answer (stopped): the later start sends
// its request once, however long it waits, and says what becomes of the
// file: the running one has the request and opens it when it goes on, once.
TEST(SingleInstance, ARequestThatIsNotAnsweredIsSentOnceAndOpensWhenTheFirstGoesOn) {
  const QString folder = testsupport::DataDir();
  SingleInstance first(folder);
  ASSERT_TRUE(first.TryBecomePrimary());
  QSignalSpy requested(&first, &SingleInstance::FileRequested);
  // This thread does not serve `first` while the later start waits: it
  // stands still as a stopped program does. The wait is long enough to
  // send more than once, were the request sent again after each answer
  // that did not come.
  SingleInstance later(folder);
  const SingleInstance::Start start = later.HandOverOrTakeOver(QStringLiteral("/data/second.obs"), 7000);
  EXPECT_EQ(start, SingleInstance::Start::Unanswered);
  const QString told = SingleInstance::StartMessage(start, QStringLiteral("/data/second.obs"));
  EXPECT_FALSE(told.contains(QLatin1String("was not opened"))) << qPrintable(told);
  EXPECT_TRUE(told.contains(QLatin1String("opens it when it goes on"))) << qPrintable(told);
  // The first goes on.
  QTest::qWait(1500);
  EXPECT_EQ(requested.size(), 1);
  if (!requested.isEmpty())
    EXPECT_EQ(requested.first().first().toString(), "/data/second.obs");
}

// The real program on the shipped configuration, on a virtual screen, with a
// sequence named on its command line: it opens in a sequence editor. The
// program's own main() runs, linked with a probe that reports and ends.
TEST(StartupUnderXvfb, MainWindowToolboxAndTheNamedSequenceAppear) {
  const QString screen = testsupport::VirtualScreen();
  if (screen.isEmpty())
    GTEST_SKIP() << "Xvfb is not installed";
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
  process.start(screen, testsupport::OnVirtualScreen("1280x1024x24", QStringLiteral(ORBELLE_STARTUP_PROBE), {"F:" + sample}));
  ASSERT_TRUE(process.waitForFinished(60000));
  EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
  const QByteArray text = testsupport::ReadFile(report);
  EXPECT_TRUE(text.contains("main=1\n")) << text.toStdString();
  EXPECT_TRUE(text.contains("toolbox=1\n")) << text.toStdString();
  EXPECT_TRUE(text.contains("editors=1\n")) << text.toStdString();
  EXPECT_TRUE(text.contains("editor=mainonly.obs|EditorWindow\n")) << text.toStdString();
}

// ./run.sh started from a folder of the user's with a file named relative to
// it: the launcher readies the data folder and the simulated instrument and
// starts the program there, which opens the file. The programs of this build
// stand in for the ones run.sh would build (the program's main() with the
// start-up probe as Orbelle), so nothing is built here.
TEST(RunScriptUnderXvfb, AFileNamedRelativeToTheFolderStartedFromOpens) {
  const QString screen = testsupport::VirtualScreen();
  if (screen.isEmpty())
    GTEST_SKIP() << "Xvfb is not installed";
  const QString folder = testsupport::DataDir();
  const QString programs = folder + "/programs";
  QDir().mkpath(programs);
  ASSERT_TRUE(QFile::link(QStringLiteral(ORBELLE_STARTUP_PROBE), programs + "/Orbelle"));
  ASSERT_TRUE(QFile::link(QStringLiteral(ORBELLE_SIMULATOR), programs + "/pellion-sim"));
  const QString data = folder + "/data";
  QDir().mkpath(data);
  QFile::copy(testsupport::Resource("Orbelle.ini"), data + "/Orbelle.ini");
  IniHelper().WriteValue("General", "SplashSeconds", data + "/Orbelle.ini", "0");
  const QString work = folder + "/my work";
  QDir().mkpath(work + "/plates");
  QFile::copy(testsupport::Fixture("wiring/mainonly.obs"), work + "/plates/my plate.obs");
  for (const char *argument : {"plates/my plate.obs", "F:plates/my plate.obs"}) {
    SCOPED_TRACE(argument);
    const QString report = folder + "/report.txt";
    QFile::remove(report);
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("QT_QPA_PLATFORM");
    env.remove("ORBELLE_EDITION");
    env.insert("ORBELLE_DATA_DIR", data);
    env.insert("ORBELLE_PROGRAMS", programs);
    env.insert("ORBELLE_STARTUP_REPORT", report);
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(work);
    process.start(screen, testsupport::OnVirtualScreen("1280x1024x24", QStringLiteral(ORBELLE_RUN_SCRIPT),
                                                       {QString::fromUtf8(argument)}));
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    const QByteArray text = testsupport::ReadFile(report);
    EXPECT_TRUE(text.contains("editors=1\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("editor=my plate.obs|EditorWindow\n")) << text.toStdString();
    // The simulator run.sh started for the program stopped with it.
    EXPECT_FALSE(QFileInfo::exists(data + "/pellion-sim.tty")) << "the simulated instrument still runs";
  }
}

} // namespace
