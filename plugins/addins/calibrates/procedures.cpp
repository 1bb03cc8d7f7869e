// The syringe tool's procedures: the wizard's button handler, homing, the S
// moves, the move to the calibration location, verifying and saving the S
// reference, and filling the test page.
//
// Every text goes out through SendGuarded, which stops at the first line
// the instrument refuses and passes the rest over after a Stop; only a text
// that ran to its end counts as done.

#include "frmaddin.h"

#include "conversions.h"
#include "dialogs.h"
#include "icmds.h"
#include "imachinecontrol.h"
#include "instrumenttext.h"
#include "listhelpers.h"
#include "positionlist.h"
#include "recordreaders.h"
#include "syringereference.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>

namespace calibrates {

void frmAddIn::cmdButton_Click(int index) {
  SetAbort(false);
  if (index == 16) {
    Stop();
    return;
  }
  // Nothing moves the instrument while a run executes.
  if (MovesInstrument(index, pages_.StageEmpty()) && RefuseDuringRun())
    return;
  if (pages_.Click(index, *this))
    return;
  const ButtonStep step = StepOf(index);
  if (step.Run == Procedure::None)
    return;
  if (step.Run == Procedure::Start)
    MsgBox(InstructionsText(), msgbox::OKOnly, InstructionsTitle());
  EnableButtons(kAllOff);
  switch (step.Run) {
  case Procedure::Start: MoveToCalibrationLocation(); break;
  case Procedure::HomeAll:
    if (HomeAll() == TextOutcome::Completed && step.SetsHomed)
      homed_ = true;
    break;
  case Procedure::Save:
    if (VerifySAxisPosition())
      SaveSAxisPosition();
    else
      MsgBox(InstructionsText(), msgbox::OKOnly, InstructionsTitle());
    break;
  case Procedure::MoveS:
    // A jog leaves something to save, whether or not the axis got there.
    SetChanged();
    MoveSAxis(index);
    break;
  case Procedure::EjectTip: EjectTip(); break;
  case Procedure::CollectTip: CollectTip(); break;
  case Procedure::EjectHead: EjectPipetteHead(); break;
  case Procedure::CollectHead: CollectPipetteHead(); break;
  case Procedure::EjectTeachTool: EjectTeachTool(); break;
  default: break;
  }
  if (step.ClearsAtRack)
    atRack_ = false;
  if (step.After)
    EnableButtons(*step.After);
  if (step.BackToWarning)
    pages_.ShowWarning(*this);
}

void frmAddIn::EnableButtons(const EnableRow &row) {
  for (std::size_t i = 0; i < kEnableOrder.size(); ++i)
    if (QAbstractButton *button = Button(kEnableOrder[i]))
      EnableControl(button, row[i]);
}

void frmAddIn::ShowPrerequisites() {
  // The box has no title of its own.
  MsgBox(PrerequisitesText(cboHeadType_->currentText(), cboTipType_->currentText(), cboPosition_->currentText()),
         msgbox::OKOnly, QString());
  prerequisitesShown_ = true;
}

void frmAddIn::FillTypeLists() {
  LoadCurrentRecords(records_);
  {
    LoadingScope loading(*this);
    if (const std::optional<qint32> position = FirstSerialDiluteTeachPosition(records_))
      txtCurrentCollect_->setText(QString::number(*position));
    FillListFromIni(cboNestType_, QStringLiteral("NestType"));
    cboNestType_->setCurrentIndex(FindListIndex(records_.Nest.Caption, cboNestType_));
    FillListFromIni(cboHeadType_, QStringLiteral("HeadType"), 1, QStringLiteral("SERIALDILUTE"));
    cboHeadType_->setCurrentIndex(FindListIndex(records_.Head.Caption, cboHeadType_));
    ::FillPositionList(cboPosition_, records_, [](const PositionRecord &p) {
      return p.PositionType == QLatin1String("TIPRACK") ? std::optional<int>(0) : std::nullopt;
    });
    cboPosition_->setCurrentIndex(0);
    FillListFromIni(cboTipRack_, QStringLiteral("PlateType"), 1, QStringLiteral("TIPRACK"));
    cboTipRack_->setCurrentIndex(0);
    FillListFromIni(cboTipType_, QStringLiteral("TipType"), 1, QStringLiteral("SERIALDILUTE"));
    cboTipType_->setCurrentIndex(FindListIndex(records_.Tip.Caption, cboTipType_));
    cboCollectStep_->setCurrentIndex(0);
  }
  // A fresh choice: nothing homed, nothing at the rack, nothing told yet.
  ChoiceChanged();
  SetHostChanged(false);
}

TextOutcome frmAddIn::HomeAll() {
  SetStatusText(QStringLiteral("Home all"));
  LoadCurrentRecords(records_);
  SetStatusText(QStringLiteral("Homing all axes"));
  const TextOutcome outcome = calibration::SendGuarded(*this, instrument::Lines().Home(QStringLiteral("ALL")));
  if (outcome == TextOutcome::Completed)
    SetStatusText(QString());
  return outcome;
}

bool frmAddIn::HomedFirst() {
  if (homed_)
    return true;
  homed_ = HomeAll() == TextOutcome::Completed;
  return homed_;
}

TextOutcome frmAddIn::MoveSAxis(int index) {
  SetStatusText(QStringLiteral("Moving S Axis"));
  const std::optional<qint32> target =
      SAxisTarget(records_.AxisS, txtCurrentCollect_->text(), cboCollectStep_->currentText(), index);
  if (!target) {
    SetStatusText(BeyondLimitText());
    return TextOutcome::Failed;
  }
  const TextOutcome outcome = calibration::SendGuarded(*this, instrument::Lines().Move(QStringLiteral("S"), *target));
  // The box says where S stands: a line that did not go through leaves it.
  if (outcome == TextOutcome::Completed) {
    txtCurrentCollect_->setText(QString::number(*target));
    SetStatusText(QString());
  }
  return outcome;
}

TextOutcome frmAddIn::MoveToCalibrationLocation() {
  if (!HomedFirst())
    return TextOutcome::Failed;
  SetStatusText(QStringLiteral("Moving to calibration location"));
  QString sliderReply;
  if (records_.Device.HasXAxis)
    SendMachineCommand(Cmds(), instrument::Status(QStringLiteral("SLIDER")), sliderReply);
  // The head walk reads on a copy: the module records stay as they are.
  CurrentRecords scratch = records_;
  const std::optional<qint32> sTarget = FirstSerialDiluteTeachPosition(scratch);
  const TextOutcome outcome = calibration::SendGuarded(*this, CalibrationLocationText(records_, sliderReply, sTarget));
  if (outcome != TextOutcome::Completed)
    return outcome;
  if (sTarget)
    txtCurrentCollect_->setText(QString::number(*sTarget));
  SetStatusText(QString());
  return outcome;
}

bool frmAddIn::VerifySAxisPosition() {
  SetStatusText(QStringLiteral("Verifying calibrated position"));
  QString reply;
  SendMachineCommand(Cmds(), instrument::Home(QStringLiteral("S")), reply);
  MoveSAxis(0);
  const bool correct = MsgBox(VerifyQuestion(), msgbox::YesNo, ToolTitle()) == msgbox::Yes;
  SetStatusText(QString());
  return correct;
}

void frmAddIn::SaveSAxisPosition() {
  if (MsgBox(SaveQuestion(), msgbox::OKCancel + msgbox::Exclamation, SaveTitle()) != msgbox::OK)
    return;
  SetStatusText(QStringLiteral("Saving values..."));
  // Saved before anything was loaded (the host's own save): the installed
  // records give the S axis.
  if (!records_.AxisS.Loaded)
    LoadCurrentRecords(records_);
  const double taught = conv::LeadingNumber(txtCurrentCollect_->text());
  if (const std::optional<QString> failed = calibration::StoreTaughtSReference(records_, taught)) {
    const QString text = QStringLiteral("The head type ") + *failed + QStringLiteral(" could not be saved.");
    MsgBox(text, msgbox::OKOnly + msgbox::Exclamation, SaveTitle());
    SetStatusText(text);
    return;
  }
  CompleteSave([this, taught] { return SaveText(records_, taught); });
}

// --- The teach-tool pages' steps ---

bool frmAddIn::RetrieveConfiguration() {
  return RetrieveOnSerialDiluteModule([this] { FillTypeLists(); });
}

void frmAddIn::SelectTeachToolHead() { calibration::SelectTeachToolHead(records_); }

void frmAddIn::EjectHeadToStage() {
  calibration::EjectHeadToStage(*this, records_, calibration::FactoryByName(records_),
                                calibration::TeachToolTip::SetNone, QStringLiteral("Ejecting Pipette Head"));
}

} // namespace calibrates
