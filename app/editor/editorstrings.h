#pragma once
// The texts of the sequence editor window, by message number in the
// language of Orbelle.ini (language 1 is shipped).

#include "languagestrings.h"

namespace editorstrings {
const LanguageStrings &Table();
inline QString Load(int number) { return Table().LoadLanguageString(number); }
} // namespace editorstrings
