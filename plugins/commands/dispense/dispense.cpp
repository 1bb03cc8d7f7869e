/*
 * Makes the instrument lines of a dispense and checks the command against its head, tips and
 * plate. The tables give the fields and defaults in the order the page and the settings need. In
 * the main pass the plunger position and the held volume are carried along together: the position
 * starts from the queried one, the volume from the run list, and the new volume is stored once the
 * lines are complete. Validate works on one record alone and corrects nothing but the blow-out
 * volume.
 */
#include "dispense.h"

#include "cmdfields.h"
#include "conversions.h"
#include "currentrecords.h"
#include "fields.h"
#include "liquidkit.h"
#include "listhelpers.h"
#include "rangerule.h"
#include "recordreaders.h"
#include "runstate.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace dispense {

using liquidkit::FieldNumber;
using liquidkit::FieldOn;
using liquidkit::FieldText;
using liquidkit::Number;

// Built once and kept, so references to its rows stay good. The row of optDispenseAll stands well
// before optBlowOut here, which is what LoadOrder changes.
const std::vector<FieldRow> &FieldTable() {
  using liquidkit::Joined;
  static const std::vector<FieldRow> rows = Joined<FieldRow>({
      liquidkit::HeightFieldRows(QStringLiteral("cboDispenseHeight")),
      {{"optDispenseAll", "Dispense all", Kind::Option}},
      liquidkit::TipOffsetFieldRows(),
      {{"optBlowOut", "Dispense all with blowout", Kind::Option},
       {"txtBlowOut", "Blowout volume (ul)", Kind::Text},
       {"optVolume", "Dispense a specific volume", Kind::Option},
       {"txtVolume", "Specific volume (ul)", Kind::Text}},
      liquidkit::DwellFieldRows(),
      liquidkit::TipTouchFieldRows(),
      liquidkit::RegisterFieldRows(),
  });
  return rows;
}

std::vector<FieldRow> LoadOrder() {
  std::vector<FieldRow> rows;
  // The key is in the table, so the lookup finds its row. The loop skips that row at its own place
  // and puts a copy in front of optBlowOut.
  const FieldRow *all = FindRow(QStringLiteral("optDispenseAll"));
  for (const FieldRow &row : FieldTable()) {
    if (row.Type == Kind::Register || row.Key == all->Key)
      continue;
    if (row.Key == u"optBlowOut")
      rows.push_back(*all);
    rows.push_back(row);
  }
  return rows;
}

const FieldRow *FindRow(const QString &key) { return liquidkit::FindRow(FieldTable(), key); }

// The order is not that of FieldTable: the tip offset keys come before DispenseAll. The registers
// have no row, so they get no stored default.
const std::vector<DefaultRow> &DefaultTable() {
  using liquidkit::Joined;
  static const std::vector<DefaultRow> rows = Joined<DefaultRow>({
      liquidkit::HeightDefaultRows(QStringLiteral("DispenseHeight"), QStringLiteral("cboDispenseHeight")),
      liquidkit::TipOffsetDefaultRows(),
      {{"DispenseAll", "optDispenseAll", "True"},
       {"DispenseWithBlowOut", "optBlowOut", "0"},
       {"BlowOutVolume", "txtBlowOut", "5"},
       {"DispenseSpecificVolume", "optVolume", "False"},
       {"DispenseVolume", "txtVolume", "5"}},
      liquidkit::DwellDefaultRows(),
      liquidkit::TipTouchDefaultRows(),
  });
  return rows;
}

QString SettingsSection() { return QStringLiteral("Settings_Dispense"); }

QString DefaultText(const FieldRow &row, const QVariant &value) { return liquidkit::DefaultText(row, value); }

QString SummaryText(const Fields &record, const QString &title) {
  const auto on = [&](const char *key) { return runstate::FieldIsTrue(&record, QString::fromLatin1(key)); };
  QString text = title + u' ';
  // The options are asked in turn, and a record with neither of the first two on gets the volume
  // text, whether or not optVolume is set.
  if (on("optDispenseAll"))
    return text + QStringLiteral("all");
  if (on("optBlowOut"))
    return text + QStringLiteral("all with blowout");
  return text + VariantText(record.Value(QStringLiteral("txtVolume"))) + QStringLiteral("ul");
}

