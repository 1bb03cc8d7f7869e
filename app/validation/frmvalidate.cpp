#include "validation/frmvalidate.h"

#include "accesskeys.h"
#include "cmdfields.h"
#include "dialogs.h"
#include "frmloading.h"
#include "helpviewer.h"
#include "hosts/windowplacement.h"
#include "keyboardaccess.h"
#include "runstate.h"
#include "twips.h"
#include "validation/ownfile.h"
#include "validation/validationstrings.h"
#include "zkprogressbar.h"

#include <algorithm>

#include <QApplication>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QTableWidget>

namespace {

QString Padded(const QString &text, int cut, int width) { return text.left(cut).leftJustified(width, u' ', true); }

QString ValueText(const QVariant &value) {
  if (value.typeId() == QMetaType::Bool)
    return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
  return value.toString();
}

} // namespace

frmValidate::frmValidate(IRunChainHost &host, IRunChain &chain, ICmds *cmds, QWidget *parent)
    : QWidget(parent, Qt::Window), host_(host), chain_(chain), pass_(cmds) {
  setObjectName(QStringLiteral("frmValidate"));
  setWindowTitle(validationstrings::Load(8));
  setAttribute(Qt::WA_DeleteOnClose, false);

  auto *field = new QLabel(validationstrings::Load(204), this);
  field->setObjectName(QStringLiteral("lblField4"));
  field->setGeometry(TwipsRect(120, 120, 1215, 255));
  filename_ = new QLabel(this);
  filename_->setObjectName(QStringLiteral("lblFilename"));
  filename_->setGeometry(TwipsRect(1560, 120, 5775, 285));
  auto *debug = new QPushButton(QStringLiteral("Debug"), this);
  debug->setObjectName(QStringLiteral("Command1"));
  debug->setGeometry(TwipsRect(7440, 75, 855, 300));
  connect(debug, &QPushButton::clicked, this, [this] { Command1_Click(); });

  grid_ = new QTableWidget(0, 3, this);
  grid_->setObjectName(QStringLiteral("grdFail"));
  grid_->setAccessibleName(QStringLiteral("Validation failures"));
  grid_->setGeometry(TwipsRect(120, 480, 8175, 3975));
  grid_->setHorizontalHeaderLabels({validationstrings::Load(409), validationstrings::Load(410), QString()});
  grid_->setColumnWidth(0, TwipsToPixels(2000));
  grid_->setColumnWidth(1, TwipsToPixels(8175 - 2000 - 285));
  grid_->setColumnHidden(2, true);
  grid_->verticalHeader()->hide();
  grid_->setWordWrap(true);
  grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid_->setSelectionMode(QAbstractItemView::SingleSelection);
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // The arrow keys go from failure to failure; Tab leaves the list for the buttons.
  grid_->setTabKeyNavigation(false);

  const auto button = [this](int index, int left, int message) {
    auto *b = new QPushButton(validationstrings::Load(message), this);
    b->setObjectName(QStringLiteral("cmdButton_%1").arg(index));
    b->setGeometry(TwipsRect(left, 4560, 975, 375));
    connect(b, &QPushButton::clicked, this, [this, index] { cmdButton_Click(index); });
    return b;
  };
  ok_ = button(0, 2715, 700);
  show_ = button(5, 3795, 705);
  help_ = button(2, 4875, 702);
  show_->setEnabled(false);
  // The keyboard goes from the failures to OK, Show and Help; Debug, placed
  // first on the window, comes last.
  setTabOrder(grid_, ok_);
  setTabOrder(ok_, show_);
  setTabOrder(show_, help_);
  setTabOrder(help_, debug);
  // Alt and a letter reach each button; the window stands in the main
  // window, whose menus keep their letters.
  accesskeys::Give({ok_, show_, help_, debug}, accesskeys::MenuBarLetters(parent));

  status_ = new QStatusBar(this);
  status_->setObjectName(QStringLiteral("sbStatusBar"));
  status_->setSizeGripEnabled(false);
  statusImage_ = new QLabel(status_);
  statusText_ = new QLabel(status_);
  status_->addWidget(statusImage_);
  status_->addWidget(statusText_, 1);
  const QSize size(TwipsToPixels(kWidth), TwipsToPixels(kHeight));
  status_->setGeometry(0, size.height() - 22, size.width(), 22);

  // The controls keep their places, so the window never gets smaller than them.
  setMinimumSize(size);
  resize(size);
  windowplacement::CentreOver(*this, parent);
  if (IValidationEditor *editor = host_.ActiveEditor()) {
    document_ = DocumentRef(editor->Document());
    documentName_ = editor->Document().FileInfo().Filename;
    filename_->setText(documentName_);
  }
}

