#pragma once
// What a Note command is: a free text kept in a sequence for whoever reads,
// edits or prints it. It adds nothing to the run list and sends nothing.

#include <QString>

namespace note {

inline const QString kNote = QStringLiteral("txtNote");
// The field's caption, the same in every language.
inline const QString kNoteCaption = QStringLiteral("Text");

// The note up to its first line break (carriage return and line feed
// together; a line feed alone does not end the line), or the whole note.
QString FirstLine(const QString &note);

// The command's line in the tree: the title, one blank and the first line.
QString NodeText(const QString &title, const QString &note);

} // namespace note
