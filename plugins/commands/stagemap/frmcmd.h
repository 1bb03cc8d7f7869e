#pragma once
// The page of a Stage Map command: the labware on each of the six stage
// positions, carried down the sequence in validation registers 8 to 13.

#include "cmdformbase.h"
#include "pendingpage.h"
#include "settingstext.h"
#include "stagemap.h"

#include <QList>

#include <array>
#include <memory>
#include <optional>

class DropDownCombo;

namespace stagemap {

class frmCmd final : public CmdFormBase {
public:
  frmCmd();

  void GetFields(CmdFields &oCmdFields, const QString &sKey) override;
  void SetFields(CmdFields &oCmdFields, const QString &sKey) override;
  QString Execute(CmdFields &oCmdFields, const QString &sKey, bool bTestMode = false) override;

protected:
  FormLoadResult Prepare() override;
  // A new command starts from freshly filled lists.
  void LoadDefaultValues() override;
  void AddCmdFields(CmdFields &oCmdFields, const QString &sKey) override;
  void ShowPendingPage() override { pendingPage_.Load(); }

private:
  // Loads a command into the page (GetFields outside the reading of a file).
  void ShowFields(CmdFields &oCmdFields, const QString &sKey);
  // Brings a command read from a file up to date as ShowFields would, from
  // the lists as the page holds them (or would fill them).
  void ShowRead(Fields &record);
  DropDownCombo *List(int position) const;
  // Refills the list of one stage position; nothing is chosen afterwards.
  void FillVesselList(int position);
  void FillVesselLists();

  bool loading_ = false;
  // The entries of each position's list (none for a list not worked out).
  using VesselLists = std::array<std::optional<QList<VesselEntry>>, 6>;
  // What each list was last filled with.
  VesselLists filled_;
  // What a list would be filled with for the settings files as they read.
  SettingsTextMemo<std::shared_ptr<VesselLists>> fresh_;
  PendingPage pendingPage_{*this, &frmCmd::ShowFields};
};

} // namespace stagemap
