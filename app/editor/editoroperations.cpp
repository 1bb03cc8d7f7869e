/*
 * Changes the document and its tree together: check marks, copy, cut, paste, delete and the
 * renaming of global values. Each command is a record in oCmdFields and a node in the tree, joined
 * by the same key, so an operation that adds, removes or renames one must do the same to the
 * other. Cut and copy fill a buffer with records under their old keys, and paste gives them new
 * keys and maps the old parents to the new ones. Global values are keyed by name, so storing one
 * can change its key, and callers must go on with the key returned. Edits typed into the shown
 * form reach the record only through storeShownCommand, which therefore runs before a copy or cut.
 */
#include "editoroperations.h"

#include "cmdfields.h"
#include "cmdtemplates.h"
#include "commandpane.h"
#include "dialogs.h"
#include "editordragdrop.h"
#include "editorhost.h"
#include "editorkeys.h"
#include "editorstrings.h"
#include "editortree.h"
#include "frmsequenceeditor.h"
#include "icmd.h"
#include "icmdform.h"
#include "icmds.h"
#include "placement.h"
#include "treequiet.h"

#include <QTreeWidget>
#include <functional>

using namespace editorkeys;

// Gives the node and everything below it the same mark, in the tree and in the records. A node
// without a record gets only the mark.
void EditorOperations::ChangeNodeCheckDown(QTreeWidgetItem *oParentNode, bool bChecked) {
  if (!oParentNode)
    return;
  std::function<void(QTreeWidgetItem *)> down = [&](QTreeWidgetItem *node) {
    editor_.tree_->setNodeChecked(node, bChecked);
    if (const auto record = editor_.oCmdFields->Item(editor_.NodeKey(node))) {
      record->Selected = bChecked;
      record->Changed = true;
    }
    for (int i = 0; i < node->childCount(); ++i)
      down(node->child(i));
  };
  down(oParentNode);
  editor_.oCmdFields->Changed = true;
  editor_.ShowChangedStatus();
}

// Starts at the node itself and climbs to the root. A node already ticked is passed over, not
// taken as the end, so an unticked one above it is still found.
void EditorOperations::ChangeNodeCheckUp(QTreeWidgetItem *oChildNode) {
  for (QTreeWidgetItem *node = oChildNode; node; node = node->parent()) {
    if (node->checkState(0) == Qt::Checked)
      continue;
    editor_.tree_->setNodeChecked(node, true);
    if (const auto record = editor_.oCmdFields->Item(editor_.NodeKey(node))) {
      record->Selected = true;
      record->Changed = true;
    }
  }
  editor_.oCmdFields->Changed = true;
  editor_.ShowChangedStatus();
}

void EditorOperations::onItemChanged(QTreeWidgetItem *item, int column) {
  if (editor_.quiet_ || editor_.busy_ || column != 0 || !item)
    return;
  const auto record = editor_.oCmdFields->Item(editor_.NodeKey(item));
  const bool checked = item->checkState(0) == Qt::Checked;
  // The tree reports changes of caption and picture through the same signal. The record still
  // holds the old mark here, so equal values mean that something else changed.
  if (record && record->Selected == checked)
    return; // not a change of the check mark
  // A tick spreads both ways, since a ticked command needs ticked parents. Clearing one goes down
  // only: the parents may have other ticked commands.
  ChangeNodeCheckDown(item, checked);
  if (checked)
    ChangeNodeCheckUp(item);
}

// Fills the buffer with the current command, followed by all that stands below it. Returns false
// when there is no record or the command is a root; for a root the buffer still holds what is
// below it.
bool EditorOperations::CopyToClipboard(CmdFields &buffer, bool showInClipboardWindow) {
  buffer.RemoveAll();
  const QString key = editor_.CurrentKey();
  const auto record = editor_.oCmdFields->Item(key);
  if (!record)
    return false;
  const auto cmd = editor_.templateOf(key);
  const auto form = cmd ? cmd->Form() : nullptr;
  // The copy keeps the source's key and parent key: EditCut finds the records to remove by them,
  // and EditPaste uses them to rebuild the nesting.
  if (const auto copy = buffer.AddFields(form.get(), record->ParentKey, record->Key)) {
    CopyRecord(*record, *copy);
    // The copied command itself goes without its reasons; they are found
    // again when it is validated where it lands.
    copy->FailText.clear();
  }
  CopyChildren(buffer, record->Key, editor_.tree_->childrenIndex());
  if (showInClipboardWindow)
    if (QTreeWidget *clipboardTree = editor_.host_.ClipboardTree()) {
      clipboardTree->clear();
      editor_.tree_->AddAllNodes(*clipboardTree, buffer);
    }
  bool result = true;
  if (cmd && cmd->Root()) {
    // A root cannot be moved, so its own entry, the first one, is taken out and only its contents
    // stay in the buffer.
    buffer.Remove(1);
    result = false;
  }
  if (form)
    editor_.oCmdFields->GetFields(form.get(), key);
  return result;
}