frmValidate::~frmValidate() = default;

QPushButton *frmValidate::cmdButton(int index) const {
  switch (index) {
  case 0: return ok_;
  case 2: return help_;
  case 5: return show_;
  default: return nullptr;
  }
}

QString frmValidate::StatusText() const { return statusText_->text(); }

void frmValidate::SetStatus(int message, const QString &image) {
  statusText_->setText(validationstrings::Load(message) + u' ');
  if (image.isEmpty())
    statusImage_->clear();
  else
    statusImage_->setPixmap(style()
                                ->standardIcon(image == QLatin1String("Valid") ? QStyle::SP_DialogApplyButton
                                                                               : QStyle::SP_MessageBoxCritical)
                                .pixmap(16, 16));
}

IValidationEditor *frmValidate::OwnEditor(bool sayClosed) {
  return OwnFileEditor(host_, document_.get(), documentName_, windowTitle(), sayClosed);
}

bool frmValidate::ValidateFile() {
  IValidationEditor *editor = host_.ActiveEditor();
  return editor && ValidateFile(*editor);
}

bool frmValidate::ValidateFile(IValidationEditor &own) {
  IValidationEditor *editor = &own;
  document_ = DocumentRef(editor->Document());
  documentName_ = editor->Document().FileInfo().Filename;
  filename_->setText(documentName_);
  // The pass lets window messages through: the editor is held until the
  // window has its results.
  const auto hold = editor->HoldForValidation();
  QApplication::setOverrideCursor(Qt::BusyCursor);
  SetStatus(411, QString());
  grid_->setUpdatesEnabled(false);
  // The progress window shows only for a full pass.
  std::unique_ptr<frmLoading> loading;
  // The bar moves in steps of a hundredth of the stage: each of the many
  // thousand steps of a long sequence would redraw it for every pixel.
  int done = 0;
  int stageMax = 0;
  int shownStep = 0;
  pass_.onStage = [&](int stage, int max) {
    if (!loading) {
      loading = std::make_unique<frmLoading>();
      loading->setWindowTitle(validationstrings::Load(411));
      loading->show();
    }
    done = 0;
    stageMax = max;
    shownStep = std::max(1, max / 100);
    loading->prgFile()->SetValue(0);
    loading->prgFile()->SetCaption(validationstrings::Load(stage == 1 ? 443 : 444));
    loading->prgFile()->SetMax(max);
  };
  pass_.onProgress = [&] {
    ++done;
    if (loading && (done % shownStep == 0 || done >= stageMax))
      loading->prgFile()->SetValue(done);
  };
  bValid_ = pass_.ValidateFile(*editor, chain_.DoRun());
  pass_.onStage = nullptr;
  pass_.onProgress = nullptr;
  loading.reset();
  FillGrid();
  grid_->setUpdatesEnabled(true);
  show_->setEnabled(!bValid_);
  // The window opens on its failures, or on OK when there are none.
  if (grid_->rowCount() > 0)
    grid_->setFocus();
  else
    ok_->setFocus();
  SetStatus(bValid_ ? 412 : 413, bValid_ ? QStringLiteral("Valid") : QStringLiteral("Invalid"));
  host_.ActivateEditor(editor);
  QApplication::restoreOverrideCursor();
  return bValid_;
}

