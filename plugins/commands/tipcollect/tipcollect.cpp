/*
 * Defines the fields of a tip collect command, checks them against the installed head and the
 * rack, and writes the instrument text that picks the tips up. Execute gives RunPass two
 * callbacks: one describes the operator step, the other builds the main text for the kind of
 * module in use. Both work on the same CollectState, which the caller keeps between passes. A
 * serial dilute collect works out its heights before it writes a line, so it can still refuse
 * without side effects on the recorded tip.
 */
#include "tipcollect.h"

#include "cmdfields.h"
#include "conversions.h"
#include "fields.h"
#include "frmprompt.h"
#include "iniitemindex.h"
#include "instrumenttext.h"
#include "recordreaders.h"
#include "runstate.h"
#include "sensorswitches.h"
#include "stagemoves.h"
#include "tipchange.h"
#include "washmix.h"

namespace tipcollect {

using namespace tipchange;

namespace {

const QString kTipField = QStringLiteral("cboTips");

// The tip type whose caption the entry names (the empty record when none has it).
TipTypeRecord SelectedTip(const Fields *entry) {
  const CurrentRecords records;
  // A null entry is looked up by an empty caption instead of being dereferenced.
  const QString caption = entry ? entry->Value(kTipField).toString() : QString();
  const qint16 n = FindIniItemIndex(QStringLiteral("TipType"), caption, 0);
  return ReadTipRecord(records, QString::number(n), QString());
}

// Heads are told apart by their exact type name. A head with none of the four names is accepted
// with every rack, so a new head type needs its own case here to be restricted.
bool RackSuitsHead(const HeadTypeRecord &head, const PlateTypeRecord &rack) {
  const QString &name = head.HeadTypeName;
  if (name == u"12_CH")
    return rack.HeadUsage12;
  if (name == u"8_CH")
    return rack.HeadUsage8;
  if (name == u"1_CH_SHORT")
    return rack.HeadUsage1ch1250;
  if (name == u"1_CH_LONG")
    return rack.HeadUsage1chSmall;
  return true;
}

MainText MicrotiterMain(const CmdFields &runList, const Fields *entry, const RunRecords &records, CollectState &state) {
  const CurrentRecords &installed = records.Installed;
  instrument::Lines text;
  // Z goes to 0 before the stage is locked and the slider latched; only then does it move to the
  // clamp height for the stroke.
  text.Move(QStringLiteral("Z"), 0);
  text.Append(stagemoves::LockLowerStage(runList, installed, false));
  text.Append(stagemoves::LatchSlider(entry, installed, true));
  text.Move(QStringLiteral("Z"), installed.Cage.ClampZ);
  text.Append(TipChangeStroke(installed));
  // The Step callback in Execute reads this value, so a later pass can tell that the main text has
  // been produced.
  state.CollectStep = 1;
  return {text};
}

MainText SerialDiluteMain(const CmdFields &runList, const Fields *entry, RunRecords &records,
                          const CollectState &state) {
  CurrentRecords &installed = records.Installed;
  const AxisRecord &z = installed.AxisZ;
  const double step = z.StepSize;
  const TipTypeRecord tip = SelectedTip(entry);
  // Both heights first: a collect that cannot reach its tip moves nothing
  // and leaves the tips recorded as they were.
  washmix::Missing missing;
  if (step == 0)
    missing.Add(QStringLiteral("no step size for the Z axis"));
  // Lengths are divided by the step size to give motor steps. With ZReference 2000, plate height
  // 50, SignZ1 -1, Field8 10, SignZ2 1 and a step of 0.05, the target is 2000 - 1000 + 200 = 1200.
  // A step size of 0 has already been noted as missing, so the collect is refused whatever this
  // division gives.
  const auto pickUp = conv::StepRound(double(records.ZReference) + records.Plate.PlateHeight * double(z.SignZ1) / step +
                                      double(tip.Field8) * double(z.SignZ2) / step);
  if (!pickUp)
    missing.Add(QStringLiteral("the height of the tip in the rack"));
  // The lift is taken with the new tip's depth.
  const TipTypeRecord previousTip = installed.Tip;
  // installed refers to the caller's records and is what GetZReference works from, so the new tip
  // has to be in place before that call and the old one kept for a refusal.
  installed.Tip = tip;
  std::optional<qint32> lift = pickUp; // kept where the height above the rack cannot be had
  // The plate height and the riser are added to the new reference: 1500 with 100 riser steps and a
  // plate term of -1000 gives 600. If either step fails, the lift equals the pick-up height and
  // its move leaves Z where it is.
  if (const auto reference = GetZReference(installed, records.Position.LowerStage, false, false))
    if (const auto above = conv::StepRound(double(*reference) + double(records.RiserSteps) +
                                           records.Plate.PlateHeight * double(z.SignZ1) / step))
      lift = above;
  // Beyond this check pickUp holds a value, and lift with it, so both can be dereferenced below.
  if (missing.Any()) {
    installed.Tip = previousTip;
    return {washmix::CannotCompute(runList, QStringLiteral("Tip Collect"), missing), false};
  }

  instrument::Lines text;
  text.SetSpeed(QStringLiteral("S"), installed.AxisS.MinSpeed);
  // Read once, so that the OFF and ON lines are written as a pair around the pick-up and the lift.
  const bool collisionOff = DeviceFlag(QStringLiteral("ZCollisionStatus"));
  if (collisionOff)
    text.Add(QStringLiteral("OB_Z_COLLISION OFF"));
  text.Append(stagemoves::LockLowerStage(runList, installed, true));
  text.Move(QStringLiteral("Z"), *pickUp);
  WriteInstalledTip(installed, tip.Key);
  text.Move(QStringLiteral("Z"), *lift);
  if (collisionOff)
    text.Add(QStringLiteral("OB_Z_COLLISION ON"));
  text.Append(SStartLine(installed));
  // Ends the slow S movement set at the start by going back to the speed kept in the state.
  text.SetSpeed(QStringLiteral("S"), state.SavedSSpeed);
  return {text};
}

} // namespace

QString SummaryText(const QString &tipCaption) { return QStringLiteral("Collect tip: ") + tipCaption; }

// The four named heads each need their own flag on the tip, and other names pass that part. A
// microtiter head must also match the tip's channel count: a tip marked Head96 is refused on a
// 384-channel head, while a tip with neither mark is accepted.
bool TipSuitsHead(const HeadTypeRecord &head, const TipTypeRecord &tip) {
  const QString &name = head.HeadTypeName;
  if (name == u"12_CH" && !tip.Head12ch)
    return false;
  if (name == u"8_CH" && !tip.Head8ch)
    return false;
  if (name == u"1_CH_SHORT" && !tip.Head1chShort)
    return false;
  if (name == u"1_CH_LONG" && !tip.Head1chLong)
    return false;
  if (head.Kind == u"MICROTITER") {
    if (tip.Head96 && head.Channels != 96)
      return false;
    if (tip.Head384 && head.Channels != 384)
      return false;
  }
  return true;
}

void AddFieldSet(Fields &record, const QString &tipCaption) {
  AddField(record, tipCaption, QStringLiteral("cboTips"), QStringLiteral("Tip Type"));
  AddContinueAndRegisterFields(record, runstate::key::Collect, QStringLiteral("VALIDATE:Register4"));
  record.Text = SummaryText(tipCaption);
}

// Failures are collected, not returned at the first one, so the user sees them together. A
// comparison runs only when both records were found; a missing head or tip has its own message,
// while a missing rack merely skips the rack checks. The auto-correct argument is ignored.
bool ValidateFields(Fields &fields, bool) {
  CurrentRecords records;
  LoadCurrentRecords(records);
  const HeadTypeRecord head = ReadHeadRecord(records, RegisterType(fields, 1), QString());
  const TipTypeRecord tip = ReadTipRecord(records, RegisterType(fields, 2), QString());
  const PlateTypeRecord rack = ReadPlateRecord(records, RegisterType(fields, 4), QString());
  const QString crlf = QStringLiteral("\r\n");
  QString fail;
  if (head.Caption.isEmpty())
    fail += QStringLiteral("No pipette head installed prior to tip collect either via Collect Pipetting Head or "
                           "Main Sequence commands.") +
            crlf;
  if (!head.Caption.isEmpty() && !tip.Caption.isEmpty() && !TipSuitsHead(head, tip))
    fail += QStringLiteral("Tip type cannot be used with a ") + head.Caption + QStringLiteral(" pipette head") + crlf;
  if (!head.Caption.isEmpty() && !rack.Caption.isEmpty() && !RackSuitsHead(head, rack))
    fail += QStringLiteral("Tip type cannot be used with this rack type") + crlf;
  // A head other than the microtiter module's (which takes its tips from a
  // magazine) is pressed down onto the labware under it, to the height of a
  // tip standing in a rack: over anything else the bare head goes into it.
  if (!head.Caption.isEmpty() && !rack.Caption.isEmpty() && head.Kind != u"MICROTITER" &&
      rack.VesselType != u"TIPRACK")
    fail += QStringLiteral("Tips are collected from a tip rack; the labware here is a ") + rack.Caption + crlf;
  if (tip.Caption.isEmpty())
    fail += QStringLiteral("No tip type has been specified") + crlf;
  // Only a command set to continue automatically depends on the sensor; with optAutomatic off, a
  // switched-off sensor is no failure.
  if (!tip.Caption.isEmpty() && !sensorswitch::IsOn(sensorswitch::TipsInstalled()) &&
      runstate::FieldIsTrue(&fields, QStringLiteral("optAutomatic")))
    fail += SensorMessage() + crlf;
  return FinishValidation(fields, fail);
}

QString Execute(CmdFields &runList, const QString &key, CollectState &state, OperatorPrompt &prompt) {
  TipCommandPasses passes;
  // The tip is looked up again at each call, so the prompt names the type the entry holds at that
  // moment.
  passes.Step = [&] {
    const TipTypeRecord tip = SelectedTip(runList.Item(key).get());
    return OperatorStep{state.CollectStep, state.SavedSSpeed,
                        QStringLiteral("Please insert a ") + tip.Caption +
                            QStringLiteral(" magazine and close the door and safety shield"),
                        QStringLiteral("CLOSED"), tip.Key};
  };
  passes.Main = [&](const Fields *entry, RunRecords &records) {
    // Every module kind other than Microtiter takes the serial dilute path.
    return records.Kind() == ModuleKind::Microtiter ? MicrotiterMain(runList, entry, records, state)
                                                    : SerialDiluteMain(runList, entry, records, state);
  };
  return RunPass(runList, key, state.SavedSSpeed, passes, prompt);
}

} // namespace tipcollect
