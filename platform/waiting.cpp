#include "waiting.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <memory>
#include <utility>
#include <vector>

namespace waiting {

namespace {
// The longest a wait sleeps before it looks at its condition again when no
// event wakes it. Serial data, timers and user input wake it at once.
constexpr int kPollSliceMs = 5;

// The timer that ends a wait's sleep, one for each thread: the
// application's own thread's goes with the application.
QTimer *SliceTimer() {
  thread_local std::unique_ptr<QTimer> otherThreads;
  thread_local QPointer<QTimer> timer;
  if (!timer) {
    auto *made = new QTimer;
    made->setSingleShot(true);
    QCoreApplication *app = QCoreApplication::instance();
    if (app->thread() == QThread::currentThread())
      made->setParent(app);
    else
      otherThreads.reset(made);
    timer = made;
  }
  return timer;
}

// How many yields of this module are under way on this thread.
int &Depth() {
  thread_local int depth = 0;
  return depth;
}

bool OnWindowThread() {
  const QCoreApplication *app = QCoreApplication::instance();
  return app && app->thread() == QThread::currentThread();
}

// The test hook of SetYieldObserver; only the window thread calls it.
std::function<void()> &Observer() {
  static std::function<void()> observer;
  return observer;
}
// Whether one is set, for the threads that build documents too.
std::atomic<bool> &ObservedFlag() {
  static std::atomic<bool> observed{false};
  return observed;
}

// A yield under way, from before its window events to after them; the
// observer stands in for the user at its start.
class YieldScope {
public:
  YieldScope() {
    ++Depth();
    observe();
  }
  ~YieldScope() { --Depth(); }
  YieldScope(const YieldScope &) = delete;
  YieldScope &operator=(const YieldScope &) = delete;

private:
  static void observe() {
    // An observer that yields itself is not called again from inside.
    static bool inside = false;
    if (inside || !Observer() || !OnWindowThread())
      return;
    inside = true;
    const std::function<void()> observer = Observer(); // it may remove itself
    observer();
    inside = false;
  }
};

// What WhenIdle was asked to run, with the timer that looks for the turn of
// the main event loop; it goes with the application.
class IdleRunner final : public QObject {
public:
  static IdleRunner &Instance() {
    static QPointer<IdleRunner> runner;
    if (!runner)
      runner = new IdleRunner(QCoreApplication::instance());
    return *runner;
  }

  void Add(QObject *context, std::function<void()> then) {
    pending_.push_back({QPointer<QObject>(context), context != nullptr, std::move(then)});
    if (!timer_.isActive())
      timer_.start(0);
  }

private:
  // While work is on the stack the timer looks again a little later: a
  // shorter interval would wake every sleep of a wait.
  static constexpr int kLookAgainMs = 10;

  struct Pending {
    QPointer<QObject> context;
    bool hasContext;
    std::function<void()> then;
  };

  explicit IdleRunner(QObject *parent) : QObject(parent) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &IdleRunner::look);
  }

  void look() {
    if (WorkUnderWay()) {
      timer_.start(kLookAgainMs);
      return;
    }
    std::vector<Pending> due = std::exchange(pending_, {});
    for (Pending &entry : due)
      if (!entry.hasContext || entry.context)
        entry.then();
  }

  QTimer timer_;
  std::vector<Pending> pending_;
};

// When window events were last let through on this thread.
QElapsedTimer &LastTurn() {
  thread_local QElapsedTimer last;
  return last;
}

// Sleeps until an event arrives or `ms` have passed, handling what arrived.
// One blocking pass handles what is pending first and sleeps only when
// nothing is.
void processFor(int ms) {
  const YieldScope scope;
  LastTurn().start();
  if (!QCoreApplication::instance()) {
    QThread::msleep(static_cast<unsigned long>(std::max(ms, 0)));
    return;
  }
  if (ms <= 0) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return;
  }
  QTimer *slice = SliceTimer();
  slice->start(ms);
  // Blocks until the next event (the slice timer's at the latest).
  QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  slice->stop();
}
} // namespace

namespace {
int &YieldsHeldCount() {
  static int held = 0;
  return held;
}
} // namespace

