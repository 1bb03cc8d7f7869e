/*
 * Holds the parts of the script command that need no page: field names, value conversion, reading
 * script files and checking them. A file is read with a size limit, turned into text with uniform
 * line ends and kept with a key for its content. Validation goes through ScriptVerdicts, which
 * looks up an earlier answer by names and content key before it has the text parsed. The
 * conversions carry argument values from fields to the engine and results back.
 */
#include "scriptfileexecute.h"

#include "conversions.h"
#include "globalvaluekit.h"
#include "readpass.h"
#include "regularfile.h"
#include "scriptcontrol.h"

#include <QDateTime>
#include <QScopeGuard>

namespace scriptfileexecute {

// Rows count from 1, so the first is "txtParam1" with the type field "cboParam1Type". The page
// uses the same texts as object names for its controls.
QString ParamKey(int row) { return QStringLiteral("txtParam%1").arg(row); }
QString ParamTypeKey(int row) { return QStringLiteral("cboParam%1Type").arg(row); }

// The type must match one of the known names exactly. An unknown type, or a text that is no
// Boolean, gives an invalid value, which ToScriptValue passes on as an empty script value.
QVariant ConvertValue(const QString &text, const QString &type) {
  if (type == kText)
    return text;
  if (type == kNumeric)
    return conv::LeadingNumber(text);
  if (type == kBoolean) {
    if (const auto flag = conv::ToBoolean(text))
      return *flag;
    return {};
  }
  return {};
}

// Compares without regard to case but otherwise in full, so "VBScript" gives "vbscript". A name
// not in the table gives an empty text, which callers hand to the engine as it is.
QString GetScriptLanguage(const QString &listText) {
  static const std::pair<const char *, const char *> names[] = {
      {"VBSCRIPT", "vbscript"}, {"MICROSOFT JSCRIPT", "JScript"}, {"JAVASCRIPT", "javascript"}, {"XML", "XML"}};
  const QString upper = listText.toUpper();
  for (const auto &[list, engine] : names)
    if (upper == QLatin1String(list))
      return QString::fromLatin1(engine);
  return {};
}

// The slash is added whatever the folder ends in: "C:\lab" and "a.vbs" give "C:/lab/a.vbs", and a
// folder with a closing slash gives two in a row. The result also serves as part of the cache
// keys, so two spellings of one path are kept apart.
QString ScriptFileName(const QString &folder, const QString &name) {
  QString joined = folder + u'/' + name;
  joined.replace(u'\\', u'/');
  return joined;
}

QString ScriptFileTooLarge(qint64 bytes) {
  return QStringLiteral("the file is %1 bytes, more than the %2 bytes (%3 MB) a script file may hold")
      .arg(bytes)
      .arg(kMaxScriptFileBytes)
      .arg(kMaxScriptFileBytes / (1024 * 1024));
}

namespace {
// The text of `n` UTF-16 units (`unit(i)` the i-th, `lineFeeds` of them
// line feeds) with every line ended in CR LF, the last one too: a lone LF
// ends a line as CR LF does, and a final line break adds no empty line.
template <class Unit> QString EndLinesWithCrLf(qsizetype n, qsizetype lineFeeds, const Unit &unit) {
  // Each line feed may become two units, and a last line gets its break.
  QString out(n + lineFeeds + 2, Qt::Uninitialized);
  // Writing through a raw pointer has no bounds check, so the size above must cover the worst
  // case. For "a", LF, "b" it is 3 + 1 + 2 = 6 units, and the result with two CR LF pairs fills
  // exactly 6.
  char16_t *const begin = reinterpret_cast<char16_t *>(out.data());
  char16_t *end = begin;
  char16_t *lineStart = begin;
  // Takes back a CR already copied for this line, so that CR LF does not grow into CR CR LF. The
  // comparison with lineStart keeps the look back inside the current line, and inside the buffer
  // for the first one.
  const auto endLine = [&] {
    if (end > lineStart && end[-1] == u'\r')
      --end;
    *end++ = u'\r';
    *end++ = u'\n';
    lineStart = end;
  };
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t c = unit(i);
    if (c == u'\n')
      endLine();
    else
      *end++ = c;
  }
  // Closes a last line that had no break. An empty input comes out as a single CR LF, while a text
  // that ends in a line feed gets nothing more.
  if (end > lineStart || end == begin)
    endLine();
  out.truncate(end - begin);
  return out;
}
} // namespace

