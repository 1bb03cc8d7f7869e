// Lexer and recursive-descent parser of the language. Names and keywords are
// compared in lower case; the parser keeps how each name was written for
// the procedure list and messages.

#include "vbsast.h"

#include <QSet>

#include <deque>
#include <string_view>
#include <unordered_map>

namespace vbs {

namespace {

// Deeper nesting than this (blocks and expressions together) is refused, so
// that no text can exhaust the stack of the parser or the evaluator.
constexpr int kMaxNesting = 120;
// Operator chains ("a + a + a ...") grow the tree without nesting in the
// text; their height is limited apart.
constexpr int kMaxHeight = 400;

// A name as written and in lower case, kept once for every token that
// writes it so: a script names the same few hundred words over and over.
struct Name {
  // There is one entry for each exact spelling, so Foo and foo are two entries that share the same
  // lower-case form.
  QString display;
  QString lower;
};

// A token points into the source and at its name. The parser asks for
// tokens as it goes and lets go of those behind it, so reading a large
// script holds a few tokens at a time, not one for every few characters.
struct Token {
  // A default token has the kind End. The text is a view into the source, so a token must not
  // outlive the script text, nor its name the lexer.
  enum Kind : quint8 { Ident, Number, String, DateLit, Punct, Newline, Colon, End } kind = End;
  int line = 1;
  QStringView text;           // as written (Punct: the operator)
  const Name *name = nullptr; // Ident
  Variant value;              // Number, String, DateLit

  // Tokens that are not words answer with a shared empty string, so callers may compare names
  // without testing the kind first.
  const QString &Lower() const { return name ? name->lower : Empty(); }
  const QString &Display() const { return name ? name->display : Empty(); }
  static const QString &Empty() {
    static const QString none;
    return none;
  }
};

// Errors leave the parser as an exception that is not caught in here. Counters such as the nesting
// depth need no repair afterwards, because the parser is given up with them.
[[noreturn]] void CompileError(int number, const QString &description, int line) {
  ScriptError e;
  e.number = number;
  e.description = description;
  e.source = QStringLiteral("VBScript compilation error");
  e.line = line;
  throw e;
}

// Texts the lexer compares with at almost every token, measured once.
constexpr QStringView kCloseParen = u")";
constexpr QStringView kDot = u".";
constexpr QStringView kRem = u"rem";
constexpr QStringView kOperators = u"+-*/\\^&=<>(),.";

// Letters of any alphabet may start a name, but an underscore may not: outside a name it can only
// be a line continuation.
bool IsIdentStart(QChar c) { return c.isLetter(); }
bool IsIdentChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

// Reads the text once from front to back and hands out tokens on request. It remembers the kind
// and text of the last token itself, because the parser may already have dropped that token from
// the list when the next one needs it as context.
class Lexer {
public:
  explicit Lexer(const QString &src) : src(src), source(src), n(int(src.size())) {}

