#include "appdata.h"
#include "testsupport.h"
#include "waiting.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

TEST(Waiting, WaitLetsTimersFire) {
  bool fired = false;
  QTimer::singleShot(10, [&] { fired = true; });
  waiting::Wait(0.1);
  EXPECT_TRUE(fired);
}

TEST(Waiting, WaitUntilEndsOnTheConditionTheAbortOrTheTimeOut) {
  bool flag = false;
  QTimer::singleShot(5, [&] { flag = true; });
  EXPECT_EQ(waiting::WaitUntil([&] { return flag; }, 5000), waiting::WaitResult::Done);

  bool abort = false;
  QTimer::singleShot(5, [&] { abort = true; });
  EXPECT_EQ(waiting::WaitUntil([] { return false; }, 5000, [&] { return abort; }), waiting::WaitResult::Aborted);

  EXPECT_EQ(waiting::WaitUntil([] { return false; }, 20), waiting::WaitResult::TimedOut);
  EXPECT_EQ(waiting::WaitUntil([] { return true; }, 0), waiting::WaitResult::Done);
}

TEST(AppData, FolderComesFromTheEnvironmentAndIsCreated) {
  const QString folder = testsupport::DataDir() + "/sub/Orbelle/";
  qputenv("ORBELLE_DATA_DIR", folder.toLocal8Bit());
  EXPECT_EQ(GetAppDataFolder(), testsupport::DataDir() + "/sub/Orbelle");
  EXPECT_TRUE(QDir(folder).exists());
  EXPECT_EQ(AppDataFile("Pellion.ini"), testsupport::DataDir() + "/sub/Orbelle/Pellion.ini");
}

TEST(AppData, AFolderThatCannotBeHadGivesNoPaths) {
  const QString blocker = testsupport::WriteFile(testsupport::DataDir() + "/file", "x");
  qputenv("ORBELLE_DATA_DIR", (blocker + "/Orbelle").toLocal8Bit());
  EXPECT_EQ(GetAppDataFolder(), "");
  EXPECT_EQ(AppDataFile("Pellion.ini"), "");
}

TEST(AppData, PlainFileNames) {
  for (const char *ok : {"Pellion.ini", "a b.ini", "x"})
    EXPECT_TRUE(IsPlainFileName(QString::fromLatin1(ok))) << ok;
  for (const char *bad : {"", ".", "..", "../Pellion.ini", "a/b.ini", "a\\b.ini", "/etc/passwd", "x..y"})
    EXPECT_FALSE(IsPlainFileName(QString::fromLatin1(bad))) << bad;
}

} // namespace