namespace {

// The plunger to `target` (R); written and kept only when it fits.
void MoveS(instrument::Lines &lines, qint32 &s, double target) { liquidkit::MoveSTo(lines, s, target); }

// The setup with the serial-dilute positions counted as asked for when the
// SD_X axis is listed. The copy that changes it is made once for each setup
// held (every pass of every Dispense reads one).
std::shared_ptr<const liquidkit::Setup> AnsweredSetup(std::shared_ptr<const liquidkit::Setup> held) {
  // The flag already says what the axis listing says, so the held setup serves without a copy.
  if (held->SerialDiluteAnswered == held->Records.AxisSDX.Loaded)
    return held;
  // The weak pointer recognises the setup the copy was made from without keeping it alive. Once
  // that setup is gone, lock() gives null, which cannot match, so a new setup at the same address
  // is not mistaken for it.
  static std::weak_ptr<const liquidkit::Setup> madeFrom;
  static std::shared_ptr<const liquidkit::Setup> made;
  if (madeFrom.lock() != held) {
    auto answered = std::make_shared<liquidkit::Setup>(*held);
    answered->SerialDiluteAnswered = answered->Records.AxisSDX.Loaded;
    made = std::move(answered);
    madeFrom = held;
  }
  return made;
}

// The Z reference takes the tip's own depth whenever a tip type is keyed.
QString MainPass(CmdFields &runList, const Fields *entry, const PageLists &lists) {
  // The shared pointer has to live as long as this method runs, because setup and r refer into it.
  const auto heldSetup = AnsweredSetup(liquidkit::LoadHeldSetup(runList, liquidkit::TipDepthBy::Key));
  const liquidkit::Setup &setup = *heldSetup;
  const CurrentRecords &r = setup.Records;
  const liquidkit::Queried at = liquidkit::ReadQueried(entry, setup);
  double held = runstate::VolumeHeld(runList);
  const double k = r.Head.VolumeFactor;
  // The signs turn a volume into a plunger direction. With SStartBase 100, SStartVolume 20, k 10
  // and drawS 1 the origin is 300; a blow-out of 5 with returnS -1 then goes on to 250.
  const double drawS = r.AxisS.SignZ1;
  const double returnS = r.AxisS.SignZ2;
  // The plunger position at which the tips hold nothing and a blow-out can
  // still follow.
  const double origin = r.Head.SStartBase + r.Head.SStartVolume * k * drawS;

  // A volume the tips do not hold would drive the plunger past the origin:
  // the operator decides.
  const bool byVolume =
      !FieldOn(entry, "optBlowOut") && !FieldOn(entry, "optDispenseAll") && FieldOn(entry, "optVolume");
  const double volume = FieldNumber(entry, "txtVolume");
  // The relative margin lets rounding in the held volume pass: with 50 held, an excess up to
  // 0.00000005 is accepted. Tips that hold nothing count as too little for any volume, even 0.
  const bool tooMuch = held <= 0 || volume - held > 1e-9 * std::max(1.0, std::fabs(held));
  // Refuse is asked only when a specific volume is too large. When it says yes, the message is
  // returned in place of instrument lines and the held volume stays as it was.
  if (byVolume && tooMuch && runstate::Refuse(runList)) {
    return QStringLiteral("The volume to dispense (") + conv::NumberText(volume) +
           QStringLiteral("ul) is more than the tips hold (") + conv::NumberText(held) + QStringLiteral("ul).");
  }

  instrument::Lines lines;
  liquidkit::WellHeightMove(lines, setup, entry, lists.Height, "cboDispenseHeight", at);
  liquidkit::TipOffsetMoves(lines, setup, entry, lists.Offset, at);

  qint32 s = at.S;
  const bool blowOut = FieldOn(entry, "optBlowOut");
  if (blowOut) {
    // The blow-out takes two strokes: to the origin, which empties the tips, then past it by the
    // blow-out volume.
    MoveS(lines, s, origin);
    held = 0;
    MoveS(lines, s, s + FieldNumber(entry, "txtBlowOut") * k * returnS);
  } else if (FieldOn(entry, "optDispenseAll")) {
    MoveS(lines, s, origin);
    held = 0;
  } else if (byVolume) {
    // The share of the held volume, along the travel back to the origin; never
    // beyond it, even when the operator went on past the check above.
    const double share = held > 0 ? std::min(volume / held, 1.0) : 0.0;
    // With 50 held, the plunger at 800 and the origin at 300, a volume of 20 is a share of 0.4 of
    // the travel of -500: the plunger goes to 600 and 30 stay held. A travel that does not fit 32
    // bits counts as 0, so the plunger stays.
    const auto travel = conv::ToInt32(origin - s);
    MoveS(lines, s, s + share * (travel ? *travel : 0));
    held = std::max(held - volume, 0.0);
  }

  liquidkit::DwellLine(lines, entry);
  liquidkit::ReturnMoves(lines, setup, at);
  liquidkit::TipTouchWhenOn(lines, setup, entry, lists.TipTouch, at, liquidkit::Rounding::HalfAwayFromZero);

  // The tips rise to travel height before the plunger comes back to the origin; in the well that
  // return stroke could draw liquid in again.
  if (blowOut) {
    lines.Move("Z", liquidkit::TravelHeight(setup));
    MoveS(lines, s, origin);
    held = 0;
  }

  runstate::SetVolumeHeld(runList, held);
  return lines.Text();
}

} // namespace

