#pragma once
// Drag and drop of commands in the sequence editor's tree: a command dragged
// within its tree moves where the placement rule lets it land; one dragged
// into another editor is copied there. Whatever way a drag ends, the drag
// state ends with it.

#include <QString>
#include <memory>

class CmdFields;
class QEvent;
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
  // Starts the drag of the current node (left button held on a move).
  void startDrag();
  // A drag entering, moving over or dropped on the tree; true when it was a
  // drag of commands and has been answered.
  bool TreeDragEvent(QEvent *event);

  bool Dragging() const { return dragging_; }
  QString DragIcon() const { return dragIcon_; }
  CmdFields &DragBuffer() { return *dragBuffer_; }
  // A node taken out of the tree is no drop target any more.
  void ForgetNode(const QTreeWidgetItem *node);

private:
  bool prepareDrop(const QString &draggedKey, const QString &targetKey);
  void copyCurrentForDrag();

  frmSequenceEditor &editor_;
  std::unique_ptr<CmdFields> dragBuffer_;
  bool dragging_ = false;
  QString dragIcon_;
  QTreeWidgetItem *dropTarget_ = nullptr;
};
