#pragma once
// What stands under the head in height, from the configuration: at a stage
// position (its stage level, the stage riser on it, the labware on that),
// with a head and tips, how low the head's lowest point may go. That point
// is the one the commands build their Z lines from (the Z reference with
// the head and tip counted): the end of the tips when tips are fitted,
// else the end of the head's tip mounts. With tips it must stay above the
// floor of the labware's wells (or the riser's or stage's surface without
// labware); without tips above the labware's top, where the head would
// otherwise come down onto it.
//
// Where the head goes into what stands under it by design (tips taken from
// a rack or put back, a head set into a nest) is named in one table, in
// deckheights.cpp, with the commands that do so.

#include "currentrecords.h"
#include "travelrule.h"

#include <QHash>
#include <QString>
#include <QtGlobal>

#include <optional>
#include <utility>

namespace deckheights {

// Where the head is and what it carries, by the item numbers the run state
// and the settings hold ("" or "0": none).
struct Place {
  QString Position;
  QString Plate;
  QString Riser;
  QString Head;
  QString Tip;
  bool operator==(const Place &) const = default;
};

// How low the lowest point of the head may go at a place.
struct Bound {
  bool Known = false;   // false: no Z reference to be had (no step size)
  qint64 ZAtSurface = 0; // Z at which the lowest point stands at the stage surface
  double StepMm = 0;     // millimetres per Z step, signed so that up is positive
  double LowestMm = 0;   // the height above the stage surface it may not go below
  QString Point;         // "the tip end", "the head's end"
  QString What;          // "the floor of the 96 Well Flat Bottom at Stage 1"
  // The senders that go in by design here, and how low they may go then
  // (the stage surface under the riser's top, or anywhere).
  travelrule::Senders EngagedBy = travelrule::kOtherSender;
  std::optional<double> EngagedLowestMm;
  QString EngagedWhat;
};

class Deck final {
public:
  // The configuration `records` was loaded from (its file, device and
  // module); the head and tips are taken by place.
  explicit Deck(const CurrentRecords &records) : records_(records) {}

  // Why a Z line to `z` sent by `sender` would take the head's lowest point
  // into what stands at `place`; nothing when it stays clear.
  std::optional<QString> Check(const Place &place, travelrule::Senders sender, qint64 z);

  // The bound at a place, worked out once.
  const Bound &BoundAt(const Place &place);

private:
  Bound Compute(const Place &place) const;

  CurrentRecords records_;
  QHash<QString, Bound> bounds_; // by place
  std::optional<std::pair<Place, Bound>> last_;
};

} // namespace deckheights
