#pragma once
// One command node of a document (or one run-list entry): its flags and an
// ordered, keyed list of Field.

#include "field.h"
#include "keyedlist.h"
#include "orbellecmds_export.h"

#include <iterator>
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

// Every command of a kind repeats the same field keys, captions and many of
// the same short values. SharedText hands back one process-wide copy of such
// a text, so that thousands of records hold one allocation of it; texts too
// long to repeat, and any once the pool is full, come back as given.
namespace fieldtext {
ORBELLE_CMDS_EXPORT QString SharedText(const QString &text);
// The value itself, or one holding a shared copy of a short string value.
ORBELLE_CMDS_EXPORT QVariant SharedValue(const QVariant &value);
} // namespace fieldtext

class ORBELLE_CMDS_EXPORT Fields final {
  // Each points into a block of the record's fields; a field is found by
  // its own key.
  using Slots = std::vector<std::shared_ptr<Field>>;

public:
  Fields() = default;
  ~Fields();
  // A copy lists the same Field objects (as the record's own list does:
  // entries are shared, never copied), and adds its own from then on.
  Fields(const Fields &other);
  Fields &operator=(const Fields &other);
  Fields(Fields &&other) noexcept;
  Fields &operator=(Fields &&other) noexcept;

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
  // Appends a field for each field of `source` whose key this record lacks,
  // with its key, value and caption.
  void AddCopies(const Fields &source);
  // Makes room for `count` fields in all, so that adding up to that many
  // allocates once.
  void Reserve(int count);
  std::shared_ptr<Field> Item(const QString &key) const {
    const int at = find(key);
    return at < 0 ? nullptr : slots_[size_t(at)];
  }
  std::shared_ptr<Field> Item(int position) const {
    return position >= 1 && position <= Count() ? slots_[size_t(position - 1)] : nullptr;
  }
  int Count() const { return static_cast<int>(slots_.size()); }
  // A field removed from the list stays whole for whoever still holds it.
  void Remove(const QString &key);
  void Remove(int position);

  // Value of a field, or an invalid QVariant when there is no such field.
  QVariant Value(const QString &key) const;
  // Sets the value of an existing field; false when there is none.
  bool SetValue(const QString &key, const QVariant &value);

  // Fields in list order.
  struct Itself {
    const std::shared_ptr<Field> &operator()(const std::shared_ptr<Field> &f) const { return f; }
  };
  using const_iterator = SharedItemIterator<Slots::const_iterator, std::shared_ptr<Field>, Itself>;
  const_iterator begin() const { return const_iterator(slots_.begin()); }
  const_iterator end() const { return const_iterator(slots_.end()); }

private:
  // 0-based position of a key, -1 when there is none.
  int find(const QString &key) const;
  // Room for one more field in the block fields are made in.
  std::shared_ptr<Field> newField();
  void append(std::shared_ptr<Field> field);
  void erase(int at);

  Slots slots_;
  // The block new fields are made in, and how many of its places are used.
  std::shared_ptr<Field[]> block_;
  int blockSize_ = 0;
  int blockUsed_ = 0;
  // Built for the rare record with many fields.
  mutable std::unique_ptr<QHash<QString, int>> index_;
};
