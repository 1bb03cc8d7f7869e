#include "waiting.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <algorithm>

namespace waiting {

namespace {
// The longest a wait sleeps before it looks at its condition again when no
// event wakes it. Serial data, timers and user input wake it at once.
constexpr int kPollSliceMs = 5;

// Sleeps until an event arrives or `ms` have passed, handling what arrived.
void processFor(int ms) {
  if (!QCoreApplication::instance()) {
    QThread::msleep(static_cast<unsigned long>(std::max(ms, 0)));
    return;
  }
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  if (ms <= 0)
    return;
  QEventLoop loop;
  QTimer slice;
  slice.setSingleShot(true);
  QObject::connect(&slice, &QTimer::timeout, &loop, &QEventLoop::quit);
  slice.start(ms);
  // One pass that blocks until the next event (the slice timer at the latest).
  loop.processEvents(QEventLoop::WaitForMoreEvents);
}
} // namespace

void Yield() {
  if (QCoreApplication::instance())
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void YieldSometimes() {
  // One clock for the thread that owns the windows; a few milliseconds keep
  // typing and painting smooth.
  constexpr qint64 kSliceNs = 10'000'000;
  static QElapsedTimer last;
  if (last.isValid() && last.nsecsElapsed() < kSliceNs)
    return;
  last.start();
  Yield();
}

void Wait(double seconds) {
  if (!(seconds > 0)) {
    Yield();
    return;
  }
  QElapsedTimer timer; // monotonic where the system has one
  timer.start();
  const qint64 total = static_cast<qint64>(seconds * 1000.0);
  while (timer.elapsed() < total)
    processFor(static_cast<int>(std::clamp<qint64>(total - timer.elapsed(), 0, kPollSliceMs)));
}

WaitResult WaitUntil(const std::function<bool()> &done, int timeoutMs, const std::function<bool()> &abort) {
  QElapsedTimer timer;
  timer.start();
  for (;;) {
    if (done && done())
      return WaitResult::Done;
    if (abort && abort())
      return WaitResult::Aborted;
    const qint64 left = timeoutMs < 0 ? kPollSliceMs : timeoutMs - timer.elapsed();
    if (timeoutMs >= 0 && left <= 0)
      return WaitResult::TimedOut;
    processFor(static_cast<int>(std::min<qint64>(left, kPollSliceMs)));
  }
}

} // namespace waiting
