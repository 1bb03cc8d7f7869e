#pragma once
// The program as ./run.sh starts it, in the test's own data folder: the
// folder readied by scripts/prepare-data.sh, the default simulated instrument
// on the link that script names for port 1, and the main window with the
// sequence editor, the run chain and the host windows wired in.

#include "inihelper.h"
#include "shell/frmmain.h"
#include "shell/startup.h"
#include "testsupport.h"
#include "wiring/application.h"
#include "wiring/editorwindow.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QVariant>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace firstrun {

// A field's value as text that tells its type and every bit of a number,
// for descriptions compared line for line with a committed one.
inline QString ValueText(const QVariant &value) {
  QString text = QString::fromLatin1(value.typeName() ? value.typeName() : "none") + u':';
  switch (value.typeId()) {
  case QMetaType::Float: return text + QString::number(double(value.toFloat()), 'g', 9);
  case QMetaType::Double: return text + QString::number(value.toDouble(), 'g', 17);
  default: return text + value.toString();
  }
}

inline QString SimLink() { return testsupport::DataDir() + QStringLiteral("/pellion-sim.tty"); }
inline QString SimLog() { return testsupport::DataDir() + QStringLiteral("/pellion-sim.log"); }

// scripts/prepare-data.sh on the test's data folder; no splash pause. A
// non-empty edition is passed as ORBELLE_EDITION.
inline ::testing::AssertionResult PrepareDataFolder(const QString &edition = QString()) {
  QProcess script;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  if (edition.isEmpty())
    env.remove(QStringLiteral("ORBELLE_EDITION"));
  else
    env.insert(QStringLiteral("ORBELLE_EDITION"), edition);
  script.setProcessEnvironment(env);
  script.start(QStringLiteral("bash"),
               {QStringLiteral(ORBELLE_SOURCE_DIR "/scripts/prepare-data.sh"), testsupport::DataDir(), SimLink()});
  if (!script.waitForFinished(30000) || script.exitCode() != 0)
    return ::testing::AssertionFailure() << script.readAllStandardError().toStdString();
  IniHelper().WriteValue(QStringLiteral("General"), QStringLiteral("SplashSeconds"),
                         testsupport::DataDir() + QStringLiteral("/Orbelle.ini"), QStringLiteral("0"));
  return ::testing::AssertionSuccess();
}

// pellion-sim with its defaults on the prepared link, logging what it receives.
class DefaultSimulator {
public:
  ~DefaultSimulator() { Stop(); }
  // extra: further options, "--operator" to have the operator at it.
  // Without `stateFile` it writes no state file: a test that never reads
  // one spares the instrument a file written after every command.
  ::testing::AssertionResult Start(const QStringList &extra = {}, bool stateFile = true) {
    process_.setProgram(QStringLiteral(ORBELLE_BIN_DIR "/pellion-sim"));
    QStringList arguments{QStringLiteral("--link"), SimLink(), QStringLiteral("--log"), SimLog()};
    if (stateFile)
      arguments << QStringLiteral("--state") << testsupport::DataDir() + QStringLiteral("/pellion-sim.state");
    process_.setArguments(arguments + extra);
    process_.start();
    QElapsedTimer clock;
    clock.start();
    QByteArray out;
    while (clock.elapsed() < 10000) {
      process_.waitForReadyRead(100);
      out += process_.readAllStandardOutput();
      if (out.startsWith("ready "))
        return ::testing::AssertionSuccess();
      if (process_.state() == QProcess::NotRunning)
        break;
    }
    return ::testing::AssertionFailure() << "pellion-sim did not start: "
                                         << process_.readAllStandardError().toStdString();
  }
  void Stop() {
    if (process_.state() == QProcess::NotRunning)
      return;
    process_.terminate();
    if (!process_.waitForFinished(5000))
      process_.kill();
    process_.waitForFinished(5000);
  }
  // Every line received so far.
  QStringList Received() const {
    QString text = QString::fromLatin1(testsupport::ReadFile(SimLog()));
    if (text.endsWith(u'\n'))
      text.chop(1);
    return text.isEmpty() ? QStringList() : text.split(u'\n');
  }

private:
  QProcess process_;
};

