// What the user does to a sequence after creating it: cut, copy, paste,
// drag and drop, delete, external procedure files and the references that
// follow renamed global values. Nothing is ever lost: a cut or a drop either
// lands or leaves the document as it was.
#include "cmdfields.h"
#include "cmdtemplates.h"
#include "dialogs.h"
#include "editorhost.h"
#include "editorstrings.h"
#include "editortree.h"
#include "flowcontrol.h"
#include "frmsequenceeditor.h"
#include "icmd.h"
#include "icmdform.h"
#include "icmds.h"
#include "placement.h"
#include "sequenceprogress.h"
#include "treequiet.h"

#include <QApplication>
#include <QRegularExpression>
#include <QSet>
#include <QTreeWidget>

namespace {

const QLatin1String kAssign("GLOBALVALUEASSIGN");
const QLatin1String kAssignDot("GLOBALVALUEASSIGN.");
const QLatin1String kExport("GLOBALVALUEEXPORT");
const QLatin1String kGlobalValueDot("GLOBALVALUE.");
const QLatin1String kExternal("EXTERNALSUBROUTINE");
const QString kProcedures = QStringLiteral("SUBROUTINESECTION.2");
constexpr int kNameStart = 12; // the name of a global value follows "GLOBALVALUE."
const QStringList kAssignNameFields{QStringLiteral("cboGlobalValue"), QStringLiteral("cboIfWhen"),
                                    QStringLiteral("cboIfValue"), QStringLiteral("txtValueCalculate")};

// Replaces the name `from` by `to` where it stands as a whole name: "A" to
// "B" leaves "AREA" and "A17" alone. Letter case counts.
QString replaceName(const QString &text, const QString &from, const QString &to) {
  if (from.isEmpty() || !text.contains(from))
    return text;
  static const QString edge = QStringLiteral("[A-Za-z0-9_]");
  const QRegularExpression pattern(QStringLiteral("(?<!%1)%2(?!%1)").arg(edge, QRegularExpression::escape(from)));
  QString result = text;
  result.replace(pattern, to);
  return result;
}

void rewriteField(Fields &record, const QString &field, const QString &from, const QString &to, bool braces) {
  const QVariant value = record.Value(field);
  if (!value.isValid())
    return;
  const QString text = value.toString();
  const QString changed =
      braces ? QString(text).replace(u'{' + from + u'}', u'{' + to + u'}') : replaceName(text, from, to);
  if (changed != text)
    record.SetValue(field, changed);
}

// An export names a global value in its template ("{A}") and as the value
// it stores into: both follow a rename, the stored name only when it is the
// whole old name, so a rename never points an export at another value.
void rewriteExportNames(Fields &record, const QString &from, const QString &to) {
  rewriteField(record, QStringLiteral("txtOutput"), from, to, true);
  const QString target = QStringLiteral("cboGlobalValue");
  if (!from.isEmpty() && record.Value(target).toString().compare(from, Qt::CaseInsensitive) == 0)
    record.SetValue(target, to);
}

// A copy of a record: every field that the copy's form made gets the source's
// value, and a field it lacks (a command whose plug-in is not installed has
// no form to make them) is added, so no value is dropped on the way.
void copyRecord(const Fields &source, Fields &copy) {
  CmdFields::Copy(source, copy);
  for (const auto &field : source)
    if (!copy.Item(field->Key))
      copy.Add(field->Value, field->Key);
}

// All open editors, so a drop can find the editor it came from.
QSet<frmSequenceEditor *> &openEditors() {
  static QSet<frmSequenceEditor *> editors;
  return editors;
}

} // namespace

void registerOpenEditor(frmSequenceEditor *editor, bool open) {
  if (open)
    openEditors().insert(editor);
  else
    openEditors().remove(editor);
}

// ---- tree helpers ------------------------------------------------------------

QHash<QString, QList<std::shared_ptr<Fields>>> frmSequenceEditor::childrenIndex() const {
  QHash<QString, QList<std::shared_ptr<Fields>>> children;
  for (const auto &record : *oCmdFields)
    if (!record->ParentKey.isEmpty())
      children[record->ParentKey].append(record);
  return children;
}

