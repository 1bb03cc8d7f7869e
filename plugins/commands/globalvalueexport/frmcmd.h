#pragma once
// The page of a Global Value Export command: the template with its insert
// lists, where the text goes (a file, appended or written over, and a global
// value) and a comment; and the run side (Execute, the run-list entry).
//
// Showing or storing an export never changes what it does: a stored global
// value that is no longer in the list is kept as an extra entry, and a
// template shown and left unedited is stored back exactly as it was.

#include "cmdformbase.h"
#include "globalvalueexport.h"
#include "pendingpage.h"

#include <array>
#include <optional>
#include <utility>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTextEdit;

namespace globalvalueexport {

class frmCmd final : public CmdFormBase {
public:
  frmCmd();

  void GetFields(CmdFields &oCmdFields, const QString &sKey) override;
  void SetFields(CmdFields &oCmdFields, const QString &sKey) override;
  QString Execute(CmdFields &oCmdFields, const QString &sKey, bool bTestMode = false) override;

  Captions PageCaptions() const;

  // Fills the global-value lists from the bound document and puts every
  // control to its default.
  void ResetForm();
  // Greys what the file and global-value boxes leave unused.
  void EnableExportControls();
  // Puts the chosen insert entry's text into the template at the caret.
  void InsertValue();
  // Asks for the export file and puts its folder and name into the page.
  void BrowseExportFile();
  // The tree text of what the page shows.
  QString BuildCommandText() const;
  // The template as it is stored: line breaks as carriage return and line
  // feed, an unedited template exactly as it was read.
  QString OutputText() const;

protected:
  // The reset page is the same whatever export it showed.
  void LoadDefaultValues() override {
    pendingPage_.Forget();
    ResetForm();
  }
  void ShowPendingPage() override { pendingPage_.Load(); }
  void StoredDefaults(Fields &record) override;
  void AddCmdFields(CmdFields &oCmdFields, const QString &sKey) override;

private:
  // Loads a command into the page (GetFields outside the reading of a file).
  void ShowFields(CmdFields &oCmdFields, const QString &sKey);
  void ShowInsertList(int type);
  void InsertAtCaret(const QString &text);

  QComboBox *cboValueType_ = nullptr;
  std::array<QComboBox *, 4> cboInsertValue_{};
  QPushButton *cmdInsert_ = nullptr;
  QPlainTextEdit *txtOutput_ = nullptr;
  QCheckBox *chkFile_ = nullptr;
  QLineEdit *txtFilename_ = nullptr;
  QPlainTextEdit *txtFilePath_ = nullptr;
  QPushButton *cmdBrowse_ = nullptr;
  QRadioButton *optAppend_ = nullptr;
  QRadioButton *optOverwrite_ = nullptr;
  QCheckBox *chkGlobalValue_ = nullptr;
  QComboBox *cboGlobalValue_ = nullptr;
  QPlainTextEdit *txtComments_ = nullptr;
  // The template last shown as stored, and the box's text made of it.
  QString shownOutput_;
  QString shownBoxText_;
  // The comments last read from a file and the box's text made of them.
  std::optional<std::pair<QString, QString>> readComments_;
  PendingPage pendingPage_{*this, &frmCmd::ShowFields};
};

} // namespace globalvalueexport
