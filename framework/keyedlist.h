#pragma once
// The ordered, keyed list behind every collection of the framework: keys are
// compared without regard to letter case, an entry is reached by key or by
// its position counted from 1, a missing entry gives no object, removing a
// missing entry does nothing, and adding a key twice leaves the list as it
// was. Entries are shared references, never copies.

#include <QHash>
#include <QString>
#include <memory>
#include <vector>

template <typename T> class KeyedList {
public:
  using Pointer = std::shared_ptr<T>;
  struct Entry {
    QString key;
    Pointer item;
  };

  int Count() const { return static_cast<int>(entries_.size()); }
  bool IsEmpty() const { return entries_.empty(); }

  // By key; nullptr when there is none.
  Pointer Item(const QString &key) const {
    const auto it = index_.constFind(fold(key));
    return it == index_.constEnd() ? nullptr : *it;
  }
  // By position, 1 for the first; nullptr out of range.
  Pointer Item(int position) const {
    return position >= 1 && position <= Count() ? entries_[position - 1].item : nullptr;
  }
  bool Contains(const QString &key) const { return index_.contains(fold(key)); }

  // 1-based position of a key, 0 when there is none.
  int IndexOf(const QString &key) const {
    const QString k = fold(key);
    if (!index_.contains(k))
      return 0;
    for (int i = 0; i < Count(); ++i)
      if (fold(entries_[i].key) == k)
        return i + 1;
    return 0;
  }

  // Appends, or inserts behind the entry `afterKey` when given. Returns false
  // (and changes nothing) when the key is present or afterKey names nothing.
  bool Add(const QString &key, Pointer item, const QString &afterKey = QString()) {
    const QString k = fold(key);
    if (index_.contains(k))
      return false;
    if (afterKey.isEmpty()) {
      entries_.push_back({key, item});
    } else {
      const int after = IndexOf(afterKey);
      if (after == 0)
        return false;
      entries_.insert(entries_.begin() + after, Entry{key, item});
    }
    index_.insert(k, std::move(item));
    return true;
  }

  // Inserts at a 1-based position (Count()+1 appends).
  bool Insert(int position, const QString &key, Pointer item) {
    const QString k = fold(key);
    if (index_.contains(k) || position < 1 || position > Count() + 1)
      return false;
    entries_.insert(entries_.begin() + (position - 1), Entry{key, item});
    index_.insert(k, std::move(item));
    return true;
  }

  void Remove(const QString &key) { RemoveAt(IndexOf(key)); }
  void Remove(int position) { RemoveAt(position); }

  void Clear() {
    entries_.clear();
    index_.clear();
  }

  // The key an entry was stored under.
  QString KeyAt(int position) const {
    return position >= 1 && position <= Count() ? entries_[position - 1].key : QString();
  }

  // Iteration in list order over the items.
  class const_iterator {
  public:
    using Inner = typename std::vector<Entry>::const_iterator;
    explicit const_iterator(Inner it) : it_(it) {}
    const Pointer &operator*() const { return it_->item; }
    const_iterator &operator++() {
      ++it_;
      return *this;
    }
    bool operator==(const const_iterator &o) const { return it_ == o.it_; }
    bool operator!=(const const_iterator &o) const { return it_ != o.it_; }

  private:
    Inner it_;
  };
  const_iterator begin() const { return const_iterator(entries_.begin()); }
  const_iterator end() const { return const_iterator(entries_.end()); }

  static QString fold(const QString &key) { return key.toCaseFolded(); }

private:
  void RemoveAt(int position) {
    if (position < 1 || position > Count())
      return;
    index_.remove(fold(entries_[position - 1].key));
    entries_.erase(entries_.begin() + (position - 1));
  }

  std::vector<Entry> entries_;
  QHash<QString, Pointer> index_;
};
