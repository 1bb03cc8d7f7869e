/*
 * Runs JavaScript procedures in a QJSEngine and translates values between that engine and
 * ScriptValue. AddCode evaluates a text and then scans the same text for its top-level functions;
 * Run finds a function on the engine's global object and calls it through a helper that separates
 * results from exceptions. Objects reach a script as a JavaScript Proxy around a JsObjectBridge,
 * and are unwrapped again when the script hands them back. Reset drops the engine and the
 * procedure list together. ParseJavaScript uses a separate engine to check a text, and a static
 * registration offers both the backend and the parser.
 */
#include "javascriptbackend.h"

#include "scriptlimits.h"

#include <QHash>
#include <QJSEngine>
#include <QJSValue>
#include <QJSValueIterator>
#include <QObject>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

namespace {

// The default number in ErrorOf for a SyntaxError that brings no nonzero number of its own.
constexpr int kSyntaxError = 1002;
constexpr int kThrown = 5022; // an exception the script threw and did not catch

// ---- finding the top-level function declarations ---------------------------

bool IsIdentStart(QChar c) { return c.isLetter() || c == QLatin1Char('_') || c == QLatin1Char('$'); }
bool IsIdentPart(QChar c) { return IsIdentStart(c) || c.isDigit(); }

// Reads just enough of the language to keep count of brackets: strings, templates, comments and
// regular expressions are passed whole, so a brace or the word "function" inside them misleads
// nobody. The position is not rewound at the end, so one Scanner serves one call of Functions().
class Scanner {
public:
  // Keeps a reference, so the text must outlive the scanner.
  explicit Scanner(const QString &s) : s_(s) {}

  // Lists the declarations in source order, repeated names included: "function a(x) {} function
  // a() {}" gives two entries, which AddCode later folds into the last one.
  QList<ScriptProcedure> Functions() {
    QList<ScriptProcedure> out;
    int depth = 0;
    // Whether the last token lets a statement start here.
    bool statementStart = true;
    QString word;
    QChar punct;
    for (Tok t; (t = Next(&word, &punct)) != Tok::End;) {
      switch (t) {
      case Tok::Word:
        // Both conditions are needed: in "var f = function g() {}" the word follows "=", where no
        // statement starts, and a function inside a block stands at depth 1. Neither is listed.
        if (depth == 0 && statementStart && (word == QLatin1String("function") || word == QLatin1String("async"))) {
          // "async" may also be a plain name, as in "async = 1"; then it is treated like any other
          // word.
          if (word == QLatin1String("async") && !FunctionFollows()) {
            statementStart = false;
            break;
          }
          // Declaration() consumes the parameters and the body, so depth is still 0 afterwards and
          // functions nested in the body are never seen here.
          if (auto p = Declaration())
            out.append(*p);
          statementStart = true; // after the body's closing brace
          // Passing the closing brace marked it as a value; a declaration is none, so a slash
          // after it begins a regular expression, not a division.
          lastWasValue_ = false;
          break;
        }
        statementStart = word == QLatin1String("else") || word == QLatin1String("do");
        break;
      case Tok::Value: statementStart = false; break;
      case Tok::Open:
        ++depth;
        statementStart = punct == QLatin1Char('{');
        break;
      case Tok::Close:
        // Held at 0, so that a stray closing bracket does not hide every later declaration behind
        // a negative depth.
        depth = std::max(0, depth - 1);
        statementStart = punct == QLatin1Char('}');
        break;
      default: statementStart = punct == QLatin1Char(';'); break;
      }
    }
    return out;
  }

private:
  enum class Tok { End, Word, Value, Open, Close, Other };

