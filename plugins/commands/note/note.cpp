/*
 * Builds the tree line of a note; an empty note leaves the title and its trailing blank.
 */
#include "note.h"

namespace note {

QString FirstLine(const QString &note) {
  const qsizetype end = note.indexOf(QLatin1String("\r\n"));
  return end < 0 ? note : note.left(end);
}

QString NodeText(const QString &title, const QString &note) { return title + u' ' + FirstLine(note); }

} // namespace note
