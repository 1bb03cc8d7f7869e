#pragma once
// The validation window: the validated file, one row per failing command
// with its reasons, a status line, and OK, Show, Help and Debug.

#include "shell/helpcontexts.h"
#include "validation/validationinterfaces.h"
#include "validation/validationpass.h"

#include "documentref.h"

#include <QWidget>

class ICmds;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;
class QTableWidget;

class frmValidate final : public QWidget {
  Q_OBJECT
public:
  // Width and height in twips; also the smallest size.
  static constexpr int kWidth = 8640;
  static constexpr int kHeight = 5895;
  static constexpr int kHelpContext = helpcontext::Validation;

  frmValidate(IRunChainHost &host, IRunChain &chain, ICmds *cmds, QWidget *parent = nullptr);
  ~frmValidate() override;

  // The validation pass on the active editor; true when the file may run.
  bool ValidateFile();
  // The pass on this editor's file, which the window then belongs to: its
  // OK, Show and Debug act on that file, in front or not.
  bool ValidateFile(IValidationEditor &editor);
  bool Valid() const { return bValid_; }
  ValidationPass &Pass() { return pass_; }

  QTableWidget *grdFail() const { return grid_; }
  QPushButton *cmdButton(int index) const;
  QString StatusText() const;

  // The buttons: 0 OK, 2 Help, 5 Show.
  void cmdButton_Click(int index);
  // The run list of the last pass as text, one block per entry.
  static QString DebugListing(const CmdFields &runList);
  // Shows the debug listing window.
  void Command1_Click();

protected:
  // F1 shows the window's help topic, as its Help button.
  void keyPressEvent(QKeyEvent *event) override;

private:
  // The editor of the file validated; nullptr (the user told so) once it
  // has been closed.
  IValidationEditor *OwnEditor(bool sayClosed);
  void SetStatus(int message, const QString &image);
  void FillGrid();
  // The note over the command of another file that Show opens for `row`.
  QString CheckedOnItsOwn(const FailRow &row) const;

  IRunChainHost &host_;
  IRunChain &chain_;
  // The document of the file validated, without keeping it.
  DocumentRef document_;
  QString documentName_;
  ValidationPass pass_;
  bool bValid_ = false;
  QLabel *filename_ = nullptr;
  QTableWidget *grid_ = nullptr;
  QPushButton *ok_ = nullptr;
  QPushButton *show_ = nullptr;
  QPushButton *help_ = nullptr;
  QStatusBar *status_ = nullptr;
  QLabel *statusText_ = nullptr;
  QLabel *statusImage_ = nullptr;
  std::unique_ptr<QPlainTextEdit> debug_;
};
