// The head and tip change: the lists of new heads and tips, the check of
// the installed module, and the steps of a change with the lines they send.
//
// The configuration it uses, by record field (comma field of the entry):
//   device   HasXAxis (1): a slider is fitted
//   cage     CageFlag4 (4): heads and tips may be changed on the module;
//            ClampApproachS (5), ClampReleaseS (7), HeadClampS (8): S positions;
//            ClampSpeedS (9): percentage of the S speed for the clamp moves;
//            ClampZ (10): Z position of the magazine release
//   S axis   MaxSpeed (3): the S speed; SignZ1 (12): factor of the syringe
//            reset position; SignZ2 (13): hundreds of steps that open the head clamp
//   head     Kind (1), SStartVolume (4), Channels (5), VolumeFactor (6),
//            SStartBase (12), HeadTypeName (16), HeadFlag17 (17): with a tip magazine
//   tip      Field1 (1): the head kind; Head96 (12), Head384 (13): heads it fits

#include "conversions.h"
#include "currentrecords.h"
#include "frmaddin.h"
#include "inihelper.h"
#include "instrumenttext.h"
#include "listhelpers.h"
#include "recordreaders.h"
#include "sensorswitches.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace changehead {

namespace {

const QString kMicrotiter = QStringLiteral("MICROTITER");
const QString kCalibrate = QStringLiteral("CALIBRATE");
// Searched for inside the replies to all four status lines: 96_384, SD, MAGAZINE and PIPETTE. The
// search is case-sensitive, and a reply without the word, even an empty one, counts as not closed.
const QString kClosed = QStringLiteral("CLOSED");
constexpr int kLastEntry = 32767;

const QString kReady = QStringLiteral("Click the 'Start' button to begin. You can stop the process at any time by "
                                      "clicking the 'Stop' button.    ");
// The constructor in frmaddin.cpp hands its own copy of this text to WizardFormBase; a change of
// wording has to be made in both.
const QString kAborted =
    QStringLiteral("Head and tip change aborted.\r\n\r\nClick the 'Start' button to restart the process.");
const QString kNotAllowed = QStringLiteral("The current pipetting module type does not allow for heads or tips to be "
                                           "changed via this Add-in module.");
const QString kNoModule = QStringLiteral(
    "The device reports that there is not a pipetting module installed. If this is wrong, check that the pipetting "
    "module cable is securely connected. Click the 'Next' button when you have done this.");
const QString kRemoveMagazine =
    QStringLiteral("Remove the tip magazine. Click the 'Next' button when you have done this.");
const QString kRemoveHead =
    QStringLiteral("Remove the current pipette head. Click the 'Next' button when you have done this.");
// Starts with the full stop because it is appended directly to a sentence that ends in a caption.
const QString kNextClick = QStringLiteral(". Click the 'Next' button when you have done this.");
// What a check still found, said before the request is made again.
const QString kMagazineStillIn = QStringLiteral("A tip magazine is still installed. ");
const QString kHeadStillIn = QStringLiteral("A pipette head is still installed. ");
const QString kNoHead = QStringLiteral("No pipette head was found. ");
const QString kNoMagazine = QStringLiteral("No tip magazine was found. ");

QString Number(qint64 value) { return QString::number(value); }

} // namespace

// Worked in floating point, so that a percentage below 100 is not cut to 0 by integer division: 25
// percent of 1250 is 312.5, which gives 313. If the rounding yields no value the speed is 0.
qint32 SlowSpeed(qint32 percent, qint32 sSpeed) {
  return conv::StepRound(static_cast<double>(percent) / 100.0 * static_cast<double>(sSpeed)).value_or(0);
}

// For example, 3 hundreds and an approach position of 1500 give 1800; a negative count releases on
// the other side of the approach, so -5 and 1200 give 700.
qint32 HeadReleasePosition(qint16 hundreds, qint32 approach) {
  // Whatever the configuration holds, the sum is formed in 32 bits.
  return static_cast<qint32>(static_cast<qint64>(hundreds) * 100 + approach);
}

// The start volume is turned into steps, given the axis factor and then shifted by the base. With
// a volume factor of 10, a start volume of 5, a factor of -1 and a base of 2000 the position is
// 1950. No rounded value gives 0.
qint32 SyringeResetPosition(const HeadTypeRecord &head, qint16 sFactor) {
  return conv::StepRound(head.VolumeFactor * head.SStartVolume * sFactor + head.SStartBase).value_or(0);
}

