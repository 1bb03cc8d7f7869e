#pragma once
// The main program's own texts by message number, in the language of
// Orbelle.ini [General] Language (read again on every call, so a changed
// setting holds for every window opened afterwards). Language 1 is shipped;
// another code finds no texts, and callers then keep their designed caption.

#include "languagestrings.h"

#include <QString>

class QPixmap;
class StatusPanel;

namespace shell {

// The string table of the main program (language 1).
const LanguageStrings &Strings();

// The text of message `number`; "" when there is none.
QString LoadLanguageString(int number);

// The same for a message number given as text: the tool tip of toolbar
// button "_07" is message "07", resource 107 in language 1.
QString LoadLanguageText(const QString &number);

// `designed` unless the current language has a text for `number`.
QString Caption(int number, const QString &designed);

// One status-bar panel: the text always gets one trailing blank; a null
// picture removes the panel's picture.
void SetPanel(StatusPanel *panel, const QString &text, const QPixmap &picture);

} // namespace shell
