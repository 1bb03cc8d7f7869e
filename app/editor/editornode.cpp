#include "editornode.h"

#include "editorkeys.h"

#include <QTreeWidget>

using namespace editorkeys;

namespace {
QVariant textOrNone(const QString &text) { return text.isNull() ? QVariant() : QVariant(text); }
} // namespace

EditorNode::EditorNode(const QString &key, bool notInstalled)
    : QTreeWidgetItem(NodeType), key_(key), notInstalled_(notInstalled) {}

QVariant EditorNode::data(int column, int role) const {
  if (column == 0) {
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: return textOrNone(text_);
    case kKeyRole: return textOrNone(key_);
    case kImageRole: return textOrNone(imageKey_);
    case kNotInstalledRole: return notInstalled_;
    case Qt::CheckStateRole: return check_ < 0 ? QVariant() : QVariant(int(check_));
    case Qt::DecorationRole:
      if (!icon_.isNull())
        return icon_;
      break;
    default: break;
    }
  }
  return QTreeWidgetItem::data(column, role);
}

template <typename T> void EditorNode::change(T &member, const T &value) {
  // Only a change is told, as the item does: an unchanged check mark set
  // again raises no itemChanged.
  if (member == value)
    return;
  member = value;
  changed();
}

void EditorNode::changed() {
  // The item's own notice counts the columns of its per-role storage, which
  // these roles leave empty: the view's model is told directly.
  if (QTreeWidget *view = treeWidget()) {
    const QModelIndex index = view->indexFromItem(this);
    emit view->model()->dataChanged(index, index);
  }
}

void EditorNode::setData(int column, int role, const QVariant &value) {
  if (column == 0) {
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: change(text_, value.toString()); return;
    case kKeyRole: change(key_, value.toString()); return;
    case kImageRole: change(imageKey_, value.toString()); return;
    case kNotInstalledRole: change(notInstalled_, value.toBool()); return;
    case Qt::CheckStateRole:
      change(check_, value.isValid() ? static_cast<signed char>(value.toInt()) : static_cast<signed char>(-1));
      return;
    case Qt::DecorationRole:
      // A picture other than an icon (a pixmap, a colour) is kept by the
      // item as usual.
      if (value.metaType() == QMetaType::fromType<QIcon>()) {
        const QIcon icon = value.value<QIcon>();
        if (icon_.cacheKey() != icon.cacheKey()) {
          icon_ = icon;
          changed();
        }
        return;
      }
      if (!icon_.isNull()) {
        icon_ = QIcon();
        changed();
      }
      break;
    default: break;
    }
  }
  QTreeWidgetItem::setData(column, role, value);
}
