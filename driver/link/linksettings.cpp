/*
 * Looks up the link's settings through IniHelper and turns their text into values the link can
 * use. Numbered items are scanned from Item1 to the first empty value, so a gap hides what follows
 * it. Time-outs, firmware queries and the time-out check ask IniHelper again on each call, while
 * status rules stay in memory from one Load to the next.
 */
#include "linksettings.h"

#include "conversions.h"
#include "currentrecords.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

namespace {

const QString kComm = QStringLiteral("Settings_Communication");

QString itemKey(int n) { return QStringLiteral("Item%1").arg(n); }

// Whether the text starts with a number that the leading-number parse takes
// (blanks ignored), as opposed to a text that merely parses as 0.
bool hasLeadingNumber(const QString &text) {
  // A sign, a decimal point or an &H or &O prefix may lead: "-5", ".5" and "&H1F" match, while
  // "fast" and an empty text do not.
  static const QRegularExpression re(QStringLiteral("^[ \\t\\n]*[+-]?[ \\t\\n]*(\\d|\\.[ \\t\\n]*\\d|&[HhOo])"));
  return re.match(text).hasMatch();
}

// Takes the fallback for text without a number and for a value ToInt32 cannot give; "0" stays 0
// and "-20" becomes 0.
qint32 milliseconds(const QString &text, qint32 fallback) {
  if (!hasLeadingNumber(text))
    return fallback;
  const auto ms = conv::ToInt32(conv::LeadingNumber(text));
  if (!ms)
    return fallback;
  return *ms < 0 ? 0 : *ms;
}

QString fileOrDefault(const QString &file) { return file.isEmpty() ? DefaultInstrumentFile() : file; }

// The shipped configuration that a settings file was made from.
QString shippedFile(const QString &file) {
  const QFileInfo info(file);
  // Only the last suffix is replaced, so "a.b.ini" leads to "a.b.new" in the same folder.
  return info.absolutePath() + u'/' + info.completeBaseName() + QStringLiteral(".new");
}

} // namespace

CommunicationSettings ReadCommunicationSettings(const IniHelper &ini, const QString &file) {
  CommunicationSettings s;
  QString source = file;
  // When neither file has keys in the section, source stays the given file and the defaults below
  // apply.
  if (ini.SectionKeys(kComm, file).isEmpty()) {
    const QString shipped = shippedFile(file);
    if (!ini.SectionKeys(kComm, shipped).isEmpty()) {
      source = shipped;
      s.FromShippedFile = true;
    }
  }
  auto read = [&](const char *key, const char *def) {
    return ini.ReadValue(kComm, QString::fromLatin1(key), source, QString::fromLatin1(def));
  };
  if (const auto port = conv::ToInt16(read("ComPort", "1")))
    s.ComPort = *port;
  else
    s.ComPortValid = false;
  const QString parity = read("Parity", "None");
  // With none of the keys set this gives "115200,N,8,1"; only the first letter of Parity goes in.
  s.LineSettings =
      read("Baud", "115200") + u',' + parity.left(1) + u',' + read("DataBits", "8") + u',' + read("StopBits", "1");
  s.PortLog = read("PortLog", "");
  s.InputMask = read("InputMask", "");
  s.SendDelaySeconds = conv::LeadingNumber(read("Timeout", "25")) / 1000.0;
  return s;
}

CommandTimeoutEntry GetCommandTimeout(const QString &command, const QString &file) {
  return GetCommandTimeout(IniHelper(), command, file);
}

