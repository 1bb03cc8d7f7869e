#pragma once
// The shipped configurations as the whole-deck tests install them: the
// template as the data folder's Pellion.ini with a device, module, head and
// tips installed; its stage positions and labware; the Move entry to a
// well; the wells a head is sent to; and whether the lines of an
// instrument text keep the deck axes within the travel the template
// declares, by the travel rule the program and the instrument share.

#include "cmdfields.h"
#include "currentrecords.h"
#include "records.h"
#include "travelrule.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace shippeddeck {

// Both editions of the template.
inline const char *const kShipped[] = {"Pellion.ini.new", "Pellion-calibration.ini.new"};

QString IniPath();
void Write(const char *section, const char *key, int value);
// The shipped file as the data folder's Pellion.ini.
void UseShipped(const char *name);
// The installed device, module, head and tip, as the connection and the
// head commands would write them, with the records loaded.
CurrentRecords Install(int device, int cage, int head, int tip);

QList<PositionRecord> Positions(const CurrentRecords &records);
QList<PlateTypeRecord> Library(const CurrentRecords &records);
bool TakesStage(const PlateTypeRecord &plate, int stage);
const char *ModuleCaption(int cage);

// A Move entry `key` to `well` of `plate` at `position`, by increment.
std::shared_ptr<Fields> AddMoveEntry(CmdFields &runList, const QString &key, int cage, const PositionRecord &position,
                                     const PlateTypeRecord &plate, int channels, const QString &well);
// The lines of a Move's main pass to `well` of `plate` at `position`.
QString MoveText(const CurrentRecords &records, int cage, const PositionRecord &position, const PlateTypeRecord &plate,
                 int channels, const QString &well);

QString WellName(int row, int column);
// The wells whose place a head of `channels` channels is sent to: every well
// for one channel; for eight, its first channel over the rows that leave
// the others on the plate (at the head's 9 mm pitch), in every column;
// for twelve the same across the columns; the 96 head at A1 and, on a
// plate of four times its wells, the three other quadrants; the 384 head
// at A1.
QStringList AddressedWells(const PlateTypeRecord &plate, int channels);

// Each head a module carries, with the head and tip entries it is installed
// with and the labware flag that lets it work there.
struct Head {
  int cage;
  int headItem;
  int tipItem;
  int channels;
  bool PlateTypeRecord::*usage;
};
inline const Head kHeads[] = {
    {1, 1, 1, 96, &PlateTypeRecord::HeadUsage96},     {1, 2, 2, 384, &PlateTypeRecord::HeadUsage384},
    {2, 3, 3, 1, &PlateTypeRecord::HeadUsage1ch1250}, {2, 4, 4, 1, &PlateTypeRecord::HeadUsage1chSmall},
    {2, 8, 4, 8, &PlateTypeRecord::HeadUsage8},       {2, 11, 4, 12, &PlateTypeRecord::HeadUsage12},
};

// The travel of a deck axis as the instrument names it (X, Y, SD_X, SD_Y):
// its line's near and far limits, the far one's alternative for X while
// the slider is open. Nothing for an axis without a line, or another axis.
std::optional<travelrule::Travel> TravelOf(const CurrentRecords &records, const QString &axis, bool sliderOpen);

// A MOVE line of a deck axis beyond its travel: the line and the limit.
struct Beyond {
  QString Line;
  qint64 Limit = 0;
  QString Text() const { return QStringLiteral("%1 (limit %2)").arg(Line).arg(Limit); }
};
// The first MOVE line of `text` beyond its axis's travel, the slider
// standing as `sliderOpen` says at the start and as the text's own slider
// moves leave it.
std::optional<Beyond> FirstBeyond(const CurrentRecords &records, const QString &text, bool sliderOpen);
// One line, sent while the slider stands as `sliderOpen` says.
std::optional<Beyond> LineBeyond(const CurrentRecords &records, const QString &line, bool sliderOpen);

} // namespace shippeddeck
