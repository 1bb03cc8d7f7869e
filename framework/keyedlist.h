#pragma once
// The ordered, keyed list behind every collection of the framework: keys are
// compared without regard to letter case, an entry is reached by key or by
// its position counted from 1, a missing entry gives no object, removing a
// missing entry does nothing, and adding a key twice leaves the list as it
// was. Entries are shared references, never copies.

#include <QHash>
#include <QHashSeed>
#include <QString>
#include <algorithm>
#include <cstring>
#include <iterator>
#include <list>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// Iterates over a container's elements as the shared pointers they hold.
template <typename Inner, typename Pointer, typename Get> class SharedItemIterator {
public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = Pointer;
  using difference_type = std::ptrdiff_t;
  using pointer = const Pointer *;
  using reference = const Pointer &;
  SharedItemIterator() = default;
  explicit SharedItemIterator(Inner it) : it_(it) {}
  reference operator*() const { return Get()(*it_); }
  pointer operator->() const { return &Get()(*it_); }
  SharedItemIterator &operator++() {
    ++it_;
    return *this;
  }
  SharedItemIterator operator++(int) {
    SharedItemIterator old = *this;
    ++it_;
    return old;
  }
  bool operator==(const SharedItemIterator &o) const { return it_ == o.it_; }
  bool operator!=(const SharedItemIterator &o) const { return it_ != o.it_; }

private:
  Inner it_;
};