void frmSequenceEditor::placeNode(QTreeWidgetItem *node, qint32 rel, QTreeWidgetItem *relNode) {
  Quiet quiet(quiet_);
  if (!relNode) {
    tvwList->addTopLevelItem(node);
  } else if (rel == placement::Child) {
    relNode->addChild(node);
  } else {
    QTreeWidgetItem *parent = relNode->parent();
    const int index = parent ? parent->indexOfChild(relNode) : tvwList->indexOfTopLevelItem(relNode);
    const int at = rel == placement::Next ? index + 1 : index;
    if (parent)
      parent->insertChild(at, node);
    else
      tvwList->insertTopLevelItem(at, node);
  }
}

// Takes a node and its child nodes out of the tree; a node already gone is
// passed over.
void frmSequenceEditor::removeNode(const QString &key) {
  QTreeWidgetItem *node = nodes_.value(key);
  if (!node)
    return;
  std::function<void(QTreeWidgetItem *)> forget = [&](QTreeWidgetItem *n) {
    const QString k = NodeKey(n);
    nodes_.remove(k);
    if (n == dropTarget_)
      dropTarget_ = nullptr;
    if (k == cmdTag_) {
      // The pane must not go on showing a command that no longer exists.
      if (shownForm_ && frameInPane()) {
        shownForm_->Frame()->hide();
        shownForm_->Frame()->setParent(nullptr);
      }
      cmdTag_.clear();
    }
    for (int i = 0; i < n->childCount(); ++i)
      forget(n->child(i));
  };
  forget(node);
  for (QTreeWidgetItem *up = current_; up; up = up->parent())
    if (up == node) {
      current_ = node->parent();
      break;
    }
  Quiet quiet(quiet_);
  delete node;
}

QString frmSequenceEditor::ChildOnPath(const QString &ancestorKey, const QString &key) const {
  for (QTreeWidgetItem *node = nodes_.value(key); node && node->parent(); node = node->parent())
    if (NodeKey(node->parent()) == ancestorKey)
      return NodeKey(node);
  return QString();
}

// The shown command's unstored edits go into the document before the
// document is copied or changed around it.
void frmSequenceEditor::storeShownCommand() {
  if (cmdTag_.isEmpty() || !shownForm_ || !frameInPane())
    return;
  const auto cmd = templateOf(cmdTag_);
  if (!cmd || cmd->Form() != shownForm_)
    return;
  if (cmdTag_.contains(kGlobalValueDot)) {
    // A copy of the key: the rename moves cmdTag_ to the new key while it
    // still needs the old one to rewrite the references.
    const QString key = cmdTag_;
    cmdTag_ = storeGlobalValue(shownForm_.get(), key, true);
  }
  else
    oCmdFields->SetFields(shownForm_.get(), cmdTag_);
  if (const auto record = oCmdFields->Item(cmdTag_))
    setNodeText(nodes_.value(cmdTag_), *record);
}

// ---- copy and cut --------------------------------------------------------------

bool frmSequenceEditor::CopyToClipboard(CmdFields &buffer, bool showInClipboardWindow) {
  while (buffer.Count() > 0)
    buffer.Remove(1);
  const QString key = CurrentKey();
  const auto record = oCmdFields->Item(key);
  if (!record)
    return false;
  const auto cmd = templateOf(key);
  const auto form = cmd ? cmd->Form() : nullptr;
  if (const auto copy = buffer.AddFields(form.get(), record->ParentKey, record->Key)) {
    copyRecord(*record, *copy);
    // The copied command itself goes without its reasons; they are found
    // again when it is validated where it lands.
    copy->FailText.clear();
  }
  CopyChildren(buffer, record->Key, childrenIndex());
  if (showInClipboardWindow)
    if (QTreeWidget *clipboardTree = host_.ClipboardTree()) {
      clipboardTree->clear();
      AddAllNodes(*clipboardTree, buffer);
    }
  bool result = true;
  if (cmd && cmd->Root()) {
    buffer.Remove(1);
    result = false;
  }
  if (form)
    oCmdFields->GetFields(form.get(), key);
  return result;
}

