// The syringe tool's test page: collecting and ejecting a tip at a rack,
// taking a serial-dilute head out of its nest slot and putting it back, and
// parking the teach tool in the chosen nest.
//
// Pellion.ini's [HeadType] and [TipType] Installed say what the module
// holds, so they change only once a text ran to its end: after a refused
// line or a Stop the module may hold either.

#include "frmaddin.h"

#include "conversions.h"
#include "dialogs.h"
#include "instrumenttext.h"
#include "recordreaders.h"
#include "tipchange.h"

#include <QComboBox>
#include <QLineEdit>

namespace calibrates {

namespace {

const QString kInstalled = QStringLiteral("Installed");

// The Z collision switch, read afresh each time.
bool CollisionSwitch() { return tipchange::DeviceFlag(QStringLiteral("ZCollisionStatus")); }

} // namespace

QString frmAddIn::ChosenItem(const QComboBox *list) {
  return list->currentIndex() < 0 ? QString() : QString::number(list->currentData().toInt());
}

void frmAddIn::LoadChosenHeadAndTip() {
  const NestTypeRecord nest = records_.Nest;
  LoadCurrentRecords(records_, ChosenItem(cboHeadType_), ChosenItem(cboTipType_));
  records_.Nest = nest;
}

std::optional<Rack> frmAddIn::ChosenRack() {
  Rack rack;
  rack.Position = ReadStagePosition(records_, ChosenItem(cboPosition_), QString(), QString());
  rack.Plate = ReadPlateRecord(records_, ChosenItem(cboTipRack_), QString());
  const std::optional<qint32> zFree = GetZReference(records_, rack.Position.LowerStage, false, true);
  if (!zFree)
    return std::nullopt;
  rack.ZFree = *zFree;
  return rack;
}

TextOutcome frmAddIn::Send(const std::optional<QString> &text) {
  return text ? calibration::SendGuarded(*this, *text) : TextOutcome::Failed;
}

TextOutcome frmAddIn::MoveToRack() {
  SetStatusText(QStringLiteral("Moving to rack"));
  LoadChosenHeadAndTip();
  // The box says where the teach tool stands: the head's reference less the
  // tool's offset, on the blowing-out side, as the page showed it when it
  // opened. Collect and Eject add the offset back, so either start value
  // brings S to the reference.
  const std::optional<qint32> shown = conv::StepRound(static_cast<double>(records_.Head.SStartBase) +
                                                      records_.Head.SDTeachToolOffset * records_.AxisS.SignZ2);
  const std::optional<Rack> rack = ChosenRack();
  const TextOutcome outcome = Send(rack ? RackApproachText(records_, *rack) : std::nullopt);
  if (outcome != TextOutcome::Completed)
    return outcome;
  if (shown)
    txtCurrentCollect_->setText(QString::number(*shown));
  atRack_ = true;
  SetStatusText(QString());
  return outcome;
}

TextOutcome frmAddIn::CollectTip() {
  // Only from where the module was meant to be: a homing or an approach
  // that did not complete ends the collection.
  if (!HomedFirst())
    return TextOutcome::Failed;
  if (!atRack_)
    if (const TextOutcome approach = MoveToRack(); approach != TextOutcome::Completed)
      return approach;
  SetStatusText(QStringLiteral("Collecting tip"));
  LoadChosenHeadAndTip();
  const std::optional<Rack> rack = ChosenRack();
  const double box = conv::LeadingNumber(txtCurrentCollect_->text());
  const TextOutcome outcome = Send(rack ? CollectTipText(records_, *rack, box, CollisionSwitch()) : std::nullopt);
  if (outcome != TextOutcome::Completed)
    return outcome;
  tipchange::WriteInstalledTip(records_, records_.Tip.Key);
  SetStatusText(QString());
  return outcome;
}

TextOutcome frmAddIn::EjectTip() {
  if (!atRack_)
    if (const TextOutcome approach = MoveToRack(); approach != TextOutcome::Completed)
      return approach;
  SetStatusText(QStringLiteral("Ejecting tip"));
  LoadChosenHeadAndTip();
  const std::optional<Rack> rack = ChosenRack();
  const double box = conv::LeadingNumber(txtCurrentCollect_->text());
  const TextOutcome outcome = Send(rack ? EjectTipText(records_, *rack, box) : std::nullopt);
  if (outcome != TextOutcome::Completed)
    return outcome;
  tipchange::WriteInstalledTip(records_, QStringLiteral("0"));
  records_.Tip = ReadTipRecord(records_, QString(), QString());
  SetStatusText(QString());
  return outcome;
}

TextOutcome frmAddIn::EjectPipetteHead() {
  if (!HomedFirst())
    return TextOutcome::Failed;
  SetStatusText(QStringLiteral("Ejecting Pipette head"));
  LoadChosenHeadAndTip();
  const TextOutcome outcome = Send(HeadEjectText(records_, CollisionSwitch()));
  if (outcome != TextOutcome::Completed)
    return outcome;
  records_.Ini.WriteValue(QStringLiteral("HeadType"), kInstalled, DefaultInstrumentFile(), QStringLiteral("0"));
  SetStatusText(QString());
  return outcome;
}

TextOutcome frmAddIn::CollectPipetteHead() {
  if (!prerequisitesShown_)
    ShowPrerequisites();
  homed_ = HomeAll() == TextOutcome::Completed;
  if (!homed_)
    return TextOutcome::Failed;
  SetStatusText(QStringLiteral("Collecting Pipette head"));
  LoadCurrentRecords(records_, ChosenItem(cboHeadType_), ChosenItem(cboTipType_));
  records_.Nest = ReadNestRecord(records_, ChosenItem(cboNestType_), QString(), QString());
  QString sliderReply;
  if (records_.Device.HasXAxis)
    SendMachineCommand(Cmds(), instrument::Status(QStringLiteral("SLIDER")), sliderReply);
  const TextOutcome outcome = Send(HeadCollectText(records_, sliderReply, CollisionSwitch()));
  if (outcome != TextOutcome::Completed)
    return outcome;
  records_.Ini.WriteValue(QStringLiteral("HeadType"), kInstalled, DefaultInstrumentFile(), records_.Head.Key);
  SetStatusText(QString());
  return outcome;
}

TextOutcome frmAddIn::EjectTeachTool() {
  if (MsgBox(EjectTeachToolQuestion(cboNestType_->currentText()), msgbox::OKCancel + msgbox::Exclamation,
             EjectTeachToolTitle()) != msgbox::OK)
    return TextOutcome::Failed;
  LoadCurrentRecords(records_);
  const NestTypeRecord nest = ReadNestRecord(records_, ChosenItem(cboNestType_), QString(), QString());
  // The teach tool's head type; reading it must not change the module records.
  CurrentRecords scratch = records_;
  std::optional<HeadTypeRecord> tool;
  for (int n = 1; n <= 32767 && !tool; ++n) {
    const HeadTypeRecord head = ReadHeadRecord(scratch, QString::number(n), QString());
    if (head.Caption.isEmpty())
      break;
    if (head.Kind == QLatin1String("CALIBRATE") && head.HeadTypeName == QLatin1String("1_CH_SHORT"))
      tool = head;
  }
  if (!tool)
    return TextOutcome::Failed;
  if (!HomedFirst())
    return TextOutcome::Failed;
  // The Z speed stays at the put-down's 1000 afterwards, as the instrument
  // has always been left by this step.
  const TextOutcome outcome = Send(TeachToolEjectText(records_, nest, *tool));
  if (outcome == TextOutcome::Completed)
    records_.Ini.WriteValue(QStringLiteral("HeadType"), kInstalled, DefaultInstrumentFile(), QStringLiteral("0"));
  return outcome;
}

} // namespace calibrates
