/*
 * Walks the numbered items of one ini section and appends an XML element for each to a single
 * string. ValidationXML drives the loop, and settingField follows an item to the setting it names,
 * using the same IniHelper. Text taken from the ini files goes through XmlEscaped on its way into
 * the result.
 */
#include "validationxml.h"

#include "appdata.h"
#include "conversions.h"
#include "inihelper.h"

#include <QStringList>
#include <cmath>

namespace pellion {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// Field i of the split item, double quotes removed; "" when missing.
QString itemField(const QStringList &fields, int i) {
  // The bounds test lets an item with fewer than five fields be read, since at() must not be
  // called beyond the end.
  QString f = i < fields.size() ? fields.at(i) : QString();
  f.remove(u'"');
  return f;
}

QString quoted(const QString &text) { return u'"' + XmlEscaped(text) + u'"'; }

// The field of the setting's value that paramindex selects, or "" when the
// index is not a whole number within the value's fields.
QString settingField(const IniHelper &ini, const QString &iniFileName, const QString &section, const QString &key,
                     const QString &paramIndex) {
  // The file name is itself text from an ini item, so it is tested before AppDataFile makes a path
  // of it.
  if (!IsPlainFileName(iniFileName))
    return {};
  const QString file = AppDataFile(iniFileName);
  if (file.isEmpty())
    return {};
  const auto number = conv::LocaleNumber(paramIndex);
  // 2.5 floors to 2, which differs, so it selects nothing instead of field 2.
  if (!number || std::floor(*number) != *number)
    return {};
  const auto index = conv::ToInt32(*number);
  if (!index)
    return {};
  QStringList parts;
  ini.Split(parts, QStringLiteral(","), ini.ReadValue(section, key, file, QString()));
  // The index counts from 0: for the value "10,20,30" a paramindex of 1 gives "20", and 3 gives
  // "".
  if (*index < 0 || *index >= parts.size())
    return {};
  return parts.at(*index);
}

} // namespace

QString XmlEscaped(const QString &text) {
  QString out;
  out.reserve(text.size());
  // A single pass over the source text, so the "&" of an entity just written is not escaped again.
  for (const QChar c : text) {
    switch (c.unicode()) {
    case u'&': out += QStringLiteral("&amp;"); break;
    case u'<': out += QStringLiteral("&lt;"); break;
    case u'>': out += QStringLiteral("&gt;"); break;
    case u'"': out += QStringLiteral("&quot;"); break;
    default: out += c; break;
    }
  }
  return out;
}

QString ValidationXML() {
  const IniHelper ini;
  const QString pellionIni = AppDataFile(QStringLiteral("Pellion.ini"));
  if (pellionIni.isEmpty())
    return {};
  QString xml;
  // Only an empty item ends the loop: with Item1, Item2 and Item4 present, Item4 is not reached.
  for (int n = 1;; ++n) {
    const QString item =
        ini.ReadValue(QStringLiteral("Validation"), QStringLiteral("Item%1").arg(n), pellionIni, QString());
    if (item.isEmpty())
      break;
    QStringList fields;
    ini.Split(fields, QStringLiteral(","), item);
    const QString iniFileName = itemField(fields, 0);
    const QString section = itemField(fields, 1);
    const QString key = itemField(fields, 2);
    const QString paramIndex = itemField(fields, 3);
    const QString message = itemField(fields, 4);

    xml += QStringLiteral("      <inifile inifilename=") + quoted(iniFileName) + QStringLiteral(" section=") +
           quoted(section) + QStringLiteral(" key=") + quoted(key) + QStringLiteral(" paramindex=") +
           quoted(paramIndex) + QStringLiteral(" message=") + quoted(message) + u'>' + kCrLf;
    xml += QStringLiteral("        <value>") + XmlEscaped(settingField(ini, iniFileName, section, key, paramIndex)) +
           QStringLiteral("</value>") + kCrLf;
    xml += QStringLiteral("      </inifile>") + kCrLf;
  }
  return xml;
}

} // namespace pellion
