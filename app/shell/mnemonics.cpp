/*
 * Numbers list entries with access keys and leaves unique letters to accesskeys.
 */
#include "mnemonics.h"

#include "accesskeys.h"

namespace mnemonics {

QString Numbered(int number, const QString &caption) {
  // Doubled before the prefix is added, whose own & must stay single: 3 and "A&B" give "&3 A&&B".
  const QString shown = QString(caption).replace(u'&', QStringLiteral("&&"));
  QString prefix = QString::number(number);
  if (number >= 1 && number <= 9)
    prefix.prepend(u'&');
  else if (number == 10)
    prefix = QStringLiteral("1&0");
  return prefix + u' ' + shown;
}

QStringList Unique(const QStringList &captions) { return accesskeys::Unique(captions); }

} // namespace mnemonics
