/*
 * Finds a message by building one table key from language and message number: LoadLanguageString
 * asks CurrentLanguage on each call, ResourceNumber joins the two and Find searches table_.
 */
#include "languagestrings.h"

#include "appdata.h"
#include "conversions.h"
#include "inihelper.h"

LanguageStrings::LanguageStrings(std::initializer_list<std::pair<int, const char *>> strings) {
  for (const auto &[number, text] : strings)
    table_.insert(number, QString::fromUtf8(text));
}

std::optional<QString> LanguageStrings::Find(int resourceNumber) const {
  const auto it = table_.constFind(resourceNumber);
  if (it == table_.constEnd())
    return std::nullopt;
  return *it;
}

QString LanguageStrings::LoadLanguageString(int number) const {
  const auto id = language::ResourceNumber(language::CurrentLanguage(), QString::number(number));
  if (!id)
    return {};
  return Find(*id).value_or(QString());
}

namespace language {

QString CurrentLanguage() {
  return IniHelper().ReadValue(QStringLiteral("General"), QStringLiteral("Language"),
                               AppDataFile(QStringLiteral("Orbelle.ini")), QStringLiteral("1"));
}

std::optional<int> ResourceNumber(const QString &language, const QString &number) {
  // The numbers are joined as text, not added, so the 16-bit range also bounds the message number:
  // language 1 with message 40000 gives 140000 and therefore nothing.
  const auto n = conv::ToInt16(language.trimmed() + number);
  if (!n)
    return std::nullopt;
  return *n;
}

} // namespace language
