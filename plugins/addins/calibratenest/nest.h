#pragma once
// The head-nest calibration without its widgets: the reference a nest
// shows, the recalculation of every nest location from its factory
// reference with the slot layout restored, the text that puts them into the
// instrument's memory, and the put-down of the teach tool into a nest.

#include "currentrecords.h"
#include "records.h"

#include <QString>

#include <optional>
#include <utility>

namespace calibratenest {

using Pair = std::pair<qint32, qint32>;

// The chosen nest type (its [NestType] item) and the stage position it
// stands on (an empty record when no position bears its stage name).
struct ChosenNest {
  NestTypeRecord Nest;
  PositionRecord Position;
};
ChosenNest ReadChosenNest(const CurrentRecords &records, const QString &nestItem);

// The factory 1-channel pair of a position: the last factory reference of
// its name; nothing when none bears it. A position without a name matches
// the reference without a name that ends the list: (0, 0).
std::optional<Pair> FactoryPair(const CurrentRecords &records, const PositionRecord &position);

// The pair a nest shows as its reference: the position's stored 1-channel
// pair once the nests were calibrated, else its factory pair; nothing when
// there is neither (the boxes then keep what they show).
std::optional<Pair> ReferencePair(const CurrentRecords &records, const PositionRecord &position, bool calibrated);

// The taught difference: the current position less the nest's factory pair,
// so a second save keeps an earlier calibration; `shown` stands in for a
// nest without a factory pair.
Pair TaughtDifference(const CurrentRecords &records, const PositionRecord &position, const Pair &current,
                      const Pair &shown);

// Rewrites every stage location whose factory reference is named "NEST..."
// (any letter case): its three serial-dilute pairs become the factory's plus
// the difference. A reference without a location of its name is passed
// over. Stops at the first location that cannot be written: its name.
std::optional<QString> SaveNestLocations(const CurrentRecords &records, const Pair &difference);

// Gives every nest type named in [NestCalibration] its factory slot offsets
// back. An entry without a nest type of its stage name is passed over.
// Stops at the first nest type that cannot be written: its caption.
std::optional<QString> RestoreNestSlots(const CurrentRecords &records);

// The lines that put the nests into the instrument's memory: the NEST8 and
// NEST12 locations (each only when it exists), the slot offsets of the
// first NEST8 and NEST12 nest types (each only when there is one), then
// "SET_CALIBRATION SAVE".
QString UploadText(const CurrentRecords &records);

// The teach tool the teach-tool page records: the first "CALIBRATE" head of
// type "1_CH_SHORT"; nothing when there is none.
std::optional<HeadTypeRecord> TeachTool(const CurrentRecords &records);

// The text that puts the teach tool down into the chosen nest's slot for it
// and lifts the head away; nothing when the put-down height cannot be
// worked out (no Z step size, no Z reference).
std::optional<QString> EjectTeachToolText(const CurrentRecords &records, const ChosenNest &chosen,
                                          const HeadTypeRecord &tool);

} // namespace calibratenest