// Everything below a command goes with it, the Global Value Assigns of
// commands that hold no other commands included, so a cut leaves no record
// behind without its command.
void EditorOperations::CopyChildren(CmdFields &buffer, const QString &parentKey,
                                    const QHash<QString, QList<std::shared_ptr<Fields>>> &children) {
  // A parent is added before its children. EditPaste relies on this order, as it skips a record
  // whose parent it has not met yet.
  for (const auto &record : children.value(parentKey)) {
    const auto cmd = editor_.templateOf(record->Key);
    const auto form = cmd ? cmd->Form() : nullptr;
    if (const auto copy = buffer.AddFields(form.get(), parentKey, record->Key))
      CopyRecord(*record, *copy);
    CopyChildren(buffer, record->Key, children);
  }
}

void EditorOperations::EditCopy() {
  if (!editor_.current_)
    return;
  // Values still being typed into the form are stored first, or the copy would hold the old ones.
  editor_.pane_->storeShownCommand();
  CopyToClipboard(editor_.host_.Clipboard(), true);
}

void EditorOperations::EditCut() {
  // A cut changes the document: the edit lock guards it as it guards delete.
  if (!editor_.current_ || !editor_.userValidated_)
    return;
  const QString key = editor_.CurrentKey();
  if (IsInExternalSubRoutine(*editor_.tree_, key))
    return;
  editor_.pane_->storeShownCommand();
  // A drag uses its own buffer, so moving a command leaves the user's clipboard as it was.
  CmdFields &buffer = editor_.drag_->Dragging() ? editor_.drag_->DragBuffer() : editor_.host_.Clipboard();
  QTreeWidgetItem *cut = editor_.current_;
  const bool ok = CopyToClipboard(buffer, !editor_.drag_->Dragging());
  if (ok) {
    QTreeWidgetItem *parent = cut->parent();
    const int at = parent ? parent->indexOfChild(cut) : editor_.tvwList->indexOfTopLevelItem(cut);
    QTreeWidgetItem *previous =
        at > 0 ? (parent ? parent->child(at - 1) : editor_.tvwList->topLevelItem(at - 1)) : nullptr;
    // The selection moves to the previous sibling, or else the parent, while the cut node still
    // exists; afterwards there would be no node to find the neighbours from.
    editor_.SelectNode(previous ? previous : parent);
  }
  // The buffer's keys are those of the document, so it doubles as the list of what to remove. For
  // a root it lacks the root itself, which therefore stays. The global value lists are updated
  // while the record can still be looked up.
  for (const auto &record : buffer) {
    editor_.oCmdFields->UpdateGlobalValueLists(record->Key, true);
    editor_.tree_->removeNode(record->Key);
    editor_.oCmdFields->Remove(record->Key);
  }
  if (buffer.Count() > 0)
    editor_.oCmdFields->Changed = true;
  rebuildGlobalValueList();
  editor_.ShowChangedStatus();
}