QString Execute(CmdFields &runList, const QString &key, const PageLists &lists) {
  return liquidkit::PassText(runList, key, liquidkit::TipDepthBy::Key, liquidkit::SerialDiluteQuery::BySDXAxis,
                             [&](const Fields &entry) { return MainPass(runList, &entry, lists); });
}

bool Validate(Fields &record, bool autoCorrect, const PageLists &lists) {
  // Refused before any range is looked at, as the checks below calculate with these numbers.
  if (RefuseUnusableNumbers(record))
    return false;
  const liquidkit::Labware labware = liquidkit::ReadRegisters(record);
  const auto &[head, tip, plate, headThere, tipsThere, plateThere] = labware;
  const Fields *fields = &record;
  const float lower = labware.LowestVolume();
  const float upper = labware.HighestVolume();
  // The plunger's origin lies SStartVolume away from its base, so this is the room a blow-out has
  // behind the origin.
  const float blowOutUpper = float(head.SStartVolume);

  QString fail;
  bool onlyCorrected = true; // every failure so far was put right
  const auto failure = [&](const QString &text) {
    if (!text.isEmpty())
      onlyCorrected = false;
    fail += text;
  };
  failure(liquidkit::LabwareChecks(labware, QStringLiteral("dispense")));

  if (headThere && tipsThere && FieldOn(fields, "optBlowOut")) {
    if (const auto blowOut = record.Item(QStringLiteral("txtBlowOut"))) {
      // Corrected whatever the caller asked for. The text is added to fail directly, not through
      // failure(), so onlyCorrected stays true. With an upper limit of 20, a stored 30 becomes 20:
      // Valid is then true if nothing else fails, but the result is still false.
      const QString corrected = CheckFieldRange(*blowOut, lower, blowOutUpper, true);
      if (!corrected.isEmpty()) {
        fail += corrected + QStringLiteral("\r\n");
        autoCorrect = true;
      }
    }
  }
  const auto range = [&](const char *key, float min, float max) {
    // The check works on a copy, so the stored volume or dwell time is reported but not altered.
    Field copy;
    if (const auto stored = record.Item(QString::fromLatin1(key)))
      copy = *stored;
    failure(CheckFieldRange(copy, min, max, false));
  };
  if (headThere && tipsThere && FieldOn(fields, "optVolume"))
    range("txtVolume", lower, upper);
  if (FieldOn(fields, "chkDwellTime"))
    range("txtDwellTime", 0.1f, 10.0f);

  // These checks measure against the well and the tip, so they wait until both are known.
  if (plateThere && tipsThere) {
    if (FieldOn(fields, "chkPositionOffset") && FieldOn(fields, "optSpecificOffset"))
      failure(
          liquidkit::OffsetChecks(FieldNumber(fields, "txtXAxisOffset"), FieldNumber(fields, "txtYAxisOffset"), plate));
    if (FieldOn(fields, "optSpecificHeight"))
      failure(liquidkit::ZOffsetChecks(FieldNumber(fields, "txtZAxisOffset"), FieldText(fields, "cboZAxisOffset"),
                                       plate, tip));
    if (FieldOn(fields, "optPredefinedHeight"))
      failure(liquidkit::HeightDepthCheck(
          liquidkit::ItemTextAt(lists.Height, record.Value(QStringLiteral("cboDispenseHeight"))), plate, tip,
          QStringLiteral("height")));
  }
  // Runs with or without plate and tips: no plate never fails, no tips fails
  // on any well with a depth.
  if (FieldOn(fields, "chkTipTouch"))
    failure(liquidkit::DryTipTouchCheck(
        liquidkit::ItemTextAt(lists.TipTouch, record.Value(QStringLiteral("cboTipTouch"))), plate, tip));

  if (fail.isEmpty()) {
    // Clears the text of an earlier failure as well.
    record.Valid = true;
    record.FailText.clear();
    return true;
  }
  // A corrected blow-out volume leaves the command valid, but a command that
  // still fails after the correction never is.
  record.Valid = autoCorrect && onlyCorrected;
  record.FailText = fail;
  return false;
}

} // namespace dispense
