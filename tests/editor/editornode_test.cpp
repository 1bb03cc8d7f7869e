// A node of the editor's tree answers for the roles it keeps itself as any
// tree item does: to the editor, to the view's model and to the user's
// clicks, telling the view of a change only when something changed.
#include "editor/editorkeys.h"
#include "editor/editornode.h"

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QSignalSpy>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

using namespace editorkeys;

QIcon filledIcon(Qt::GlobalColor colour) {
  QPixmap picture(16, 16);
  picture.fill(colour);
  return QIcon(picture);
}

// Two values of one role: each set in turn must read back and be told.
struct RoleCase {
  const char *name;
  int role;
  QVariant first;
  QVariant second;
};

bool sameValue(int role, const QVariant &a, const QVariant &b) {
  if (role == Qt::DecorationRole)
    return a.value<QIcon>().cacheKey() == b.value<QIcon>().cacheKey();
  if (role == Qt::CheckStateRole)
    return a.toInt() == b.toInt();
  return a == b;
}

class EditorNodeTest : public ::testing::Test {
protected:
  EditorNodeTest() {
    tree.setColumnCount(1);
    tree.setHeaderHidden(true);
    root = new QTreeWidgetItem(QStringList{QStringLiteral("Main Sequence")});
    tree.addTopLevelItem(root);
    node = new EditorNode(QStringLiteral("ASPIRATE.3"));
    root->addChild(node);
  }
  QModelIndex index() const { return tree.indexFromItem(node); }

  QTreeWidget tree;
  QTreeWidgetItem *root = nullptr;
  EditorNode *node = nullptr;
};

TEST_F(EditorNodeTest, OwnRolesReadBackAndTellTheViewOnlyOfChanges) {
  const RoleCase cases[] = {
      {"caption", Qt::DisplayRole, QStringLiteral("Aspirate 10"), QStringLiteral("Aspirate 20")},
      {"caption edited", Qt::EditRole, QStringLiteral("Aspirate 30"), QStringLiteral("Aspirate 40")},
      {"key", kKeyRole, QStringLiteral("ASPIRATE.4"), QStringLiteral("ASPIRATE.5")},
      {"picture key", kImageRole, QStringLiteral("ASPIRATE"), QStringLiteral("ASPIRATEINVALID")},
      {"not installed", kNotInstalledRole, true, false},
      {"check mark", Qt::CheckStateRole, int(Qt::Checked), int(Qt::Unchecked)},
      {"picture", Qt::DecorationRole, filledIcon(Qt::red), filledIcon(Qt::blue)},
  };
  for (const RoleCase &c : cases) {
    SCOPED_TRACE(c.name);
    QSignalSpy changed(&tree, &QTreeWidget::itemChanged);
    for (const QVariant &value : {c.first, c.second}) {
      changed.clear();
      node->setData(0, c.role, value);
      EXPECT_TRUE(sameValue(c.role, node->data(0, c.role), value));
      EXPECT_TRUE(sameValue(c.role, tree.model()->data(index(), c.role), value));
      ASSERT_EQ(changed.count(), 1);
      EXPECT_EQ(changed.at(0).at(0).value<QTreeWidgetItem *>(), node);
      EXPECT_EQ(changed.at(0).at(1).toInt(), 0);
      // The same value again is no change.
      node->setData(0, c.role, node->data(0, c.role));
      EXPECT_EQ(changed.count(), 1);
    }
  }
  // The caption is one text whichever role wrote it.
  node->setText(0, QStringLiteral("Move 10"));
  EXPECT_EQ(node->data(0, Qt::EditRole).toString(), "Move 10");
}

TEST_F(EditorNodeTest, NewNodeShowsNoCheckBoxNoPictureNoCaption) {
  EXPECT_EQ(node->data(0, kKeyRole).toString(), "ASPIRATE.3");
  for (int role : {int(Qt::DisplayRole), int(Qt::CheckStateRole), int(Qt::DecorationRole), kImageRole}) {
    SCOPED_TRACE(role);
    EXPECT_FALSE(node->data(0, role).isValid());
  }
  EXPECT_FALSE(node->data(0, kNotInstalledRole).toBool());
  EXPECT_TRUE(EditorNode(QStringLiteral("PUMPX.7"), true).data(0, kNotInstalledRole).toBool());
}

TEST_F(EditorNodeTest, UsersCheckClickReachesTheNode) {
  node->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
  node->setCheckState(0, Qt::Unchecked);
  QSignalSpy changed(&tree, &QTreeWidget::itemChanged);
  // What the view does when the user clicks the check box.
  ASSERT_TRUE(tree.model()->setData(index(), int(Qt::Checked), Qt::CheckStateRole));
  EXPECT_EQ(node->checkState(0), Qt::Checked);
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(tree.model()->data(index(), Qt::CheckStateRole).toInt(), int(Qt::Checked));
}

TEST_F(EditorNodeTest, OtherRolesAndColumnsAreKeptByTheItem) {
  QFont italic;
  italic.setItalic(true);
  QSignalSpy changed(&tree, &QTreeWidget::itemChanged);
  node->setToolTip(0, QStringLiteral("The command PUMPX is not installed."));
  node->setFont(0, italic);
  node->setForeground(0, QBrush(Qt::gray));
  node->setData(1, kKeyRole, QStringLiteral("second column"));
  EXPECT_EQ(node->toolTip(0), "The command PUMPX is not installed.");
  EXPECT_TRUE(node->font(0).italic());
  EXPECT_EQ(node->foreground(0).color(), QColor(Qt::gray));
  EXPECT_EQ(node->data(1, kKeyRole).toString(), "second column");
  EXPECT_EQ(node->data(0, kKeyRole).toString(), "ASPIRATE.3");
  EXPECT_EQ(changed.count(), 4);

  // A picture that is not an icon is the item's; an icon set later shows.
  node->setData(0, Qt::DecorationRole, QColor(Qt::green));
  EXPECT_EQ(node->data(0, Qt::DecorationRole).value<QColor>(), QColor(Qt::green));
  const QIcon icon = filledIcon(Qt::red);
  node->setIcon(0, icon);
  EXPECT_EQ(node->icon(0).cacheKey(), icon.cacheKey());
}

} // namespace
