#pragma once
// The language strings of the validation windows and the run chain.

#include "languagestrings.h"

namespace validationstrings {
const LanguageStrings &Table();
inline QString Load(int number) { return Table().LoadLanguageString(number); }
} // namespace validationstrings