// The order carries dependencies: the current records select the entry in the head list, that
// entry sets newHead_, and newHead_ decides which tips are listed. newTip_ is emptied before its
// list is filled so that the first fitting tip is taken.
void frmAddIn::LoadDefaults() {
  {
    LoadingScope loading(*this);
    LoadCurrentRecords(records_);
    txtCurrentHeadType_->setText(records_.Head.Caption);
    FillNewHeadList();
    newHead_ = ReadHeadRecord(records_, cboHeadType_->currentData().toString(), QString());
    txtCurrentTipType_->setText(records_.Tip.Caption);
    newTip_ = TipTypeRecord{};
    FillNewTipList();
    newTip_ = ReadTipRecord(records_, cboTipType_->currentData().toString(), QString());
    ResetWizard(kReady);
    // Comes last, because filling the tip list ticks and enables controls and the reset sets the
    // ready text; a refusal has to override both.
    CheckModuleType();
  }
  // Opening the page while a run moves the instrument: say so at once.
  RefuseDuringRun();
}

// Entries are numbered from 1 without gaps: the first one lacking a caption ends the list, so with
// entries 1, 2 and 4 the fourth is not reached. Each item carries its entry number as data, which
// is what the record is read by later.
void frmAddIn::FillNewHeadList() {
  cboHeadType_->clear();
  for (int n = 1; n <= kLastEntry; ++n) {
    const HeadTypeRecord head = ReadHeadRecord(records_, Number(n), QString());
    if (head.Caption.isEmpty())
      break;
    // Calibration entries are offered only when their head type name is "NONE"; other kinds are
    // passed over without ending the loop.
    if (head.Kind == kMicrotiter || (head.Kind == kCalibrate && head.HeadTypeName == u"NONE"))
      cboHeadType_->addItem(head.Caption, Number(n));
  }
  // The installed head is preselected by caption; an empty list gets no selection.
  cboHeadType_->setCurrentIndex(cboHeadType_->count() > 0 ? FindListIndex(records_.Head.Caption, cboHeadType_) : -1);
}

// Needs newHead_ to be set and, to start from the first fitting tip, newTip_ to be empty. The
// numbering rule is that of the head list.
void frmAddIn::FillNewTipList() {
  cboTipType_->clear();
  for (int n = 1; n <= kLastEntry; ++n) {
    const TipTypeRecord tip = ReadTipRecord(records_, Number(n), QString());
    if (tip.Caption.isEmpty())
      break;
    // A tip must be of the head's kind and be marked for its channel count. For a 384 channel head
    // a tip with only Head96 set is left out, and a head with any count other than 96 or 384 gets
    // no tips at all.
    const bool fits = tip.Field1 == newHead_.Kind &&
                      ((newHead_.Channels == 96 && tip.Head96) || (newHead_.Channels == 384 && tip.Head384));
    if (!fits)
      continue;
    cboTipType_->addItem(tip.Caption, Number(n));
    if (newTip_.Caption.isEmpty())
      newTip_ = tip;
  }
  if (cboTipType_->count() == 0) {
    chkChangeTips_->setChecked(false);
    // Called directly because setChecked signals nothing when the box already has that state, and
    // the row would then keep its old look.
    ChangeTipsClicked();
    return;
  }
  cboTipType_->setCurrentIndex(FindListIndex(newTip_.Caption, cboTipType_));
  chkChangeTips_->setChecked(true);
  ChangeTipsClicked();
}

// Depends on the configured cage record only; the instrument itself is asked in step 1.
void frmAddIn::CheckModuleType() {
  if (records_.Cage.CageFlag4)
    return;
  ShowMessage(kNotAllowed);
  for (QWidget *control : std::initializer_list<QWidget *>{chkChangeHead_, chkChangeTips_, lblHeadType_, lblTipType_,
                                                           cboHeadType_, cboTipType_, StartButton(), StopButton()})
    EnableControl(control, false);
  chkChangeHead_->setChecked(false);
  chkChangeTips_->setChecked(false);
}

QString frmAddIn::SpeedLine() const {
  return instrument::SetSpeed(QStringLiteral("S"), Number(records_.AxisS.MaxSpeed));
}

