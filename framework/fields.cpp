#include "fields.h"

#include "sharedtexts.h"
#include "waiting.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>

// ---- shared texts ----------------------------------------------------------

namespace {
// Keys and captions commands repeat; anything longer is rarely the same
// twice.
constexpr qsizetype kLongestShared = 64;
// Values repeat when short: "True", "0", a tip type.
constexpr qsizetype kLongestSharedValue = 24;
} // namespace

namespace fieldtext {

QString SharedText(const QString &text) {
  const QString *held = Held(text, kLongestShared);
  return held ? *held : text;
}

QVariant SharedValue(const QVariant &value) {
  if (value.metaType().id() != QMetaType::QString)
    return value;
  const QString &text = *static_cast<const QString *>(value.constData());
  if (text.isEmpty() || text.size() > kLongestSharedValue)
    return value;
  return QVariant(SharedText(text));
}

} // namespace fieldtext

// ---- Fields ----------------------------------------------------------------

namespace {
// The fields of a record are made in blocks: the first holds a handful, each
// further one as many as the record has (a command's defaults reserve all at
// once).
constexpr int kFirstBlock = 4;
constexpr int kLongestBlock = 64;
// A record with at least this many fields finds them through an index once
// it has been searched kSearchesBeforeIndex times (a run-list entry changed
// in a value or two never is); one with more than kIndexAtOnce at once.
constexpr int kIndexFrom = 16;
constexpr int kSearchesBeforeIndex = 8;
constexpr int kIndexAtOnce = 64;
} // namespace

Fields::~Fields() = default;

Fields::Fields(const Fields &other)
    : Key(other.Key), ParentKey(other.ParentKey), Text(other.Text), FailText(other.FailText),
      NotInstalled(other.NotInstalled), Changed(other.Changed), Selected(other.Selected), Valid(other.Valid) {
  ShareFieldsOf(other);
}

void Fields::ShareFieldsOf(const Fields &source) {
  if (&source == this)
    return;
  slots_.clear();
  olderBlocks_.clear();
  block_ = {};
  dense_ = 0;
  free_ = 0;
  hint_ = 0;
  index_.reset();
  searches_ = 0;
  sharers_.reset();
  if (source.Count() == 0)
    return;
  if (!source.sharers_)
    source.sharers_ = std::make_shared<char>();
  sharers_ = source.sharers_;
  slots_ = source.slots_;
  dense_ = source.dense_;
  block_ = source.block_;
  olderBlocks_ = source.olderBlocks_;
  // The same keys at the same places: the source's index holds for them,
  // and is shared until one of them adds a key (a run list holds a million
  // entries sharing the fields of a few thousand commands).
  index_ = source.index_;
  // The free places of the block stay the source's to fill: they are not
  // listed here.
}

bool SameExactValue(const QVariant &a, const QVariant &b) {
  // A copy of the very value (as the values a file repeats mostly are) is
  // the same value, whatever its type.
  if (std::memcmp(static_cast<const void *>(&a), static_cast<const void *>(&b), sizeof(QVariant)) == 0)
    return true;
  if (a.metaType() != b.metaType())
    return false;
  const void *x = a.constData();
  const void *y = b.constData();
  switch (a.typeId()) {
  case QMetaType::UnknownType: return true;
  case QMetaType::Bool: return *static_cast<const bool *>(x) == *static_cast<const bool *>(y);
  case QMetaType::Short: return *static_cast<const qint16 *>(x) == *static_cast<const qint16 *>(y);
  case QMetaType::Int: return *static_cast<const qint32 *>(x) == *static_cast<const qint32 *>(y);
  case QMetaType::LongLong: return *static_cast<const qint64 *>(x) == *static_cast<const qint64 *>(y);
  case QMetaType::Float: return std::memcmp(x, y, sizeof(float)) == 0;
  case QMetaType::Double: return std::memcmp(x, y, sizeof(double)) == 0;
  case QMetaType::QString: return SameText(*static_cast<const QString *>(x), *static_cast<const QString *>(y));
  default: return false;
  }
}

