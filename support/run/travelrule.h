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

// Who sends a line, as far as the release positions care: the commands
// and tools that send one by design, each a bit of its own. Any other
// command is none of them (kOtherSender). The instrument hears lines, not
// who sends them: it takes a line as from any of them (kAnySender).
using Senders = unsigned;
inline constexpr Senders kOtherSender = 0;
inline constexpr Senders kTipCollect = 1u << 0;
inline constexpr Senders kTipEject = 1u << 1;
inline constexpr Senders kHeadCollect = 1u << 2;
inline constexpr Senders kHeadEject = 1u << 3;
inline constexpr Senders kModuleChangeTool = 1u << 4;
inline constexpr Senders kHeadChangeTool = 1u << 5;
inline constexpr Senders kAnySender = ~0u;

// The sender of a run-list entry's lines by the entry's key
// ("TIPCOLLECT.3.1" ...): the head and tip commands, else kOtherSender.
inline Senders SenderOfEntry(QStringView entryKey) {
  const qsizetype dot = entryKey.indexOf(u'.');
  const QStringView kind = dot < 0 ? entryKey : entryKey.left(dot);
  const auto is = [kind](const char *name) { return kind.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; };
  if (is("TIPCOLLECT"))
    return kTipCollect;
  if (is("TIPEJECT"))
    return kTipEject;
  if (is("HEADCOLLECT"))
    return kHeadCollect;
  if (is("HEADEJECT"))
    return kHeadEject;
  return kOtherSender;
}

// The positions beyond the working travel of Z and S that the module's
// mechanisms need, as the configuration names them, each with the commands
// and tools that send it:
// - Z rises above its travel to the two cage-release heights (the release
//   bar, the module clamp: [CageType] CageReleaseBarHeight and
//   CageReleaseHeight), sent by the module change tool;
// - Z goes to the tip magazine's release height (the module's [CageType]
//   item, field 10) on the 96/384 module's tip change: Tip Collect, Tip
//   Eject and the head and tip change tool;
// - S strokes to the tip magazine's clamp positions (fields 5 and 7) on the
//   same tip changes, and to the head clamp (field 8) and its release
//   (field 5 and a hundred steps for each unit of the S axis line's field
//   13) in the head and tip change tool;
// - S seeks its home sensor past its home before it is homed (the
//   serial-dilute heads' [HeadType] SDHomeSensorSeekOffsetMM over the step
//   size of the serial-dilute module's S axis, rounded to whole steps,
//   times field 13 of the S axis line) as Head Collect takes up a head.
// A Z or S target beyond the travel is accepted when it is one of these and
// its line comes from one of their senders, and refused otherwise; the
// other axes have none. A position of 0 lies within any travel.
struct ReleasePositions {
  struct Position {
    char16_t Axis = 0; // u'Z' or u'S'
    qint64 Target = 0;
    Senders SentBy = kOtherSender;
  };
  std::array<Position, 8> List{};

  static ReleasePositions Of(qint64 cageReleaseBarHeight, qint64 cageReleaseHeight, qint64 magazineReleaseZ,
                             qint64 clampApproachS, qint64 clampReleaseS, qint64 headClampS, qint64 sAxisField13,
                             qint64 homeSeekSteps) {
    const Senders tipChange = kTipCollect | kTipEject | kHeadChangeTool;
    ReleasePositions positions;
    positions.List = {{{u'Z', cageReleaseBarHeight, kModuleChangeTool},
                       {u'Z', cageReleaseHeight, kModuleChangeTool},
                       {u'Z', magazineReleaseZ, tipChange},
                       {u'S', clampApproachS, tipChange},
                       {u'S', clampReleaseS, tipChange},
                       {u'S', headClampS, kHeadChangeTool},
                       {u'S', clampApproachS + 100 * sAxisField13, kHeadChangeTool},
                       {u'S', homeSeekSteps * sAxisField13, kHeadCollect}}};
    return positions;
  }

  // Whether `target` of axis "Z" or "S" is one of them, sent by one of
  // `senders`.
  bool Holds(QStringView axis, qint64 target, Senders senders) const {
    if (axis.size() != 1)
      return false;
    const char16_t name = axis.front().unicode();
    return std::any_of(List.begin(), List.end(), [&](const Position &p) {
      return p.Axis == name && p.Target == target && (p.SentBy & senders) != 0;
    });
  }
};

// The limit a target of `axis` passes, nothing when the instrument takes
// it: within the travel, or a Z or S release position that `senders` send.
inline std::optional<qint64> Refused(const Travel &travel, const ReleasePositions &release, QStringView axis,
                                     qint64 target, Senders senders) {
  const auto limit = travel.LimitPassed(target);
  if (!limit || release.Holds(axis, target, senders))
    return std::nullopt;
  return limit;
}

} // namespace travelrule