// Where a pasted command goes below newParent: after the command pasted
// last (ref) or the command on the path down to it, else before the
// parent's first command, else as its only one.
EditorOperations::PastePlace EditorOperations::pastePlace(const QString &newParent, const QString &ref) const {
  // The starting case, a parent without children: the new command becomes its only child and its
  // record follows the parent's.
  PastePlace at{placement::Child, newParent, newParent};
  QTreeWidgetItem *parentNode = editor_.nodes_.value(newParent);
  const auto refRecord = editor_.oCmdFields->Item(ref);
  if (refRecord && refRecord->ParentKey == newParent) {
    at = {placement::Next, ref, ref};
  } else if (const QString onPath = editor_.tree_->ChildOnPath(newParent, ref); !onPath.isEmpty()) {
    // Example: P is pasted with its child C, then P's sibling Q. At Q the last pasted command is
    // C, which lies below P, so Q goes after P and not after C.
    at = {placement::Next, onPath, onPath};
  } else if (parentNode && parentNode->childCount() > 0) {
    // Only the tree position changes here. afterKey stays the parent's key, which puts the record
    // ahead of those of the parent's present children.
    at.place = placement::Previous;
    at.placeKey = editor_.NodeKey(parentNode->child(0));
  }
  return at;
}

bool EditorOperations::EditPaste(CmdFields &oClipboard, QTreeWidgetItem *oNode) {
  if (!editor_.userValidated_ || oClipboard.Count() == 0)
    return false;
  QTreeWidgetItem *target = oNode ? oNode : editor_.current_;
  const QString targetKey = editor_.NodeKey(target);
  const auto templates = editor_.CmdTemplates();
  if (!target || !templates || IsInExternalSubRoutine(*editor_.tree_, targetKey))
    return false;
  const auto first = oClipboard.Item(1);
  // The first command goes where the placement rule puts it, so a paste
  // never breaks the nesting rules.
  QString relative = targetKey;
  const qint32 rel = InsertPosition(first->Key, relative, *editor_.tree_, *templates);
  if (rel == placement::Refused)
    return false;
  // When the rule places the command inside relative, that is the parent; otherwise the command
  // becomes a sibling of relative and shares its parent.
  const QString firstParent = rel == placement::Child ? relative : editor_.tree_->ParentKey(relative);

  QHash<QString, QString> keyMap;
  // Maps keys of the buffer to keys of this document. Seeding it with the first record's parent
  // lets other records that had the same parent land beside the first one.
  keyMap.insert(first->ParentKey, firstParent);
  QString ref = targetKey;
  bool pasted = false;
  for (const auto &source : oClipboard) {
    if (!keyMap.contains(source->ParentKey))
      continue; // a record whose parent is not part of the set has no place
    const QString newParent = keyMap.value(source->ParentKey);
    const auto cmd = editor_.templateOf(source->Key);
    // A command without a template, such as one whose plug-in is not installed, is still pasted,
    // with the type taken from its old key.
    const QString type = cmd ? cmd->Key() : TemplateKeyOf(source->Key);

    const QString parentKey = newParent;
    const PastePlace at = pastePlace(newParent, ref);
    // A fresh number keeps the key unique even when the same clipboard is pasted twice: type
    // ASPIRATE and number 57 give "ASPIRATE.57".
    const QString key = type + u'.' + QString::number(editor_.oCmdFields->NextKey());
    const auto form = cmd ? cmd->Form() : nullptr;
    if (cmd)
      editor_.tree_->UseModuleOf(*cmd);
    editor_.oCmdFields->AddFields(form.get(), parentKey, key, at.afterKey);
    const auto record = editor_.oCmdFields->Item(key);
    if (!record)
      continue;
    keyMap.insert(source->Key, key);
    CopyRecord(*source, *record);
    record->Selected = source->Selected;
    // The copied value names a neighbour at the source. It is replaced by the record this one now
    // follows, which is the parent when no sibling stands before it.
    if (record->Item(QStringLiteral("VALIDATE:PreviousSiblingKey")))
      record->SetValue(QStringLiteral("VALIDATE:PreviousSiblingKey"), at.afterKey);
    // A pasted assignment belongs to the command it now stands under.
    if (key.contains(kAssignDot) && record->Item(QStringLiteral("txtParent")))
      record->SetValue(QStringLiteral("txtParent"), parentKey);
    editor_.oCmdFields->UpdateGlobalValueLists(key, false);

    editor_.tree_->AddRecordNode(*record, type, at.place, editor_.nodes_.value(at.placeKey));
    ref = key;
    pasted = true;
    if (key.contains(QLatin1String("SCRIPTFILEEXECUTE")))
      editor_.mbHasScriptCmd = true;
    // A global value is pasted under a number, say "GLOBALVALUE.57", and then takes its name as
    // key. The map and ref must follow to the final key, or later records would look for one that
    // is gone. If the name is already in use, the value stays "GLOBALVALUE.57" and is named "57".
    if (key.contains(kGlobalValueDot) && form) {
      editor_.oCmdFields->GetFields(form.get(), key);
      // Nothing refers to the numbered key, so no other command changes.
      ref = storeGlobalValue(form.get(), key, false);
      keyMap.insert(source->Key, ref);
    }
  }
  // The selection does not move to the pasted commands; the pane draws the current command again
  // because the loop may have put other values into the forms.
  QString shown = editor_.CurrentKey();
  editor_.pane_->DrawCmd(shown, false);
  if (pasted)
    editor_.oCmdFields->Changed = true;
  editor_.ShowChangedStatus();
  return pasted;
}