// Everything below a command goes with it, the Global Value Assigns of
// commands that hold no other commands included, so a cut leaves no record
// behind without its command.
void frmSequenceEditor::CopyChildren(CmdFields &buffer, const QString &parentKey,
                                     const QHash<QString, QList<std::shared_ptr<Fields>>> &children) {
  for (const auto &record : children.value(parentKey)) {
    const auto cmd = templateOf(record->Key);
    const auto form = cmd ? cmd->Form() : nullptr;
    if (const auto copy = buffer.AddFields(form.get(), parentKey, record->Key))
      copyRecord(*record, *copy);
    CopyChildren(buffer, record->Key, children);
  }
}

void frmSequenceEditor::EditCopy() {
  if (!current_)
    return;
  storeShownCommand();
  CopyToClipboard(host_.Clipboard(), true);
}

void frmSequenceEditor::EditCut() {
  // A cut changes the document: the edit lock guards it as it guards delete.
  if (!current_ || !userValidated_)
    return;
  const QString key = CurrentKey();
  if (IsInExternalSubRoutine(*tree_, key))
    return;
  storeShownCommand();
  CmdFields &buffer = dragging_ ? *dragBuffer_ : host_.Clipboard();
  QTreeWidgetItem *cut = current_;
  const bool ok = CopyToClipboard(buffer, !dragging_);
  if (ok) {
    QTreeWidgetItem *parent = cut->parent();
    const int at = parent ? parent->indexOfChild(cut) : tvwList->indexOfTopLevelItem(cut);
    QTreeWidgetItem *previous = at > 0 ? (parent ? parent->child(at - 1) : tvwList->topLevelItem(at - 1)) : nullptr;
    SelectNode(previous ? previous : parent);
  }
  for (const auto &record : buffer) {
    oCmdFields->UpdateGlobalValueLists(record->Key, true);
    removeNode(record->Key);
    oCmdFields->Remove(record->Key);
  }
  if (buffer.Count() > 0)
    oCmdFields->Changed = true;
  rebuildGlobalValueList();
  ShowChangedStatus();
}

// ---- paste ------------------------------------------------------------------------

