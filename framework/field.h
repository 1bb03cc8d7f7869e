#pragma once
// One named value of a command.

#include "orbellecmds_export.h"

#include <QString>
#include <QVariant>
#include <unordered_set>

// A set of texts that finds one from a view of its characters, without a
// copy of them: the views of a file being read, say.
namespace texts {
struct Hash {
  using is_transparent = void;
  size_t operator()(QStringView text) const { return qHash(text); }
};
struct Same {
  using is_transparent = void;
  bool operator()(QStringView a, QStringView b) const { return a == b; }
};
// Node-based: the address of a text held never changes.
using Set = std::unordered_set<QString, Hash, Same>;
} // namespace texts

// The key or the caption of a field. Every record of a command repeats the
// same few of them, and a large sequence holds millions of fields, so a
// field keeps only a pointer: to one program-wide copy of a text that
// repeats, or to a copy of its own for anything else (a long text, a name
// made up by a file once the shared ones are many). Reads as a QString.
class ORBELLE_CMDS_EXPORT FieldString final {
public:
  FieldString() noexcept = default;
  FieldString(const QString &text) { take(text); } // NOLINT: reads as the text it holds
  FieldString(const FieldString &other) { copy(other); }
  FieldString(FieldString &&other) noexcept : bits_(other.bits_) { other.bits_ = 0; }
  FieldString &operator=(const FieldString &other) {
    if (this != &other) {
      FieldString held(other);
      swap(held);
    }
    return *this;
  }
  FieldString &operator=(FieldString &&other) noexcept {
    swap(other);
    return *this;
  }
  FieldString &operator=(const QString &text) {
    FieldString held(text);
    swap(held);
    return *this;
  }
  ~FieldString() {
    if (bits_ & kOwn)
      delete reinterpret_cast<QString *>(bits_ & ~kOwn);
  }
  void swap(FieldString &other) noexcept { std::swap(bits_, other.bits_); }

  const QString &text() const noexcept {
    if (bits_ == 0)
      return empty();
    return *reinterpret_cast<const QString *>(bits_ & ~kOwn);
  }
  operator const QString &() const noexcept { return text(); } // NOLINT

  // What QString's reading members give, for the ones keys and captions use.
  bool isEmpty() const noexcept { return text().isEmpty(); }
  qsizetype size() const noexcept { return text().size(); }
  qsizetype length() const noexcept { return text().size(); }
  template <typename... A> auto startsWith(A &&...a) const { return text().startsWith(std::forward<A>(a)...); }
  template <typename... A> auto endsWith(A &&...a) const { return text().endsWith(std::forward<A>(a)...); }
  template <typename... A> auto contains(A &&...a) const { return text().contains(std::forward<A>(a)...); }
  template <typename... A> auto indexOf(A &&...a) const { return text().indexOf(std::forward<A>(a)...); }
  template <typename... A> auto compare(A &&...a) const { return text().compare(std::forward<A>(a)...); }
  template <typename... A> auto left(A &&...a) const { return text().left(std::forward<A>(a)...); }
  template <typename... A> auto mid(A &&...a) const { return text().mid(std::forward<A>(a)...); }
  template <typename... A> auto right(A &&...a) const { return text().right(std::forward<A>(a)...); }
  template <typename... A> auto at(A &&...a) const { return text().at(std::forward<A>(a)...); }
  QString toUpper() const { return text().toUpper(); }
  QString toLower() const { return text().toLower(); }
  QString trimmed() const { return text().trimmed(); }
  std::string toStdString() const { return text().toStdString(); }
  QByteArray toUtf8() const { return text().toUtf8(); }
  QByteArray toLatin1() const { return text().toLatin1(); }

  friend bool operator==(const FieldString &a, const FieldString &b) noexcept { return a.text() == b.text(); }
  friend bool operator==(const FieldString &a, const QString &b) noexcept { return a.text() == b; }
  friend bool operator==(const FieldString &a, QStringView b) noexcept { return a.text() == b; }
  friend bool operator==(const FieldString &a, QLatin1StringView b) noexcept { return a.text() == b; }
  friend bool operator==(const FieldString &a, const char16_t *b) noexcept { return a.text() == QStringView(b); }
  friend bool operator==(const FieldString &a, const char *b) { return a.text() == QString::fromUtf8(b); }
  friend QString operator+(const FieldString &a, const QString &b) { return a.text() + b; }
  friend QString operator+(const QString &a, const FieldString &b) { return a + b.text(); }
  friend QString operator+(const FieldString &a, QChar b) { return a.text() + b; }
  friend QString operator+(QChar a, const FieldString &b) { return a + b.text(); }
  friend QString operator+(const FieldString &a, const char *b) { return a.text() + QString::fromUtf8(b); }
  friend QString operator+(const char *a, const FieldString &b) { return QString::fromUtf8(a) + b.text(); }

private:
  static constexpr quintptr kOwn = 1;
  static const QString &empty() noexcept;
  void take(const QString &text);
  void copy(const FieldString &other) {
    if (other.bits_ & kOwn)
      bits_ = quintptr(new QString(other.text())) | kOwn;
    else
      bits_ = other.bits_;
  }
  // 0 for the empty text; the address of a shared text; or, with kOwn set,
  // the address of a text of its own.
  quintptr bits_ = 0;
};

class ORBELLE_CMDS_EXPORT Field final {
public:
  // The field's name; for edited values the name of the control showing it.
  FieldString Key;
  // String, 16-bit integer (qint16), 32-bit integer, bool, date, double or
  // float: the types a sequence file holds.
  QVariant Value;
  // The label of the value, used when a sequence is printed.
  FieldString Caption;
  // Not held by the older file format.
  bool PostXML = false;
};

// Whether two texts are the same, told at once for two copies of one text
// (values read from one file, a key handed out again, mostly are).
template <class Text> bool SameText(const Text &a, const Text &b) {
  return (a.constData() == b.constData() && a.size() == b.size()) || a == b;
}

// Whether two values are the same exactly: a copy of the very value, or the
// same type and the same bits (the common types) or text. A value of
// another type, or of a type not compared exactly, is never taken for the
// same.
ORBELLE_CMDS_EXPORT bool SameExactValue(const QVariant &a, const QVariant &b);