namespace {
// Memory for a block of fields that are made at once as copies (see
// CopiedBlock), not first made empty and then assigned.
template <class T> struct LeftUnmade {
  using value_type = T;
  LeftUnmade() = default;
  template <class U> LeftUnmade(const LeftUnmade<U> &) noexcept {}
  T *allocate(std::size_t n) { return std::allocator<T>().allocate(n); }
  void deallocate(T *p, std::size_t n) noexcept { std::allocator<T>().deallocate(p, n); }
  template <class U> void construct(U *) noexcept {} // made by the caller
  template <class U, class A0, class... A> void construct(U *p, A0 &&a0, A &&...a) {
    std::construct_at(p, std::forward<A0>(a0), std::forward<A>(a)...);
  }
  template <class U> bool operator==(const LeftUnmade<U> &) const noexcept { return true; }
};

// A block holding copies of `n` fields, the i-th given by `field(i)`.
template <class Get> std::shared_ptr<Field[]> CopiedBlock(int n, Get field) {
  auto block = std::allocate_shared<Field[]>(LeftUnmade<Field>(), std::size_t(n));
  int made = 0;
  try {
    for (; made < n; ++made)
      std::construct_at(&block[std::size_t(made)], *field(made));
  } catch (...) {
    // The block destroys every one of its fields: those not copied are made
    // empty first.
    for (int i = made; i < n; ++i)
      std::construct_at(&block[std::size_t(i)]);
    throw;
  }
  return block;
}
} // namespace

void Fields::ownFields() const {
  if (sharers_.use_count() > 1) {
    const int n = Count();
    Block own{CopiedBlock(n, [this](int i) { return fieldAt(i); }), n};
    slots_.clear();
    olderBlocks_.clear();
    block_ = std::move(own);
    // Positions are unchanged, so the index by key stays true.
    dense_ = n;
    free_ = 0;
  }
  // Once the others have gone their own way the fields are this record's
  // alone.
  sharers_.reset();
}

Fields &Fields::operator=(const Fields &other) {
  if (this != &other) {
    Fields copy(other);
    *this = std::move(copy);
  }
  return *this;
}

// The moved-from record is left empty, with no free places to fill.
Fields::Fields(Fields &&other) noexcept
    : Key(std::move(other.Key)), ParentKey(std::move(other.ParentKey)), Text(std::move(other.Text)),
      FailText(std::move(other.FailText)), NotInstalled(std::move(other.NotInstalled)), Changed(other.Changed),
      Selected(other.Selected), Valid(other.Valid), dense_(std::exchange(other.dense_, 0)),
      free_(std::exchange(other.free_, 0)), slots_(std::exchange(other.slots_, {})),
      block_(std::exchange(other.block_, {})), olderBlocks_(std::exchange(other.olderBlocks_, {})),
      sharers_(std::move(other.sharers_)), index_(std::move(other.index_)) {}

Fields &Fields::operator=(Fields &&other) noexcept {
  if (this != &other) {
    Key = std::move(other.Key);
    ParentKey = std::move(other.ParentKey);
    Text = std::move(other.Text);
    Changed = other.Changed;
    Selected = other.Selected;
    Valid = other.Valid;
    FailText = std::move(other.FailText);
    NotInstalled = std::move(other.NotInstalled);
    slots_ = std::exchange(other.slots_, {});
    dense_ = std::exchange(other.dense_, 0);
    block_ = std::exchange(other.block_, {});
    olderBlocks_ = std::exchange(other.olderBlocks_, {});
    free_ = std::exchange(other.free_, 0);
    sharers_ = std::move(other.sharers_);
    hint_ = 0;
    index_ = std::move(other.index_);
  }
  return *this;
}

bool Fields::Block::Holds(const Field *field) const {
  const std::less_equal<const Field *> atOrBefore;
  const Field *first = fields.get();
  return first && atOrBefore(first, field) && std::less<const Field *>()(field, first + size);
}

std::shared_ptr<Field> Fields::held(Field *field) const {
  if (block_.Holds(field))
    return std::shared_ptr<Field>(block_.fields, field);
  for (auto block = olderBlocks_.rbegin(); block != olderBlocks_.rend(); ++block)
    if (block->Holds(field))
      return std::shared_ptr<Field>(block->fields, field);
  return nullptr; // not reached: every slot is in a block the record holds
}

