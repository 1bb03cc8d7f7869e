#pragma once
// The sequence editor's command pane: the editing frame of the selected
// command's plug-in (shared by every editor: the editor in front holds it,
// the others keep a picture of their pane), the reasons a command is
// invalid, and the pane's buttons: Help, Set, Undo and Test mode.

#include <QString>

class frmSequenceEditor;

class Fields;

class CommandPane final {
public:
  explicit CommandPane(frmSequenceEditor &editor) : editor_(editor) {}

  // The shown command's frame is in this editor's pane.
  bool frameInPane() const;
  // Stores the shown command and takes its frame down.
  void ClearCmd();
  void DrawCmd(QString &sKey, bool bClearCmd);
  void ValidateFields(bool bForceCheck = false);
  void cmdButton_Click(int Index);
  void TestCmd();
  void SetEditMode(bool bTestMode);
  void DoDeactivate();
  void DoActivate();
  // The shown command's unstored edits go into the document.
  void storeShownCommand();
  // Hands the shown command's frame back to its plug-in when this pane holds
  // it.
  void takeFrameDown();

private:
  // What the error box shows for the record: the note over it, if any,
  // then its own faults.
  QString errorText(const Fields &record) const;

  frmSequenceEditor &editor_;
};
