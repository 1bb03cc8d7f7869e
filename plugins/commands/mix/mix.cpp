/*
 * Computes and checks the strokes of a Mix command, and holds the field and default tables its
 * page is built on. Execute lets liquidkit::PassText handle the passes and supplies MainPass for
 * the command's own moves. MainPass works out each plunger and height position before writing a
 * line, so a missing one stops the whole mix. Validate tests the same fields against the head, tip
 * and plate named by the record's registers, and may correct the blow-out volume in place.
 */
#include "mix.h"

#include "cmdfields.h"
#include "conversions.h"
#include "currentrecords.h"
#include "fields.h"
#include "inihelper.h"
#include "liquidkit.h"
#include "listhelpers.h"
#include "rangerule.h"
#include "recordreaders.h"
#include "runstate.h"
#include "settingstext.h"
#include "washmix.h"

#include <algorithm>
#include <cmath>

namespace mix {

using liquidkit::FieldNumber;
using liquidkit::FieldOn;
using liquidkit::Number;

// Each row gives a field's key, its caption and its kind. The list is built on the first call and
// shared afterwards, with the tip-touch and register rows common to liquid commands added at the
// end.
const std::vector<FieldRow> &FieldTable() {
  static const std::vector<FieldRow> rows = liquidkit::Joined<FieldRow>({
      {{"txtMixCycles", "Cycles", Kind::Text},
       {"txtMixVolume", "Mix Volume (uL)", Kind::Text},
       {"chkBlowOut", "Blow Out", Kind::Check},
       {"cboAspirateHeight", "Aspirate Height", Kind::Image},
       {"cboDispenseHeight", "Dispense Height", Kind::Image},
       {"txtBlowOut", "Blow Out Volume (uL)", Kind::Text}},
      liquidkit::TipTouchFieldRows(),
      liquidkit::RegisterFieldRows(),
  });
  return rows;
}

// Each row gives the ini key, the field it fills and the value used when the file has none. The
// heights count list items from 1, so "1" means the first item.
const std::vector<DefaultRow> &DefaultTable() {
  static const std::vector<DefaultRow> rows = liquidkit::Joined<DefaultRow>({
      {{"MixCycles", "txtMixCycles", "1"},
       {"MixVolume", "txtMixVolume", "5"},
       {"BlowOut", "chkBlowOut", "0"},
       {"BlowOutVolume", "txtBlowOut", "5"},
       {"AspirateHeight", "cboAspirateHeight", "1"},
       {"DispenseHeight", "cboDispenseHeight", "1"}},
      liquidkit::TipTouchDefaultRows(),
  });
  return rows;
}

QString SettingsSection() { return QStringLiteral("Settings_Mix"); }

QString DefaultText(Kind kind, const QVariant &value) {
  // Ticked is written as 1 whatever number stands for it. A raw -1 would be ignored on reading,
  // since LoadDefaultValues accepts 0 to 2.
  if (kind == Kind::Check)
    return Number(value) != 0 ? QStringLiteral("1") : QStringLiteral("0");
  return conv::NumberText(Number(value));
}

// Three cycles with blow-out under the title Mix read "Mix 3 cycles with blowout".
QString SummaryText(const Fields &record, const QString &title) {
  QString text = title + u' ' + VariantText(record.Value(QStringLiteral("txtMixCycles"))) + QStringLiteral(" cycles");
  if (runstate::FieldIsTrue(&record, QStringLiteral("chkBlowOut")))
    text += QStringLiteral(" with blowout");
  return text;
}

namespace {

double SettingNumber(const char *key, const char *fallback) {
  // Read once for each settings text: every Mix of a run reads it.
  static SettingsTextTable<double> kept;
  const QString name = QString::fromLatin1(key);
  // The fallback is part of the lookup key, so two callers with different fallbacks do not share a
  // value. The separator character keeps different pairs from joining into the same text.
  return kept.Get(name + QChar(u'\x1f') + QString::fromLatin1(fallback), [&] {
    return conv::LeadingNumber(
        IniHelper().ReadValue(SettingsSection(), name, DefaultInstrumentFile(), QString::fromLatin1(fallback)));
  });
}

} // namespace

QString LiquidHeld(const CmdFields &runList) {
  const double held = runstate::VolumeHeld(runList);
  // The small tolerance lets a rounding remainder from adding and subtracting volumes pass as
  // empty.
  if (held <= 1e-9)
    return {};
  return QStringLiteral("The tips hold %1 uL: Mix starts with empty tips, and its strokes would empty them into "
                        "this well.")
      .arg(conv::NumberText(held));
}

namespace {

std::optional<qint32> Sum(std::optional<qint32> base, std::optional<qint32> delta) {
  if (!base || !delta)
    return std::nullopt;
  // Adds in 64 bits so that an overflow can be seen: 2147483647 + 1 gives nothing instead of
  // wrapping to a negative position. A missing operand also gives nothing, which carries the
  // failure on to the checks in MainPass.
  const qint64 sum = qint64(*base) + *delta;
  if (sum < std::numeric_limits<qint32>::min() || sum > std::numeric_limits<qint32>::max())
    return std::nullopt;
  return qint32(sum);
}

QString MainPass(CmdFields &runList, const Fields *entry, const PageLists &lists) {
  // Every stroke goes to a position counted from the plunger's ready
  // position, not from where it stands: liquid the tips hold would be
  // pushed out into this well by the first one. The operator decides.
  if (const QString held = LiquidHeld(runList); !held.isEmpty() && runstate::Refuse(runList))
    return held;
  // Keep heldSetup alive for the whole method: setup and r are references into what it holds.
  const auto heldSetup = liquidkit::LoadHeldSetup(runList, liquidkit::TipDepthBy::Caption);
  const liquidkit::Setup &setup = *heldSetup;
  const CurrentRecords &r = setup.Records;
  const liquidkit::Queried at = liquidkit::ReadQueried(entry, setup);
  const double wellBottomOffset = SettingNumber("WellBottomOffset", "0");

  const auto heightOf = [&](const ImageCombo *list, const char *field) {
    const QString text = liquidkit::ItemTextAt(list, entry->Value(QString::fromLatin1(field)));
    // A text that names no height leaves the height at 0.
    if (text != u"WELL TOP" && text != u"WELL BOTTOM" && text != u"DISPENSE HEIGHT" && text != u"ASPIRATE HEIGHT")
      return std::optional<qint32>(0);
    return liquidkit::PredefinedHeight(setup, text, 0, wellBottomOffset);
  };
  const auto aspirateZ = heightOf(lists.AspirateHeight, "cboAspirateHeight");
  const auto dispenseZ = heightOf(lists.DispenseHeight, "cboDispenseHeight");
  const auto wellTop = liquidkit::PredefinedHeight(setup, QStringLiteral("WELL TOP"), 0);
  const auto safe = liquidkit::TravelHeight(setup);

  const double drawS = r.AxisS.SignZ1;
  const double blowS = r.AxisS.SignZ2;
  // Ready is the start volume in steps from the syringe's base; stroke and blown are counted from
  // ready. With start volume 10, factor 20, base 100 and draw sign 1, ready is 200 + 100 = 300. A
  // 5 uL stroke at factor 20 ends at 400, and a 5 uL blow-out with sign -1 at 200.
  const auto ready = Sum(conv::StepRound(r.Head.SStartVolume * r.Head.VolumeFactor * drawS), r.Head.SStartBase);
  const double volume = FieldNumber(entry, "txtMixVolume");
  // The stroke uses a factor looked up for this volume and tip, while ready and blow-out use the
  // head's plain factor.
  const double factor = GetVolumeFactor(r, volume, r.Head, r.Tip.VolumeCorrectionSection);
  const auto stroke = Sum(conv::StepRound(volume * factor * drawS), ready);
  const bool blowOut = FieldOn(entry, "chkBlowOut");
  const auto blown = Sum(conv::StepRound(FieldNumber(entry, "txtBlowOut") * r.Head.VolumeFactor * blowS), ready);
  const auto cycles = conv::ToInt32(FieldNumber(entry, "txtMixCycles"));
  // A cycle count that cannot be converted becomes 0, and a count of 0 or less makes no strokes.
  const int count = cycles ? std::clamp<qint32>(*cycles, -32768, 32767) : 0;

  // Nothing goes out when a position cannot be had: half a mix would leave
  // the plunger and the tips where the operator does not expect them.
  washmix::Missing missing;
  if (!setup.ZRef)
    missing.Add(QStringLiteral("no Z reference (Z axis step size)"));
  if (!ready)
    missing.Add(QStringLiteral("no syringe ready position"));
  // A position counts as missing just when it will be used: the heights and the stroke with at
  // least one cycle, the blow-out position with blow-out on.
  if ((count > 0 && (!aspirateZ || !dispenseZ || !stroke)) || (blowOut && !blown))
    missing.Add(QStringLiteral("a syringe or height position out of range"));
  if (missing.Any())
    return washmix::CannotCompute(runList, QStringLiteral("Mix"), missing);

  instrument::Lines lines;
  // In each half of the cycle the height is reached before the plunger moves, so liquid is drawn
  // and pushed out at the chosen heights. Each cycle ends at ready, where the next one starts: two
  // cycles make eight moves.
  for (int i = 1; i <= count; ++i) {
    lines.Move("Z", aspirateZ);
    lines.Move("S", stroke);
    lines.Move("Z", dispenseZ);
    lines.Move("S", ready);
  }
  if (blowOut) {
    // The tips rise to the well top first, so the blow-out pushes past ready there and not at the
    // dispense height.
    lines.Move("Z", wellTop);
    lines.Move("S", blown);
  }
  liquidkit::TipTouchWhenOn(lines, setup, entry, lists.TipTouch, at, liquidkit::Rounding::HalfToEven);
  // The order matters after a blow-out: going back to ready draws in, so the tips are raised to
  // travel height first and take up air, not liquid from the well.
  lines.Move("Z", safe);
  lines.Move("S", ready);
  return lines.Text();
}

} // namespace

QString Execute(CmdFields &runList, const QString &key, const PageLists &lists) {
  return liquidkit::PassText(runList, key, liquidkit::TipDepthBy::Caption, liquidkit::SerialDiluteQuery::ByModuleKind,
                             [&](const Fields &entry) { return MainPass(runList, &entry, lists); });
}

bool Validate(Fields &record, bool autoCorrect, const PageLists &lists) {
  // Unusable numbers end the check here, before the range tests below calculate with them.
  if (RefuseUnusableNumbers(record))
    return false;
  const liquidkit::Labware labware = liquidkit::ReadRegisters(record);
  const auto &[head, tip, plate, headThere, tipsThere, plateThere] = labware;
  const auto range = [&](const char *key, float low, float high, bool correct) {
    const auto field = record.Item(QString::fromLatin1(key));
    // A field the record lacks gives no message, so the range test passes it.
    return field ? CheckFieldRange(*field, low, high, correct) : QString();
  };

  QString fail = liquidkit::LabwareChecks(labware, QStringLiteral("mix"));
  // The upper limit is the MaxCycles setting, or 10 if it is not set. A count outside the range is
  // reported but not changed.
  fail += range("txtMixCycles", 1.0f, float(SettingNumber("MaxCycles", "10")), false);

  bool corrected = false;
  QString correction;
  // The volume limits come from head and tip together, so they are tested when both are there.
  if (headThere && tipsThere) {
    const float lower = labware.LowestVolume();
    const float upper = labware.HighestVolume();
    fail += range("txtMixVolume", lower, upper, false);
    if (runstate::FieldIsTrue(&record, QStringLiteral("chkBlowOut"))) {
      // The upper limit is the start volume because ready lies that volume away from the base,
      // which is all the room a blow-out has. The correction is asked for here whatever
      // autoCorrect says.
      const QString text = range("txtBlowOut", lower, float(head.SStartVolume), true);
      if (!text.isEmpty()) {
        // The line break goes into both texts, as their lengths are compared at the end.
        correction = text + QStringLiteral("\r\n");
        fail += correction;
        corrected = true;
      }
    }
  }

  if (plateThere && tipsThere) {
    // The stroke's two heights, each message led by the end of the stroke it is.
    const auto heightCheck = [&](const ImageCombo *list, const char *field, const QString &prefix) {
      const QString text = liquidkit::HeightDepthCheck(
          liquidkit::ItemTextAt(list, record.Value(QString::fromLatin1(field))), plate, tip, QStringLiteral("height"));
      if (!text.isEmpty())
        fail += prefix + text;
    };
    heightCheck(lists.AspirateHeight, "cboAspirateHeight", QStringLiteral("Aspirate: "));
    heightCheck(lists.DispenseHeight, "cboDispenseHeight", QStringLiteral("Dispense: "));
  }

  if (fail.isEmpty()) {
    record.Valid = true;
    record.FailText.clear();
    return true;
  }
  // A command is valid despite its messages only when the one fault was the
  // blow-out volume that has just been corrected; auto-correct being on
  // elsewhere never makes a failing command valid.
  (void)autoCorrect;
  // Messages are only ever appended to fail, so equal lengths mean that the correction is the sole
  // message. If the mix volume failed too, fail is longer and the record stays invalid. The result
  // is false even for a corrected record, so callers must read Valid to tell the two cases apart.
  record.Valid = corrected && fail.size() == correction.size();
  record.FailText = fail;
  return false;
}

} // namespace mix
