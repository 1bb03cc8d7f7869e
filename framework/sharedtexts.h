#pragma once
// The program-wide copies of texts that repeat from record to record: field
// keys, captions and short values. Internal to the library.

#include <QString>

namespace fieldtext {
// The one held copy of a text of up to `longest` characters, or nullptr
// when the text is empty, longer, or new once the copies held are many. Its
// address never changes and it lives as long as the program.
const QString *Held(const QString &text, qsizetype longest);
} // namespace fieldtext