  // Appends tokens to out until it holds `want` (or the text has ended: the
  // last token is End, which is never followed by another).
  void Fill(std::vector<Token> &out, size_t want) {
    // The token takes the current line, so a line break has to be pushed before the line counter
    // goes up.
    auto push = [&](Token::Kind kind, QStringView text = QStringView()) {
      Token t;
      t.kind = kind;
      t.text = text;
      t.line = line;
      out.push_back(std::move(t));
      lastKind = kind;
      lastText = text;
      ++pushed;
    };
    auto pushValue = [&](Token::Kind kind, QStringView text, Variant value) {
      push(kind, text);
      out.back().value = std::move(value);
    };
    auto pushName = [&](QStringView word) {
      push(Token::Ident, word);
      // The key is a view of the word's first occurrence in the source, so looking up a repeated
      // word allocates nothing.
      const std::u16string_view key(reinterpret_cast<const char16_t *>(word.data()), size_t(word.size()));
      auto it = named.find(key);
      if (it == named.end()) {
        // Names live in a deque because adding to its end leaves the existing elements where they
        // are; tokens and the map keep pointers to them.
        Name &name = names.emplace_back();
        name.display = word.toString();
        name.lower = name.display.toLower();
        it = named.emplace(key, &name).first;
      }
      out.back().name = it->second;
    };
    while (out.size() < want && !ended) {
      if (i >= n) {
        // A line break is added before End, so the last statement is closed even when the text
        // does not finish with one, and the parser can test for Newline alone inside a line.
        push(Token::Newline);
        push(Token::End);
        ended = true;
        break;
      }
      lexOne(push, pushValue, pushName);
    }
  }

private:
  template <class Push, class PushValue, class PushName>
  void lexOne(Push &push, PushValue &pushValue, PushName &pushName) {
    // Up to the next token: blanks, comments and line continuations are passed over.
    const quint64 start = pushed;
    // Runs until one token has been pushed or the text ends. Trailing blanks or a final comment
    // may yield no token at all, and Fill then adds the closing ones.
    while (i < n && pushed == start) {
      const QChar c = src[i];
      if (c == u' ' || c == u'\t' || c == QChar(0xA0) || c == u'\f' || c == u'\v' || c == QChar(0)) {
        ++i;
        continue;
      }
      if (c == u'\r' || c == u'\n') {
        push(Token::Newline);
        // A carriage return followed by a line feed is one line break; counting it twice would put
        // wrong line numbers into error messages.
        if (c == u'\r' && i + 1 < n && src[i + 1] == u'\n')
          ++i;
        ++i;
        ++line;
        continue;
      }
      if (c == u'\'') {
        // Stops in front of the line break, which still has to become a Newline token to end the
        // statement before the comment.
        while (i < n && src[i] != u'\r' && src[i] != u'\n')
          ++i;
        continue;
      }
      if (c == u':') {
        push(Token::Colon, source.mid(i, 1));
        ++i;
        continue;
      }
      if (c == u'_') {
        // A line continuation: "_" with only blanks after it on the line.
        int j = i + 1;
        while (j < n && (src[j] == u' ' || src[j] == u'\t'))
          ++j;
        // The line break is swallowed without a Newline token, so the statement goes on, while the
        // line number still advances. An underscore directly after a name belongs to that name, so
        // a continuation needs a blank before it there.
        if (j >= n || src[j] == u'\r' || src[j] == u'\n') {
          if (j < n) {
            if (src[j] == u'\r' && j + 1 < n && src[j + 1] == u'\n')
              ++j;
            ++j;
            ++line;
          }
          i = j;
          continue;
        }
        CompileError(1032, QStringLiteral("Invalid character"), line);
      }
      if (c == u'"') {
        const int start = i;
        QString s;
        ++i;
        // Each round copies the stretch up to the next quote. A doubled quote adds one quote and
        // goes on, a single one ends the text: "a""b" is read as a"b in two rounds. A line break
        // inside the quotes is an error.
        for (;;) {
          int j = i;
          while (j < n && src[j] != u'"' && src[j] != u'\r' && src[j] != u'\n')
            ++j;
          s += source.mid(i, j - i);
          i = j;
          if (i >= n || src[i] != u'"')
            CompileError(1033, QStringLiteral("Unterminated string constant"), line);
          if (i + 1 < n && src[i + 1] == u'"') {
            s += u'"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        pushValue(Token::String, source.mid(start, i - start), Variant::Str(std::move(s)));
        continue;
      }
      if (c == u'#') {
        int j = i + 1;
        while (j < n && src[j] != u'#' && src[j] != u'\r' && src[j] != u'\n')
          ++j;
        double d = 0;
        // The closing mark must stand on the same line, and the text between the marks must be a
        // date that ParseDate accepts.
        if (j >= n || src[j] != u'#' || !ParseDate(src.mid(i + 1, j - i - 1), d))
          CompileError(1040, QStringLiteral("Invalid date literal"), line);
        pushValue(Token::DateLit, source.mid(i, j + 1 - i), Variant::Date(d));
        i = j + 1;
        continue;
      }
      // After a word or a closing parenthesis a dot starts a member access, so the digits behind
      // it must not be drawn into a number such as .5.
      const bool prevIsValue =
          pushed > 0 && (lastKind == Token::Ident || (lastKind == Token::Punct && lastText == kCloseParen));
      if (c.isDigit() || (c == u'.' && i + 1 < n && src[i + 1].isDigit() && !prevIsValue)) {
        int j = i;
        bool isFloat = false;
        while (j < n && src[j].isDigit())
          ++j;
        if (j < n && src[j] == u'.') {
          isFloat = true;
          ++j;
          while (j < n && src[j].isDigit())
            ++j;
        }
        // An exponent is taken only when a digit follows, after an optional sign. Otherwise the e
        // is left in place and starts the next word.
        if (j < n && (src[j] == u'e' || src[j] == u'E')) {
          int k = j + 1;
          if (k < n && (src[k] == u'+' || src[k] == u'-'))
            ++k;
          if (k < n && src[k].isDigit()) {
            isFloat = true;
            j = k;
            while (j < n && src[j].isDigit())
              ++j;
          }
        }
        double d = 0;
        if (!ParseNumber(src.mid(i, j - i), d))
          CompileError(1002, QStringLiteral("Syntax error"), line);
        // A point or an exponent makes the literal a Double even when its value is whole, as in
        // 2.0 or 1e3.
        pushValue(Token::Number, source.mid(i, j - i), isFloat ? Variant::Dbl(d) : Variant::Whole(d));
        i = j;
        continue;
      }
      // Must come before the operators, since "&" also joins texts. When no digit of the base
      // follows, as in a &house, control falls through and "&" becomes the operator before the
      // name house.
      if (c == u'&' && i + 1 < n &&
          (src[i + 1] == u'h' || src[i + 1] == u'H' || src[i + 1] == u'o' || src[i + 1] == u'O')) {
        const bool hex = src[i + 1] == u'h' || src[i + 1] == u'H';
        int j = i + 2;
        while (j < n &&
               (hex ? isxdigit(src[j].unicode() < 128 ? src[j].unicode() : 0) : (src[j] >= u'0' && src[j] <= u'7')))
          ++j;
        if (j > i + 2) {
          double d = 0;
          if (!ParseNumber(src.mid(i, j - i), d))
            CompileError(6, QStringLiteral("Overflow"), line);
          // A closing "&", as in &HFF&, asks for a Long. It is passed over here so that it is not
          // read again as the joining operator.
          const bool asLong = j < n && src[j] == u'&';
          pushValue(Token::Number, source.mid(i, j - i), asLong ? Variant::Long(qint32(d)) : Variant::Whole(d));
          if (asLong)
            ++j;
          i = j;
          continue;
        }
      }
      if (IsIdentStart(c)) {
        int j = i;
        while (j < n && IsIdentChar(src[j]))
          ++j;
        const QStringView word = source.mid(i, j - i);
        // Rem starts a comment wherever it stands as a word of its own, except after a dot, where
        // it is a member name as in obj.Rem.
        if (word.size() == 3 && word.compare(kRem, Qt::CaseInsensitive) == 0 &&
            !(pushed > 0 && lastKind == Token::Punct && lastText == kDot)) {
          while (j < n && src[j] != u'\r' && src[j] != u'\n')
            ++j;
          i = j;
          continue;
        }
        pushName(word);
        i = j;
        continue;
      }
      // Brackets allow names with characters that are otherwise refused, such as blanks. The name
      // is kept without the brackets and may not be empty or run past the line.
      if (c == u'[') {
        int j = i + 1;
        while (j < n && src[j] != u']' && src[j] != u'\r' && src[j] != u'\n')
          ++j;
        if (j >= n || src[j] != u']' || j == i + 1)
          CompileError(1010, QStringLiteral("Expected identifier"), line);
        pushName(source.mid(i + 1, j - i - 1));
        i = j + 1;
        continue;
      }
      // Two-character comparisons are tested before the single ones, so that "<=" is one token and
      // not "<" followed by "=".
      if ((c == u'<' || c == u'>') && i + 1 < n && (src[i + 1] == u'=' || (c == u'<' && src[i + 1] == u'>'))) {
        push(Token::Punct, source.mid(i, 2)); // <=, >=, <>
        i += 2;
        continue;
      }
      if (kOperators.contains(c)) {
        push(Token::Punct, source.mid(i, 1));
        ++i;
        continue;
      }
      CompileError(1032, QStringLiteral("Invalid character"), line);
    }
  }

  // The text is referred to, not copied, so it has to outlive the lexer and each view taken from
  // it.
  const QString &src;
  const QStringView source;
  const int n;
  int i = 0;
  int line = 1;
  bool ended = false;
  // Counts the tokens of the whole text, not those still in the list, so zero means the very first
  // token has not been read.
  quint64 pushed = 0;
  Token::Kind lastKind = Token::End;
  QStringView lastText;
  std::unordered_map<std::u16string_view, const Name *> named;
  std::deque<Name> names; // what the tokens point at
};

// These words cannot be used as names. Words such as each, preserve, explicit and error are absent
// on purpose of the grammar: they are recognised by position, so a variable may still be called
// error.
const QSet<QString> &Reserved() {
  static const QSet<QString> words = {
      QStringLiteral("and"),      QStringLiteral("or"),      QStringLiteral("not"),    QStringLiteral("xor"),
      QStringLiteral("eqv"),      QStringLiteral("imp"),     QStringLiteral("mod"),    QStringLiteral("is"),
      QStringLiteral("then"),     QStringLiteral("else"),    QStringLiteral("elseif"), QStringLiteral("end"),
      QStringLiteral("to"),       QStringLiteral("step"),    QStringLiteral("in"),     QStringLiteral("loop"),
      QStringLiteral("next"),     QStringLiteral("wend"),    QStringLiteral("dim"),    QStringLiteral("redim"),
      QStringLiteral("const"),    QStringLiteral("set"),     QStringLiteral("call"),   QStringLiteral("if"),
      QStringLiteral("select"),   QStringLiteral("case"),    QStringLiteral("for"),    QStringLiteral("do"),
      QStringLiteral("while"),    QStringLiteral("until"),   QStringLiteral("exit"),   QStringLiteral("sub"),
      QStringLiteral("function"), QStringLiteral("byval"),   QStringLiteral("byref"),  QStringLiteral("option"),
      QStringLiteral("on"),       QStringLiteral("private"), QStringLiteral("public"), QStringLiteral("me"),
      QStringLiteral("new"),      QStringLiteral("class"),   QStringLiteral("with"),   QStringLiteral("true"),
      QStringLiteral("false"),    QStringLiteral("empty"),   QStringLiteral("null"),   QStringLiteral("nothing"),
  };
  return words;
}

// One method per statement form and per precedence level. Each starts at the first token of its
// construct and leaves the first token after it unread. Look-ahead goes through Peek and IsKw, and
// the first error ends the parse by an exception.
class Parser {
public:
  Parser(const QString &text, bool keepBodies) : lexer_(text), keepBodies_(keepBodies) {}

  std::unique_ptr<Program> ParseProgram() {
    auto program = std::make_unique<Program>();
    program_ = program.get();
    for (;;) {
      SkipSeparators();
      if (Peek().kind == Token::End)
        break;
      if (IsKw("option")) {
        Next();
        if (!IsKw("explicit"))
          CompileError(1002, QStringLiteral("Syntax error"), Line());
        Next();
        program->optionExplicit = true;
        EndOfStatement();
        continue;
      }
      // Modifiers are read on trial. If no Sub or Function follows, the position goes back and
      // ParseStatement sees the statement from its first word, as with Private x. This works
      // because tokens are let go of in SkipSeparators alone, which does not run in between.
      const size_t save = pos_;
      if (IsKw("public") || IsKw("private"))
        Next();
      if (IsKw("default"))
        Next();
      if (IsKw("sub") || IsKw("function")) {
        program->procedures.push_back(ParseProcedure());
        // A text only read for its procedures keeps no bodies: its tree
        // would take many times the text's size.
        if (!keepBodies_)
          program->procedures.back()->body.clear();
        continue;
      }
      pos_ = save;
      StmtPtr statement = ParseStatement(false);
      // Statements are parsed in full even when they are not kept, so syntax errors are reported
      // in both modes.
      if (keepBodies_)
        program->body.push_back(std::move(statement));
      EndOfStatement();
    }
    return program;
  }

private:
  // Counts one level for as long as it is in scope. Levels add up faster than brackets do: each
  // pair of parentheses passes through ParsePostfix and ParseExpr and costs two, and so does each
  // nested block through ParseStatement and ParseBlock.
  struct Depth {
    explicit Depth(Parser &p) : p_(p) {
      if (++p_.depth_ > kMaxNesting)
        CompileError(28, QStringLiteral("Out of stack space"), p_.Line());
    }
    ~Depth() { --p_.depth_; }
    Parser &p_;
  };

  // pos_ counts tokens from the start of the text; t_ holds those from
  // base_ on (the current statement's), and as many after as looked at. A
  // token looked at is used before the next is asked for: reading more may
  // move t_.
  const Token &Peek(int ahead = 0) const {
    // pos_ is absolute and t_ begins at base_, so the difference is the index: with pos_ 10 and
    // base_ 8 the current token is t_[2]. Past the end of the text the last token, End, is
    // returned again and again.
    const size_t k = pos_ - base_ + size_t(ahead);
    if (k < t_.size())
      return t_[k];
    lexer_.Fill(t_, k + 1);
    return t_[std::min(k, t_.size() - 1)];
  }
  const Token &Next() {
    const Token &t = Peek();
    // The position stops at End, so reading on at the end of the text does no harm and a missing
    // closing word can be reported afterwards. Only the position moves; t_ is left untouched, so a
    // token reference stays valid across this call.
    if (t.kind != Token::End)
      ++pos_;
    return t;
  }
  // Lets go of the tokens read so far (none is looked at again).
  void Forget() {
    const size_t read = std::min(pos_ - base_, t_.size());
    if (read == 0)
      return;
    // Raising base_ by the number of erased tokens keeps pos_ valid. References and positions
    // taken before this point must not be used again.
    t_.erase(t_.begin(), t_.begin() + std::ptrdiff_t(read));
    base_ += read;
  }
  int Line() const { return Peek().line; }
  bool IsKw(const char *kw, int ahead = 0) const {
    const Token &t = Peek(ahead);
    return t.kind == Token::Ident && t.Lower() == QLatin1String(kw);
  }
  bool IsPunct(const char *p) const { return Peek().kind == Token::Punct && Peek().text == QLatin1String(p); }
  void ExpectKw(const char *kw, int number) {
    if (!IsKw(kw))
      CompileError(number, QStringLiteral("Expected '%1'").arg(QLatin1String(kw)), Line());
    Next();
  }
  void ExpectPunct(const char *p, int number) {
    if (!IsPunct(p))
      CompileError(number, QStringLiteral("Expected '%1'").arg(QLatin1String(p)), Line());
    Next();
  }
  bool AtStatementEnd() const {
    const Token &t = Peek();
    if (t.kind == Token::Newline || t.kind == Token::Colon || t.kind == Token::End)
      return true;
    // Inside a one-line If the word Else also ends a statement, as in "If c Then a Else b". The
    // parsers of block If, Select, For and Do set the counter to 0 for their bodies, where Else
    // has to stand on its own.
    return singleLine_ > 0 && IsKw("else");
  }
  // Only checks; the separator stays unread for SkipSeparators or for the loops of a one-line If.
  void EndOfStatement() {
    if (!AtStatementEnd())
      CompileError(1025, QStringLiteral("Expected end of statement"), Line());
  }
  // At the start of a statement: no position before it is gone back to.
  void SkipSeparators() {
    while (Peek().kind == Token::Newline || Peek().kind == Token::Colon)
      Next();
    Forget();
  }
  std::pair<QString, QString> ExpectName() {
    const Token &t = Peek();
    if (t.kind != Token::Ident || Reserved().contains(t.Lower()))
      CompileError(1010, QStringLiteral("Expected identifier"), t.line);
    Next();
    // Both strings are copied out here, since the token may move as soon as a caller looks further
    // ahead.
    return {t.Lower(), t.Display()};
  }

  // Expects the current token to be Sub or Function, any modifier already being read. On return
  // the closing words have been read, and the separator after them has been checked but left in
  // place.
  std::shared_ptr<Procedure> ParseProcedure() {
    auto proc = std::make_shared<Procedure>();
    proc->isFunction = IsKw("function");
    const char *endWord = proc->isFunction ? "function" : "sub";
    Next();
    auto [name, display] = ExpectName();
    proc->name = name;
    proc->display = display;
    if (IsPunct("(")) {
      Next();
      if (!IsPunct(")")) {
        for (;;) {
          Param p;
          // Without ByVal a parameter is by reference, so the word ByRef is merely passed over.
          // Empty parentheses after a name are accepted and leave no trace in the tree.
          if (IsKw("byval")) {
            p.byVal = true;
            Next();
          } else if (IsKw("byref")) {
            Next();
          }
          p.name = ExpectName().first;
          if (IsPunct("(")) {
            Next();
            ExpectPunct(")", 1006);
          }
          // Names are compared in lower case, so a parameter list (a, A) is refused.
          for (const Param &q : proc->params)
            if (q.name == p.name)
              CompileError(1041, QStringLiteral("Name redefined"), Line());
          proc->params.push_back(p);
          if (!IsPunct(","))
            break;
          Next();
        }
      }
      ExpectPunct(")", 1006);
    }
    EndOfStatement();
    // While this is set, ParseDimList records the names declared in the body and Exit Sub or Exit
    // Function is allowed. It must be cleared again before module-level code is parsed.
    inProcedure_ = proc.get();
    proc->body = ParseBlock([&] { return IsKw("end") && IsKw(endWord, 1); });
    inProcedure_ = nullptr;
    // The block ends at the right closing words or at the end of the text, so getting here without
    // End means the text ran out.
    if (!IsKw("end"))
      CompileError(proc->isFunction ? 1015 : 1016,
                   proc->isFunction ? QStringLiteral("Expected 'End Function'") : QStringLiteral("Expected 'End Sub'"),
                   Line());
    Next();
    Next();
    EndOfStatement();
    return proc;
  }

  // Returns with the closing word unread, so the caller can check it. It also returns quietly at
  // the end of the text, leaving each caller to name the closing word it misses. The stop test has
  // to come before the checks below, because the words that close this block are among those
  // refused there.
  template <typename Stop> Block ParseBlock(Stop stop) {
    Depth depth(*this);
    Block block;
    for (;;) {
      SkipSeparators();
      if (Peek().kind == Token::End || stop())
        return block;
      // Procedures cannot stand inside a block, whether with or without a modifier. ParseProcedure
      // thus runs from the top level alone and inProcedure_ needs no stack.
      if (IsKw("sub") || IsKw("function") ||
          ((IsKw("public") || IsKw("private")) && (IsKw("sub", 1) || IsKw("function", 1))))
        CompileError(1024, QStringLiteral("Expected statement"), Line());
      if (IsKw("end") || IsKw("loop") || IsKw("next") || IsKw("wend") || IsKw("else") || IsKw("elseif") || IsKw("case"))
        CompileError(1024, QStringLiteral("Expected statement"), Line());
      block.push_back(ParseStatement(false));
      EndOfStatement();
    }
  }

  StmtPtr NewStmt(Stmt::Kind kind, int line) {
    auto s = std::make_unique<Stmt>();
    s->kind = kind;
    s->line = line;
    return s;
  }

  std::vector<DimItem> ParseDimList(bool redim) {
    std::vector<DimItem> items;
    for (;;) {
      DimItem item;
      auto [name, display] = ExpectName();
      item.name = name;
      item.display = display;
      if (IsPunct("(")) {
        Next();
        item.isArray = true;
        if (!IsPunct(")")) {
          for (;;) {
            item.bounds.push_back(ParseExpr());
            if (!IsPunct(","))
              break;
            Next();
          }
        }
        ExpectPunct(")", 1006);
      }
      // ReDim needs at least one bound, whereas Dim a() is accepted and gives an array without
      // bounds.
      if (redim && item.bounds.empty())
        CompileError(1005, QStringLiteral("Expected '('"), Line());
      // Recorded from every depth of the body, so a Dim inside a loop or an If belongs to the
      // whole procedure.
      if (inProcedure_ && !redim)
        inProcedure_->dims.push_back(item.name);
      items.push_back(std::move(item));
      if (!IsPunct(","))
        break;
      Next();
    }
    return items;
  }

  StmtPtr ParseStatement(bool) {
    Depth depth(*this);
    const int line = Line();
    const Token &first = Peek();
    if (first.kind != Token::Ident) {
      if (first.kind == Token::Punct && first.text == u".")
        CompileError(1024, QStringLiteral("Expected statement"), line);
      CompileError(1024, QStringLiteral("Expected statement"), line);
    }
    // A copy, because the look-ahead in the tests below may read more tokens and move the list
    // that first points into.
    const QString kw = first.Lower();
    // Private and Public declare variables just as Dim does, unless Const follows, which is
    // handled further down.
    if (kw == u"dim" || ((kw == u"private" || kw == u"public") && !IsKw("const", 1))) {
      Next();
      auto s = NewStmt(Stmt::Dim, line);
      s->dims = ParseDimList(false);
      return s;
    }
    if (kw == u"redim") {
      Next();
      auto s = NewStmt(Stmt::ReDim, line);
      if (IsKw("preserve")) {
        s->preserve = true;
        Next();
      }
      s->dims = ParseDimList(true);
      return s;
    }
    if (kw == u"const" || ((kw == u"private" || kw == u"public") && IsKw("const", 1))) {
      if (kw != u"const")
        Next();
      Next();
      auto s = NewStmt(Stmt::Const, line);
      for (;;) {
        auto name = ExpectName().first;
        ExpectPunct("=", 1011);
        s->consts.emplace_back(name, ParseExpr());
        if (!IsPunct(","))
          break;
        Next();
      }
      return s;
    }
    if (kw == u"set") {
      Next();
      auto s = NewStmt(Stmt::Assign, line);
      s->set = true;
      // The target is read as a postfix expression. ParseExpr would take the "=" as a comparison
      // and leave no assignment to see.
      s->target = ParsePostfix();
      ExpectPunct("=", 1011);
      s->expr = ParseExpr();
      return s;
    }
    if (kw == u"call") {
      Next();
      auto s = NewStmt(Stmt::CallStmt, line);
      // The argument list stays as parsed: Call Foo(x) does not get the value-in-parentheses
      // wrapper that the statement Foo (x) gets.
      s->target = ParsePostfix();
      return s;
    }
    if (kw == u"if")
      return ParseIf();
    if (kw == u"select")
      return ParseSelect();
    if (kw == u"for")
      return ParseFor();
    if (kw == u"do")
      return ParseDo();
    if (kw == u"while") {
      Next();
      auto s = NewStmt(Stmt::While, line);
      s->expr = ParseExpr();
      EndOfStatement();
      s->body = ParseBlock([&] { return IsKw("wend"); });
      ExpectKw("wend", 1018);
      return s;
    }
    if (kw == u"exit") {
      Next();
      auto s = NewStmt(Stmt::Exit, line);
      // Exit Sub is accepted only within a Sub and Exit Function only within a Function, so the
      // wrong word falls through to the error.
      if (IsKw("do"))
        s->exitKind = Stmt::ExitDo;
      else if (IsKw("for"))
        s->exitKind = Stmt::ExitFor;
      else if (IsKw("sub") && inProcedure_ && !inProcedure_->isFunction)
        s->exitKind = Stmt::ExitSub;
      else if (IsKw("function") && inProcedure_ && inProcedure_->isFunction)
        s->exitKind = Stmt::ExitFunction;
      else
        CompileError(1002, QStringLiteral("Invalid 'exit' statement"), line);
      // The loop may be any enclosing one, so Exit For inside a Do inside a For is fine. While
      // loops do not count as Do. The counters need no reset for a procedure, since procedures
      // cannot stand inside a loop.
      if ((s->exitKind == Stmt::ExitDo && doDepth_ == 0) || (s->exitKind == Stmt::ExitFor && forDepth_ == 0))
        CompileError(1002, QStringLiteral("Invalid 'exit' statement"), line);
      Next();
      return s;
    }
    if (kw == u"on") {
      Next();
      ExpectKw("error", 1002);
      if (IsKw("resume")) {
        Next();
        ExpectKw("next", 1002);
        return NewStmt(Stmt::OnErrorResumeNext, line);
      }
      ExpectKw("goto", 1002);
      // The label is compared as written, so only the single digit 0 is accepted, not another
      // spelling of zero.
      if (Peek().kind != Token::Number || Peek().text != u"0")
        CompileError(1002, QStringLiteral("Syntax error"), line);
      Next();
      return NewStmt(Stmt::OnErrorGoto0, line);
    }
    if (kw == u"erase") {
      Next();
      auto s = NewStmt(Stmt::Erase, line);
      auto name = ExpectName();
      auto e = std::make_unique<Expr>();
      e->kind = Expr::Name;
      e->name = name.first;
      e->display = name.second;
      e->line = line;
      s->target = std::move(e);
      return s;
    }
    if (kw == u"randomize") {
      Next();
      auto s = NewStmt(Stmt::Randomize, line);
      if (!AtStatementEnd())
        s->expr = ParseExpr();
      return s;
    }
    if (kw == u"option")
      CompileError(1002, QStringLiteral("Syntax error"), line);
    // What is left over here is a reserved word that starts no statement, such as a stray Then or
    // To; it must not be taken for the name of a variable or procedure.
    if (Reserved().contains(kw))
      CompileError(1024, QStringLiteral("Expected statement"), line);
    return ParseAssignOrCall();
  }

  StmtPtr ParseAssignOrCall() {
    const int line = Line();
    // Reading stops before any operator. The first "=" is therefore the assignment and later ones
    // compare, so a = b = c stores the result of b = c in a. Likewise Foo -1 is a call with the
    // argument -1, not a subtraction.
    ExprPtr target = ParsePostfix();
    if (IsPunct("=")) {
      Next();
      auto s = NewStmt(Stmt::Assign, line);
      s->target = std::move(target);
      s->expr = ParseExpr();
      return s;
    }
    auto s = NewStmt(Stmt::CallStmt, line);
    if (AtStatementEnd()) {
      // "Foo (x)" passes x by value: the parentheses belong to the argument.
      if (target->kind == Expr::Call && target->args.size() == 1 && target->args[0]->kind != Expr::Missing) {
        auto paren = std::make_unique<Expr>();
        paren->kind = Expr::Paren;
        paren->line = line;
        paren->left = std::move(target->args[0]);
        target->args[0] = std::move(paren);
      }
      s->target = std::move(target);
      return s;
    }
    // A call without parentheses: "Foo a, b". "Foo (a), b" parsed its first
    // argument as a call's list; take it back as a value in parentheses.
    auto call = std::make_unique<Expr>();
    call->kind = Expr::Call;
    call->line = line;
    // The comma shows that the parentheses held only the first argument. It is consumed here, so
    // the loop below starts at the second one.
    if (target->kind == Expr::Call && target->args.size() == 1 && IsPunct(",")) {
      auto paren = std::make_unique<Expr>();
      paren->kind = Expr::Paren;
      paren->line = line;
      paren->left = std::move(target->args[0]);
      call->left = std::move(target->left);
      call->args.push_back(std::move(paren));
      Next();
    } else {
      // A name that already has its argument list cannot be followed by further arguments without
      // a comma.
      if (target->kind == Expr::Call)
        CompileError(1025, QStringLiteral("Expected end of statement"), line);
      call->left = std::move(target);
    }
    for (;;) {
      // A comma where an argument should start stands for an omitted one. Foo a,,b reads a and its
      // comma, meets the second comma here, adds a Missing entry and then reads b, which makes
      // three arguments.
      if (IsPunct(",")) {
        auto missing = std::make_unique<Expr>();
        missing->kind = Expr::Missing;
        call->args.push_back(std::move(missing));
        Next();
        continue;
      }
      call->args.push_back(ParseExpr());
      if (!IsPunct(","))
        break;
      Next();
      // A comma at the end of the statement is an error in this form, while inside parentheses it
      // means an omitted last argument.
      if (AtStatementEnd())
        CompileError(1023, QStringLiteral("Expected expression"), Line());
    }
    s->target = std::move(call);
    return s;
  }

  StmtPtr ParseIf() {
    const int line = Line();
    Next();
    // conds and blocks run in parallel: blocks[i] belongs to conds[i], with the If itself at 0 and
    // each ElseIf after it. The Else part is kept apart.
    auto s = NewStmt(Stmt::If, line);
    s->conds.push_back(ParseExpr());
    ExpectKw("then", 1017);
    // Anything but a line break after Then makes it the one-line form. A comment there yields no
    // token, so "Then ' note" still opens a block.
    if (Peek().kind != Token::Newline && Peek().kind != Token::End) {
      // One line: "If c Then a : b Else c : d".
      ++singleLine_;
      Block body;
      for (;;) {
        body.push_back(ParseStatement(true));
        EndOfStatement();
        if (Peek().kind != Token::Colon)
          break;
        while (Peek().kind == Token::Colon)
          Next();
        // A colon may be followed by the end of the line or by Else, and neither starts another
        // statement.
        if (Peek().kind == Token::Newline || IsKw("else"))
          break;
      }
      s->blocks.push_back(std::move(body));
      if (IsKw("else")) {
        Next();
        s->hasElse = true;
        if (Peek().kind != Token::Newline && Peek().kind != Token::End) {
          for (;;) {
            s->elseBlock.push_back(ParseStatement(true));
            EndOfStatement();
            if (Peek().kind != Token::Colon)
              break;
            while (Peek().kind == Token::Colon)
              Next();
            if (Peek().kind == Token::Newline)
              break;
          }
        }
      }
      --singleLine_;
      if (IsKw("end") && IsKw("if", 1)) {
        Next();
        Next();
      }
      return s;
    }
    // The outer value is put back at the end, so that a block If standing inside a one-line If
    // does not stop the outer one from finding its Else.
    const int saved = singleLine_;
    singleLine_ = 0;
    auto stop = [&] { return IsKw("elseif") || IsKw("else") || (IsKw("end") && IsKw("if", 1)); };
    s->blocks.push_back(ParseBlock(stop));
    while (IsKw("elseif")) {
      Next();
      s->conds.push_back(ParseExpr());
      ExpectKw("then", 1017);
      EndOfStatement();
      s->blocks.push_back(ParseBlock(stop));
    }
    if (IsKw("else")) {
      Next();
      s->hasElse = true;
      // Only End If closes the Else part, so an ElseIf or a second Else after it is refused by
      // ParseBlock.
      s->elseBlock = ParseBlock([&] { return IsKw("end") && IsKw("if", 1); });
    }
    if (!(IsKw("end") && IsKw("if", 1)))
      CompileError(1012, QStringLiteral("Expected 'End If'"), Line());
    Next();
    Next();
    singleLine_ = saved;
    return s;
  }

  StmtPtr ParseSelect() {
    const int line = Line();
    Next();
    ExpectKw("case", 1021);
    auto s = NewStmt(Stmt::Select, line);
    s->expr = ParseExpr();
    EndOfStatement();
    const int saved = singleLine_;
    singleLine_ = 0;
    // Only separators may stand between the head and the first Case; any other statement there
    // fails the check for End Select below. A Select without clauses is accepted.
    SkipSeparators();
    while (IsKw("case")) {
      Next();
      CaseClause clause;
      if (IsKw("else")) {
        Next();
        clause.isElse = true;
      } else {
        for (;;) {
          CaseClause::Test test;
          if (IsKw("is")) {
            Next();
            test.kind = CaseClause::Test::Compare;
            static const std::pair<const char *, Op> ops[] = {{"=", Op::Eq}, {"<>", Op::Ne}, {"<", Op::Lt},
                                                              {">", Op::Gt}, {"<=", Op::Le}, {">=", Op::Ge}};
            bool found = false;
            // The order of the table does not matter: the lexer delivers "<=" as one token and
            // IsPunct compares the whole token.
            for (const auto &[text, op] : ops) {
              if (IsPunct(text)) {
                test.op = op;
                found = true;
                Next();
                break;
              }
            }
            if (!found)
              CompileError(1002, QStringLiteral("Syntax error"), Line());
            // The operand is read above comparison level, since the comparison itself has just
            // been read.
            test.a = ParseConcat();
          } else {
            // To is a reserved word that belongs to no expression, so ParseExpr stops in front of
            // it and "1 To 5" falls into its two ends.
            test.a = ParseExpr();
            if (IsKw("to")) {
              Next();
              test.kind = CaseClause::Test::Range;
              test.b = ParseExpr();
            }
          }
          clause.tests.push_back(std::move(test));
          if (!IsPunct(","))
            break;
          Next();
        }
      }
      EndOfStatement();
      clause.body = ParseBlock([&] { return IsKw("case") || (IsKw("end") && IsKw("select", 1)); });
      s->cases.push_back(std::move(clause));
    }
    if (!(IsKw("end") && IsKw("select", 1)))
      CompileError(1022, QStringLiteral("Expected 'End Select'"), Line());
    Next();
    Next();
    singleLine_ = saved;
    return s;
  }

  StmtPtr ParseFor() {
    const int line = Line();
    Next();
    const int saved = singleLine_;
    singleLine_ = 0;
    StmtPtr s;
    if (IsKw("each")) {
      Next();
      s = NewStmt(Stmt::ForEach, line);
      auto [name, display] = ExpectName();
      s->var = name;
      s->varDisplay = display;
      ExpectKw("in", 1002);
      s->expr = ParseExpr();
    } else {
      s = NewStmt(Stmt::For, line);
      auto [name, display] = ExpectName();
      s->var = name;
      s->varDisplay = display;
      ExpectPunct("=", 1011);
      s->from = ParseExpr();
      ExpectKw("to", 1013);
      s->to = ParseExpr();
      // Without Step the expression stays unset, which is how the evaluator can tell that none was
      // written.
      if (IsKw("step")) {
        Next();
        s->step = ParseExpr();
      }
    }
    EndOfStatement();
    // Raised around the body alone and lowered before Next is checked, so Exit For is valid
    // exactly within the body.
    ++forDepth_;
    s->body = ParseBlock([&] { return IsKw("next"); });
    --forDepth_;
    ExpectKw("next", 1020);
    // Else is excluded because the loop may stand in a one-line If, as in "For ... : Next Else
    // ...", where it is no variable name.
    if (Peek().kind == Token::Ident && !IsKw("else")) {
      // "Next i" names the loop's own variable.
      if (Peek().Lower() != s->var)
        CompileError(1020, QStringLiteral("Invalid 'Next' variable"), Line());
      Next();
    }
    singleLine_ = saved;
    return s;
  }

  StmtPtr ParseDo() {
    const int line = Line();
    Next();
    const int saved = singleLine_;
    singleLine_ = 0;
    auto s = NewStmt(Stmt::Do, line);
    // The condition may stand at the top or at the bottom, but not at both ends; without any the
    // loop has to be left by an Exit. The until flag is shared by both places, which works because
    // at most one of them is used.
    if (IsKw("while") || IsKw("until")) {
      s->until = IsKw("until");
      s->condAtTop = true;
      Next();
      s->expr = ParseExpr();
    }
    EndOfStatement();
    ++doDepth_;
    s->body = ParseBlock([&] { return IsKw("loop"); });
    --doDepth_;
    ExpectKw("loop", 1019);
    if (IsKw("while") || IsKw("until")) {
      if (s->condAtTop)
        CompileError(1025, QStringLiteral("Expected end of statement"), Line());
      s->until = IsKw("until");
      s->condAtBottom = true;
      Next();
      s->expr = ParseExpr();
    }
    singleLine_ = saved;
    return s;
  }

  // Must be called after the children are attached. A node is one higher than its highest child,
  // so in a + a + a, read as (a + a) + a, each further operand adds one level on the left. The
  // check runs as the tree grows and stops a long chain before anything has to walk it
  // recursively.
  void SetHeight(Expr &e) {
    int h = 0;
    if (e.left)
      h = std::max(h, e.left->height);
    if (e.right)
      h = std::max(h, e.right->height);
    for (const ExprPtr &a : e.args)
      h = std::max(h, a->height);
    e.height = h + 1;
    if (e.height > kMaxHeight)
      CompileError(28, QStringLiteral("Out of stack space"), e.line);
  }

  // Expressions, lowest precedence first.
  ExprPtr Binary(Op op, ExprPtr l, ExprPtr r, int line) {
    auto e = std::make_unique<Expr>();
    e->kind = Expr::Binary;
    e->op = op;
    e->line = line;
    e->left = std::move(l);
    e->right = std::move(r);
    SetHeight(*e);
    return e;
  }
  ExprPtr Unary(Op op, ExprPtr l, int line) {
    auto e = std::make_unique<Expr>();
    e->kind = Expr::Unary;
    e->op = op;
    e->line = line;
    e->left = std::move(l);
    SetHeight(*e);
    return e;
  }

  // Starts at the loosest operator. The level is counted here because parentheses, arguments and
  // array bounds all come back through this method.
  ExprPtr ParseExpr() {
    Depth depth(*this);
    return ParseKwBinary(0);
  }

  // Imp, Eqv, Xor, Or, And: keyword operators, left associative.
  ExprPtr ParseKwBinary(int level) {
    static const std::pair<const char *, Op> levels[] = {
        {"imp", Op::Imp}, {"eqv", Op::Eqv}, {"xor", Op::Xor}, {"or", Op::Or}, {"and", Op::And}};
    if (level == 5)
      return ParseNot();
    ExprPtr left = ParseKwBinary(level + 1);
    while (IsKw(levels[level].first)) {
      const int line = Line();
      Next();
      left = Binary(levels[level].second, std::move(left), ParseKwBinary(level + 1), line);
    }
    return left;
  }

  ExprPtr ParseNot() {
    // Not binds looser than a comparison, so Not a = b means Not (a = b). The recursion does not
    // pass through ParseExpr and therefore counts its own depth.
    if (IsKw("not")) {
      Depth depth(*this);
      const int line = Line();
      Next();
      return Unary(Op::Not, ParseNot(), line);
    }
    return ParseCompare();
  }

  // All comparisons and Is share one level and group to the left: a = b = c inside an expression
  // is (a = b) = c.
  ExprPtr ParseCompare() {
    ExprPtr left = ParseConcat();
    for (;;) {
      static const std::pair<const char *, Op> ops[] = {{"=", Op::Eq},  {"<>", Op::Ne}, {"<=", Op::Le},
                                                        {">=", Op::Ge}, {"<", Op::Lt},  {">", Op::Gt}};
      const int line = Line();
      bool found = false;
      for (const auto &[text, op] : ops) {
        if (IsPunct(text)) {
          Next();
          left = Binary(op, std::move(left), ParseConcat(), line);
          found = true;
          break;
        }
      }
      if (found)
        continue;
      if (IsKw("is")) {
        Next();
        left = Binary(Op::Is, std::move(left), ParseConcat(), line);
        continue;
      }
      return left;
    }
  }

  // Joining binds looser than adding, so "a" & 1 + 2 joins "a" with 3.
  ExprPtr ParseConcat() {
    ExprPtr left = ParseAdd();
    while (IsPunct("&")) {
      const int line = Line();
      Next();
      left = Binary(Op::Concat, std::move(left), ParseAdd(), line);
    }
    return left;
  }

  ExprPtr ParseAdd() {
    ExprPtr left = ParseMod();
    while (IsPunct("+") || IsPunct("-")) {
      const Op op = IsPunct("+") ? Op::Add : Op::Sub;
      const int line = Line();
      Next();
      left = Binary(op, std::move(left), ParseMod(), line);
    }
    return left;
  }

  ExprPtr ParseMod() {
    ExprPtr left = ParseIntDiv();
    while (IsKw("mod")) {
      const int line = Line();
      Next();
      left = Binary(Op::Mod, std::move(left), ParseIntDiv(), line);
    }
    return left;
  }

  ExprPtr ParseIntDiv() {
    ExprPtr left = ParseMul();
    while (IsPunct("\\")) {
      const int line = Line();
      Next();
      left = Binary(Op::IntDiv, std::move(left), ParseMul(), line);
    }
    return left;
  }

  ExprPtr ParseMul() {
    ExprPtr left = ParseUnary();
    while (IsPunct("*") || IsPunct("/")) {
      const Op op = IsPunct("*") ? Op::Mul : Op::Div;
      const int line = Line();
      Next();
      left = Binary(op, std::move(left), ParseUnary(), line);
    }
    return left;
  }

  // A sign binds tighter than * but looser than ^, so -2 ^ 2 is -(2 ^ 2), which gives -4. A plus
  // sign leaves no node behind.
  ExprPtr ParseUnary() {
    if (IsPunct("-") || IsPunct("+")) {
      Depth depth(*this);
      const bool neg = IsPunct("-");
      const int line = Line();
      Next();
      ExprPtr operand = ParseUnary();
      return neg ? Unary(Op::Neg, std::move(operand), line) : std::move(operand);
    }
    return ParsePow();
  }

  // Powers group to the left: 2 ^ 3 ^ 2 is 8 ^ 2, which gives 64.
  ExprPtr ParsePow() {
    ExprPtr left = ParsePostfix();
    while (IsPunct("^")) {
      const int line = Line();
      Next();
      left = Binary(Op::Pow, std::move(left), ParsePowOperand(), line);
    }
    return left;
  }

  // Allows a sign right after ^, as in 2 ^ -1. It covers the next operand only, so 2 ^ -3 ^ 2 is
  // (2 ^ -3) ^ 2.
  ExprPtr ParsePowOperand() {
    if (IsPunct("-") || IsPunct("+")) {
      Depth depth(*this);
      const bool neg = IsPunct("-");
      const int line = Line();
      Next();
      ExprPtr operand = ParsePowOperand();
      return neg ? Unary(Op::Neg, std::move(operand), line) : std::move(operand);
    }
    return ParsePostfix();
  }

  // Literals and values in parentheses return at once; a name goes on to the loop below, which
  // wraps it in calls and member accesses from the inside out: a.b(1) becomes a call whose left
  // side is the member b of a.
  ExprPtr ParsePostfix() {
    Depth depth(*this);
    const Token &t = Peek();
    const int line = t.line;
    auto e = std::make_unique<Expr>();
    e->line = line;
    switch (t.kind) {
    case Token::Number:
    case Token::String:
    case Token::DateLit:
      e->kind = Expr::Literal;
      e->value = t.value;
      Next();
      return e;
    case Token::Punct:
      if (t.text == u"(") {
        Next();
        e->kind = Expr::Paren;
        e->left = ParseExpr();
        ExpectPunct(")", 1006);
        SetHeight(*e);
        return e;
      }
      CompileError(1023, QStringLiteral("Expected expression"), line);
    case Token::Ident: break;
    default: CompileError(1023, QStringLiteral("Expected expression"), line);
    }
    if (t.Lower() == u"true" || t.Lower() == u"false") {
      e->kind = Expr::Literal;
      e->value = Variant::Bool(t.Lower() == u"true");
      Next();
      return e;
    }
    if (t.Lower() == u"empty" || t.Lower() == u"null" || t.Lower() == u"nothing") {
      e->kind = Expr::Literal;
      e->value = t.Lower() == u"empty" ? Variant() : t.Lower() == u"null" ? Variant::Null() : Variant::Nothing();
      Next();
      return e;
    }
    // Keeps words such as Then or To from being read as variables. Member names after a dot are
    // not tested, so obj.End is allowed.
    if (Reserved().contains(t.Lower()))
      CompileError(1023, QStringLiteral("Expected expression"), line);
    e->kind = Expr::Name;
    e->name = t.Lower();
    e->display = t.Display();
    Next();
    for (;;) {
      if (IsPunct("(")) {
        // Lives for one round of the loop, so a long chain like a(1)(2)(3) does not add up here;
        // its length is limited through SetHeight.
        Depth inner(*this);
        Next();
        auto call = std::make_unique<Expr>();
        // An array element and a function call are written alike, so both become a Call node and
        // the parser does not tell them apart.
        call->kind = Expr::Call;
        call->line = line;
        call->left = std::move(e);
        if (!IsPunct(")")) {
          for (;;) {
            // An omitted argument is kept as a Missing entry to hold its place: f(a,,b) has three
            // arguments and f(a,) has two, while f() has none.
            if (IsPunct(",") || IsPunct(")")) {
              auto missing = std::make_unique<Expr>();
              missing->kind = Expr::Missing;
              call->args.push_back(std::move(missing));
            } else {
              call->args.push_back(ParseExpr());
            }
            if (!IsPunct(","))
              break;
            Next();
          }
        }
        ExpectPunct(")", 1006);
        SetHeight(*call);
        e = std::move(call);
        continue;
      }
      if (IsPunct(".")) {
        Depth inner(*this);
        Next();
        // The reference is used up before the following Next and IsPunct, as those may lead to
        // reading more tokens.
        const Token &m = Peek();
        if (m.kind != Token::Ident)
          CompileError(1010, QStringLiteral("Expected identifier"), m.line);
        auto member = std::make_unique<Expr>();
        member->kind = Expr::Member;
        member->line = line;
        member->name = m.Lower();
        member->display = m.Display();
        member->left = std::move(e);
        SetHeight(*member);
        Next();
        e = std::move(member);
        continue;
      }
      return e;
    }
  }

  // Both are mutable because Peek is const for its callers yet reads further tokens on demand.
  mutable Lexer lexer_;
  mutable std::vector<Token> t_;
  size_t base_ = 0;
  size_t pos_ = 0;
  int depth_ = 0;
  int singleLine_ = 0;
  int forDepth_ = 0;
  int doDepth_ = 0;
  bool keepBodies_ = true;
  Program *program_ = nullptr;
  Procedure *inProcedure_ = nullptr;
};

} // namespace

// The text has to live only as long as this call: names and values are copied into the tree, and
// no view of the source gets into it. Syntax errors reach the caller as a thrown ScriptError, and
// no partial tree is returned.
std::unique_ptr<Program> Parse(const QString &text, ParseMode mode) {
  Parser parser(text, mode == ParseMode::Run);
  return parser.ParseProgram();
}

} // namespace vbs
