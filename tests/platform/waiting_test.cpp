#include "appdata.h"
#include "testsupport.h"
#include "waiting.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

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

TEST(Waiting, WaitOnSleepsOutsideTheEventLoopButStillLetsEventsThrough) {
  // The sleep stands in for a blocking read: it never turns the event loop
  // itself, so a timer only fires when the wait lets events through.
  int sleeps = 0;
  const auto blockingSleep = [&](int ms) {
    ++sleeps;
    QThread::msleep(static_cast<unsigned long>(ms));
    return true;
  };
  const auto cannotSleep = [&](int) {
    ++sleeps;
    return false;
  };
  struct Case {
    const char *what;
    std::function<bool(int)> sleep;
  };
  const Case cases[] = {{"blocking", blockingSleep}, {"falls back to the event loop", cannotSleep}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The event that ends each wait is posted by its first sleep: the wait
    // must sleep, and then let events through, however late a loaded
    // machine runs it.
    const auto postAtFirstSleep = [&](bool &set) {
      return [&c, &sleeps, &set](int ms) {
        if (sleeps == 0)
          QTimer::singleShot(0, [&set] { set = true; });
        return c.sleep(ms);
      };
    };
    sleeps = 0;
    bool flag = false;
    EXPECT_EQ(waiting::WaitOn([&] { return flag; }, 60000, {}, postAtFirstSleep(flag)), waiting::WaitResult::Done);
    EXPECT_GT(sleeps, 0);

    sleeps = 0;
    bool abort = false;
    EXPECT_EQ(waiting::WaitOn([] { return false; }, 60000, [&] { return abort; }, postAtFirstSleep(abort)),
              waiting::WaitResult::Aborted);
    EXPECT_GT(sleeps, 0);
    EXPECT_EQ(waiting::WaitOn([] { return false; }, 30, {}, c.sleep), waiting::WaitResult::TimedOut);
    // A condition met already ends the wait before any sleep.
    sleeps = 0;
    EXPECT_EQ(waiting::WaitOn([] { return true; }, 0, {}, c.sleep), waiting::WaitResult::Done);
    EXPECT_EQ(sleeps, 0);
  }

  // Whatever the sleep asked for, it is never longer than the time until
  // events are next let through (the wait ends after some sleeps that
  // return at once: the wait must not trust them to have slept)...
  int longest = 0;
  int calls = 0;
  EXPECT_EQ(waiting::WaitOn([] { return false; }, 60000, [&] { return calls >= 50; },
                            [&](int ms) {
                              ++calls;
                              longest = std::max(longest, ms);
                              return true;
                            }),
            waiting::WaitResult::Aborted);
  EXPECT_GT(longest, 0);
  EXPECT_LE(longest, waiting::kEventTurnMs);
  // ... nor than what is left of a time-out shorter than that.
  constexpr int kShort = waiting::kEventTurnMs / 2;
  longest = 0;
  EXPECT_EQ(waiting::WaitOn([] { return false; }, kShort, {},
                            [&](int ms) {
                              longest = std::max(longest, ms);
                              return true;
                            }),
            waiting::WaitResult::TimedOut);
  EXPECT_LE(longest, kShort);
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

// The folder is told without a search of the environment while the
// setting's entry stands where it stood; whatever else is set or unset
// before or after it, and with the setting unset, the folder is the one the
// environment names.
TEST(AppData, FolderFollowsTheSettingWhateverElseTheEnvironmentDoes) {
  const QByteArray was = qgetenv("ORBELLE_DATA_DIR");
  const QString a = testsupport::DataDir() + "/a";
  const QString b = testsupport::DataDir() + "/b";
  const auto expected = [] {
    const QString setting = qEnvironmentVariable("ORBELLE_DATA_DIR");
    return setting.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Orbelle"
                             : setting;
  };
  const struct Step {
    const char *what;
    std::function<void()> act;
  } steps[] = {
      {"set", [&] { qputenv("ORBELLE_DATA_DIR", a.toLocal8Bit()); }},
      {"another variable added", [] { qputenv("ORBELLE_TEST_OTHER", "1"); }},
      {"set to another folder", [&] { qputenv("ORBELLE_DATA_DIR", b.toLocal8Bit()); }},
      {"set to the same text again", [&] { qputenv("ORBELLE_DATA_DIR", b.toLocal8Bit()); }},
      {"unset", [] { qunsetenv("ORBELLE_DATA_DIR"); }},
      {"another variable added while unset", [] { qputenv("ORBELLE_TEST_UNSET", "1"); }},
      {"another variable removed while unset", [] { qunsetenv("ORBELLE_TEST_UNSET"); }},
      {"set again, behind the others", [&] { qputenv("ORBELLE_DATA_DIR", a.toLocal8Bit()); }},
      {"a variable before it removed", [] { qunsetenv("ORBELLE_TEST_OTHER"); }},
      {"removed and added again",
       [&] {
         qunsetenv("ORBELLE_DATA_DIR");
         qputenv("ORBELLE_DATA_DIR", b.toLocal8Bit());
       }},
  };
  for (const Step &step : steps) {
    step.act();
    EXPECT_EQ(GetAppDataFolder(), expected()) << step.what;
    EXPECT_EQ(GetAppDataFolder(), expected()) << step.what << ", asked again";
  }
  qputenv("ORBELLE_DATA_DIR", was);
}

TEST(AppData, PlainFileNames) {
  for (const char *ok : {"Pellion.ini", "a b.ini", "x"})
    EXPECT_TRUE(IsPlainFileName(QString::fromLatin1(ok))) << ok;
  for (const char *bad : {"", ".", "..", "../Pellion.ini", "a/b.ini", "a\\b.ini", "/etc/passwd", "x..y"})
    EXPECT_FALSE(IsPlainFileName(QString::fromLatin1(bad))) << bad;
}

} // namespace

