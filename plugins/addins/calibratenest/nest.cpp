/*
 * Works out the numbers and the instrument texts of the head-nest calibration from the records. A
 * save measures the taught difference against the nest's factory pair, adds it to the factory
 * references named as nests, restores the slot offsets and then builds the upload text. The
 * numbered lists are read from 1 to the first entry without a caption, so a gap hides whatever
 * follows it. An empty optional has two meanings: from the two writing functions it is success,
 * from the others it means there is no result.
 */
#include "nest.h"

#include "calibrationlines.h"
#include "calibrationupload.h"
#include "instrumenttext.h"
#include "nestheights.h"
#include "nestputdown.h"
#include "recordreaders.h"
#include "recordwriters.h"

namespace calibratenest {

namespace {

// Calls `visit` with factory references 1, 2, ... up to and with the first
// one without a name, which ends the list.
template <typename Visit> void WalkFactory(const CurrentRecords &records, Visit visit) {
  for (int n = 1;; ++n) {
    const CalibrationPositionRecord reference = ReadCalibrationPosition(records, QString::number(n));
    visit(reference);
    // Tested after the visit, because FactoryPair lets a position without a name match this end
    // entry. SaveNestLocations drops it through IsNestName.
    if (reference.Caption.isEmpty())
      return;
  }
}

// A name shorter than four letters is compared whole, so "Nest8" passes and "NES" does not.
bool IsNestName(const QString &name) { return name.left(4).toUpper() == QLatin1String("NEST"); }

} // namespace

ChosenNest ReadChosenNest(const CurrentRecords &records, const QString &nestItem) {
  ChosenNest chosen;
  chosen.Nest = ReadNestRecord(records, nestItem, QString(), QString());
  chosen.Position = nestheights::StagePosition(records, chosen.Nest);
  return chosen;
}

std::optional<Pair> FactoryPair(const CurrentRecords &records, const PositionRecord &position) {
  std::optional<Pair> pair;
  // A later reference of the same name replaces an earlier one.
  WalkFactory(records, [&](const CalibrationPositionRecord &reference) {
    // Compared exactly, letter case included, unlike the NEST test above: "Nest8" does not find a
    // reference called "NEST8".
    if (reference.Caption == position.Name)
      pair = Pair{reference.SD1X, reference.SD1Y};
  });
  return pair;
}

std::optional<Pair> ReferencePair(const CurrentRecords &records, const PositionRecord &position, bool calibrated) {
  if (calibrated)
    return Pair{position.Field5, position.Field6};
  return FactoryPair(records, position);
}

Pair TaughtDifference(const CurrentRecords &records, const PositionRecord &position, const Pair &current,
                      const Pair &shown) {
  // A position without a name is caught first, since FactoryPair would give it the end entry's
  // pair instead of nothing. Measuring from the factory makes a repeated save harmless: with
  // factory (1000, 2000) and current (1030, 1990) the difference is (30, -10) each time, whereas
  // measuring from the shown pair would give (0, 0) the second time and undo the calibration.
  const Pair base = position.Name.isEmpty() ? shown : FactoryPair(records, position).value_or(shown);
  return {current.first - base.first, current.second - base.second};
}

std::optional<QString> SaveNestLocations(const CurrentRecords &records, const Pair &difference) {
  std::optional<QString> failed;
  WalkFactory(records, [&](const CalibrationPositionRecord &reference) {
    // The walk cannot be stopped from inside, so after a failure the remaining visits return at
    // once and the first failed name is kept.
    if (failed || !IsNestName(reference.Caption))
      return;
    PositionRecord location = ReadStagePosition(records, QString(), reference.Caption, QString());
    if (location.Name != reference.Caption)
      return; // no location of that name: nothing to recalculate, and no new item
    // Each value is built from the factory number, not from the stored one, so saves do not add
    // up. A difference of (30, -10) turns SD1X 1000 into 1030 and SD1Y 2000 into 1990, and shifts
    // the other two pairs by the same amount.
    location.Field5 = reference.SD1X + difference.first;
    location.Field7 = reference.SD2X + difference.first;
    location.Field9 = reference.SD3X + difference.first;
    location.Field6 = reference.SD1Y + difference.second;
    location.Field8 = reference.SD2Y + difference.second;
    location.Field10 = reference.SD3Y + difference.second;
    if (!WriteStagePosition(records, location, QString(), PositionField17::Number))
      failed = location.Name;
  });
  return failed;
}

std::optional<QString> RestoreNestSlots(const CurrentRecords &records) {
  for (int n = 1;; ++n) {
    const NestCalibrationRecord factory = ReadNestCalibration(records, QString::number(n));
    if (factory.Caption.isEmpty())
      return std::nullopt;
    NestTypeRecord nest = ReadNestRecord(records, QString(), factory.Caption, QString());
    if (nest.Caption.isEmpty() || nest.StagePosition != factory.Caption)
      continue; // no nest type of that name: nothing to restore, and no new item
    // Row k belongs to slot k; the remaining contents of the nest record are written back as they
    // were read.
    const qint32 offsets[3][2] = {{factory.X1, factory.Y1}, {factory.X2, factory.Y2}, {factory.X3, factory.Y3}};
    for (int k = 0; k < 3; ++k) {
      nest.Slots[k].X = offsets[k][0];
      nest.Slots[k].Y = offsets[k][1];
    }
    if (!WriteNestRecord(records, nest, DefaultInstrumentFile()))
      return nest.Caption;
  }
}

QString UploadText(const CurrentRecords &records) {
  calibration::GroupOptions options;
  options.SkipMissingLocations = true; // a made-up 0 would overwrite the instrument's value
  options.WellAndChuteSD = false;
  // The line builders take records they may change, so they get a copy and the caller's records
  // stay as they are.
  CurrentRecords scratch = records;
  calibration::CalibrationLines text;
  calibration::SerialDiluteLocations(scratch, text, options);
  calibration::NestSerialDilute(scratch, text);
  text.Save();
  return text.Text();
}

std::optional<HeadTypeRecord> TeachTool(const CurrentRecords &records) {
  // Reading a serial-dilute head reloads the axes: read on a copy.
  CurrentRecords scratch = records;
  for (int n = 1;; ++n) {
    const HeadTypeRecord head = ReadHeadRecord(scratch, QString::number(n), QString());
    if (head.Caption.isEmpty())
      return std::nullopt;
    // Both conditions count: a calibration head of another type is passed over and the search goes
    // on.
    if (head.Kind == QLatin1String("CALIBRATE") && head.HeadTypeName == QLatin1String("1_CH_SHORT"))
      return head;
  }
}

std::optional<QString> EjectTeachToolText(const CurrentRecords &records, const ChosenNest &chosen,
                                          const HeadTypeRecord &tool) {
  const PositionRecord &position = chosen.Position;
  const std::optional<qint32> zRef = GetZReference(records, position.LowerStage, true, true);
  if (!zRef)
    return std::nullopt;
  const std::optional<NestPutDown> putDown =
      TeachToolPutDown(chosen.Nest, tool, *zRef, records.ZCalibration, records.AxisZ, records.Device.HasXAxis);
  if (!putDown)
    return std::nullopt;
  const qint64 safe = records.AxisZ.ParkPosition;
  instrument::Lines text;
  // X, Y and the serial-dilute axes go whether or not the device has them.
  text.Move(QStringLiteral("X"), qint64(position.X));
  text.Move(QStringLiteral("Y"), qint64(position.Y));
  text.Move(QStringLiteral("Z"), safe);
  // Widened before the addition, so the sum cannot overflow 32 bits. A stored 12000 with a slot
  // offset of 350 gives 12350.
  text.Move(QStringLiteral("SD_X"), qint64(position.Field5) + putDown->Slot.X);
  text.Move(QStringLiteral("SD_Y"), qint64(position.Field6) + putDown->Slot.Y);
  text.SetSpeed(QStringLiteral("Z"), 1000);
  text.Move(QStringLiteral("Z"), qint64(putDown->Z));
  // S pushes the tool off while Z is still down. Z then rises before S returns to 0, so the return
  // stroke is made clear of the tool.
  text.Move(QStringLiteral("S"), qint64(tool.HeadNumber10));
  text.Move(QStringLiteral("Z"), safe);
  text.Move(QStringLiteral("S"), qint64(0));
  return text.Text();
}

} // namespace calibratenest
