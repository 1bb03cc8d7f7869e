#pragma once
// One command node of a document (or one run-list entry): its flags and an
// ordered, keyed list of Field.

#include "field.h"
#include "keyedlist.h"
#include "orbellecmds_export.h"

#include <memory>
#include <optional>
#include <vector>

// What a sequence file held for a command whose plug-in is not installed
// here. Nothing can show or check such a command, so a save writes it back
// from these texts exactly as it was read.
struct ORBELLE_CMDS_EXPORT StoredCommand {
  QString templateKey;
  QString module;                  // the file's module attribute
  QString valid;                   // the file's valid attribute
  std::optional<QString> failText; // the failtext element, as stored
  struct StoredField {
    QString name;
    QString type;
    QString text;
  };
  std::vector<StoredField> fields;
};

class ORBELLE_CMDS_EXPORT Fields final {
public:
  QString Key;
  QString ParentKey;
  QString Text;
  bool Changed = false;
  bool Selected = false;
  bool Valid = false;
  QString FailText;
  // Set on a record read from a file that uses a command not installed
  // here; nullptr for every other record. Such a record has Valid False and
  // a FailText naming the command; its fields are the file's values as far
  // as they convert (for display only) and it keeps its children. The
  // editor shows it as not installed.
  std::shared_ptr<const StoredCommand> NotInstalled;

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
