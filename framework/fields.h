#pragma once
// One command node of a document (or one run-list entry): its flags and an
// ordered, keyed list of Field.

#include "field.h"
#include "keyedlist.h"
#include "orbellecmds_export.h"

#include <atomic>
#include <iterator>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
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
  using Slots = std::vector<Field *>;

public:
  Fields() = default;
  ~Fields();
  // A copy shares the fields of its original until either of them changes
  // one (see Own).
  Fields(const Fields &other);
  Fields &operator=(const Fields &other);
  Fields(Fields &&other) noexcept;
  Fields &operator=(Fields &&other) noexcept;

  QString Key;
  QString ParentKey;
  QString Text;
  QString FailText;
  // Set on a record read from a file that uses a command not installed
  // here; nullptr for every other record. Such a record has Valid False and
  // a FailText naming the command; its fields are the file's values as far
  // as they convert (for display only) and it keeps its children. The
  // editor shows it as not installed.
  std::shared_ptr<const StoredCommand> NotInstalled;
  // (The flags and the counts of the storage below sit together: a run list
  // holds a record per entry.)
  bool Changed = false;
  bool Selected = false;
  bool Valid = false;

  // Creates a field and appends it under `key`. When the key exists the list
  // is unchanged and the returned field belongs to no list.
  std::shared_ptr<Field> Add(const QVariant &value, const QString &key);
  // Appends a field for each field of `source` whose key this record lacks,
  // with its key, value and caption.
  void AddCopies(const Fields &source);
  // The same for a record that holds no field yet, but without the values:
  // for a record whose values come from a file, set once rather than over
  // copies. TakeMissingValues then gives each field the file left without a
  // value that of `source`.
  void AddKeysOf(const Fields &source);
  void TakeMissingValues(const Fields &source);
  // Makes room for `count` fields in all, so that adding up to that many
  // allocates once.
  void Reserve(int count);
  // Item, Find and going over the fields hand out fields that may be
  // changed: a record sharing its fields first takes its own copies of
  // them (Own). Get, At, Value and ReadOnly only read, and never copy.
  std::shared_ptr<Field> Item(const QString &key) const {
    Own();
    const int at = find(key);
    return at < 0 ? nullptr : held(fieldAt(at));
  }
  // The field of a key to read, nullptr when there is none.
  const Field *Get(const QString &key) const {
    const int at = find(key);
    return at < 0 ? nullptr : fieldAt(at);
  }
  // The field of a key itself, without a shared pointer to it, for a caller
  // that holds the record and is done with the field before the record
  // changes; nullptr when there is none.
  Field *Find(const QString &key) const {
    Own();
    // Mostly the field after the one found last, whose key shares the very
    // characters asked for (the reader asks by the record's own key text).
    const int next = std::atomic_ref<int>(hint_).load(std::memory_order_relaxed);
    if (next < Count() && !key.isEmpty()) {
      Field *field = fieldAt(next);
      const QString &own = field->Key.text();
      if (own.constData() == key.constData() && own.size() == key.size()) {
        std::atomic_ref<int>(hint_).store(next + 1, std::memory_order_relaxed);
        return field;
      }
    }
    const int at = find(key);
    return at < 0 ? nullptr : fieldAt(at);
  }
  std::shared_ptr<Field> Item(int position) const {
    Own();
    return position >= 1 && position <= Count() ? held(fieldAt(position - 1)) : nullptr;
  }
  int Count() const { return dense_ > 0 ? dense_ : static_cast<int>(slots_.size()); }
  // The field at a 1-based position from 1 to Count(), read without taking
  // a share of it: for going over every field of many records.
  const Field &At(int position) const { return *fieldAt(position - 1); }
  // A field removed from the list stays whole for whoever still holds it.
  void Remove(const QString &key);
  void Remove(int position);

  // Value of a field, or an invalid QVariant when there is no such field.
  QVariant Value(const QString &key) const;
  // Sets the value of an existing field; false when there is none.
  bool SetValue(const QString &key, const QVariant &value);
  // Sets the value of the field of `key`, appending the field when there is
  // none: the key is looked for once.
  void Put(const QString &key, const QVariant &value);

private:
  // Goes over the fields by position; `Give` makes what each one gives.
  template <typename Give> class Positions {
  public:
    using iterator_category = std::forward_iterator_tag;
    using reference = decltype(Give()(std::declval<const Fields *>(), 0));
    using value_type = std::remove_cvref_t<reference>;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    Positions() = default;
    Positions(const Fields *owner, int at) : owner_(owner), at_(at) {}
    reference operator*() const { return Give()(owner_, at_); }
    Positions &operator++() {
      ++at_;
      return *this;
    }
    Positions operator++(int) {
      Positions old = *this;
      ++at_;
      return old;
    }
    bool operator==(const Positions &o) const { return at_ == o.at_; }
    bool operator!=(const Positions &o) const { return at_ != o.at_; }

  private:
    const Fields *owner_ = nullptr;
    int at_ = 0;
  };
  struct HeldField {
    std::shared_ptr<Field> operator()(const Fields *owner, int at) const { return owner->held(owner->fieldAt(at)); }
  };
  struct ReadField {
    const Field &operator()(const Fields *owner, int at) const { return *owner->fieldAt(at); }
  };