// The data folder made ready with port 1 pointing where no instrument
// answers: the program and its tools open without one.
inline ::testing::AssertionResult PrepareWithNoInstrument() {
  if (auto ready = PrepareDataFolder(); !ready)
    return ready;
  testsupport::PointPortAt(1, testsupport::DataDir() + QStringLiteral("/no-instrument"));
  return ::testing::AssertionSuccess();
}

// The program started with the given command line, as main() starts it.
inline std::unique_ptr<Application> StartProgram(const QStringList &arguments) {
  StartupOptions options;
  options.arguments = arguments;
  return std::make_unique<Application>(options);
}

// Closes the program without keeping anything ("Save changes ?" answered No).
inline void CloseProgram(std::unique_ptr<Application> &app) {
  if (!app)
    return;
  for (int i = 0; i < 8; ++i)
    testsupport::Dialogs().QueueMsgBoxResult(msgbox::No);
  app->Main().mnuFileExit_Click();
  app.reset();
}

inline EditorWindow *ActiveEditor(frmMain &main) { return dynamic_cast<EditorWindow *>(main.ActiveEditor()); }

// Compares `description` line by line with the committed one at fixture
// `name` (written afresh instead when ORBELLE_WRITE_SAMPLES is set).
inline void ExpectCommitted(const QString &description, const QString &name) {
  const QString fixture = testsupport::Fixture(name);
  if (qEnvironmentVariableIsSet("ORBELLE_WRITE_SAMPLES"))
    testsupport::WriteFile(fixture, description.toUtf8());
  const QString committed = QString::fromUtf8(testsupport::ReadFile(fixture));
  ASSERT_FALSE(committed.isEmpty()) << "no description committed at " << fixture.toStdString();
  // Line by line, so that a difference names its place.
  const QStringList mine = description.split(u'\n');
  const QStringList theirs = committed.split(u'\n');
  for (qsizetype i = 0; i < std::min(mine.size(), theirs.size()); ++i)
    ASSERT_EQ(mine.at(i).toStdString(), theirs.at(i).toStdString()) << "line " << i + 1;
  EXPECT_EQ(mine.size(), theirs.size());
}

// The running test again, in a process of its own on a virtual screen
// (testsupport::VirtualScreen: a display of its own, whatever other tests
// run at once; the X11 platform, `onScreen` set in its environment, `extra`
// added): a success when that run passed.
inline ::testing::AssertionResult PassesOnScreen(const char *onScreen, const QString &screenSize, int timeoutMs,
                                                 const QProcessEnvironment &extra = {}) {
  const QString screen = testsupport::VirtualScreen();
  if (screen.isEmpty())
    return ::testing::AssertionFailure() << "Xvfb is not installed";
  const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
  const QString filter = QStringLiteral("--gtest_filter=%1.%2")
                             .arg(QString::fromLatin1(test->test_suite_name()), QString::fromLatin1(test->name()));
  QProcess run;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QString::fromLatin1(onScreen), QStringLiteral("1"));
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  env.insert(extra);
  run.setProcessEnvironment(env);
  run.setProcessChannelMode(QProcess::MergedChannels);
  run.start(screen, testsupport::OnVirtualScreen(screenSize, QCoreApplication::applicationFilePath(), {filter}));
  if (!run.waitForFinished(timeoutMs))
    return ::testing::AssertionFailure() << "the run on the virtual screen did not end: " << run.readAll().toStdString();
  const QByteArray output = run.readAll();
  if (run.exitCode() != 0 || !output.contains("[  PASSED  ] 1 test"))
    return ::testing::AssertionFailure() << output.toStdString();
  return ::testing::AssertionSuccess();
}

} // namespace firstrun