  // Moves past the next token: a word (identifier or keyword), a value
  // (number, string, template or regular expression), a bracket, or other
  // punctuation.
  Tok Next(QString *word, QChar *punct) {
    SkipSpaceAndComments();
    if (i_ >= s_.size())
      return Tok::End;
    const QChar c = s_[i_];
    if (IsIdentStart(c)) {
      *word = Identifier();
      // After these words an expression begins, so in "return /a/" the slash opens a regular
      // expression, while after another word, as in "a / b", it divides.
      static const QStringList beforeExpression = {"return", "typeof", "instanceof", "in", "of",   "new",  "delete",
                                                   "void",   "throw",  "case",       "do", "else", "yield"};
      lastWasValue_ = !beforeExpression.contains(*word);
      return Tok::Word;
    }
    if (c.isDigit()) {
      // Takes letters and dots too, so "0x1F" and "1.5" are one token. "1e-3" comes out as "1e",
      // "-" and "3", which does no harm, since only brackets, commas and value endings matter to
      // the callers.
      while (i_ < s_.size() && (IsIdentPart(s_[i_]) || s_[i_] == QLatin1Char('.')))
        ++i_;
    } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
      SkipString(c);
    } else if (c == QLatin1Char('`')) {
      SkipTemplate();
    } else if (c == QLatin1Char('/') && !lastWasValue_) {
      // Comments were skipped above, so a slash here is either a division or a regular expression,
      // and lastWasValue_ decides which.
      SkipRegex();
    } else {
      ++i_;
      *punct = c;
      const bool open = c == QLatin1Char('{') || c == QLatin1Char('(') || c == QLatin1Char('[');
      const bool close = c == QLatin1Char('}') || c == QLatin1Char(')') || c == QLatin1Char(']');
      // A closing bracket ends a value, as in "(a + b) / 2"; after an opening bracket or an
      // operator, a slash starts a regular expression.
      lastWasValue_ = close;
      return open ? Tok::Open : close ? Tok::Close : Tok::Other;
    }
    lastWasValue_ = true;
    return Tok::Value;
  }

  // After "async": whether "function" follows (consumed when it does).
  bool FunctionFollows() {
    const int save = i_;
    SkipSpaceAndComments();
    if (i_ < s_.size() && IsIdentStart(s_[i_]) && Identifier() == QLatin1String("function"))
      return true;
    // Identifier() may already have consumed another word, which the main loop still has to see.
    i_ = save;
    return false;
  }

  QString Identifier() {
    const int start = i_;
    while (i_ < s_.size() && IsIdentPart(s_[i_]))
      ++i_;
    return s_.mid(start, i_ - start);
  }

  void SkipSpaceAndComments() {
    while (i_ < s_.size()) {
      const QChar c = s_[i_];
      if (c.isSpace()) {
        ++i_;
      } else if (c == QLatin1Char('/') && i_ + 1 < s_.size() && s_[i_ + 1] == QLatin1Char('/')) {
        while (i_ < s_.size() && s_[i_] != QLatin1Char('\n') && s_[i_] != QLatin1Char('\r'))
          ++i_;
      } else if (c == QLatin1Char('/') && i_ + 1 < s_.size() && s_[i_ + 1] == QLatin1Char('*')) {
        const int end = s_.indexOf(QLatin1String("*/"), i_ + 2);
        i_ = end < 0 ? s_.size() : end + 2;
      } else {
        break;
      }
    }
  }

  // An escaped quote does not end the string, as in 'it\'s'. With an unclosed string or a final
  // backslash the position ends up beyond the text, which is why the bounds tests here compare
  // with < and >= and not for equality.
  void SkipString(QChar quote) {
    ++i_;
    while (i_ < s_.size() && s_[i_] != quote) {
      if (s_[i_] == QLatin1Char('\\'))
        ++i_;
      ++i_;
    }
    ++i_;
  }

