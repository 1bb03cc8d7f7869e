/*
 * Builds the instrument text of a tip change, one pass per call. RunPass fetches the records for
 * the run's module and place, then branches on the pass: the query pass asks for states, the main
 * pass runs the command's own procedure, and the post and check passes work through the operator
 * step. Between calls the progress lives in the command's step number, the saved S speed and the
 * run state's querying flags. The query pass has to come before the main pass, which takes the S
 * speed from its answer, and that speed is put back once the operator step is confirmed.
 */
#include "tipchange.h"

#include "cmdfields.h"
#include "conversions.h"
#include "fields.h"
#include "frmprompt.h"
#include "instrumenttext.h"
#include "recordreaders.h"
#include "runstate.h"
#include "sensorswitches.h"
#include "settingstext.h"

namespace tipchange {

namespace {
QString RunStateText(const CmdFields &runList, const QString &key) {
  return runstate::QueryValue(runList, key).toString();
}
} // namespace

// The test for an empty reply comes first so that a missing one counts as no match whatever the
// word is, even an empty word.
bool Contains(const QVariant &reply, const QString &word) {
  const QString text = reply.toString();
  return !text.isEmpty() && text.contains(word, Qt::CaseSensitive);
}

QVariant Reply(const Fields *entry, const QString &query) { return runstate::Answer(entry, query); }

// Nothing is kept apart from 0, so that RunPass can tell an absent S speed from a real number and
// leave the saved one alone.
std::optional<qint32> ReplyNumber(const Fields *entry, const QString &query) {
  const QString text = Reply(entry, query).toString();
  if (text.isEmpty())
    return std::nullopt;
  return conv::ToInt32(text);
}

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

namespace {
void ReadRunRecords(const QString &cage, const QString &position, const QString &plate, const QString &riser,
                    RunRecords &r) {
  // The installed records are loaded first: the record reads below are given them, and the riser
  // calculation needs their Z axis.
  LoadCurrentRecords(r.Installed);
  CurrentRecords &installed = r.Installed;
  r.TipSensorEnabled = sensorswitch::IsOn(sensorswitch::TipsInstalled());
  r.RunCage = ReadCageRecord(installed, cage, QString());
  r.Position = ReadStagePosition(installed, position, QString(), QString());
  r.Plate = ReadPlateRecord(installed, plate, QString());
  r.Riser = ReadStageRiserRecord(installed, riser, QString());
  const AxisRecord &z = installed.AxisZ;
  // Height over step size gives steps, and SignZ1 gives the direction: height 10, step size 0.05
  // and SignZ1 -1 make -200. A result that cannot be rounded to a step number counts as 0.
  r.RiserSteps = conv::StepRound(r.Riser.Height / double(z.StepSize) * double(z.SignZ1)).value_or(0);
  // RiserSteps must be set before this line, which adds it to the surface reference. Code that
  // uses ZReference must not add the riser again.
  r.ZReference = GetZReference(installed, r.Position.LowerStage, false, true).value_or(0) + r.RiserSteps;
}
} // namespace

std::shared_ptr<const RunRecords> RunRecordsOf(const CmdFields &runList) {
  const QString cage = RunStateText(runList, runstate::key::Cage);
  const QString position = runstate::PositionItem(runList);
  const QString plate = runstate::PlateTypeItem(runList);
  const QString riser = runstate::StageRiserItem(runList);
  // Every pass of every tip change reads them: the same settings and place
  // give the same records, held rather than copied (they hold the whole
  // installed instrument).
  static SettingsTextTable<std::shared_ptr<const RunRecords>> kept;
  // The separator keeps different sets of names apart: without it "A" with "BC" and "AB" with "C"
  // would share one key and so one set of records.
  const QString key = QStringList{cage, position, plate, riser}.join(QChar(u'\x1f'));
  return kept.Get(key, [&] {
    auto read = std::make_shared<RunRecords>();
    ReadRunRecords(cage, position, plate, riser, *read);
    return std::shared_ptr<const RunRecords>(std::move(read));
  });
}

// Makes a full copy that the caller may change without touching the kept records. Callers that
// only read do better with RunRecordsOf.
void ReadRunRecords(const CmdFields &runList, RunRecords &r) { r = *RunRecordsOf(runList); }

QString QueryLines(const RunRecords &records) {
  instrument::Lines text;
  text.Status(QStringLiteral("SPEED S"));
  // The kind comes from the run's module, not from the installed cage, whereas the X axis flag
  // below belongs to the installed instrument.
  if (records.Kind() == ModuleKind::Microtiter) {
    text.Status(QStringLiteral("MAGAZINE"));
    if (records.Installed.Device.HasXAxis)
      text.Status(QStringLiteral("SLIDER"));
  }
  return text;
}

QString TipChangeStroke(const CurrentRecords &installed) {
  const qint32 minSpeed = installed.AxisS.MinSpeed;
  // ClampSpeedS is a percentage of the minimum speed: 40 with a minimum of 500 gives 200. The
  // division is done in double, so a percentage below 100 is not cut to 0.
  const qint32 slowed = conv::StepRound(double(installed.Cage.ClampSpeedS) / 100.0 * double(minSpeed)).value_or(0);
  const QString s = QStringLiteral("S");
  return instrument::Lines()
      .SetSpeed(s, minSpeed)
      .Move(s, installed.Cage.ClampApproachS)
      .SetSpeed(s, slowed)
      .Move(s, installed.Cage.ClampReleaseS)
      .SetSpeed(s, minSpeed);
}

// The start volume is turned into steps, given its direction and added to the head's base: volume
// 10, factor 20, SignZ1 -1 and base 5000 give 4800. The base is the SStartBase that the syringe
// calibration stores.
std::optional<qint32> SStart(const CurrentRecords &installed) {
  const HeadTypeRecord &head = installed.Head;
  return conv::StepRound(head.SStartVolume * head.VolumeFactor * double(installed.AxisS.SignZ1) +
                         double(head.SStartBase));
}

QString SStartLine(const CurrentRecords &installed) {
  return instrument::Lines().Move(QStringLiteral("S"), SStart(installed).value_or(0));
}

// MicrotiterCheck looks the answers up by these same query names, so a name changed here must
// change there too.
QString StatusPoll() {
  return instrument::Lines()
      .Status(QStringLiteral("MAGAZINE"))
      .Status(QStringLiteral("SHIELD"))
      .Status(QStringLiteral("DOOR"));
}

void WriteInstalledTip(const CurrentRecords &installed, const QString &key) {
  installed.Ini.WriteValue(QStringLiteral("TipType"), QStringLiteral("Installed"), DefaultInstrumentFile(), key);
}

// OperatorStep is passed by value, but its Step is a reference, so setting it here changes the
// command's own step and the next pass sees it.
QString MicrotiterPost(const CmdFields &runList, const Fields *entry, const RunRecords &records, OperatorStep step,
                       OperatorPrompt &prompt) {
  if (step.Step == 1) {
    // While Show returns true each post pass sends a new poll, whose answers the check pass then
    // judges.
    if (prompt.Show(step.Message, runstate::FieldIsTrue(entry, QStringLiteral("optManual"))))
      return StatusPoll();
    // The run ended while the operator was asked: the step is abandoned,
    // the prompt goes with it, and nothing more is asked of the instrument.
    prompt.Unload();
    step.Step = 0;
    runstate::KeepPostQuerying(runList, false);
    return {};
  }
  // MicrotiterCheck has set step 2 after the confirmation. The S start move stands before the
  // saved speed line, so S travels at the speed in force until then and gets its working speed
  // back afterwards.
  if (step.Step == 2) {
    prompt.Unload();
    instrument::Lines text;
    text.Pause(QStringLiteral("2"));
    text.Append(SStartLine(records.Installed));
    text.SetSpeed(QStringLiteral("S"), step.SavedSSpeed);
    // The setting is written while the text is being built, before the instrument has carried out
    // any of these lines.
    WriteInstalledTip(records.Installed, step.InstalledTip);
    text.Move(QStringLiteral("Z"), 0);
    runstate::KeepPostQuerying(runList);
    return text;
  }
  // Any other step has nothing to wait for, so the post-query loop is ended here.
  runstate::KeepPostQuerying(runList, false);
  return {};
}

QString MicrotiterCheck(const CmdFields &runList, const Fields *entry, const RunRecords &records, OperatorStep step) {
  if (step.Step != 1)
    return {};
  const QString closed = QStringLiteral("CLOSED");
  const bool manual = runstate::FieldIsTrue(entry, QStringLiteral("optManual"));
  // With the sensor on, the magazine reply must hold the command's word. With it off, the manual
  // option stands in, so automatic mode cannot be confirmed; SensorMessage words that case.
  const bool magazine = records.TipSensorEnabled
                            ? Contains(Reply(entry, instrument::Status(QStringLiteral("MAGAZINE"))), step.MagazineWord)
                            : manual;
  const bool confirmed = Contains(Reply(entry, instrument::Status(QStringLiteral("DOOR"))), closed) &&
                         Contains(Reply(entry, instrument::Status(QStringLiteral("SHIELD"))), closed) && magazine;
  // Asked for in both outcomes: a confirmed step still needs a post pass to send the lines of step
  // 2, and an unconfirmed one needs the next poll.
  runstate::KeepPostQuerying(runList);
  if (confirmed) {
    step.Step = 2;
    return {};
  }
  return StatusPoll();
}

QString SensorMessage() {
  return QStringLiteral("Automatic mode cannot be used when tip sensors are disabled (via Pellion Set Up Add-In)");
}

QString RegisterType(const Fields &fields, int n) {
  // The keys of the first registers are made once: a read asks for them
  // for every tip command of the sequence.
  static const QList<QString> kFirstKeys = [] {
    QList<QString> keys;
    for (int i = 0; i <= 20; ++i)
      keys.append(QStringLiteral("VALIDATE:Register") + QString::number(i));
    return keys;
  }();
  // The table covers 0 to 20; a number outside it, such as 21, has its key built on the spot.
  const QString key =
      n >= 0 && n < kFirstKeys.size() ? kFirstKeys.at(n) : QStringLiteral("VALIDATE:Register") + QString::number(n);
  const QString text = fields.Value(key).toString();
  return text.isEmpty() ? QStringLiteral("0") : text;
}

bool FinishValidation(Fields &fields, const QString &failText) {
  fields.Valid = failText.isEmpty();
  fields.FailText = failText;
  return fields.Valid;
}

void AddField(Fields &record, const QVariant &value, const QString &key, const QString &caption) {
  record.Add(value, key);
  // The caption is set through the field the record holds, so the field must be added first.
  if (!caption.isEmpty())
    if (const auto field = record.Item(key))
      field->Caption = caption;
}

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

ContinueDefaults ReadContinueDefaults(const QString &section) {
  const IniHelper ini;
  const QString file = DefaultInstrumentFile();
  ContinueDefaults d;
  // Two fallbacks guard each option: the default text answers for a missing key, and value_or for
  // text that is no Boolean. Both must name the same default.
  d.Manual =
      conv::ToBoolean(ini.ReadValue(section, QStringLiteral("Manual"), file, QStringLiteral("1"))).value_or(true);
  d.Automatic =
      conv::ToBoolean(ini.ReadValue(section, QStringLiteral("Automatic"), file, QStringLiteral("0"))).value_or(false);
  return d;
}

void SaveContinueDefaults(const QString &section, const Fields &fields) {
  const IniHelper ini;
  const QString file = DefaultInstrumentFile();
  // Writes the keys that ReadContinueDefaults reads; an option that is not true is stored as "0",
  // not left out.
  const auto flag = [&](const char *key) {
    return runstate::FieldIsTrue(&fields, QString::fromLatin1(key)) ? QStringLiteral("1") : QStringLiteral("0");
  };
  ini.WriteValue(section, QStringLiteral("Manual"), file, flag("optManual"));
  ini.WriteValue(section, QStringLiteral("Automatic"), file, flag("optAutomatic"));
}

void StoreContinueFields(Fields &fields, const QString &moduleKind, bool manual, bool automatic) {
  const bool serialDilute = moduleKind == u"SERIALDILUTE";
  // Nothing here makes the options exclude each other: if the caller passes both as true, both are
  // stored as 1.
  fields.SetValue(QStringLiteral("optManual"), QVariant::fromValue(qint16(!serialDilute && manual ? 1 : 0)));
  fields.SetValue(QStringLiteral("optAutomatic"), QVariant::fromValue(qint16(!serialDilute && automatic ? 1 : 0)));
}

QString PostPass(Pass pass, const CmdFields &runList, const Fields *entry, const RunRecords &records, OperatorStep step,
                 OperatorPrompt &prompt) {
  switch (records.Kind()) {
  case ModuleKind::Microtiter:
    return pass == Pass::PostQuery ? MicrotiterPost(runList, entry, records, step, prompt)
                                   : MicrotiterCheck(runList, entry, records, step);
  case ModuleKind::SerialDilute: runstate::KeepPostQuerying(runList, false); return {};
  // Unlike the serial-dilute case, this one leaves the post-querying flag as it was.
  case ModuleKind::Other: return {};
  }
  return {};
}

QString RunPass(CmdFields &runList, const QString &key, qint32 &savedSSpeed, const TipCommandPasses &command,
                OperatorPrompt &prompt) {
  const auto entry = runList.Item(key);
  // This pointer must live as long as the reference taken from it on the next line.
  const auto held = RunRecordsOf(runList);
  const RunRecords &records = *held;
  const Pass pass = runstate::CurrentPass(runList);
  switch (pass) {
  case Pass::Query: {
    instrument::Lines text;
    text.Append(QueryLines(records));
    if (records.Kind() == ModuleKind::SerialDilute && command.ExtraQuery)
      text.Append(command.ExtraQuery(records));
    runstate::KeepQuerying(runList);
    return text;
  }
  case Pass::PostQuery:
  // The step is fetched anew on each call, so it carries the speed saved by the main pass.
  case Pass::Check: return PostPass(pass, runList, entry.get(), records, command.Step(), prompt);
  case Pass::Main: break;
  }

  // Saved before the command's procedure runs. Without a readable answer the earlier value stays,
  // rather than a 0 that would later be sent as the S speed.
  if (const auto speed = ReplyNumber(entry.get(), instrument::Status(QStringLiteral("SPEED S"))))
    savedSSpeed = *speed;
  QString text;
  if (records.Kind() != ModuleKind::Other) {
    RunRecords own = records; // the main text may change what it is given
    const MainText main = command.Main(entry.get(), own);
    // Leaving here skips the volume reset below, since no tips were changed.
    if (!main.Computed)
      return main.Text;
    text = main.Text;
  }
  // The new tips, like the head without tips, hold no liquid.
  runstate::SetVolumeHeld(runList, QVariant::fromValue(qint16(0)));
  return text;
}

} // namespace tipchange
