/*
 * Builds the instrument text that takes the tips off the head, together with the command's field
 * set, tree text and checks. Execute hands RunPass a set of callbacks, and the one for the main
 * text chooses by module kind: the microtiter branch leaves EjectStep at 1 for the operator's
 * part, while the serial-dilute branch puts the whole eject into one text. EjectState carries the
 * step and the saved axis speeds between passes, so the same object has to be handed in for each
 * pass of an entry.
 */
#include "tipeject.h"

#include "cmdfields.h"
#include "conversions.h"
#include "fields.h"
#include "frmprompt.h"
#include "instrumenttext.h"
#include "recordreaders.h"
#include "runstate.h"
#include "sensorswitches.h"
#include "stagemoves.h"
#include "tipchange.h"
#include "washmix.h"

#include <optional>

namespace tipeject {

using namespace tipchange;

namespace {

// After the stroke Z goes to 0 before the lower stage and the slider are dealt with, and it ends
// at the cage's clamp height. EjectStep becomes 1 while the text is built, so the next pass finds
// the command waiting for the operator.
MainText MicrotiterMain(const CmdFields &runList, const Fields *entry, const RunRecords &records, EjectState &state) {
  const CurrentRecords &installed = records.Installed;
  instrument::Lines text;
  text.Append(TipChangeStroke(installed));
  text.Move(QStringLiteral("Z"), 0);
  text.Append(stagemoves::LockLowerStage(runList, installed, false));
  text.Append(stagemoves::LatchSlider(entry, installed, true));
  text.Move(QStringLiteral("Z"), installed.Cage.ClampZ);
  state.EjectStep = 1;
  return {text};
}

// A millimetre value on the S axis as a position from the head's origin.
std::optional<qint32> SStroke(const CurrentRecords &installed, double millimetres) {
  // SignZ2 gives the direction and SStartBase the origin. With a step size of 0.01, a sign of -1
  // and a base of 5000, 12 mm becomes 1200 * -1 + 5000 = 3800. The result can be empty, so callers
  // test it before use.
  const AxisRecord &s = installed.AxisS;
  return conv::StepRound(millimetres / double(s.StepSize) * double(s.SignZ2) + double(installed.Head.SStartBase));
}

MainText SerialDiluteMain(const CmdFields &runList, const Fields *entry, RunRecords &records, EjectState &state) {
  CurrentRecords &installed = records.Installed;
  const AxisRecord &z = installed.AxisZ;
  const double zStep = z.StepSize;
  const double plateHeight = records.Plate.PlateHeight;
  const bool chute = records.Position.PositionType == u"TIPEJECT";
  const HeadTypeRecord &head = installed.Head;
  // Without an X axis the tips still go into the chute, but the sweep at the end is left out and
  // no X value is checked.
  const bool clearChute = chute && installed.Device.HasXAxis;
  const AxisRecord &x = installed.AxisX;

  // Every position first: an eject that cannot reach one moves nothing and
  // leaves the tips recorded as they were.
  washmix::Missing missing;
  // At the chute the ejection height does not depend on the Z step size, so a zero there does not
  // stop the eject.
  if (!chute && zStep == 0)
    missing.Add(QStringLiteral("no step size for the Z axis"));
  if (installed.AxisS.StepSize == 0)
    missing.Add(QStringLiteral("no step size for the S axis"));
  if (clearChute && x.StepSize == 0)
    missing.Add(QStringLiteral("no step size for the X axis"));
  const bool toTop = !chute && installed.Tip.Field7 <= 0; // the tips go down to the labware top or below it
  const auto top = conv::StepRound(plateHeight * double(z.SignZ1) / zStep + double(records.ZReference));
  if (toTop && !top)
    missing.Add(QStringLiteral("the labware top"));
  // At the chute Field9 is the Z position as it stands. Elsewhere Field7 is added to the plate
  // height in millimetres: 14.5 + 2 with a sign of -1, a step size of 0.01 and a Z reference of
  // 9000 gives -1650 + 9000 = 7350.
  std::optional<qint32> ejectAt = installed.Tip.Field9;
  if (!chute)
    ejectAt = conv::StepRound((plateHeight + double(installed.Tip.Field7)) * double(z.SignZ1) / zStep +
                              double(records.ZReference));
  if (!ejectAt)
    missing.Add(QStringLiteral("the ejection height"));
  const auto preStroke = SStroke(installed, head.SEjectTravel - 1.2);
  const auto stroke = SStroke(installed, head.SEjectTravel);
  if ((head.SDPreTipEjectEnabled && !preStroke) || !stroke)
    missing.Add(QStringLiteral("the ejection stroke"));
  // Worked out while the tip record still describes the tip being ejected, as that record is read
  // again after the stroke. A park position of 1000, an offset of 30 mm, a step size of 0.05 and a
  // sign of 1 give 1600.
  const auto clear = conv::StepRound(double(x.ParkPosition) +
                                     installed.Tip.TipChuteClearOffset / double(x.StepSize) * double(x.SignX2));
  if (clearChute && !clear)
    missing.Add(QStringLiteral("the chute clearance"));
  if (missing.Any())
    return {washmix::CannotCompute(runList, QStringLiteral("Tip Eject"), missing), false};

  instrument::Lines text;
  text.Append(stagemoves::LockLowerStage(runList, installed, true));
  qint32 target = *ejectAt;
  bool collisionOff = false;
  // Z stops at the labware top first, so the collision switch-off covers only the last stretch to
  // the target. collisionOff remembers that it has to be switched on again before the lift.
  if (toTop) {
    text.Move(QStringLiteral("Z"), *top);
    collisionOff = DeviceFlag(QStringLiteral("ZCollisionStatus"));
    if (collisionOff)
      text.Add(QStringLiteral("OB_Z_COLLISION OFF"));
  }
  text.Move(QStringLiteral("Z"), target);

  // Both the stroke and the return to the S start run at full speed; the saved speed goes back
  // only after the start line.
  text.SetSpeed(QStringLiteral("S"), installed.AxisS.MaxSpeed);
  if (head.SDPreTipEjectEnabled)
    text.Move(QStringLiteral("S"), *preStroke);
  text.Move(QStringLiteral("S"), *stroke);

  // The tip is recorded as gone while the text is being built, so this has to stay behind the
  // early return above. Reading the record again lets the later calls that take installed work
  // from the state after the eject.
  WriteInstalledTip(installed, QStringLiteral("0"));
  installed.Tip = ReadTipRecord(installed, QString(), QString());

  if (!chute) {
    // If the new reference or the travel height cannot be worked out, target keeps the ejection
    // height and the Z move below repeats it.
    const auto reference = GetZReference(installed, records.Position.LowerStage, false, false);
    const auto above = conv::StepRound((plateHeight * double(z.SignZ1) + records.Plate.TravelHeight) / zStep);
    if (reference && above)
      target = *reference + *above;
    if (collisionOff)
      text.Add(QStringLiteral("OB_Z_COLLISION ON"));
    text.Move(QStringLiteral("Z"), target);
  } else {
    text.Move(QStringLiteral("Z"), target);
  }
  text.Append(SStartLine(installed));
  text.SetSpeed(QStringLiteral("S"), state.SavedSSpeed);

  if (clearChute) {
    // Tips left standing in the chute opening are swept off by the slider.
    text.Move(QStringLiteral("Z"), 0);
    // This picks up the reply to the query ExtraQuery adds, so both must use the same text.
    // Without a number in the reply, the speed saved earlier stays.
    if (const auto speed = ReplyNumber(entry, instrument::Status(QStringLiteral("SPEED X"))))
      state.SavedXSpeed = *speed;
    // At the lowest speed X goes from the park position out to the clear position, back and out
    // again, and ends there before its speed is restored.
    text.SetSpeed(QStringLiteral("X"), x.MinSpeed);
    text.Move(QStringLiteral("X"), x.ParkPosition);
    text.MoveTo(QStringLiteral("SLIDER_OPEN"));
    text.Move(QStringLiteral("X"), *clear);
    text.Move(QStringLiteral("X"), x.ParkPosition);
    text.Move(QStringLiteral("X"), *clear);
    text.SetSpeed(QStringLiteral("X"), state.SavedXSpeed);
  }
  return {text};
}

} // namespace

QString SummaryText() { return QStringLiteral("Eject pipette tip"); }

void AddFieldSet(Fields &record) {
  // Register7 is where ValidateFields looks for the stage position, so the two have to agree.
  AddContinueAndRegisterFields(record, runstate::key::Eject, QStringLiteral("VALIDATE:Register7"));
  record.Text = SummaryText();
}

bool ValidateFields(Fields &fields, bool) {
  CurrentRecords records;
  LoadCurrentRecords(records);
  const HeadTypeRecord head = ReadHeadRecord(records, RegisterType(fields, 1), QString());
  const CageTypeRecord cage = ReadCageRecord(records, RegisterType(fields, 3), QString());
  const PositionRecord position = ReadStagePosition(records, RegisterType(fields, 7), QString(), QString());
  const QString crlf = QStringLiteral("\r\n");
  QString fail;
  // Problems are gathered instead of ending the check at the first one. An empty caption stands
  // for having no head.
  if (head.Caption.isEmpty())
    fail += QStringLiteral("No pipette head installed prior to eject either via Collect Pipetting Head or Main "
                           "Sequence commands.") +
            crlf;
  // Only the automatic way on depends on the sensors, so a manual command passes with the switch
  // off.
  if (!sensorswitch::IsOn(sensorswitch::TipsInstalled()) &&
      runstate::FieldIsTrue(&fields, QStringLiteral("optAutomatic")))
    fail += SensorMessage() + crlf;
  if (cage.Kind == u"MICROTITER" && position.PositionType != u"PIPETTE" && position.PositionType != u"TIPWASH")
    fail += QStringLiteral("To reduce cross contamination, a preceding MOVE command to position the tips") + crlf +
            QStringLiteral("above a labware vessel is required before tips can be ejected") + crlf;
  return FinishValidation(fields, fail);
}

QString Execute(CmdFields &runList, const QString &key, EjectState &state, OperatorPrompt &prompt) {
  TipCommandPasses passes;
  // The callbacks refer to this call's parameters, so passes must not outlive it. Step builds its
  // value from state each time it is called and so reflects the step reached by then.
  passes.Step = [&] {
    return OperatorStep{state.EjectStep, state.SavedSSpeed, std::nullopt, QStringLiteral("OPEN"), QStringLiteral("0")};
  };
  passes.Main = [&](const Fields *entry, RunRecords &records) {
    return records.Kind() == ModuleKind::Microtiter ? MicrotiterMain(runList, entry, records, state)
                                                    : SerialDiluteMain(runList, entry, records, state);
  };
  // At the chute the X speed is kept, to put it back after the chute is cleared.
  passes.ExtraQuery = [](const RunRecords &records) {
    return records.Position.PositionType == u"TIPEJECT" && records.Installed.AxisX.Loaded
               ? instrument::Lines().Status(QStringLiteral("SPEED X")).Text()
               : QString();
  };
  return RunPass(runList, key, state.SavedSSpeed, passes, prompt);
}

} // namespace tipeject
