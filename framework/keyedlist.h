#pragma once
// The ordered, keyed list behind every collection of the framework: keys are
// compared without regard to letter case, an entry is reached by key or by
// its position counted from 1, a missing entry gives no object, removing a
// missing entry does nothing, and adding a key twice leaves the list as it
// was. Entries are shared references, never copies.
//
// Most lists are small (the fields of one command), so a hash index is only
// built once a list grows past a handful of entries; small lists are
// searched directly on their folded keys.

#include <QHash>
#include <QString>
#include <memory>
#include <vector>

template <typename T> class KeyedList {
public:
  using Pointer = std::shared_ptr<T>;
  struct Entry {
    QString key;
    QString folded;
    Pointer item;
  };

  int Count() const { return static_cast<int>(entries_.size()); }
  bool IsEmpty() const { return entries_.empty(); }

  // By key; nullptr when there is none.
  Pointer Item(const QString &key) const {
    if (indexed_) {
      const auto it = index_.constFind(fold(key));
      return it == index_.constEnd() ? nullptr : *it;
    }
    const int i = scan(fold(key));
    return i < 0 ? nullptr : entries_[i].item;
  }
  // By position, 1 for the first; nullptr out of range.
  Pointer Item(int position) const {
    return position >= 1 && position <= Count() ? entries_[position - 1].item : nullptr;
  }
  bool Contains(const QString &key) const {
    return indexed_ ? index_.contains(fold(key)) : scan(fold(key)) >= 0;
  }

  // 1-based position of a key, 0 when there is none.
  int IndexOf(const QString &key) const {
    const QString k = fold(key);
    if (indexed_ && !index_.contains(k))
      return 0;
    return scan(k) + 1;
  }

  // Appends, or inserts behind the entry `afterKey` when given. Returns false
  // (and changes nothing) when the key is present or afterKey names nothing.
  bool Add(const QString &key, Pointer item, const QString &afterKey = QString()) {
    if (afterKey.isEmpty())
      return Insert(Count() + 1, key, std::move(item));
    const int after = IndexOf(afterKey);
    return after != 0 && Insert(after + 1, key, std::move(item));
  }

  // Inserts at a 1-based position (Count()+1 appends).
  bool Insert(int position, const QString &key, Pointer item) {
    QString k = fold(key);
    if (position < 1 || position > Count() + 1 || Contains(key))
      return false;
    if (indexed_)
      index_.insert(k, item);
    entries_.insert(entries_.begin() + (position - 1), Entry{key, std::move(k), std::move(item)});
    if (!indexed_ && Count() > kIndexThreshold)
      buildIndex();
    return true;
  }

  void Remove(const QString &key) { RemoveAt(IndexOf(key)); }
  void Remove(int position) { RemoveAt(position); }

  void Clear() {
    entries_.clear();
    index_.clear();
    indexed_ = false;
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

  // The form in which keys are compared. Keys are nearly always plain
  // ASCII; those are lowered directly, others get full case folding.
  static QString fold(const QString &key) {
    const QChar *c = key.constData();
    const qsizetype n = key.size();
    bool ascii = true, lower = true;
    for (qsizetype i = 0; i < n; ++i) {
      const char16_t u = c[i].unicode();
      if (u >= 128) {
        ascii = false;
        break;
      }
      if (u >= u'A' && u <= u'Z')
        lower = false;
    }
    if (!ascii)
      return key.toCaseFolded();
    if (lower)
      return key;
    QString out = key;
    QChar *o = out.data();
    for (qsizetype i = 0; i < n; ++i)
      if (o[i] >= u'A' && o[i] <= u'Z')
        o[i] = QChar(o[i].unicode() + 32);
    return out;
  }

private:
  static constexpr int kIndexThreshold = 16;

  int scan(const QString &folded) const {
    for (int i = 0; i < Count(); ++i)
      if (entries_[i].folded == folded)
        return i;
    return -1;
  }

  void buildIndex() {
    index_.reserve(Count() * 2);
    for (const Entry &e : entries_)
      index_.insert(e.folded, e.item);
    indexed_ = true;
  }

  void RemoveAt(int position) {
    if (position < 1 || position > Count())
      return;
    if (indexed_)
      index_.remove(entries_[position - 1].folded);
    entries_.erase(entries_.begin() + (position - 1));
  }

  std::vector<Entry> entries_;
  QHash<QString, Pointer> index_;
  bool indexed_ = false;
};
