#include "wiring/editorwindow.h"

#include "accessiblenames.h"
#include "cmdfields.h"
#include "editor/frmsequenceeditor.h"
#include "shell/frmmain.h"
#include "shell/programdriver.h"
#include "validation/validationpass.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
const QString kMainSequence = QStringLiteral("MAINSEQUENCE.1");
} // namespace

EditorWindow::EditorWindow(IEditorHost &host, frmMain &main, const ProgramDriver &driver)
    : main_(main), driver_(driver) {
  setObjectName(QStringLiteral("SequenceEditorWindow"));
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  editor_ = new frmSequenceEditor(host, this);
  layout->addWidget(editor_);
  // The editor names its window (the file name); the child window shows it.
  setWindowTitle(editor_->windowTitle());
  connect(editor_, &QWidget::windowTitleChanged, this, &QWidget::setWindowTitle);
  // Queued: the work that ended is still on the stack below this call.
  connect(editor_, &frmSequenceEditor::workEnded, this, &EditorWindow::closeAfterWork, Qt::QueuedConnection);
  accessiblenames::NameByTitle(this);
  // A new editor takes the place the editor chooses in the document area.
  if (QMdiArea *area = main.mdiArea())
    resize(frmSequenceEditor::PlaceInClientArea(area->viewport()->size()).size());
  ready_ = true;
}

EditorWindow::~EditorWindow() = default;

QSize EditorWindow::minimumSizeHint() const {
  const frmSequenceEditor &e = *editor_;
  if (!e.picButtons || !e.picTitles || !e.sbStatusBar)
    return QWidget::minimumSizeHint();
  int right = 0;
  for (const QPushButton *button : e.picButtons->findChildren<QPushButton *>(QString(), Qt::FindDirectChildrenOnly))
    right = std::max(right, button->geometry().right() + 1);
  // The strip starts right of the separator and keeps a few twips to the
  // window's edge; the command area keeps its horizontal bar and a margin.
  const int width = e.picButtons->x() + right + 1;
  const int errors = e.txtErrors && e.txtErrors->isVisibleTo(&e) ? e.txtErrors->height() : 0;
  const int bar = e.picHsbScroll ? e.picHsbScroll->height() : 0;
  const int height = e.picTitles->height() + bar + 4 + errors + e.picButtons->height() + e.sbStatusBar->height();
  return QSize(width, height);
}

EditorWindow *EditorWindow::Of(const frmSequenceEditor *editor) {
  if (!editor)
    return nullptr;
  auto *window = qobject_cast<EditorWindow *>(editor->parentWidget());
  return window && window->ready_ ? window : nullptr;
}

bool EditorWindow::GetSequenceFile(const QString &sFilename, const QString &sPath) {
  QString name = sFilename;
  QString path = sPath;
  return editor_->GetSequenceFile(name, path);
}

bool EditorWindow::Changed() const { return editor_->Changed(); }
bool EditorWindow::Executing() const { return editor_->Executing(); }
bool EditorWindow::UserValidated() const { return editor_->UserValidated(); }
void EditorWindow::SaveFile(bool bSaveAs) { editor_->SaveFile(bSaveAs); }

void EditorWindow::Toolbox_ButtonClick(const QString &sKey, const QString &sToolTip) {
  editor_->Toolbox_ButtonClick(sKey, sToolTip);
}

void EditorWindow::DoActivate() { editor_->DoActivate(); }
void EditorWindow::DoDeactivate() { editor_->DoDeactivate(); }
void EditorWindow::ResetEditor() { editor_->ResetEditor(); }

// The pane's Set: the shown command's edits go into the document. Like any
// change, it leaves a checked file valid while what was checked is as it was.
void EditorWindow::ApplyPendingEdits() { setChanged(true); }

std::shared_ptr<::CmdFields> EditorWindow::oCmdFields() { return editor_->oCmdFields; }
QString EditorWindow::GlobalValueList() const { return editor_->GlobalValueList(); }

qint32 EditorWindow::HelpContextID() const { return editor_ ? editor_->ShownHelpContextID() : 0; }
QString EditorWindow::HelpModule() const { return editor_ ? editor_->ShownHelpModule() : QString(); }
QWidget *EditorWindow::CommandTree() const { return editor_ ? editor_->tvwList : nullptr; }
QWidget *EditorWindow::CommandPage() const { return editor_ ? editor_->ShownPage() : nullptr; }