namespace {

// Lets window events through from the top, as the main event loop does,
// until `done` or a second has passed.
bool TurnUntil(const std::function<bool()> &done) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < 1000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::msleep(1);
  }
  return done();
}

// Whatever kind of wait lets window events through, what they do runs
// inside work; what waits for the work runs only once the wait has
// returned, from a later turn at the top.
TEST(Waiting, EveryYieldIsWorkAndWhatWaitsForItRunsAfterward) {
  struct Case {
    const char *what;
    std::function<void()> yield;
  };
  const Case cases[] = {
      {"Yield", [] { waiting::Yield(); }},
      {"YieldSometimes, watched", [] { waiting::YieldSometimes(); }},
      {"Wait", [] { waiting::Wait(0.03); }},
      {"WaitUntil", [] { waiting::WaitUntil([] { return false; }, 30); }},
      {"WaitOn", [] { waiting::WaitOn([] { return false; }, 30, {}, [](int) { return false; }); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(waiting::WorkUnderWay());
    bool seen = false;
    bool inside = false;
    bool ran = false;
    bool ranInside = true;
    QObject context;
    waiting::SetYieldObserver([&] {
      waiting::SetYieldObserver({});
      seen = true;
      inside = waiting::WorkUnderWay();
      waiting::WhenIdle(&context, [&] {
        ran = true;
        ranInside = waiting::WorkUnderWay();
      });
      // The rest of the work lets events through again: still too early.
      waiting::Wait(0.03);
    });
    c.yield();
    waiting::SetYieldObserver({});
    EXPECT_TRUE(seen);
    EXPECT_TRUE(inside);
    EXPECT_FALSE(ran) << "ran inside the work";
    EXPECT_FALSE(waiting::WorkUnderWay());
    EXPECT_TRUE(TurnUntil([&] { return ran; }));
    EXPECT_FALSE(ranInside);
  }
}

// An event loop run inside the main one (a modal window's, a context
// menu's) is work too: its caller waits under it.
TEST(Waiting, AnEventLoopInsideTheMainOneIsWork) {
  QEventLoop mainLoop;
  bool inMain = true;
  bool inNested = false;
  bool ran = false;
  QTimer::singleShot(0, [&] {
    inMain = waiting::WorkUnderWay();
    QEventLoop nested;
    QTimer::singleShot(0, [&] {
      inNested = waiting::WorkUnderWay();
      waiting::WhenIdle(nullptr, [&] { ran = true; });
      QTimer::singleShot(30, &nested, &QEventLoop::quit);
    });
    nested.exec();
    EXPECT_FALSE(ran) << "ran inside the nested loop";
    mainLoop.quit();
  });
  mainLoop.exec();
  EXPECT_FALSE(inMain);
  EXPECT_TRUE(inNested);
  EXPECT_TRUE(TurnUntil([&] { return ran; }));
}

// A walk over a whole document keeps its window painted: inside a
// WindowKeptAlive, KeepWindowAlive lets timers fire now and then (not at
// every call), as work under way and without the user's stand-in, since
// nothing the user does goes through. Outside one, or while yields are
// held, it lets nothing through.
TEST(Waiting, KeepingTheWindowAliveLetsTimersThroughButNotTheUser) {
  const struct {
    const char *what;
    bool kept;
    bool held;
  } cases[] = {
      {"kept alive", true, false},
      {"not kept alive", false, false},
      {"kept alive, yields held", true, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    int observed = 0;
    waiting::SetYieldObserver([&] { ++observed; });
    int ticks = 0;
    bool inside = true;
    QTimer timer;
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, [&] {
      ++ticks;
      inside = inside && waiting::WorkUnderWay();
    });
    timer.start();
    bool idleRan = false;
    waiting::WhenIdle(nullptr, [&] { idleRan = true; });
    std::optional<waiting::WindowKeptAlive> kept;
    if (c.kept)
      kept.emplace();
    std::optional<waiting::YieldsHeld> held;
    if (c.held)
      held.emplace();
    long long calls = 0;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 60) {
      waiting::KeepWindowAlive();
      ++calls;
    }
    held.reset();
    kept.reset();
    timer.stop();
    waiting::SetYieldObserver({});
    if (c.kept && !c.held) {
      EXPECT_GE(ticks, 1);
      EXPECT_LT(ticks, calls / 100) << "a turn at nearly every call";
      EXPECT_TRUE(inside) << "a timer ran as if no work were under way";
    } else {
      EXPECT_EQ(ticks, 0);
    }
    EXPECT_EQ(observed, 0) << "the user's stand-in was called";
    EXPECT_FALSE(idleRan) << "what waits for the work ran inside it";
    EXPECT_TRUE(TurnUntil([&] { return idleRan; }));
  }
}

TEST(Waiting, WhatWaitsForTheWorkGoesWithItsContext) {
  bool ran = false;
  {
    QObject context;
    waiting::WhenIdle(&context, [&] { ran = true; });
  }
  TurnUntil([] { return false; });
  EXPECT_FALSE(ran);
}

} // namespace
