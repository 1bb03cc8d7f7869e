#pragma once
// One command node of a document (or one run-list entry): its flags and an
// ordered, keyed list of Field.

#include "field.h"
#include "keyedlist.h"
#include "orbellecmds_export.h"

#include <memory>

class ORBELLE_CMDS_EXPORT Fields final {
public:
  QString Key;
  QString ParentKey;
  QString Text;
  bool Changed = false;
  bool Selected = false;
  bool Valid = false;
  QString FailText;

  // Creates a field and appends it under `key`. When the key exists the list
  // is unchanged and the returned field belongs to no list.
  std::shared_ptr<Field> Add(const QVariant &value, const QString &key);
  std::shared_ptr<Field> Item(const QString &key) const { return list_.Item(key); }
  std::shared_ptr<Field> Item(int position) const { return list_.Item(position); }
  int Count() const { return list_.Count(); }
  void Remove(const QString &key) { list_.Remove(key); }
  void Remove(int position) { list_.Remove(position); }

  // Value of a field, or an invalid QVariant when there is no such field.
  QVariant Value(const QString &key) const;
  // Sets the value of an existing field; false when there is none.
  bool SetValue(const QString &key, const QVariant &value);

  // Fields in list order.
  KeyedList<Field>::const_iterator begin() const { return list_.begin(); }
  KeyedList<Field>::const_iterator end() const { return list_.end(); }

private:
  KeyedList<Field> list_;
};