void Fields::newBlock(int size) {
  // Blocks none of the fields is in any more go (a field still held
  // elsewhere keeps its block alive by itself).
  if (block_.fields)
    olderBlocks_.push_back(std::move(block_));
  std::erase_if(olderBlocks_, [this](const Block &block) {
    return std::none_of(slots_.begin(), slots_.end(), [&](const Field *field) { return block.Holds(field); });
  });
  block_ = Block{std::make_shared<Field[]>(size_t(size)), size};
  free_ = size;
}

void Fields::listInSlots() {
  if (dense_ == 0)
    return;
  slots_.reserve(size_t(dense_) + 1);
  for (int i = 0; i < dense_; ++i)
    slots_.push_back(&block_.fields[size_t(i)]);
  dense_ = 0;
}

Field *Fields::addField() {
  if (free_ == 0) {
    // The fields listed so far stay where they are: the new block follows.
    listInSlots();
    newBlock(std::clamp(Count(), kFirstBlock, kLongestBlock));
  }
  const int place = block_.size - free_--;
  Field *field = &block_.fields[size_t(place)];
  if (slots_.empty() && place == dense_) {
    ++dense_; // the next place of the block: still without slots
  } else {
    listInSlots();
    slots_.push_back(field);
  }
  return field;
}

void Fields::Reserve(int count) {
  Own();
  const int more = count - Count();
  if (more <= 0)
    return;
  if (free_ < more) {
    listInSlots();
    newBlock(more);
  }
  if (!slots_.empty())
    slots_.reserve(size_t(count));
}

void Fields::buildIndex() const {
  const int n = Count();
  size_t size = 32;
  while (size < size_t(n) * 2 + 2)
    size *= 2;
  index_ = std::make_shared<KeyIndex>();
  index_->places.assign(size, 0);
  index_->mask = size - 1;
  for (int i = 0; i < n; ++i)
    indexKey(i);
}

void Fields::indexKey(int at) const {
  if (size_t(index_->used + 1) * 2 > index_->places.size()) {
    buildIndex(); // at most half full, so a search soon meets a free place
    return;
  }
  // Records that shared the fields share the index: this one adds a key of
  // its own.
  if (index_.use_count() > 1)
    index_ = std::make_shared<KeyIndex>(*index_);
  KeyIndex &index = *index_;
  size_t h = KeyedList<Field>::FoldedHash(fieldAt(at)->Key.text()) & index.mask;
  while (index.places[h] != 0)
    h = (h + 1) & index.mask;
  index.places[h] = at + 1;
  ++index.used;
}

int Fields::find(const QString &key) const {
  const int n = Count();
  // Fields are mostly looked up in the order they stand (a file holds them
  // so, and forms go through them so): the field behind the one found last
  // is tried first.
  std::atomic_ref<int> hint(hint_);
  const int start = std::min(hint.load(std::memory_order_relaxed), n);
  if (start < n && KeyedList<Field>::SameKey(key, fieldAt(start)->Key.text())) {
    hint.store(start + 1, std::memory_order_relaxed);
    return start;
  }
  if (!index_ && n >= kIndexFrom) {
    std::atomic_ref<int> searches(searches_);
    if (n > kIndexAtOnce || searches.fetch_add(1, std::memory_order_relaxed) + 1 >= kSearchesBeforeIndex)
      buildIndex();
  }
  if (index_) {
    const KeyIndex &index = *index_;
    for (size_t h = KeyedList<Field>::FoldedHash(key) & index.mask; index.places[h] != 0; h = (h + 1) & index.mask) {
      const int at = index.places[h] - 1;
      if (KeyedList<Field>::SameKey(key, fieldAt(at)->Key.text())) {
        hint.store(at + 1, std::memory_order_relaxed);
        return at;
      }
    }
    return -1;
  }
  // The search goes on from there and wraps round. Keys are unique, so
  // where it starts changes only how soon the field is found.
  for (int i = start + 1; i < n; ++i)
    if (KeyedList<Field>::SameKey(key, fieldAt(i)->Key.text())) {
      hint.store(i + 1, std::memory_order_relaxed);
      return i;
    }
  for (int i = 0; i < start; ++i)
    if (KeyedList<Field>::SameKey(key, fieldAt(i)->Key.text())) {
      hint.store(i + 1, std::memory_order_relaxed);
      return i;
    }
  return -1;
}