// An empty key means the tree's current item. The contents of an external procedure are protected
// unless bSkipExternalCheck is set, but the command that calls it can be deleted.
void EditorOperations::DeleteNode(const QString &sDeleteNode, bool bDeleteChildrenOnly, bool bSkipExternalCheck) {
  if (!editor_.userValidated_)
    return;
  const QString key = sDeleteNode.isEmpty() ? editor_.NodeKey(editor_.tvwList->currentItem()) : sDeleteNode;
  const auto record = editor_.oCmdFields->Item(key);
  if (!record)
    return;
  if (!bSkipExternalCheck && !key.contains(kExternal) && IsInExternalSubRoutine(*editor_.tree_, key))
    return;
  // A root is never deleted itself; the call only empties it.
  if (record->ParentKey.isEmpty())
    bDeleteChildrenOnly = true;
  editor_.tvwList->setUpdatesEnabled(false);
  // Every record below the command goes, deepest first, so none is left
  // behind without a path from a root.
  const auto children = editor_.tree_->childrenIndex();
  // Works from an index taken before the first removal, so the shrinking tree and document do not
  // disturb the walk.
  std::function<void(const QString &)> removeBelow = [&](const QString &parentKey) {
    for (const auto &child : children.value(parentKey)) {
      removeBelow(child->Key);
      editor_.oCmdFields->UpdateGlobalValueLists(child->Key, true);
      editor_.tree_->removeNode(child->Key);
      editor_.oCmdFields->Remove(child->Key);
    }
  };
  removeBelow(key);
  if (!bDeleteChildrenOnly) {
    QTreeWidgetItem *node = editor_.nodes_.value(key);
    QTreeWidgetItem *parent = node ? node->parent() : nullptr;
    const int at = !node ? -1 : parent ? parent->indexOfChild(node) : editor_.tvwList->indexOfTopLevelItem(node);
    QTreeWidgetItem *previous =
        at > 0 ? (parent ? parent->child(at - 1) : editor_.tvwList->topLevelItem(at - 1)) : nullptr;
    // Selects a neighbour before the node goes, as EditCut does.
    editor_.SelectNode(previous ? previous : parent);
    editor_.oCmdFields->UpdateGlobalValueLists(key, true);
    editor_.tree_->removeNode(key);
    editor_.oCmdFields->Remove(key);
  }
  editor_.tvwList->setUpdatesEnabled(true);
  editor_.oCmdFields->Changed = true;
  rebuildGlobalValueList();
  editor_.ShowChangedStatus();
}

void EditorOperations::rebuildGlobalValueList() {
  // The dot in the searched text keeps out keys such as "GLOBALVALUEASSIGN.5". Values A and B give
  // "|GLOBALVALUE.A||GLOBALVALUE.B|", where the bars let a whole key be told from the beginning of
  // a longer one.
  QString list;
  for (const auto &record : *editor_.oCmdFields)
    if (record->Key.contains(kGlobalValueDot))
      list += u'|' + record->Key + u'|';
  editor_.oCmdFields->GlobalValueList = list;
}

// Stores a Global Value form into its record and follows a change of its
// name; returns the record's key afterwards.
QString EditorOperations::storeGlobalValue(ICmdForm *form, const QString &key, bool rewriteReferences) {
  // Must be collected before SetFields, which can add a record under the new name. Only this list
  // then shows whether that key is new or belonged to another value.
  QStringList before;
  for (const auto &record : *editor_.oCmdFields)
    if (record->Key.contains(kGlobalValueDot))
      before << record->Key;
  editor_.oCmdFields->SetFields(form, key);
  return RenameGlobalValue(key, rewriteReferences, before);
}

