#pragma once
// Drag and drop of commands in the sequence editor's tree: a command dragged
// within its tree moves where the placement rule lets it land; one dragged
// into another editor is copied there. Whatever way a drag ends, the drag
// state ends with it.

#include <QString>
#include <memory>

class CmdFields;
class QMouseEvent;
class QPoint;
class QTreeWidgetItem;
class frmSequenceEditor;

class EditorDragDrop final {
public:
  explicit EditorDragDrop(frmSequenceEditor &editor);
  ~EditorDragDrop();

  bool BeginDrag(QTreeWidgetItem *over);
  void tvwList_DragOver(QTreeWidgetItem *target);
  void tvwList_DragDrop();
  void EndDrag();
  bool DropFromEditor(frmSequenceEditor &source, QTreeWidgetItem *target);
  // A move or a button release of the mouse over the tree: starts a drag
  // (left button held on a move), follows it and drops it. True when the
  // drag took the event.
  bool TreeMouseEvent(const QMouseEvent &event);

  bool Dragging() const { return dragging_; }
  QString DragIcon() const { return dragIcon_; }
  // Where a cut made by the drag goes, apart from the command clipboard.
  CmdFields &DragBuffer() { return *dragBuffer_; }
  // A node taken out of the tree is no drop target any more.
  void ForgetNode(const QTreeWidgetItem *node);

private:
  bool prepareDrop(const QString &draggedKey, const QString &targetKey);
  void copyCurrentForDrag();
  // The drag under the pointer: it shows the drag picture as the pointer,
  // follows the moves over this tree or another editor's, and drops where
  // the button is let go.
  void startDrag();
  void dragMoved(const QPoint &pos);
  void dragReleased(const QPoint &pos);
  void showDragPicture();
  // The drop rule of another editor's tree for the dragged command.
  void dragOverOtherEditor(frmSequenceEditor &other, QTreeWidgetItem *over);
  // Another open editor whose tree lies under a point of this tree's
  // viewport, with the point in that tree's viewport; nullptr when none.
  frmSequenceEditor *editorTreeAt(const QPoint &pos, QPoint &there) const;

  frmSequenceEditor &editor_;
  std::unique_ptr<CmdFields> dragBuffer_;
  bool dragging_ = false;
  QString dragIcon_;
  QTreeWidgetItem *dropTarget_ = nullptr;
  bool dragCursor_ = false; // the drag picture is the pointer
};
