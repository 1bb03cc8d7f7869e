#include "note.h"

namespace note {

QString FirstLine(const QString &note) {
  const qsizetype end = note.indexOf(QLatin1String("\r\n"));
  return end < 0 ? note : note.left(end);
}

QString NodeText(const QString &title, const QString &note) { return title + u' ' + FirstLine(note); }

QString StoredLineBreaks(const QString &edited) {
  QString stored = edited;
  stored.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  stored.replace(u'\r', u'\n');
  stored.replace(QLatin1String("\n"), QLatin1String("\r\n"));
  return stored;
}

} // namespace note
