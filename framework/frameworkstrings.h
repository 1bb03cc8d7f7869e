#pragma once
// The framework library's own language strings.

#include "languagestrings.h"

namespace frameworkstrings {
const LanguageStrings &Table();
inline QString Load(int number) { return Table().LoadLanguageString(number); }
} // namespace frameworkstrings
