/*
 * Turns each source into code-only text of unchanged length, then searches it with regular
 * expressions for calls that let window events through. A Scanner is built from the whole set of
 * files: it blanks their comments and literals, then grows the set of dialog class names until no
 * class is added, and both must be done before Run. For an exec, Run works backwards from the call
 * to what it is called on, then forwards through declarations and function return types to a class
 * name. That name is held against the dialog set and the application classes. A type that cannot
 * be told becomes a finding, not a pass.
 */
#include "yieldscan.h"

#include <QRegularExpression>

#include <algorithm>
#include <optional>

namespace yieldscan {

namespace {

bool IsIdentifierChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

// Words that can stand where a declaration's type stands without being one.
bool IsKeyword(const QString &word) {
  // The declaration patterns below take two words in a row for a type and a name, so `return
  // MakeSetup(p)` would read as a function MakeSetup returning `return`. These words are turned
  // away after such a match.
  static const QSet<QString> keywords = {
      QStringLiteral("return"),   QStringLiteral("new"),       QStringLiteral("delete"),   QStringLiteral("else"),
      QStringLiteral("case"),     QStringLiteral("throw"),     QStringLiteral("sizeof"),   QStringLiteral("co_return"),
      QStringLiteral("goto"),     QStringLiteral("typeid"),    QStringLiteral("decltype"), QStringLiteral("do"),
      QStringLiteral("co_await"), QStringLiteral("co_yield"),  QStringLiteral("emit"),     QStringLiteral("using"),
      QStringLiteral("typename"), QStringLiteral("namespace"), QStringLiteral("operator")};
  return keywords.contains(word);
}

// The class a written type names: smart pointers, const, pointers and
// references taken off, the last component of a qualified name.
QString ClassOf(QString type) {
  type = type.simplified();
  // `std::unique_ptr<QPrintDialog>` becomes `QPrintDialog` here, since exec through `->` runs on
  // the object pointed to, not on the pointer.
  static const QRegularExpression wrapper(QStringLiteral(
      R"(^(?:const\s+)?(?:std::)?(?:unique_ptr|shared_ptr|QPointer|QScopedPointer|QSharedPointer)\s*<\s*(.+?)\s*>\s*$)"));
  if (const QRegularExpressionMatch m = wrapper.match(type); m.hasMatch())
    type = m.captured(1);
  type.remove(QRegularExpression(QStringLiteral(R"(\bconst\b)")));
  type.remove(u'*');
  type.remove(u'&');
  type = type.trimmed();
  // Template arguments go before the qualifier is cut: in `ns::Box<std::string>` the last `::`
  // stands inside the angle brackets, and cutting there first would leave `string>` instead of
  // `Box`.
  if (const qsizetype angle = type.indexOf(u'<'); angle >= 0)
    type = type.left(angle).trimmed();
  if (const qsizetype colons = type.lastIndexOf(QStringLiteral("::")); colons >= 0)
    type = type.mid(colons + 2);
  return type;
}

// Lines count from 1. An offset into blanked code gives the line in the source too, because
// CodeOnly keeps the length and the line ends.
int LineAt(const QString &text, qsizetype offset) { return static_cast<int>(text.left(offset).count(u'\n')) + 1; }

// What stands before an exec, as far as the text alone tells. `name` is a variable for Identifier,
// an unqualified function name for Call, and already a class for Qualified; the first two still
// need a lookup to become a class.
struct Receiver {
  enum Kind { Unknown, Identifier, Call, Qualified } kind = Unknown;
  QString name;
};

// Gives a negative index when only space is left before `i`, so callers must test the result
// before reading a character with it.
qsizetype SkipSpaceBack(const QString &code, qsizetype i) {
  while (i >= 0 && code.at(i).isSpace())
    --i;
  return i;
}

// The identifier that ends at `i` (inclusive), with `start` set to its first
// character; qualified names are read whole when `qualified`.
QString IdentifierEndingAt(const QString &code, qsizetype i, qsizetype &start, bool qualified) {
  qsizetype j = i;
  for (;;) {
    while (j >= 0 && IsIdentifierChar(code.at(j)))
      --j;
    // Goes on past a `::` only when an identifier character stands right before it, so the leading
    // `::` of a global name is left out. Stepping back two lands on the last character of the
    // qualifier, where the inner loop takes over again.
    if (qualified && j >= 1 && code.at(j) == u':' && code.at(j - 1) == u':' && j >= 2 &&
        IsIdentifierChar(code.at(j - 2))) {
      j -= 2;
      continue;
    }
    break;
  }
  start = j + 1;
  return code.mid(start, i - j);
}

// What an exec( at `at` is called on.
Receiver ReceiverBefore(const QString &code, qsizetype at) {
  qsizetype i = SkipSpaceBack(code, at - 1);
  if (i < 0)
    return {};
  qsizetype start = 0;
  // `QThread::exec(` names its class outright, so no declaration has to be looked up.
  if (i >= 1 && code.at(i) == u':' && code.at(i - 1) == u':') {
    i = SkipSpaceBack(code, i - 2);
    if (i < 0 || !IsIdentifierChar(code.at(i)))
      return {};
    return {Receiver::Qualified, ClassOf(IdentifierEndingAt(code, i, start, true))};
  }
  if (code.at(i) == u'.')
    --i;
  else if (i >= 1 && code.at(i) == u'>' && code.at(i - 1) == u'-')
    i -= 2;
  else
    return {}; // a bare exec(: a member of whatever class this is, or a declaration
  i = SkipSpaceBack(code, i);
  if (i < 0)
    return {};
  // The receiver is the result of a call, as in `MakeSetup(p)->exec()`. The walk back counts
  // parentheses until the one that opens the argument list, so nested calls among the arguments
  // are passed over. Without a match `i` runs below zero and the receiver stays Unknown, as it
  // does for a parenthesised expression with no name before it.
  if (code.at(i) == u')') {
    int depth = 0;
    for (; i >= 0; --i) {
      if (code.at(i) == u')')
        ++depth;
      else if (code.at(i) == u'(' && --depth == 0)
        break;
    }
    i = SkipSpaceBack(code, i - 1);
    if (i < 0 || !IsIdentifierChar(code.at(i)))
      return {};
    const QString function = IdentifierEndingAt(code, i, start, true);
    return {Receiver::Call, function.mid(function.lastIndexOf(u':') + 1)};
  }
  if (!IsIdentifierChar(code.at(i)))
    return {};
  // Read unqualified: for `a.b.exec()` this is `b`, and the lookup goes by that name alone.
  return {Receiver::Identifier, IdentifierEndingAt(code, i, start, false)};
}

struct Scanned {
  QString path;
  QString code;
};

class Scanner {
public:
  explicit Scanner(const QList<SourceFile> &files) {
    for (const SourceFile &file : files)
      files_.append({file.path, CodeOnly(file.text)});
    // Needs the blanked code of all files in place, since a class and its base may stand in
    // different files.
    collectDialogs();
  }