  void SkipTemplate() {
    ++i_;
    while (i_ < s_.size() && s_[i_] != QLatin1Char('`')) {
      if (s_[i_] == QLatin1Char('\\')) {
        i_ += 2;
      } else if (s_[i_] == QLatin1Char('$') && i_ + 1 < s_.size() && s_[i_ + 1] == QLatin1Char('{')) {
        i_ += 2;
        // The expression in "${...}" is read as tokens, so a "}" in a string inside it does not
        // close it, and a nested template comes back to SkipTemplate through Next.
        SkipBracketed(1);
      } else {
        ++i_;
      }
    }
    ++i_;
  }

  // A slash within a character class does not end the expression, as in /[/]/g. An unescaped line
  // break does, which limits how much text is lost when a slash was taken for the start of an
  // expression wrongly. The flags are consumed last.
  void SkipRegex() {
    ++i_;
    bool inClass = false;
    while (i_ < s_.size()) {
      const QChar c = s_[i_];
      if (c == QLatin1Char('\\')) {
        i_ += 2;
        continue;
      }
      ++i_;
      if (c == QLatin1Char('['))
        inClass = true;
      else if (c == QLatin1Char(']'))
        inClass = false;
      else if ((c == QLatin1Char('/') && !inClass) || c == QLatin1Char('\n'))
        break;
    }
    while (i_ < s_.size() && IsIdentPart(s_[i_]))
      ++i_;
  }

  // Skips to the bracket that closes `depth` brackets already passed.
  void SkipBracketed(int depth) {
    QString word;
    QChar punct;
    // The kinds of bracket are not told apart, which is enough when they are balanced; the end of
    // the text stops the loop when they are not.
    for (Tok t; depth > 0 && (t = Next(&word, &punct)) != Tok::End;) {
      if (t == Tok::Open)
        ++depth;
      else if (t == Tok::Close)
        --depth;
    }
  }

  // After the keyword "function": name, parameters and body.
  std::optional<ScriptProcedure> Declaration() {
    // Gives nothing for a function without a name or without a parameter list; the caller then
    // goes on from the place reached.
    SkipSpaceAndComments();
    bool generator = false;
    if (i_ < s_.size() && s_[i_] == QLatin1Char('*')) {
      generator = true;
      ++i_;
      SkipSpaceAndComments();
    }
    if (i_ >= s_.size() || !IsIdentStart(s_[i_]))
      return std::nullopt;
    ScriptProcedure p;
    p.Name = Identifier();
    SkipSpaceAndComments();
    if (i_ >= s_.size() || s_[i_] != QLatin1Char('('))
      return std::nullopt;
    ++i_;
    // Parameters: the pieces between commas at the list's own level.
    lastWasValue_ = false;
    // For "(a, b = [1, 2], c)" the comma in the brackets is at depth 2 and does not count, so
    // NumArgs grows by 3. An empty list adds nothing, and the trailing comma of "(a,)" adds
    // nothing either, since no text follows it.
    int depth = 1;
    bool pieceHasText = false;
    QString word;
    QChar punct;
    for (Tok t; depth > 0 && (t = Next(&word, &punct)) != Tok::End;) {
      if (t == Tok::Open) {
        ++depth;
      } else if (t == Tok::Close) {
        if (--depth == 0) {
          p.NumArgs += pieceHasText ? 1 : 0;
          break;
        }
      } else if (t == Tok::Other && punct == QLatin1Char(',') && depth == 1) {
        p.NumArgs += pieceHasText ? 1 : 0;
        pieceHasText = false;
        continue;
      }
      pieceHasText = true;
    }
    // The body.
    SkipSpaceAndComments();
    if (i_ < s_.size() && s_[i_] == QLatin1Char('{')) {
      ++i_;
      lastWasValue_ = false;
      SkipBracketed(1);
    }
    // Generators are left out only now, after their body has been passed, so that functions inside
    // it are not mistaken for top-level ones.
    if (generator)
      return std::nullopt;
    return p;
  }

  const QString &s_;
  int i_ = 0;
  bool lastWasValue_ = false; // tells a regular expression from a division
};

} // namespace

// Works on the text alone and runs nothing of it.
QList<ScriptProcedure> JavaScriptTopLevelFunctions(const QString &code) { return Scanner(code).Functions(); }

