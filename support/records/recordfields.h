#pragma once
// Field-by-field filling of records from configuration text (used by the
// record readers only).
//
// Each field is one step of its own: a comma field that is missing or a text
// that does not convert gives no value, and Take() then leaves the record's
// field as it was. The conversions are the fixed rules of conversions.h.

#include "conversions.h"
#include "currentrecords.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace records_internal {

inline QString Unquoted(QString text) { return text.remove(u'"'); }

// The file to read: the one named, or the default instrument file.
inline QString FileOrDefault(const QString &iniFile, const QString &defaultFile) {
  return iniFile.isEmpty() ? defaultFile : iniFile;
}

template <typename Field, typename Value> void Take(Field &field, const std::optional<Value> &value) {
  if (value)
    field = static_cast<Field>(*value);
}

// The comma fields of one `Item<n>` (or `Axis<n>`) value.
class CommaFields final {
public:
  CommaFields(const IniHelper &ini, const QString &value) { ini.Split(parts_, QStringLiteral(","), value); }

  std::optional<QString> Text(int i) const {
    if (i < 0 || i >= parts_.size())
      return std::nullopt;
    return parts_.at(i);
  }
  std::optional<QString> UnquotedText(int i) const {
    const auto t = Text(i);
    return t ? std::optional<QString>(Unquoted(*t)) : std::nullopt;
  }
  // Leading-number parse.
  std::optional<double> Leading(int i) const {
    const auto t = Text(i);
    return t ? std::optional<double>(conv::LeadingNumber(*t)) : std::nullopt;
  }
  // Leading-number parse, then integer conversion.
  std::optional<qint16> LeadingInt16(int i) const {
    const auto v = Leading(i);
    return v ? conv::ToInt16(*v) : std::nullopt;
  }
  std::optional<qint32> LeadingInt32(int i) const {
    const auto v = Leading(i);
    return v ? conv::ToInt32(*v) : std::nullopt;
  }
  // Leading-number parse, true when not 0.
  std::optional<bool> LeadingFlag(int i) const {
    const auto v = Leading(i);
    return v ? std::optional<bool>(*v != 0.0) : std::nullopt;
  }
  // Locale number conversion.
  std::optional<double> Locale(int i) const {
    const auto t = Text(i);
    return t ? conv::LocaleNumber(*t) : std::nullopt;
  }
  // Locale number conversion, then integer conversion.
  std::optional<qint16> LocaleInt16(int i) const {
    const auto t = Text(i);
    return t ? conv::ToInt16(*t) : std::nullopt;
  }
  std::optional<qint32> LocaleInt32(int i) const {
    const auto t = Text(i);
    return t ? conv::ToInt32(*t) : std::nullopt;
  }
  // Boolean conversion.
  std::optional<bool> Boolean(int i) const {
    const auto t = Text(i);
    return t ? conv::ToBoolean(*t) : std::nullopt;
  }
  // Leading-number parse, multiplied by factor, step rounding.
  std::optional<qint32> ScaledSteps(int i, double factor) const {
    const auto v = Leading(i);
    return v ? conv::StepRound(*v * factor) : std::nullopt;
  }

private:
  QStringList parts_;
};

// The `Item<n>` value of a section split into its comma fields.
// The type asked for, or the section's Installed type when none is named.
inline QString TypeOrInstalled(const IniHelper &ini, const QString &section, const QString &type, const QString &file) {
  return type.isEmpty() ? ini.ReadValue(section, QStringLiteral("Installed"), file, QString()) : type;
}

inline CommaFields ItemFields(const IniHelper &ini, const QString &section, const QString &item, const QString &file) {
  return CommaFields(ini, ini.ReadValue(section, QStringLiteral("Item") + item, file, QString()));
}

// A section-level key as a Boolean / leading number, with its default text.
inline std::optional<bool> KeyBoolean(const IniHelper &ini, const QString &section, const QString &key,
                                      const QString &file, const QString &defaultValue = QString()) {
  return conv::ToBoolean(ini.ReadValue(section, key, file, defaultValue));
}
inline double KeyLeading(const IniHelper &ini, const QString &section, const QString &key, const QString &file,
                         const QString &defaultValue = QString()) {
  return conv::LeadingNumber(ini.ReadValue(section, key, file, defaultValue));
}

// Entry searches count with 16 bits; a list that long without an end is
// given up on at the last number.
constexpr int kLastSearchEntry = 32767;

// Reads entries 1, 2, ... with `read` until `found` takes one or `last`
// marks the end of the list; that entry is the result.
template <class Read, class Found, class Last> auto SearchEntries(Read read, Found found, Last last) {
  decltype(read(QString())) r;
  for (int i = 1; i <= kLastSearchEntry; ++i) {
    r = read(QString::number(i));
    if (found(r) || last(r))
      break;
  }
  return r;
}

// A list entry by number from `iniFile` (empty: `defaultFile`), or, with no
// number, the first entry of `defaultFile` that `found` takes (up to the
// one `last` marks as the end). Neither: the empty record.
template <class Read, class Found, class Last>
auto ReadByIndexOrSearch(const QString &index, bool searched, const QString &iniFile, const QString &defaultFile,
                         Read read, Found found, Last last) {
  if (!index.isEmpty())
    return read(index, FileOrDefault(iniFile, defaultFile));
  if (!searched)
    return decltype(read(index, defaultFile)){};
  return SearchEntries([&](const QString &n) { return read(n, defaultFile); }, found, last);
}

} // namespace records_internal
