#pragma once
// The page of a Delay command: a timed delay (seconds, alarm) or a wait for
// the operator, with a message, and the stored defaults of new commands.

#include "cmdformbase.h"
#include "delay.h"

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QScrollBar;

namespace delay {

class frmCmd final : public CmdFormBase {
public:
  frmCmd();

  void GetFields(CmdFields &oCmdFields, const QString &sKey) override;
  void SetFields(CmdFields &oCmdFields, const QString &sKey) override;
  void SaveDefaultValues(CmdFields &oCmdFields, const QString &sKey) override;
  QString Execute(CmdFields &oCmdFields, const QString &sKey, bool bTestMode = false) override;
  bool ValidateFields(Fields &oFields, bool bAutoCorrect) override;

  // The captions of the page's labels in the current language.
  Captions PageCaptions() const;

protected:
  // A new command holds the stored defaults, whatever the page showed.
  bool KeepsDefaults() const override { return true; }
  void LoadDefaultValues() override;
  void AddCmdFields(CmdFields &oCmdFields, const QString &sKey) override;

private:
  void EnableDelayControls();

  QRadioButton *optDelay_ = nullptr;
  QRadioButton *optPressKey_ = nullptr;
  QLineEdit *txtSeconds_ = nullptr;
  QScrollBar *udSeconds_ = nullptr;
  QCheckBox *chkAlarm_ = nullptr;
  QPlainTextEdit *txtUserMessage_ = nullptr;
};

} // namespace delay
