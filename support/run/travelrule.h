#pragma once
// The travel an axis line of the configuration gives an axis (X, Y, Z, S,
// SD X, SD Y), by the one rule that the check before a run and the
// simulated instrument share: a negative limit bounds a target from below,
// a positive one from above, and 0 bounds nothing. The near limit and the
// far limit (for X while the slider is open, the far limit's alternative)
// both apply; two limits on one side leave the tighter one.
//
// Z and S are sent beyond that travel by design at the release positions
// (ReleasePositions below), and only there.
//
// Header only, on Qt's core types alone, so that the simulated
// instrument compiles the very same rule.

#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <algorithm>
#include <array>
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

// The positions beyond the working travel of Z and S that the module's
// mechanisms need, as the configuration names them:
// - Z rises above its travel to the two cage-release heights (the release
//   bar, the module clamp: [CageType] CageReleaseBarHeight and
//   CageReleaseHeight);
// - S strokes to the clamp positions of the tip magazine and the head (the
//   module's [CageType] item, fields 5, 7 and 8) and to the head clamp's
//   release (field 5 and a hundred steps for each unit of the S axis line's
//   field 13), and seeks its home sensor past its home before it is homed
//   (the serial-dilute heads' [HeadType] SDHomeSensorSeekOffsetMM over the
//   step size of the serial-dilute module's S axis, rounded to whole steps,
//   times field 13 of the S axis line).
// A Z or S target beyond the travel is accepted when it is one of these,
// and refused otherwise; the other axes have none. A position of 0 lies
// within any travel.
struct ReleasePositions {
  std::array<qint64, 2> Z{};
  std::array<qint64, 5> S{};

  static ReleasePositions Of(qint64 cageReleaseBarHeight, qint64 cageReleaseHeight, qint64 clampApproachS,
                             qint64 clampReleaseS, qint64 headClampS, qint64 sAxisField13, qint64 homeSeekSteps) {
    ReleasePositions positions;
    positions.Z = {cageReleaseBarHeight, cageReleaseHeight};
    positions.S = {clampApproachS, clampReleaseS, headClampS, clampApproachS + 100 * sAxisField13,
                   homeSeekSteps * sAxisField13};
    return positions;
  }

  // Whether `target` of axis "Z" or "S" is one of them.
  bool Holds(QStringView axis, qint64 target) const {
    const auto has = [target](const auto &list) { return std::find(list.begin(), list.end(), target) != list.end(); };
    if (axis == QLatin1String("Z"))
      return has(Z);
    if (axis == QLatin1String("S"))
      return has(S);
    return false;
  }
};

// The limit a target of `axis` passes, nothing when the instrument takes
// it: within the travel, or a Z or S release position.
inline std::optional<qint64> Refused(const Travel &travel, const ReleasePositions &release, QStringView axis,
                                     qint64 target) {
  const auto limit = travel.LimitPassed(target);
  if (!limit || release.Holds(axis, target))
    return std::nullopt;
  return limit;
}

} // namespace travelrule
