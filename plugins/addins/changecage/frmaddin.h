#pragma once
// The pipetting module change wizard: a panel of preconditions that the
// operator confirms and the instrument is checked against, then the
// installed module, the message line and Start/Next and Stop that lead the
// operator through the exchange one click at a time.
//
// The widgets and their handlers are in frmaddin.cpp; the check and the
// steps with the lines they send are in changecage.cpp.

#include "currentrecords.h"
#include "wizardform.h"

class QCheckBox;
class QFrame;
class QLineEdit;

namespace changecage {

// The requests to plug in the new module's cable, naming only the position
// of the 96/384 module (first) or of the serial-dilute module (again) when
// the instrument's exclusion switch is set.
QString PlugMessage(bool excluded);
QString PlugAgainMessage(bool excluded);
// The text that refuses a change while a head, a tip magazine or both are
// on a 96/384 module; empty when neither is.
QString RefusalText(bool head, bool magazine);

class frmAddIn final : public WizardFormBase {
public:
  frmAddIn();
  ~frmAddIn() override;

  // IAddInForm
  void LoadDefaults() override;
  void SaveChanges() override;

  // Continue: the instrument is asked whether the preconditions hold; true
  // when the main page may be used.
  bool CheckChangePreconditions();
  const CageTypeRecord &InstalledCage() const { return records_.Cage; }

private:
  void BuildPage();
  void ContinueClicked();

  void RunWizardStep() override;
  // Door and cover are closed, asking the operator until they are; false
  // when the wizard was aborted meanwhile.
  bool DoorAndCoverClosed();
  // Each step returns the step to go on to at once, 0 to end the click.
  int Step1();
  int Step2();
  int Step3();
  int Step4();
  int Step5();
  int Step6();
  // Which module cables the instrument senses; false when aborted.
  bool SenseModules(bool &microtiter, bool &serialDilute);
  // Records the first configured module of the sensed kind as installed;
  // false (and the red message) when no such module is configured or it
  // could not be recorded.
  bool RecordNewModule(bool microtiter, bool serialDilute);
  // The request shown red when a sensor says the operator's part is not done.
  void AskAgain(const QString &message) { ShowMessage(message, true); }

  CurrentRecords records_;
  bool kvxExcluded_ = false;

  QFrame *fraInitial_ = nullptr;
  QWidget *mainPage_ = nullptr;
  QCheckBox *chkToolInstalled_ = nullptr;
  QLineEdit *txtCurrentType_ = nullptr;
};

} // namespace changecage
