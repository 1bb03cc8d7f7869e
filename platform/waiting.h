#pragma once
// Waiting without blocking the window: everything runs on the one user
// interface thread, so long waits are polling loops that let window events
// through. All of them use a monotonic clock (no midnight roll-over, no jump
// when the wall clock is set).

#include "platform_export.h"

#include <functional>

namespace waiting {

// Returns after the given seconds, processing window events meanwhile.
ORBELLE_PLATFORM_EXPORT void Wait(double seconds);

// Processes pending window events once ("DoEvents").
ORBELLE_PLATFORM_EXPORT void Yield();

// The same at most every few milliseconds: for loops that add thousands of
// entries, where the window only needs to stay responsive.
ORBELLE_PLATFORM_EXPORT void YieldSometimes();

enum class WaitResult { Done, TimedOut, Aborted };

// Polls `done` (processing events between polls) until it is true, `abort`
// (when given) is true, or `timeoutMs` has passed; a negative time-out waits
// without limit. `done` is tested first, so a condition already met is Done.
ORBELLE_PLATFORM_EXPORT WaitResult WaitUntil(const std::function<bool()> &done, int timeoutMs,
                                             const std::function<bool()> &abort = {});

} // namespace waiting
