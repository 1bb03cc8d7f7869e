#include "waiting.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <algorithm>

namespace waiting {

namespace {
// Long enough not to spin a core, short enough for serial replies.
constexpr int kPollSliceMs = 2;

void processFor(int ms) {
  if (QCoreApplication::instance())
    QCoreApplication::processEvents(QEventLoop::AllEvents, ms);
  QThread::msleep(static_cast<unsigned long>(ms));
}
} // namespace

void Yield() {
  if (QCoreApplication::instance())
    QCoreApplication::processEvents(QEventLoop::AllEvents);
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
    if (timeoutMs >= 0 && timer.elapsed() >= timeoutMs)
      return WaitResult::TimedOut;
    processFor(kPollSliceMs);
  }
}

} // namespace waiting
