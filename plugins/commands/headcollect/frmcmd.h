#pragma once
// The page of a Head Collect command: the head nest and the head type to
// collect from it.

#include "cmdformbase.h"
#include "currentrecords.h"
#include "headcollect.h"
#include "pendingpage.h"
#include "settingstext.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class QComboBox;

namespace headcollect {

class frmCmd final : public CmdFormBase {
public:
  frmCmd();

  void GetFields(CmdFields &oCmdFields, const QString &sKey) override;
  void SetFields(CmdFields &oCmdFields, const QString &sKey) override;
  void SaveDefaultValues(CmdFields &oCmdFields, const QString &sKey) override;
  QString Execute(CmdFields &oCmdFields, const QString &sKey, bool bTestMode = false) override;
  std::shared_ptr<Fields> AddToList(ICmds *oIcmds, CmdFields &oCmdFields, CmdFields &oChildCmdFields,
                                    const QString &sKey, bool &bResetHidden) override;
  bool ValidateFields(Fields &oFields, bool bAutoCorrect) override;

protected:
  void LoadDefaultValues() override;
  void AddCmdFields(CmdFields &oCmdFields, const QString &sKey) override;
  void ShowPendingPage() override { pendingPage_.Load(); }

private:
  // Loads a command into the page (GetFields outside the reading of a file).
  void ShowFields(CmdFields &oCmdFields, const QString &sKey);
  // Brings a command read from a file up to date as ShowFields would, from
  // the lists as the page fills them for the settings files as they read.
  void ShowRead(Fields &record);
  // The registers of the head and nest the page shows, into `record`.
  void StoreRegisters(Fields &record);
  // The entries of a list: captions and item numbers.
  struct ListEntries {
    QStringList Captions;
    QList<int> Numbers;
  };
  // The nest list, and the head list the page fills for each channel count.
  struct ShownLists {
    ListEntries Nests;
    QHash<int, ListEntries> Heads;
  };
  ListEntries NestEntries() const;
  ListEntries HeadEntries(int channels);
  int NestChannels(int nestNumber);

  void FillNestPositionList();
  void FillHeadTypeList(int channels);
  // The channel count of the nest chosen in cboPosition ("NEST8" gives 8).
  int NestChannels();
  void PositionChanged();

  QComboBox *position_ = nullptr;
  QComboBox *headType_ = nullptr;
  bool loading_ = false;
  CurrentRecords records_;
  RunState run_;
  SettingsTextMemo<std::shared_ptr<ShownLists>> shownLists_;
  PendingPage pendingPage_{*this, &frmCmd::ShowFields};
};

} // namespace headcollect