  QList<Finding> Run() const {
    QList<Finding> findings;
    // The word boundaries keep longer names such as QEventLoopLocker out. A bare mention is
    // enough: an include of QEventLoop, a variable of that type and the exec on it make three
    // findings.
    static const QRegularExpression direct(QStringLiteral(R"(\b(processEvents|sendPostedEvents|QEventLoop)\b)"));
    static const QRegularExpression exec(QStringLiteral(R"(\bexec\s*\()"));
    for (const Scanned &file : files_) {
      for (auto it = direct.globalMatch(file.code); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        findings.append({file.path, LineAt(file.code, m.capturedStart()), DirectText(m.captured(1))});
      }
      // Runs after the direct words of the same file, so the findings of a file are not in line
      // order overall.
      for (auto it = exec.globalMatch(file.code); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (const std::optional<QString> why = execFault(file, m.capturedStart()))
          findings.append({file.path, LineAt(file.code, m.capturedStart()), *why});
      }
    }
    return findings;
  }

private:
  static QString DirectText(const QString &word) {
    if (word == u"QEventLoop")
      return QStringLiteral("QEventLoop: an event loop of its own, which waiting does not count");
    return word + QStringLiteral(" lets window events through outside waiting");
  }

  // Why the exec( at `at` is one waiting does not count; nothing when it is
  // a modal dialog's or the main loop in a main.cpp.
  std::optional<QString> execFault(const Scanned &file, qsizetype at) const {
    const Receiver receiver = ReceiverBefore(file.code, at);
    QString type;
    switch (receiver.kind) {
    case Receiver::Unknown: break;
    case Receiver::Qualified: type = receiver.name; break;
    case Receiver::Call: type = returnTypeOf(receiver.name); break;
    case Receiver::Identifier: type = declaredType(file, receiver.name, at); break;
    }
    // An empty type covers an Unknown receiver as well as a failed lookup. Reporting it keeps a
    // gap in the reading from hiding a loop; letting it pass would make the scan claim more than
    // it knows.
    if (type.isEmpty())
      return QStringLiteral("exec() of something whose type cannot be told: only a modal dialog's exec is counted by "
                            "waiting");
    if (dialogs_.contains(type))
      return std::nullopt;
    static const QSet<QString> applications = {QStringLiteral("QApplication"), QStringLiteral("QGuiApplication"),
                                               QStringLiteral("QCoreApplication")};
    if (applications.contains(type)) {
      // The slash in the suffix matters: `app/main.cpp` passes, while `app/domain.cpp` does not.
      if (file.path == u"main.cpp" || file.path.endsWith(QStringLiteral("/main.cpp")))
        return std::nullopt;
      return QStringLiteral("exec() of the application outside main.cpp: a main loop of its own");
    }
    return QStringLiteral("exec() of a %1: an event loop waiting does not count (only a modal dialog's is)").arg(type);
  }

