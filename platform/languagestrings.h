#pragma once
// Language-dependent strings. Each library carries its own table keyed by
// resource number: the language digit of Orbelle.ini [General] Language
// written in front of the message number (language 1, message 404: 1404).
// Language 1 (English) is the only one shipped.

#include "platform_export.h"

#include <QHash>
#include <QString>
#include <initializer_list>
#include <optional>
#include <utility>

class ORBELLE_PLATFORM_EXPORT LanguageStrings {
public:
  LanguageStrings() = default;
  LanguageStrings(std::initializer_list<std::pair<int, const char *>> strings);

  // The string of a full resource number, or nothing.
  std::optional<QString> Find(int resourceNumber) const;
  void Insert(int resourceNumber, const QString &text) { table_.insert(resourceNumber, text); }

  // The text of message `number` in the current language; "" when the
  // table has none.
  QString LoadLanguageString(int number) const;

private:
  QHash<int, QString> table_;
};

namespace language {
// Orbelle.ini [General] Language in the data folder, default "1".
ORBELLE_PLATFORM_EXPORT QString CurrentLanguage();
// Language text written in front of the number text, read as a 16-bit
// integer; nothing when that is not a number in range.
ORBELLE_PLATFORM_EXPORT std::optional<int> ResourceNumber(const QString &language, const QString &number);
} // namespace language