// ---- objects handed to scripts ---------------------------------------------

// Carries one ScriptObject into the engine; scripts reach it through a proxy
// that turns every member into a method call (obj.Member(args)) and every
// assignment into a property put.
class JsObjectBridge final : public QObject {
  Q_OBJECT
public:
  using In = std::function<bool(const QJSValue &, ScriptValue &, ScriptError &)>;
  // The two callbacks are the FromJs and ToJs of the Engine, which is defined further down. They
  // and the raw engine pointer stay usable because the engine owns the bridge; the shared pointer
  // keeps the ScriptObject alive as long as the bridge exists.
  JsObjectBridge(std::shared_ptr<ScriptObject> object, QJSEngine *engine, In in,
                 std::function<QJSValue(const ScriptValue &)> out)
      : object_(std::move(object)), engine_(engine), in_(std::move(in)), out_(std::move(out)) {}
  // Lets FromJs return the very object that was handed in, not a wrapper of a wrapper.
  std::shared_ptr<ScriptObject> object() const { return object_; }

  Q_INVOKABLE QString typeName() const { return object_->TypeName(); }
  Q_INVOKABLE bool isProperty(const QString &member) const { return object_->IsProperty(member); }
  // The proxy passes `call` as 0 for a method call, 1 for reading a property and 2 for assigning
  // one, so these numbers must match ScriptObject::Call. An argument that cannot be converted
  // stops everything before the object is invoked. Failures become JavaScript exceptions, which
  // the script may catch; the returned value then does not matter.
  Q_INVOKABLE QJSValue invoke(const QString &member, int call, const QJSValue &args) {
    QList<ScriptValue> list;
    ScriptError error;
    const int n = args.property(QStringLiteral("length")).toInt();
    for (int i = 0; i < n; ++i) {
      ScriptValue value;
      if (!in_(args.property(quint32(i)), value, error)) {
        engine_->throwError(error.description);
        return QJSValue();
      }
      list.append(value);
    }
    ScriptValue result;
    if (!object_->Invoke(member, ScriptObject::Call(call), list, result, error)) {
      engine_->throwError(error.description);
      return QJSValue();
    }
    return out_(result);
  }

private:
  std::shared_ptr<ScriptObject> object_;
  QJSEngine *engine_;
  In in_;
  std::function<QJSValue(const ScriptValue &)> out_;
};

// The host's services as the scripts see them.
class JsHostBridge final : public QObject {
  Q_OBJECT
public:
  JsHostBridge(ScriptHost &host, QJSEngine *engine, std::function<QJSValue(const ScriptValue &)> out)
      : host_(host), engine_(engine), out_(std::move(out)) {}
  // Stands behind ActiveXObject in the scripts. A null object is the sign of failure, and its
  // error text is thrown into the script.
  Q_INVOKABLE QJSValue create(const QString &progId) {
    ScriptError error;
    auto object = host_.CreateObject(progId, error);
    if (!object) {
      engine_->throwError(error.description);
      return QJSValue();
    }
    return out_(ScriptValue::Object(std::move(object)));
  }

private:
  ScriptHost &host_;
  QJSEngine *engine_;
  std::function<QJSValue(const ScriptValue &)> out_;
};

