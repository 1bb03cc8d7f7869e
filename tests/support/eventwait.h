#pragma once
// Waits for a condition while letting window messages through from the top,
// as the program's event loop does. Unlike Qt's QTRY_* macros, which only
// return from the test body under gtest, the caller checks the result, so
// a condition that never comes fails the test.

#include <QElapsedTimer>
#include <QTest>

#include <functional>

namespace testsupport {

// False when `done` does not come within `ms`.
inline bool WaitFor(const std::function<bool()> &done, int ms = 30000) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < ms)
    QTest::qWait(10);
  return done();
}

} // namespace testsupport