bool frmSequenceEditor::EditPaste(CmdFields &oClipboard, QTreeWidgetItem *oNode) {
  if (!userValidated_ || oClipboard.Count() == 0)
    return false;
  QTreeWidgetItem *target = oNode ? oNode : current_;
  const QString targetKey = NodeKey(target);
  const auto templates = CmdTemplates();
  if (!target || !templates || IsInExternalSubRoutine(*tree_, targetKey))
    return false;
  const auto first = oClipboard.Item(1);
  // The first command goes where the placement rule puts it, so a paste
  // never breaks the nesting rules.
  QString relative = targetKey;
  const qint32 rel = InsertPosition(first->Key, relative, *tree_, *templates);
  if (rel == placement::Refused)
    return false;
  const QString firstParent = rel == placement::Child ? relative : tree_->ParentKey(relative);

  QHash<QString, QString> keyMap;
  keyMap.insert(first->ParentKey, firstParent);
  QString ref = targetKey;
  bool pasted = false;
  for (const auto &source : oClipboard) {
    if (!keyMap.contains(source->ParentKey))
      continue; // a record whose parent is not part of the set has no place
    const QString newParent = keyMap.value(source->ParentKey);
    const auto cmd = templateOf(source->Key);
    const QString type = cmd ? cmd->Key() : TemplateKeyOf(source->Key);

    qint32 place = placement::Child;
    QString placeKey = newParent;
    QString parentKey = newParent;
    QString afterKey = newParent;
    QTreeWidgetItem *parentNode = nodes_.value(newParent);
    const auto refRecord = oCmdFields->Item(ref);
    if (refRecord && refRecord->ParentKey == newParent) {
      place = placement::Next;
      placeKey = ref;
      afterKey = ref;
    } else if (const QString onPath = ChildOnPath(newParent, ref); !onPath.isEmpty()) {
      place = placement::Next;
      placeKey = onPath;
      afterKey = onPath;
    } else if (parentNode && parentNode->childCount() > 0) {
      place = placement::Previous;
      placeKey = NodeKey(parentNode->child(0));
    }

    const QString key = type + u'.' + QString::number(oCmdFields->NextKey());
    const auto form = cmd ? cmd->Form() : nullptr;
    if (cmd) {
      const auto module = oCmdFields->FileInfo().ObjectModules()->Add(cmd->ModuleName());
      if (module && cmd->ModuleName() != QLatin1String("Intrinsic"))
        module->ValidationXML = cmds_->ValidationXML();
    }
    oCmdFields->AddFields(form.get(), parentKey, key, afterKey);
    const auto record = oCmdFields->Item(key);
    if (!record)
      continue;
    keyMap.insert(source->Key, key);
    copyRecord(*source, *record);
    record->Selected = source->Selected;
    if (record->Item(QStringLiteral("VALIDATE:PreviousSiblingKey")))
      record->SetValue(QStringLiteral("VALIDATE:PreviousSiblingKey"), afterKey);
    // A pasted assignment belongs to the command it now stands under.
    if (key.contains(kAssignDot) && record->Item(QStringLiteral("txtParent")))
      record->SetValue(QStringLiteral("txtParent"), parentKey);
    oCmdFields->UpdateGlobalValueLists(key, false);

    QTreeWidgetItem *node = makeNode(key, record.get(), record->Text);
    placeNode(node, place, nodes_.value(placeKey));
    nodes_.insert(key, node);
    setNodeImage(node, record->Valid ? type : type + QStringLiteral("INVALID"));
    setNodeChecked(node, record->Selected);
    ref = key;
    pasted = true;
    if (key.contains(QLatin1String("SCRIPTFILEEXECUTE")))
      mbHasScriptCmd = true;
    if (key.contains(kGlobalValueDot) && form) {
      oCmdFields->GetFields(form.get(), key);
      // Nothing refers to the numbered key, so no other command changes.
      ref = storeGlobalValue(form.get(), key, false);
      keyMap.insert(source->Key, ref);
    }
  }
  QString shown = CurrentKey();
  DrawCmd(shown, false);
  if (pasted)
    oCmdFields->Changed = true;
  ShowChangedStatus();
  return pasted;
}

// ---- delete ---------------------------------------------------------------------

void frmSequenceEditor::DeleteNode(const QString &sDeleteNode, bool bDeleteChildrenOnly, bool bSkipExternalCheck) {
  if (!userValidated_)
    return;
  const QString key = sDeleteNode.isEmpty() ? NodeKey(tvwList->currentItem()) : sDeleteNode;
  const auto record = oCmdFields->Item(key);
  if (!record)
    return;
  if (!bSkipExternalCheck && !key.contains(kExternal) && IsInExternalSubRoutine(*tree_, key))
    return;
  if (record->ParentKey.isEmpty())
    bDeleteChildrenOnly = true;
  tvwList->setUpdatesEnabled(false);
  // Every record below the command goes, deepest first, so none is left
  // behind without a path from a root.
  const auto children = childrenIndex();
  std::function<void(const QString &)> removeBelow = [&](const QString &parentKey) {
    for (const auto &child : children.value(parentKey)) {
      removeBelow(child->Key);
      oCmdFields->UpdateGlobalValueLists(child->Key, true);
      removeNode(child->Key);
      oCmdFields->Remove(child->Key);
    }
  };
  removeBelow(key);
  if (!bDeleteChildrenOnly) {
    QTreeWidgetItem *node = nodes_.value(key);
    QTreeWidgetItem *parent = node ? node->parent() : nullptr;
    const int at = !node ? -1 : parent ? parent->indexOfChild(node) : tvwList->indexOfTopLevelItem(node);
    QTreeWidgetItem *previous = at > 0 ? (parent ? parent->child(at - 1) : tvwList->topLevelItem(at - 1)) : nullptr;
    SelectNode(previous ? previous : parent);
    oCmdFields->UpdateGlobalValueLists(key, true);
    removeNode(key);
    oCmdFields->Remove(key);
  }
  tvwList->setUpdatesEnabled(true);
  oCmdFields->Changed = true;
  rebuildGlobalValueList();
  ShowChangedStatus();
}

