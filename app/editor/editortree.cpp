#include "editortree.h"
#include "flowcontrol.h"
#include "runorder.h"
#include "validation/validationpass.h"
#include "validationregisters.h"

#include "cmdfields.h"
#include "cmdtemplates.h"
#include "appdata.h"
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

// The check of the tree, as a walk of the run's order: each command is
// checked with the registers the commands before it in the run leave. A
// body (a loop's, a procedure's) met again in a state it went through
// before is not gone over again: it leaves the state it left then, and its
// commands found what they found then. So the check costs what the file's
// commands and the states they meet cost, not what the run's calls do.
class EditorTree::RunCheck final : public runorder::Visitor {
public:
  explicit RunCheck(EditorTree &tree)
      : tree_(tree), document_(*tree.editor_.oCmdFields), templates_(tree.editor_.CmdTemplates()) {}

  // The run from the Main Sequence on.
  void Run() { runorder::WalkRun(document_, *this); }
  // The commands the run never meets (procedures no call reaches, the body
  // of a loop of no passes), each as if the run met it where it stands, in
  // the document's order, with the registers the run left.
  void Rest(const QString &parentKey = QString()) {
    QList<std::shared_ptr<Fields>> records = document_.Children(parentKey);
    // The run starts with the Main Sequence, whatever stands before it.
    if (parentKey.isEmpty())
      std::stable_partition(records.begin(), records.end(), [](const std::shared_ptr<Fields> &record) {
        return record->Key.startsWith(QLatin1String("MAINSEQUENCE."), Qt::CaseInsensitive);
      });
    for (const auto &record : std::as_const(records)) {
      if (!record->Selected)
        continue;
      if (!reached_.contains(record.get()))
        runorder::WalkFrom(document_, record->Key, *this);
      Rest(record->Key);
    }
  }
  // Whether a command checked reads another sequence file.
  bool ReadOtherFiles() const { return otherFiles_; }

  bool Enter(Fields &record) override {
    // A validation pass keeps its window painted meanwhile; nothing the
    // user does gets in until the walk is over.
    waiting::KeepWindowAlive();
    registers_.Carry(record);
    reached_.insert(&record);
    const auto cmd = templates_ ? templates_->Item(TemplateKeyOf(record.Key)) : nullptr;
    // A command whose plug-in is not installed cannot be checked: it stays
    // invalid with the reason the reader gave, and its body is not gone into.
    if (!cmd)
      return false;
    Check(record, *cmd);
    const flowcontrol::Expansion expansion = flowcontrol::ExpansionOf(document_, record);
    switch (expansion.kind) {
    case flowcontrol::Expansion::Kind::Body:
    case flowcontrol::Expansion::Kind::Procedure: break;
    case flowcontrol::Expansion::Kind::OtherFile: otherFiles_ = true; return false;
    case flowcontrol::Expansion::Kind::None:
    case flowcontrol::Expansion::Kind::Refused: return false;
    }
    const State &entry = registers_.Values();
    for (const Met &met : met_[&record])
      if (ValidationRegisters::Same(met.entry, entry)) {
        registers_.Restore(met.exit);
        return false;
      }
    open_.push_back({entry, entry});
    return true;
  }
  bool AnotherPass(Fields &, int) override {
    // A pass that starts as the one before did meets what it met: so do
    // all after it.
    Open &open = open_.back();
    if (ValidationRegisters::Same(open.passStart, registers_.Values()))
      return false;
    open.passStart = registers_.Values();
    return true;
  }
  void Leave(Fields &record) override {
    met_[&record].push_back({open_.back().entry, registers_.Values()});
    open_.pop_back();
  }

private:
  using State = ValidationRegisters::State;
  // A command met more than once keeps every fault found on the way.
  void Check(Fields &record, ICmd &cmd) {
    if (const auto form = cmd.Form())
      form->CheckFields(record);
    QStringList &found = faults_[&record];
    if (!record.Valid)
      for (const QString &line : record.FailText.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
        if (!found.contains(line))
          found.append(line);
    tree_.ShowCheck(record, found, cmd);
  }

  struct Met {
    State entry;
    State exit;
  };
  struct Open {
    State entry;
    State passStart;
  };
  EditorTree &tree_;
  CmdFields &document_;
  std::shared_ptr<CmdTemplates> templates_;
  ValidationRegisters registers_;
  QHash<const Fields *, QStringList> faults_;
  QSet<const Fields *> reached_;
  // The states each body was gone over in, and those it left.
  QHash<const Fields *, std::vector<Met>> met_;
  std::vector<Open> open_;
  bool otherFiles_ = false;
};

void EditorTree::ShowCheck(Fields &record, const QStringList &faults, ICmd &cmd) {
  if (!faults.isEmpty()) {
    record.Valid = false;
    record.FailText = faults.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
  }
  setNodeImage(editor_.nodes_.value(record.Key), record.Valid ? cmd.Key() : cmd.Key() + QStringLiteral("INVALID"));
  record.Changed = false;
}

ValidationStamp EditorTree::CheckStamp() const {
  // The checks read the settings files besides the document.
  return ValidationPass::CurrentStamp(*editor_.oCmdFields, {AppDataFile(QStringLiteral("Orbelle.ini"))},
                                      ValidationPass::SettingsFile(editor_.cmds_.get()));
}

void EditorTree::RegisterNodes() {
  // Checking every ticked command looks the settings up thousands of times:
  // the files are compared with the disk once for the whole walk, and each
  // script the commands name is read once.
  const IniBatch settingsBatch;
  const ReadPass scriptReads;
  // Nothing the checks go by has changed since the last: what they found
  // stands (a Validate File of a file not edited since checks no command
  // of the tree again).
  if (!checked_.isEmpty() && CheckStamp() == checked_)
    return;
  checked_ = {};
  RunCheck check(*this);
  check.Run();
  check.Rest();
  // A check that read a script or another sequence file is made again
  // every time: the stamp does not cover those files.
  if (!check.ReadOtherFiles() && !editor_.mbHasScriptCmd)
    checked_ = CheckStamp();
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
