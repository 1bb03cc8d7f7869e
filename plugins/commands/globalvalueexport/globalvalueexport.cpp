/*
 * Expands an export template into plain text and delivers it to a file, to a global value's
 * current value, or to both; it also builds the command's record and tree text. Execute settles
 * the run's pass first, then calls ExpandTemplate once, so both destinations receive the same
 * characters. ExportPath and WriteExport handle the file side, and a failed write travels back as
 * a reason that Execute returns after raising the query-fail state. The run's state is held in the
 * command list and read through runstate.
 */
#include "globalvalueexport.h"

#include "atomicsave.h"
#include "cmdfields.h"
#include "fields.h"
#include "globalvaluekit.h"
#include "runstate.h"

#include <utility>

namespace globalvalueexport {

namespace {

bool IsTrue(const Fields &record, const QString &key) { return runstate::FieldIsTrue(&record, key); }
QString Text(const Fields &record, const QString &key) { return record.Value(key).toString(); }

// A long time format without its time-zone name ("h:mm:ss AP t" gives
// "h:mm:ss AP"): the zone would name the machine's zone setting, not the
// instrument's time.
QString WithoutZone(const QString &format) {
  QString kept;
  // A t inside single quotes is literal text and stays. The quote marks are copied too, since the
  // result is used as a format again.
  bool quoted = false;
  for (const QChar c : format) {
    if (c == u'\'')
      quoted = !quoted;
    if (!quoted && c == u't')
      continue;
    kept += c;
  }
  return kept.simplified();
}

// The text of a global value's current value as an export writes it, or
// nothing when the value cannot be had.
std::optional<QString> ValueText(const CmdFields &list, const QString &key, const QLocale &locale) {
  const auto record = list.Item(key);
  const auto field = record ? record->Item(runstate::key::CurrentValue) : nullptr;
  if (!field)
    return std::nullopt;
  QString text = globalvalues::ValueText(field->Value);
  // Limited to numeric values, so a text value such as "v1.2" keeps its dot while 1.5 becomes
  // "1,5" under a locale with a decimal comma.
  if (globalvalues::TypeClass(field->Value) == globalvalues::kNumeric)
    text.replace(u'.', locale.decimalPoint());
  return text;
}

} // namespace

void AddRecordFields(Fields &record, const NewExport &values, const Captions &captions) {
  const std::pair<QString, QVariant> fields[] = {
      {kFile, true},
      {kFilename, values.Filename},
      {kFilePath, values.FilePath},
      {kAppend, values.Append},
      {kOverwrite, values.Overwrite},
      {kToGlobalValue, QStringLiteral("False")},
      {kGlobalValue, QString()},
      {kOutput, values.Output},
      {kComments, QString()},
  };
  // Runs parallel to the table above: entry i here captions field i there, so both must be changed
  // together.
  const QString captionOf[] = {captions.File,        captions.Filename,  captions.FilePath,
                               captions.Append,      captions.Overwrite, captions.GlobalValue,
                               captions.GlobalValue, captions.Output,    captions.Comments};
  for (int i = 0; i < int(std::size(fields)); ++i) {
    // A field that is already present keeps its value and just gets its caption renewed.
    if (!record.Item(fields[i].first))
      record.Add(fields[i].second, fields[i].first);
    if (const auto field = record.Item(fields[i].first))
      field->Caption = captionOf[i];
  }
  // Takes the comment from the record rather than from the empty default above, so one that was
  // already stored shows in the tree text.
  record.Text = BuildCommandText(captions.Title, Text(record, kComments));
}

QString BuildCommandText(const QString &title, const QString &comments) {
  // A comment of exactly 40 characters is shown whole; one of 41 is cut to 40 and gets the dots.
  if (comments.isEmpty())
    return title;
  return title + QStringLiteral(" : ") + (comments.size() > 40 ? comments.left(40) + QStringLiteral("...") : comments);
}

QString InsertedText(int type, const QString &entry) {
  switch (type) {
  case 0: return u'{' + entry + u'}';
  case 1: return QStringLiteral("{$") + entry + u'}';
  case 2: {
    static const std::pair<QString, QString> separators[] = {{QStringLiteral("TAB"), QStringLiteral("{$TAB}")},
                                                             {QStringLiteral("SPACE"), QStringLiteral(" ")},
                                                             {QStringLiteral("DELETE"), QStringLiteral("{$DEL}")},
                                                             {QStringLiteral("Escape"), QStringLiteral("{$ESC}")}};
    for (const auto &[name, text] : separators)
      if (entry == name)
        return text;
    // An entry outside the table, such as ";", goes into the template as it is. The comparison is
    // case-sensitive.
    return entry;
  }
  case 3:
    // "CR" gives "{$CR}" plus a real line break. ExpandTemplate drops that break again, so it does
    // not reach the export.
    for (const char *end : {"CR", "LF", "CRLF"})
      if (entry == QLatin1String(end))
        return QStringLiteral("{$") + entry + QStringLiteral("}\r\n");
    return entry;
  default: return {};
  }
}

QString ExpandTemplate(const QString &text, const CmdFields &list, const Clock &clock) {
  QString out = text;
  const QLocale &locale = clock.Locale;
  out.replace(QStringLiteral("{$DATE_SHORT}"), locale.toString(clock.Now.date(), QLocale::ShortFormat));
  out.replace(QStringLiteral("{$DATE_LONG}"), locale.toString(clock.Now.date(), QLocale::LongFormat));
  // The short time has a fixed 24-hour form, such as 14:05, whatever the locale; the other three
  // tokens follow the locale.
  out.replace(QStringLiteral("{$TIME_SHORT}"), clock.Now.time().toString(QStringLiteral("HH:mm")));
  out.replace(QStringLiteral("{$TIME_LONG}"),
              locale.toString(clock.Now.time(), WithoutZone(locale.timeFormat(QLocale::LongFormat))));
  // Line breaks in the template only lay it out for reading.
  out.remove(QStringLiteral("\r\n"));
  out.remove(u'\r');
  // Must follow the removal of line breaks above: the carriage returns that these tokens produce
  // would otherwise be stripped with the template's own.
  const std::pair<const char *, const char *> controls[] = {{"{$CR}", "\r"},  {"{$LF}", "\n"},    {"{$CRLF}", "\r\n"},
                                                            {"{$TAB}", "\t"}, {"{$DEL}", "\x7f"}, {"{$ESC}", "\x1b"}};
  for (const auto &[token, character] : controls)
    out.replace(QLatin1String(token), QLatin1String(character));
  // The name between the braces is the key without its first 12 characters. As this loop comes
  // last, a value containing "{$DATE_SHORT}" does not turn into a date, but a value containing
  // "{B}" is replaced in turn when B stands later in the list.
  for (const QString &key : listtext::Keys(list.GlobalValueList)) {
    if (const auto value = ValueText(list, key, locale))
      out.replace(u'{' + key.mid(12) + u'}', *value);
  }
  return out;
}

QString ExportPath(const QString &folder, const QString &name) {
  // The empty path makes Execute skip the write without reporting a failure.
  if (name.isEmpty())
    return {};
  if (folder.isEmpty() || folder.endsWith(u'/'))
    return folder + name;
  return folder + u'/' + name;
}

std::optional<QString> WriteExport(const QString &path, const QString &text, bool append) {
  QString error;
  const QByteArray bytes = text.toUtf8();
  const bool written = append ? AtomicSave::Append(path, bytes, &error) : AtomicSave::Save(path, bytes, &error);
  if (written)
    return std::nullopt;
  // Callers test whether a reason is present, not its text, so an empty message still counts as a
  // failure.
  return error;
}

QString Execute(CmdFields &list, const QString &sKey, const Clock &clock) {
  // The query pass leaves its flag to the commands that ask something; a
  // post-query pass is ended, as the export asks the instrument nothing.
  if (!runstate::Query(list))
    return {};
  switch (runstate::CurrentPass(list)) {
  case runstate::Pass::Query:
    return {};
  case runstate::Pass::PostQuery:
    runstate::KeepPostQuerying(list, false);
    return {};
  // Check shares the whole path of Main, file write included, subject to the conditions below.
  case runstate::Pass::Check:
  case runstate::Pass::Main:
    break;
  }
  const auto entry = list.Item(sKey);
  if (!entry)
    return {};
  // Expanded before anything is stored, so a template may name its own target: "{A}x" with A
  // holding "1" stores "1x" in A.
  const QString text = ExpandTemplate(Text(*entry, kOutput), list, clock);
  QString failure;
  const QString path = ExportPath(Text(*entry, kFilePath), Text(*entry, kFilename));
  // After the operator chose to go on past a file that could not be
  // written, the run goes on without it; validation's walk writes none.
  if (IsTrue(*entry, kFile) && !path.isEmpty() && !runstate::Ignored(list) && !runstate::Walking(list)) {
    // The append field alone picks the mode; the overwrite field is not consulted here.
    if (const auto reason = WriteExport(path, text, IsTrue(*entry, kAppend))) {
      runstate::RaiseQueryFail(list);
      failure = QStringLiteral("Unable to write the export file \"%1\": %2").arg(path, *reason);
    }
  }
  // Stands outside the file condition, so the value is stored after a failed write, after an
  // Ignore and during validation's walk as well.
  if (IsTrue(*entry, kToGlobalValue))
    if (const auto global = globalvalues::GlobalValueRecord(list, Text(*entry, kGlobalValue)))
      global->SetValue(runstate::key::CurrentValue, text);
  return failure;
}

QString Execute(CmdFields &list, const QString &sKey) {
  // The clock is read once per export, so date and time tokens in one template describe the same
  // instant.
  return Execute(list, sKey, Clock{QDateTime::currentDateTime(), QLocale()});
}

} // namespace globalvalueexport
