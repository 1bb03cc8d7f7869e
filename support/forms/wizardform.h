#pragma once
// The click mechanics of the step-by-step wizards that move the instrument
// while the operator changes parts of it.
//
// The page has a message line (the label lblField_1) that tells the
// operator what to do, a Start/Next button (cmdButton_1) and a Stop button
// (cmdButton_0). Each Start/Next click runs the wizard's current step once
// (RunWizardStep), with the host window refusing to close meanwhile; a step
// either waits for the next click or goes on to another step within the
// click. Stop sets the link's Abort, writes "Aborted" into the status panel
// and resets the wizard to step 1 with the wizard's aborted message; the
// step still running then finds its commands refused and ends.
//
// While a run executes nothing starts: the click shows the run guard's text
// and sends nothing. The instrument link is closed when the host lets the
// page go.

#include "addinshell.h"

#include <QString>
#include <functional>
#include <memory>

class IMachineControl;
class QLabel;
class QPushButton;

class WizardFormBase : public AddInFormBase {
public:
  WizardFormBase(qint32 helpContextId, LanguageStrings strings, QString abortedMessage);
  ~WizardFormBase() override;

  // The step the next Start/Next click runs.
  qint16 WizardStep() const { return wizardStep_; }
  QString MessageText() const;
  // The message line shows in red (otherwise in the button-text colour).
  bool MessageRed() const { return red_; }
  QPushButton *StartButton() const { return cmdButton(1); }
  QPushButton *StopButton() const { return cmdButton(0); }

  // The buttons' handlers.
  void StartClicked();
  void StopClicked();

  // Back to step 1 with `message` in the button-text colour, the caption
  // "Start", and both buttons enabled.
  void ResetWizard(const QString &message);

protected:
  // Runs step WizardStep() (the wizard's own sequence of steps).
  virtual void RunWizardStep() = 0;

  // Runs `click` as one click that may move the instrument: not while a
  // run executes (the guard's text instead) nor inside a click still
  // running (its waits let the page's events through), with the link's
  // Abort clear at its start and the host window refusing to close until
  // it is over. False when it did not run.
  bool RunClick(const std::function<void()> &click);

  void setWizardStep(qint16 step) { wizardStep_ = step; }
  const QString &AbortedMessage() const { return abortedMessage_; }
  void ShowMessage(const QString &text, bool red = false);
  // The message line back in the button-text colour, its text kept.
  void RestoreMessageColour();
  // The page title lblTitle, the message line and the two buttons, made
  // under `parent` with their designed texts; the form lays them out.
  QLabel *AddTitle(QWidget *parent, const QString &designed);
  QLabel *AddMessageLine(QWidget *parent, const QString &designed);
  QPushButton *AddStartButton(QWidget *parent);
  QPushButton *AddStopButton(QWidget *parent);
  // "Close" (cmdClose): closes the host window as its Cancel would, for a
  // wizard whose host shows no buttons of its own.
  QPushButton *AddCloseButton(QWidget *parent);

  // The driver's link, or nullptr without a driver.
  std::shared_ptr<IMachineControl> Link() const;
  // One line to the instrument; the reply (upper case, no line ends) in
  // `reply`. False when it was not answered as a success or not sent.
  bool SendLine(const QString &line, QString &reply);
  bool SendLine(const QString &line);
  // One line once the motion system has answered: "STATUS MOTION", then
  // the line, again and again until the line is answered (true) or the
  // link's Abort is set (false). The reply of the last send is in `reply`.
  bool WaitForMotion(const QString &line, QString &reply);
  bool Abort() const;
  void SetAbort(bool abort);
  void SetPortOpen(bool open);
  // Opens the link (the driver then identifies the installed hardware):
  // false, with the "Connection error" box and status, when the instrument
  // does not answer.
  bool ConnectToDevice();
  // The instrument did not answer: "Connection error" in the status panel,
  // after the box that says so when `withBox`.
  void ReportConnectionError(bool withBox);

private:
  QString abortedMessage_;
  qint16 wizardStep_ = 1;
  bool red_ = false;
  bool running_ = false;
  QLabel *message_ = nullptr;
};
