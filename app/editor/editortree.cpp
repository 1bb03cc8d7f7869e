#include "editortree.h"
#include "flowcontrol.h"
#include "validationregisters.h"

#include "cmdfields.h"
#include "cmdtemplates.h"
#include "commandpane.h"
#include "editordragdrop.h"
#include "editorhost.h"
#include "editorkeys.h"
#include "editornode.h"
#include "editorstrings.h"
#include "frmsequenceeditor.h"
#include "icmd.h"
#include "icmdform.h"
#include "icmds.h"
#include "inibatch.h"
#include "placement.h"
#include "readpass.h"
#include "sequenceprogress.h"
#include "treequiet.h"
#include "waiting.h"

#include <QSet>
#include <QTreeWidget>
#include <algorithm>
#include <functional>
#include <optional>

using namespace editorkeys;

bool EditorTree::HasNode(const QString &key) const { return editor_.nodes_.contains(key); }

QString EditorTree::ParentKey(const QString &key) const {
  const auto *node = editor_.nodes_.value(key);
  return node && node->parent() ? frmSequenceEditor::NodeKey(node->parent()) : QString();
}

QStringList EditorTree::ChildKeys(const QString &key) const {
  QStringList keys;
  if (const auto *node = editor_.nodes_.value(key))
    for (int i = 0; i < node->childCount(); ++i)
      keys << frmSequenceEditor::NodeKey(node->child(i));
  return keys;
}

bool EditorTree::Expanded(const QString &key) const {
  const auto *node = editor_.nodes_.value(key);
  return node && node->isExpanded();
}

void EditorTree::setNodeImage(QTreeWidgetItem *node, const QString &imageKey) {
  // A node showing that picture already is left alone: walks over the
  // whole tree set every node's picture, mostly to what it shows.
  if (!node || (!node->icon(0).isNull() && frmSequenceEditor::NodeImageKey(node) == imageKey))
    return;
  Quiet quiet(editor_.quiet_);
  auto it = icons_.find(imageKey);
  if (it == icons_.end())
    it = icons_.insert(imageKey, editor_.host_.CommandImage(imageKey));
  // The cache's own copy of the key: every node showing a picture shares
  // its text.
  node->setData(0, kImageRole, it.key());
  node->setIcon(0, *it);
}

void EditorTree::setNodeText(QTreeWidgetItem *node, const Fields &record) {
  if (!node)
    return;
  Quiet quiet(editor_.quiet_);
  node->setText(0, editor_.NodeNotInstalled(node) ? record.Text + kNotInstalled : record.Text);
}

