#pragma once
// The travel an axis line of the configuration gives a deck axis (X, Y,
// SD X, SD Y), by the one rule that the check before a run and the
// simulated instrument share: a negative limit bounds a target from below,
// a positive one from above, and 0 bounds nothing. The near limit and the
// far limit (or its alternative while the slider is open) both apply; two
// limits on one side leave the tighter one.
//
// Header only, on Qt's integer types alone, so that the simulated
// instrument compiles the very same rule.

#include <QtGlobal>

#include <algorithm>
#include <limits>
#include <optional>

namespace travelrule {

struct Travel {
  std::optional<qint64> Minimum;
  std::optional<qint64> Maximum;

  bool Allows(qint64 target) const { return !(Minimum && target < *Minimum) && !(Maximum && target > *Maximum); }
  // The limit a target passes, nothing when the travel allows it.
  std::optional<qint64> LimitPassed(qint64 target) const {
    if (Minimum && target < *Minimum)
      return Minimum;
    if (Maximum && target > *Maximum)
      return Maximum;
    return std::nullopt;
  }
};

inline void Bound(Travel &travel, qint64 limit) {
  if (limit < 0)
    travel.Minimum = travel.Minimum ? std::max(*travel.Minimum, limit) : limit;
  else if (limit > 0)
    travel.Maximum = travel.Maximum ? std::min(*travel.Maximum, limit) : limit;
}

inline Travel FromLimits(qint64 nearLimit, qint64 farLimit) {
  Travel travel;
  Bound(travel, nearLimit);
  Bound(travel, farLimit);
  return travel;
}

// Whether a limit as the configuration writes it is a number of steps a
// motor position can hold; one that is not makes the line unusable.
inline bool Representable(double limit) {
  return limit >= double(std::numeric_limits<qint32>::min()) && limit <= double(std::numeric_limits<qint32>::max());
}

} // namespace travelrule
