#pragma once
// The form of Call Procedure: the procedure is chosen from a group of this
// sequence (its own procedures or those of an external procedure file) or
// named in another sequence file.

#include "cmdformbase.h"

#include <array>
#include <optional>

class QButtonGroup;
class QComboBox;
class QLineEdit;
class QRadioButton;

namespace branchto {

class frmCmd final : public CmdFormBase {
public:
  frmCmd();

  void GetFields(CmdFields &oCmdFields, const QString &sKey) override;
  void SetFields(CmdFields &oCmdFields, const QString &sKey) override;
  void SetField(Field &oField, const QVariant &vValue) override;
  std::shared_ptr<Fields> AddToList(ICmds *oIcmds, CmdFields &oCmdFields, CmdFields &oChildCmdFields,
                                    const QString &sKey, bool &bResetHidden) override;
  bool ValidateFields(Fields &oFields, bool bAutoCorrect) override;

  // The user's actions, also reached through the page's controls.
  void ThisFileClick();
  void DifferentFileClick();
  void GroupDropDown() { FillGroupList(); }
  void GroupClick();
  void ListDropDown();
  void Browse();
  void LoadList();

protected:
  void AddCmdFields(CmdFields &oCmdFields, const QString &sKey) override;
  QString DefaultHelpFile() const override;
  // A new call is the same whatever the page showed (the page is reset
  // first), except while the page reads another file for its list.
  bool KeepsDefaults() const override { return !loading_; }
  // A new call's fields, made without the page: they are asked for while a
  // file is read (another file's check, a run list) with a call shown,
  // which must stay as the user left it.
  void StoredDefaults(Fields &record) override;

private:
  QString NoneSelected() const { return LoadLanguageString(402); }
  QString LocalProcedures() const { return LoadLanguageString(403); }
  void ResetForm();
  void ClearProcedureList();
  void EnableProcedureList(bool enabled);
  void SetControlStates();
  void FillGroupList();
  void FillProcedureList(const QString &parentKey);
  QString TargetFromForm() const;
  // The stored target brought to its full form and the tree text, from the
  // record's values alone (a call read from a file).
  void UpdateFromValues(const CmdFields &document, Fields &record) const;
  void SetNodeText(Fields &record) const;
  // The fields of a call with these values; with their captions and the
  // tree text unless the page is reading another file.
  struct CallValues {
    bool thisFile = true;
    bool differentFile = false;
    QString filename;
    QString path;
    QString target;
  };
  void AddCallFields(Fields &record, const CallValues &values, bool described) const;

  QRadioButton *chkThisFile_ = nullptr;
  QRadioButton *chkDifferentFile_ = nullptr;
  QButtonGroup *fileChoice_ = nullptr;
  QComboBox *cboGroup_ = nullptr;
  QComboBox *cboList_ = nullptr;
  QLineEdit *txtFilename_ = nullptr;
  QLineEdit *txtPath_ = nullptr;
  // The keys of the listed procedures, each followed by "|".
  QString keyList_;
  // What UpdateFromValues made of the stored targets it met last, when they
  // held their keys: the calls of a file mostly name a few procedures, in
  // turn (one per plate, say).
  struct UpdatedTarget {
    QString stored;
    QString title;
    QString value; // empty: the stored target stays
    QString text;
  };
  static constexpr size_t kTargetsKept = 8;
  mutable std::array<std::optional<UpdatedTarget>, kTargetsKept> updated_;
  mutable size_t nextUpdated_ = 0; // the place the next one takes
  bool busy_ = false;
  bool loading_ = false;
};

} // namespace branchto
