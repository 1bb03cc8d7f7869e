#pragma once
// The head and tip change wizard: the installed head and tips, the choice
// of the new ones, and the message line with Start/Next and Stop that lead
// the operator through the change one click at a time.
//
// The widgets and their handlers are in frmaddin.cpp; the lists, the steps
// and the numbers they send are in changehead.cpp.

#include "currentrecords.h"
#include "wizardform.h"

#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace changehead {

// The slower S speed of the magazine release: `percent` of the S axis speed,
// a whole number (halves away from zero).
qint32 SlowSpeed(qint32 percent, qint32 sSpeed);
// The S position that releases the head clamp: `hundreds` hundreds of steps
// beyond the approach position, in 32 bits.
qint32 HeadReleasePosition(qint16 hundreds, qint32 approach);
// The S position that resets the syringe of a head.
qint32 SyringeResetPosition(const HeadTypeRecord &head, qint16 sFactor);

class frmAddIn final : public WizardFormBase {
public:
  frmAddIn();
  ~frmAddIn() override;

  // IAddInForm
  void LoadDefaults() override;
  void SaveChanges() override;

  const HeadTypeRecord &NewHead() const { return newHead_; }
  const TipTypeRecord &NewTip() const { return newTip_; }

  void FillNewHeadList();
  void FillNewTipList();
  void CheckModuleType();

private:
  // Step results: the step ends the click, or goes on at once to another.
  struct Outcome {
    int goOn = 0;        // the step to go on to, 0 for none
    bool redEnd = false; // ended on step 1's red message: no aborted message
  };

  void BuildPage();
  void ChangeHeadClicked();
  void ChangeTipsClicked();
  void HeadTypeClicked();
  void TipTypeClicked();

  void RunWizardStep() override;
  Outcome Step1();
  Outcome Step2();
  Outcome Step3();
  Outcome Step4();
  Outcome Step5();
  Outcome Step6();
  Outcome Step7();
  // The five lines that release the tip magazine clamp (from "MOVE Z" on
  // when `withZ`); true when the last S move succeeded.
  bool ReleaseMagazine(bool withZ);
  // A step's check of a sensor: `message`, the link opened, "RESUME" and the
  // status line; its reply, or nothing when the step must end.
  std::optional<QString> CheckSensor(const QString &message, const QString &statusLine);
  QString SpeedLine() const;

  CurrentRecords records_;
  HeadTypeRecord newHead_;
  TipTypeRecord newTip_;
  bool tipSensor_ = false;
  bool headSensor_ = true;
  // What a step's check found still as it was, said (in red) before the
  // request that follows; empty when the check found what it asked for.
  QString found_;
  // Step 6 has asked for the tip magazine: a check without one then says so.
  bool magazineAsked_ = false;

  QLineEdit *txtCurrentHeadType_ = nullptr;
  QLineEdit *txtCurrentTipType_ = nullptr;
  QCheckBox *chkChangeHead_ = nullptr;
  QCheckBox *chkChangeTips_ = nullptr;
  QComboBox *cboHeadType_ = nullptr;
  QComboBox *cboTipType_ = nullptr;
  QLabel *lblHeadType_ = nullptr;
  QLabel *lblTipType_ = nullptr;
};

} // namespace changehead
