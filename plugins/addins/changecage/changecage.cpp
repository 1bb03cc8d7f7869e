// The pipetting module change: the check of the preconditions behind
// Continue and the steps of an exchange with the lines they send.
//
// The configuration it uses:
//   device   HasXAxis (field 1): a slider is fitted, opened before the
//            exchange and closed after it
//   cage     Kind (field 1): "MICROTITER" or "SERIALDILUTE";
//            CageReleaseBarHeight, CageReleaseHeight ([CageType] keys): the
//            Z positions for the release bar and for releasing the clamp
// Every line goes out once the motion system has answered (WaitForMotion),
// and every step begins with the door and cover check.

#include "currentrecords.h"
#include "dialogs.h"
#include "doorcover.h"
#include "frmaddin.h"
#include "inihelper.h"
#include "instrumenttext.h"
#include "recordreaders.h"
#include "sensorswitches.h"
#include "waiting.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

namespace changecage {

namespace {

// Compared exactly with the kind field of the CageType entries and of the loaded module, so
// spelling and letter case must match the file.
const QString kMicrotiter = QStringLiteral("MICROTITER");
const QString kSerialDilute = QStringLiteral("SERIALDILUTE");
// A status reply that contains this word counts as a closed contact, which means a part is fitted
// or a cable is connected.
const QString kClosed = QStringLiteral("CLOSED");
const QString kCrLf = QStringLiteral("\r\n");
// Upper bound for the walk over the CageType items, which ends earlier at the first empty one.
constexpr int kLastEntry = 32767;

const QString kReady = QStringLiteral("Click the 'Start' button to begin the Pipettng Module change process. You can "
                                      "stop the process at any time by clicking the 'Stop' button.    ");
const QString kHoming = QStringLiteral("Homing all axes");
const QString kUnplug96 =
    QStringLiteral("Disconnect the pipetting module cable which can be found at the BACK RIGHT of the currently "
                   "installed module. Click the 'Next' button when you have done this.");
const QString kUnplugSD =
    QStringLiteral("Disconnect the pipetting module cable which can be found at the BACK LEFT of the currently "
                   "installed module. Click the 'Next' button when you have done this.");
const QString kVerifyUnplug = QStringLiteral("Verifying cable has been disconnected");
const QString kOpenSlider = QStringLiteral("Opening slider");
const QString kDown = QStringLiteral("Moving pipetting module down.");
const QString kBarDown = QStringLiteral("You MUST now move the pipetting module release bar DOWN. Click the 'Next' "
                                        "button to when you have done this.");
const QString kVerifyBarDown = QStringLiteral("Verifying that the pipetting module release bar has been moved DOWN.");
const QString kRelease = QStringLiteral("Moving the pipetting module up to release the clamp.");
const QString kSwap = QStringLiteral("Remove the current pipetting module and replace it with another one. Click the "
                                     "'Next' button when you have done this.");
const QString kEngage = QStringLiteral("Moving pipetting module down to engage the clamp.");
const QString kBarUp = QStringLiteral("You MUST now move the pipetting module release bar UP. Click the 'Next' button "
                                      "to when you have done this.");
const QString kVerifyBarUp = QStringLiteral("Verifying that the pipetting module release bar has been moved UP.");
const QString kClamp = QStringLiteral("Moving the pipetting module up to engage the clamp.");
const QString kCloseSlider = QStringLiteral("Closing slider.");
const QString kVerifyPlug = QStringLiteral("Verifying cable has been connected");
const QString kHomeAll = QStringLiteral("Home all axes.");
const QString kPlugEnd = QStringLiteral(". Click the 'Next' button when you have done this.");
const QString kRight = QStringLiteral("BACK RIGHT (96/384 pipetting module)");
// What a check still found, said before the request is made again.
const QString kStillConnected = QStringLiteral("The pipetting module cable is still connected. ");
const QString kStillUp = QStringLiteral("The release bar is still UP. ");
const QString kStillDown = QStringLiteral("The release bar is still DOWN. ");
const QString kNoCable = QStringLiteral("No pipetting module cable is connected. ");
const QString kLeft = QStringLiteral("BACK LEFT (1/8/12 channel pipetting module)");

// The module name in Step1 is compared as a whole, and a line end left in the reply would make
// that comparison fail.
QString WithoutLineEnds(QString text) { return text.remove(kCrLf); }

QString ZMove(qint32 position) { return instrument::Move(QStringLiteral("Z"), position); }

} // namespace

QString PlugMessage(bool excluded) {
  return QStringLiteral("Connect the pipetting module cable which can be found at the ") + kRight +
         (excluded ? QString() : QStringLiteral(" or ") + kLeft) + QStringLiteral(" of the module") + kPlugEnd;
}

QString PlugAgainMessage(bool excluded) {
  return QStringLiteral("Connect the pipetting module cable which can be found at the ") + kLeft +
         (excluded ? QString() : QStringLiteral(" or ") + kRight) +
         QStringLiteral(" of the currently installed module") + kPlugEnd;
}

// An empty text means that nothing has to be removed, and the caller tests for just that. With
// both flags set the message has four lines: the request, the head, the magazine joined with
// "and", and the closing words.
QString RefusalText(bool head, bool magazine) {
  if (!head && !magazine)
    return {};
  QString text = QStringLiteral("Please use the Change Pipette Head and Tips Add-In ") + kCrLf;
  if (head)
    text += QStringLiteral("to remove the pipette head") + kCrLf;
  if (magazine)
    text += (head ? QStringLiteral(" and") : QStringLiteral("to remove")) + QStringLiteral(" the Fenrix tip magazine") +
            kCrLf;
  return text + QStringLiteral("before you continue");
}

void frmAddIn::LoadDefaults() {
  {
    LoadingScope loading(*this);
    LoadCurrentRecords(records_);
    txtCurrentType_->setText(records_.Cage.Caption);
    ResetWizard(kReady);
  }
  // Opening the page while a run moves the instrument: say so at once.
  RefuseDuringRun();
}

// Returns true only when the instrument answered and nothing has to be removed first. The kind of
// module decides the test: clamp and magazine status for MICROTITER, the RFID tag of the head for
// SERIALDILUTE. A test whose sensor switch is off is left out.
bool frmAddIn::CheckChangePreconditions() {
  SetStatusText(QStringLiteral("Retrieving configuration settings from Pellion"));
  // A fresh link: the driver records the module, head and tips it finds.
  SetAbort(false);
  SetPortOpen(false);
  SetPortOpen(true);
  QString reply;
  // An instrument that does not answer ends the check; the status panel
  // says why nothing happens (the driver has told the rest).
  const auto silent = [this] {
    ReportConnectionError(false);
    return false;
  };
  if (!WaitForMotion(instrument::Revision(), reply))
    return silent();
  // Loaded only after the revision reply, because the driver records what it finds once the
  // instrument answers, and the tests below must see the module that is fitted now.
  LoadCurrentRecords(records_);
  txtCurrentType_->setText(records_.Cage.Caption);

  QString refusal;
  if (records_.Cage.Kind == kMicrotiter) {
    bool head = false;
    bool magazine = false;
    if (sensorswitch::IsOn(sensorswitch::HeadInstalled())) {
      if (!WaitForMotion(instrument::Status(QStringLiteral("PIPETTE")), reply))
        return silent();
      head = reply.contains(kClosed);
    }
    if (sensorswitch::IsOn(sensorswitch::TipsInstalled())) {
      if (!WaitForMotion(instrument::Status(QStringLiteral("MAGAZINE")), reply))
        return silent();
      magazine = reply.contains(kClosed);
    }
    refusal = RefusalText(head, magazine);
  } else if (records_.Cage.Kind == kSerialDilute && sensorswitch::IsOn(sensorswitch::RFID())) {
    if (!WaitForMotion(instrument::Rfid(QStringLiteral("READ_PERSISTENT")), reply))
      return silent();
    QString tag = WithoutLineEnds(reply);
    if (!tag.contains(QStringLiteral("SYNTAX_ERROR"))) {
      // Only the part behind the first equals sign is the tag, so "TAG=123" gives "123"; a reply
      // without the sign is taken whole.
      const qsizetype equals = tag.indexOf(u'=');
      if (equals >= 0)
        tag = tag.mid(equals + 1);
    } else {
      // The firmware did not take the first read: once more, and the model
      // is the third of the record's five fields.
      if (!WaitForMotion(instrument::Rfid(QStringLiteral("READ_PERSISTENT")), reply))
        return silent();
      // A reply "a,b,c,d,e" gives "c". Any other number of fields gives an empty tag, which the
      // test below takes as no head.
      const QStringList fields = WithoutLineEnds(reply).split(u',');
      tag = fields.size() == 5 ? fields.at(2) : QString();
    }
    // A tag text with FAILURE in it, in upper or lower case, counts as no head; other text means
    // that a head is still fitted.
    if (!tag.isEmpty() && !tag.toUpper().contains(QStringLiteral("FAILURE")))
      refusal = QStringLiteral("Please remove the pipette head before you continue");
  }
  if (!refusal.isEmpty())
    MsgBox(refusal, msgbox::OKOnly + msgbox::Exclamation, QStringLiteral("Unable to continue"));
  // An unanswered query returns before this line, so the connection message is not wiped from the
  // status panel.
  SetStatusText(QString());
  return refusal.isEmpty();
}

// Asks again until both are closed, the operator cancels or a query fails. A cancel sets the abort
// flag, which ends this loop and is also how the wizard steps learn of it, since RunWizardStep
// does not use the return value.
bool frmAddIn::DoorAndCoverClosed() {
  while (!Abort()) {
    QString door;
    QString shield;
    if (!WaitForMotion(doorcover::DoorQuery(), door) || !WaitForMotion(doorcover::CoverQuery(), shield))
      return false;
    const QString problem = doorcover::Problem(doorcover::DoorOpen(door), doorcover::CoverOpen(shield));
    if (problem.isEmpty())
      return true;
    const QString prompt = problem + kCrLf + kCrLf +
                           QStringLiteral("PLEASE ENSURE THAT THE DOOR AND SAFETY COVER ARE CLOSED.") + kCrLf + kCrLf +
                           QStringLiteral("Click [OK] to continue, click [Cancel] to abort.");
    if (ShowMessageDialogue(prompt, msgbox::OKCancel + msgbox::Critical, QStringLiteral("Pellion Error")) ==
        msgbox::Cancel)
      SetAbort(true);
    // Lets waiting events run between two rounds, so that a click on Stop can get through.
    waiting::Yield();
  }
  return false;
}

// Runs the current step and decides what follows. A step returns a positive number to go on at
// once with that step, or 0 to end here, either because it was aborted or because the operator has
// to act first. A step that succeeds sets the next step number itself, and one that has to ask
// again leaves it alone, so the next click repeats the same check.
void frmAddIn::RunWizardStep() {
  // The abort flag is cleared here for the first step only; during later steps a stop stays set,
  // so that the test further down can reset the wizard.
  if (WizardStep() == 1) {
    SetAbort(false);
    SetPortOpen(true);
  }
  DoorAndCoverClosed();
  RestoreMessageColour();
  StartButton()->setText(QStringLiteral("Next"));
  int goOn = 0;
  switch (WizardStep()) {
  case 1: goOn = Step1(); break;
  case 2: goOn = Step2(); break;
  case 3: goOn = Step3(); break;
  case 4: goOn = Step4(); break;
  case 5: goOn = Step5(); break;
  case 6: goOn = Step6(); break;
  default: break;
  }
  // Step1 returns 2 when no module is fitted, so the cable check follows without a click. The
  // nested call makes the door and cover check again for the new step.
  if (goOn > 0) {
    setWizardStep(static_cast<qint16>(goOn));
    RunWizardStep();
    return;
  }
  if (Abort()) {
    ResetWizard(AbortedMessage());
    return;
  }
  // The steps disable the button while the instrument works; it is released here, once the step
  // has ended without an abort.
  StartButton()->setEnabled(true);
  StartButton()->repaint();
  // There is no seventh step to run: Step6 sets this number to mark the change as complete.
  if (WizardStep() == 7)
    ResetWizard(QStringLiteral("Pipettor Module change complete, new module is '") + records_.Cage.Caption +
                QStringLiteral("'"));
}

int frmAddIn::Step1() {
  if (Abort())
    return 0;
  ShowMessage(kHoming);
  StartButton()->setEnabled(false);
  QString reply;
  if (!WaitForMotion(instrument::Home(QStringLiteral("ALL")), reply))
    return 0;
  if (!WaitForMotion(instrument::MechStatus(), reply))
    return 0;
  // With line ends removed and letters raised, a reply of "sd" and a line end matches "SD".
  const QString module = WithoutLineEnds(reply).toUpper();
  if (module == u"96/384") {
    ShowMessage(kUnplug96);
  } else if (module == u"SD") {
    // This move goes out before the request is shown, because the operator reaches for the cable
    // as soon as the message appears.
    WaitForMotion(instrument::Move(QStringLiteral("SD_Y"), -400), reply);
    ShowMessage(kUnplugSD);
  } else if (module == u"NO HEAD") {
    // No cable to unplug.
    return 2;
  }
  setWizardStep(2);
  return 0;
}

// Reports which module cables are connected. After an abort the second query is skipped and
// serialDilute keeps the value the caller gave it, so the two results count only when the return
// value is true.
bool frmAddIn::SenseModules(bool &microtiter, bool &serialDilute) {
  QString reply;
  WaitForMotion(instrument::Status(QStringLiteral("96_384")), reply);
  microtiter = reply.contains(kClosed);
  if (!Abort()) {
    WaitForMotion(instrument::Status(QStringLiteral("SD")), reply);
    serialDilute = reply.contains(kClosed);
  }
  return !Abort();
}

// Nothing moves until both cables read as disconnected. Then the slider, where one is fitted,
// opens before Z goes down to the height at which the release bar can be moved.
int frmAddIn::Step2() {
  ShowMessage(kVerifyUnplug);
  StartButton()->setEnabled(false);
  bool microtiter = false;
  bool serialDilute = false;
  if (!SenseModules(microtiter, serialDilute))
    return 0;
  if (microtiter) {
    AskAgain(kStillConnected + kUnplug96);
    return 0;
  }
  if (serialDilute) {
    AskAgain(kStillConnected + kUnplugSD);
    return 0;
  }
  QString reply;
  if (records_.Device.HasXAxis) {
    ShowMessage(kOpenSlider);
    // The RFID reader is switched off before the slider opens; Step6 switches it on again after
    // the new module has been recorded.
    if (sensorswitch::IsOn(sensorswitch::RFID()))
      WaitForMotion(instrument::Rfid(QStringLiteral("OFF")), reply);
    WaitForMotion(instrument::MoveTo(QStringLiteral("SLIDER_OPEN")), reply);
  }
  // The results of the slider commands are not looked at, so a stop during them is caught here,
  // before Z goes down.
  if (Abort())
    return 0;
  ShowMessage(kDown);
  if (!WaitForMotion(ZMove(records_.Cage.CageReleaseBarHeight), reply))
    return 0;
  // Set only after the move succeeded; a failed move leaves the wizard at step 2.
  setWizardStep(3);
  ShowMessage(kBarDown);
  return 0;
}

int frmAddIn::Step3() {
  ShowMessage(kVerifyBarDown);
  StartButton()->setEnabled(false);
  QString reply;
  WaitForMotion(instrument::Status(QStringLiteral("CAGE")), reply);
  // The bar has to be down before Z rises, because that rise releases the clamp. While the reply
  // says UP, the request is repeated and the step stays at 3.
  if (reply.contains(QStringLiteral("UP"))) {
    AskAgain(kStillUp + kBarDown);
    return 0;
  }
  ShowMessage(kRelease);
  if (!WaitForMotion(ZMove(records_.Cage.CageReleaseHeight), reply))
    return 0;
  setWizardStep(4);
  ShowMessage(kSwap);
  return 0;
}

int frmAddIn::Step4() {
  ShowMessage(kEngage);
  StartButton()->setEnabled(false);
  QString reply;
  // The same height as in Step2, so that the bar can be moved again, this time up. No sensor is
  // asked about the new module here; that waits for Step6, when its cable is connected.
  if (!WaitForMotion(ZMove(records_.Cage.CageReleaseBarHeight), reply))
    return 0;
  setWizardStep(5);
  ShowMessage(kBarUp);
  return 0;
}

int frmAddIn::Step5() {
  ShowMessage(kVerifyBarUp);
  StartButton()->setEnabled(false);
  QString reply;
  WaitForMotion(instrument::Status(QStringLiteral("CAGE")), reply);
  // The reverse of the check in Step3: with the bar still down, Z must not rise, since this rise
  // is meant to engage the clamp.
  if (reply.contains(QStringLiteral("DOWN"))) {
    AskAgain(kStillDown + kBarUp);
    return 0;
  }
  ShowMessage(kClamp);
  // Z goes to 0 before the slider closes, and when that move fails the slider command is left out,
  // so the slider does not close on a lowered module.
  if (WaitForMotion(ZMove(0), reply) && records_.Device.HasXAxis) {
    ShowMessage(kCloseSlider);
    WaitForMotion(instrument::MoveTo(QStringLiteral("SLIDER_CLOSED")), reply);
  }
  if (Abort())
    return 0;
  setWizardStep(6);
  ShowMessage(PlugMessage(kvxExcluded_));
  return 0;
}

int frmAddIn::Step6() {
  ShowMessage(kVerifyPlug);
  StartButton()->setEnabled(false);
  bool microtiter = false;
  bool serialDilute = false;
  if (!SenseModules(microtiter, serialDilute))
    return 0;
  // One connected cable is enough; which of the two it is decides the kind of module that is
  // looked up next.
  if (!microtiter && !serialDilute) {
    AskAgain(kNoCable + PlugAgainMessage(kvxExcluded_));
    return 0;
  }
  // The module is recorded before the homing. When that fails, the step stays at 6 and the next
  // click senses the cables again.
  if (!RecordNewModule(microtiter, serialDilute))
    return 0;
  ShowMessage(kHomeAll);
  QString reply;
  if (sensorswitch::IsOn(sensorswitch::RFID()))
    WaitForMotion(instrument::Rfid(QStringLiteral("ON")), reply);
  WaitForMotion(instrument::Home(QStringLiteral("ALL")), reply);
  // A homing that was aborted does not complete the change: the number stays at 6 and
  // RunWizardStep resets the wizard.
  if (!Abort())
    setWizardStep(7);
  return 0;
}

// Makes the first CageType item whose kind matches a sensed cable the installed module, so among
// several items of one kind the lowest number wins. The head and the tips are set to 0, because
// those recorded for the old module no longer apply.
bool frmAddIn::RecordNewModule(bool microtiter, bool serialDilute) {
  const IniHelper ini;
  const QString file = DefaultInstrumentFile();
  for (int n = 1; n <= kLastEntry; ++n) {
    const QString entry = ini.ReadValue(QStringLiteral("CageType"), QStringLiteral("Item%1").arg(n), file, QString());
    if (entry.isEmpty())
      break;
    // Fields count from 0, so an entry "A,SERIALDILUTE,5" gives "SERIALDILUTE".
    const QString kind = entry.section(u',', 1, 1);
    if (!(kind == kMicrotiter && microtiter) && !(kind == kSerialDilute && serialDilute))
      continue;
    const QString key = QString::number(n);
    // The module first: a file that does not take it still records the old
    // module with its head and tips. The operator is told, and the step
    // stays for another try.
    if (!ini.WriteValue(QStringLiteral("CageType"), QStringLiteral("Installed"), file, key) ||
        !ini.WriteValue(QStringLiteral("HeadType"), QStringLiteral("Installed"), file, QStringLiteral("0")) ||
        !ini.WriteValue(QStringLiteral("TipType"), QStringLiteral("Installed"), file, QStringLiteral("0"))) {
      // The chain of writes ends at the first one that fails, so the keys after it keep their old
      // values.
      AskAgain(ReportWriteFailure(QStringLiteral("The new pipetting module")));
      return false;
    }
    // Read back under the new number, so that the type box and the closing message of the wizard
    // name the new module.
    records_.Cage = ReadCageRecord(records_, key, QString());
    txtCurrentType_->setText(records_.Cage.Caption);
    return true;
  }
  // Reached when the list ends without a matching item. If both cables were sensed, the message
  // names the MICROTITER kind.
  AskAgain(QStringLiteral("No pipetting module of type ") + (microtiter ? kMicrotiter : kSerialDilute) +
           QStringLiteral(" is configured."));
  return false;
}

} // namespace changecage
