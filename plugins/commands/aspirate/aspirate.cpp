/*
 * Describes the fields and defaults of an Aspirate command, builds its instrument text and checks
 * it against the labware. Execute hands the choice of pass to liquidkit::PassText and supplies
 * MainPass for the main one. MainPass takes the volume held and the plunger position from the run,
 * works on local copies while it adds lines, and stores both at the end for the next command.
 * Validate works on a single record and leaves its verdict in Valid and FailText.
 */
#include "aspirate.h"

#include "cmdfields.h"
#include "conversions.h"
#include "currentrecords.h"
#include "fields.h"
#include "iniitemindex.h"
#include "liquidkit.h"
#include "listhelpers.h"
#include "rangerule.h"
#include "recordreaders.h"
#include "runstate.h"
#include "settingstext.h"

#include <algorithm>

namespace aspirate {

using liquidkit::FieldNumber;
using liquidkit::FieldOn;
using liquidkit::FieldText;
using liquidkit::Number;

// Built on the first call and shared afterwards, so callers may keep the reference. The order of
// the blocks is the order in which a new command gets its fields, and the register rows close the
// table.
const std::vector<FieldRow> &FieldTable() {
  using liquidkit::Joined;
  static const std::vector<FieldRow> rows = Joined<FieldRow>({
      {{"cboLiquidType", "Liquid Type", Kind::Liquid},
       {"chkPreAirGap", "Pre aspirate air gap", Kind::Check},
       {"txtPreAirGap", "Air gap volume (ul)", Kind::Text}},
      liquidkit::HeightFieldRows(QStringLiteral("cboAspirateHeight")),
      liquidkit::TipOffsetFieldRows(),
      {{"chkOverstroke", "Aspirate with overstroke", Kind::Check},
       {"txtOverstroke", "Overstroke volume (ul)", Kind::Text},
       {"txtOverstrokeReturn", "Overstroke return volume (ul)", Kind::Text},
       {"txtVolume", "Aspirate volume (ul)", Kind::Text}},
      liquidkit::DwellFieldRows(),
      liquidkit::TipTouchFieldRows(),
      {{"chkPostAirGap", "Post aspirate air gap", Kind::Check}, {"txtPostAirGap", "Air gap volume (ul)", Kind::Text}},
      liquidkit::RegisterFieldRows(),
  });
  return rows;
}

std::vector<FieldRow> EditedFields() {
  std::vector<FieldRow> rows;
  // The registers name labware and are not edited on the page, so they are left out by kind, not
  // by position.
  for (const FieldRow &row : FieldTable())
    if (row.Type != Kind::Register)
      rows.push_back(row);
  return rows;
}

// Each row ties a settings key to a field name, and the two often differ: SpitbackVolume holds
// txtOverstrokeReturn. A renamed control has to be changed here and in FieldTable together.
// Registers have no default row.
const std::vector<DefaultRow> &DefaultTable() {
  using liquidkit::Joined;
  static const std::vector<DefaultRow> rows = Joined<DefaultRow>({
      {{"LiquidType", "cboLiquidType", ""},
       {"PreAirGap", "chkPreAirGap", "0"},
       {"PreAirGapVolume", "txtPreAirGap", "5"}},
      liquidkit::HeightDefaultRows(QStringLiteral("AspirateHeight"), QStringLiteral("cboAspirateHeight")),
      liquidkit::TipOffsetDefaultRows(),
      {{"OverStroke", "chkOverstroke", "0"},
       {"OverstrokeVolume", "txtOverstroke", "5"},
       {"SpitbackVolume", "txtOverstrokeReturn", "2"},
       {"AspirateVolume", "txtVolume", "5"}},
      liquidkit::DwellDefaultRows(),
      liquidkit::TipTouchDefaultRows(),
      {{"PostAirGap", "chkPostAirGap", "0"}, {"PostAirGapVolume", "txtPostAirGap", "5"}},
  });
  return rows;
}

QString SettingsSection() { return QStringLiteral("Settings_Aspirate"); }

QString DefaultText(const FieldRow &row, const QVariant &value) { return liquidkit::DefaultText(row, value); }

// A volume of 50 with the title "Aspirate" gives "Aspirate 50ul".
QString SummaryText(const Fields &record, const QString &title) {
  return title + u' ' + VariantText(record.Value(QStringLiteral("txtVolume"))) + QStringLiteral("ul");
}

namespace {

// S moved by `steps` (R); the line is written and S kept only when it fits.
void MoveS(instrument::Lines &lines, qint32 &s, double steps) { liquidkit::MoveSTo(lines, s, s + steps); }

// Writes the moves in the order the tips make them: leading air gap, descent, offset, liquid,
// overstroke, dwell, return, tip touch, trailing air gap. Every plunger move goes through MoveS,
// so s is where the next one starts.
QString MainPass(CmdFields &runList, const Fields *entry, const PageLists &lists) {
  const QString liquid = FieldText(entry, "cboLiquidType");
  const auto heldSetup = liquidkit::LoadHeldSetup(runList, liquidkit::TipDepthBy::Caption);
  const liquidkit::Setup &setup = *heldSetup;
  const CurrentRecords &r = setup.Records;

  // The liquid's motor steps factor; without a calibration the tips would
  // draw nothing while the run counts the volume as held, so the operator
  // decides (Ignore goes on with the factor of 0).
  // Read once for each settings text and liquid: every Aspirate of a run reads it.
  static SettingsTextTable<double> stepFactors;
  const double L = stepFactors.Get(liquid, [&] {
    // An index of 0 means the liquid has no entry, and it ends in the same factor of 0 as an entry
    // that stores 0.
    const qint16 n = FindIniItemIndex(QStringLiteral("Volumetric"), liquid, 0);
    CurrentRecords liquidRecords;
    return n == 0 ? 0.0 : ReadLiquidRecord(liquidRecords, QString::number(n), QString()).StepFactor;
  });
  // This return comes before anything is stored, so a refused command leaves the volume held and
  // the plunger position as they were.
  if (L == 0 && runstate::Refuse(runList)) {
    return QStringLiteral("Liquid type \"") + liquid + QStringLiteral("\" has no volumetric calibration.");
  }

  const liquidkit::Queried at = liquidkit::ReadQueried(entry, setup);
  // Both s and v are local copies; the run sees the new values only through the two Set calls at
  // the end.
  qint32 s = at.S;
  double v = runstate::VolumeHeld(runList);
  const double k = r.Head.VolumeFactor;
  const double drawS = r.AxisS.SignZ1;
  const double returnS = r.AxisS.SignZ2;
  instrument::Lines lines;

  // The gap is drawn before the well height move, while the tips have not yet gone down for this
  // command, so that air enters ahead of the liquid.
  if (FieldOn(entry, "chkPreAirGap")) {
    const double gap = FieldNumber(entry, "txtPreAirGap");
    MoveS(lines, s, gap * k * drawS);
    v += gap;
  }

  liquidkit::WellHeightMove(lines, setup, entry, lists.Height, "cboAspirateHeight", at);
  liquidkit::TipOffsetMoves(lines, setup, entry, lists.Offset, at);

  const double volume = FieldNumber(entry, "txtVolume");
  // The volume is added before the factor is looked up, because the correction depends on the
  // total held after the draw. With nothing held, an air gap of 5 and a volume of 50, the lookup
  // uses 55 while the plunger moves for 50.
  v += volume;
  const double f = GetVolumeFactor(setup.Records, v, r.Head, r.Tip.VolumeCorrectionSection) * L;
  MoveS(lines, s, volume * f * drawS);

  if (FieldOn(entry, "chkOverstroke")) {
    const double over = FieldNumber(entry, "txtOverstroke");
    MoveS(lines, s, over * k * drawS);
    v += over;
    // Part of the overstroke goes back at once in the opposite direction: 5 drawn and 2 returned
    // leave 3 more in the volume held.
    const double back = FieldNumber(entry, "txtOverstrokeReturn");
    MoveS(lines, s, back * k * returnS * L);
    v -= back;
  }

  // The wait has to come before the return moves, while the tips are still at the aspirate
  // position.
  liquidkit::DwellLine(lines, entry);
  liquidkit::ReturnMoves(lines, setup, at);
  liquidkit::TipTouchWhenOn(lines, setup, entry, lists.TipTouch, at, liquidkit::Rounding::HalfToEven);

  if (FieldOn(entry, "chkPostAirGap")) {
    // The tips rise to travel height first; drawn any lower, the trailing gap could take up liquid
    // instead of air.
    lines.Move("Z", liquidkit::TravelHeight(setup));
    const double gap = FieldNumber(entry, "txtPostAirGap");
    MoveS(lines, s, gap * k * drawS * L);
    v += gap;
  }

  runstate::SetVolumeHeld(runList, v);
  runstate::SetCurrentS(runList, s);
  return lines.Text();
}

} // namespace

// PassText calls the lambda within this call, so capturing runList and lists by reference is
// enough. The tip depth mode given here is the same one MainPass uses to load its setup.
QString Execute(CmdFields &runList, const QString &key, const PageLists &lists) {
  return liquidkit::PassText(runList, key, liquidkit::TipDepthBy::Caption, liquidkit::SerialDiluteQuery::ByModuleKind,
                             [&](const Fields &entry) { return MainPass(runList, &entry, lists); });
}

bool Validate(Fields &record, bool autoCorrect, const PageLists &lists) {
  // Unusable numbers end the check before any labware is read, since the sums below would mean
  // nothing.
  if (RefuseUnusableNumbers(record))
    return false;
  const liquidkit::Labware labware = liquidkit::ReadRegisters(record);
  const auto &[head, tip, plate, headThere, tipsThere, plateThere] = labware;
  const Fields *fields = &record;
  const auto message = [](const QString &text) { return text + QStringLiteral("\r\n"); };

  QString fail = liquidkit::LabwareChecks(labware, QStringLiteral("aspirate"));

  const bool over = FieldOn(fields, "chkOverstroke");
  // The limits come from the head and the tips, so without either of them the volume check is
  // skipped.
  if (headThere && tipsThere) {
    const float lower = labware.LowestVolume();
    const float upper = labware.HighestVolume();
    // Only parts that are switched on count, and overstroke counts net of its return. A volume of
    // 100 with a leading gap of 5, overstroke 5 and return 2 makes 108. A total equal to either
    // limit passes.
    double total = FieldNumber(fields, "txtVolume");
    if (FieldOn(fields, "chkPreAirGap"))
      total += FieldNumber(fields, "txtPreAirGap");
    if (FieldOn(fields, "chkPostAirGap"))
      total += FieldNumber(fields, "txtPostAirGap");
    if (over)
      total += FieldNumber(fields, "txtOverstroke") - FieldNumber(fields, "txtOverstrokeReturn");
    const QString combined =
        QStringLiteral("The combined volume (aspirate volume, pre and post air gaps and overstroke volumes) must be ");
    if (total > double(upper))
      fail += message(combined + QStringLiteral("less than ") + SingleText(upper) + QStringLiteral("uL"));
    if (total < double(lower))
      fail += message(combined + QStringLiteral("greater than ") + SingleText(lower) + QStringLiteral("uL"));
  }

  // This needs no labware, so it runs even when the registers name none. Equal values pass.
  if (over && FieldNumber(fields, "txtOverstrokeReturn") > FieldNumber(fields, "txtOverstroke"))
    fail += message(QStringLiteral("Overstroke return value cannot be more than the overstroke value"));

  if (FieldOn(fields, "chkDwellTime")) {
    Field dwell;
    if (const auto stored = record.Item(QStringLiteral("txtDwellTime")))
      dwell = *stored;
    fail += CheckFieldRange(dwell, 0.1f, 10.0f, false);
  }

  if (plateThere && tipsThere) {
    // Both settings are tested because the option can stay selected in the record while the offset
    // itself is switched off.
    if (FieldOn(fields, "chkPositionOffset") && FieldOn(fields, "optSpecificOffset"))
      fail +=
          liquidkit::OffsetChecks(FieldNumber(fields, "txtXAxisOffset"), FieldNumber(fields, "txtYAxisOffset"), plate);
    if (FieldOn(fields, "optSpecificHeight"))
      fail += liquidkit::ZOffsetChecks(FieldNumber(fields, "txtZAxisOffset"), FieldText(fields, "cboZAxisOffset"),
                                       plate, tip);
    if (FieldOn(fields, "chkTipTouch"))
      fail += liquidkit::DryTipTouchCheck(
          liquidkit::ItemTextAt(lists.TipTouch, record.Value(QStringLiteral("cboTipTouch"))), plate, tip);
    if (FieldOn(fields, "optPredefinedHeight"))
      fail += liquidkit::HeightDepthCheck(
          liquidkit::ItemTextAt(lists.Height, record.Value(QStringLiteral("cboAspirateHeight"))), plate, tip,
          QStringLiteral("depth"));
  }

  // Messages are collected rather than stopping at the first, so the operator sees all the
  // failures together. Valid and FailText are set as a pair, which clears the text of an earlier
  // failure once the command passes.
  if (fail.isEmpty()) {
    record.Valid = true;
    record.FailText.clear();
  } else {
    // A command that still fails is never valid, whatever auto-correct says:
    // auto-correct changes none of these fields.
    record.Valid = false;
    record.FailText = fail;
  }
  (void)autoCorrect;
  return record.Valid;
}

} // namespace aspirate
