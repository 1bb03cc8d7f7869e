#include "deckheights.h"

#include "recordreaders.h"

#include <cmath>

namespace deckheights {

namespace {

// How low the head goes where it engages by design.
enum class Reach {
  StageSurface, // down to the stage surface (the riser's top on a riser)
  Anywhere,     // as deep as the place's own depth takes it
};

// Where the head goes into what stands under it by design: a place is
// named by its stage position's type or by its labware's type (either
// matches; neither: wherever the command is), with the commands that go in
// there and how low they may go. Everywhere else every command's Z line is
// held to the deck.
struct Engagement {
  travelrule::Senders senders;
  const char16_t *positionType; // nullptr: any
  const char16_t *vesselType;   // nullptr: any
  Reach reach;
};
constexpr Engagement kEngagements[] = {
    // Tip Collect presses the bare head's tip mounts into the tips standing
    // in a rack.
    {travelrule::kTipCollect, nullptr, u"TIPRACK", Reach::StageSurface},
    // Tip Eject puts the tips back into a rack. (At the tip chute, where no
    // labware stands, its tips stay above the stage by its own height.)
    {travelrule::kTipEject, nullptr, u"TIPRACK", Reach::StageSurface},
    // Head Collect and Head Eject take the head to a slot of the head nest
    // themselves, wherever a Move left it (Head Eject records no place),
    // and set a head in or take it out at the slot's own depth.
    {travelrule::kHeadCollect | travelrule::kHeadEject, nullptr, nullptr, Reach::Anywhere},
};

bool Named(const QString &item) { return !item.isEmpty() && item != u"0"; }

// Millimetres as the refusals give them: to a hundredth, without trailing
// zeros.
QString Millimetres(double mm) { return QString::number(std::round(mm * 100.0) / 100.0, 'g', 12); }

} // namespace

Bound Deck::Compute(const Place &place) const {
  CurrentRecords records = records_;
  LoadCurrentRecords(records, Named(place.Head) ? place.Head : QStringLiteral("0"),
                     Named(place.Tip) ? place.Tip : QStringLiteral("0"));
  Bound bound;
  const AxisRecord &z = records.AxisZ;
  if (z.StepSize == 0 || z.SignZ1 == 0)
    return bound;

  std::optional<PositionRecord> position;
  if (Named(place.Position))
    if (PositionRecord read = ReadStagePosition(records, place.Position, QString(), QString()); !IsMissingPosition(read))
      position = read;
  const PlateTypeRecord plate = Named(place.Plate) ? ReadPlateRecord(records, place.Plate, QString()) : PlateTypeRecord();
  const StageRiserRecord riser =
      Named(place.Riser) ? ReadStageRiserRecord(records, place.Riser, QString()) : StageRiserRecord();
  // Where the run state names no place, the head may stand over any stage:
  // it is held to the higher one.
  const bool lowerStage = position && position->LowerStage;
  const bool head = !records.Head.Caption.isEmpty();
  const bool tips = head && !records.Tip.Caption.isEmpty();
  const auto reference = GetZReference(records, lowerStage, !head, false);
  if (!reference)
    return bound;

  bound.Known = true;
  bound.ZAtSurface = *reference;
  bound.StepMm = double(z.StepSize) * double(z.SignZ1);
  const QString at = position ? QStringLiteral(" at ") + position->Caption : QString();
  const QString stage = position ? position->Caption : QStringLiteral("the upper stage");
  const double riserTop = riser.Caption.isEmpty() ? 0.0 : riser.Height;
  const QString surface = riser.Caption.isEmpty() ? QStringLiteral("the surface of ") + stage
                                                  : QStringLiteral("the top of the ") + riser.Caption + at;
  bound.Point = tips ? QStringLiteral("the tip end") : head ? QStringLiteral("the head's end")
                                                           : QStringLiteral("the head mount's end");
  if (plate.Caption.isEmpty()) {
    bound.LowestMm = riserTop;
    bound.What = surface;
  } else if (tips) {
    bound.LowestMm = riserTop + plate.PlateHeight - plate.WellDepth;
    bound.What = QStringLiteral("the floor of the ") + plate.Caption + at;
  } else {
    bound.LowestMm = riserTop + plate.PlateHeight;
    bound.What = QStringLiteral("the top of the ") + plate.Caption + at;
  }

  for (const Engagement &e : kEngagements) {
    const bool anywhere = !e.positionType && !e.vesselType;
    const bool atPosition = e.positionType && position && position->PositionType == QStringView(e.positionType);
    const bool atLabware = e.vesselType && plate.VesselType == QStringView(e.vesselType);
    if (!anywhere && !atPosition && !atLabware)
      continue;
    bound.EngagedBy |= e.senders;
    if (e.reach == Reach::StageSurface) {
      bound.EngagedLowestMm = riserTop;
      bound.EngagedWhat = surface;
    }
  }
  return bound;
}

const Bound &Deck::BoundAt(const Place &place) {
  // Asked at every Z line: mostly of the place asked last.
  if (last_ && last_->first == place)
    return last_->second;
  const QString key = QStringList{place.Position, place.Plate, place.Riser, place.Head, place.Tip}.join(u'\x1f');
  auto found = bounds_.find(key);
  if (found == bounds_.end())
    found = bounds_.insert(key, Compute(place));
  last_ = std::make_pair(place, *found);
  return last_->second;
}

std::optional<QString> Deck::Check(const Place &place, travelrule::Senders sender, qint64 z) {
  const Bound &bound = BoundAt(place);
  if (!bound.Known)
    return std::nullopt;
  double lowest = bound.LowestMm;
  const QString *what = &bound.What;
  if ((bound.EngagedBy & sender) != 0) {
    if (!bound.EngagedLowestMm)
      return std::nullopt;
    lowest = *bound.EngagedLowestMm;
    what = &bound.EngagedWhat;
  }
  const double height = double(z - bound.ZAtSurface) * bound.StepMm;
  // A step's rounding either way is no collision.
  const double below = lowest - height;
  if (below <= std::fabs(bound.StepMm) + 1e-9)
    return std::nullopt;
  return QStringLiteral("%1 would stand %2 mm below %3").arg(bound.Point, Millimetres(below), *what);
}

} // namespace deckheights
