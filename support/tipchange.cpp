/*
 * Builds the instrument text of a tip change one pass at a time. RunPass loads the run's records,
 * picks the pass from the flags in "QUERY" and returns the status queries, the command's main text
 * or the text of a post pass. On a microtiter module the post and check passes form a dialogue:
 * show the prompt, poll the sensors, then send S to its start and restore its speed. The other
 * helpers make shared movement lines and keep the continue options in the fields and in the
 * instrument file.
 */
#include "tipchange.h"

#include "cmdfields.h"
#include "conversions.h"
#include "fields.h"
#include "frmprompt.h"
#include "recordreaders.h"
#include "runstate.h"
#include "sensorswitches.h"

namespace tipchange {

namespace {
const QString kPostQuery = QStringLiteral("HIDDEN:PostQuery");

QString RunStateText(const CmdFields &runList, const char *key) {
  return runstate::QueryValue(runList, QString::fromLatin1(key)).toString();
}
} // namespace

QString Line(const QString &text) { return text + QStringLiteral("\r\n"); }
QString Line(const QString &verb, qint64 value) { return Line(verb + u' ' + QString::number(value)); }

// An empty reply never matches, not even an empty word, which QString::contains would find in any
// text.
bool Contains(const QVariant &reply, const QString &word) {
  const QString text = reply.toString();
  return !text.isEmpty() && text.contains(word, Qt::CaseSensitive);
}

// The reply to "STATUS DOOR" is looked up under "HIDDEN:QuerySTATUS DOOR", so the query must be
// spelled here as it is when sent, without the line end.
QVariant Reply(const Fields *entry, const QString &query) {
  if (!entry)
    return {};
  return entry->Value(QStringLiteral("HIDDEN:Query") + query);
}

// No reply gives nothing rather than 0, which lets RunPass keep the speed it already holds.
std::optional<qint32> ReplyNumber(const Fields *entry, const QString &query) {
  const QString text = Reply(entry, query).toString();
  if (text.isEmpty())
    return std::nullopt;
  return conv::ToInt32(text);
}

// A missing or unreadable flag is off, the opposite of what SensorSwitch does by default.
bool DeviceFlag(const QString &key) {
  const QString text = IniHelper().ReadValue(QStringLiteral("DeviceType"), key, DefaultInstrumentFile(), QString());
  return conv::ToBoolean(text).value_or(false);
}

ModuleKind KindOf(const CageTypeRecord &cage) {
  if (cage.Kind == u"MICROTITER")
    return ModuleKind::Microtiter;
  if (cage.Kind == u"SERIALDILUTE")
    return ModuleKind::SerialDilute;
  return ModuleKind::Other;
}

void ReadRunRecords(const CmdFields &runList, RunRecords &r) {
  // Must come first: the lookups and the Z step size below are taken from the records it fills.
  LoadCurrentRecords(r.Installed);
  CurrentRecords &installed = r.Installed;
  r.TipSensorEnabled = sensorswitch::IsOn(sensorswitch::TipsInstalled());
  r.RunCage = ReadCageRecord(installed, RunStateText(runList, "HIDDEN:Cage"), QString());
  r.Position = ReadStagePosition(installed, RunStateText(runList, "HIDDEN:Position"), QString(), QString());
  r.Plate = ReadPlateRecord(installed, RunStateText(runList, "HIDDEN:PlateType"), QString());
  r.Riser = ReadStageRiserRecord(installed, RunStateText(runList, "HIDDEN:StageRiserType"), QString());
  const AxisRecord &z = installed.AxisZ;
  // The sign turns the height into the axis's own direction: height 10, step size 0.5 and sign -1
  // give -20 steps.
  r.RiserSteps = conv::StepRound(r.Riser.Height / double(z.StepSize) * double(z.SignZ1)).value_or(0);
  // The riser is already included here, so text built from ZReference must not add RiserSteps
  // again.
  r.ZReference = GetZReference(installed, r.Position.LowerStage, false, true).value_or(0) + r.RiserSteps;
}

// The order of the tests decides: the check pass is reached only when the query and post flags are
// both False. runstate::CurrentPass does not look at "HIDDEN:CheckPostQuery" and would call the
// same state the main pass.
Pass CurrentPass(const CmdFields &runList) {
  const auto query = runstate::Query(runList);
  if (runstate::FieldIsTrue(query, QStringLiteral("HIDDEN:GetQuery")))
    return Pass::Query;
  if (runstate::FieldIsTrue(query, kPostQuery))
    return Pass::Post;
  if (runstate::FieldIsTrue(query, QStringLiteral("HIDDEN:CheckPostQuery")))
    return Pass::Check;
  return Pass::Main;
}

// The S speed is asked for whatever the module, because RunPass reads that reply in the main pass;
// the slider is asked about only where there is an X axis to move.
QString QueryLines(const RunRecords &records) {
  QString text = Line(QStringLiteral("STATUS SPEED S"));
  if (records.Kind() == ModuleKind::Microtiter) {
    text += Line(QStringLiteral("STATUS MAGAZINE"));
    if (records.Installed.Device.HasXAxis)
      text += Line(QStringLiteral("STATUS SLIDER"));
  }
  return text;
}

// Gives the lines once and then remembers it in "QUERY", so a later call with the flag True adds
// nothing. If the record does not hold that field, nothing is remembered and the lines come again.
QString LockLowerStage(const CmdFields &runList, const CurrentRecords &installed, bool liftFirst) {
  if (runstate::FieldIsTrue(runstate::Query(runList), QStringLiteral("HIDDEN:LowerStageLocked")))
    return {};
  QString text;
  if (liftFirst)
    text += Line(QStringLiteral("MOVE Z 0"));
  text += Line(QStringLiteral("MOVE Y"), installed.AxisY.ParkPosition);
  text += Line(QStringLiteral("HOME Y"));
  runstate::SetQueryValue(runList, QStringLiteral("HIDDEN:LowerStageLocked"), true);
  return text;
}

// Acts only on a reply that contains "CLOSED"; without a reply the slider is left alone. X goes to
// its park position before the slider opens.
QString OpenSlider(const Fields *entry, const CurrentRecords &installed) {
  if (!installed.Device.HasXAxis || !Contains(Reply(entry, QStringLiteral("STATUS SLIDER")), QStringLiteral("CLOSED")))
    return {};
  return Line(QStringLiteral("MOVE X"), installed.AxisX.ParkPosition) + Line(QStringLiteral("MOVE SLIDER_OPEN"));
}

QString TipChangeStroke(const CurrentRecords &installed) {
  const qint32 minSpeed = installed.AxisS.MinSpeed;
  // ClampSpeedS is a percentage of the minimum speed: 50 with a minimum of 400 gives 200 for the
  // stroke to the release position. The last line returns to the minimum speed, not to the speed
  // in force before the change; MicrotiterPost restores that one.
  const qint32 slowed = conv::StepRound(double(installed.Cage.ClampSpeedS) / 100.0 * double(minSpeed)).value_or(0);
  return Line(QStringLiteral("SET_SPEED S"), minSpeed) + Line(QStringLiteral("MOVE S"), installed.Cage.ClampApproachS) +
         Line(QStringLiteral("SET_SPEED S"), slowed) + Line(QStringLiteral("MOVE S"), installed.Cage.ClampReleaseS) +
         Line(QStringLiteral("SET_SPEED S"), minSpeed);
}

// The sign applies to the volume part only, since the base is added as it stands: volume 10,
// factor 20, sign -1 and base 500 give 300.
std::optional<qint32> SStart(const CurrentRecords &installed) {
  const HeadTypeRecord &head = installed.Head;
  return conv::StepRound(head.SStartVolume * head.VolumeFactor * double(installed.AxisS.SignZ1) +
                         double(head.SStartBase));
}

QString SStartLine(const CurrentRecords &installed) {
  return Line(QStringLiteral("MOVE S"), SStart(installed).value_or(0));
}

QString StatusPoll() {
  return Line(QStringLiteral("STATUS MAGAZINE")) + Line(QStringLiteral("STATUS SHIELD")) +
         Line(QStringLiteral("STATUS DOOR"));
}

// WriteValue takes section, entry, file and then the value, so `key` is the text stored under
// "Installed".
void WriteInstalledTip(const CurrentRecords &installed, const QString &key) {
  installed.Ini.WriteValue(QStringLiteral("TipType"), QStringLiteral("Installed"), DefaultInstrumentFile(), key);
}

// Step 1 shows the prompt and polls the sensors, whose replies MicrotiterCheck judges. Step 2
// closes the prompt, finishes the movement and keeps the post flag True for one more pass. Any
// other step clears the flag, which ends the dialogue.
QString MicrotiterPost(const CmdFields &runList, const Fields *entry, const RunRecords &records, OperatorStep step,
                       OperatorPrompt &prompt) {
  if (step.Step == 1) {
    prompt.Show(step.Message, runstate::FieldIsTrue(entry, QStringLiteral("optManual")));
    return StatusPoll();
  }
  if (step.Step == 2) {
    prompt.Unload();
    QString text = Line(QStringLiteral("INTERNAL_PAUSE,2"));
    text += SStartLine(records.Installed);
    // Comes after the S move, so that the move still runs at the speed in force and the saved
    // speed holds only from here on.
    text += Line(QStringLiteral("SET_SPEED S"), step.SavedSSpeed);
    WriteInstalledTip(records.Installed, step.InstalledTip);
    text += Line(QStringLiteral("MOVE Z 0"));
    runstate::SetQueryValue(runList, kPostQuery, true);
    return text;
  }
  runstate::SetQueryValue(runList, kPostQuery, false);
  return {};
}

QString MicrotiterCheck(const CmdFields &runList, const Fields *entry, const RunRecords &records, OperatorStep step) {
  if (step.Step != 1)
    return {};
  const QString closed = QStringLiteral("CLOSED");
  const bool manual = runstate::FieldIsTrue(entry, QStringLiteral("optManual"));
  // With the tip sensors on, the magazine's reply must contain the expected word. With them off no
  // reply can vouch for the tips, so only the manual option, where the operator does, lets the
  // step pass.
  const bool magazine =
      records.TipSensorEnabled ? Contains(Reply(entry, QStringLiteral("STATUS MAGAZINE")), step.MagazineWord) : manual;
  const bool confirmed = Contains(Reply(entry, QStringLiteral("STATUS DOOR")), closed) &&
                         Contains(Reply(entry, QStringLiteral("STATUS SHIELD")), closed) && magazine;
  // Set whether or not the change is confirmed, since CurrentPass then gives the post pass next,
  // ahead of a check flag that is still True.
  runstate::SetQueryValue(runList, kPostQuery, true);
  if (confirmed) {
    step.Step = 2;
    return {};
  }
  return StatusPoll();
}

QString SensorMessage() {
  return QStringLiteral("Automatic mode cannot be used when tip sensors are disabled (via Pellion Set Up Add-In)");
}

// An absent or empty register reads as "0", the same as the value the fields start with.
QString RegisterType(const Fields &fields, int n) {
  const QString text = fields.Value(QStringLiteral("VALIDATE:Register") + QString::number(n)).toString();
  return text.isEmpty() ? QStringLiteral("0") : text;
}

// Valid follows from the text alone, so a failure must always bring a message: an empty one counts
// as success.
bool FinishValidation(Fields &fields, const QString &failText) {
  fields.Valid = failText.isEmpty();
  fields.FailText = failText;
  return fields.Valid;
}

void AddField(Fields &record, const QVariant &value, const QString &key, const QString &caption) {
  record.Add(value, key);
  if (!caption.isEmpty())
    if (const auto field = record.Item(key))
      field->Caption = caption;
}

// Waiting for the user starts chosen and automatic does not. The options are stored as 16-bit 1
// and 0, as StoreContinueFields also writes them.
void AddContinueAndRegisterFields(Fields &record, const QString &markerKey, const QString &lastRegister) {
  const auto zero = QVariant::fromValue(qint16(0));
  AddField(record, QVariant::fromValue(qint16(1)), QStringLiteral("optManual"),
           QStringLiteral("Continue: Wait for user"));
  AddField(record, zero, QStringLiteral("optAutomatic"), QStringLiteral("Continue: Automatic"));
  AddField(record, QVariant::fromValue(qint16(1)), markerKey);
  AddField(record, zero, QStringLiteral("VALIDATE:Register1"));
  AddField(record, zero, QStringLiteral("VALIDATE:Register2"));
  AddField(record, true, QStringLiteral("VALIDATE:Register2Locked"));
  AddField(record, zero, QStringLiteral("VALIDATE:Register3"));
  AddField(record, zero, lastRegister);
}

// A missing or unreadable entry falls back to waiting for the user, never to continuing
// automatically.
ContinueDefaults ReadContinueDefaults(const QString &section) {
  const IniHelper ini;
  const QString file = DefaultInstrumentFile();
  ContinueDefaults d;
  d.Manual =
      conv::ToBoolean(ini.ReadValue(section, QStringLiteral("Manual"), file, QStringLiteral("1"))).value_or(true);
  d.Automatic =
      conv::ToBoolean(ini.ReadValue(section, QStringLiteral("Automatic"), file, QStringLiteral("0"))).value_or(false);
  return d;
}

// Writes "1" or "0" under the same two entries that ReadContinueDefaults reads, so both must
// change together.
void SaveContinueDefaults(const QString &section, const Fields &fields) {
  const IniHelper ini;
  const QString file = DefaultInstrumentFile();
  const auto flag = [&](const char *key) {
    return runstate::FieldIsTrue(&fields, QString::fromLatin1(key)) ? QStringLiteral("1") : QStringLiteral("0");
  };
  ini.WriteValue(section, QStringLiteral("Manual"), file, flag("optManual"));
  ini.WriteValue(section, QStringLiteral("Automatic"), file, flag("optAutomatic"));
}

// On a serial-dilute module both options become 0, whatever was chosen.
void StoreContinueFields(Fields &fields, const QString &moduleKind, bool manual, bool automatic) {
  const bool serialDilute = moduleKind == u"SERIALDILUTE";
  fields.SetValue(QStringLiteral("optManual"), QVariant::fromValue(qint16(!serialDilute && manual ? 1 : 0)));
  fields.SetValue(QStringLiteral("optAutomatic"), QVariant::fromValue(qint16(!serialDilute && automatic ? 1 : 0)));
}

QString PostPass(Pass pass, const CmdFields &runList, const Fields *entry, const RunRecords &records, OperatorStep step,
                 OperatorPrompt &prompt) {
  switch (records.Kind()) {
  case ModuleKind::Microtiter:
    return pass == Pass::Post ? MicrotiterPost(runList, entry, records, step, prompt)
                              : MicrotiterCheck(runList, entry, records, step);
  // This module has no operator dialogue, so its first post pass ends the exchange.
  case ModuleKind::SerialDilute: runstate::SetQueryValue(runList, kPostQuery, false); return {};
  case ModuleKind::Other: return {};
  }
  return {};
}

QString RunPass(CmdFields &runList, const QString &key, qint32 &savedSSpeed, const TipCommandPasses &command,
                OperatorPrompt &prompt) {
  const auto entry = runList.Item(key);
  RunRecords records;
  ReadRunRecords(runList, records);
  const Pass pass = CurrentPass(runList);
  switch (pass) {
  case Pass::Query: {
    QString text = QueryLines(records);
    if (records.Kind() == ModuleKind::SerialDilute && command.ExtraQuery)
      text += command.ExtraQuery(records);
    // Stays True because this pass has something to ask; clearing it would mean that there are no
    // queries.
    runstate::SetQueryValue(runList, QStringLiteral("HIDDEN:GetQuery"), true);
    return text;
  }
  case Pass::Post:
  case Pass::Check: return PostPass(pass, runList, entry.get(), records, command.Step(), prompt);
  case Pass::Main: break;
  }

  // Taken before the main text is built, since a stroke in that text may change the S speed.
  // Without a reply the earlier value is kept.
  if (const auto speed = ReplyNumber(entry.get(), QStringLiteral("STATUS SPEED S")))
    savedSSpeed = *speed;
  QString text;
  if (records.Kind() != ModuleKind::Other) {
    const MainText main = command.Main(entry.get(), records);
    // A refusal goes back alone, before the volume is reset, because no tips have been changed.
    if (!main.Computed)
      return main.Text;
    text = main.Text;
  }
  // The new tips, like the head without tips, hold no liquid.
  runstate::SetQueryValue(runList, QStringLiteral("HIDDEN:Volume"), QVariant::fromValue(qint16(0)));
  return text;
}

} // namespace tipchange
