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
#include "pendingpage.h"
#include "settingstext.h"
#include "shownrecordmemo.h"

#include <QByteArray>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QComboBox;

class QIcon;

namespace move {

// The picture of pattern `key`, drawn in code.
QIcon PatternIcon(const QString &key);

class frmCmd final : public CmdFormBase {
public:
  frmCmd();

  QString Execute(CmdFields &oCmdFields, const QString &sKey, bool bTestMode = false) override;
  std::shared_ptr<Fields> AddToList(ICmds *oIcmds, CmdFields &oCmdFields, CmdFields &oChildCmdFields,
                                    const QString &sKey, bool &bResetHidden) override;
  bool ValidateFields(Fields &oFields, bool bAutoCorrect) override;
  void setTestMode(bool testMode) override { testMode_ = testMode; }
  void GetFields(CmdFields &oCmdFields, const QString &sKey) override;
  void SetFields(CmdFields &oCmdFields, const QString &sKey) override;
  void SaveDefaultValues(CmdFields &oCmdFields, const QString &sKey) override;

  // True while the page fills its own lists.
  bool Loading() const { return loading_; }

  // The installed-module exclusion flag taken when the form loaded.
  bool KVXExcluded() const { return kvxExcluded_; }

protected:
  // Its check reads only the command and the settings files.
  bool KeepsChecks() const override { return true; }
  // A new command holds the stored defaults, whatever the page showed.
  bool KeepsDefaults() const override { return true; }
  FormLoadResult Prepare() override;
  void LoadDefaultValues() override;
  void AddCmdFields(CmdFields &oCmdFields, const QString &sKey) override;

private:
  // The page's control of that name, looked up once (the base searches every
  // widget of the form on each call). Hides the base's lookup on purpose.
  template <class T> T *Control(const QString &name) const { return qobject_cast<T *>(FindControl(name)); }
  QWidget *FindControl(const QString &name) const;

  // Loads the configuration records for a new command. Records loaded
  // from the same settings text (SettingsTextKey) are the same records, so
  // an unchanged file is not read again.
  void RefreshRecords();
  // The records of a position, labware and module by item number. While the
  // defaults load they are read once per file text and kept; at any other
  // time (the handlers of a user's choices) they are read afresh.
  PositionRecord Position(qint32 number);
  PlateTypeRecord Plate(qint32 number);
  CageTypeRecord Cage(qint32 number);
  // The settings text records_ was last loaded from by RefreshRecords, and
  // what was read from that text since: records, the stored defaults, and
  // whether the lists that only the loading of the defaults fills were
  // filled from it.
  struct RecordMemo {
    QByteArray Key;
    QHash<qint32, PositionRecord> Positions;
    QHash<qint32, PlateTypeRecord> Plates;
    QHash<qint32, CageTypeRecord> Cages;
    QHash<QString, QString> Stored;
    bool ListsFilled = false;
  };

  // Filling the lists. An entry of the position or labware list: its text
  // and its item number.
  struct ListEntry {
    QString Caption;
    qint32 Number = 0;
  };
  // The positions the page offers, in list order.
  QList<ListEntry> PositionEntries() const;
  // The labware offered at a position of `positionType` (upper case), in
  // list order; whether the type allows any labware, and whether any
  // labware of the file is available at all.
  struct VesselList {
    QList<ListEntry> Entries;
    bool Allowed = false;
    bool AnySelectable = false;
  };
  VesselList VesselEntries(const QString &positionType);
  // The item number of the labware the page selects for a command of that
  // position and labware text (its VALIDATE:Register4), without the page.
  qint32 ShownVesselNumber(const QVariant &position, const QVariant &vessel);
  // What ShownVesselNumber worked out for the settings text as it reads.
  struct ShownLists {
    struct List {
      QStringList Captions;
      QList<qint32> Numbers;
    };
    std::optional<List> Positions;
    QHash<QString, List> VesselsByType;
    QHash<QString, qint32> Numbers; // by position and labware text
    QString LastPosition;
    QString LastVessel;
    std::optional<qint32> LastPair;
  };
  SettingsTextMemo<std::shared_ptr<ShownLists>> shownLists_;
  void FillPositionList();
  void FillVesselTypeList();
  void FillChannelList();
  void FillWellRangeLists();
  void FillSequencePatternList();
  void EnableMoveControls(bool disable);
  void EnableStageRiserList();
  void HideWellSelection();
  // The well list.
  void BuildWellSequence();
  void RebuildIncrementalSequence();
  void RefillRangesAndPatterns();
  void ShowWellSequence(int row, int column, bool &added);
  void ParseWellName();
  void LayoutWellGrid();
  void RefreshWellGrid();
  // The handlers of the page's controls.
  void PositionClick();
  void VesselTypeClick();
  void PipetteModuleClick();
  void HeadTypeClick();
  void StageRiserBoxClick();
  void StageRiserClick();
  void ByIncrementClick();
  void ByWellClick();
  void RangeClick();
  void PatternClick();
  void WellGridClick(int row, int column);
  // Selects the entry of `name` equal to `text` without regard to case (the
  // first when none is); the list's handler runs.
  void SelectText(const char *name, const QString &text);
  bool ByWellEnabled() const;
  bool ByIncrementEnabled() const;
  bool IsChecked(const char *name) const;

  // Loads a command into the page (GetFields outside the reading of a file).
  void ShowFields(CmdFields &oCmdFields, const QString &sKey);
  // Brings a command read from a file up to date as ShowFields would,
  // leaving the loading of the page till the page is next looked at or used.
  void ShowRead(CmdFields &oCmdFields, const QString &sKey, const std::shared_ptr<Fields> &record);
  // Loads the command whose page loading ShowRead left, if any.
  void ShowPendingPage() override;
  PendingPage pendingPage_{*this, &frmCmd::ShowFields};
  // The tree text of a command: "Move to" and its position.
  void GetSummaryText(Fields &record) const;
  // The registers of the labware and position the page shows, into `record`.
  void StoreRegisters(Fields &record);
  QComboBox *Combo(const char *name) const;
  QString ComboText(const char *name) const;
  qint32 ComboItemData(const char *name) const;

  CurrentRecords records_;
  std::optional<RecordMemo> memo_;
  ShownRecordMemo shownMemo_;
  bool memoInUse_ = false;
  mutable QHash<QString, QPointer<QWidget>> controls_;
  bool kvxExcluded_ = true;
  bool testMode_ = false;
  bool loading_ = false;
  // What the lists showed when the fields were last taken from the page.
  qint32 positionNumber_ = 0;
  qint32 vesselNumber_ = 0;
  QString moduleText_;
  QString headText_;
  // The comma-terminated well list of the page.
  QString wellSequence_ = QStringLiteral("A1,");
};

} // namespace move
