#pragma once
// Several fields of a record found in one pass over it: a form bringing
// every command of a sequence up to date asks each for the same few.
// Records hold the program-wide copies of their keys, so a field is matched
// first by the address of its key's text; a key not matched so is looked up
// as Fields::Find does.

#include "fields.h"

#include <QString>

#include <array>
#include <cstddef>

// The value of a field found, or no value (as Fields::Value gives for a key
// the record lacks).
inline QVariant ValueOf(const Field *field) { return field ? field->Value : QVariant(); }

template <std::size_t N> class FieldKeys final {
public:
  explicit FieldKeys(const std::array<const char *, N> &names) {
    for (std::size_t i = 0; i < N; ++i)
      keys_[i] = fieldtext::SharedText(QString::fromLatin1(names[i]));
  }

  const QString &Key(std::size_t i) const { return keys_[i]; }

  // The field of each key in `record`, nullptr for one it lacks, handed
  // out for changing: a record sharing its fields takes its own first.
  std::array<Field *, N> In(const Fields &record) const {
    record.Own();
    std::array<Field *, N> found{};
    const std::array<const Field *, N> fields = Read(record);
    for (std::size_t i = 0; i < N; ++i)
      found[i] = const_cast<Field *>(fields[i]); // the record's own now, as Find hands them out
    return found;
  }

  // The same for reading alone: a record sharing its fields keeps sharing.
  std::array<const Field *, N> Read(const Fields &record) const {
    std::array<const Field *, N> found{};
    std::size_t missing = N;
    const int count = record.Count();
    for (int position = 1; position <= count && missing > 0; ++position) {
      const QString &key = record.At(position).Key;
      for (std::size_t i = 0; i < N; ++i)
        if (!found[i] && keys_[i].constData() == key.constData() && keys_[i].size() == key.size()) {
          found[i] = &record.At(position);
          --missing;
          break;
        }
    }
    for (std::size_t i = 0; missing > 0 && i < N; ++i)
      if (!found[i]) {
        found[i] = record.Get(keys_[i]);
        --missing;
      }
    return found;
  }

private:
  std::array<QString, N> keys_;
};