// The clamp is approached at full S speed and only the last stretch, from ClampApproachS to
// ClampReleaseS, is driven at the reduced speed. S is left at that reduced speed, so later
// full-speed moves need SpeedLine first. Results of the earlier lines are not looked at.
bool frmAddIn::ReleaseMagazine(bool withZ) {
  const CageTypeRecord &cage = records_.Cage;
  if (withZ)
    SendLine(instrument::Move(QStringLiteral("Z"), Number(cage.ClampZ)));
  SendLine(SpeedLine());
  SendLine(instrument::Move(QStringLiteral("S"), Number(cage.ClampApproachS)));
  SendLine(instrument::SetSpeed(QStringLiteral("S"), Number(SlowSpeed(cage.ClampSpeedS, records_.AxisS.MaxSpeed))));
  return SendLine(instrument::Move(QStringLiteral("S"), Number(cage.ClampReleaseS)));
}

// Runs one click. A step returning a step number is followed at once by that step, with the link
// still open; otherwise the click ends and the next one runs whatever WizardStep() then holds. A
// step that does not advance is therefore repeated. For a new head without a tip magazine, one
// click can run step 5, go on to step 7 and finish.
void frmAddIn::RunWizardStep() {
  StartButton()->setEnabled(false);
  // Read anew for every step, since the steps decide by these switches whether a status reply can
  // hold the operator back.
  tipSensor_ = sensorswitch::IsOn(sensorswitch::TipsInstalled());
  headSensor_ = sensorswitch::IsOn(sensorswitch::HeadInstalled());
  if (WizardStep() == 1) {
    // A new change starts on a fresh link.
    SetAbort(false);
    SetPortOpen(false);
    SetPortOpen(true);
  }
  RestoreMessageColour();
  Outcome outcome;
  switch (WizardStep()) {
  case 1: outcome = Step1(); break;
  case 2: outcome = Step2(); break;
  case 3: outcome = Step3(); break;
  case 4: outcome = Step4(); break;
  case 5: outcome = Step5(); break;
  case 6: outcome = Step6(); break;
  case 7: outcome = Step7(); break;
  default: break;
  }
  if (outcome.goOn > 0) {
    // Stored before the recursive call, which picks its step from WizardStep().
    setWizardStep(static_cast<qint16>(outcome.goOn));
    RunWizardStep();
    return;
  }
  // The link is closed between clicks.
  SetPortOpen(false);
  if (!Abort()) {
    StartButton()->setEnabled(true);
    // There is no step 8 to run: step 7 sets it as the mark of completion, and the same click
    // reports the result.
    if (WizardStep() == 8) {
      // What is installed now: a part left unchanged keeps its own name.
      ResetWizard(QStringLiteral("Change complete: ") + records_.Head.Caption + QStringLiteral(" / ") +
                  records_.Tip.Caption);
      SetStatusText(QString());
    }
  } else if (!outcome.redEnd) {
    ResetWizard(kAborted);
  }
}

frmAddIn::Outcome frmAddIn::Step1() {
  // Leftovers of an earlier, aborted change would otherwise colour the first request of this one.
  found_.clear();
  magazineAsked_ = false;
  StartButton()->setText(QStringLiteral("Next"));
  ShowMessage(QStringLiteral("Homing all axes."));
  if (!ConnectToDevice())
    return {};
  SendLine(QStringLiteral("RESUME"));
  SendLine(SpeedLine());
  if (!SendLine(instrument::Home(QStringLiteral("ALL"))))
    return {};
  if (records_.Device.HasXAxis)
    SendLine(instrument::MoveTo(QStringLiteral("SLIDER_OPEN")));
  // The result of the slider move is not used, so an abort during it is caught here, before the
  // next message is shown.
  if (Abort())
    return {};
  ShowMessage(QStringLiteral("Checking pipetting module type."));
  QString microtiter, serialDilute;
  if (!SendLine(instrument::Status(QStringLiteral("96_384")), microtiter))
    return {};
  if (!SendLine(instrument::Status(QStringLiteral("SD")), serialDilute))
    return {};
  // The red text has to stay although the change is aborted; redEnd keeps RunWizardStep from
  // replacing it with kAborted.
  if (serialDilute.contains(kClosed)) {
    ShowMessage(kNotAllowed, true);
    SetAbort(true);
    return {0, true};
  }
  // No abort here: the step stays 1 and Start is enabled again, so the next click homes and asks
  // once more after the cable is checked.
  if (!microtiter.contains(kClosed)) {
    ShowMessage(kNoModule, true);
    return {0, true};
  }
  const HeadTypeRecord &installed = records_.Head;
  // A head that takes no tip magazine has none to remove, so the wizard goes straight to the head.
  // Calibration heads are checked in any case.
  if (installed.Kind != kCalibrate && !installed.HeadFlag17)
    return {3};
  ShowMessage(QStringLiteral("Checking tip magazine status"));
  QString magazine;
  if (!SendLine(instrument::Status(QStringLiteral("MAGAZINE")), magazine))
    return {};
  // Without the tip sensor the reply proves nothing, so the clamp is released and the operator
  // asked even when the magazine reads as absent.
  if (tipSensor_ && !magazine.contains(kClosed))
    return {3};
  ShowMessage(QStringLiteral("Releasing tip magazine clamp"));
  if (ReleaseMagazine(true)) {
    setWizardStep(2);
    ShowMessage(kRemoveMagazine);
  }
  return {};
}