// ---- drag and drop --------------------------------------------------------------

bool frmSequenceEditor::BeginDrag(QTreeWidgetItem *over) {
  if (!current_ || !userValidated_ || collapsing_ || !over || over == current_)
    return false;
  dragging_ = true;
  dragIcon_ = QStringLiteral("DRAG");
  return true;
}

void frmSequenceEditor::tvwList_DragOver(QTreeWidgetItem *target) {
  if (!dragging_)
    return;
  dropTarget_ = target;
  const auto templates = CmdTemplates();
  const QString dragged = CurrentKey();
  const auto record = oCmdFields->Item(dragged);
  const QString txtParent = record ? record->Value(QStringLiteral("txtParent")).toString() : QString();
  const bool allowed = templates && DropAllowed(dragged, NodeKey(target), txtParent, *tree_, *templates);
  dragIcon_ = allowed ? QStringLiteral("DRAG") : QStringLiteral("NODRAG");
}

// The drop rule accepts a collapsed container that holds commands while the
// placement puts the command beside it, where it may not stand. Such a drop
// opens the container so the command lands in it; a drop that would land
// nowhere is not made at all.
bool frmSequenceEditor::prepareDrop(const QString &draggedKey, const QString &targetKey) {
  const auto templates = CmdTemplates();
  if (!templates)
    return false;
  QString relative = targetKey;
  if (InsertPosition(draggedKey, relative, *tree_, *templates) != placement::Refused)
    return true;
  QTreeWidgetItem *target = nodes_.value(targetKey);
  const auto targetCmd = templateOf(targetKey);
  const auto draggedCmd = templateOf(draggedKey);
  if (!target || !targetCmd || !draggedCmd || !targetCmd->Children() || target->isExpanded() ||
      targetCmd->ChildType() != draggedCmd->ParentType())
    return false;
  {
    Quiet quiet(quiet_);
    target->setExpanded(true);
  }
  relative = targetKey;
  return InsertPosition(draggedKey, relative, *tree_, *templates) != placement::Refused;
}

void frmSequenceEditor::tvwList_DragDrop() {
  if (dropTarget_ && dragging_ && userValidated_ && !collapsing_) {
    if (dragIcon_ != QLatin1String("DRAG")) {
      Quiet quiet(quiet_);
      tvwList->setCurrentItem(current_);
    } else if (prepareDrop(CurrentKey(), NodeKey(dropTarget_))) {
      tvwList->setEnabled(false);
      const QString targetKey = NodeKey(dropTarget_);
      EditCut();
      if (!EditPaste(*dragBuffer_, nodes_.value(targetKey)) && dragBuffer_->Count() > 0)
        EditPaste(*dragBuffer_, current_); // back beside where it was cut
      tvwList->setEnabled(!executing_);
    }
  }
  EndDrag();
}

void frmSequenceEditor::EndDrag() {
  dragging_ = false;
  dragIcon_.clear();
  dropTarget_ = nullptr;
  if (QWidget::mouseGrabber() == tvwList->viewport())
    tvwList->viewport()->releaseMouse();
  if (std::exchange(dragCursor_, false))
    QApplication::restoreOverrideCursor();
}

void frmSequenceEditor::copyCurrentForDrag() {
  storeShownCommand();
  CopyToClipboard(*dragBuffer_, false);
}

bool frmSequenceEditor::DropFromEditor(frmSequenceEditor &source, QTreeWidgetItem *target) {
  if (&source == this || !userValidated_ || !target)
    return false;
  source.copyCurrentForDrag();
  return EditPaste(*source.dragBuffer_, target);
}

// A drag with the left button: the pointer shows whether the command may go
// where it is, and whatever way the drag ends, the drag state ends with it.
void frmSequenceEditor::startDrag() {
  showDragPicture();
  tvwList->viewport()->grabMouse();
}

