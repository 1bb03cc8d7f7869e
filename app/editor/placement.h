#pragma once
// Where a command may stand in the command tree. Pure functions over a view
// of the tree and the command templates, so the rules are tested by tables.

#include <QString>
#include <QStringList>

class CmdTemplates;

// Tree relationship codes of a placement.
namespace placement {
constexpr qint32 Refused = -1;
constexpr qint32 Next = 2;     // the new node becomes the next sibling
constexpr qint32 Previous = 3; // the new node becomes the previous sibling
constexpr qint32 Child = 4;    // the new node becomes the last child
} // namespace placement

// What the rules need to know of the tree.
class PlacementTree {
public:
  virtual ~PlacementTree();
  virtual bool HasNode(const QString &key) const = 0;
  // Key of the parent node; "" for a top-level node.
  virtual QString ParentKey(const QString &key) const = 0;
  virtual QStringList ChildKeys(const QString &key) const = 0;
  virtual bool Expanded(const QString &key) const = 0;
};

// Template key of a command key: the text before the first ".".
QString TemplateKeyOf(const QString &key);

// The relationship of a new command of sNewKey (a full key or a bare template
// key) to the node sNodeKey, which on return names the node the result
// relates to. Refused inside External Sub Routines as well as on them, since
// their procedures come from their own file.
qint32 InsertPosition(const QString &sNewKey, QString &sNodeKey, const PlacementTree &tree,
                      const CmdTemplates &templates);

// The last of the Global Value Assign nodes with which the children of a node
// begin; "" when its first child is no assignment or it has none.
QString LastGlobalValueAssignChild(const PlacementTree &tree, const QString &nodeKey);

// Whether the node lies inside an External Sub Routine (below one).
bool IsInExternalSubRoutine(const PlacementTree &tree, const QString &nodeKey);

// Which commands the tree's pop-up menu offers at a node: for each non-root
// template in collection order whether it is visible, and whether "(None)" is.
struct PopupCommands {
  QStringList visible; // template keys shown
  bool none = false;
};
PopupCommands FilterPopupCommands(const QString &nodeKey, const CmdTemplates &templates);

// Whether node `nodeKey` lies below `ancestorKey` (a node is never below itself).
bool IsDescendantNode(const PlacementTree &tree, const QString &ancestorKey, const QString &nodeKey);

// Whether the dragged command may be dropped on the target node ("" when the
// pointer is over no node): the picture "DRAG" when true, "NODRAG" when not.
// draggedTxtParent is the dragged record's field "txtParent" (the command a
// Global Value Assign belongs to).
bool DropAllowed(const QString &draggedKey, const QString &targetKey, const QString &draggedTxtParent,
                 const PlacementTree &tree, const CmdTemplates &templates);