// A click may begin here with the link closed, hence the connection and "RESUME" before the
// question. An empty reply is still a reply; only nullopt tells the caller to end.
std::optional<QString> frmAddIn::CheckSensor(const QString &message, const QString &statusLine) {
  ShowMessage(message);
  StartButton()->setEnabled(false);
  if (!ConnectToDevice())
    return std::nullopt;
  SendLine(QStringLiteral("RESUME"));
  QString reply;
  if (!SendLine(statusLine, reply))
    return std::nullopt;
  return reply;
}

// Reached after step 1 has released the clamp and asked for the magazine. While the sensor still
// sees it, the step stays 2 and each click releases and asks again, without the Z move, which step
// 1 has made.
frmAddIn::Outcome frmAddIn::Step2() {
  const auto magazine =
      CheckSensor(QStringLiteral("Checking tip magazine status."), instrument::Status(QStringLiteral("MAGAZINE")));
  if (!magazine)
    return {};
  if (magazine->contains(kClosed) && tipSensor_) {
    ShowMessage(QStringLiteral("Releasing tip magazine clamp."));
    if (ReleaseMagazine(false)) {
      StartButton()->setText(QStringLiteral("Next"));
      ShowMessage(kMagazineStillIn + kRemoveMagazine, true);
    }
    return {};
  }
  return {chkChangeHead_->isChecked() ? 3 : 6};
}

// Z goes to 0 before S opens the clamp, first to the approach position and then the configured
// hundreds of steps beyond it. Also entered from step 4 when the head is still in; found_ then
// makes the request red and is cleared so that it is said once.
frmAddIn::Outcome frmAddIn::Step3() {
  ShowMessage(QStringLiteral("Releasing pipette head clamp."));
  StartButton()->setEnabled(false);
  if (!ConnectToDevice())
    return {};
  const CageTypeRecord &cage = records_.Cage;
  SendLine(QStringLiteral("RESUME"));
  SendLine(instrument::Move(QStringLiteral("Z"), 0));
  SendLine(SpeedLine());
  if (!SendLine(instrument::Move(QStringLiteral("S"), Number(cage.ClampApproachS))))
    return {};
  SendLine(
      instrument::Move(QStringLiteral("S"), Number(HeadReleasePosition(records_.AxisS.SignZ2, cage.ClampApproachS))));
  ShowMessage(found_ + kRemoveHead, !found_.isEmpty());
  found_.clear();
  setWizardStep(4);
  return {};
}

// A head still sensed sends the same click back to step 3, which opens the clamp again. Once it is
// gone, S returns to 0 before the new head is asked for. Without the head sensor the operator's
// click is taken as done.
frmAddIn::Outcome frmAddIn::Step4() {
  const auto pipette =
      CheckSensor(QStringLiteral("Checking pipette head status."), instrument::Status(QStringLiteral("PIPETTE")));
  if (!pipette)
    return {};
  if (pipette->contains(kClosed) && headSensor_) {
    found_ = kHeadStillIn;
    return {3};
  }
  if (!SendLine(instrument::Move(QStringLiteral("S"), 0)))
    return {};
  ShowMessage(found_ + (newHead_.Kind == kCalibrate
                            ? QStringLiteral("Insert any 96 or 384 channel pipette head") + kNextClick
                            : QStringLiteral("Insert a ") + newHead_.Caption + QStringLiteral(" head") + kNextClick),
              !found_.isEmpty());
  found_.clear();
  setWizardStep(5);
  return {};
}