void EditorTree::setNodeChecked(QTreeWidgetItem *node, bool checked) {
  if (!node)
    return;
  Quiet quiet(editor_.quiet_);
  node->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

// A node for a record; a record whose command is not installed keeps its
// caption, is marked as such and never gets an editing frame.
QTreeWidgetItem *EditorTree::makeNode(const QString &key, const Fields *record, const QString &text) {
  return makeNode(key, record, text, editor_.templateOf(key) != nullptr);
}

QTreeWidgetItem *EditorTree::makeNode(const QString &key, const Fields *record, const QString &text, bool installed) {
  Quiet quiet(editor_.quiet_);
  auto *node = new EditorNode(key, !installed);
  node->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
  node->setCheckState(0, Qt::Unchecked);
  if (!installed) {
    QFont font = node->font(0);
    font.setItalic(true);
    node->setFont(0, font);
    node->setForeground(0, QBrush(Qt::gray));
    if (record)
      node->setToolTip(0, FailLines(record->FailText));
  }
  node->setText(0, installed ? text : text + kNotInstalled);
  return node;
}

QTreeWidgetItem *EditorTree::AddTreeNode(const QString &relativeKey, const QString &templateKey, const QString &text,
                                         const QString &imageKey, bool addRecord) {
  QString relative = relativeKey;
  qint32 rel = 0;
  if (!relative.isEmpty()) {
    const auto templates = editor_.CmdTemplates();
    if (!templates)
      return nullptr;
    rel = InsertPosition(templateKey, relative, *editor_.tree_, *templates);
    if (rel == placement::Refused)
      return nullptr;
  }
  const QString key = templateKey + u'.' + QString::number(editor_.oCmdFields->NextKey());
  QTreeWidgetItem *node = makeNode(key, nullptr, text);
  placeNode(node, rel, rel == 0 ? nullptr : editor_.nodes_.value(relative));
  editor_.nodes_.insert(key, node);
  setNodeImage(node, imageKey);

  if (addRecord) {
    const auto cmd = editor_.templateOf(key);
    if (cmd) {
      UseModuleOf(*cmd);
      const auto form = cmd->Form();
      QTreeWidgetItem *parent = node->parent();
      if (!parent)
        editor_.oCmdFields->AddFields(form.get(), QString(), key);
      else if (rel == 0 || rel == placement::Previous)
        editor_.oCmdFields->AddFields(form.get(), editor_.NodeKey(parent), key, editor_.NodeKey(parent));
      else
        editor_.oCmdFields->AddFields(form.get(), editor_.NodeKey(parent), key, relative);
    }
  }
  if (const auto record = editor_.oCmdFields->Item(key))
    setNodeText(node, *record);
  {
    Quiet quiet(editor_.quiet_);
    for (QTreeWidgetItem *up = node->parent(); up; up = up->parent())
      up->setExpanded(true);
    editor_.tvwList->setCurrentItem(node);
  }
  editor_.current_ = node;
  if (templateKey.contains(QLatin1String("SCRIPTFILEEXECUTE")))
    editor_.mbHasScriptCmd = true;
  return node;
}

void EditorTree::AddAllNodes(QTreeWidget &tree, CmdFields &document) {
  document.GlobalValueList.clear();
  // Another tree (the clipboard's) only shows its document: this window's
  // document, its module counts and its script flag, stay as they are.
  // This window's tree is indexed already; another tree (the clipboard's)
  // is indexed here from the roots it holds.
  QHash<QString, QTreeWidgetItem *> otherNodes;
  const bool own = &tree == editor_.tvwList;
  QHash<QString, QTreeWidgetItem *> &index = own ? editor_.nodes_ : otherNodes;
  if (!own)
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
      otherNodes.insert(editor_.NodeKey(tree.topLevelItem(i)), tree.topLevelItem(i));

  std::optional<sequencefile::FileProgress> progress;
  if (own && document.FileInfo().Filename != editorstrings::Load(426)) {
    progress.emplace(editorstrings::Load(442) + u' ' + document.FileInfo().Filename, editorstrings::Load(441));
    progress->SetMax(document.Count());
  }
  Quiet quiet(editor_.quiet_);
  tree.setUpdatesEnabled(false);
  if (own)
    editor_.mbHasScriptCmd = false;
  const auto templates = editor_.CmdTemplates();
  // Each node is made whole (key, picture, check mark, caption) before it
  // joins the tree, and the nodes go into the tree that shows them in one
  // batch per parent at the end: a node added to a shown tree one by one
  // makes the view lay out and repaint for every command.
  const QSet<QTreeWidgetItem *> shown(index.cbegin(), index.cend());
  QHash<QTreeWidgetItem *, QList<QTreeWidgetItem *>> shownParentChildren;
  QList<QTreeWidgetItem *> shownParents;
  QList<QTreeWidgetItem *> topLevel;
  const QString invalid = QStringLiteral("INVALID");
  for (const auto &record : document) {
    const QString type = TemplateKeyOf(record->Key);
    const auto cmd = templates ? templates->Item(type) : nullptr;
    if (cmd && own)
      editor_.oCmdFields->FileInfo().ObjectModules()->Add(cmd->ModuleName());
    if (!cmd || !cmd->Root()) {
      QTreeWidgetItem *node = makeNode(record->Key, record.get(), record->Text, cmd != nullptr);
      const QString image = record->Valid ? type : type + invalid;
      setNodeImage(node, image);
      node->setCheckState(0, record->Selected ? Qt::Checked : Qt::Unchecked);
      if (QTreeWidgetItem *parent = index.value(record->ParentKey)) {
        if (shown.contains(parent)) {
          auto &children = shownParentChildren[parent];
          if (children.isEmpty())
            shownParents.append(parent);
          children.append(node);
        } else {
          parent->addChild(node);
        }
      } else {
        topLevel.append(node);
      }
      index.insert(record->Key, node);
    } else if (QTreeWidgetItem *node = index.value(record->Key)) {
      node->setCheckState(0, record->Selected ? Qt::Checked : Qt::Unchecked);
    }
    document.UpdateGlobalValueLists(record->Key, false);
    if (record->Key.contains(kGlobalValueDot))
      document.GlobalValueList = document.GlobalValueList + u'|' + record->Key + u'|';
    if (own && record->Key.contains(QLatin1String("SCRIPTFILEEXECUTE.")))
      editor_.mbHasScriptCmd = true;
    if (progress)
      progress->Add();
  }
  for (QTreeWidgetItem *parent : std::as_const(shownParents))
    parent->addChildren(shownParentChildren.value(parent));
  tree.addTopLevelItems(topLevel);
  tree.setUpdatesEnabled(true);
}

void EditorTree::RegisterNodes(const QString &parentKey) {
  // Checking every ticked command looks the settings up thousands of times:
  // the files are compared with the disk once for the whole walk, and each
  // script the commands name is read once.
  const IniBatch settingsBatch;
  const ReadPass scriptReads;
  if (parentKey.isEmpty())
    registers_ = ValidationRegisters();
  const auto templates = editor_.CmdTemplates();
  CmdFields &document = *editor_.oCmdFields;
  // The ticked records of each parent, in document order, gathered in one
  // pass so that the walk does not rescan the document for every container.
  QHash<QString, QList<Fields *>> ticked;
  for (const auto &record : document) {
    if (record->Selected)
      ticked[record->ParentKey].append(record.get());
    waiting::KeepWindowAlive();
  }

  // The commands are checked in the order they run, each with the
  // registers the commands before it in the run leave: a call goes into
  // its procedure where it stands, and a loop's body is gone over for its
  // first pass and for a second, which meets what every later pass meets
  // (what a pass leaves in the registers does not depend on what it found).
  // A command met more than once keeps every fault found on the way; the
  // procedures no call reaches are checked after the Main Sequence, in the
  // Procedure Library's order.
  QHash<const Fields *, QStringList> faults;
  QSet<const Fields *> reached;
  QList<QString> calling; // procedures being gone through, against a call of itself
  std::function<void(const QString &)> walk;
  std::function<void(Fields &)> visit;
  visit = [&](Fields &record) {
    // A validation pass keeps its window painted meanwhile; nothing the
    // user does gets in until the walk is over.
    waiting::KeepWindowAlive();
    registers_.Carry(record);
    const auto cmd = templates ? templates->Item(TemplateKeyOf(record.Key)) : nullptr;
    // A command whose plug-in is not installed cannot be checked: it stays
    // invalid with the reason the reader gave.
    if (!cmd)
      return;
    reached.insert(&record);
    if (const auto form = cmd->Form())
      form->CheckFields(record);
    QStringList &found = faults[&record];
    if (!record.Valid)
      for (const QString &line : record.FailText.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
        if (!found.contains(line))
          found.append(line);
    if (!found.isEmpty()) {
      record.Valid = false;
      record.FailText = found.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    }
    setNodeImage(editor_.nodes_.value(record.Key), record.Valid ? cmd->Key() : cmd->Key() + QStringLiteral("INVALID"));
    record.Changed = false;
    const QString kind = TemplateKeyOf(record.Key);
    if (kind.compare(QLatin1String("BRANCHTO"), Qt::CaseInsensitive) == 0) {
      if (flowcontrol::IsSet(record, QStringLiteral("chkDifferentFile")))
        return; // its procedure is in another file, not in this tree
      const QString procedure =
          flowcontrol::ParseCallTarget(record.Value(QStringLiteral("cboList")).toString(), &document).ProcedureKey;
      const auto target = procedure.isEmpty() ? nullptr : document.Item(procedure);
      if (!target || !target->Selected || calling.contains(procedure, Qt::CaseInsensitive))
        return;
      // The procedure's own record, then its body, at the call.
      calling.append(procedure);
      visit(*target);
      calling.removeLast();
      return;
    }
    if (!cmd->Children())
      return;
    walk(record.Key);
    if (kind.compare(QLatin1String("REPEATLOOP"), Qt::CaseInsensitive) == 0) {
      const QVariant count = record.Value(QStringLiteral("txtLoop"));
      bool number = false;
      const int passes = count.toInt(&number);
      if (!number || passes > 1)
        walk(record.Key);
    }
  };
  // `key`: a container whose ticked children are gone over.
  walk = [&](const QString &key) {
    QList<Fields *> records = ticked.value(key);
    // The run starts with the Main Sequence, whatever stands before it.
    if (key.isEmpty())
      std::stable_partition(records.begin(), records.end(), [](const Fields *record) {
        return record->Key.startsWith(QLatin1String("MAINSEQUENCE."), Qt::CaseInsensitive);
      });
    for (Fields *record : std::as_const(records)) {
      // A procedure a call has gone through is checked where it is called.
      if (key.startsWith(QLatin1String("SUBROUTINESECTION."), Qt::CaseInsensitive) ||
          key.startsWith(QLatin1String("EXTERNALSUBROUTINE."), Qt::CaseInsensitive))
        if (reached.contains(record))
          continue;
      visit(*record);
    }
  };
  walk(parentKey);
}

void EditorTree::ResetEditor() {
  for (const auto &record : *editor_.oCmdFields)
    if (QTreeWidgetItem *node = editor_.nodes_.value(record->Key))
      setNodeChecked(node, record->Selected);
}

QHash<QString, QList<std::shared_ptr<Fields>>> EditorTree::childrenIndex() const {
  QHash<QString, QList<std::shared_ptr<Fields>>> children;
  for (const auto &record : *editor_.oCmdFields)
    if (!record->ParentKey.isEmpty())
      children[record->ParentKey].append(record);
  return children;
}

void EditorTree::placeNode(QTreeWidgetItem *node, qint32 rel, QTreeWidgetItem *relNode) {
  Quiet quiet(editor_.quiet_);
  if (!relNode) {
    editor_.tvwList->addTopLevelItem(node);
  } else if (rel == placement::Child) {
    relNode->addChild(node);
  } else {
    QTreeWidgetItem *parent = relNode->parent();
    const int index = parent ? parent->indexOfChild(relNode) : editor_.tvwList->indexOfTopLevelItem(relNode);
    const int at = rel == placement::Next ? index + 1 : index;
    if (parent)
      parent->insertChild(at, node);
    else
      editor_.tvwList->insertTopLevelItem(at, node);
  }
}

QTreeWidgetItem *EditorTree::AddRecordNode(const Fields &record, const QString &type, qint32 rel,
                                           QTreeWidgetItem *relNode) {
  QTreeWidgetItem *node = makeNode(record.Key, &record, record.Text);
  placeNode(node, rel, relNode);
  editor_.nodes_.insert(record.Key, node);
  setNodeImage(node, record.Valid ? type : type + QStringLiteral("INVALID"));
  setNodeChecked(node, record.Selected);
  return node;
}

void EditorTree::UseModuleOf(const ICmd &cmd) {
  const auto module = editor_.oCmdFields->FileInfo().ObjectModules()->Add(cmd.ModuleName());
  if (module && cmd.ModuleName() != QLatin1String("Intrinsic"))
    module->ValidationXML = editor_.cmds_->ValidationXML();
}

// Takes a node and its child nodes out of the tree; a node already gone is
// passed over.
void EditorTree::removeNode(const QString &key) {
  QTreeWidgetItem *node = editor_.nodes_.value(key);
  if (!node)
    return;
  std::function<void(QTreeWidgetItem *)> forget = [&](QTreeWidgetItem *n) {
    const QString k = editor_.NodeKey(n);
    editor_.nodes_.remove(k);
    editor_.drag_->ForgetNode(n);
    if (k == editor_.cmdTag_) {
      // The pane must not go on showing a command that no longer exists.
      editor_.pane_->takeFrameDown();
      editor_.cmdTag_.clear();
    }
    for (int i = 0; i < n->childCount(); ++i)
      forget(n->child(i));
  };
  forget(node);
  for (QTreeWidgetItem *up = editor_.current_; up; up = up->parent())
    if (up == node) {
      editor_.current_ = node->parent();
      break;
    }
  Quiet quiet(editor_.quiet_);
  delete node;
}

QString EditorTree::ChildOnPath(const QString &ancestorKey, const QString &key) const {
  for (QTreeWidgetItem *node = editor_.nodes_.value(key); node && node->parent(); node = node->parent())
    if (editor_.NodeKey(node->parent()) == ancestorKey)
      return editor_.NodeKey(node);
  return QString();
}