CommandTimeoutEntry GetCommandTimeout(const IniHelper &ini, const QString &command, const QString &file) {
  const QString path = fileOrDefault(file);
  CommandTimeoutEntry entry;
  const QString def =
      ini.ReadValue(QStringLiteral("Timeout"), QStringLiteral("Default"), path, QStringLiteral("30000"));
  if (const auto ms = conv::ToInt32(conv::LeadingNumber(def)))
    entry.Milliseconds = *ms < 0 ? 0 : *ms;
  if (command.isEmpty())
    return entry;

  const QString upper = command.toUpper();
  for (int n = 1;; ++n) {
    QString value = ini.ReadValue(QStringLiteral("Timeout"), itemKey(n), path, QString());
    if (value.isEmpty())
      return entry;
    value.remove(u'"');
    const QStringList parts = value.toUpper().split(u',');
    // The first match wins, so a narrower text must stand before a broader one: "MOVE Z" listed
    // after "MOVE" is never reached. An item with an empty text matches any command.
    if (!upper.contains(parts[0]))
      continue;
    CommandTimeoutEntry match;
    match.ItemNumber = QString::number(n);
    match.IsDefault = false;
    match.CommandText = parts[0];
    match.Milliseconds = milliseconds(parts.size() > 1 ? parts[1] : QString(), entry.Milliseconds);
    return match;
  }
}

QString TimeoutSettingsProblem(const IniHelper &ini, const QString &file) {
  const QString path = fileOrDefault(file);
  const QString name = QFileInfo(path).fileName();
  const QString kTimeout = QStringLiteral("Timeout");
  const auto notANumber = [&](const QString &key) {
    return QStringLiteral("%1: [Timeout] %2 is not a number").arg(name, key);
  };
  // A missing Default passes, since 30000 stands in for it.
  if (!hasLeadingNumber(ini.ReadValue(kTimeout, QStringLiteral("Default"), path, QStringLiteral("30000"))))
    return notANumber(QStringLiteral("Default"));
  for (int n = 1;; ++n) {
    QString value = ini.ReadValue(kTimeout, itemKey(n), path, QString());
    if (value.isEmpty())
      return {};
    value.remove(u'"');
    const qsizetype comma = value.indexOf(u',');
    // An item without a time-out takes the default one.
    if (comma >= 0 && !value.mid(comma + 1).trimmed().isEmpty() && !hasLeadingNumber(value.mid(comma + 1)))
      return notANumber(itemKey(n));
  }
}

bool IsFirmwareQuery(const IniHelper &ini, const QString &command, const QString &file) {
  const QString path = fileOrDefault(file);
  for (int n = 1;; ++n) {
    const QString item = ini.ReadValue(QStringLiteral("FirmwareQueryCommands"), itemKey(n), path, QString()).toUpper();
    if (item.isEmpty())
      return false;
    if (command.contains(item))
      return true;
  }
}

void StatusRules::Load(const IniHelper &ini, const QString &file) {
  const QString path = fileOrDefault(file);
  // Clearing first keeps rules of an earlier load from surviving a shorter list.
  slots_.fill(StatusRule{});
  for (int n = 1;; ++n) {
    const QString value = ini.ReadValue(QStringLiteral("StatusRules"), itemKey(n), path, QString());
    if (value.isEmpty())
      return;
    if (n > kSlots)
      continue;
    QStringList fields;
    ini.Split(fields, QStringLiteral(","), value);
    for (QString &f : fields)
      f.remove(u'"');
    StatusRule &rule = slots_[static_cast<size_t>(n - 1)];
    // QStringList::value gives an empty string for a field the item lacks, so short items are
    // accepted.
    rule.Caption = fields.value(0);
    rule.CommandPrefix = fields.value(1);
    rule.StatusQuery = fields.value(2);
    rule.ExpectedReply = fields.value(3);
  }
}

const StatusRule &StatusRules::Get(const QString &command) const {
  // Unfilled slots have an empty prefix, which any command starts with, so the scan ends at the
  // first of them. kEmpty is reached only when all 100 slots hold prefixes that do not match. The
  // reference returned from here points into the table, and the next Load overwrites that slot.
  for (const StatusRule &rule : slots_)
    if (command.startsWith(rule.CommandPrefix))
      return rule;
  static const StatusRule kEmpty;
  return kEmpty;
}
