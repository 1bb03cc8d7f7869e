#pragma once
// Waiting without blocking the window: everything runs on the one user
// interface thread, so long waits are polling loops that let window events
// through. All of them use a monotonic clock (no midnight roll-over, no jump
// when the wall clock is set).

#include "platform_export.h"

#include <functional>

class QObject;

namespace waiting {

// While one lives, Yield and YieldSometimes let no window events through:
// work that stands something in for a while (validation walking a run
// against a copy of the settings) yields only where it has put it back.
class ORBELLE_PLATFORM_EXPORT YieldsHeld {
public:
  YieldsHeld();
  ~YieldsHeld();
  YieldsHeld(const YieldsHeld &) = delete;
  YieldsHeld &operator=(const YieldsHeld &) = delete;
};

// Returns after the given seconds, processing window events meanwhile.
ORBELLE_PLATFORM_EXPORT void Wait(double seconds);

// Processes pending window events once ("DoEvents").
ORBELLE_PLATFORM_EXPORT void Yield();

// The same at most every few milliseconds: for loops that add thousands of
// entries, where the window only needs to stay responsive.
ORBELLE_PLATFORM_EXPORT void YieldSometimes();

// Whether window events are due a turn: none went through for longer than
// YieldSometimes lets pass, and none are held. Work that must prepare
// before it lets them through asks first.
ORBELLE_PLATFORM_EXPORT bool YieldDue();

// While one lives, KeepWindowAlive lets the window repaint: work that holds
// its document for itself (a validation pass) says so around the long walks
// it starts, which may be gone through elsewhere too.
class ORBELLE_PLATFORM_EXPORT WindowKeptAlive {
public:
  WindowKeptAlive();
  ~WindowKeptAlive();
  WindowKeptAlive(const WindowKeptAlive &) = delete;
  WindowKeptAlive &operator=(const WindowKeptAlive &) = delete;
};

// Inside a WindowKeptAlive, lets the window repaint and its timers fire, at
// most every few milliseconds, but holds back the user's input (and what
// arrives on sockets) for the next Yield: for a walk over what an edit could
// free or change, such as every record of a document. Nothing the user does
// goes through, so the yield observer is not called. Held like Yield by
// YieldsHeld; outside a WindowKeptAlive it does nothing.
ORBELLE_PLATFORM_EXPORT void KeepWindowAlive();

enum class WaitResult { Done, TimedOut, Aborted };

// Polls `done` (processing events between polls) until it is true, `abort`
// (when given) is true, or `timeoutMs` has passed; a negative time-out waits
// without limit. `done` is tested first, so a condition already met is Done.
ORBELLE_PLATFORM_EXPORT WaitResult WaitUntil(const std::function<bool()> &done, int timeoutMs,
                                             const std::function<bool()> &abort = {});

// The longest a WaitOn goes without letting window events through.
constexpr int kEventTurnMs = 20;

// WaitUntil for a wait that can sleep on what it waits for (characters on a
// port) instead of in the event loop: `sleep(ms)` blocks until something may
// have changed `done` or `ms` have passed, and returns false when it cannot
// block (the event loop sleeps instead then). Window events are let through
// at least every kEventTurnMs, so the window stays alive and an abort set
// from it is seen; the time-out is kept to the millisecond as in WaitUntil.
ORBELLE_PLATFORM_EXPORT WaitResult WaitOn(const std::function<bool()> &done, int timeoutMs,
                                          const std::function<bool()> &abort, const std::function<bool(int)> &sleep);

// Whether work is on the stack of the window thread: a yield of this module
// under way (whatever started it), a modal window's loop, or an event loop
// nested in the main one (a context menu's). Window events handled now run
// inside that work, and must not free what it uses.
ORBELLE_PLATFORM_EXPORT bool WorkUnderWay();

// Runs `then` once no work is on the stack: from the main event loop's own
// turn, never inside a yield. Dropped when `context` is destroyed first.
ORBELLE_PLATFORM_EXPORT void WhenIdle(QObject *context, std::function<void()> then);

// Called at every point where work lets window events through, before they
// are handled: a test stands in for the user there. While one is set, every
// YieldSometimes yields, so each such point is seen. An empty function
// removes it.
ORBELLE_PLATFORM_EXPORT void SetYieldObserver(std::function<void()> observer);
// Whether an observer is set: a loop that yields only now and then yields
// each time then.
ORBELLE_PLATFORM_EXPORT bool Observed();

} // namespace waiting