YieldsHeld::YieldsHeld() { ++YieldsHeldCount(); }
YieldsHeld::~YieldsHeld() { --YieldsHeldCount(); }

void Yield() {
  if (YieldsHeldCount() > 0)
    return;
  const YieldScope scope;
  LastTurn().start();
  if (QCoreApplication::instance())
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

namespace {
// A few milliseconds between turns keep typing and painting smooth.
constexpr qint64 kSliceNs = 10'000'000;
} // namespace

bool YieldDue() {
  if (YieldsHeldCount() > 0)
    return false;
  const QElapsedTimer &last = LastTurn();
  return Observed() || !last.isValid() || last.nsecsElapsed() >= kSliceNs;
}

void YieldSometimes() {
  // One clock for the thread that owns the windows.
  static QElapsedTimer last;
  // Called for every field a long build adds, which takes well under a
  // microsecond: the clock itself is read on every 16th call only.
  constexpr unsigned kCallsPerLook = 16;
  static unsigned calls = 0;
  if (!Observed() && last.isValid() && (++calls % kCallsPerLook != 0 || last.nsecsElapsed() < kSliceNs))
    return;
  last.start();
  Yield();
}

namespace {
int &KeptAliveCount() {
  static int kept = 0;
  return kept;
}
} // namespace

WindowKeptAlive::WindowKeptAlive() { ++KeptAliveCount(); }
WindowKeptAlive::~WindowKeptAlive() { --KeptAliveCount(); }

void KeepWindowAlive() {
  // Called for every record of a walk: the clock is read on every 16th
  // call only.
  constexpr unsigned kCallsPerLook = 16;
  static unsigned calls = 0;
  if (KeptAliveCount() == 0 || ++calls % kCallsPerLook != 0 || YieldsHeldCount() > 0 || !OnWindowThread())
    return;
  static QElapsedTimer last;
  const QElapsedTimer &turn = LastTurn();
  if ((last.isValid() && last.nsecsElapsed() < kSliceNs) || (turn.isValid() && turn.nsecsElapsed() < kSliceNs))
    return;
  last.start();
  // Work is on the stack meanwhile: what waits for an idle turn waits on.
  struct Under {
    Under() { ++Depth(); }
    ~Under() { --Depth(); }
  } const under;
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers);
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

WaitResult WaitOn(const std::function<bool()> &done, int timeoutMs, const std::function<bool()> &abort,
                  const std::function<bool(int)> &sleep) {
  QElapsedTimer timer;
  timer.start();
  QElapsedTimer &lastTurn = LastTurn();
  for (;;) {
    if (done && done())
      return WaitResult::Done;
    if (abort && abort())
      return WaitResult::Aborted;
    const qint64 left = timeoutMs < 0 ? kEventTurnMs : timeoutMs - timer.elapsed();
    if (timeoutMs >= 0 && left <= 0)
      return WaitResult::TimedOut;
    const qint64 sinceTurn = lastTurn.isValid() ? lastTurn.elapsed() : kEventTurnMs;
    if (sinceTurn >= kEventTurnMs) {
      // Handles what is pending without sleeping; the conditions are looked
      // at again before the next sleep.
      Yield();
      continue;
    }
    const int slice = static_cast<int>(std::min<qint64>(left, kEventTurnMs - sinceTurn));
    if (!sleep || !sleep(slice))
      processFor(std::min(slice, kPollSliceMs));
  }
}

bool WorkUnderWay() {
  if (Depth() > 0)
    return true;
  if (!OnWindowThread())
    return false;
  if (qobject_cast<QApplication *>(QCoreApplication::instance()) && QApplication::activeModalWidget())
    return true;
  // The main event loop is the first; a test that runs without one has none.
  return QThread::currentThread()->loopLevel() > 1;
}

void WhenIdle(QObject *context, std::function<void()> then) {
  if (!OnWindowThread() || !then)
    return;
  IdleRunner::Instance().Add(context, std::move(then));
}

bool Observed() { return ObservedFlag() && OnWindowThread(); }

void SetYieldObserver(std::function<void()> observer) {
  ObservedFlag() = static_cast<bool>(observer);
  Observer() = std::move(observer);
}

} // namespace waiting