void frmSequenceEditor::showDragPicture() {
  const QIcon picture = host_.CommandImage(dragIcon_);
  const QCursor cursor = picture.isNull() ? QCursor(dragIcon_ == QLatin1String("DRAG") ? Qt::DragMoveCursor
                                                                                        : Qt::ForbiddenCursor)
                                          : QCursor(picture.pixmap(32, 32));
  if (dragCursor_) {
    QApplication::changeOverrideCursor(cursor);
  } else {
    QApplication::setOverrideCursor(cursor);
    dragCursor_ = true;
  }
}

frmSequenceEditor *frmSequenceEditor::editorTreeAt(const QPoint &pos, QPoint &there) const {
  const QPoint global = tvwList->viewport()->mapToGlobal(pos);
  for (frmSequenceEditor *editor : openEditors()) {
    if (editor == this || !editor->isVisible())
      continue;
    QWidget *viewport = editor->tvwList->viewport();
    const QPoint local = viewport->mapFromGlobal(global);
    if (viewport->rect().contains(local) && viewport->isVisible()) {
      there = local;
      return editor;
    }
  }
  return nullptr;
}

void frmSequenceEditor::dragMoved(const QPoint &pos) {
  QPoint there;
  if (tvwList->viewport()->rect().contains(pos)) {
    tvwList_DragOver(tvwList->itemAt(pos));
  } else if (frmSequenceEditor *other = editorTreeAt(pos, there)) {
    // Over another editor: a copy goes where its placement rule lets it.
    QTreeWidgetItem *over = other->tvwList->itemAt(there);
    QString relative = NodeKey(over);
    const auto templates = other->CmdTemplates();
    const bool allowed = over && other->userValidated_ && templates &&
                         InsertPosition(CurrentKey(), relative, *other->tree_, *templates) != placement::Refused;
    dropTarget_ = nullptr;
    dragIcon_ = allowed ? QStringLiteral("DRAG") : QStringLiteral("NODRAG");
  } else {
    tvwList_DragOver(nullptr);
  }
  showDragPicture();
}

void frmSequenceEditor::dragReleased(const QPoint &pos) {
  QPoint there;
  if (tvwList->viewport()->rect().contains(pos)) {
    tvwList_DragOver(tvwList->itemAt(pos));
    tvwList_DragDrop();
  } else if (frmSequenceEditor *other = editorTreeAt(pos, there)) {
    EndDrag();
    other->DropFromEditor(*this, other->tvwList->itemAt(there));
  }
  EndDrag();
}

// ---- external procedure files -----------------------------------------------------

void frmSequenceEditor::LoadExternalFile() {
  const QString key = cmdTag_;
  const auto record = oCmdFields->Item(key);
  if (!record || !key.contains(kExternal) || !userValidated_ || busy_)
    return;
  // The file named in the pane, even when the form has not stored it yet.
  if (const auto cmd = templateOf(key); cmd && shownForm_ && cmd->Form() == shownForm_ && frameInPane())
    oCmdFields->SetFields(shownForm_.get(), key);
  const auto templates = CmdTemplates();
  QString folder;
  QString name;
  flowcontrol::ResolveSequenceFile(record->Value(QStringLiteral("txtPath")).toString(),
                                   record->Value(QStringLiteral("txtFilename")).toString(), oCmdFields->FileInfo().Path,
                                   folder, name);
  if (name.isEmpty())
    return; // no file chosen yet: nothing to load
  CmdFields external;
  external.FileInfo().Filename = name;
  external.FileInfo().Path = folder;
  if (!external.ReadFile(templates.get())) {
    // The procedures loaded before stay until the file can be read again.
    const QString reason =
        external.LastError().isEmpty()
            ? QStringLiteral("The file \"%1\" could not be read.").arg(external.FileInfo().FullPath())
            : external.LastError();
    MsgBox(reason + QStringLiteral("\r\nThe procedures loaded from it before are kept."),
           msgbox::OKOnly | msgbox::Exclamation, editorstrings::Load(9));
    return;
  }

  busy_ = true;
  if (QTreeWidgetItem *node = nodes_.value(key)) {
    Quiet quiet(quiet_);
    node->setExpanded(false);
  }
  DeleteNode(key, true, false);
  const flowcontrol::FileStamp stamp = flowcontrol::ReadFileStamp(external.FileInfo().FullPath());
  for (const auto &[field, value] :
       {std::pair{QStringLiteral("lblFileDate"), stamp.Date}, std::pair{QStringLiteral("lblFileTime"), stamp.Time},
        std::pair{QStringLiteral("lblFileSize"), stamp.Size}}) {
    if (!record->SetValue(field, value))
      record->Add(value, field);
  }
  {
    sequencefile::FileProgress progress(editorstrings::Load(442) + u' ' + name, editorstrings::Load(445));
    progress.SetMax(external.Count());
    QHash<QString, QString> keyMap;
    keyMap.insert(kProcedures, key);
    ImportExternalCommands(external, keyMap, kProcedures, progress);
  }
  cmdTag_ = key;
  rebuildGlobalValueList();
  ShowCommandsValidity();
  busy_ = false;
}