// One JavaScript world: the engine, the host bridge and the two helper functions. Bridges hold
// callbacks that point to this object, so it must stay where it was constructed.
class JavaScriptBackend::Engine {
public:
  explicit Engine(ScriptHost &host) : host_(host, &engine_, [this](const ScriptValue &v) { return ToJs(v); }) {
    engine_.installExtensions(QJSEngine::ConsoleExtension);
    // The bridge is a member of this class, so the garbage collector must not delete it; this has
    // to be settled before newQObject sees an object without a parent.
    QJSEngine::setObjectOwnership(&host_, QJSEngine::CppOwnership);
    engine_.globalObject().setProperty(QStringLiteral("__orbelleHost"), engine_.newQObject(&host_));
    // A constructor that returns an object yields that object, so ActiveXObject works with and
    // without "new". In the proxy, a name for which isProperty holds is read at once; for any
    // other, as in obj.Save("a"), the script gets a function that invokes the member when called.
    // Symbols give undefined. "__orbelleBridge" is tested first because FromJs uses it to
    // recognise a proxy. __orbelleCall wraps the outcome, so that a thrown string or number cannot
    // be confused with a returned one.
    engine_.evaluate(
        QStringLiteral("function ActiveXObject(name) { return __orbelleHost.create(String(name)); }\n"
                       "function __orbelleWrap(b) {\n"
                       "  return new Proxy({}, {\n"
                       "    get: function (t, p) {\n"
                       "      if (p === '__orbelleBridge') return b;\n"
                       "      if (typeof p !== 'string') return undefined;\n"
                       "      if (p === 'toString' || p === 'valueOf') return function () { return b.typeName(); };\n"
                       "      if (b.isProperty(p)) return b.invoke(p, 1, []);\n"
                       "      return function () { return b.invoke(p, 0, Array.prototype.slice.call(arguments)); };\n"
                       "    },\n"
                       "    set: function (t, p, v) { b.invoke(String(p), 2, [v]); return true; }\n"
                       "  });\n"
                       "}\n"
                       "function __orbelleCall(f, args) {\n"
                       "  try { return { ok: true, value: f.apply(null, args) }; }\n"
                       "  catch (e) { return { ok: false, error: e }; }\n"
                       "}\n"));
    // Held as values, so that a script which reassigns these global names does not change what the
    // C++ side calls.
    wrap_ = engine_.globalObject().property(QStringLiteral("__orbelleWrap"));
    call_ = engine_.globalObject().property(QStringLiteral("__orbelleCall"));
  }

  QJSEngine &js() { return engine_; }
  QJSValue call() const { return call_; }

  // A value of the engine in the control's terms; false with error for a
  // value beyond the limits (a huge or self-containing array, a huge text).
  bool FromJs(const QJSValue &v, ScriptValue &out, ScriptError &error, int depth = 0) {
    const auto tooLarge = [&](const QString &what) {
      error = ScriptError{scriptlimits::OutOfMemory, QStringLiteral("Out of memory: %1").arg(what), 0};
      return false;
    };
    // Both give a default ScriptValue, so the difference between undefined and null is lost on
    // this way.
    if (v.isUndefined() || v.isNull()) {
      out = ScriptValue();
    } else if (v.isBool()) {
      out = ScriptValue::Boolean(v.toBool());
    } else if (v.isNumber()) {
      const double d = v.toNumber();
      // Whole numbers within 32 bits become Long: 3 does, while 3.5 and 2147483648 stay Double.
      // Negative zero stays Double as well, because an integer would lose its sign; NaN fails the
      // first test and infinity the range.
      if (d == std::trunc(d) && d >= -2147483648.0 && d <= 2147483647.0 && !(d == 0 && std::signbit(d)))
        out = ScriptValue::Long(qint32(d));
      else
        out = ScriptValue::Double(d);
    } else if (v.isString()) {
      QString text = v.toString();
      if (text.size() > scriptlimits::kMaxTextLength)
        return tooLarge(QStringLiteral("a text of %1 characters").arg(text.size()));
      out = ScriptValue::String(text);
    } else if (v.isDate()) {
      out = ScriptValue::Date(v.toDateTime());
    } else if (v.isArray()) {
      // The outermost array has depth 0, so kMaxDepth levels pass and the next is refused. This is
      // what ends the recursion for an array that contains itself.
      if (depth >= scriptlimits::kMaxDepth)
        return tooLarge(QStringLiteral("arrays nested more than %1 deep").arg(scriptlimits::kMaxDepth));
      const double length = v.property(QStringLiteral("length")).toNumber();
      // Compared as a double and before anything is reserved, since a JavaScript array may report
      // a length up to 4294967295, more than an int holds. The negated form refuses NaN too.
      if (!(length <= double(scriptlimits::kMaxArrayItems)))
        return tooLarge(QStringLiteral("an array of %1 items").arg(length, 0, 'g', 15));
      const int n = int(length);
      auto array = std::make_shared<ScriptArray>();
      array->items.reserve(n);
      for (int i = 0; i < n; ++i) {
        ScriptValue item;
        if (!FromJs(v.property(quint32(i)), item, error, depth + 1))
          return false;
        array->items.append(std::move(item));
      }
      // One dimension, given by its last index: 2 for three items, -1 for an empty array.
      array->upperBounds = {n - 1};
      out = ScriptValue::Array(array);
    } else {
      // On a proxy this read yields the bridge; on an ordinary object it normally yields
      // undefined, the cast gives null and the object is handed over as its text, "[object
      // Object]" for {}.
      const QJSValue bridge = v.isObject() ? v.property(QStringLiteral("__orbelleBridge")) : QJSValue();
      if (auto *b = qobject_cast<JsObjectBridge *>(bridge.toQObject())) {
        out = ScriptValue::Object(b->object());
      } else {
        QString text = v.toString();
        if (text.size() > scriptlimits::kMaxTextLength)
          return tooLarge(QStringLiteral("a text of %1 characters").arg(text.size()));
        out = ScriptValue::String(text);
      }
    }
    return true;
  }

