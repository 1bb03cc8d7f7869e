#pragma once
// The page of a Note command: the note box, which follows the page's size.

#include "cmdformbase.h"
#include "pendingpage.h"

class QPlainTextEdit;

namespace note {

class frmCmd final : public CmdFormBase {
public:
  frmCmd();
  ~frmCmd() override;

  void GetFields(CmdFields &oCmdFields, const QString &sKey) override;
  void SetFields(CmdFields &oCmdFields, const QString &sKey) override;
  // A note adds nothing to the run list.
  std::shared_ptr<Fields> AddToList(ICmds *, CmdFields &, CmdFields &, const QString &, bool &) override {
    return nullptr;
  }

  // Empties the note box.
  void ResetForm();
  // The text of the note box with its line breaks as notes keep them.
  QString NoteText() const;

protected:
  void LoadDefaultValues() override;
  void AddCmdFields(CmdFields &oCmdFields, const QString &sKey) override;
  void ShowPendingPage() override;

private:
  class PageResizer;
  void PlaceNoteBox();
  // Loads a command into the note box (GetFields outside the reading of a file).
  void ShowFields(CmdFields &oCmdFields, const QString &sKey);

  QPlainTextEdit *txtNote_ = nullptr;
  // The note last shown, exactly as stored, and the text the box made of it:
  // a note the user did not edit is stored back as it was (the box keeps
  // line breaks only as line feeds).
  std::weak_ptr<Fields> shownRecord_;
  QString shownNote_;
  QString shownBoxText_;
  PendingPage pendingPage_{*this, &frmCmd::ShowFields};
};

} // namespace note