// Gives nothing when the file is too large or cannot be read, and writes the reason if the caller
// asked for one. An empty file is not a failure.
std::optional<QString> ReadScriptFile(const QString &fileName, QString *failure) {
  const auto fail = [&](const QString &reason) -> std::optional<QString> {
    if (failure)
      *failure = reason;
    return std::nullopt;
  };
  // No lab script comes near the limit: a larger file is not read at all,
  // so that the program never waits on reading and parsing it.
  const RegularFileRead read = ReadRegularFile(fileName, kMaxScriptFileBytes);
  // The reported size is raised to at least one byte over the limit, so the message never gives a
  // number that would have been allowed.
  if (read.Outcome == RegularFileRead::TooLarge)
    return fail(ScriptFileTooLarge(std::max<qint64>(read.Size, kMaxScriptFileBytes + 1)));
  if (read.Outcome != RegularFileRead::Read)
    return fail(QStringLiteral("the file cannot be read"));
  const QByteArray &bytes = read.Bytes;
  // Script files are text in the code page of the sequence files unless
  // they carry the UTF-8 mark.
  if (bytes.startsWith("\xEF\xBB\xBF")) {
    // The three bytes of the mark are skipped, or they would become a character at the start of
    // the script.
    const QString text = QString::fromUtf8(bytes.mid(3));
    return EndLinesWithCrLf(text.size(), text.count(u'\n'), [&](qsizetype i) { return text.at(i).unicode(); });
  }
  // Straight from the bytes: a script of megabytes is not turned into text
  // twice over.
  const char *data = bytes.constData();
  return EndLinesWithCrLf(bytes.size(), bytes.count('\n'),
                          [&](qsizetype i) { return conv::CodePageChar(uchar(data[i])).unicode(); });
}

QString TreeText(const QString &title, const QString &fileName, const QString &procedure) {
  return title + u' ' + fileName + u'\\' + procedure + QStringLiteral("()");
}

// The stored type decides the script type: 16-bit numbers become Integer and 32-bit ones Long.
// 64-bit whole numbers go over as Double, which is exact only up to 2^53. Types not listed are
// passed as text.
ScriptValue ToScriptValue(const QVariant &value) {
  if (!value.isValid() || value.isNull())
    return ScriptValue();
  switch (value.typeId()) {
  case QMetaType::Bool: return ScriptValue::Boolean(value.toBool());
  case QMetaType::Short: return ScriptValue::Integer(qint16(value.toInt()));
  case QMetaType::Int: return ScriptValue::Long(value.toInt());
  case QMetaType::Float:
  case QMetaType::Double:
  case QMetaType::LongLong: return ScriptValue::Double(value.toDouble());
  case QMetaType::QDateTime: return ScriptValue::Date(value.toDateTime());
  default: return ScriptValue::String(value.toString());
  }
}

// Empty and Null both become an invalid value, so the difference between them is lost in the
// field.
QVariant FromScriptValue(const ScriptValue &value) {
  switch (value.type()) {
  case ScriptValue::Type::Empty:
  case ScriptValue::Type::Null: return {};
  case ScriptValue::Type::Boolean: return value.AsBoolean();
  case ScriptValue::Type::Integer: return QVariant::fromValue<qint16>(qint16(value.AsInteger()));
  case ScriptValue::Type::Long: return QVariant::fromValue<qint32>(value.AsInteger());
  case ScriptValue::Type::Double: return value.AsDouble();
  case ScriptValue::Type::Date: return value.AsDateTime();
  default: return value.ToText();
  }
}

// Dates are written by the script value's own conversion, so a date reads the same here as a date
// result turned into text.
QString ValueText(const QVariant &value) {
  if (value.typeId() == QMetaType::QDateTime)
    return ScriptValue::Date(value.toDateTime()).ToText();
  return globalvalues::ValueText(value);
}

QString FailureText(const QString &fileName, const QString &procedure, const QString &reason) {
  return fileName + QStringLiteral(", procedure ") + procedure + QStringLiteral(": ") + reason;
}