::CmdFields &EditorWindow::Document() { return *editor_->oCmdFields; }
std::shared_ptr<::CmdFields> EditorWindow::RunCmdFields() const { return editor_->oRunCmdFields; }
void EditorWindow::setRunCmdFields(std::shared_ptr<::CmdFields> runList) {
  editor_->oRunCmdFields = std::move(runList);
}
// Valid only while the run list of the last pass still matches the sequence,
// the files it calls and the settings: the run window validates again
// otherwise, so nothing unchecked reaches the instrument.
bool EditorWindow::FileValid() const {
  return editor_->FileValid() &&
         ValidationPass::RunListCurrent(const_cast<EditorWindow &>(*this), driver_.Cmds().get());
}
bool EditorWindow::HasScriptCmd() const { return editor_->HasScriptCmd(); }
void EditorWindow::UpdateFileValidation(qint16 state) { editor_->UpdateFileValidation(state); }
void EditorWindow::MarkInvalid(const QString &key, const QString &failText) { editor_->MarkInvalid(key, failText); }
void EditorWindow::setChanged(bool changed) {
  const bool wasValid = editor_->FileValid();
  editor_->setChanged(changed);
  // The editor counts every change as an edit that leaves the file unchecked.
  // A change the program made (a validation pass's own marks, the date of a
  // run) that leaves what the pass checked as it was keeps the file valid.
  if (wasValid && !editor_->FileValid() && ValidationPass::RunListCurrent(*this, driver_.Cmds().get()))
    editor_->UpdateFileValidation(0);
}
void EditorWindow::SelectRoot() { editor_->SelectNode(editor_->Node(kMainSequence)); }

void EditorWindow::ShowNode(const QString &key) {
  main_.ActiveFormChange(QString::number(Tag()));
  editor_->ShowNode(key);
}

bool EditorWindow::ShowNodeInFile(const QString &path, const QString &key, const QString &note) {
  const QFileInfo file(path);
  if (!file.isFile())
    return false;
  // The file may be open already; otherwise it opens in a new editor.
  EditorWindow *target = nullptr;
  for (QMdiSubWindow *sub : main_.mdiArea()->subWindowList()) {
    auto *window = qobject_cast<EditorWindow *>(sub->widget());
    if (window && QFileInfo(window->Document().FileInfo().FullPath()) == file)
      target = window;
  }
  if (!target) {
    main_.OpenSequenceFile(file.absoluteFilePath());
    target = dynamic_cast<EditorWindow *>(main_.ActiveEditor());
    if (!target || QFileInfo(target->Document().FileInfo().FullPath()) != file)
      return false;
  }
  if (!target->editor_->Node(key))
    return false;
  main_.ActiveFormChange(QString::number(target->Tag()));
  target->editor_->ShowNodeWithNote(key, note);
  return true;
}

std::shared_ptr<::CmdFields> EditorWindow::CmdFields() const { return editor_->oCmdFields; }
void EditorWindow::setExecuting(bool executing) { editor_->setExecuting(executing); }
int EditorWindow::Tag() const { return property("Tag").toInt(); }

bool EditorWindow::Working() const { return editor_->Working(); }
std::shared_ptr<void> EditorWindow::HoldWhileOpening() { return editor_->HoldWork(frmSequenceEditor::Work::Loading); }
void EditorWindow::WaitToClose() { editor_->ShowWaitingToClose(); }
QString EditorWindow::WaitingText() const { return editor_->WaitingText(); }
void EditorWindow::WaitForWorkToClose() {
  if (editor_->Working())
    editor_->WaitToClose();
  else
    editor_->ShowWaitingToClose();
}
std::shared_ptr<void> EditorWindow::HoldForValidation() {
  return editor_->HoldWork(frmSequenceEditor::Work::Validating);
}
bool EditorWindow::CloseWaiting() const { return editor_->CloseWaiting() || main_.QuitWaiting(); }

void EditorWindow::closeAfterWork() {
  if (editor_->Working())
    return;
  // A quit that waited closes every window itself, this one included: from
  // the main window's own turn, not from inside this window's.
  if (main_.QuitWaiting()) {
    QTimer::singleShot(0, &main_, [main = &main_] { main->ResumeQuit(); });
    return;
  }
  if (!editor_->CloseWaiting())
    return;
  if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
    sub->close();
  else
    close();
}

void EditorWindow::closeEvent(QCloseEvent *event) {
  // The editor leaves the window list under the key the main window gave.
  editor_->setProperty("Tag", property("Tag"));
  if (editor_->Form_Unload()) {
    event->ignore();
    return;
  }
  event->accept();
}

void EditorWindow::DeleteNode() { editor_->DeleteNode(); }
void EditorWindow::EditCut() { editor_->EditCut(); }
void EditorWindow::EditCopy() { editor_->EditCopy(); }
void EditorWindow::EditPaste(::CmdFields &oClipboard) { editor_->EditPaste(oClipboard); }
