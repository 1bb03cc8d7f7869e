#pragma once
// The form of the Main Sequence. With the Pellion instrument it offers the
// device type, pipetting module, pre-installed head (nest, head type,
// aspirate origin) and pre-installed tips, each list filled from Pellion.ini
// for the choices above it; with another instrument it records which
// pipettor types the sequence may run with.

#include "cmdformbase.h"
#include "pendingpage.h"

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QRadioButton;
class QWidget;

namespace mainsequence {

class frmCmd final : public CmdFormBase {
public:
  frmCmd();

  void GetFields(CmdFields &oCmdFields, const QString &sKey) override;
  void SetFields(CmdFields &oCmdFields, const QString &sKey) override;
  QString Execute(CmdFields &oCmdFields, const QString &sKey, bool bTestMode = false) override;
  std::shared_ptr<Fields> AddToList(ICmds *oIcmds, CmdFields &oCmdFields, CmdFields &oChildCmdFields,
                                    const QString &sKey, bool &bResetHidden) override;
  bool ValidateFields(Fields &oFields, bool bAutoCorrect) override;

  bool PellionMode() const;

  // The pipettor list.
  void SelectPipettors(const QString &sList);
  QString GetSelectedPipettors() const;

protected:
  FormLoadResult Prepare() override;
  void AddCmdFields(CmdFields &oCmdFields, const QString &sKey) override;
  void LoadDefaultValues() override;
  void RestorePage(const Fields &shown) override;
  QString DefaultHelpFile() const override;
  void ShowPendingPage() override { pendingPage_.Load(); }

private:
  // Loads a command into the page (GetFields outside the reading of a file).
  void ShowFields(CmdFields &oCmdFields, const QString &sKey);
  // Fills a list from Item1, Item2, ... of a section of Pellion.ini (up to
  // the first empty one), each record admitted or not by `admit`, and
  // chooses the installed record. Returns the section's Installed text.
  QString FillTypeList(QComboBox *list, const QString &section, const std::function<bool(const QStringList &)> &admit);
  void FillDeviceTypeList();
  void FillCageTypeList();
  void FillNestTypeList();
  void FillHeadTypeList();
  void FillTipTypeList();
  void FillPipettorList();
  void UpdatePipettorListState();
  void UpdateSelectCount();
  void SetControlStates();
  void HideNestRow();
  void ShowValues(const Fields &record);
  // Writes what the page shows into a record: the choices, the registers
  // of the chosen types and what they give (DeriveHiddenFields).
  void StorePage(Fields &record);
  void SetNodeText(Fields &record) const;
  // The record of the entry chosen in a list (its item data), split.
  QStringList ChosenRecord(const QComboBox *list, const QString &section) const;

  QString sDeviceModule_;
  QString sDeviceIniFile_;
  bool bKVXExcluded_ = false;
  bool bLoading_ = false;
  // The pipetting module's kind, from the query pass to the main pass.
  QString sModuleKind_;

  QWidget *fraPellion_ = nullptr;
  QWidget *fraGeneric_ = nullptr;
  QComboBox *cboDeviceType_ = nullptr;
  QComboBox *cboCage_ = nullptr;
  QComboBox *cboNest_ = nullptr;
  QComboBox *cboHead_ = nullptr;
  QComboBox *cboTip_ = nullptr;
  QCheckBox *chkHead_ = nullptr;
  QCheckBox *chkTip_ = nullptr;
  QCheckBox *chkOrigin_ = nullptr;
  QRadioButton *optAny_ = nullptr;
  QRadioButton *optSpecific_ = nullptr;
  QListWidget *lstPipettors_ = nullptr;
  QLabel *lblSelectCount_ = nullptr;
  PendingPage pendingPage_{*this, &frmCmd::ShowFields};
};

} // namespace mainsequence