std::shared_ptr<Field> Fields::Add(const QVariant &value, const QString &key) {
  // Long builds of documents and run lists keep the window responsive.
  waiting::YieldSometimes();
  if (find(key) >= 0) {
    auto outside = std::make_shared<Field>();
    outside->Value = value;
    outside->Key = key;
    return outside;
  }
  return held(append(key, value));
}

Field *Fields::append(const QString &key, const QVariant &value) {
  Own();
  Field *field = addField();
  field->Key = key; // shared by the key itself
  field->Value = fieldtext::SharedValue(value);
  if (index_)
    indexKey(Count() - 1);
  return field;
}

void Fields::AddCopies(const Fields &source) { addCopies(source, true); }

// Only an empty record can go without values: any other may lack a key of
// the source's, whose value it then needs at once.
void Fields::AddKeysOf(const Fields &source) { addCopies(source, Count() != 0); }

void Fields::addCopies(const Fields &source, bool withValues) {
  waiting::YieldSometimes();
  if (&source == this)
    return;
  Own();
  Reserve(Count() + source.Count());
  // The source's keys differ from one another: a record that starts empty
  // (a command read from a file) takes them all without looking.
  const bool lacksAll = Count() == 0;
  for (int i = 0, n = source.Count(); i < n; ++i) {
    const Field *original = source.fieldAt(i);
    if (!lacksAll && find(original->Key) >= 0)
      continue;
    Field *field = addField();
    field->Key = original->Key;
    if (withValues)
      field->Value = original->Value;
    field->Caption = original->Caption;
    if (index_)
      indexKey(Count() - 1);
  }
}

void Fields::TakeMissingValues(const Fields &source) {
  Own();
  const int n = Count();
  const int sourceCount = source.Count();
  for (int i = 0; i < n; ++i) {
    Field *field = fieldAt(i);
    if (field->Value.isValid())
      continue;
    // Mostly the field at the same place, whose key shares its characters.
    const Field *original = i < sourceCount ? source.fieldAt(i) : nullptr;
    if (!original || (original->Key.text().constData() != field->Key.text().constData() &&
                      !KeyedList<Field>::SameKey(original->Key.text(), field->Key.text()))) {
      const int at = source.find(field->Key);
      original = at < 0 ? nullptr : source.fieldAt(at);
    }
    if (original) {
      // Copied straight into the empty value: nothing to clear first.
      std::destroy_at(&field->Value);
      std::construct_at(&field->Value, original->Value);
    }
  }
}

void Fields::erase(int at) {
  Own();
  listInSlots();
  slots_.erase(slots_.begin() + at);
  index_.reset();
  searches_ = 0;
}

void Fields::Remove(const QString &key) {
  const int at = find(key);
  if (at >= 0)
    erase(at);
}

void Fields::Remove(int position) {
  if (position >= 1 && position <= Count())
    erase(position - 1);
}

QVariant Fields::Value(const QString &key) const {
  const int at = find(key);
  return at < 0 ? QVariant() : fieldAt(at)->Value;
}

bool Fields::SetValue(const QString &key, const QVariant &value) {
  const int at = find(key);
  if (at < 0)
    return false;
  setAt(at, value);
  return true;
}

void Fields::Put(const QString &key, const QVariant &value) {
  if (const int at = find(key); at >= 0) {
    setAt(at, value);
    return;
  }
  append(key, value);
  // As with Add, a long build that adds many fields keeps the window
  // responsive; setting a field, as SetValue, lets nothing through.
  waiting::YieldSometimes();
}

void Fields::setAt(int at, const QVariant &value) {
  // Setting a shared field to the very value it holds changes nothing. Only
  // the very value: -0 is not 0, nor a time the same instant told in
  // another zone, though QVariant holds them equal.
  if (SharesFields() && SameExactValue(fieldAt(at)->Value, value))
    return;
  Own();
  fieldAt(at)->Value = fieldtext::SharedValue(value);
}
