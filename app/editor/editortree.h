#pragma once
// The sequence editor's tree: a node for every command of the document, its
// picture (valid or invalid), its check mark and its caption; the nodes
// added, placed and taken out as the document changes; and the validation
// registers carried down the ticked commands. The placement rules see the
// tree through it.

#include "placement.h"
#include "validation/validationinterfaces.h"

#include <QHash>
#include <QIcon>
#include <QList>
#include <QString>
#include <QVariant>
#include <array>
#include <memory>

class CmdFields;
class Fields;
class ICmd;
class QTreeWidget;
class QTreeWidgetItem;
class frmSequenceEditor;

class EditorTree final : public PlacementTree {
public:
  explicit EditorTree(frmSequenceEditor &editor) : editor_(editor) {}

  // PlacementTree
  bool HasNode(const QString &key) const override;
  QString ParentKey(const QString &key) const override;
  QStringList ChildKeys(const QString &key) const override;
  bool Expanded(const QString &key) const override;

  void setNodeImage(QTreeWidgetItem *node, const QString &imageKey);
  void setNodeText(QTreeWidgetItem *node, const Fields &record);
  void setNodeChecked(QTreeWidgetItem *node, bool checked);
  // A node for a record (not yet in the tree).
  QTreeWidgetItem *makeNode(const QString &key, const Fields *record, const QString &text);
  // The same, when whether its command is installed is known already.
  QTreeWidgetItem *makeNode(const QString &key, const Fields *record, const QString &text, bool installed);
  // A new command of a template where the placement rule puts it beside or
  // below relativeKey (a root when empty), with its record when addRecord.
  QTreeWidgetItem *AddTreeNode(const QString &relativeKey, const QString &templateKey, const QString &text,
                               const QString &imageKey, bool addRecord);
  void AddAllNodes(QTreeWidget &tree, CmdFields &document);
  // Checks every ticked command with the registers the run gives it where
  // it runs, and shows what it found; nothing when the document, the
  // settings and what the checks read are as the last check left them.
  void RegisterNodes();
  // Check marks of every node from the document.
  void ResetEditor();
  // The records below each parent, in document order.
  QHash<QString, QList<std::shared_ptr<Fields>>> childrenIndex() const;
  void placeNode(QTreeWidgetItem *node, qint32 rel, QTreeWidgetItem *relNode);
  // A node for a record just added to the document, placed by relNode (a
  // root when null), with its picture and check mark.
  QTreeWidgetItem *AddRecordNode(const Fields &record, const QString &type, qint32 rel, QTreeWidgetItem *relNode);
  // The document lists the module of a command it holds.
  void UseModuleOf(const ICmd &cmd);
  void removeNode(const QString &key);
  // The child of ancestorKey on the path down to key ("" when none).
  QString ChildOnPath(const QString &ancestorKey, const QString &key) const;

private:
  class RunCheck;
  // The stamp of what the last check went by; empty when a check read
  // what the stamp does not cover (another sequence file, a script).
  ValidationStamp CheckStamp() const;
  void ShowCheck(Fields &record, const QStringList &faults, ICmd &cmd);

  frmSequenceEditor &editor_;
  QHash<QString, QIcon> icons_;
  ValidationStamp checked_;
};
