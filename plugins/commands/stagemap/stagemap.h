#pragma once
// The labware a Stage Map command can declare on each stage position, from
// the labware library [PlateType] of Pellion.ini.

#include <QList>
#include <QString>

namespace stagemap {

struct VesselEntry {
  QString Description; // field 0, double quotes removed
  qint32 Record = 0;   // n of [PlateType] Item<n>; 0 for "Position Empty"
};

// The entries of stage position `position` (1 to 6): Item1, Item2, ... up to
// the first missing one, those available for selection (field 27) and
// usable at the position (field 20 + position), and "Position Empty", in
// alphabetical order. A record whose flags are not Boolean texts, or that
// has fewer fields, is not offered.
QList<VesselEntry> VesselEntries(int position);

// The caption of list field n: "Vessel at Stage Position <n>".
QString VesselCaption(int position);

} // namespace stagemap
