#pragma once
// Which plug-in modules a document's commands come from, with a usage count
// and the validation text of each module.

#include "keyedlist.h"
#include "orbellecmds_export.h"

#include <QString>

class ObjectModules;

class ORBELLE_CMDS_EXPORT ObjectModule final {
public:
  QString ModuleName;
  QString ValidationXML;
  qint32 UsageCount() const { return usageCount_; }

private:
  friend class ObjectModules;
  qint32 usageCount_ = 0;
};

class ORBELLE_CMDS_EXPORT ObjectModules final {
public:
  // Counts one more use (creating the module at 0 first when new).
  std::shared_ptr<ObjectModule> Add(const QString &sKey);
  std::shared_ptr<ObjectModule> Item(const QString &key) const { return list_.Item(key); }
  std::shared_ptr<ObjectModule> Item(int position) const { return list_.Item(position); }
  int Count() const { return list_.Count(); }
  // Counts one use less; a module used once or less is removed.
  void Remove(const QString &key);
  void Remove(int position);

  KeyedList<ObjectModule>::const_iterator begin() const { return list_.begin(); }
  KeyedList<ObjectModule>::const_iterator end() const { return list_.end(); }

private:
  void removeModule(const std::shared_ptr<ObjectModule> &module, const QString &key);
  KeyedList<ObjectModule> list_;
};
