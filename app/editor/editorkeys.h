#pragma once
// Keys, item roles and small helpers that the sequence editor's parts share.

#include "cmdfields.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace editorkeys {

// What a tree node carries besides its caption.
inline constexpr int kKeyRole = Qt::UserRole;
inline constexpr int kImageRole = Qt::UserRole + 1;
inline constexpr int kNotInstalledRole = Qt::UserRole + 2;

inline const QString kMainSequence = QStringLiteral("MAINSEQUENCE.1");
inline const QString kProcedures = QStringLiteral("SUBROUTINESECTION.2");
inline const QLatin1String kGlobalValueDot("GLOBALVALUE.");
inline const QLatin1String kAssign("GLOBALVALUEASSIGN");
inline const QLatin1String kAssignDot("GLOBALVALUEASSIGN.");
inline const QLatin1String kExport("GLOBALVALUEEXPORT");
inline const QLatin1String kExternal("EXTERNALSUBROUTINE");
inline const QString kNotInstalled = QStringLiteral(" (not installed)");
// The name of a global value follows "GLOBALVALUE.".
inline constexpr int kNameStart = 12;
// The fields of a Global Value Assign that name global values.
inline const QStringList kAssignNameFields{QStringLiteral("cboGlobalValue"), QStringLiteral("cboIfWhen"),
                                           QStringLiteral("cboIfValue"), QStringLiteral("txtValueCalculate")};

// Reasons are stored with "|" between lines.
inline QString FailLines(QString text) {
  text.replace(u'|', QLatin1String("\r\n"));
  return text;
}

// Replaces the name `from` by `to` where it stands as a whole name: "A" to
// "B" leaves "AREA" and "A17" alone. Letter case counts.
inline QString ReplaceName(const QString &text, const QString &from, const QString &to) {
  if (from.isEmpty() || !text.contains(from))
    return text;
  static const QString edge = QStringLiteral("[A-Za-z0-9_]");
  const QRegularExpression pattern(QStringLiteral("(?<!%1)%2(?!%1)").arg(edge, QRegularExpression::escape(from)));
  QString result = text;
  result.replace(pattern, to);
  return result;
}

// A global value's name renamed in one field: as a whole name, or inside
// braces ("{NAME}") where the field is a text with values in it.
inline void RewriteField(Fields &record, const QString &field, const QString &from, const QString &to, bool braces) {
  const QVariant value = record.Value(field);
  if (!value.isValid())
    return;
  const QString text = value.toString();
  const QString changed =
      braces ? QString(text).replace(u'{' + from + u'}', u'{' + to + u'}') : ReplaceName(text, from, to);
  if (changed != text)
    record.SetValue(field, changed);
}

// An export names a global value in its template ("{A}") and as the value
// it stores into: both follow a rename, the stored name only when it is the
// whole old name, so a rename never points an export at another value.
inline void RewriteExportNames(Fields &record, const QString &from, const QString &to) {
  RewriteField(record, QStringLiteral("txtOutput"), from, to, true);
  const QString target = QStringLiteral("cboGlobalValue");
  if (!from.isEmpty() && record.Value(target).toString().compare(from, Qt::CaseInsensitive) == 0)
    record.SetValue(target, to);
}

// A copy of a record: every field that the copy's form made gets the source's
// value, and a field it lacks (a command whose plug-in is not installed has
// no form to make them) is added, so no value is dropped on the way.
inline void CopyRecord(const Fields &source, Fields &copy) {
  CmdFields::Copy(source, copy);
  for (const auto &field : source)
    if (!copy.Item(field->Key))
      copy.Add(field->Value, field->Key);
}

} // namespace editorkeys