void frmSequenceEditor::ImportExternalCommands(CmdFields &oSrcCmdFields, QHash<QString, QString> &colKeyMap,
                                               const QString &sParentKey, sequencefile::FileProgress &progress) {
  for (const auto &source : oSrcCmdFields) {
    const bool assignment = source->Key.contains(kAssignDot);
    const QString mapped = colKeyMap.value(source->Key);
    const QString assignParent = assignment ? colKeyMap.value(source->ParentKey) : QString();
    const bool copy = source->ParentKey == sParentKey || (assignment && mapped.isEmpty() && !assignParent.isEmpty());
    if (!copy || (source->ParentKey == sParentKey && !mapped.isEmpty()))
      continue;
    const QString type = TemplateKeyOf(source->Key);
    const QString number = QString::number(oCmdFields->NextKey());
    const QString key =
        source->Key.startsWith(QLatin1String("SUBROUTINE.")) ? source->Key + u'.' + number : type + u'.' + number;
    const auto cmd = templateOf(source->Key);
    const auto form = cmd ? cmd->Form() : nullptr;
    colKeyMap.insert(source->Key, key);
    const QString parentKey = assignment ? assignParent : colKeyMap.value(sParentKey);
    oCmdFields->AddFields(form.get(), parentKey, key);
    const auto record = oCmdFields->Item(key);
    if (!record)
      continue;
    copyRecord(*source, *record);
    if (form)
      oCmdFields->GetFields(form.get(), key);
    QTreeWidgetItem *node = makeNode(key, record.get(), record->Text);
    placeNode(node, placement::Child, nodes_.value(record->ParentKey));
    nodes_.insert(key, node);
    setNodeImage(node, record->Valid ? type : type + QStringLiteral("INVALID"));
    setNodeChecked(node, record->Selected);
    progress.Add();

    if (source->Key.contains(QLatin1String("SUBROUTINE.")))
      RefreshBranchTargets();
    if (source->Key.contains(kGlobalValueDot) && form) {
      const QString finalKey = storeGlobalValue(form.get(), key, false);
      if (const auto stored = oCmdFields->Item(finalKey))
        stored->Valid = source->Valid;
      colKeyMap.insert(source->Key, finalKey);
    }
    // A name used by the copied commands follows the name its global value
    // got here; a name that is not defined in the external file is kept.
    const QString usedName = source->Value(QStringLiteral("cboGlobalValue")).toString();
    const QString definedAs = colKeyMap.value(QString(kGlobalValueDot) + usedName);
    const QString newName = definedAs.mid(kNameStart);
    const bool renamed = !usedName.isEmpty() && !definedAs.isEmpty() && newName != usedName;
    if (assignment) {
      if (const auto placed = oCmdFields->Item(key)) {
        if (placed->Item(QStringLiteral("txtParent")))
          placed->SetValue(QStringLiteral("txtParent"), parentKey);
        oCmdFields->UpdateGlobalValueLists(key, false);
        if (renamed)
          for (const QString &field : kAssignNameFields)
            rewriteField(*placed, field, usedName, newName, false);
      }
    }
    if (cmd && cmd->Children())
      ImportExternalCommands(oSrcCmdFields, colKeyMap, source->Key, progress);
    if (renamed && source->Key.contains(kExport))
      if (const auto placed = oCmdFields->Item(key))
        rewriteExportNames(*placed, usedName, newName);
  }
}

