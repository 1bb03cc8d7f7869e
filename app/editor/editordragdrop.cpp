#include "editordragdrop.h"

#include "cmdfields.h"
#include "cmdtemplates.h"
#include "commandpane.h"
#include "editorhost.h"
#include "editorkeys.h"
#include "editoroperations.h"
#include "editorstrings.h"
#include "editortree.h"
#include "frmsequenceeditor.h"
#include "icmd.h"
#include "icmdform.h"
#include "icmds.h"
#include "placement.h"
#include "treequiet.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTreeWidget>
#include <utility>

using namespace editorkeys;

EditorDragDrop::EditorDragDrop(frmSequenceEditor &editor)
    : editor_(editor), dragBuffer_(std::make_unique<CmdFields>()) {}

EditorDragDrop::~EditorDragDrop() = default;

void EditorDragDrop::ForgetNode(const QTreeWidgetItem *node) {
  if (node == dropTarget_)
    dropTarget_ = nullptr;
}

bool EditorDragDrop::BeginDrag(QTreeWidgetItem *over) {
  if (!editor_.current_ || !editor_.userValidated_ || editor_.collapsing_ || !over || over == editor_.current_)
    return false;
  dragging_ = true;
  dragIcon_ = QStringLiteral("DRAG");
  return true;
}

void EditorDragDrop::tvwList_DragOver(QTreeWidgetItem *target) {
  if (!dragging_)
    return;
  dropTarget_ = target;
  const auto templates = editor_.CmdTemplates();
  const QString dragged = editor_.CurrentKey();
  const auto record = editor_.oCmdFields->Item(dragged);
  const QString txtParent = record ? record->Value(QStringLiteral("txtParent")).toString() : QString();
  const bool allowed =
      templates && DropAllowed(dragged, editor_.NodeKey(target), txtParent, *editor_.tree_, *templates);
  dragIcon_ = allowed ? QStringLiteral("DRAG") : QStringLiteral("NODRAG");
}

// The drop rule accepts a collapsed container that holds commands while the
// placement puts the command beside it, where it may not stand. Such a drop
// opens the container so the command lands in it; a drop that would land
// nowhere is not made at all.
bool EditorDragDrop::prepareDrop(const QString &draggedKey, const QString &targetKey) {
  const auto templates = editor_.CmdTemplates();
  if (!templates)
    return false;
  QString relative = targetKey;
  if (InsertPosition(draggedKey, relative, *editor_.tree_, *templates) != placement::Refused)
    return true;
  QTreeWidgetItem *target = editor_.nodes_.value(targetKey);
  const auto targetCmd = editor_.templateOf(targetKey);
  const auto draggedCmd = editor_.templateOf(draggedKey);
  if (!target || !targetCmd || !draggedCmd || !targetCmd->Children() || target->isExpanded() ||
      targetCmd->ChildType() != draggedCmd->ParentType())
    return false;
  {
    Quiet quiet(editor_.quiet_);
    target->setExpanded(true);
  }
  relative = targetKey;
  return InsertPosition(draggedKey, relative, *editor_.tree_, *templates) != placement::Refused;
}

void EditorDragDrop::tvwList_DragDrop() {
  if (dropTarget_ && dragging_ && editor_.userValidated_ && !editor_.collapsing_) {
    if (dragIcon_ != QLatin1String("DRAG")) {
      Quiet quiet(editor_.quiet_);
      editor_.tvwList->setCurrentItem(editor_.current_);
    } else if (prepareDrop(editor_.CurrentKey(), editor_.NodeKey(dropTarget_))) {
      editor_.tvwList->setEnabled(false);
      const QString targetKey = editor_.NodeKey(dropTarget_);
      editor_.ops_->EditCut();
      if (!editor_.ops_->EditPaste(*dragBuffer_, editor_.nodes_.value(targetKey)) && dragBuffer_->Count() > 0)
        editor_.ops_->EditPaste(*dragBuffer_, editor_.current_); // back beside where it was cut
      editor_.tvwList->setEnabled(!editor_.executing_);
    }
  }
  EndDrag();
}

void EditorDragDrop::EndDrag() {
  dragging_ = false;
  dragIcon_.clear();
  dropTarget_ = nullptr;
  if (QWidget::mouseGrabber() == editor_.tvwList->viewport())
    editor_.tvwList->viewport()->releaseMouse();
  if (std::exchange(dragCursor_, false))
    QApplication::restoreOverrideCursor();
}