  QJSValue ToJs(const ScriptValue &v) {
    switch (v.type()) {
    case ScriptValue::Type::Empty: return QJSValue(QJSValue::UndefinedValue);
    case ScriptValue::Type::Null: return QJSValue(QJSValue::NullValue);
    case ScriptValue::Type::Boolean: return QJSValue(v.AsBoolean());
    case ScriptValue::Type::Integer:
    case ScriptValue::Type::Long: return QJSValue(v.AsInteger());
    case ScriptValue::Type::Double: return QJSValue(v.AsDouble());
    case ScriptValue::Type::Date: return engine_.toScriptValue(v.AsDateTime());
    case ScriptValue::Type::String: return QJSValue(v.AsString());
    case ScriptValue::Type::Array: {
      const auto a = v.AsArray();
      // The script gets a copy as one flat list, so its changes do not reach the control's array;
      // upperBounds is not consulted.
      QJSValue out = engine_.newArray(uint(a->items.size()));
      for (int i = 0; i < a->items.size(); ++i)
        out.setProperty(quint32(i), ToJs(a->items[i]));
      return out;
    }
    case ScriptValue::Type::Object: {
      // Each crossing makes a new bridge and proxy, so the same object handed over twice does not
      // compare equal with === in the script.
      auto *bridge = new JsObjectBridge(
          v.AsObject(), &engine_,
          [this](const QJSValue &x, ScriptValue &out, ScriptError &error) { return FromJs(x, out, error); },
          [this](const ScriptValue &x) { return ToJs(x); });
      return wrap_.call({engine_.newQObject(bridge)}); // the engine owns the bridge
    }
    }
    return QJSValue();
  }

private:
  // Must stay the first member: host_ is given its address on construction, and the QJSValues
  // below have to be destroyed before the engine is.
  QJSEngine engine_;
  JsHostBridge host_;
  QJSValue wrap_;
  QJSValue call_;
};

