#include "commandpane.h"

#include "appdata.h"
#include "cmdfields.h"
#include "cmdtemplates.h"
#include "conversions.h"
#include "editorfile.h"
#include "editorhost.h"
#include "editorkeys.h"
#include "editorlocks.h"
#include "editoroperations.h"
#include "editorstrings.h"
#include "editortree.h"
#include "frmsequenceeditor.h"
#include "icmd.h"
#include "icmdform.h"
#include "icmds.h"
#include "inihelper.h"
#include "placement.h"
#include "runstate.h"
#include "treequiet.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeWidget>

using namespace editorkeys;

void CommandPane::takeFrameDown() {
  if (!editor_.shownForm_ || !frameInPane())
    return;
  editor_.shownForm_->Frame()->hide();
  editor_.shownForm_->Frame()->setParent(nullptr);
}

bool CommandPane::frameInPane() const {
  QWidget *frame = editor_.shownForm_ ? editor_.shownForm_->Frame() : nullptr;
  return frame && frame->parentWidget() == editor_.picCmd;
}

void CommandPane::ClearCmd() {
  QString k = editor_.cmdTag_;
  if (k.isEmpty())
    return;
  const auto record = editor_.oCmdFields->Item(k);
  const bool wasChanged = record && record->Changed;
  const auto cmd = editor_.templateOf(k);
  // The form is stored only into a record of its own type, and only while
  // its frame is in this pane: otherwise another editor (or another
  // command) has loaded the form since, and its values are not ours.
  const bool ownForm = editor_.shownForm_ && cmd && cmd->Form() == editor_.shownForm_ && frameInPane();
  const bool globalValueForm =
      editor_.shownForm_ && editor_.shownForm_->Title().toUpper() == QLatin1String("GLOBAL VALUE");
  if (ownForm && k.contains(kGlobalValueDot))
    k = editor_.ops_->storeGlobalValue(editor_.shownForm_.get(), k, true);
  else if (ownForm && !globalValueForm)
    editor_.oCmdFields->SetFields(editor_.shownForm_.get(), k);
  const auto stored = editor_.oCmdFields->Item(k);
  if (k.contains(QLatin1String("EXTERNALSUBROUTINE")) && wasChanged)
    editor_.file_->LoadExternalFile();
  if (stored)
    editor_.tree_->setNodeText(editor_.nodes_.value(k), *stored);
  if (stored && stored->Changed)
    ValidateFields(false);
  takeFrameDown();
  editor_.cmdTag_.clear();
}