void EditorDragDrop::copyCurrentForDrag() {
  editor_.pane_->storeShownCommand();
  editor_.ops_->CopyToClipboard(*dragBuffer_, false);
}

bool EditorDragDrop::DropFromEditor(frmSequenceEditor &source, QTreeWidgetItem *target) {
  if (&source == &editor_ || !editor_.userValidated_ || !target)
    return false;
  EditorDragDrop &other = *source.drag_;
  other.copyCurrentForDrag();
  return editor_.ops_->EditPaste(*other.dragBuffer_, target);
}

bool EditorDragDrop::TreeMouseEvent(const QMouseEvent &event) {
  // A drag keeps the pointer from the press that began it until the button
  // is let go: the tree's own handling of the moves (which would drag the
  // selection along) is left out meanwhile.
  const QPoint pos = event.position().toPoint();
  if (event.type() == QEvent::MouseMove) {
    if (dragging_) {
      dragMoved(pos);
      return true;
    }
    if (event.buttons() == Qt::LeftButton && BeginDrag(editor_.tvwList->itemAt(pos))) {
      startDrag();
      dragMoved(pos);
      return true;
    }
    return false;
  }
  if (event.type() == QEvent::MouseButtonRelease && dragging_) {
    if (event.button() == Qt::LeftButton)
      dragReleased(pos);
    return true;
  }
  return false;
}

// A drag with the left button: the pointer shows whether the command may go
// where it is, and whatever way the drag ends, the drag state ends with it.
void EditorDragDrop::startDrag() {
  showDragPicture();
  editor_.tvwList->viewport()->grabMouse();
}

void EditorDragDrop::showDragPicture() {
  const QIcon picture = editor_.host_.CommandImage(dragIcon_);
  const QCursor cursor = picture.isNull()
                             ? QCursor(dragIcon_ == QLatin1String("DRAG") ? Qt::DragMoveCursor : Qt::ForbiddenCursor)
                             : QCursor(picture.pixmap(32, 32));
  if (dragCursor_) {
    QApplication::changeOverrideCursor(cursor);
  } else {
    QApplication::setOverrideCursor(cursor);
    dragCursor_ = true;
  }
}

// The editor under the pointer is found through the window system rather
// than a list of open editors: the topmost window there is the one the user
// sees.
frmSequenceEditor *EditorDragDrop::editorTreeAt(const QPoint &pos, QPoint &there) const {
  const QPoint global = editor_.tvwList->viewport()->mapToGlobal(pos);
  for (QWidget *w = QApplication::widgetAt(global); w; w = w->parentWidget()) {
    auto *other = qobject_cast<frmSequenceEditor *>(w);
    if (!other)
      continue;
    QWidget *viewport = other->tvwList->viewport();
    const QPoint local = viewport->mapFromGlobal(global);
    if (other == &editor_ || !other->isVisible() || !viewport->isVisible() || !viewport->rect().contains(local))
      return nullptr;
    there = local;
    return other;
  }
  return nullptr;
}

void EditorDragDrop::dragOverOtherEditor(frmSequenceEditor &other, QTreeWidgetItem *over) {
  // Over another editor: a copy goes where its placement rule lets it.
  QString relative = frmSequenceEditor::NodeKey(over);
  const auto templates = other.CmdTemplates();
  const bool allowed = over && other.userValidated_ && templates &&
                       InsertPosition(editor_.CurrentKey(), relative, *other.tree_, *templates) != placement::Refused;
  dropTarget_ = nullptr;
  dragIcon_ = allowed ? QStringLiteral("DRAG") : QStringLiteral("NODRAG");
}

void EditorDragDrop::dragMoved(const QPoint &pos) {
  QPoint there;
  if (editor_.tvwList->viewport()->rect().contains(pos))
    tvwList_DragOver(editor_.tvwList->itemAt(pos));
  else if (frmSequenceEditor *other = editorTreeAt(pos, there))
    dragOverOtherEditor(*other, other->tvwList->itemAt(there));
  else
    tvwList_DragOver(nullptr);
  showDragPicture();
}

void EditorDragDrop::dragReleased(const QPoint &pos) {
  QPoint there;
  if (editor_.tvwList->viewport()->rect().contains(pos)) {
    tvwList_DragOver(editor_.tvwList->itemAt(pos));
    tvwList_DragDrop();
  } else if (frmSequenceEditor *other = editorTreeAt(pos, there)) {
    EndDrag();
    other->DropFromEditor(editor_, other->tvwList->itemAt(there));
  }
  EndDrag();
}
