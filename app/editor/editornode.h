#pragma once
// A node of the editor's tree. What the editor keeps on a node (its caption,
// the key of its command, its picture and the picture's key, its check
// mark, whether its command is installed) is held in members of the node
// instead of in the item's own per-role storage: that storage costs a few
// hundred bytes for every node, tens of megabytes for a sequence of 100,000
// commands, where the members mostly share text the document holds
// already. The node answers data() for those roles as any item would, so
// the view, the delegate and the editor see no difference; every other
// role (fonts, colours, tips) is kept by the item as usual.

#include <QIcon>
#include <QString>
#include <QTreeWidgetItem>

class EditorNode final : public QTreeWidgetItem {
public:
  static constexpr int NodeType = QTreeWidgetItem::UserType + 1;

  explicit EditorNode(const QString &key, bool notInstalled = false);

  QVariant data(int column, int role) const override;
  void setData(int column, int role, const QVariant &value) override;

private:
  template <typename T> void change(T &member, const T &value);
  // Tells the view that the node changed, as the item does for the roles
  // it keeps itself.
  void changed();

  QString text_;
  QString key_;
  QString imageKey_;
  QIcon icon_;
  // No check box until a check state is set.
  signed char check_ = -1;
  bool notInstalled_ = false;
};
