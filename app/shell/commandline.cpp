/*
 * Reads the arguments in two stages: each one is first cut at the slashes that begin a recognised
 * piece, then its pieces are told apart by their first two characters. The two slash tests call
 * each other, so a run piece counts only when what follows it is recognised too. Text that matches
 * nothing becomes the file path.
 */
#include "commandline.h"

namespace {

bool StartsPiece(const QString &text, qsizetype slash);

// A "/R" (blanks allowed after it) that ends the text or is followed by
// another recognised piece.
bool IsRunPiece(const QString &text, qsizetype slash) {
  if (slash + 1 >= text.size() || text.at(slash + 1).toUpper() != QLatin1Char('R'))
    return false;
  qsizetype next = slash + 2;
  while (next < text.size() && text.at(next) == QLatin1Char(' '))
    ++next;
  if (next == text.size())
    return true;
  // Each call moves on to a later slash, so the recursion ends: "/R /F:a" starts with a run piece,
  // "/R/data" does not.
  return text.at(next) == QLatin1Char('/') && StartsPiece(text, next);
}

bool StartsPiece(const QString &text, qsizetype slash) {
  if (slash + 2 < text.size() && text.at(slash + 2) == QLatin1Char(':')) {
    const QChar kind = text.at(slash + 1).toUpper();
    if (kind == QLatin1Char('M') || kind == QLatin1Char('F'))
      return true;
  }
  return IsRunPiece(text, slash);
}

} // namespace

QStringList SplitCommandArgument(const QString &argument) {
  const QString text = argument.trimmed();
  if (!text.startsWith(QLatin1Char('/')) || !StartsPiece(text, 0))
    return {argument};
  QStringList pieces;
  qsizetype start = 1;
  // "/M:X/F:/data/R" is cut at 4 and 12 into "M:X", "F:/data" and "R"; the slash at 7 starts no
  // piece and stays.
  for (qsizetype i = 1; i < text.size(); ++i) {
    if (text.at(i) == QLatin1Char('/') && StartsPiece(text, i)) {
      pieces << text.mid(start, i - start);
      start = i + 1;
    }
  }
  pieces << text.mid(start);
  return pieces;
}

CommandLine ParseCommandLine(const QStringList &arguments) {
  CommandLine result;
  if (arguments.size() == 1 && arguments.first() == QLatin1String("TEST")) {
    result.debug = true;
    return result;
  }
  for (const QString &argument : arguments) {
    for (const QString &raw : SplitCommandArgument(argument)) {
      const QString piece = raw.trimmed();
      // A run piece must be the letter alone: "Run" gives the prefix "RU" and is taken as a path.
      const QString prefix = piece.left(2).toUpper();
      if (prefix == QLatin1String("M:"))
        result.module = piece.mid(2);
      else if (prefix == QLatin1String("F:"))
        result.file = piece.mid(2);
      else if (prefix == QLatin1String("R"))
        result.run = true;
      else if (!piece.isEmpty())
        result.file = raw; // a plain path: only a whole argument is left unrecognised
    }
  }
  return result;
}