void CommandPane::DrawCmd(QString &sKey, bool bClearCmd) {
  if (bClearCmd) {
    ClearCmd();
    sKey = editor_.NodeKey(editor_.tvwList->currentItem());
  }
  const auto cmd = editor_.templateOf(sKey);
  QTreeWidgetItem *node = editor_.nodes_.value(sKey);
  editor_.cmdTag_ = sKey;
  editor_.SetPanel(QStringLiteral("CmdKey"), sKey);
  const auto record = editor_.oCmdFields->Item(sKey);
  if (!cmd) {
    // Nothing to edit (no command, or one whose plug-in is not installed):
    // the reason is shown instead of a frame.
    const QString reasons = record ? FailLines(record->FailText) : QString();
    const bool wasVisible = editor_.txtErrors->isVisible();
    editor_.txtErrors->setPlainText(reasons);
    editor_.txtErrors->setVisible(!reasons.isEmpty());
    if (wasVisible != editor_.txtErrors->isVisible())
      editor_.SizeControls();
    editor_.cmdButton(8)->setEnabled(false);
    editor_.ShowCommandsValidity();
    return;
  }
  editor_.shownForm_ = cmd->Form();
  if (!editor_.shownForm_)
    return;
  editor_.shownForm_->setParent(&editor_);
  if (QWidget *frame = editor_.shownForm_->Frame()) {
    frame->setParent(editor_.picCmd);
    frame->move(0, 0);
    frame->raise();
    // The pane shows one page: a page drawn without taking the one before
    // down (a Global Value) would otherwise show through it, since pages
    // paint no background of their own.
    for (QWidget *other : editor_.picCmd->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
      if (other != frame) {
        other->hide();
        other->setParent(nullptr);
      }
  }
  editor_.oCmdFields->GetFields(editor_.shownForm_.get(), sKey);
  ValidateFields(true);
  if (record)
    editor_.tree_->setNodeText(node, *record);
  editor_.cmdButton(8)->setEnabled(cmd->CanTest());
  if (record) {
    if (record->Valid) {
      editor_.tree_->setNodeImage(node, cmd->Key());
    } else {
      editor_.tree_->setNodeImage(node, cmd->Key() + QStringLiteral("INVALID"));
      editor_.txtErrors->setPlainText(errorText(*record));
    }
  }
  editor_.oCmdFields->UpdateGlobalValueLists(editor_.NodeKey(node), false);
  editor_.ShowCommandsValidity();
  if (QWidget *frame = editor_.shownForm_->Frame()) {
    frame->resize(editor_.PageSize());
    frame->setVisible(true);
    editor_.orderTabs();
  }
  editor_.picCmd->setEnabled(!IsInExternalSubRoutine(*editor_.tree_, editor_.cmdTag_));
}

void CommandPane::ValidateFields(bool bForceCheck) {
  if (editor_.txtErrors->toPlainText() == editorstrings::Load(437))
    return;
  const bool wasVisible = editor_.txtErrors->isVisible();
  const auto record = editor_.oCmdFields->Item(editor_.CurrentKey());
  const auto shown = editor_.oCmdFields->Item(editor_.cmdTag_);
  // A change of the command leaves a note over it behind: it told of the
  // command as it was.
  if (shown && shown->Changed && shown->Key == editor_.noteKey_) {
    editor_.noteKey_.clear();
    editor_.note_.clear();
  }
  if (record && shown && (record->Changed || bForceCheck)) {
    const QString setting =
        IniHelper().ReadValue(QStringLiteral("Rules"), QStringLiteral("AutoCorrect"),
                              AppDataFile(editor_.cmds_->ID() + QStringLiteral(".ini")), QStringLiteral("0"));
    const bool autoCorrect = conv::ToBoolean(setting).value_or(false);
    const bool valid = editor_.oCmdFields->ValidateFields(editor_.shownForm_.get(), editor_.cmdTag_, autoCorrect);
    if (!valid && shown->FailText.contains(editorstrings::Load(422)))
      editor_.oCmdFields->GetFields(editor_.shownForm_.get(), editor_.cmdTag_);
  }
  const QString reasons = shown ? errorText(*shown) : QString();
  editor_.txtErrors->setPlainText(reasons);
  if (reasons.isEmpty()) {
    editor_.txtErrors->hide();
  } else {
    editor_.txtErrors->show();
    // The shown command's own node: while the arrow keys move through the
    // tree, the node left behind is still the current one here.
    if (shown)
      editor_.tree_->setNodeText(editor_.nodes_.value(editor_.cmdTag_), *shown);
  }
  if (wasVisible != editor_.txtErrors->isVisible())
    editor_.SizeControls();
}

QString CommandPane::errorText(const Fields &record) const {
  const QString own = FailLines(record.FailText);
  if (editor_.note_.isEmpty() || record.Key != editor_.noteKey_)
    return own;
  return own.trimmed().isEmpty() ? editor_.note_ : editor_.note_ + QStringLiteral("\r\n") + own;
}

void CommandPane::cmdButton_Click(int Index) {
  switch (Index) {
  case 2:
    editor_.host_.ShowCommandHelp(editor_.ShownHelpContextID(), editor_.ShownHelpModule());
    editor_.focusTree();
    break;
  case 6:
    editor_.setChanged(true);
    editor_.focusTree();
    break;
  case 7:
    editor_.oCmdFields->GetFields(editor_.shownForm_.get(), editor_.cmdTag_);
    editor_.focusTree();
    break;
  case 8: {
    // Running commands one by one is running the file: a run lock asks its
    // password first.
    if (!editor_.testMode_ && !editor_.locks_->RunUnlocked())
      break;
    // The keyboard leaves the editor while its controls change: a control
    // disabled with the focus would hand it on down the Tab order, through
    // the page's fields and their focus handlers.
    if (QWidget *focus = QApplication::focusWidget(); focus && editor_.isAncestorOf(focus))
      focus->clearFocus();
    editor_.cmdButton(8)->setEnabled(false);
    editor_.picCmd->setEnabled(false);
    SetEditMode(!editor_.testMode_);
    if (editor_.testMode_) {
      editor_.host_.EndTest(editor_);
      if (const auto query = editor_.oCmdFields->Item(runstate::QueryKey()))
        while (query->Count() > 0)
          query->Remove(1);
    } else {
      editor_.host_.TestCommand(editor_, editor_.cmdTag_);
    }
    editor_.testMode_ = !editor_.testMode_;
    editor_.cmdButton(8)->setEnabled(true);
    editor_.picCmd->setEnabled(true);
    // Back on the button pressed while the commands are tried (it ends test
    // mode), on the tree once test mode is over.
    if (editor_.testMode_ || !editor_.tvwList->isEnabled())
      editor_.cmdButton(8)->setFocus(Qt::OtherFocusReason);
    else
      editor_.focusTree();
    break;
  }
  default: break;
  }
}

void CommandPane::TestCmd() {
  if (editor_.locks_->RunUnlocked())
    editor_.host_.TestCommand(editor_, editor_.cmdTag_);
}

void CommandPane::SetEditMode(bool bTestMode) {
  editor_.oCmdFields->SetFields(editor_.shownForm_.get(), editor_.cmdTag_);
  for (QWidget *w : {static_cast<QWidget *>(editor_.txtDescription), static_cast<QWidget *>(editor_.chkLock[0]),
                     static_cast<QWidget *>(editor_.chkLock[1]), static_cast<QWidget *>(editor_.cmdButton(6)),
                     static_cast<QWidget *>(editor_.cmdButton(7)), static_cast<QWidget *>(editor_.tvwList)})
    w->setEnabled(!bTestMode);
  if (bTestMode) {
    editor_.cmdButton(8)->setText(editorstrings::Load(435));
    editor_.txtDescription->setBackgroundRole(QPalette::Button);
    editor_.txtErrors->setPlainText(editorstrings::Load(437));
    editor_.txtErrors->show();
  } else {
    editor_.cmdButton(8)->setText(editorstrings::Load(436));
    editor_.txtDescription->setBackgroundRole(QPalette::Base);
    // The note goes with test mode, so edited commands are validated again
    // at once.
    editor_.txtErrors->clear();
    editor_.txtErrors->hide();
  }
  editor_.SizeControls();
  if (editor_.shownForm_)
    editor_.shownForm_->setTestMode(bTestMode);
}

void CommandPane::DoDeactivate() {
  QString key = editor_.cmdTag_;
  if (editor_.host_.ToolboxParent() == &editor_) {
    DrawCmd(key, true);
    editor_.oCmdFields->SetFields(editor_.shownForm_.get(), editor_.cmdTag_);
    if (const auto record = editor_.oCmdFields->Item(editor_.cmdTag_))
      editor_.tree_->setNodeText(editor_.nodes_.value(editor_.cmdTag_), *record);
  }
  takeFrameDown();
  key = editor_.cmdTag_;
  DrawCmd(key, false);
  editor_.picBuffer->setGeometry(editor_.picCmd->geometry());
  CaptureWindowImage(editor_.picCmd, editor_.picBuffer, 0, 0, 0, 0);
  editor_.picBuffer->show();
  editor_.picBuffer->raise();
  editor_.vsbScroll->raise();
  editor_.picHsbScroll->raise();
  editor_.picCmd->hide();
}

void CommandPane::DoActivate() {
  editor_.host_.SetToolboxParent(&editor_);
  editor_.picCmd->show();
  QString key = editor_.cmdTag_;
  if (!key.isEmpty())
    DrawCmd(key, false);
  editor_.picBuffer->hide();
  editor_.tree_->ResetEditor();
}

// The shown command's unstored edits go into the document before the
// document is copied or changed around it.
void CommandPane::storeShownCommand() {
  if (editor_.cmdTag_.isEmpty() || !editor_.shownForm_ || !frameInPane())
    return;
  const auto cmd = editor_.templateOf(editor_.cmdTag_);
  if (!cmd || cmd->Form() != editor_.shownForm_)
    return;
  if (editor_.cmdTag_.contains(kGlobalValueDot)) {
    // A copy of the key: the rename moves cmdTag_ to the new key while it
    // still needs the old one to rewrite the references.
    const QString key = editor_.cmdTag_;
    editor_.cmdTag_ = editor_.ops_->storeGlobalValue(editor_.shownForm_.get(), key, true);
  } else
    editor_.oCmdFields->SetFields(editor_.shownForm_.get(), editor_.cmdTag_);
  if (const auto record = editor_.oCmdFields->Item(editor_.cmdTag_))
    editor_.tree_->setNodeText(editor_.nodes_.value(editor_.cmdTag_), *record);
}

void CaptureWindowImage(QWidget *source, QLabel *destination, int sourceX, int sourceY, int destX, int destY) {
  if (!source || !destination)
    return;
  const QPixmap shot = source->grab(QRect(sourceX, sourceY, source->width(), source->height()));
  QPixmap canvas(destination->size().expandedTo(QSize(1, 1)));
  canvas.fill(Qt::transparent);
  QPainter painter(&canvas);
  painter.drawPixmap(destX, destY, shot);
  painter.end();
  destination->setPixmap(canvas);
}
