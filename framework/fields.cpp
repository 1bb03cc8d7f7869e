#include "fields.h"

#include "waiting.h"

#include <QSet>
#include <algorithm>
#include <mutex>

// ---- shared texts ----------------------------------------------------------

namespace {

// Keys and captions commands repeat; anything longer is rarely the same
// twice.
constexpr qsizetype kLongestShared = 64;
// Values repeat when short: "True", "0", a tip type.
constexpr qsizetype kLongestSharedValue = 24;
// Enough for the keys, captions and values of every installed command; a
// file full of made-up names stops adding here and costs what it did.
constexpr qsizetype kMostShared = 16384;

struct TextPool {
  std::mutex lock;
  QSet<QString> texts;

  // Called with the lock held.
  QString share(const QString &text) {
    if (text.isEmpty() || text.size() > kLongestShared)
      return text;
    const auto it = texts.constFind(text);
    if (it != texts.constEnd())
      return *it;
    if (texts.size() >= kMostShared)
      return text;
    // A copy of its own: the text given may be a literal of a library that
    // is unloaded later, or the front of a much larger buffer.
    const QString own(text.constData(), text.size());
    texts.insert(own);
    return own;
  }
};

TextPool &Pool() {
  // Never destroyed: records may still be released while the program ends.
  static TextPool *pool = new TextPool;
  return *pool;
}

} // namespace

namespace fieldtext {

QString SharedText(const QString &text) {
  if (text.isEmpty() || text.size() > kLongestShared)
    return text;
  TextPool &pool = Pool();
  const std::lock_guard<std::mutex> hold(pool.lock);
  return pool.share(text);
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
// A record with more fields than this finds them through an index.
constexpr int kIndexFrom = 64;
} // namespace

Fields::~Fields() = default;

Fields::Fields(const Fields &other)
    : Key(other.Key), ParentKey(other.ParentKey), Text(other.Text), Changed(other.Changed),
      Selected(other.Selected), Valid(other.Valid), FailText(other.FailText), NotInstalled(other.NotInstalled),
      slots_(other.slots_) {}

Fields &Fields::operator=(const Fields &other) {
  if (this != &other) {
    Fields copy(other);
    *this = std::move(copy);
  }
  return *this;
}

Fields::Fields(Fields &&other) noexcept = default;
Fields &Fields::operator=(Fields &&other) noexcept = default;

std::shared_ptr<Field> Fields::newField() {
  if (blockUsed_ == blockSize_) {
    blockSize_ = std::clamp(Count(), kFirstBlock, kLongestBlock);
    block_ = std::make_shared<Field[]>(size_t(blockSize_));
    blockUsed_ = 0;
  }
  // Shares the block's ownership: the field lives while anyone holds it.
  return std::shared_ptr<Field>(block_, &block_[size_t(blockUsed_++)]);
}

void Fields::Reserve(int count) {
  const int more = count - Count();
  if (more <= 0)
    return;
  slots_.reserve(size_t(count));
  if (blockSize_ - blockUsed_ < more) {
    blockSize_ = more;
    block_ = std::make_shared<Field[]>(size_t(blockSize_));
    blockUsed_ = 0;
  }
}

void Fields::append(std::shared_ptr<Field> field) {
  if (index_)
    index_->insert(KeyedList<Field>::fold(field->Key), Count());
  slots_.push_back(std::move(field));
}

int Fields::find(const QString &key) const {
  const int n = Count();
  if (n > kIndexFrom) {
    if (!index_) {
      index_ = std::make_unique<QHash<QString, int>>();
      index_->reserve(n);
      for (int i = 0; i < n; ++i)
        index_->insert(KeyedList<Field>::fold(slots_[size_t(i)]->Key), i);
    }
    return index_->value(KeyedList<Field>::fold(key), -1);
  }
  for (int i = 0; i < n; ++i)
    if (KeyedList<Field>::SameKey(key, slots_[size_t(i)]->Key.text()))
      return i;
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
  auto field = newField();
  field->Key = fieldtext::SharedText(key);
  field->Value = fieldtext::SharedValue(value);
  append(field);
  return field;
}

void Fields::AddCopies(const Fields &source) {
  waiting::YieldSometimes();
  if (&source == this)
    return;
  Reserve(Count() + source.Count());
  for (const auto &original : source.slots_) {
    if (find(original->Key) >= 0)
      continue;
    auto field = newField();
    field->Key = original->Key;
    field->Value = original->Value;
    field->Caption = original->Caption;
    append(std::move(field));
  }
}

void Fields::erase(int at) {
  slots_.erase(slots_.begin() + at);
  index_.reset();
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
  return at < 0 ? QVariant() : slots_[size_t(at)]->Value;
}

bool Fields::SetValue(const QString &key, const QVariant &value) {
  const int at = find(key);
  if (at < 0)
    return false;
  slots_[size_t(at)]->Value = fieldtext::SharedValue(value);
  return true;
}