  // The classes that derive, directly or not, from a dialog class.
  void collectDialogs() {
    // The set starts with Qt's classes and gains those of the sources. For `class EXPORT_IT
    // frmStrict final : public QObject, protected frmLock {` the pattern below skips the
    // upper-case macro and gives frmStrict with the bases QObject and frmLock. A forward
    // declaration has no base list and does not match.
    dialogs_ = QtDialogClasses();
    static const QRegularExpression declaration(QStringLiteral(
        R"(\b(?:class|struct)\s+(?:[A-Z_][A-Z0-9_]*\s+)?((?:\w+::)*\w+)\s*(?:final\s*)?:(?!:)\s*([^{;]*)\{)"));
    static const QRegularExpression lastName(QStringLiteral(R"(([A-Za-z_]\w*)\s*(?:<.*)?$)"));
    QMap<QString, QStringList> bases;
    for (const Scanned &file : files_) {
      for (auto it = declaration.globalMatch(file.code); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        QStringList names;
        for (const QString &base : m.captured(2).split(u','))
          if (const QRegularExpressionMatch b = lastName.match(base.trimmed()); b.hasMatch())
            names << b.captured(1);
        // Keyed by the unqualified name, so classes of the same name in different files or
        // namespaces pool their bases.
        bases[ClassOf(m.captured(1))] += names;
      }
    }
    // Passes repeat until one adds nothing, because a class may be visited before its base is
    // known. With A deriving from B and B from QDialog, the first pass adds B, the second A, and
    // the third ends the loop.
    for (bool grew = true; grew;) {
      grew = false;
      for (auto it = bases.cbegin(); it != bases.cend(); ++it) {
        // Skipping known classes is also what ends the loop: inserting one again would set `grew`
        // on each pass.
        if (dialogs_.contains(it.key()))
          continue;
        if (std::any_of(it.value().cbegin(), it.value().cend(),
                        [this](const QString &base) { return dialogs_.contains(base); })) {
          dialogs_.insert(it.key());
          grew = true;
        }
      }
    }
  }

  // The class the function `name` returns, from its first declaration.
  QString returnTypeOf(const QString &name) const {
    const QRegularExpression function(
        QStringLiteral(R"(([A-Za-z_][\w:]*(?:\s*<[^;{}()]*?>)?)\s*[*&]*\s+(?:\w+::)*%1\s*\()")
            .arg(QRegularExpression::escape(name)));
    // The first usable match in file order decides, so functions sharing a name are not told
    // apart. Calls after `return` match the pattern too and are skipped; `auto` names no class, so
    // the search goes on to another declaration.
    for (const Scanned &file : files_)
      for (auto it = function.globalMatch(file.code); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (!IsKeyword(m.captured(1)) && m.captured(1) != u"auto")
          return ClassOf(m.captured(1));
      }
    return {};
  }

