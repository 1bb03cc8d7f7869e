/*
 * Decides where a new or dragged command may go in the command tree, and which commands a popup
 * offers for a node. The tree and the templates are only read. The part of a key before its first
 * dot finds the template, and a container accepts a command when its ChildType equals the
 * command's ParentType. External subroutines are closed: no insertion or drop is accepted on or
 * below one.
 */
#include "placement.h"

#include "cmdtemplates.h"

namespace {

const QLatin1String kExternal("EXTERNALSUBROUTINE");
const QLatin1String kAssign("GLOBALVALUEASSIGN");

// The kind a container holds equals the kind of the new command.
bool holds(const ICmd *container, const ICmd &newCmd) {
  return container && container->ChildType() == newCmd.ParentType();
}

} // namespace

PlacementTree::~PlacementTree() = default;

// SUBROUTINE.12 gives SUBROUTINE; a key without a dot is returned whole.
QString TemplateKeyOf(const QString &key) {
  const qsizetype dot = key.indexOf(u'.');
  return dot < 0 ? key : key.left(dot);
}

// Only the unbroken run at the front counts: with two assignments, another command and a third
// assignment, the second is returned. The result is empty when the first child is no assignment.
QString LastGlobalValueAssignChild(const PlacementTree &tree, const QString &nodeKey) {
  QString last;
  for (const QString &child : tree.ChildKeys(nodeKey)) {
    if (!child.contains(kAssign))
      break;
    last = child;
  }
  return last;
}

// Tests the ancestors only, so an external subroutine's own node gives false; callers check the
// node's key themselves where it matters.
bool IsInExternalSubRoutine(const PlacementTree &tree, const QString &nodeKey) {
  // The walk is bounded by the tree's depth; a node is never its own ancestor.
  for (QString key = tree.ParentKey(nodeKey); !key.isEmpty(); key = tree.ParentKey(key))
    if (key.contains(kExternal))
      return true;
  return false;
}

// sNodeKey is both input and output: the returned place is relative to the key it holds
// afterwards, so the two must be used together.
qint32 InsertPosition(const QString &sNewKey, QString &sNodeKey, const PlacementTree &tree,
                      const CmdTemplates &templates) {
  using namespace placement;
  if (sNodeKey.contains(kExternal) || !tree.HasNode(sNodeKey) || IsInExternalSubRoutine(tree, sNodeKey))
    return Refused;
  const auto newCmd = templates.Item(TemplateKeyOf(sNewKey));
  const auto nodeCmd = templates.Item(TemplateKeyOf(sNodeKey));
  if (!newCmd || !nodeCmd)
    return Refused;

  const QStringList children = tree.ChildKeys(sNodeKey);
  const QString parentKey = tree.ParentKey(sNodeKey);
  const auto parentCmd = parentKey.isEmpty() ? nullptr : templates.Item(TemplateKeyOf(parentKey));

  // First among the children, after their leading assignments.
  auto firstChildPlace = [&]() {
    // Needs at least one child, which both callers check. With two leading assignments the second
    // becomes the reference and the new command follows it; with none, it goes before the first
    // child.
    const QString last = LastGlobalValueAssignChild(tree, sNodeKey);
    if (last.isEmpty()) {
      sNodeKey = children.first();
      return Previous;
    }
    sNodeKey = last;
    return Next;
  };

  if (sNewKey.contains(kAssign)) {
    if (sNodeKey.contains(kAssign))
      return Next;
    if (!nodeCmd->GlobalValues())
      return Refused;
    if (!nodeCmd->Children() || children.isEmpty())
      return Child;
    return firstChildPlace();
  }

  // Stays false for a node without a parent, since there is no container to hold a sibling.
  const bool besideAllowed = holds(parentCmd.get(), *newCmd);
  if (!nodeCmd->Children())
    return besideAllowed ? Next : Refused;
  if (!children.isEmpty()) {
    // A collapsed node counts as a single item, so the command goes after it and not among its
    // hidden children. The root is exempt because nothing can stand beside it.
    if (!tree.Expanded(sNodeKey) && !nodeCmd->Root())
      return besideAllowed ? Next : Refused;
    return holds(nodeCmd.get(), *newCmd) ? firstChildPlace() : Refused;
  }
  // An empty container takes the command inside if the kinds match and otherwise falls back to the
  // place beside it; an expanded one with children refuses instead.
  if (holds(nodeCmd.get(), *newCmd))
    return Child;
  if (parentKey.isEmpty())
    return Refused;
  return besideAllowed ? Next : Refused;
}

PopupCommands FilterPopupCommands(const QString &nodeKey, const CmdTemplates &templates) {
  PopupCommands result;
  const QString type = TemplateKeyOf(nodeKey);
  for (const auto &cmd : templates) {
    if (!cmd || cmd->Root())
      continue;
    const QString key = cmd->Key();
    const bool procedure = key.contains(QLatin1String("SUBROUTINE"));
    // A subroutine section offers only the keys containing SUBROUTINE, other nodes only the rest,
    // and an external subroutine nothing.
    if (type == QLatin1String("SUBROUTINESECTION")) {
      if (procedure)
        result.visible << key;
    } else if (type == kExternal) {
      result.none = true;
    } else if (!procedure) {
      result.visible << key;
    }
  }
  return result;
}

bool IsDescendantNode(const PlacementTree &tree, const QString &ancestorKey, const QString &nodeKey) {
  for (QString key = tree.ParentKey(nodeKey); !key.isEmpty(); key = tree.ParentKey(key))
    if (key == ancestorKey)
      return true;
  return false;
}

bool DropAllowed(const QString &draggedKey, const QString &targetKey, const QString &draggedTxtParent,
                 const PlacementTree &tree, const CmdTemplates &templates) {
  if (targetKey.contains(kExternal) || IsInExternalSubRoutine(tree, draggedKey) ||
      IsInExternalSubRoutine(tree, targetKey))
    return false;
  if (targetKey.isEmpty() || !tree.HasNode(targetKey) || targetKey == draggedKey)
    return false;
  const QString parentKey = tree.ParentKey(draggedKey);
  if (!parentKey.isEmpty()) {
    const QStringList siblings = tree.ChildKeys(parentKey);
    const qsizetype at = siblings.indexOf(draggedKey);
    // With siblings A, B and C, dropping C on B is refused unless B is a repeat loop, while
    // dropping C on A goes on to the later checks.
    if (at > 0 && siblings.at(at - 1) == targetKey && !targetKey.contains(QLatin1String("REPEATLOOP")))
      return false;
  }
  // An assignment dropped on the node given as its text parent is accepted before any kinds are
  // compared.
  if (draggedKey.contains(kAssign) && draggedTxtParent == targetKey)
    return true;
  const auto dragged = templates.Item(TemplateKeyOf(draggedKey));
  const auto target = templates.Item(TemplateKeyOf(targetKey));
  if (!dragged || !target)
    return false;
  qint16 holds = target->ChildType();
  // A target that takes no children is judged by what its parent holds; without a parent, its own
  // ChildType stands.
  if (!target->Children()) {
    const QString targetParent = tree.ParentKey(targetKey);
    if (!targetParent.isEmpty()) {
      const auto parent = templates.Item(TemplateKeyOf(targetParent));
      if (!parent)
        return false;
      holds = parent->ChildType();
    }
  }
  if (dragged->ParentType() != holds)
    return false;
  // Moving a node below itself would make it its own ancestor, and the walks up the parents would
  // never end.
  return !IsDescendantNode(tree, draggedKey, targetKey);
}
