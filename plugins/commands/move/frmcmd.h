#pragma once
// The page of a Move command: stage position, labware, stage riser,
// pipetting module, channel choice and the wells to visit.
//
// This form holds every control of the page and the command's field set.
// Filling the lists, the well patterns, the well grid and the stored
// defaults belong to the page logic (LoadDefaultValues and the handlers);
// the run side (Execute, AddToList, ValidateFields) is move.h and reads the
// configuration afresh on every call.

#include "cmdformbase.h"
#include "currentrecords.h"

#include <QString>

class QComboBox;

namespace move {

class frmCmd final : public CmdFormBase {
public:
  frmCmd();

  QString Execute(CmdFields &oCmdFields, const QString &sKey, bool bTestMode = false) override;
  std::shared_ptr<Fields> AddToList(ICmds *oIcmds, CmdFields &oCmdFields, CmdFields &oChildCmdFields,
                                    const QString &sKey, bool &bResetHidden) override;
  bool ValidateFields(Fields &oFields, bool bAutoCorrect) override;
  void setTestMode(bool testMode) override { testMode_ = testMode; }

  // The installed-module exclusion flag taken when the form loaded.
  bool KVXExcluded() const { return kvxExcluded_; }

protected:
  FormLoadResult Prepare() override;
  void LoadDefaultValues() override;
  void AddCmdFields(CmdFields &oCmdFields, const QString &sKey) override;

private:
  // The tree text of a command: "Move to" and its position.
  void GetSummaryText(Fields &record) const;
  QComboBox *Combo(const char *name) const;
  QString ComboText(const char *name) const;
  qint32 ComboItemData(const char *name) const;

  CurrentRecords records_;
  bool kvxExcluded_ = true;
  bool testMode_ = false;
  // What the lists showed when the fields were last taken from the page.
  qint32 positionNumber_ = 0;
  qint32 vesselNumber_ = 0;
  QString moduleText_;
  QString headText_;
  // The comma-terminated well list of the page.
  QString wellSequence_ = QStringLiteral("A1,");
};

} // namespace move