  // The class `name` was declared with: the last declaration before `at` in
  // its file, else one anywhere in it or in the header of the same name.
  QString declaredType(const Scanned &file, const QString &name, qsizetype at) const {
    QList<const Scanned *> places{&file};
    // The stem keeps the folder: `app/frmLock.cpp` is paired with `app/frmLock.h`, not with a
    // frmLock.h elsewhere. This is how a member declared in the header is found.
    const QString stem = file.path.left(file.path.lastIndexOf(u'.'));
    for (const Scanned &other : files_)
      if (&other != &file && other.path.left(other.path.lastIndexOf(u'.')) == stem)
        places.append(&other);
    for (const Scanned *place : places) {
      // A position has meaning only in the file of the call. For another file the whole length is
      // passed, so each declaration there counts as earlier and the last one wins.
      const QString found = declarationIn(place->code, name, place == &file ? at : place->code.size());
      if (!found.isEmpty())
        return found;
    }
    return {};
  }

  QString declarationIn(const QString &code, const QString &name, qsizetype before) const {
    const QString escaped = QRegularExpression::escape(name);
    // The character after the name is only looked at, not consumed, so that for `auto` the match
    // ends right before the `=` initialisedType expects.
    const QRegularExpression declaration(
        QStringLiteral(R"(([A-Za-z_][\w:]*(?:\s*<[^;{}()]*?>)?)\s*[*&]*\s*\b%1\b\s*(?=[({=;,)\[{]))").arg(escaped));
    QString type;
    QString any;
    for (auto it = declaration.globalMatch(code); it.hasNext();) {
      const QRegularExpressionMatch m = it.next();
      const QString written = m.captured(1);
      if (IsKeyword(written) || written == name)
        continue;
      QString found = written == u"auto" ? initialisedType(code, m.capturedEnd()) : ClassOf(written);
      if (found.isEmpty())
        continue;
      // Overwritten by each match before the call, so the nearest one wins: when two functions
      // each declare a `dlg`, a call in the second gets the second's type. `any` keeps the first
      // match in the file, for a member declared below the code that uses it.
      if (m.capturedStart() < before)
        type = found;
      if (any.isEmpty())
        any = found;
    }
    return type.isEmpty() ? any : type;
  }

  // The class an `auto` declaration takes from what follows it at `from`.
  QString initialisedType(const QString &code, qsizetype from) const {
    // Groups 1 to 3 hold a class written out: after `new`, in make_unique or make_shared, or in a
    // cast. Group 4 is a function called, whose return type has to be looked up instead.
    static const QRegularExpression initialiser(QStringLiteral(
        R"(^\s*=\s*(?:new\s+((?:\w+::)*\w+)|(?:std::)?make_(?:unique|shared)\s*<\s*((?:\w+::)*\w+)\s*>|(?:qobject_cast|static_cast|dynamic_cast)\s*<\s*((?:\w+::)*\w+)\s*\*?\s*>|((?:\w+::)*\w+)\s*\())"));
    // Only the start of the initialiser matters, so a short piece is copied rather than the rest
    // of the file.
    const QRegularExpressionMatch m = initialiser.match(code.mid(from, 300));
    if (!m.hasMatch())
      return {};
    for (int group = 1; group <= 3; ++group)
      if (!m.captured(group).isEmpty())
        return ClassOf(m.captured(group));
    const QString call = m.captured(4);
    return returnTypeOf(call.mid(call.lastIndexOf(u':') + 1));
  }

