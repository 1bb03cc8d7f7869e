/*
 * Takes one entry of a run list through its passes and prepares what a run starts with. RunEntry
 * steers the command by flags in the shared query record, and the command may change them inside
 * Execute, so a flag is read after the call to learn what the command wants. Text goes out through
 * the Carrier; answers to query lines are kept in the entry, where a later pass finds them.
 * ResetQuery has to fill the record first, because the flags are written with SetValue, which adds
 * no missing field.
 */
#include "runpasses.h"

#include "cmdfields.h"
#include "dialogs.h"
#include "fields.h"
#include "icmdform.h"
#include "instrumentreply.h"
#include "instrumenttext.h"
#include "runstate.h"

#include <QStringList>

namespace runpasses {

namespace {

const QString kCrLf = QStringLiteral("\r\n");
namespace key = runstate::key;

bool Flag(const Fields &query, const QString &key) { return runstate::IsTrue(query.Value(key)); }
void SetFlag(Fields &query, const QString &key, bool on) { query.SetValue(key, on); }

} // namespace

void Carrier::LoadEntry(ICmdForm &form, CmdFields &list, const QString &key) { list.GetFields(&form, key); }

bool RunQueries(Carrier &carrier, const QString &flagKey, Fields &query, Fields &entry, const QString &text) {
  // A command that cleared its flag has nothing to ask; that counts as success, so the run goes
  // on.
  if (!Flag(query, flagKey))
    return true;
  return instrument::EachLine(text, [&](QStringView part) {
    const QString line = part.toString();
    QString reply;
    if (!carrier.Send(line, reply, entry.Text))
      return false;
    // Most answers hold no line end, and one character is found sooner
    // than two.
    if (reply.contains(u'\n'))
      reply.remove(kCrLf);
    // The line itself names the stored answer, so the same line asked again in a later cycle
    // replaces the earlier answer.
    runstate::StoreAnswer(entry, line, instrument::ReplyValue(reply));
    return true;
  });
}

// Sets retry but never clears it, so the caller passes it in as false: a true left from an earlier
// attempt would end the post-query cycles after the first one.
bool RunEntry(Carrier &carrier, ICmdForm &form, CmdFields &list, Fields &entry, Fields &query, bool testMode,
              bool &retry) {
  carrier.LoadEntry(form, list, entry.Key);

  // Query pass.
  SetFlag(query, key::GetQuery, true);
  SetFlag(query, key::CheckPostQuery, false);
  SetFlag(query, key::PostQuery, false);
  SetFlag(query, key::FailQuery, false);
  QString text = form.Execute(list, entry.Key, testMode);
  if (!testMode)
    entry.Changed = false;
  carrier.CommandShown(entry.Text);
  const bool queried = RunQueries(carrier, key::GetQuery, query, entry, text);
  carrier.Breathe();
  if (!queried)
    return false;

  // Main pass.
  SetFlag(query, key::GetQuery, false);
  SetFlag(query, key::FailQuery, false);
  text = form.Execute(list, entry.Key, testMode);
  carrier.Breathe();
  if (Flag(query, key::FailQuery)) {
    switch (carrier.AskQueryFailure(entry.Text, text)) {
    case msgbox::Abort: return false;
    // Nothing of the main pass has been sent yet; true keeps the run alive while retry asks for
    // this entry again.
    case msgbox::Retry: retry = true; return true;
    case msgbox::Ignore:
      SetFlag(query, key::FailQuery, false);
      SetFlag(query, key::IgnoreQuery, true);
      // The refused text is dropped and built again, now with IgnoreQuery set, so that Refuse lets
      // the command through.
      text = form.Execute(list, entry.Key, testMode);
      SetFlag(query, key::IgnoreQuery, false);
      break;
    default: break;
    }
  }
  // A pause is carried out here instead of being sent, and the entry ends without post-query
  // cycles.
  if (text.contains(QStringLiteral("PAUSED"))) {
    carrier.Pause(text);
    return true;
  }
  QString reply;
  if (!carrier.Send(text, reply, entry.Text))
    return false;

  // Post-query cycles, for as long as the command asks for them.
  do {
    SetFlag(query, key::PostQuery, true);
    SetFlag(query, key::CheckPostQuery, false);
    text = form.Execute(list, entry.Key, testMode);
    if (Flag(query, key::PostQuery)) {
      if (text.contains(QStringLiteral("PAUSED")))
        carrier.Pause(text);
      else if (!RunQueries(carrier, key::PostQuery, query, entry, text))
        return false;
      // PostQuery must be off for the check, since CurrentPass looks at it before CheckPostQuery.
      // If the command turns it on again during the check, the loop runs another cycle.
      SetFlag(query, key::PostQuery, false);
      SetFlag(query, key::CheckPostQuery, true);
      // The text of a check is never sent; it only serves as the message when the check fails.
      text = form.Execute(list, entry.Key, testMode);
      if (Flag(query, key::FailQuery)) {
        switch (carrier.AskQueryFailure(entry.Text, text)) {
        case msgbox::Abort: return false;
        case msgbox::Ignore:
          SetFlag(query, key::FailQuery, false);
          // Unlike in the main pass, IgnoreQuery is left set here, so later passes see it until it
          // is cleared, as ForgetIgnore does.
          SetFlag(query, key::IgnoreQuery, true);
          break;
        case msgbox::Retry:
          SetFlag(query, key::PostQuery, false);
          retry = true;
          break;
        default: break;
        }
      }
    }
    carrier.Breathe();
  } while (!retry && Flag(query, key::PostQuery));
  return true;
}

void ResetQuery(Fields &query, const CurrentRecords &records) {
  auto add = [&query](const QString &key, const QVariant &value) { query.Add(value, key); };
  const QVariant zero = QVariant::fromValue<qint16>(0);
  add(key::CheckPostQuery, false);
  add(key::GetQuery, true);
  add(key::PostQuery, true);
  add(key::FailQuery, false);
  // RunEntry sets the other four flags itself before its first Execute, but not this one, so its
  // start value counts.
  add(key::IgnoreQuery, false);
  for (const QString &field : {key::Position, key::StageRiserType, key::PlateType, key::Volume, key::CurrentX,
                               key::CurrentY, key::CurrentSDX, key::CurrentSDY, key::CurrentZ, key::CurrentS})
    add(field, zero);
  add(key::LowerStageLocked, false);
  add(key::SSpeed, QVariant::fromValue<qint32>(records.AxisS.DefaultSpeed));
  add(key::ZSpeed, QVariant::fromValue<qint32>(records.AxisZ.DefaultSpeed));
  add(key::XSpeed, QVariant::fromValue<qint32>(records.AxisX.DefaultSpeed));
  add(key::YSpeed, QVariant::fromValue<qint32>(records.AxisY.DefaultSpeed));
  add(key::SDXSpeed, QVariant::fromValue<qint32>(records.AxisSDX.DefaultSpeed));
  add(key::SDYSpeed, QVariant::fromValue<qint32>(records.AxisSDY.DefaultSpeed));
  add(key::Cage, records.Cage.Key);
  add(key::Head, records.Head.Key);
  add(key::Nest, records.Nest.Key);
  add(key::NestPosition, zero);
  add(key::Tip, records.Tip.Key);
}

QString AxisInitialisationText(const CurrentRecords &records) {
  instrument::Lines lines;
  auto speed = [&lines](const char *axis, const AxisRecord &record) {
    lines.SetSpeed(QString::fromLatin1(axis), record.DefaultSpeed);
  };
  speed("S", records.AxisS);
  speed("Z", records.AxisZ);
  if (records.Device.HasXAxis)
    speed("X", records.AxisX);
  speed("Y", records.AxisY);
  if (records.Cage.Kind == QLatin1String("SERIALDILUTE")) {
    speed("SD_X", records.AxisSDX);
    speed("SD_Y", records.AxisSDY);
  }
  // Z goes to 0 before the configuration's own lines, so those start from a raised head.
  lines.Move(QStringLiteral("Z"), 0);
  const QString file = DefaultInstrumentFile();
  for (int n = 1;; ++n) {
    const QString item =
        records.Ini.ReadValue(QStringLiteral("FileExecution"), QStringLiteral("Item%1").arg(n), file, {});
    // Numbering must have no gap: with Item1, Item2 and Item4 filled, the loop stops at Item3 and
    // Item4 is not sent.
    lines.Add(item); // the first empty item is sent as an empty line, which is passed over
    if (item.isEmpty())
      break;
  }
  return lines.Text();
}

} // namespace runpasses
