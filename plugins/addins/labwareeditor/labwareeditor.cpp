/*
 * Converts between a stored labware record and the texts, keys and ticks of the page, without
 * touching controls or files. PageFromRecord makes the page's values and RecordFromPage lays them
 * back over a record read earlier. Both depend on one shared order of the six head flags, and the
 * shown head list is either all of it or its first two.
 */
#include "labwareeditor.h"

#include "conversions.h"
#include "recordwriters.h"

namespace labwareeditor {

// A change of order here must also be made in HeadFlagsInListOrder and in the pointer table of
// RecordFromPage, which match heads by position.
QStringList HeadUsageItems(bool kvxExcluded) {
  QStringList items{QStringLiteral("96 channel"), QStringLiteral("384 channel")};
  if (!kvxExcluded)
    items << QStringLiteral("1 ch (12.5/30/125/300 uL)") << QStringLiteral("1 ch (1250 uL)")
          << QStringLiteral("8 channel") << QStringLiteral("12 channel");
  return items;
}

std::array<bool, 6> HeadFlagsInListOrder(const PlateTypeRecord &r) {
  return {r.HeadUsage96, r.HeadUsage384, r.HeadUsage1chSmall, r.HeadUsage1ch1250, r.HeadUsage8, r.HeadUsage12};
}

std::array<bool, 6> StageFlags(const PlateTypeRecord &r) {
  return {r.StageUsage1, r.StageUsage2, r.StageUsage3, r.StageUsage4, r.StageUsage5, r.StageUsage6};
}

PlatePage PageFromRecord(const PlateTypeRecord &r, bool kvxExcluded) {
  PlatePage page;
  page.Description = r.Caption;
  page.RowCount = QString::number(r.Rows);
  page.ColumnCount = QString::number(r.Columns);
  page.PlateHeight = Decimal(r.PlateHeight);
  page.TravelHeight = Decimal(r.TravelHeight);
  page.WellWidth = Decimal(r.WellWidth);
  page.SpacingX = Decimal(r.SpacingX);
  page.SpacingY = Decimal(r.SpacingY);
  page.OffsetX = Decimal(r.OffsetX);
  page.OffsetY = Decimal(r.OffsetY);
  page.WellDepth = Decimal(r.WellDepth);
  page.WellAspirate = Decimal(r.WellAspirate);
  page.WellDispense = Decimal(r.WellDispense);
  page.VesselKey = r.VesselType;
  page.ShapeKey = r.WellShape;
  page.AllowIncrements = r.AllowIncrements;
  page.Available = r.Available;
  const auto heads = HeadFlagsInListOrder(r);
  // Copies as many flags as the list has items. With the exclusion on these are the first two, 96
  // and 384 channel.
  page.HeadUsage.assign(heads.begin(), heads.begin() + HeadUsageItems(kvxExcluded).size());
  page.StageUsage = StageFlags(r);
  return page;
}

PlateTypeRecord RecordFromPage(const PlatePage &page, PlateTypeRecord r) {
  const auto number = [](const QString &text) { return conv::LeadingNumber(text); };
  r.Caption = page.Description;
  if (page.VesselKey)
    r.VesselType = *page.VesselKey;
  // A count of 40000 does not fit 16 bits, so the row count read before is kept. The measurements
  // below have no such fallback and are always replaced.
  if (const auto rows = conv::ToInt16(number(page.RowCount)))
    r.Rows = *rows;
  if (const auto columns = conv::ToInt16(number(page.ColumnCount)))
    r.Columns = *columns;
  r.PlateHeight = number(page.PlateHeight);
  r.TravelHeight = number(page.TravelHeight);
  r.WellWidth = number(page.WellWidth);
  r.SpacingX = number(page.SpacingX);
  r.SpacingY = number(page.SpacingY);
  r.OffsetX = number(page.OffsetX);
  r.OffsetY = number(page.OffsetY);
  if (page.ShapeKey)
    r.WellShape = *page.ShapeKey;
  r.WellDepth = number(page.WellDepth);
  r.WellAspirate = number(page.WellAspirate);
  r.WellDispense = number(page.WellDispense);
  r.AllowIncrements = page.AllowIncrements;
  r.Available = page.Available;
  // Pointers in list order let the loop write only the heads shown. With two ticks, the four
  // remaining flags keep their stored values and are not cleared.
  bool *heads[] = {&r.HeadUsage96,      &r.HeadUsage384, &r.HeadUsage1chSmall,
                   &r.HeadUsage1ch1250, &r.HeadUsage8,   &r.HeadUsage12};
  for (size_t i = 0; i < page.HeadUsage.size() && i < 6; ++i)
    *heads[i] = page.HeadUsage[i];
  bool *stages[] = {&r.StageUsage1, &r.StageUsage2, &r.StageUsage3, &r.StageUsage4, &r.StageUsage5, &r.StageUsage6};
  for (size_t i = 0; i < 6; ++i)
    *stages[i] = page.StageUsage[i];
  return r;
}

// For example, Deep, "tall" becomes Deep/ tall. Cleaning a cleaned text again changes nothing.
QString CleanDescription(const QString &typed) {
  QString text = typed;
  text.replace(u',', u'/');
  text.remove(u'"');
  return text;
}

} // namespace labwareeditor
