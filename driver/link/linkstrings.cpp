#include "linkstrings.h"

#include "languagestrings.h"

namespace {

const LanguageStrings &table() {
  static const LanguageStrings strings{
      {1403, "Aborted"},
      {1418, "ACK timeout"},
  };
  return strings;
}

// A language without the text still gets a readable status, never an empty
// one that would look like success.
QString load(int number, const char *english) {
  const QString text = table().LoadLanguageString(number);
  return text.isEmpty() ? QString::fromLatin1(english) : text;
}

} // namespace

namespace linkstrings {
QString Aborted() { return load(403, "Aborted"); }
QString AckTimeout() { return load(418, "ACK timeout"); }
} // namespace linkstrings
