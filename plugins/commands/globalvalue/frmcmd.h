#pragma once
// The page of a Global Value command: name, caption, value type, default
// (a text box, or a check box for a Boolean value, in the same place) and
// whether the operator is asked for the value before a run.

#include "cmdformbase.h"
#include "globalvalue.h"
#include "pendingpage.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace globalvalue {

class frmCmd final : public CmdFormBase {
public:
  frmCmd();
  // A page with its own string table (another language's texts).
  explicit frmCmd(LanguageStrings strings);

  void GetFields(CmdFields &oCmdFields, const QString &sKey) override;
  void SetFields(CmdFields &oCmdFields, const QString &sKey) override;
  void SetField(Field &oField, const QVariant &vValue) override;

  // The state of the page for a new command: text default shown, boxes
  // empty, "Numeric", both check boxes ticked.
  void ResetForm();
  // What the page shows, the type as its stored word.
  Page PageValues() const;
  Captions PageCaptions() const;

protected:
  void LoadDefaultValues() override;
  void AddCmdFields(CmdFields &oCmdFields, const QString &sKey) override;
  // A global value is found in the run list by its own key.
  QString RunListEntryKey(CmdFields &, const QString &sKey) override { return sKey; }
  FormLoadResult Prepare() override;
  void ShowPendingPage() override { pendingPage_.Load(); }

private:
  // Loads a command into the page (GetFields outside the reading of a file).
  void ShowFields(CmdFields &oCmdFields, const QString &sKey);
  void ShowDefaultControl();
  void DefaultClicked();

  QLineEdit *txtName_ = nullptr;
  QLineEdit *txtCaption_ = nullptr;
  QComboBox *cboValueType_ = nullptr;
  QLineEdit *txtDefault_ = nullptr;
  QCheckBox *chkDefault_ = nullptr;
  QCheckBox *chkPrompt_ = nullptr;
  // True while SetFields moves the stored record to its new key.
  bool renaming_ = false;
  PendingPage pendingPage_{*this, &frmCmd::ShowFields};
};

} // namespace globalvalue
