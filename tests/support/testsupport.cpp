/*
 * Gives each test clean surroundings, and the path, file and dialog helpers that work inside them.
 * A gtest listener fills one shared state when a test starts and empties it when the test ends;
 * DataDir() and Dialogs() read that state. Outside a test DataDir() is therefore empty, and
 * Dialogs() must not be called, because it needs the pointer set at the start.
 */
#include "testsupport.h"

#include "appdata.h"
#include "inihelper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace testsupport {

namespace {
struct State {
  std::unique_ptr<QTemporaryDir> dir;
  std::shared_ptr<ScriptedDialogs> dialogs;
  std::shared_ptr<::Dialogs> previous;
};
State &state() {
  static State s;
  return s;
}
} // namespace

// Gives each test its own data folder and scripted dialogs.
class PerTestEnvironment : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo &) override {
    auto &s = state();
    s.dir = std::make_unique<QTemporaryDir>();
    qputenv("ORBELLE_DATA_DIR", s.dir->path().toLocal8Bit());
    // The desktop's lists (recently used files) stay inside the test too.
    qputenv("XDG_DATA_HOME", (s.dir->path() + QStringLiteral("/xdg-data")).toLocal8Bit());
    s.dialogs = std::make_shared<ScriptedDialogs>();
    s.previous = ::Dialogs::Install(s.dialogs);
    // Settings cached during the test before must not answer for the new folder.
    IniHelper::ClearCache();
  }
  void OnTestEnd(const ::testing::TestInfo &) override {
    auto &s = state();
    ::Dialogs::Install(s.previous);
    s.previous.reset();
    s.dialogs.reset();
    IniHelper::ClearCache();
    // The folder goes last, after the dialogs and the cache; destroying the QTemporaryDir deletes
    // it from disk.
    s.dir.reset();
  }
};

// The listener list takes ownership and deletes the listener, so nothing here keeps the pointer.
void InstallPerTestEnvironment() { ::testing::UnitTest::GetInstance()->listeners().Append(new PerTestEnvironment); }

QString DataDir() { return state().dir ? state().dir->path() : QString(); }

QString Fixture(const QString &relative) { return QStringLiteral(ORBELLE_FIXTURES_DIR "/") + relative; }

QString Resource(const QString &relative) { return QStringLiteral(ORBELLE_SOURCE_DIR "/resources/") + relative; }

QString VirtualScreen() {
  if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
    return {};
  return QStringLiteral(ORBELLE_SOURCE_DIR "/tests/support/virtualscreen.sh");
}

QStringList OnVirtualScreen(const QString &size, const QString &program, const QStringList &arguments) {
  return QStringList{size, program} + arguments;
}

QString CopyFixture(const QString &relative, const QString &destName) {
  const QString dest = DataDir() + u'/' + (destName.isEmpty() ? QFileInfo(relative).fileName() : destName);
  // QFile::copy() refuses to overwrite, so an earlier copy has to go first.
  QFile::remove(dest);
  QFile::copy(Fixture(relative), dest);
  // The copy takes over the fixture's permissions; a read-only source tree would otherwise leave a
  // file the test cannot change.
  QFile(dest).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  return dest;
}

QString WriteFile(const QString &path, const QByteArray &bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
    f.write(bytes);
  return path;
}

void PointPortAt(int port, const QString &devicePath) {
  IniHelper().WriteValue(QStringLiteral("Ports"), QStringLiteral("COM%1").arg(port),
                         AppDataFile(QStringLiteral("Orbelle.ini")), devicePath);
}

QByteArray ReadFile(const QString &path) {
  QFile f(path);
  // A file that cannot be opened reads as empty, so a caller cannot tell the two apart.
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

ScriptedDialogs &Dialogs() { return *state().dialogs; }

QStringList Prompts() {
  QStringList prompts;
  for (const auto &q : Dialogs().Questions())
    prompts << q.prompt;
  return prompts;
}

QString PluginDir() { return QStringLiteral(ORBELLE_PLUGIN_DIR); }

} // namespace testsupport
