// The shipped configurations describe one instrument that could be built.
// Everything here is worked out from the template as it stands, through the
// targets a Move and the head nest commands compute: the plates' footprints
// (from the targets of a plate's A1 and H12 wells) never meet; every well a
// head addresses on every labware a stage takes lies within the travel the
// axis lines declare; the wash station, tip chute, reservoir and deck access
// lie within travel and off the stages; a location at a stage's place stands
// on that stage's deck.

#include "cmdfields.h"
#include "currentrecords.h"
#include "nestheights.h"
#include "recordreaders.h"
#include "shippeddeck.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

using namespace shippeddeck;

// An SBS/ANSI microplate's footprint, and where its A1 well stands from its
// back left corner is the library's own reference (SBSA1Xmm, SBSA1Ymm).
constexpr double kSbsLength = 127.76;
constexpr double kSbsWidth = 85.48;

std::optional<QString> BeyondTravel(const CurrentRecords &records, const QString &text, bool sliderOpen) {
  if (const auto beyond = FirstBeyond(records, text, sliderOpen))
    return beyond->Text();
  return std::nullopt;
}

// A rectangle on the deck, in millimetres.
struct Area {
  double x0, x1, y0, y1;
  bool Meets(const Area &o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
  bool Holds(double x, double y) const { return x > x0 && x < x1 && y > y0 && y < y1; }
};

// One axis of a footprint: back from the A1 target by the labware's own A1
// offset, in the direction the wells go, and on by the plate's size.
std::pair<double, double> Span(double a1, bool growing, double a1Offset, double size) {
  if (growing)
    return {a1 - a1Offset, a1 - a1Offset + size};
  return {a1 + a1Offset - size, a1 + a1Offset};
}

// Where the journey leaves `axis`: its last target (a Move to the lower
// stage parks and homes Y first).
qint64 Target(const QString &text, const char *axis) {
  const QRegularExpression move(QStringLiteral("^MOVE %1 (-?\\d+)$").arg(QLatin1String(axis)));
  qint64 target = 0; // an axis the device lacks stands still at 0
  for (const QString &line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
    if (const QRegularExpressionMatch m = move.match(line); m.hasMatch())
      target = m.captured(1).toLongLong();
  return target;
}

// The SBS footprint of `labware` at `position`, in millimetres of the
// stage's X and Y for the 96/384 module (cage 1) or of the serial-dilute
// axes; the wells of `plate` (a 96 well plate) tell which way they go.
Area Footprint(const CurrentRecords &records, int cage, const PositionRecord &position, const PlateTypeRecord &plate,
               const PlateTypeRecord &labware) {
  const bool sd = cage == 2;
  const int channels = sd ? 1 : 96;
  const QString a1 = MoveText(records, cage, position, labware, channels, QStringLiteral("A1"));
  const QString first = MoveText(records, cage, position, plate, channels, QStringLiteral("A1"));
  const QString last = MoveText(records, cage, position, plate, channels, WellName(plate.Rows - 1, plate.Columns - 1));
  const char *xName = sd ? "SD_X" : "X";
  const char *yName = sd ? "SD_Y" : "Y";
  const AxisRecord &ax = sd ? records.AxisSDX : records.AxisX;
  const double sx = ax.Loaded ? ax.StepSize : 0;
  const double sy = (sd ? records.AxisSDY : records.AxisY).StepSize;
  const auto [x0, x1] =
      Span(double(Target(a1, xName)) * sx, Target(last, xName) >= Target(first, xName), labware.OffsetX, kSbsLength);
  const auto [y0, y1] =
      Span(double(Target(a1, yName)) * sy, Target(last, yName) >= Target(first, yName), labware.OffsetY, kSbsWidth);
  return {x0, x1, y0, y1};
}
Area Footprint(const CurrentRecords &records, int cage, const PositionRecord &position, const PlateTypeRecord &plate) {
  return Footprint(records, cage, position, plate, plate);
}

// The first labware of a vessel type, a 96 well one where there is one.
const PlateTypeRecord *Labware(const QList<PlateTypeRecord> &library, const char *vesselType) {
  const PlateTypeRecord *found = nullptr;
  for (const PlateTypeRecord &plate : library)
    if (plate.VesselType == QLatin1String(vesselType) && (!found || plate.Rows * plate.Columns == 96))
      if (!found || found->Rows * found->Columns != 96)
        found = &plate;
  return found;
}

// Runs `check` on every shipped file, device and module.
void ForEachDeck(const std::function<void(const char *, int, int)> &check) {
  for (const char *file : kShipped) {
    UseShipped(file);
    for (int device = 1; device <= 2; ++device)
      for (int cage = 1; cage <= 2; ++cage) {
        SCOPED_TRACE(std::string(file) + " device " + std::to_string(device) + " module " + std::to_string(cage));
        check(file, device, cage);
      }
  }
}

bool IsStage(const PositionRecord &p) { return p.PositionType == u"PIPETTE" && p.Field16 >= 1; }

TEST(ShippedDeck, NoTwoStagesFootprintsMeet) {
  ForEachDeck([](const char *, int device, int cage) {
    const CurrentRecords records = Install(device, cage, cage == 1 ? 1 : 4, cage == 1 ? 1 : 4);
    const QList<PlateTypeRecord> library = Library(records);
    const PlateTypeRecord *plate = Labware(library, "PLATE");
    ASSERT_TRUE(plate);
    QList<std::pair<QString, Area>> stages;
    for (const PositionRecord &p : Positions(records))
      if (IsStage(p))
        stages.append({p.Caption, Footprint(records, cage, p, *plate)});
    ASSERT_GE(stages.size(), 3);
    for (qsizetype i = 0; i < stages.size(); ++i)
      for (qsizetype j = i + 1; j < stages.size(); ++j)
        EXPECT_FALSE(stages.at(i).second.Meets(stages.at(j).second))
            << stages.at(i).first.toStdString() << " and " << stages.at(j).first.toStdString();
  });
}

TEST(ShippedDeck, EveryHeadReachesEveryWellOfEveryLabwareEachStageTakes) {
  ForEachDeck([](const char *, int device, int cage) {
    for (const Head &head : kHeads) {
      if (head.cage != cage)
        continue;
      const CurrentRecords records = Install(device, cage, head.headItem, head.tipItem);
      const QList<PlateTypeRecord> library = Library(records);
      int moves = 0;
      for (const PositionRecord &position : Positions(records)) {
        if (position.Field16 < 1)
          continue;
        for (const PlateTypeRecord &plate : library) {
          if (!TakesStage(plate, position.Field16) || !(plate.*head.usage))
            continue;
          for (const QString &well : AddressedWells(plate, head.channels)) {
            const QString text = MoveText(records, cage, position, plate, head.channels, well);
            ++moves;
            ASSERT_TRUE(text.contains(QStringLiteral("MOVE Y "))) << text.toStdString();
            const auto beyond = BeyondTravel(records, text, position.LowerStage);
            EXPECT_FALSE(beyond) << position.Caption.toStdString() << ", " << plate.Caption.toStdString() << ", "
                                 << head.channels << " channels, " << well.toStdString() << ": "
                                 << beyond.value_or(QString()).toStdString();
          }
        }
      }
      EXPECT_GT(moves, 0) << head.channels;
    }
  });
}

TEST(ShippedDeck, TheFixedLocationsLieWithinTravelAndOffTheStages) {
  ForEachDeck([](const char *, int device, int cage) {
    const CurrentRecords records = Install(device, cage, cage == 1 ? 1 : 4, cage == 1 ? 1 : 4);
    const QList<PlateTypeRecord> library = Library(records);
    const PlateTypeRecord *plate = Labware(library, "PLATE");
    ASSERT_TRUE(plate);
    QList<Area> stages;
    for (const PositionRecord &p : Positions(records))
      if (IsStage(p))
        stages << Footprint(records, cage, p, *plate);
    int fixed = 0;
    for (const PositionRecord &p : Positions(records)) {
      const QString &type = p.PositionType;
      if (type != u"TIPWASH" && type != u"TIPEJECT" && type != u"DECKACCESS" && type != u"RESERVOIR")
        continue;
      ++fixed;
      SCOPED_TRACE(p.Caption.toStdString());
      // The wash station and the reservoir are troughs of a plate's size;
      // the chute and the parking place are points, where a Move carries
      // no labware.
      const PlateTypeRecord none;
      const PlateTypeRecord *there = type == u"TIPWASH"     ? Labware(library, "TIPWASH")
                                     : type == u"RESERVOIR" ? Labware(library, "RESERVOIR")
                                                            : &none;
      ASSERT_TRUE(there);
      for (const int channels : cage == 1 ? QList<int>{96} : QList<int>{1, 8, 12}) {
        const QString text = MoveText(records, cage, p, *there, channels, QStringLiteral("A1"));
        ASSERT_TRUE(text.contains(QStringLiteral("MOVE Y "))) << text.toStdString();
        EXPECT_FALSE(BeyondTravel(records, text, p.LowerStage)) << channels << ": " << text.toStdString();
      }
      // Where they stand on the deck, in the stage's X and Y (the
      // serial-dilute module is not sent over a reservoir).
      if (cage != 1)
        continue;
      if (type == u"TIPWASH" || type == u"RESERVOIR") {
        const Area area = Footprint(records, cage, p, *plate, *there);
        for (const Area &stage : stages)
          EXPECT_FALSE(area.Meets(stage));
      } else {
        const QString text = MoveText(records, cage, p, *plate, 96, QStringLiteral("A1"));
        const double x = double(Target(text, "X")) * (records.AxisX.Loaded ? records.AxisX.StepSize : 0);
        const double y = double(Target(text, "Y")) * records.AxisY.StepSize;
        for (const Area &stage : stages)
          EXPECT_FALSE(stage.Holds(x, y)) << x << ", " << y;
      }
    }
    EXPECT_EQ(fixed, 4);
  });
}

// A location that shares a stage's X and Y stands on that stage: on its
// deck (so on its Z reference), with its serial-dilute pairs inside the
// stage's footprint in the serial-dilute axes, and a head nest's every slot
// within travel.
TEST(ShippedDeck, ALocationAtAStagesPlaceStandsOnThatStage) {
  ForEachDeck([](const char *, int device, int cage) {
    if (cage != 2)
      return; // the serial-dilute pairs and the nests serve the 1/8/12 module
    const CurrentRecords records = Install(device, cage, 4, 4);
    const QList<PlateTypeRecord> library = Library(records);
    const PlateTypeRecord *plate = Labware(library, "PLATE");
    ASSERT_TRUE(plate);
    const QList<PositionRecord> positions = Positions(records);
    int sharing = 0;
    for (const PositionRecord &stage : positions) {
      if (!IsStage(stage))
        continue;
      const Area area = Footprint(records, cage, stage, *plate);
      for (const PositionRecord &p : positions) {
        if (p.Name == stage.Name || p.X != stage.X || p.Y != stage.Y)
          continue;
        ++sharing;
        SCOPED_TRACE(p.Caption.toStdString() + " at " + stage.Caption.toStdString());
        EXPECT_EQ(p.LowerStage, stage.LowerStage);
        EXPECT_EQ(GetZReference(records, p.LowerStage, true, true),
                  GetZReference(records, stage.LowerStage, true, true));
        if (p.Field16 != 0)
          EXPECT_EQ(p.Field16, stage.Field16);
        const double mmX = records.AxisSDX.StepSize, mmY = records.AxisSDY.StepSize;
        EXPECT_TRUE(area.Holds(p.Field5 * mmX, p.Field6 * mmY)) << p.Field5 * mmX << ", " << p.Field6 * mmY;
        const NestTypeRecord nest = [&] {
          for (int n = 1;; ++n) {
            const NestTypeRecord r = ReadNestRecord(records, QString::number(n), {}, {});
            if (r.Caption.isEmpty() || r.StagePosition == p.Name)
              return r;
          }
        }();
        if (nest.Caption.isEmpty())
          continue;
        for (const NestSlotRecord &slot : nest.Slots) {
          const QString text = nestheights::OverSlotLines(p, slot, records.Device.HasXAxis);
          const auto beyond = BeyondTravel(records, text, p.LowerStage);
          EXPECT_FALSE(beyond) << slot.Name.toStdString() << ": " << beyond.value_or(QString()).toStdString();
          EXPECT_TRUE(area.Holds((p.Field5 + slot.X) * mmX, (p.Field6 + slot.Y) * mmY)) << slot.Name.toStdString();
        }
      }
    }
    // The tip racks of stages 1 and 2 and both nests on the first device,
    // the nests on the second.
    EXPECT_EQ(sharing, device == 1 ? 4 : 2);
  });
}

// The checks of a Move over a 96/384 module compare each stage with its
// neighbours: 3|5 and 4|6 side by side along X, 1|2, 3|4 and 5|6 along Y.
TEST(ShippedDeck, TheNeighbouringStagesStandSideBySide) {
  for (const char *file : kShipped) {
    SCOPED_TRACE(file);
    UseShipped(file);
    const CurrentRecords records = Install(1, 1, 1, 1);
    QMap<int, PositionRecord> stage;
    for (const PositionRecord &p : Positions(records))
      if (IsStage(p))
        stage.insert(p.Field16, p);
    ASSERT_EQ(stage.size(), 6);
    for (const auto &[left, right] : {std::pair{3, 5}, std::pair{4, 6}}) {
      EXPECT_EQ(stage[left].Y, stage[right].Y) << left << "|" << right;
      EXPECT_NE(stage[left].X, stage[right].X) << left << "|" << right;
    }
    for (const auto &[back, front] : {std::pair{1, 2}, std::pair{3, 4}, std::pair{5, 6}}) {
      EXPECT_EQ(stage[back].X, stage[front].X) << back << "|" << front;
      EXPECT_NE(stage[back].Y, stage[front].Y) << back << "|" << front;
    }
  }
}

} // namespace
