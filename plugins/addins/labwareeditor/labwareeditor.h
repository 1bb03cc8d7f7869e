#pragma once
// The labware library editor's logic: what the page shows of a labware
// entry, what a save makes of the page, and the text rules of the
// description.

#include "records.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <array>
#include <optional>
#include <vector>

namespace labwareeditor {

// The head usage list in the order the page shows it: 96, 384, then (only
// when the excluded modules are offered) small 1 channel, 1250 uL 1 channel,
// 8 and 12 channels. The file keeps 1250 uL before the small head.
QStringList HeadUsageItems(bool kvxExcluded);
// The record's head flags in list order (six, whatever the list shows).
std::array<bool, 6> HeadFlagsInListOrder(const PlateTypeRecord &record);
std::array<bool, 6> StageFlags(const PlateTypeRecord &record);

// The values of the detail fields, as the controls hold them.
struct PlatePage {
  QString Description;
  QString RowCount, ColumnCount;
  QString PlateHeight, TravelHeight;
  QString WellWidth, SpacingX, SpacingY, OffsetX, OffsetY;
  QString WellDepth, WellAspirate, WellDispense;
  // The key (field 1) of the chosen [VesselType] and [WellShape] entries;
  // none when nothing is chosen.
  std::optional<QString> VesselKey, ShapeKey;
  bool AllowIncrements = false;
  bool Available = false;
  // The ticks of the head list as shown (two or six items).
  std::vector<bool> HeadUsage;
  std::array<bool, 6> StageUsage{};
};

// A record as the page shows it (numbers in their written form); the keys
// of the two lists are the record's own.
PlatePage PageFromRecord(const PlateTypeRecord &record, bool kvxExcluded);
// The record `read` with the page's values. A count that is no 16-bit whole
// number, a list without a choice and a head flag the list does not show
// keep what was read; field 29 and the A1 reference are always kept.
PlateTypeRecord RecordFromPage(const PlatePage &page, PlateTypeRecord read);

// A typed description as the library can hold it: a "," would split the
// entry for every reader and becomes "/"; a double quote would be lost on
// reading and is refused.
QString CleanDescription(const QString &typed);

} // namespace labwareeditor