namespace {
// Takes what a script threw apart. For {number: 5, message: "m"} the number is 5; a missing or
// zero number falls back to the kind of error. A thrown string becomes the description, with the
// default number and no line taken from it.
ScriptError ErrorOf(const QJSValue &e, int defaultNumber) {
  ScriptError error;
  if (e.isError() || (e.isObject() && e.hasProperty(QStringLiteral("message")))) {
    error.description = e.property(QStringLiteral("message")).toString();
    error.line = e.property(QStringLiteral("lineNumber")).toInt();
    const QJSValue number = e.property(QStringLiteral("number"));
    error.number = number.isNumber() && number.toInt() != 0 ? number.toInt()
                   : e.errorType() == QJSValue::SyntaxError ? kSyntaxError
                                                            : defaultNumber;
  } else {
    error.description = e.toString();
    error.number = defaultNumber;
  }
  // An Error created without a message still gets some text this way, namely "Error".
  if (error.description.isEmpty())
    error.description = e.toString();
  return error;
}
} // namespace

JavaScriptBackend::JavaScriptBackend(ScriptHost &host) : host_(host), engine_(std::make_unique<Engine>(host)) {}
// Defaulted here because unique_ptr can destroy an Engine only where that class is complete.
JavaScriptBackend::~JavaScriptBackend() = default;

bool JavaScriptBackend::AddCode(const QString &code, QList<ScriptProcedure> &defined, ScriptError &error) {
  defined.clear();
  QStringList trace;
  // Top-level statements run now, not at the first Run. The trace is needed besides the result:
  // after throw "x" the result is a plain string, and only the filled trace shows that it was
  // thrown. Line numbers count from 1 in this text.
  const QJSValue result = engine_->js().evaluate(code, QString(), 1, &trace);
  if (result.isError() || !trace.isEmpty()) {
    error = ErrorOf(result, kThrown);
    return false;
  }
  defined = JavaScriptTopLevelFunctions(code);
  // A large script defines thousands: each is found by name, not by walking the list.
  QHash<QString, qsizetype> at;
  // Maps each name to its index in procedures_, which stays valid because entries are only
  // replaced or appended below.
  at.reserve(procedures_.size() + defined.size());
  for (qsizetype i = 0; i < procedures_.size(); ++i)
    at.insert(procedures_.at(i).Name, i);
  for (const ScriptProcedure &p : defined) {
    if (const auto it = at.constFind(p.Name); it != at.constEnd()) {
      // A redefinition keeps its place: [a, b] followed by a text with a(x) and c gives [a(x), b,
      // c]. If a text declares a name twice, the later declaration wins, as it does in the engine.
      procedures_[*it] = p;
    } else {
      // The size before the append is the index the new entry gets.
      at.insert(p.Name, procedures_.size());
      procedures_.append(p);
    }
  }
  return true;
}

QList<ScriptProcedure> JavaScriptBackend::Procedures() const { return procedures_; }

bool JavaScriptBackend::Run(const QString &name, const QList<ScriptValue> &args, ScriptValue &result,
                            ScriptError &error) {
  QJSEngine &js = engine_->js();
  // Asks the engine and not procedures_, so a function assigned to a global variable can be run
  // although Procedures() does not list it.
  const QJSValue fn = js.globalObject().property(name);
  if (!fn.isCallable()) {
    error = ScriptError{35, QStringLiteral("The procedure %1 is not defined").arg(name), 0};
    return false;
  }
  QJSValue list = js.newArray(uint(args.size()));
  for (int i = 0; i < args.size(); ++i)
    list.setProperty(quint32(i), engine_->ToJs(args[i]));
  const QJSValue outcome = engine_->call().call({fn, list});
  // An error as the outcome itself means that the helper did not get to return its object.
  // Otherwise "ok" decides, so a procedure that returns an Error object as its value has not
  // failed.
  if (outcome.isError() || !outcome.property(QStringLiteral("ok")).toBool()) {
    error = ErrorOf(outcome.isError() ? outcome : outcome.property(QStringLiteral("error")), kThrown);
    return false;
  }
  // The call may still fail here, when the returned value exceeds the limits.
  return engine_->FromJs(outcome.property(QStringLiteral("value")), result, error);
}

