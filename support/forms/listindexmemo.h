#pragma once
// FindListIndex for a list asked again and again for the same few texts (a
// form bringing every command of a sequence up to date): the index found
// for a text is kept until the list's entries change.

#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QtGlobal>

class QAbstractItemModel;
class QComboBox;

class ListIndexMemo final {
public:
  explicit ListIndexMemo(QComboBox *list);
  ~ListIndexMemo();
  ListIndexMemo(const ListIndexMemo &) = delete;
  ListIndexMemo &operator=(const ListIndexMemo &) = delete;

  // FindListIndex(text, list), as the list reads now.
  qint16 Find(const QString &text);

private:
  // Forgets what was found once the entries of `model` may read otherwise.
  void watch(QAbstractItemModel *model);
  void unwatch();

  QPointer<QComboBox> list_;
  QPointer<QAbstractItemModel> model_; // the model watched
  int column_ = 0;
  QList<QMetaObject::Connection> watches_;
  QHash<QString, qint16> found_;
  // The text asked for last and its index: mostly the very text is asked
  // for again.
  QString lastText_;
  qint16 lastIndex_ = 0;
};