// A line of 0 or less means the error has no position, and the description then stands alone.
QString ErrorReason(const ScriptControl &control) {
  const ScriptError &e = control.LastError();
  return e.line > 0 ? QStringLiteral("%1 (line %2)").arg(e.description).arg(e.line) : e.description;
}

std::optional<QString> CheckScript(ScriptControl &control, const QString &folder, const QString &name,
                                   const QString &languageText, const QString &procedure) {
  const QString fileName = ScriptFileName(folder, name);
  QString unread;
  const auto code = ReadScriptFile(fileName, &unread);
  if (!code)
    return FailureText(fileName, procedure, unread);
  return CheckScriptText(control, fileName, *code, languageText, procedure);
}

// Gives nothing when the script passes and the failure text otherwise. The first procedure whose
// name matches, without regard to case, decides the result.
std::optional<QString> CheckScriptText(ScriptControl &control, const QString &fileName, const QString &code,
                                       const QString &languageText, const QString &procedure) {
  const auto fail = [&](const QString &reason) { return FailureText(fileName, procedure, reason); };
  // The control's language is the commands'; the check leaves it as it was.
  const QString language = control.Language();
  // Set before the language changes, so each return below restores it, also when the new language
  // is refused. The failure text is already built by then, so it still describes the error of this
  // check.
  const auto restore = qScopeGuard([&] { control.SetLanguage(language); });
  if (!control.SetLanguage(GetScriptLanguage(languageText)))
    return fail(ErrorReason(control));
  // Read, not run: a script's statements run in a run only.
  QList<ScriptProcedure> defined;
  if (!control.Parse(code, defined))
    return fail(QStringLiteral("the script does not compile: ") + ErrorReason(control));
  for (const ScriptProcedure &p : defined)
    if (p.Name.compare(procedure, Qt::CaseInsensitive) == 0) {
      if (p.NumArgs > kMaxArguments)
        return fail(QStringLiteral("the procedure takes %1 arguments, at most %2 can be passed")
                        .arg(p.NumArgs)
                        .arg(kMaxArguments));
      return std::nullopt;
    }
  return fail(QStringLiteral("the file has no such procedure"));
}

// Uses a control of its own, with the given time limit and no user interface, so the check leaves
// any shared engine untouched.
std::optional<QString> CheckScript(const QString &folder, const QString &name, const QString &languageText,
                                   const QString &procedure, int timeoutSeconds) {
  ScriptControl control;
  control.SetTimeout(timeoutSeconds);
  control.SetAllowUI(false);
  return CheckScript(control, folder, name, languageText, procedure);
}

// The prefix keeps these entries apart from others kept under the same file name. A failed read
// gives a result too, with the reason in Failure and no content key.
std::shared_ptr<const ScriptFileText> ReadScriptFileText(const QString &fileName) {
  return readpass::Kept<ScriptFileText>("script file text\n" + fileName.toUtf8(), [&] {
    ScriptFileText read;
    read.Code = ReadScriptFile(fileName, &read.Failure);
    if (read.Code)
      read.Key = ScriptTextKey(*read.Code);
    return read;
  });
}

// The key contains the content of the file as well as the names, so an edited script is checked
// anew. A file that cannot be read is reported directly and not entered in the table.
std::optional<QString> ScriptVerdicts::Verdict(const QString &folder, const QString &name, const QString &languageText,
                                               const QString &procedure) {
  const QString fileName = ScriptFileName(folder, name);
  const auto read = ReadScriptFileText(fileName);
  if (!read->Code)
    return FailureText(fileName, procedure, read->Failure);
  // Each name with its length, so that no two sets of names read alike.
  QByteArray key;
  // The language "XML" adds "3:XML" and a line feed. The length counts UTF-16 units, not the UTF-8
  // bytes that follow it.
  for (const QString &part : {fileName, languageText, procedure})
    key += QByteArray::number(part.size()) + ':' + part.toUtf8() + '\n';
  key += read->Key;
  if (const auto kept = kept_.constFind(key); kept != kept_.constEnd())
    return *kept;
  // A full table is emptied as a whole, which bounds its size at the cost of checking those
  // scripts again.
  if (kept_.size() >= kKept)
    kept_.clear();
  return *kept_.insert(key, check_(fileName, *read->Code, languageText, procedure));
}

} // namespace scriptfileexecute
