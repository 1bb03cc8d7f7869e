#include "mnemonics.h"

#include <QSet>

namespace mnemonics {

namespace {

// The position of the access key's letter ("&&" is a plain "&"); -1 for none.
qsizetype KeyAt(const QString &caption) {
  for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
    if (caption.at(i) != u'&')
      continue;
    if (caption.at(i + 1) == u'&') {
      ++i;
      continue;
    }
    return i + 1;
  }
  return -1;
}

QString WithoutKey(const QString &caption) {
  const qsizetype at = KeyAt(caption);
  return at < 0 ? caption : caption.left(at - 1) + caption.mid(at);
}

// A free letter or digit of the caption (without its key), words' first
// letters first; -1 when there is none.
qsizetype FreeLetter(const QString &plain, const QSet<QChar> &taken) {
  for (int pass = 0; pass < 2; ++pass)
    for (qsizetype i = 0; i < plain.size(); ++i) {
      const QChar c = plain.at(i);
      const bool wordStart = i == 0 || !plain.at(i - 1).isLetterOrNumber();
      if (c.isLetterOrNumber() && (pass == 1 || wordStart) && !taken.contains(c.toLower()) &&
          (i == 0 || plain.at(i - 1) != u'&'))
        return i;
    }
  return -1;
}

} // namespace

QString Numbered(int number, const QString &caption) {
  const QString shown = QString(caption).replace(u'&', QStringLiteral("&&"));
  QString prefix = QString::number(number);
  if (number >= 1 && number <= 9)
    prefix.prepend(u'&');
  else if (number == 10)
    prefix = QStringLiteral("1&0");
  return prefix + u' ' + shown;
}

QStringList Unique(const QStringList &captions) {
  QSet<QChar> taken;
  QStringList result;
  for (const QString &caption : captions) {
    const qsizetype at = KeyAt(caption);
    if (at >= 0 && !taken.contains(caption.at(at).toLower())) {
      taken.insert(caption.at(at).toLower());
      result << caption;
      continue;
    }
    const QString plain = WithoutKey(caption);
    const qsizetype free = FreeLetter(plain, taken);
    if (free < 0) {
      result << plain;
      continue;
    }
    taken.insert(plain.at(free).toLower());
    result << plain.left(free) + u'&' + plain.mid(free);
  }
  return result;
}

} // namespace mnemonics
