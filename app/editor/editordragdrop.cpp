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

#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTreeWidget>

using namespace editorkeys;

namespace {

const QString kMimeType = QStringLiteral("application/x-orbelle-command");

// The editor a drag of commands came from: the drag's source is that
// editor's tree. Drags from elsewhere (files, other programs) have none.
frmSequenceEditor *dragSourceOf(const QDropEvent &event) {
  const QMimeData *mime = event.mimeData();
  if (!mime || !mime->hasFormat(kMimeType))
    return nullptr;
  auto *tree = qobject_cast<QTreeWidget *>(event.source());
  return tree ? qobject_cast<frmSequenceEditor *>(tree->parentWidget()) : nullptr;
}

} // namespace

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

// A drag with the left button: the tree shows where the command may go, and
// whatever way the drag ends, the drag state ends with it.
void EditorDragDrop::startDrag() {
  auto *mime = new QMimeData;
  mime->setData(kMimeType, QByteArray());
  auto *drag = new QDrag(editor_.tvwList);
  drag->setMimeData(mime);
  drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
  EndDrag();
}

bool EditorDragDrop::TreeDragEvent(QEvent *event) {
  QTreeWidget *tree = editor_.tvwList;
  if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
    auto *drag = static_cast<QDragMoveEvent *>(event);
    frmSequenceEditor *source = dragSourceOf(*drag);
    if (!source)
      return false;
    QTreeWidgetItem *over = tree->itemAt(drag->position().toPoint());
    bool allowed = false;
    if (source == &editor_) {
      tvwList_DragOver(over);
      allowed = dragIcon_ == QLatin1String("DRAG");
    } else if (over && editor_.userValidated_) {
      QString relative = frmSequenceEditor::NodeKey(over);
      const auto templates = editor_.CmdTemplates();
      allowed =
          templates && InsertPosition(source->CurrentKey(), relative, *editor_.tree_, *templates) != placement::Refused;
    }
    if (allowed)
      drag->acceptProposedAction();
    else
      drag->ignore();
    return true;
  }
  if (event->type() == QEvent::Drop) {
    auto *drop = static_cast<QDropEvent *>(event);
    frmSequenceEditor *source = dragSourceOf(*drop);
    if (!source)
      return false;
    QTreeWidgetItem *target = tree->itemAt(drop->position().toPoint());
    if (source == &editor_) {
      tvwList_DragOver(target);
      tvwList_DragDrop();
    } else {
      DropFromEditor(*source, target);
    }
    drop->acceptProposedAction();
    return true;
  }
  return false;
}
