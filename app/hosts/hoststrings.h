#pragma once
// Language strings of the host windows and the print preview.

#include "languagestrings.h"

namespace hoststrings {
const LanguageStrings &Table();
// Message `number` in the current language.
inline QString Load(int number) { return Table().LoadLanguageString(number); }
// A tool tip keyed by two digits ("06"), numbered by the language in front.
QString ToolTip(const QString &digits);
} // namespace hoststrings
