#include "tipeject.h"

#include "cmdfields.h"
#include "conversions.h"
#include "fields.h"
#include "frmprompt.h"
#include "instrumenttext.h"
#include "recordreaders.h"
#include "runstate.h"
#include "stagemoves.h"
#include "tipchange.h"

#include <optional>

namespace tipeject {

using namespace tipchange;

namespace {

QString MicrotiterMain(const CmdFields &runList, const Fields *entry, const RunRecords &records, EjectState &state) {
  const CurrentRecords &installed = records.Installed;
  instrument::Lines text;
  text.Append(TipChangeStroke(installed));
  text.Move(QStringLiteral("Z"), 0);
  text.Append(stagemoves::LockLowerStage(runList, installed, false));
  text.Append(stagemoves::LatchSlider(entry, installed, true));
  text.Move(QStringLiteral("Z"), installed.Cage.ClampZ);
  state.EjectStep = 1;
  return text;
}

// A millimetre value on the S axis as a position from the head's origin.
std::optional<qint32> SStroke(const CurrentRecords &installed, double millimetres) {
  const AxisRecord &s = installed.AxisS;
  return conv::StepRound(millimetres / double(s.StepSize) * double(s.SignZ2) + double(installed.Head.SStartBase));
}

QString SerialDiluteMain(const CmdFields &runList, const Fields *entry, RunRecords &records, EjectState &state) {
  CurrentRecords &installed = records.Installed;
  const AxisRecord &z = installed.AxisZ;
  const double zStep = z.StepSize;
  const double plateHeight = records.Plate.PlateHeight;
  const bool chute = records.Position.PositionType == u"TIPEJECT";
  instrument::Lines text;
  text.Append(stagemoves::LockLowerStage(runList, installed, true));

  qint32 target = 0;
  bool collisionOff = false;
  if (chute) {
    target = installed.Tip.Field9;
    text.Move(QStringLiteral("Z"), target);
  } else {
    if (installed.Tip.Field7 <= 0) {
      // The tips go down to the labware top or below it.
      const qint32 top =
          conv::StepRound(plateHeight * double(z.SignZ1) / zStep + double(records.ZReference)).value_or(0);
      text.Move(QStringLiteral("Z"), top);
      collisionOff = DeviceFlag(QStringLiteral("ZCollisionStatus"));
      if (collisionOff)
        text.Add(QStringLiteral("OB_Z_COLLISION OFF"));
    }
    if (const auto at = conv::StepRound((plateHeight + double(installed.Tip.Field7)) * double(z.SignZ1) / zStep +
                                        double(records.ZReference)))
      target = *at;
    text.Move(QStringLiteral("Z"), target);
  }

  const HeadTypeRecord &head = installed.Head;
  text.SetSpeed(QStringLiteral("S"), installed.AxisS.MaxSpeed);
  if (head.SDPreTipEjectEnabled)
    text.Move(QStringLiteral("S"), SStroke(installed, head.SEjectTravel - 1.2).value_or(0));
  text.Move(QStringLiteral("S"), SStroke(installed, head.SEjectTravel).value_or(0));

  WriteInstalledTip(installed, QStringLiteral("0"));
  installed.Tip = ReadTipRecord(installed, QString(), QString());

  if (!chute) {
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

  if (chute && installed.Device.HasXAxis) {
    // Tips left standing in the chute opening are swept off by the slider.
    const AxisRecord &x = installed.AxisX;
    text.Move(QStringLiteral("Z"), 0);
    if (const auto speed = ReplyNumber(entry, QStringLiteral("STATUS SPEED X")))
      state.SavedXSpeed = *speed;
    text.SetSpeed(QStringLiteral("X"), x.MinSpeed);
    text.Move(QStringLiteral("X"), x.ParkPosition);
    text.MoveTo(QStringLiteral("SLIDER_OPEN"));
    const qint32 clear = conv::StepRound(double(x.ParkPosition) +
                                         installed.Tip.TipChuteClearOffset / double(x.StepSize) * double(x.SignX2))
                             .value_or(0);
    text.Move(QStringLiteral("X"), clear);
    text.Move(QStringLiteral("X"), x.ParkPosition);
    text.Move(QStringLiteral("X"), clear);
    text.SetSpeed(QStringLiteral("X"), state.SavedXSpeed);
  }
  return text;
}

} // namespace

QString SummaryText() { return QStringLiteral("Eject pipette tip"); }

void AddFieldSet(Fields &record) {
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
  if (head.Caption.isEmpty())
    fail += QStringLiteral("No pipette head installed prior to eject either via Collect Pipetting Head or Main "
                           "Sequence commands.") +
            crlf;
  if (!DeviceFlag(QStringLiteral("SensorEnableTipsInstalled")) &&
      runstate::FieldIsTrue(&fields, QStringLiteral("optAutomatic")))
    fail += SensorMessage() + crlf;
  if (cage.Kind == u"MICROTITER" && position.PositionType != u"PIPETTE" && position.PositionType != u"TIPWASH")
    fail += QStringLiteral("To reduce cross contamination, a preceding MOVE command to position the tips") + crlf +
            QStringLiteral("above a labware vessel is required before tips can be ejected") + crlf;
  return FinishValidation(fields, fail);
}

QString Execute(CmdFields &runList, const QString &key, EjectState &state, OperatorPrompt &prompt) {
  TipCommandPasses passes;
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
