/*
 * Turns a stored delay or wait into its summary line and the run's pause text, and checks the
 * seconds of a timed one. The field optDelay decides in each of these: when it is on, seconds and
 * alarm count; when it is off, the command is a wait for the operator. Execute refreshes the
 * summary first and hands out the pause text only in the main pass. The range check takes its
 * limits from the caller; PauseTimeRange makes them from the rules in the instrument file.
 */
#include "delay.h"

#include "cmdfields.h"
#include "conversions.h"
#include "currentrecords.h"
#include "fields.h"
#include "inihelper.h"
#include "listhelpers.h"
#include "rangerule.h"
#include "runstate.h"

namespace delay {

void ReadRuleLimits(const QString &name, QString &min, QString &max, const QString &file) {
  const IniHelper ini;
  // Entries are numbered from 01 with two digits, and a gap ends the search: with Limit_02 empty,
  // a filled Limit_03 is not read.
  for (int n = 1;; ++n) {
    const QString value = ini.ReadValue(QStringLiteral("Rules"),
                                        QStringLiteral("Limit_%1").arg(n, 2, 10, QLatin1Char('0')), file, QString());
    if (value.isEmpty())
      return;
    QStringList pieces;
    if (ini.Split(pieces, QStringLiteral(","), value) > 0 && pieces.value(0).compare(name, Qt::CaseInsensitive) == 0) {
      if (pieces.size() > 1)
        min = pieces.at(1);
      if (pieces.size() > 2)
        max = pieces.at(2);
      return;
    }
  }
}

Range PauseTimeRange(Range range) {
  QString min;
  QString max;
  ReadRuleLimits(QStringLiteral("PAUSETIME"), min, max, DefaultInstrumentFile());
  // A rule "PAUSETIME,5,600" turns 1 to 3600 into 5 to 600; with "PAUSETIME,5" the upper end stays
  // 3600.
  if (const auto value = conv::ToInt32(min))
    range.Min = *value;
  if (const auto value = conv::ToInt32(max))
    range.Max = *value;
  return range;
}

QString SummaryText(const Fields &command, const Captions &captions) {
  if (!runstate::FieldIsTrue(&command, QStringLiteral("optDelay")))
    return captions.Title + u' ' + captions.WaitForUser;
  QString text =
      captions.Title + u' ' + VariantText(command.Value(QStringLiteral("txtSeconds"))) + u' ' + captions.Seconds;
  if (runstate::FieldIsTrue(&command, QStringLiteral("chkAlarm")))
    text += u' ' + captions.Alarm;
  return text;
}

QString PauseText(const Fields &command) {
  QString text = QStringLiteral("PAUSED,");
  if (runstate::FieldIsTrue(&command, QStringLiteral("optDelay")))
    text += VariantText(command.Value(QStringLiteral("txtSeconds"))) + u',' +
            VariantText(command.Value(QStringLiteral("chkAlarm")));
  else
    text += QStringLiteral("0,0");
  QString message = VariantText(command.Value(QStringLiteral("txtUserMessage")));
  message.replace(u',', QChar(255));
  return text + u',' + message;
}

QString Execute(CmdFields &runList, const QString &key, const Captions &captions) {
  const auto entry = runList.Item(key);
  if (entry)
    entry->Text = SummaryText(*entry, captions);
  // The pass is asked for before the entry is tested, so that call is made even when the key names
  // no entry.
  if (runstate::EndPassWithoutQueries(runList) != runstate::Pass::Main || !entry)
    return {};
  return PauseText(*entry);
}

bool ValidateDelay(Fields &command, bool autoCorrect, Range range) {
  if (RefuseUnusableNumbers(command))
    return false;
  QString failText;
  if (runstate::FieldIsTrue(&command, QStringLiteral("optDelay")))
    if (const auto seconds = command.Item(QStringLiteral("txtSeconds")))
      failText = CheckFieldRange(*seconds, float(range.Min), float(range.Max), autoCorrect);
  command.FailText = failText;
  // The range rule corrects every failure it reports when asked to, so with
  // auto-correct nothing is left failing.
  command.Valid = failText.isEmpty() || autoCorrect;
  return failText.isEmpty();
}

} // namespace delay