void JavaScriptBackend::Reset() {
  // The new engine is built before the old one is destroyed. References obtained from js() earlier
  // are invalid afterwards.
  engine_ = std::make_unique<Engine>(host_);
  procedures_.clear();
}

// The flag stays set once the running script has been stopped, and later evaluations are aborted
// too until ClearInterrupt() is called.
void JavaScriptBackend::Interrupt() { engine_->js().setInterrupted(true); }
void JavaScriptBackend::ClearInterrupt() { engine_->js().setInterrupted(false); }

namespace {

// The number of line breaks of a text as the engine counts them.
int LineBreaks(const QString &code) {
  int breaks = 0;
  for (qsizetype i = 0; i < code.size(); ++i) {
    const QChar c = code.at(i);
    // Keeps a CR LF pair at one break: "a\r\nb\rc" has two breaks in all.
    if (c == u'\r' && i + 1 < code.size() && code.at(i + 1) == u'\n')
      continue; // counted at its line feed
    if (c == u'\n' || c == u'\r' || c == QChar(0x2028) || c == QChar(0x2029))
      ++breaks;
  }
  return breaks;
}

// The line of the last text that is not blank (1 for a blank text).
int LastTextLine(const QString &code) {
  const qsizetype end = [&] {
    qsizetype i = code.size();
    while (i > 0 && code.at(i - 1).isSpace())
      --i;
    return i;
  }();
  // For "a\nb\n\n" the trailing breaks are cut off, one remains, and the result is 2.
  return LineBreaks(code.left(end)) + 1;
}

} // namespace

// Checks in two steps: the probe finds an error that has a place within the text, and the
// compilation finds what was left open at its end. `procedures` is filled only when both pass.
bool ParseJavaScript(const QString &code, QList<ScriptProcedure> &procedures, ScriptError &error) {
  procedures.clear();
  // An engine of its own, without the host's objects.
  QJSEngine js;
  // The engine reads a whole text before it runs any of it, and runs nothing
  // of a text it cannot read. A line holding "#" alone ends no comment,
  // string or template and continues no statement, so the text followed by
  // it never reads: the engine names the first line where it goes wrong,
  // which is that last line when the text itself reads right up to its end.
  const QJSValue probe = js.evaluate(code + QStringLiteral("\n#"), QString(), 1);
  const int lastCodeLine = LineBreaks(code) + 1;
  const int line = probe.property(QStringLiteral("lineNumber")).toInt();
  if (!probe.isError() || (line >= 1 && line <= lastCodeLine)) {
    error = ErrorOf(probe, kSyntaxError);
    // Without an error value there is no message to pass on, so a general one replaces what
    // ErrorOf made of the result.
    if (!probe.isError())
      error.description = QStringLiteral("Syntax error");
    return false;
  }
  // Read up to its end, the text may still leave a bracket, comment or
  // string open, or start with an interpreter line ("#!..."), which the
  // module would take and run: the Function constructor compiles the text
  // as a whole, as a function's body, and runs nothing of it.
  js.globalObject().setProperty(QStringLiteral("__orbelleSource"), code + u'\n');
  // The source is passed through a global variable, so it needs no quoting inside the evaluated
  // expression.
  const QJSValue compiled = js.evaluate(QStringLiteral("new Function(__orbelleSource)"));
  if (compiled.isError()) {
    const int where = code.startsWith(QLatin1String("#!")) ? 1 : LastTextLine(code);
    error = ScriptError{kSyntaxError, QStringLiteral("Syntax error"), where};
    return false;
  }
  procedures = JavaScriptTopLevelFunctions(code);
  return true;
}

// Constructed during static initialisation, so the backend and its parser are registered without a
// call from this code.
static const ScriptBackendRegistration kJavaScript{
    QStringLiteral("javascript"),
    {QStringLiteral("JScript"), QStringLiteral("javascript")},
    [](ScriptHost &host) { return std::make_unique<JavaScriptBackend>(host); },
    ParseJavaScript};

#include "javascriptbackend.moc"
