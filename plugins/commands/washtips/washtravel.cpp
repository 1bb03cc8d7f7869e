/*
 * Computes a wash's positions from a copy of the command on a private run list and tests the X and
 * Y targets against the axis travel, the reservoir well first.
 */
#include "washtravel.h"

#include "cmdfields.h"
#include "fields.h"
#include "runstate.h"
#include "washrun.h"

namespace washtips {

namespace {

void Add(QList<travelcheck::AxisTarget> &targets, const char *axis, const std::optional<qint32> &target) {
  // A target that could not be computed is left out, so it is not tested at all.
  if (target)
    targets.append({QString::fromLatin1(axis), *target});
}

} // namespace

std::optional<travelcheck::Beyond> BeyondTravel(const Fields &command) {
  // The run's own computation, on a run list of its own.
  CmdFields runList;
  runstate::EnsureQuery(runList);
  const auto entry = runList.AddFields(nullptr, QString(), QStringLiteral("WASHTIPS.1"));
  entry->AddCopies(command);
  const WashSetup setup = LoadWashSetup(runList, *entry);
  if (!setup.HasLocation)
    return std::nullopt;
  const Positions p = ComputePositions(setup, ReadWashFields(*entry), setup.Location.X, setup.Location.Y);
  const CurrentRecords &records = setup.Here.Records;

  // Targets are grouped by where the stage stands, because FirstBeyond takes that position's
  // LowerStage: the well goes with Aspirate, the fill, gap and touch moves with Location.
  QList<travelcheck::AxisTarget> atAspirate;
  Add(atAspirate, "X", p.WellX);
  Add(atAspirate, "Y", p.WellY);
  if (auto beyond = travelcheck::FirstBeyond(records, atAspirate, setup.Aspirate.LowerStage))
    return beyond;
  QList<travelcheck::AxisTarget> atLocation;
  Add(atLocation, "X", p.FillX);
  Add(atLocation, "Y", p.FillY);
  Add(atLocation, "X", p.GapX);
  Add(atLocation, "Y", p.GapY);
  Add(atLocation, "X", p.TouchStartX);
  Add(atLocation, "X", p.TouchX);
  Add(atLocation, "Y", p.TouchY);
  return travelcheck::FirstBeyond(records, atLocation, setup.Location.LowerStage);
}

} // namespace washtips