  // Filled in the constructor and unchanged afterwards, so declaredType may hold pointers to its
  // elements.
  QList<Scanned> files_;
  // Unqualified names, to be compared with what ClassOf returns.
  QSet<QString> dialogs_;
};

} // namespace

// A class named here has its exec passed in all scanned files, and so have classes derived from
// it. An addition is right only if its exec runs as a modal window that waiting counts.
QSet<QString> QtDialogClasses() {
  return {QStringLiteral("QDialog"),
          QStringLiteral("QMessageBox"),
          QStringLiteral("QFileDialog"),
          QStringLiteral("QInputDialog"),
          QStringLiteral("QProgressDialog"),
          QStringLiteral("QColorDialog"),
          QStringLiteral("QFontDialog"),
          QStringLiteral("QErrorMessage"),
          QStringLiteral("QWizard"),
          QStringLiteral("QPrintDialog"),
          QStringLiteral("QPageSetupDialog"),
          QStringLiteral("QPrintPreviewDialog"),
          QStringLiteral("QAbstractPrintDialog")};
}

// One pass from left to right, reading `text` and writing only to `out`. Each comment or literal
// is jumped over whole, so a `//` inside a string opens no comment and a quote inside a comment
// opens no string.
QString CodeOnly(const QString &text) {
  QString out = text;
  const qsizetype n = text.size();
  const auto blank = [&out](qsizetype from, qsizetype to) {
    for (qsizetype k = from; k < to && k < out.size(); ++k)
      if (out[k] != u'\n')
        out[k] = u' ';
  };
  // The end of a quoted literal that opens at `i` (past its closing quote).
  const auto quotedEnd = [&text, n](qsizetype i, QChar quote) {
    qsizetype j = i + 1;
    // A backslash takes the next character with it: in `'\''` the middle quote is skipped and the
    // last one closes. Stopping at a line end keeps an unclosed quote from swallowing the lines
    // after it; the min below covers a text that ends inside the literal.
    while (j < n && text.at(j) != quote && text.at(j) != u'\n')
      j += text.at(j) == u'\\' ? 2 : 1;
    return std::min(j + 1, n);
  };
  qsizetype i = 0;
  while (i < n) {
    const QChar c = text.at(i);
    const QChar next = i + 1 < n ? text.at(i + 1) : QChar();
    if (c == u'/' && next == u'/') {
      qsizetype j = i;
      while (j < n && text.at(j) != u'\n')
        ++j;
      blank(i, j);
      i = j;
    } else if (c == u'/' && next == u'*') {
      const qsizetype close = text.indexOf(QStringLiteral("*/"), i + 2);
      const qsizetype end = close < 0 ? n : close + 2;
      blank(i, end);
      i = end;
    } else if (c == u'"') {
      // A raw string: R"delim( ... )delim", with or without an encoding prefix.
      qsizetype prefixStart = i - 1;
      // Collects the whole word touching the quote, so a longer identifier that merely ends in R
      // is not taken for a raw prefix.
      while (prefixStart >= 0 && IsIdentifierChar(text.at(prefixStart)))
        --prefixStart;
      const QString prefix = text.mid(prefixStart + 1, i - prefixStart - 1);
      static const QSet<QString> rawPrefixes = {QStringLiteral("R"), QStringLiteral("u8R"), QStringLiteral("uR"),
                                                QStringLiteral("UR"), QStringLiteral("LR")};
      const qsizetype open = text.indexOf(u'(', i);
      // A raw string's delimiter is at most 16 characters, without spaces.
      const QString delimiter = open > i ? text.mid(i + 1, open - i - 1) : QString();
      if (rawPrefixes.contains(prefix) && open > i && delimiter.size() <= 16 &&
          !delimiter.contains(QRegularExpression(QStringLiteral(R"([\s\\)])")))) {
        // For `R"x(` the end is `)x"`, so quotes and parentheses inside the text do not close it,
        // and backslashes have no meaning there.
        const QString closing = u')' + delimiter + u'"';
        const qsizetype close = text.indexOf(closing, open);
        const qsizetype end = close < 0 ? n : close + closing.size();
        blank(i, end);
        i = end;
      } else {
        const qsizetype end = quotedEnd(i, u'"');
        blank(i, end);
        i = end;
      }
    } else if (c == u'\'') {
      // A digit separator (1'000) belongs to a number; anything else opens a
      // character literal.
      qsizetype start = i - 1;
      while (start >= 0 && (IsIdentifierChar(text.at(start)) || text.at(start) == u'\'' || text.at(start) == u'.'))
        --start;
      // In `1'000'000` the walk back from either separator reaches the leading 1, a digit, so the
      // quote is stepped over. In `u'a'` it reaches `u`, and the literal is blanked.
      if (start + 1 < i && text.at(start + 1).isDigit()) {
        ++i;
        continue;
      }
      const qsizetype end = quotedEnd(i, u'\'');
      blank(i, end);
      i = end;
    } else {
      ++i;
    }
  }
  return out;
}

// A file scanned alone knows only the classes and functions it declares itself: an exec on a
// dialog derived in another file is then reported.
QList<Finding> Scan(const QList<SourceFile> &files) { return Scanner(files).Run(); }

} // namespace yieldscan
