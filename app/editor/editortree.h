#pragma once
// The editor's tree as the placement rules see it.

#include "frmsequenceeditor.h"
#include "placement.h"

#include <QTreeWidgetItem>

// The tree as the placement rules see it.
class frmSequenceEditor::Tree final : public PlacementTree {
public:
  explicit Tree(const QHash<QString, QTreeWidgetItem *> &nodes) : nodes_(nodes) {}
  bool HasNode(const QString &key) const override { return nodes_.contains(key); }
  QString ParentKey(const QString &key) const override {
    const auto *node = nodes_.value(key);
    return node && node->parent() ? NodeKey(node->parent()) : QString();
  }
  QStringList ChildKeys(const QString &key) const override {
    QStringList keys;
    if (const auto *node = nodes_.value(key))
      for (int i = 0; i < node->childCount(); ++i)
        keys << NodeKey(node->child(i));
    return keys;
  }
  bool Expanded(const QString &key) const override {
    const auto *node = nodes_.value(key);
    return node && node->isExpanded();
  }

private:
  const QHash<QString, QTreeWidgetItem *> &nodes_;
};
