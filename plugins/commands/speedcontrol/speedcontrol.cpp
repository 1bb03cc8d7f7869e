/*
 * Turns the ticked axes and their percentages into instrument lines and into the command's summary
 * text. One table in Row describes the axes; the order functions hand out copies of its rows in
 * the sequence each use needs. In the main pass Execute goes through LineOrder, computes each
 * speed with SpeedNumber from the axis record the row points to, and writes the percentage to the
 * query field.
 */
#include "speedcontrol.h"

#include "cmdfields.h"
#include "conversions.h"
#include "fields.h"
#include "instrumenttext.h"
#include "listhelpers.h"
#include "runstate.h"

namespace speedcontrol {

namespace {
// Box is the key; a name not in the table gives the syringe row. The braces fill AxisRow by
// position, so the columns must keep the order of its members.
const AxisRow &Row(const QString &box) {
  static const std::vector<AxisRow> rows = {
      {"chkSyringe", "hsbSyringe", "", "SYRINGE", "SYRINGESpeed", "S", runstate::key::SSpeed, "Syringe",
       &CurrentRecords::AxisS},
      {"chkZAxis", "hsbZAxis", "Z Axis", "ZAxis", "ZAxisSpeed", "Z", runstate::key::ZSpeed, "Z",
       &CurrentRecords::AxisZ},
      {"chkYAxis", "hsbYAxis", "Y Axis", "YAxis", "YAxisSpeed", "Y", runstate::key::YSpeed, "Y",
       &CurrentRecords::AxisY},
      {"chkXAxis", "hsbXAxis", "X Axis", "XAxis", "XAxisSpeed", "X", runstate::key::XSpeed, "X",
       &CurrentRecords::AxisX},
      {"chkSDYAxis", "hsbSDYAxis", "Serial Dilute Y Axis", "SDYAxis", "SDYAxisSpeed", "SD_Y", runstate::key::SDYSpeed,
       "SD Y", &CurrentRecords::AxisSDY},
      {"chkSDXAxis", "hsbSDXAxis", "Serial Dilute X Axis", "SDXAxis", "SDXAxisSpeed", "SD_X", runstate::key::SDXSpeed,
       "SD X", &CurrentRecords::AxisSDX},
  };
  for (const AxisRow &row : rows)
    if (row.Box == box)
      return row;
  return rows.front();
}

std::vector<AxisRow> Rows(std::initializer_list<const char *> boxes) {
  std::vector<AxisRow> rows;
  for (const char *box : boxes)
    rows.push_back(Row(QString::fromLatin1(box)));
  return rows;
}
} // namespace

const std::vector<AxisRow> &FieldOrder() {
  static const auto rows = Rows({"chkSyringe", "chkZAxis", "chkYAxis", "chkXAxis", "chkSDYAxis", "chkSDXAxis"});
  return rows;
}
const std::vector<AxisRow> &LineOrder() {
  static const auto rows = Rows({"chkSyringe", "chkZAxis", "chkXAxis", "chkYAxis", "chkSDXAxis", "chkSDYAxis"});
  return rows;
}
const std::vector<AxisRow> &SummaryOrder() {
  static const auto rows = Rows({"chkSyringe", "chkXAxis", "chkYAxis", "chkZAxis", "chkSDXAxis", "chkSDYAxis"});
  return rows;
}
// Shares the line order, so a change to LineOrder moves the saved defaults as well.
const std::vector<AxisRow> &SaveOrder() { return LineOrder(); }

std::optional<qint32> DefaultPercent(const AxisRecord &axis) {
  if (axis.MaxSpeed == 0)
    return std::nullopt;
  return conv::StepRound(double(axis.DefaultSpeed) / double(axis.MaxSpeed) * 100.0);
}

std::optional<qint32> SpeedNumber(const AxisRecord &axis, double percent) {
  // Widened to 64 bits so that the subtraction cannot overflow before the limits are checked.
  // Highest 255 and lowest 1 give 255; 50 % of that is 127.5, sent as 128.
  const qint64 range = qint64(axis.MaxSpeed) - qint64(axis.MinSpeed) + 1;
  if (range > std::numeric_limits<qint32>::max() || range < std::numeric_limits<qint32>::min())
    return std::nullopt;
  // Zero would divide by zero in the next step.
  if (percent == 0.0)
    return std::nullopt;
  return conv::StepRound(double(range) / (100.0 / percent));
}

QString SummaryText(const Fields &record, const QString &title) {
  QString text = title + QStringLiteral(": ");
  for (const AxisRow &row : SummaryOrder())
    if (runstate::FieldIsTrue(&record, row.Box))
      text += row.Summary + u' ' + VariantText(record.Value(row.Slider)) + QStringLiteral("%,");
  // Takes off the last "%,", so "Speed Control: Syringe 50%,X 30%," ends in "X 30". With no axis
  // ticked, the two characters are the ": " after the title.
  text.chop(2);
  return text;
}

QString Execute(CmdFields &runList, const QString &key, const CurrentRecords &records) {
  if (runstate::EndPassWithoutQueries(runList) != runstate::Pass::Main)
    return {};
  const auto entry = runList.Item(key);
  instrument::Lines text;
  for (const AxisRow &row : LineOrder()) {
    if (!runstate::FieldIsTrue(entry, row.Box))
      continue;
    const QVariant percent = entry->Value(row.Slider);
    if (const auto number = VariantNumber(percent))
      if (const auto speed = SpeedNumber(records.*row.Axis, *number))
        text.SetSpeed(row.LineAxis, *speed);
    // The percentage is recorded for each ticked axis, even when SpeedNumber gave no number and no
    // line was added.
    runstate::SetQueryValue(runList, row.QueryField, percent);
  }
  return text;
}

} // namespace speedcontrol