void frmValidate::FillGrid() {
  grid_->setRowCount(0);
  for (const FailRow &row : pass_.Rows()) {
    const int r = grid_->rowCount();
    grid_->insertRow(r);
    grid_->setItem(r, 0, new QTableWidgetItem(row.Text));
    grid_->setItem(r, 1, new QTableWidgetItem(row.Reasons.join(u'\n')));
    grid_->setItem(r, 2, new QTableWidgetItem(row.Key));
    grid_->resizeRowToContents(r);
  }
  if (grid_->rowCount() > 0)
    grid_->selectRow(0);
}

void frmValidate::keyPressEvent(QKeyEvent *event) {
  if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
    cmdButton_Click(2);
    event->accept();
    return;
  }
  // Enter is OK, Escape closes as the close box does.
  if (keyboardaccess::IsEnterKey(*event) && ok_->isEnabled()) {
    cmdButton_Click(0);
    event->accept();
    return;
  }
  if (keyboardaccess::CloseOnEscape(*this, *event))
    return;
  QWidget::keyPressEvent(event);
}

// A file opened from a row of this file's run is checked on its own: its
// marks and error box are what that file alone meets (the same file may be
// called from several files, each with a run of its own, and what its own
// editing changes is checked on its own again). Its error box says so
// first, with the fault this file's run meets at the command.
QString frmValidate::CheckedOnItsOwn(const FailRow &row) const {
  return QStringLiteral("Checked on its own, without %1, which calls it. In the run of %1 this command fails with:\r\n")
             .arg(documentName_) +
         row.Reasons.join(QStringLiteral("\r\n"));
}

void frmValidate::cmdButton_Click(int index) {
  switch (index) {
  case 0: {
    if (chain_.DoRun() && bValid_)
      if (IValidationEditor *editor = OwnEditor(true))
        chain_.StartRunOf(*editor);
    chain_.StopChain();
    close();
    break;
  }
  case 2: {
    HelpViewer help;
    help.ShowContextHelp(kHelpContext);
    break;
  }
  case 5: {
    const int r = grid_->currentRow();
    if (r < 0 || r >= pass_.Rows().size())
      break;
    const FailRow row = pass_.Rows().at(r);
    if (row.Key.isEmpty())
      break;
    IValidationEditor *editor = OwnEditor(true);
    if (!editor)
      break;
    if (row.File.isEmpty())
      editor->ShowNode(row.Key);
    else if (!editor->ShowNodeInFile(row.File, row.Key, CheckedOnItsOwn(row)))
      MsgBox(QStringLiteral("The command cannot be shown: the sequence file \"%1\" could not be opened.").arg(row.File),
             msgbox::Exclamation, windowTitle());
    break;
  }
  default: break;
  }
}

QString frmValidate::DebugListing(const CmdFields &runList) {
  QString text;
  for (const auto &entry : runList) {
    if (runstate::IsQueryKey(entry->Key))
      continue;
    text += entry->Key + QStringLiteral("\r\n");
    for (const auto &field : *entry)
      text += QStringLiteral("   ") + Padded(field->Caption, 48, 50) + Padded(field->Key, 28, 30) +
              ValueText(field->Value) + QStringLiteral("\r\n");
    text += QString(150, u'-') + QStringLiteral("\r\n");
  }
  return text;
}

void frmValidate::Command1_Click() {
  if (!debug_) {
    debug_ = std::make_unique<QPlainTextEdit>();
    debug_->setObjectName(QStringLiteral("Form1"));
    debug_->setWindowTitle(QStringLiteral("Debug"));
    debug_->setFont(QFont(QStringLiteral("Courier New")));
    debug_->setReadOnly(true);
    debug_->resize(800, 500);
  }
  IValidationEditor *editor = OwnEditor(false);
  const auto run = editor ? editor->RunCmdFields() : nullptr;
  debug_->setPlainText(run ? DebugListing(*run) : QString());
  debug_->show();
}