// Entries sit in a linked list, so inserting behind a key or removing one
// costs the same at any length once the list is indexed. Positions are
// numbered on demand: appends keep the numbering, any other change renumbers
// at the next look-up by position.
template <typename T> class KeyedList {
public:
  using Pointer = std::shared_ptr<T>;
  struct Entry {
    QString key;
    Pointer item;
    int position = 0; // 0-based, valid while the numbering is
  };

private:
  using Entries = std::list<Entry>;
  using Iter = typename Entries::iterator;
  using ConstIter = typename Entries::const_iterator;

public:
  KeyedList() = default;
  KeyedList(const KeyedList &other) { *this = other; }
  KeyedList &operator=(const KeyedList &other) {
    if (this != &other) {
      Clear();
      for (const Entry &e : other.entries_)
        Insert(Count() + 1, e.key, e.item);
    }
    return *this;
  }
  KeyedList(KeyedList &&) = default;
  KeyedList &operator=(KeyedList &&) = default;

  int Count() const { return static_cast<int>(entries_.size()); }
  bool IsEmpty() const { return entries_.empty(); }

  // By key; nullptr when there is none.
  Pointer Item(const QString &key) const {
    const ConstIter it = findKey(key);
    return it == entries_.end() ? nullptr : it->item;
  }
  // By position, 1 for the first; nullptr out of range.
  Pointer Item(int position) const { return position >= 1 && position <= Count() ? at(position - 1)->item : nullptr; }
  bool Contains(const QString &key) const { return findKey(key) != entries_.end(); }

  // 1-based position of a key, 0 when there is none.
  int IndexOf(const QString &key) const {
    const ConstIter it = findKey(key);
    if (it == entries_.end())
      return 0;
    number();
    return it->position + 1;
  }

  // Appends, or inserts behind the entry `afterKey` when given. Returns false
  // (and changes nothing) when the key is present or afterKey names nothing.
  bool Add(const QString &key, Pointer item, const QString &afterKey = QString()) {
    if (afterKey.isEmpty())
      return Insert(Count() + 1, key, std::move(item));
    const ConstIter after = findKey(afterKey);
    if (after == entries_.end())
      return false;
    return insertBefore(std::next(after), key, std::move(item));
  }

  // Inserts at a 1-based position (Count()+1 appends).
  bool Insert(int position, const QString &key, Pointer item) {
    if (position < 1 || position > Count() + 1)
      return false;
    return insertBefore(position == Count() + 1 ? entries_.cend() : ConstIter(at(position - 1)), key, std::move(item));
  }

  void Remove(const QString &key) {
    const ConstIter it = findKey(key);
    if (it != entries_.end())
      erase(it);
  }
  void Remove(int position) {
    if (position >= 1 && position <= Count())
      erase(at(position - 1));
  }

  // Makes room for `count` entries in all, so that a list grown to that
  // many indexes them without growing its index on the way.
  void Reserve(int count) {
    if (count <= Count())
      return;
    if (numbered_)
      order_.reserve(size_t(count));
    if (count > kIndexThreshold) {
      if (!indexed_)
        buildIndex();
      index_.Reserve(size_t(count));
    }
  }

  // Removes up to `count` entries from the end: a long list let go a part
  // at a time. The index goes with the first part; a list still looked up
  // by key meanwhile is gone over instead, until it grows again.
  void RemoveLast(int count) {
    if (indexed_) {
      index_.Clear();
      indexed_ = false;
    }
    for (; count > 0 && !entries_.empty(); --count) {
      entries_.pop_back();
      if (numbered_)
        order_.pop_back();
    }
  }

  void Clear() {
    entries_.clear();
    index_.Clear();
    order_.clear();
    indexed_ = false;
    numbered_ = true;
  }

  // The key an entry was stored under.
  QString KeyAt(int position) const { return position >= 1 && position <= Count() ? at(position - 1)->key : QString(); }

  // Iteration in list order over the items.
  struct ItemOf {
    const Pointer &operator()(const Entry &e) const { return e.item; }
  };
  using const_iterator = SharedItemIterator<ConstIter, Pointer, ItemOf>;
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

  // The hash of fold(key), without making the folded form of plain ASCII
  // keys: four characters are read at once with their letters lowered (the
  // 0x20 bit set on every character, which lowers A-Z and only makes a few
  // other characters hash alike); any other key is folded first (so a key
  // that folds to plain ASCII hashes as that key does).
  static size_t FoldedHash(QStringView key, size_t seed = 0) {
    if (const auto h = lanesHash(reinterpret_cast<const char16_t *>(key.utf16()), key.size(), seed, true))
      return *h;
    const QString folded = fold(key.toString());
    return *lanesHash(reinterpret_cast<const char16_t *>(folded.utf16()), folded.size(), seed, false);
  }

  // True when two keys fold alike (as fold(a) == fold(b)), without making
  // the folded form of plain ASCII keys.
  static bool SameKey(QStringView a, QStringView b) {
    if (a.size() != b.size())
      return false;
    const char16_t *x = reinterpret_cast<const char16_t *>(a.utf16());
    const char16_t *y = reinterpret_cast<const char16_t *>(b.utf16());
    if (x == y)
      return true;
    const qsizetype n = a.size();
    qsizetype i = 0;
    // Mostly the very same characters: four at a time while they are.
    for (; i + 4 <= n; i += 4) {
      quint64 u, v;
      std::memcpy(&u, x + i, sizeof u);
      std::memcpy(&v, y + i, sizeof v);
      if (u != v)
        break;
    }
    for (; i < n; ++i) {
      char16_t u = x[i];
      char16_t v = y[i];
      if (u == v)
        continue;
      if (u >= 128 || v >= 128)
        return fold(a.toString()) == fold(b.toString());
      if (u >= u'A' && u <= u'Z')
        u = char16_t(u + 32);
      if (v >= u'A' && v <= u'Z')
        v = char16_t(v + 32);
      if (u != v)
        return false;
    }
    return true;
  }

private:
  // The hash of the characters with the 0x20 bit set on each, four to a
  // word. Nothing when `asciiOnly` and a character is beyond ASCII.
  static std::optional<size_t> lanesHash(const char16_t *p, qsizetype n, size_t seed, bool asciiOnly) {
    constexpr quint64 kHigh = 0xFF80FF80FF80FF80ull;
    constexpr quint64 kLower = 0x0020002000200020ull;
    constexpr quint64 kMul = 0x9e3779b97f4a7c15ull;
    quint64 h = (1469598103934665603ull ^ seed) + quint64(n);
    const auto mix = [&h](quint64 w) {
      h = (h ^ w) * kMul;
      h ^= h >> 32;
    };
    qsizetype i = 0;
    for (; i + 4 <= n; i += 4) {
      quint64 w;
      std::memcpy(&w, p + i, sizeof w);
      if (asciiOnly && (w & kHigh) != 0)
        return std::nullopt;
      mix(w | kLower);
    }
    if (i < n) {
      quint64 w = 0;
      std::memcpy(&w, p + i, size_t(n - i) * sizeof(char16_t));
      if (asciiOnly && (w & kHigh) != 0)
        return std::nullopt;
      mix(w | (kLower >> (16 * (4 - (n - i)))));
    }
    return size_t(h ^ (h >> 29));
  }

  // Most lists are small (the fields of one command) and are searched
  // directly; a hash index is built once a list grows past a handful.
  static constexpr int kIndexThreshold = 16;

  // By a key as given, in whatever letter case.
  ConstIter findKey(const QString &key) const {
    if (indexed_) {
      const Iter *found = index_.Find(key);
      return found ? ConstIter(*found) : entries_.end();
    }
    for (ConstIter it = entries_.begin(); it != entries_.end(); ++it)
      if (SameKey(key, it->key))
        return it;
    return entries_.end();
  }

  // The entry at a 0-based position.
  ConstIter at(int position) const {
    number();
    return order_[size_t(position)];
  }

  void number() const {
    if (numbered_)
      return;
    order_.clear();
    order_.reserve(entries_.size());
    int n = 0;
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      const_cast<Entry &>(*it).position = n++;
      order_.push_back(it);
    }
    numbered_ = true;
  }

  bool insertBefore(ConstIter where, const QString &key, Pointer item) {
    const bool append = where == entries_.cend();
    Iter it;
    if (indexed_) {
      // One look in the index both finds a key held already and finds the
      // place of a new one: a long list is mostly built by adding.
      const typename Index::Place place = index_.PlaceOf(key);
      if (!place.free)
        return false;
      it = entries_.insert(where, Entry{key, std::move(item), Count()});
      index_.Put(place, it);
    } else {
      if (findKey(key) != entries_.end())
        return false;
      it = entries_.insert(where, Entry{key, std::move(item), Count()});
    }
    if (append && numbered_)
      order_.push_back(it);
    else
      numbered_ = false;
    if (!indexed_ && Count() > kIndexThreshold)
      buildIndex();
    return true;
  }

  void erase(ConstIter it) {
    if (indexed_)
      index_.Remove(it->key);
    const bool last = std::next(it) == entries_.cend();
    entries_.erase(it);
    if (last && numbered_)
      order_.pop_back();
    else
      numbered_ = false;
  }

  void buildIndex() {
    index_.Reserve(size_t(Count()) * 2);
    for (Iter it = entries_.begin(); it != entries_.end(); ++it)
      index_.Put(index_.PlaceOf(it->key), it);
    indexed_ = true;
  }

  // The entries by key, folded: open addressing over one array of places,
  // each holding an entry and the hash of its key, so that a look-up mostly
  // reads one place and growing never reads a key again.
  //
  // A long list grows its index on the way, not in one go: the new places
  // are made a part at a time as they are first written, and the entries
  // of the old ones move over a few at each addition until all have (a list
  // of a million entries would otherwise stop for a fifth of a second).
  // Looked at meanwhile, a key is in the new places or else in the old
  // ones; a removal moves the rest over first.
  class Index {
  public:
    struct Place {
      size_t at = 0;
      size_t tag = 0;
      bool free = false;
    };
    // The entry of a key; nullptr when there is none.
    const Iter *Find(const QString &key) const {
      if (places_.Empty())
        return nullptr;
      const size_t tag = tagOf(key);
      if (const Place place = look(places_, key, tag); !place.free)
        return &places_.At(place.at).entry;
      if (!old_.Empty())
        if (const Place place = look(old_, key, tag); !place.free)
          return &old_.At(place.at).entry;
      return nullptr;
    }
    // Where `key` is, or (free) where it would go. Makes room for one more
    // first, so that Put at a free place needs none.
    Place PlaceOf(const QString &key) {
      if ((used_ + 1) * 2 > places_.Size()) {
        moveAll();
        startGrowing(std::max<size_t>(kFewest, places_.Size() * 2));
      }
      moveSome();
      const size_t tag = tagOf(key);
      const Place place = look(places_, key, tag);
      if (place.free && !old_.Empty() && !look(old_, key, tag).free)
        return Place{place.at, tag, false};
      return place;
    }
    void Put(const Place &place, Iter entry) {
      Slot &slot = places_.Write(place.at);
      if (slot.tag == 0)
        ++used_;
      slot = Slot{entry, place.tag};
    }
    void Remove(const QString &key) {
      if (places_.Empty())
        return;
      moveAll();
      const Place place = look(places_, key, tagOf(key));
      if (place.free)
        return;
      // The entries after it that were pushed past it move back, so that no
      // look stops short of them.
      const size_t mask = places_.Size() - 1;
      size_t gap = place.at;
      for (size_t next = (gap + 1) & mask; places_.At(next).tag != 0; next = (next + 1) & mask) {
        const size_t home = homeOf(places_.At(next).tag);
        if (((next - home) & mask) >= ((next - gap) & mask)) {
          places_.Write(gap) = places_.At(next);
          gap = next;
        }
      }
      places_.Write(gap) = Slot{};
      --used_;
    }
    // Room for `count` entries without growing.
    void Reserve(size_t count) {
      size_t size = kFewest;
      while (size < count * 2)
        size *= 2;
      if (size > places_.Size()) {
        moveAll();
        startGrowing(size);
        moveAll();
      }
    }
    void Clear() {
      places_ = Places();
      old_ = Places();
      moved_ = 0;
      used_ = 0;
    }

  private:
    static constexpr size_t kFewest = 32;
    // Old places looked at for each addition while the entries move over:
    // all have moved before the new places fill up to the next growing.
    static constexpr size_t kMovedEachTime = 32;
    struct Slot {
      Iter entry{};
      size_t tag = 0; // 0: free
    };
    class Places;
    // The hash of a key with its lowest bit set, so that no key's is 0.
    size_t tagOf(const QString &key) const { return FoldedHash(key, seed_) | 1; }
    static size_t homeOf(const Places &places, size_t tag) { return (tag >> 1) & (places.Size() - 1); }
    size_t homeOf(size_t tag) const { return homeOf(places_, tag); }
    static Place look(const Places &places, const QString &key, size_t tag) {
      const size_t mask = places.Size() - 1;
      for (size_t at = homeOf(places, tag);; at = (at + 1) & mask) {
        const Slot &slot = places.At(at);
        if (slot.tag == 0)
          return Place{at, tag, true};
        if (slot.tag == tag && SameKey(key, slot.entry->key))
          return Place{at, tag, false};
      }
    }
    void startGrowing(size_t size) {
      // The hashes kept are taken again only for an index that holds none.
      if (used_ == 0)
        seed_ = QHashSeed::globalSeed();
      old_ = std::exchange(places_, Places(size));
      moved_ = 0;
      if (used_ == 0)
        old_ = Places();
    }
    // The old places' entries move to the new places, a few places at a
    // time. The old places are left as they were, so that a look there
    // still passes over the entries that moved to those still to come.
    void moveSome(size_t count = kMovedEachTime) {
      if (old_.Empty())
        return;
      const size_t mask = places_.Size() - 1;
      const size_t end = std::min(old_.Size(), moved_ + count);
      for (; moved_ < end; ++moved_)
        if (const Slot &slot = old_.At(moved_); slot.tag != 0) {
          size_t at = homeOf(slot.tag);
          while (places_.At(at).tag != 0)
            at = (at + 1) & mask;
          places_.Write(at) = slot;
        }
      if (moved_ == old_.Size())
        old_ = Places();
    }
    void moveAll() { moveSome(old_.Size()); }
    // The places, in parts of a size the heap reuses: a long list's index
    // made again and again (a run list per pass) takes memory already in use
    // rather than fresh pages each time. A part is made when a place of it
    // is first written; until then all its places read as free, so a new
    // index costs nothing until it is filled.
    class Places {
    public:
      Places() = default;
      explicit Places(size_t size) : parts_((size + kPart - 1) / kPart), size_(size) {}
      Places(Places &&other) noexcept : parts_(std::move(other.parts_)), size_(std::exchange(other.size_, 0)) {}
      Places &operator=(Places &&other) noexcept {
        parts_ = std::move(other.parts_);
        size_ = std::exchange(other.size_, 0);
        return *this;
      }
      size_t Size() const { return size_; }
      bool Empty() const { return size_ == 0; }
      const Slot &At(size_t at) const {
        const auto &part = parts_[at >> kPartBits];
        return part ? part[at & (kPart - 1)] : kFree;
      }
      Slot &Write(size_t at) {
        auto &part = parts_[at >> kPartBits];
        if (!part)
          part = std::make_unique<Slot[]>(std::min(size_, kPart));
        return part[at & (kPart - 1)];
      }

    private:
      static constexpr size_t kPartBits = 12;
      static constexpr size_t kPart = size_t(1) << kPartBits;
      static inline const Slot kFree{};
      std::vector<std::unique_ptr<Slot[]>> parts_;
      size_t size_ = 0;
    };
    Places places_;    // a power of two of them, or none
    Places old_;       // those the entries are moving from, or none
    size_t moved_ = 0; // old places gone over
    size_t used_ = 0;  // entries in both
    size_t seed_ = 0;
  };

  Entries entries_;
  Index index_;
  mutable std::vector<ConstIter> order_;
  mutable bool numbered_ = true;
  bool indexed_ = false;
};