// ---- global values and calls ---------------------------------------------------------

void frmSequenceEditor::rebuildGlobalValueList() {
  QString list;
  for (const auto &record : *oCmdFields)
    if (record->Key.contains(kGlobalValueDot))
      list += u'|' + record->Key + u'|';
  oCmdFields->GlobalValueList = list;
}

// Stores a Global Value form into its record and follows a change of its
// name; returns the record's key afterwards.
QString frmSequenceEditor::storeGlobalValue(ICmdForm *form, const QString &key, bool rewriteReferences) {
  QStringList before;
  for (const auto &record : *oCmdFields)
    if (record->Key.contains(kGlobalValueDot))
      before << record->Key;
  oCmdFields->SetFields(form, key);
  return RenameGlobalValue(key, rewriteReferences, before);
}

QString frmSequenceEditor::RenameGlobalValue(const QString &sKey, bool rewriteReferences,
                                             const QStringList &keysBefore) {
  const auto record = oCmdFields->Item(sKey);
  if (!record)
    return sKey;
  const QString name = record->Value(QStringLiteral("txtName")).toString().trimmed();
  const QString newKey = name.isEmpty() ? sKey : QString(kGlobalValueDot) + name;
  if (newKey == sKey)
    return sKey;
  const auto added = oCmdFields->Item(newKey);
  // Keys are unique without regard to letter case: a name that another
  // global value bears (or this one in other letters) has no record of its
  // own, and the value keeps its old name.
  if (!added || added == record || keysBefore.contains(newKey, Qt::CaseInsensitive)) {
    const QString oldName = sKey.mid(kNameStart);
    record->SetValue(QStringLiteral("txtName"), oldName);
    if (cmdTag_ == sKey && shownForm_ && frameInPane())
      oCmdFields->GetFields(shownForm_.get(), sKey);
    rebuildGlobalValueList();
    MsgBox(QStringLiteral("The name \"%1\" is already used by another global value. The global value keeps the "
                          "name \"%2\".")
               .arg(name, oldName),
           msgbox::OKOnly | msgbox::Exclamation, editorstrings::Load(9));
    return sKey;
  }
  if (QTreeWidgetItem *node = nodes_.take(sKey)) {
    Quiet quiet(quiet_);
    node->setData(0, Qt::UserRole, newKey);
    nodes_.insert(newKey, node);
    setNodeText(node, *added);
  }
  if (cmdTag_ == sKey)
    cmdTag_ = newKey;
  if (rewriteReferences)
    RenameGlobalValueReferences(sKey, newKey);
  oCmdFields->Remove(record->Key);
  rebuildGlobalValueList();
  return newKey;
}

void frmSequenceEditor::RenameGlobalValueReferences(const QString &sOldKey, const QString &sNewKey) {
  const QString oldName = sOldKey.mid(kNameStart);
  const QString newName = sNewKey.mid(kNameStart);
  for (const auto &record : *oCmdFields) {
    if (record->Key.contains(kAssign))
      for (const QString &field : kAssignNameFields)
        rewriteField(*record, field, oldName, newName, false);
    if (record->Key.contains(kExport))
      rewriteExportNames(*record, oldName, newName);
  }
}

void frmSequenceEditor::RefreshBranchTargets() {
  const auto templates = CmdTemplates();
  const auto branch = templates ? templates->Item(QStringLiteral("BRANCHTO")) : nullptr;
  const auto form = branch ? branch->Form() : nullptr;
  if (!form)
    return;
  QStringList keys;
  for (const auto &record : *oCmdFields)
    if (record->Key.contains(QLatin1String("BRANCHTO.")))
      keys << record->Key;
  for (const QString &key : keys) {
    oCmdFields->GetFields(form.get(), key);
    oCmdFields->SetFields(form.get(), key);
  }
}
