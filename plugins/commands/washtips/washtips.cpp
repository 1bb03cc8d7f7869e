/*
 * Supplies the choices of a Wash Tips command, keeps its settings as defaults and checks it before
 * a run. The lists and FindWashSite work on the records they are handed, while ValidateWashTips
 * loads its own, so that a check does not depend on what a page has shown. That check gathers
 * failures in one text: each helper returns an empty text, which counts as passed, or its message
 * lines, and the sum is written to the command at the end. The site FindWashSite returns decides
 * which labware and pump checks apply.
 */
#include "washtips.h"

#include "conversions.h"
#include "currentrecords.h"
#include "fields.h"
#include "inihelper.h"
#include "iniitemindex.h"
#include "listhelpers.h"
#include "pumprecords.h"
#include "rangerule.h"
#include "recordreaders.h"
#include "runstate.h"

#include <QVariant>

#include <algorithm>
#include <cmath>

namespace washtips {

// The extern declaration in the header gives this constant external linkage. Without it a
// namespace-level const would be local to this file, and other users of the name would not link.
const QString kSettings = QStringLiteral("Settings_WashTips");
const QString kHeadPositionRegister = QStringLiteral("VALIDATE:Register7");

namespace {
// Lists end at the first entry without a caption; this bounds a file whose
// entries never end.
constexpr int kLastEntry = 32767;

const QString kCrLf = QStringLiteral("\r\n");

QString FieldText(const Fields &command, const char *key) {
  return VariantText(command.Value(QString::fromLatin1(key)));
}

bool FieldOn(const Fields &command, const char *key) {
  return runstate::FieldIsTrue(&command, QString::fromLatin1(key));
}

} // namespace

QList<ListEntry> AspirateLocations(const CurrentRecords &records) {
  QList<ListEntry> list;
  // The bound is also the largest qint16, so the cast of n in the loop loses nothing.
  for (int n = 1; n <= kLastEntry; ++n) {
    const PositionRecord position = ReadStagePosition(records, QString::number(n), QString(), QString());
    if (position.Name == QLatin1String("TIPWASH") || position.Name == QLatin1String("RESERVOIR"))
      list.append({position.Caption, qint16(n)});
    // Only a missing caption ends the walk; positions of other names are passed over. With TIPWASH
    // at 1, a plate at 2 and RESERVOIR at 3, the list holds the numbers 1 and 3, so an index in
    // the list is not a position number.
    if (position.Caption.isEmpty())
      break;
  }
  return list;
}

std::optional<WashSite> FindWashSite(const CurrentRecords &records, const QString &locationText) {
  const std::optional<PositionRecord> location = FindStagePosition(records, locationText, 1);
  // Only the wash station and the reservoirs are places to wash at.
  if (!location || (location->Name != QLatin1String("TIPWASH") && location->Name != QLatin1String("RESERVOIR")))
    return std::nullopt;
  WashSite site{*location, *location};
  // A configuration without STAGE1 still gives a site, with an empty aspirate record.
  if (location->Name == QLatin1String("RESERVOIR"))
    site.Aspirate = FindStagePosition(records, QStringLiteral("STAGE1"), 0).value_or(PositionRecord{});
  return site;
}

QList<ListEntry> ReservoirVessels(const CurrentRecords &records) {
  QList<ListEntry> list;
  for (int n = 1; n <= kLastEntry; ++n) {
    const PlateTypeRecord plate = ReadPlateRecord(records, QString::number(n), QString());
    if (plate.VesselType == QLatin1String("RESERVOIR"))
      list.append({plate.Caption, qint16(n)});
    if (plate.Caption.isEmpty())
      break;
  }
  // The entry number travels with its caption, so sorting does not lose which [PlateType] entry is
  // meant. Being stable, the sort keeps captions that differ only in letter case in configuration
  // order.
  std::stable_sort(list.begin(), list.end(), [](const ListEntry &a, const ListEntry &b) {
    return a.Text.compare(b.Text, Qt::CaseInsensitive) < 0;
  });
  return list;
}

// CheckReservoirLabware takes an entry by its place here and then compares the upper-case text, so
// a changed text or order must be matched there.
QList<HeightItem> HeightItems() {
  return {{QStringLiteral("WELLBOTTOM"), QStringLiteral("Well bottom")},
          {QStringLiteral("ASPIRATE"), QStringLiteral("Aspirate height")},
          {QStringLiteral("DISPENSE"), QStringLiteral("Dispense height")}};
}

QList<ListEntry> DispenseLocations() {
  return {{QStringLiteral("Into wash chimneys"), 1}, {QStringLiteral("Between wash chimneys"), 2}};
}

// Both indexes count from 0, while the numbers in DispenseLocations count from 1. Aspirate index 1
// gives 1, "Between wash chimneys"; other values, -1 included, give 0, "Into wash chimneys".
int DispenseIndexFor(int aspirateIndex) { return aspirateIndex == 1 ? 1 : 0; }

bool DispenseChoosable(int aspirateIndex) { return aspirateIndex == 0; }

QString NormalisedCycles(const QString &text) {
  // The half is rounded up before the sign is dropped, so "-2.5" becomes -2 and then 2, while
  // "2.5" becomes 3.
  return conv::NumberText(std::fabs(std::floor(conv::LeadingNumber(text) + 0.5)));
}

QString SummaryText(const Fields &command, const Captions &captions) {
  QString text = captions.Title + u' ' + FieldText(command, "txtCycles") + u' ' + captions.Cycles;
  if (FieldOn(command, "chkBlowOut"))
    text += u' ' + captions.BlowOut;
  return text;
}

double MaxCycles() {
  return conv::LeadingNumber(
      IniHelper().ReadValue(kSettings, QStringLiteral("MaxCycles"), DefaultInstrumentFile(), QStringLiteral("10")));
}

void SaveDefaults(const Fields &command) {
  const IniHelper ini;
  const QString file = DefaultInstrumentFile();
  const auto write = [&](const char *key, const QString &value) {
    ini.WriteValue(kSettings, QString::fromLatin1(key), file, value);
  };
  // Check boxes are stored as 1 or 0 but the two height options as True or False, so a reader of
  // these keys has to expect both forms.
  const auto oneZero = [&](const char *field) {
    return FieldOn(command, field) ? QStringLiteral("1") : QStringLiteral("0");
  };
  const auto trueFalse = [&](const char *field) {
    return FieldOn(command, field) ? QStringLiteral("True") : QStringLiteral("False");
  };
  write("Cycles", FieldText(command, "txtCycles"));
  write("PreAirGap", oneZero("chkPreAirGap"));
  write("PreAirGapVolume", FieldText(command, "txtPreAirGap"));
  write("Volume", FieldText(command, "txtVolume"));
  write("AspirateLocation", FieldText(command, "cboAspirateLocation"));
  write("VesselType", FieldText(command, "cboVesselType"));
  write("AspiratePredefinedHeight", trueFalse("optPredefinedHeight"));
  write("AspiratePredefinedHeightValue", FieldText(command, "cboAspirateHeight"));
  write("AspirateSpecificHeight", trueFalse("optSpecificHeight"));
  write("AspirateZOffset", FieldText(command, "txtZAxisOffset"));
  write("FillPumpCycleCount", FieldText(command, "txtFillCycles"));
  write("FillPumpSpeed", FieldText(command, "hsbSpeed"));
  write("BlowOut", oneZero("chkBlowOut"));
  write("BlowOutVolume", FieldText(command, "txtBlowOut"));
  write("TipTouch", oneZero("chkTipTouch"));
}

QString FillPumpRole(const QString &locationName) {
  return locationName == QLatin1String("TIPWASH") ? QStringLiteral("WASHFILL") : QStringLiteral("NCFILL");
}

namespace {

// The range check of field `key`, when the command has it.
QString CheckRange(Fields &command, const char *key, float min, float max, bool correct) {
  // A field the command lacks gives an empty text and so counts as passed. With `correct` set,
  // CheckFieldRange may also change the field's value.
  const auto field = command.Item(QString::fromLatin1(key));
  return field ? CheckFieldRange(*field, min, max, correct) : QString();
}

// The checks of the labware in the reservoir, which stands at stage 1.
QString CheckReservoirLabware(const Fields &command, const PositionRecord &checked, const PlateTypeRecord &labware,
                              const HeadTypeRecord &head, const TipTypeRecord &tip) {
  if (checked.Name != QLatin1String("STAGE1"))
    return {};
  QString fail;
  if (!labware.StageUsage1)
    fail += labware.Caption + QStringLiteral(" cannot be used at ") + checked.Caption + kCrLf;
  // The depth checks below need both a labware and a tip to compare. Without one of them only the
  // stage message goes back, and the head check at the end is passed over too.
  if (labware.Caption.isEmpty() || tip.Caption.isEmpty())
    return fail;

  if (FieldOn(command, "optSpecificHeight")) {
    const double offset = conv::LeadingNumber(FieldText(command, "txtZAxisOffset"));
    // The three limits are tested independently, so one offset can give two messages: 60 mm with a
    // well depth of 40 and a tip length of 50 exceeds both.
    if (offset < 0)
      fail += QStringLiteral("Z axis offset value cannot be less than zero") + kCrLf;
    if (offset > labware.WellDepth)
      fail += QStringLiteral("Z axis offset value cannot be greater than the well depth (") +
              conv::NumberText(labware.WellDepth) + QStringLiteral("mm)") + kCrLf;
    if (offset > tip.TipLength)
      fail += QStringLiteral("Z axis offset value cannot be greater than the length of the selected tip (") +
              conv::NumberText(tip.TipLength) + QStringLiteral("mm)") + kCrLf;
  }
  if (FieldOn(command, "optPredefinedHeight")) {
    // The field holds the height's number from 1. A stored 2 picks heights[1], "ASPIRATE HEIGHT",
    // and WellAspirate is then compared with the tip length. A value that is no number, or lies
    // outside 1 to 3, leaves the text empty and no depth is compared.
    const auto number = VariantNumber(command.Value(QStringLiteral("cboAspirateHeight")));
    const auto index = number ? conv::ToInt32(*number) : std::nullopt;
    const QList<HeightItem> heights = HeightItems();
    const QString height =
        index && *index >= 1 && *index <= heights.size() ? heights[*index - 1].Text.toUpper() : QString();
    if (height == QLatin1String("WELL BOTTOM") && labware.WellDepth > tip.TipLength)
      fail += QStringLiteral("Well bottom is deeper than the tip length") + kCrLf;
    else if (height == QLatin1String("DISPENSE HEIGHT") && labware.WellDispense > tip.TipLength)
      fail += QStringLiteral("Dispense depth is deeper than the tip length") + kCrLf;
    else if (height == QLatin1String("ASPIRATE HEIGHT") && labware.WellAspirate > tip.TipLength)
      fail += QStringLiteral("Aspirate depth is deeper than the tip length") + kCrLf;
  }
  // Only heads of 96 and 384 channels have a usage flag to meet; other channel counts pass here.
  if ((!labware.HeadUsage96 && head.Channels == 96) || (!labware.HeadUsage384 && head.Channels == 384))
    fail += labware.Caption + QStringLiteral(" cannot be used with ") + head.Caption + kCrLf;
  return fail;
}

// A pump the run would drive must be configured; otherwise the run would
// address a pump that is not there.
QString CheckPump(const QString &role) {
  if (!ReadPumpRecord(QString(), role).Role.isEmpty())
    return {};
  return QStringLiteral("No pump with the role \"") + role + QStringLiteral("\" is configured.") + kCrLf;
}

} // namespace

QString WashOverLabware(const PositionRecord &underHead, const QString &locationText) {
  if (underHead.PositionType != QLatin1String("PIPETTE") && underHead.PositionType != QLatin1String("TIPRACK"))
    return {};
  return QStringLiteral("Wash Tips would wash over the labware at ") + underHead.Caption +
         QStringLiteral(", where the commands before it leave the head: move to the ") + locationText +
         QStringLiteral(" first.");
}

bool ValidateWashTips(Fields &command, bool autoCorrect) {
  // On this return nothing has been loaded yet, and the assignments to FailText and Valid at the
  // end are not reached.
  if (RefuseUnusableNumbers(command))
    return false;
  CurrentRecords records;
  LoadCurrentRecords(records);
  const HeadTypeRecord head = ReadHeadRecord(records, FieldText(command, "VALIDATE:Register1"), QString());
  const TipTypeRecord tip = ReadTipRecord(records, FieldText(command, "VALIDATE:Register2"), QString());

  // The aspirate location as the configuration holds it now.
  const QString locationText = FieldText(command, "cboAspirateLocation");
  const std::optional<WashSite> site = FindWashSite(records, locationText);
  const qint16 plateNumber = FindIniItemIndex(QStringLiteral("PlateType"), FieldText(command, "cboVesselType"), 0);
  const PlateTypeRecord labware = ReadPlateRecord(records, QString::number(plateNumber), QString());

  const bool headPresent = !head.Caption.isEmpty();
  const bool tipPresent = !tip.Caption.isEmpty();
  // The volume has to suit head and tip together, so the higher minimum and the lower maximum
  // count: a head of 1 to 200 with a tip whose Field2 is 5 and Field3 is 50 allows 5 to 50.
  // Blow-out keeps this minimum, but its maximum comes from the head alone.
  const float volumeMin = float(std::max(head.MinVolume, tip.Field2));
  const float volumeMax = float(std::min(head.MaxVolume, tip.Field3));
  const float blowOutMax = float(head.SStartVolume);

  QString fail;
  QString corrected; // the blow-out message, which auto-correct may accept
  if (!headPresent)
    fail += QStringLiteral("No pipette head installed prior to tip wash either via Collect Pipetting Head or Main "
                           "Sequence commands.") +
            kCrLf;
  if (!tipPresent)
    fail +=
        QStringLiteral("No tips collected prior to tip wash either via Tip Collect or Main Sequence commands.") + kCrLf;
  fail += CheckRange(command, "txtCycles", 1.0f, float(MaxCycles()), false);
  if (headPresent && tipPresent) {
    fail += CheckRange(command, "txtVolume", volumeMin, volumeMax, false);
    if (FieldOn(command, "chkPreAirGap"))
      fail += CheckRange(command, "txtPreAirGap", volumeMin, volumeMax, false);
    if (FieldOn(command, "chkBlowOut")) {
      // The only check that corrects its field. Its message is kept apart so that the end can tell
      // whether it was the sole failure.
      corrected = CheckRange(command, "txtBlowOut", volumeMin, blowOutMax, true);
      fail += corrected;
    }
  }
  if (!site) {
    // In the words the run uses when it refuses the same entry.
    QString reason = MissingPositionReason(locationText);
    reason[0] = reason.at(0).toUpper();
    fail += reason + kCrLf;
  } else {
    fail += CheckReservoirLabware(command, site->Aspirate, labware, head, tip);
    fail += CheckPump(QStringLiteral("EMPTY"));
    fail += CheckPump(FillPumpRole(site->Location.Name));
  }

  command.FailText = fail;
  // The texts are equal only when nothing but the blow-out failed. A blow-out of 300 against a
  // maximum of 200 then leaves Valid true under auto-correct, yet the function returns false; with
  // a cycle message in front, the texts differ and Valid is false as well.
  command.Valid = fail.isEmpty() || (autoCorrect && fail == corrected);
  return fail.isEmpty();
}

} // namespace washtips