frmAddIn::Outcome frmAddIn::Step5() {
  const auto pipette = CheckSensor(QStringLiteral("Clamping head."), instrument::Status(QStringLiteral("PIPETTE")));
  if (!pipette)
    return {};
  // Step 4 runs in the same click, finds no head either, and repeats its request in red with this
  // text in front.
  if (headSensor_ && !pipette->contains(kClosed)) {
    found_ = kNoHead;
    return {4};
  }
  const CageTypeRecord &cage = records_.Cage;
  if (!SendLine(instrument::Move(QStringLiteral("S"), Number(cage.HeadClampS))))
    return {};
  // Calibration accepts any 96 or 384 channel head, so the name on a tag could not be compared
  // with the chosen entry.
  if (newHead_.Kind != kCalibrate && sensorswitch::IsOn(sensorswitch::RFID())) {
    // Opening the link again makes the driver read the head's tag and
    // record the head it names as the installed one.
    SetPortOpen(false);
    ConnectToDevice();
    const HeadTypeRecord tagged = ReadHeadRecord(records_, QString(), QString());
    // A tag without a known head is let through. On a different head the clamp is opened again and
    // the next click starts from step 3, the removal.
    if (!tagged.Caption.isEmpty() && tagged.Caption != newHead_.Caption) {
      SendLine(SpeedLine());
      SendLine(instrument::Move(QStringLiteral("S"),
                                Number(HeadReleasePosition(records_.AxisS.SignZ2, cage.ClampApproachS))));
      ShowMessage(QStringLiteral("You have not installed a ") + newHead_.Caption +
                      QStringLiteral(" head. Please click the 'Next' button to continue."),
                  true);
      setWizardStep(3);
      return {};
    }
  }
  return {newHead_.HeadFlag17 ? 6 : 7};
}

// With the sensor fitted the step stays 6 after asking, so the next click checks again: a magazine
// in place leads to step 7, a missing one to the same request in red.
frmAddIn::Outcome frmAddIn::Step6() {
  if (newHead_.Kind != kCalibrate && !chkChangeTips_->isChecked())
    return {7};
  const auto magazine =
      CheckSensor(QStringLiteral("Checking tip magazine status."), instrument::Status(QStringLiteral("MAGAZINE")));
  if (!magazine)
    return {};
  if (magazine->contains(kClosed) && tipSensor_)
    return {7};
  // Asked for before and still not there: said first.
  const QString found = magazineAsked_ && tipSensor_ ? kNoMagazine : QString();
  ShowMessage(QStringLiteral("Releasing tip magazine clamp."));
  if (ReleaseMagazine(true)) {
    ShowMessage(found + (newHead_.Kind == kCalibrate ? QStringLiteral("Insert the ") + newHead_.Caption + kNextClick
                                                     : QStringLiteral("Insert a ") + newTip_.Caption +
                                                           QStringLiteral(" tip magazine") + kNextClick),
                !found.isEmpty());
    magazineAsked_ = true;
  }
  // Without the sensor the magazine put in cannot be checked.
  if (!tipSensor_)
    setWizardStep(7);
  return {};
}

// The choice is recorded before the link is opened and the axes are homed. If homing fails without
// an abort the step stays 7, and the next click writes the same keys again and retries.
frmAddIn::Outcome frmAddIn::Step7() {
  magazineAsked_ = false;
  ShowMessage(QStringLiteral("Resetting the pipette."));
  StartButton()->setEnabled(false);
  // Only what the operator chose to change is recorded as changed.
  const IniHelper ini;
  const QString file = DefaultInstrumentFile();
  if (chkChangeHead_->isChecked()) {
    records_.Head = newHead_;
    ini.WriteValue(QStringLiteral("HeadType"), QStringLiteral("Installed"), file, newHead_.Key);
    txtCurrentHeadType_->setText(newHead_.Caption);
  }
  if (chkChangeTips_->isChecked()) {
    records_.Tip = newTip_;
    ini.WriteValue(QStringLiteral("TipType"), QStringLiteral("Installed"), file, newTip_.Key);
    txtCurrentTipType_->setText(newTip_.Caption);
  }
  if (!ConnectToDevice())
    return {};
  ShowMessage(QStringLiteral("Home all axes."));
  SendLine(QStringLiteral("RESUME"));
  SendLine(SpeedLine());
  if (!SendLine(instrument::Home(QStringLiteral("ALL"))))
    return {};
  // Sent after homing, which would otherwise move S away from the reset position again.
  SendLine(instrument::Move(QStringLiteral("S"), Number(SyringeResetPosition(newHead_, records_.AxisS.SignZ1))));
  setWizardStep(8);
  return {};
}

} // namespace changehead