// Expects that SetFields has just run, so that a record under the new key exists beside the old
// one. Moves node, shown key and references over to it, then drops the old record. Returns the key
// that is valid afterwards, which is sKey when nothing was renamed.
QString EditorOperations::RenameGlobalValue(const QString &sKey, bool rewriteReferences,
                                            const QStringList &keysBefore) {
  const auto record = editor_.oCmdFields->Item(sKey);
  if (!record)
    return sKey;
  // Blanks around the name do not count, and an empty name leaves the key as it is.
  const QString name = record->Value(QStringLiteral("txtName")).toString().trimmed();
  const QString newKey = name.isEmpty() ? sKey : QString(kGlobalValueDot) + name;
  if (newKey == sKey)
    return sKey;
  const auto added = editor_.oCmdFields->Item(newKey);
  // Keys are unique without regard to letter case: a name that another
  // global value bears (or this one in other letters) has no record of its
  // own, and the value keeps its old name.
  if (!added || added == record || keysBefore.contains(newKey, Qt::CaseInsensitive)) {
    const QString oldName = sKey.mid(kNameStart);
    record->SetValue(QStringLiteral("txtName"), oldName);
    // The form still shows the refused name, so it is loaded again from the corrected record.
    if (editor_.cmdTag_ == sKey && editor_.shownForm_ && editor_.pane_->frameInPane())
      editor_.oCmdFields->GetFields(editor_.shownForm_.get(), sKey);
    rebuildGlobalValueList();
    MsgBox(QStringLiteral("The name \"%1\" is already used by another global value. The global value keeps the "
                          "name \"%2\".")
               .arg(name, oldName),
           msgbox::OKOnly | msgbox::Exclamation, editorstrings::Load(9));
    return sKey;
  }
  // The same node is kept and gets the new key, so its place and children stay. Quiet holds back
  // onItemChanged, which would otherwise take this for a change by the user.
  if (QTreeWidgetItem *node = editor_.nodes_.take(sKey)) {
    Quiet quiet(editor_.quiet_);
    node->setData(0, Qt::UserRole, newKey);
    editor_.nodes_.insert(newKey, node);
    editor_.tree_->setNodeText(node, *added);
  }
  if (editor_.cmdTag_ == sKey)
    editor_.cmdTag_ = newKey;
  if (rewriteReferences)
    RenameGlobalValueReferences(sKey, newKey);
  // Goes last, when node, shown key and references no longer use the old key.
  editor_.oCmdFields->Remove(record->Key);
  rebuildGlobalValueList();
  return newKey;
}

// Renaming A to B turns the calculation "A+AREA" of an assign into "B+AREA", and "{A}" in an
// export's output into "{B}". Other kinds of command are not searched.
void EditorOperations::RenameGlobalValueReferences(const QString &sOldKey, const QString &sNewKey) {
  const QString oldName = sOldKey.mid(kNameStart);
  const QString newName = sNewKey.mid(kNameStart);
  for (const auto &record : *editor_.oCmdFields) {
    if (record->Key.contains(kAssign))
      for (const QString &field : kAssignNameFields)
        RewriteField(*record, field, oldName, newName, false);
    if (record->Key.contains(kExport))
      RewriteExportNames(*record, oldName, newName);
  }
}

// Passes each BRANCHTO record through the template's form and back, so whatever the form adjusts
// on loading reaches the record.
void EditorOperations::RefreshBranchTargets() {
  const auto templates = editor_.CmdTemplates();
  const auto branch = templates ? templates->Item(QStringLiteral("BRANCHTO")) : nullptr;
  const auto form = branch ? branch->Form() : nullptr;
  if (!form)
    return;
  // The keys are gathered first, so that SetFields does not write to the document while it is
  // being walked.
  QStringList keys;
  for (const auto &record : *editor_.oCmdFields)
    if (record->Key.contains(QLatin1String("BRANCHTO.")))
      keys << record->Key;
  for (const QString &key : keys) {
    editor_.oCmdFields->GetFields(form.get(), key);
    editor_.oCmdFields->SetFields(form.get(), key);
  }
}
