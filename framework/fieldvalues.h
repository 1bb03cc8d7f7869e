#pragma once
// Reading stored field values as flags and whole numbers, the way the
// run-list and global-value code of this library needs them. Internal to
// the library.

#include "conversions.h"
#include "fields.h"

#include <QVariant>
#include <optional>

namespace fieldvalue {

// A number from a stored value: Booleans count -1 / 0, texts must be numbers
// in the user's locale. Nothing for anything else.
inline std::optional<double> NumberOf(const QVariant &value) {
  switch (value.typeId()) {
  case QMetaType::UnknownType: return std::nullopt;
  case QMetaType::Bool: return value.toBool() ? conv::kTrue : conv::kFalse;
  case QMetaType::QString: return conv::LocaleNumber(value.toString());
  default: break;
  }
  bool ok = false;
  const double number = value.toDouble(&ok);
  return ok ? std::optional<double>(number) : std::nullopt;
}

inline std::optional<qint16> Int16Of(const QVariant &value) {
  const auto number = NumberOf(value);
  return number ? conv::ToInt16(*number) : std::nullopt;
}

// A stored flag: a Boolean, a number (not 0 is set) or a text the Boolean
// conversion accepts. A missing field or anything else is not set.
inline bool IsSet(const Fields &record, const QString &fieldKey) {
  const QVariant value = record.Value(fieldKey);
  if (value.typeId() == QMetaType::QString)
    return conv::ToBoolean(value.toString()).value_or(false);
  return NumberOf(value).value_or(0) != 0;
}

} // namespace fieldvalue
