#pragma once
// The serial-dilute XY calibration without its widgets: the reference pair
// a location shows, the recalculation of every stage location from its
// factory reference, and the text that puts the new positions into the
// instrument's memory.

#include "currentrecords.h"
#include "records.h"

#include <QString>

#include <functional>
#include <optional>
#include <utility>

namespace calibratesdxy {

using Pair = std::pair<qint32, qint32>;

// The factory references: item n (1, 2, ...) and by name; nothing past the
// end or when there is none of that name.
struct FactoryReferences {
  std::function<std::optional<PositionRecord>(int n)> At;
  std::function<std::optional<PositionRecord>(const QString &name)> ByName;
};

// The factory references of [Calibration_<device>] of the instrument's
// Pellion.ini, read through `records` (which must outlive the result).
FactoryReferences FactoryFromFile(const CurrentRecords &records);

// The serial-dilute pair of a location for a head of `channels` channels:
// the 1-, 8- or 12-channel pair, nothing for any other count.
std::optional<Pair> PairFor(const PositionRecord &location, qint16 channels);

// The pair a location shows as its reference: its own stored pair once the
// axes were calibrated, else its factory pair ((0, 0) when neither exists).
Pair ReferencePair(const PositionRecord &location, qint16 channels, bool calibrated,
                   const FactoryReferences &factory);

// The taught difference: the current position less the chosen location's
// factory pair, so a second save keeps an earlier calibration. `shown` is
// the reference the boxes show, used when the location has no factory pair.
Pair TaughtDifference(const PositionRecord &location, qint16 channels, const Pair &current, const Pair &shown,
                      const FactoryReferences &factory);

// Rewrites every stage location that has a factory reference: its three
// serial-dilute pairs become the factory's plus the difference. A factory
// reference without a stage location of its name is passed over. Stops at
// the first location that cannot be written and returns its name.
std::optional<QString> SaveLocations(const CurrentRecords &records, const Pair &difference,
                                     const FactoryReferences &factory);

// The lines that put the new positions into the instrument's memory: well A1
// of stage 1, the chute (each only when the location exists), the volume
// corrections of the eleven head and tip sizes, then "SET_CALIBRATION SAVE".
QString UploadText(const CurrentRecords &records);

} // namespace calibratesdxy
