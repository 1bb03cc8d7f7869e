/*
 * Remembers the index FindListIndex gave for each text, so that repeated look-ups skip the scan.
 * Find first makes sure the list's present model and column are the ones watched, then tries the
 * last text, then found_, then a real search. Change signals of the model empty found_, and that
 * emptiness is the sign that kept indexes are stale.
 */
#include "listindexmemo.h"

#include "listhelpers.h"

#include <QAbstractItemModel>
#include <QComboBox>

namespace {
// Enough texts for any list; beyond it the kept indexes start afresh.
constexpr qsizetype kMostKept = 256;
} // namespace

ListIndexMemo::ListIndexMemo(QComboBox *list) : list_(list) {}

// The handlers capture this without a context object, so they must be disconnected before the memo
// goes.
ListIndexMemo::~ListIndexMemo() { unwatch(); }

qint16 ListIndexMemo::Find(const QString &text) {
  const QComboBox *list = list_.data();
  if (!list)
    return FindListIndex(text, list);
  if (list->model() != model_.data() || list->modelColumn() != column_ || !model_) {
    watch(list->model());
    column_ = list->modelColumn();
  }
  // An empty found_ rules out lastIndex_ after a change. lastText_ keeps its shared buffer alive,
  // so an equal pointer and size mean equal text.
  if (!found_.isEmpty() && text.constData() == lastText_.constData() && text.size() == lastText_.size())
    return lastIndex_;
  const auto known = found_.constFind(text);
  const qint16 index = known != found_.cend() ? *known : FindListIndex(text, list);
  if (known == found_.cend()) {
    if (found_.size() >= kMostKept)
      found_.clear();
    found_.insert(text, index);
  }
  lastText_ = text;
  lastIndex_ = index;
  return index;
}

void ListIndexMemo::watch(QAbstractItemModel *model) {
  unwatch();
  found_.clear();
  model_ = model;
  if (!model)
    return;
  // Any change of rows, their order or their data may move an entry.
  const auto forget = [this] { found_.clear(); };
  watches_ = {
      QObject::connect(model, &QAbstractItemModel::dataChanged, forget),
      QObject::connect(model, &QAbstractItemModel::rowsInserted, forget),
      QObject::connect(model, &QAbstractItemModel::rowsRemoved, forget),
      QObject::connect(model, &QAbstractItemModel::rowsMoved, forget),
      QObject::connect(model, &QAbstractItemModel::columnsInserted, forget),
      QObject::connect(model, &QAbstractItemModel::columnsRemoved, forget),
      QObject::connect(model, &QAbstractItemModel::columnsMoved, forget),
      QObject::connect(model, &QAbstractItemModel::layoutChanged, forget),
      QObject::connect(model, &QAbstractItemModel::modelReset, forget),
  };
}

void ListIndexMemo::unwatch() {
  for (const QMetaObject::Connection &c : watches_)
    QObject::disconnect(c);
  watches_.clear();
}
