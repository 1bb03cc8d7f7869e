#pragma once
// The page of a Global Value Assign command: which global value, linked to
// which field of its command, when, under which condition and from which
// value, with a builder for calculations; and the run side (Execute, the
// run-list entry).
//
// Showing or storing an assignment never changes what it does: a stored name
// or operator that is no longer in its list is shown as an extra entry and
// stored back unchanged, and a calculation that names a global value the
// document does not hold is stored as typed.

#include "cmdformbase.h"
#include "globalvalueassign.h"
#include "pendingpage.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace globalvalueassign {

class frmCmd final : public CmdFormBase {
public:
  frmCmd();

  void GetFields(CmdFields &oCmdFields, const QString &sKey) override;
  void SetFields(CmdFields &oCmdFields, const QString &sKey) override;
  QString Execute(CmdFields &oCmdFields, const QString &sKey, bool bTestMode = false) override;
  std::shared_ptr<Fields> AddToList(ICmds *oIcmds, CmdFields &oCmdFields, CmdFields &oChildCmdFields,
                                    const QString &sKey, bool &bResetHidden) override;
  bool ValidateFields(Fields &oFields, bool bAutoCorrect) override;

  // The run list handed to the last AddToList while it lives, or nullptr.
  CmdFields *RunList() const { return runList_.get(); }
  Captions PageCaptions() const;

  // Fills the global-value lists from the bound document and puts the value
  // controls to their defaults.
  void ResetForm();
  // The parent command's fields whose values are of the chosen global
  // value's type, each with its position as item data.
  void FillFieldCombo();
  // Puts " <operator> <parameter> " into the calculation at the caret.
  void InsertCalculationParameter();
  // The tree text of what the page shows.
  QString BuildCommandText() const;

protected:
  void LoadDefaultValues() override;
  void ShowPendingPage() override { pendingPage_.Load(); }
  // A new assignment's fields, known without the page (which may show
  // another assignment while a run list is built).
  void StoredDefaults(Fields &record) override;
  void AddCmdFields(CmdFields &oCmdFields, const QString &sKey) override;

private:
  class FieldCombo;
  // Loads a command into the page (GetFields outside the reading of a file).
  void ShowFields(CmdFields &oCmdFields, const QString &sKey);
  // The caption box after a command read from a file were loaded into the
  // page showing `caption`: choosing a global value that has a record shows
  // its caption.
  QString ShownCaption(const CmdFields &document, const Fields &record, QString caption) const;
  void EnableValueControls();
  void EnableConditionControls();
  void EnableLinkControls();
  // Adds the parent command's fields of the chosen value's type to cboField.
  void addParentFields();
  void GlobalValueChosen();
  std::shared_ptr<Fields> GlobalValueOfPage() const;

  QGroupBox *fraCommand_ = nullptr;
  QComboBox *cboGlobalValue_ = nullptr;
  QLineEdit *txtCaption_ = nullptr;
  QCheckBox *chkLinkToField_ = nullptr;
  QComboBox *cboField_ = nullptr;
  QLineEdit *txtComments_ = nullptr;
  QRadioButton *optAlways_ = nullptr;
  QRadioButton *optIf_ = nullptr;
  QComboBox *cboIfWhen_ = nullptr;
  QComboBox *cboIfOperand_ = nullptr;
  QComboBox *cboIfValue_ = nullptr;
  QCheckBox *chkUpdateField_ = nullptr;
  QCheckBox *chkUpdateGlobalValueBefore_ = nullptr;
  QCheckBox *chkUpdateGlobalValueAfter_ = nullptr;
  QRadioButton *optValueCurrent_ = nullptr;
  QRadioButton *optValueFixed_ = nullptr;
  QRadioButton *optValueCalculate_ = nullptr;
  QLineEdit *txtValueFixed_ = nullptr;
  QCheckBox *chkValueFixed_ = nullptr;
  QLineEdit *txtValueCalculate_ = nullptr;
  QGroupBox *fraInsert_ = nullptr;
  QComboBox *cboValueOperand_ = nullptr;
  QComboBox *cboValueParameter_ = nullptr;
  QPushButton *cmdInsert_ = nullptr;
  DocumentRef runList_;
  // What the caption box shows once the command kept for the page is loaded.
  QString readCaption_;
  PendingPage pendingPage_{*this, &frmCmd::ShowFields};
};

} // namespace globalvalueassign