public:
  // Fields in list order, each handed out as a shared pointer that keeps
  // it alive as Item's do.
  using const_iterator = Positions<HeldField>;
  const_iterator begin() const {
    Own();
    return const_iterator(this, 0);
  }
  const_iterator end() const { return const_iterator(this, Count()); }

  // The fields in list order, to read only.
  class ReadRange {
  public:
    using iterator = Positions<ReadField>;
    explicit ReadRange(const Fields &owner) : owner_(&owner) {}
    iterator begin() const { return iterator(owner_, 0); }
    iterator end() const { return iterator(owner_, owner_->Count()); }

  private:
    const Fields *owner_;
  };
  ReadRange ReadOnly() const { return ReadRange(*this); }

  // Copy on write. A record made to share another's fields (a run-list
  // entry sharing its command's, a copy) lists the very same Field objects
  // until one of the two is to be changed: that one then takes copies of
  // its own (Own, called by every member that changes a field or hands one
  // out for changing). Whatever reads through Get, At, Value and ReadOnly
  // reads the shared fields themselves.
  //
  // Makes this record, which holds no field yet, share the fields of
  // `source` (keys, values, captions), its flags and texts left alone.
  void ShareFieldsOf(const Fields &source);
  // Whether this record lists fields another record lists too.
  bool SharesFields() const { return sharers_ && sharers_.use_count() > 1; }
  // Whether this record lists the very fields `other` lists, unchanged.
  bool SharesFieldsWith(const Fields &other) const { return sharers_ && sharers_ == other.sharers_; }
  // The same for every record listing the very same fields, unchanged, for
  // as long as one of them does; empty for a record whose fields never were
  // shared.
  std::weak_ptr<const void> SharedFieldsToken() const { return sharers_; }
  // Gives this record copies of its own of the fields it shares, if any.
  void Own() const {
    if (sharers_)
      ownFields();
  }

private:
  // A block fields are made in; the record holds every block one of its
  // fields is in, and a field handed out shares its block's ownership.
  struct Block {
    std::shared_ptr<Field[]> fields;
    int size = 0;
    bool Holds(const Field *field) const;
  };

  // 0-based position of a key, -1 when there is none.
  int find(const QString &key) const;
  // The index by key: made at once for a record with many fields, and for
  // one with a fair number of them once it has been searched often.
  void buildIndex() const;
  void indexKey(int at) const;
  // The field at a 0-based position.
  Field *fieldAt(int at) const { return dense_ > 0 ? &block_.fields[size_t(at)] : slots_[size_t(at)]; }
  // Lists the fields of a record kept without slots through slots.
  void listInSlots();
  // A shared pointer to one of the record's fields.
  std::shared_ptr<Field> held(Field *field) const;
  // A new field, listed at the end.
  Field *addField();
  // Appends a field of `key` known to be missing.
  Field *append(const QString &key, const QVariant &value);
  // Sets the value of the field at `at`.
  void setAt(int at, const QVariant &value);
  // Starts a block of `size` places for the fields added next.
  void newBlock(int size);
  void erase(int at);
  // AddCopies, with or without the values.
  void addCopies(const Fields &source, bool withValues);
  // Own, for a record that has shared its fields.
  void ownFields() const;

  // A record whose fields are the first places of its block, in order (as
  // a command made from its defaults is), keeps no slots: dense_ says how
  // many there are. Any other change lists them in slots_ (dense_ is 0).
  mutable int dense_ = 0;
  // Places at the end of block_ still free for this record's new fields
  // (none in a copy: the block is its original's to fill).
  mutable int free_ = 0;
  // Where the next search by key starts (see find).
  mutable int hint_ = 0;
  // The fields' storage is mutable: a record that shares it (copy on write)
  // takes its own copy from members that only read its values but hand out
  // fields for changing (Item, Find).
  mutable Slots slots_;
  // The block made last (where free places are) and the ones before it.
  mutable Block block_;
  mutable std::vector<Block> olderBlocks_;
  // Held alike by every record listing the same fields (see ShareFieldsOf);
  // null for a record that never shared them.
  mutable std::shared_ptr<void> sharers_;
  // Positions (plus one; 0 is free) by the folded hash of their keys, in a
  // table at most half full.
  struct KeyIndex {
    std::vector<int> places;
    size_t mask = 0;
    int used = 0;
  };
  mutable std::shared_ptr<KeyIndex> index_;
  // Searches since the record last changed its storage: those that found
  // nothing at the field after the one found last.
  mutable int searches_ = 0;
};
