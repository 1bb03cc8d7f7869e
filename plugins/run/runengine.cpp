#include "runengine.h"

#include "runstate.h"

#include "calibrationcheck.h"
#include "cmdfields.h"
#include "cmdtemplates.h"
#include "conversions.h"
#include "dialogs.h"
#include "hostinterfaces.h"
#include "icmd.h"
#include "icmdform.h"
#include "icmds.h"
#include "iconnectionreport.h"
#include "imachinecontrol.h"
#include "instrumentlists.h"
#include "listhelpers.h"
#include "messagerouter.h"
#include "recordreaders.h"
#include "showmessagedialogue.h"
#include "waiting.h"

#include <QDate>
#include <QLocale>
#include <QStringList>
#include <QWidget>
#include <cmath>

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kQueryKey = QStringLiteral("QUERY");
const QString kGetQuery = QStringLiteral("HIDDEN:GetQuery");
const QString kPostQuery = QStringLiteral("HIDDEN:PostQuery");
const QString kCheckPostQuery = QStringLiteral("HIDDEN:CheckPostQuery");
const QString kFailQuery = QStringLiteral("HIDDEN:FailQuery");
const QString kIgnoreQuery = QStringLiteral("HIDDEN:IgnoreQuery");

constexpr int kNotAvailable = 408;
constexpr int kRetryPauseMs = 50;

// A stored flag as the command plug-ins leave it, read by their own rule.
bool FlagValue(const QVariant &value) { return runstate::IsTrue(value); }

bool Flag(const Fields &query, const QString &key) { return FlagValue(query.Value(key)); }
void SetFlag(Fields &query, const QString &key, bool on) { query.SetValue(key, on); }

QString FieldText(const std::shared_ptr<Fields> &entry, const QString &key) {
  return entry ? entry->Value(key).toString() : QString();
}

// The record number of the first item of a type section whose caption is `caption`.
QString ItemNumber(const QString &section, const QString &caption) {
  return QString::number(FindIniItemIndex(section, caption, 0));
}

QString Lines(const QStringList &lines) { return lines.join(kCrLf); }

} // namespace

RunEngine::RunEngine(RunView *view)
    : view_(view), strings_({{1200, "Sequence file"},
                             {1201, "Progress"},
                             {1202, "Estimated time remaining"},
                             {1204, "Last run date"},
                             {1205, "Last run duration"},
                             {1404, "Run completed, ready"},
                             {1408, "N/A"},
                             {1409, "Run aborted"},
                             {1413, "Pause or Abort run execution"},
                             {1419, "Pause reached, continue in"},
                             {1420, "seconds"},
                             {1421, "Pause reached. Press OK to continue."},
                             {1422, "Execute run, pause"}}) {}

RunEngine::~RunEngine() = default;

// Links, questions, log -------------------------------------------------------

std::shared_ptr<IMachineControl> RunEngine::Link() const {
  return orbelleCmds_ ? orbelleCmds_->MachineControl() : nullptr;
}

std::shared_ptr<IMachineControl> RunEngine::PollLink() const {
  return objectParent_ ? objectParent_->MachineControl() : nullptr;
}

bool RunEngine::Aborted() const {
  // Without a link nothing can be sent: a run then ends instead of retrying.
  const auto link = Link();
  return !link || link->Abort();
}

void RunEngine::SetAbort(bool on) {
  if (const auto link = Link())
    link->setAbort(on);
}

qint16 RunEngine::Ask(const QString &prompt, qint16 buttons, const QString &title, qint16 style) {
  if (auto *router = dynamic_cast<MessageRouter *>(objectParent_.get()))
    return router->ShowMessageDialogue(prompt, buttons, title, style);
  return pellion::ShowMessageDialogue(objectParent_.get(), prompt, buttons, title, orbelleCmds_.get(), style);
}

void RunEngine::Log(const QString &text) {
  if (logging_ && objectParent_)
    objectParent_->LogText(text);
}

bool RunEngine::WaitSeconds(double seconds) {
  const auto ms = static_cast<int>(std::llround(seconds * 1000.0));
  return waiting::WaitUntil({}, ms, [this] { return Aborted(); }) != waiting::WaitResult::Aborted;
}

// Status display ---------------------------------------------------------------

void RunEngine::ShowStatusText(const QString &text) {
  if (!host_)
    return;
  host::SetStatusText(host_, text);
  if (auto *window = qobject_cast<QWidget *>(host_.data()))
    window->update();
  waiting::Yield();
}

void RunEngine::ShowCurrentCommand(const QString &text) {
  if (host_)
    host::SetStatusText(host_, QStringLiteral(" ") + text);
  if (const auto link = Link())
    link->setStatus(text);
}

// Sending ----------------------------------------------------------------------

qint16 RunEngine::AskCommandFailure(const QString &) {
  // A failed exchange is always tried again; only an abort ends it. A link
  // that fails at once (a port gone) would otherwise retry without letting
  // the window breathe, and the Stop button could never end the run.
  waiting::WaitUntil({}, kRetryPauseMs, [this] { return Aborted(); });
  return msgbox::Retry;
}

bool RunEngine::SendCommandLines(const QString &text, QString &reply, bool ignoreFailures, const QString &statusText) {
  const QStringList parts = text.split(kCrLf);
  for (const QString &part : parts) {
    for (bool done = false; !done;) {
      if (Aborted())
        return false;
      reply.clear();
      if (part.isEmpty())
        break;
      if (part.contains(QStringLiteral("INTERNAL_PAUSE"))) {
        const double seconds = conv::LeadingNumber(part.section(u',', 1, 1));
        if (seconds > 0)
          WaitSeconds(seconds);
        break;
      }
      // Poll until the motion system reports itself working, then send.
      for (;;) {
        reply.clear();
        const auto poll = PollLink();
        const bool polled = poll && poll->SendCommand(QStringLiteral("STATUS MOTION"), &reply, false);
        if (!polled || reply.isEmpty()) {
          // A silent or failed poll never lets the line be passed over in a
          // run: it is tried again until it is answered or the run aborted.
          // Only the pump lines of a Stop may stay unsent.
          if (!ignoreFailures)
            AskCommandFailure(statusText);
          else
            done = true;
          break;
        }
        if (reply.contains(QStringLiteral("MOTION=WORKING"))) {
          const auto link = Link();
          const bool sent = link && link->SendCommand(part, &reply, false);
          if (sent || ignoreFailures)
            done = true;
          else
            AskCommandFailure(statusText);
          break;
        }
      }
    }
  }
  return true;
}

void RunEngine::RunTimedPause(const QString &text) {
  const QStringList parts = text.split(u',');
  const double seconds = conv::LeadingNumber(parts.value(1));
  QString message = parts.value(3);
  message.replace(QChar(0xFF), u',');
  if (seconds > 0) {
    view_->SetUserMessage(message);
    QElapsedTimer timer;
    timer.start();
    for (;;) {
      const double left = seconds - timer.elapsed() / 1000.0;
      if (left <= 0 || Aborted())
        break;
      ShowStatusText(LoadLanguageString(419) + u' ' + QString::number(static_cast<qint64>(std::floor(left))) + u' ' +
                     LoadLanguageString(420));
      waiting::WaitUntil({}, static_cast<int>(std::min(100.0, std::ceil(left * 1000.0))), [this] { return Aborted(); });
    }
    if (conv::ToBoolean(parts.value(2)).value_or(false)) {
      for (int i = 0; i < 5; ++i) {
        view_->Beep();
        waiting::Wait(1.0);
      }
    }
    view_->SetUserMessage(QString());
    return;
  }
  Ask(parts.value(0) + kCrLf + message + kCrLf + kCrLf + LoadLanguageString(421), msgbox::OKOnly,
      LoadLanguageString(422), 0);
}

// Passes -----------------------------------------------------------------------

bool RunEngine::RunQueries(const QString &flagKey, Fields &query, Fields &entry, const QString &text) {
  if (!Flag(query, flagKey))
    return true;
  const QStringList lines = text.split(kCrLf);
  for (const QString &line : lines) {
    if (line.isEmpty())
      continue;
    QString reply;
    if (!SendCommandLines(line, reply, false, entry.Text))
      return false;
    reply.remove(kCrLf);
    const qsizetype equals = reply.indexOf(u'=');
    const QString answer = equals < 0 ? reply : reply.mid(equals + 1);
    const QString key = QStringLiteral("HIDDEN:Query") + line;
    if (!entry.SetValue(key, answer))
      entry.Add(answer, key);
  }
  return true;
}

qint16 RunEngine::AskQueryFailure(const QString &caption, const QString &text) {
  return Ask(caption + kCrLf + kCrLf + text, msgbox::AbortRetryIgnore, QStringLiteral("Query fail"),
             msgbox::DefaultButton2);
}

bool RunEngine::RunEntry(Fields &entry, Fields &query, bool testMode, bool &retry) {
  const QString templateKey = entry.Key.section(u'.', 0, 0);
  const auto templates = orbelleCmds_ ? orbelleCmds_->CmdTemplates() : nullptr;
  const auto cmd = templates ? templates->Item(templateKey) : nullptr;
  const auto form = cmd ? cmd->Form() : nullptr;
  Log(QStringLiteral("******* Command : ") + entry.Text);
  if (!form)
    return true; // a command whose plug-in is missing has nothing to send
  CmdFields &list = *running_;
  list.GetFields(form.get(), entry.Key);

  // Query pass.
  SetFlag(query, kGetQuery, true);
  SetFlag(query, kCheckPostQuery, false);
  SetFlag(query, kPostQuery, false);
  SetFlag(query, kFailQuery, false);
  QString text = form->Execute(list, entry.Key, testMode);
  if (!testMode)
    entry.Changed = false;
  ShowCurrentCommand(entry.Text);
  const bool queried = RunQueries(kGetQuery, query, entry, text);
  waiting::Yield();
  if (!queried)
    return false;

  // Main pass.
  SetFlag(query, kGetQuery, false);
  SetFlag(query, kFailQuery, false);
  text = form->Execute(list, entry.Key, testMode);
  waiting::Yield();
  if (Flag(query, kFailQuery)) {
    switch (AskQueryFailure(entry.Text, text)) {
    case msgbox::Abort: return false;
    case msgbox::Retry: retry = true; return true;
    case msgbox::Ignore:
      SetFlag(query, kFailQuery, false);
      SetFlag(query, kIgnoreQuery, true);
      text = form->Execute(list, entry.Key, testMode);
      SetFlag(query, kIgnoreQuery, false);
      break;
    default: break;
    }
  }
  if (text.contains(QStringLiteral("PAUSED"))) {
    RunTimedPause(text);
    return true;
  }
  QString reply;
  if (!SendCommandLines(text, reply, false, entry.Text))
    return false;

  // Post-query cycles, for as long as the command asks for them.
  do {
    SetFlag(query, kPostQuery, true);
    SetFlag(query, kCheckPostQuery, false);
    text = form->Execute(list, entry.Key, testMode);
    if (Flag(query, kPostQuery)) {
      if (text.contains(QStringLiteral("PAUSED")))
        RunTimedPause(text);
      else if (!RunQueries(kPostQuery, query, entry, text))
        return false;
      SetFlag(query, kPostQuery, false);
      SetFlag(query, kCheckPostQuery, true);
      text = form->Execute(list, entry.Key, testMode);
      if (Flag(query, kFailQuery)) {
        switch (AskQueryFailure(entry.Text, text)) {
        case msgbox::Abort: return false;
        case msgbox::Ignore:
          SetFlag(query, kFailQuery, false);
          SetFlag(query, kIgnoreQuery, true);
          break;
        case msgbox::Retry:
          SetFlag(query, kPostQuery, false);
          retry = true;
          break;
        default: break;
        }
      }
    }
    waiting::Yield();
  } while (!retry && Flag(query, kPostQuery));
  return true;
}

void RunEngine::CommandLoop(bool testMode, const QString &testKey, Fields &query) {
  auto runEntry = [&](Fields &entry, bool &retry) {
    const bool goOn = RunEntry(entry, query, testMode, retry);
    // An Ignore answered in a check pass holds for the command that asked only.
    SetFlag(query, kIgnoreQuery, false);
    return goOn;
  };
  if (testMode) {
    if (const auto entry = running_->Item(testKey)) {
      bool retry = false; // a test runs its entry once: Retry ends it
      runEntry(*entry, retry);
    }
    view_->SetProgressValue(1);
    return;
  }
  const int count = running_->Count();
  for (int i = 1; i <= count; ++i) {
    const auto entry = running_->Item(i);
    if (entry && entry->Key != kQueryKey && entry->Selected) {
      bool retry = false;
      const bool goOn = runEntry(*entry, retry);
      if (!goOn || Aborted())
        return;
      if (retry) {
        view_->SetProgressValue(i - 1);
        --i;
        continue;
      }
    }
    view_->SetProgressValue(i);
  }
}

// Start and end of a run -------------------------------------------------------

std::shared_ptr<Fields> RunEngine::MainSequenceEntry() const {
  if (!runList_)
    return nullptr;
  // A single-command test hands the document itself, whose Main Sequence
  // has no run-list number.
  if (auto entry = runList_->Item(QStringLiteral("MAINSEQUENCE.1.1")))
    return entry;
  return runList_->Item(QStringLiteral("MAINSEQUENCE.1"));
}

bool RunEngine::PreRunChecks(const std::shared_ptr<Fields> &mainEntry) {
  const QString file = DefaultInstrumentFile();
  const IniHelper &ini = records_.Ini;
  const bool kvxExcluded = IsKVXExcluded().value_or(false);
  auto fail = [this](const QStringList &prompt, const QString &status, qint16 buttons = msgbox::OKCancel) {
    Ask(Lines(prompt), buttons, QStringLiteral("Error"), 0);
    if (!status.isEmpty())
      ShowStatusText(status);
    return false;
  };

  ShowStatusText(QStringLiteral("Veriying pipetting module"));
  const CageTypeRecord cage =
      ReadCageRecord(records_, ItemNumber(QStringLiteral("CageType"), FieldText(mainEntry, "cboPellionCageType")), {});
  const QString kind = cage.Kind;
  const QString moduleStatus = QStringLiteral("Incorrect pipetting module");
  if (kind == QLatin1String("SERIALDILUTE") && kvxExcluded)
    return fail({"Error: Pipetting Module", "", "This software is not configured for the KVX pipetting module."},
                moduleStatus);
  if (records_.Cage.Key != cage.Key)
    return fail({"Error: Pipetting Module", "", "This sequence file requires a " + cage.Caption, "",
                 "Please install one before restarting this file."},
                moduleStatus);

  const bool preinstalled = mainEntry && FlagValue(mainEntry->Value(QStringLiteral("chkPellionPreinstalledHead")));
  if (preinstalled) {
    ShowStatusText(QStringLiteral("Verifying preinstalled head type"));
    if (kind == QLatin1String("SERIALDILUTE")) {
      const NestTypeRecord nest = ReadNestRecord(
          records_, ItemNumber(QStringLiteral("NestType"), FieldText(mainEntry, "cboPellionNestType")), {}, {});
      if (records_.Nest.Key != nest.Key)
        return fail({"Warning: Nest", "", "This sequence file requires the " + nest.Caption, "",
                     "Please install one and use the Pellion Setup Add-In module",
                     "to specify the correct nest type before restarting this file."},
                    QStringLiteral("Incorrect pipette head nest type"));
    }
    CurrentRecords scratch = records_; // reading a head may reload the axes
    const HeadTypeRecord head =
        ReadHeadRecord(scratch, ItemNumber(QStringLiteral("HeadType"), FieldText(mainEntry, "cboPellionHeadType")), {});
    const bool rfid =
        conv::ToBoolean(ini.ReadValue(QStringLiteral("DeviceType"), QStringLiteral("SensorEnableRFID"), file, {}))
            .value_or(true);
    if (rfid) {
      if (records_.Head.Key != head.Key)
        return fail({"Warning: Pipette Head", "", "This sequence file requires the " + head.Caption + " pipette head.",
                     "", "Please visually check that the correct head is installed.", "",
                     "If it is installed you can either click [Start] and try again, or",
                     "disable RFID via the Pellion Set Up Add-In menu before retrying.", "",
                     "If the wrong pipette head is installed, please use the Pellion touch panel or the "
                     "Change Pipette Head and Tips Add-In menu to install the correct one."},
                    QStringLiteral("Incorrect pipette head"));
    } else {
      records_.Ini.WriteValue(QStringLiteral("HeadType"), QStringLiteral("Installed"), file, head.Key);
    }
  }

  const DeviceTypeRecord &device = records_.Device;
  if (device.PreRunVerifyDeviceIsCalibrated) {
    ShowStatusText(QStringLiteral("Verifying calibration status"));
    const QString addIn =
        QStringLiteral("Please use the Pellion Calibration Add-In before attempting to run this sequence file.");
    const bool microtiter = kind == QLatin1String("MICROTITER");
    const bool serialDilute = kind == QLatin1String("SERIALDILUTE");
    if (microtiter && !device.MicrotiterIsCalibrated)
      return fail({"This Pellion has not been calibrated to use a 96/384 pipetting module", "", addIn},
                  QStringLiteral("Pellion not calibrated for 96/384 pipetting"));
    if (serialDilute && !device.SerialDiluteIsCalibrated)
      return fail({"This Pellion has not been calibrated to use a 1/8/12 channel pipetting module", "", addIn},
                  QStringLiteral("Pellion not calibrated for 1/8/12 channel pipetting"));
    const bool xyz = device.AxisCalibratedXY && device.AxisCalibratedZ;
    const bool full =
        (!microtiter || xyz) &&
        (!serialDilute || (xyz && device.AxisCalibratedSDXY && device.AxisCalibratedSDNest && device.AxisCalibratedS));
    if (!full)
      return fail({"This Pellion has not been fully calibrated.", "", addIn},
                  QStringLiteral("Pellion not fully calibrated"));
  }

  ShowStatusText(QStringLiteral("Verifying pipette loading requirement"));
  bool headCollectCheck = kind == QLatin1String("SERIALDILUTE") && !preinstalled;
  bool needsPumps = false;
  for (const auto &record : *runList_) {
    if (headCollectCheck && record->Selected &&
        record->Key.contains(QStringLiteral("HEADCOLLECT."), Qt::CaseInsensitive)) {
      const NestTypeRecord nest =
          ReadNestRecord(records_, ItemNumber(QStringLiteral("NestType"), FieldText(record, "cboPosition")), {}, {});
      if (nest.Key != records_.Nest.Key)
        return fail({"Error: Nest", "", "This sequence file requires the " + nest.Caption, "",
                     "Please install one and use the Pellion Setup Add-In module",
                     "to specify the correct nest type before restarting this file."},
                    QStringLiteral("Incorrect pipette head nest type"));
      headCollectCheck = false;
    }
    if (record->Key.contains(QStringLiteral("WASHTIPS")) || record->Key.contains(QStringLiteral("PUMPCONTROL")))
      needsPumps = true;
  }

  if (needsPumps) {
    ShowStatusText(QStringLiteral("Verifying pump module status"));
    QString reply;
    if (const auto poll = PollLink())
      poll->SendCommand(QStringLiteral("STATUS PUMPS"), &reply, false);
    if (reply.contains(QStringLiteral("OPEN")))
      return fail({"Please ensure that the pump module is connected and switched on"},
                  QStringLiteral("Pump module not connected or switched on"), msgbox::OKOnly);
  }
  return true;
}

void RunEngine::ResetQuery(Fields &query) {
  auto add = [&query](const char *key, const QVariant &value) { query.Add(value, QString::fromLatin1(key)); };
  const QVariant zero = QVariant::fromValue<qint16>(0);
  add("HIDDEN:CheckPostQuery", false);
  add("HIDDEN:GetQuery", true);
  add("HIDDEN:PostQuery", true);
  add("HIDDEN:FailQuery", false);
  add("HIDDEN:IgnoreQuery", false);
  for (const char *key :
       {"HIDDEN:Position", "HIDDEN:StageRiserType", "HIDDEN:PlateType", "HIDDEN:Volume", "HIDDEN:CurrentX",
        "HIDDEN:CurrentY", "HIDDEN:CurrentSDX", "HIDDEN:CurrentSDY", "HIDDEN:CurrentZ", "HIDDEN:CurrentS"})
    add(key, zero);
  add("HIDDEN:LowerStageLocked", false);
  add("HIDDEN:SSpeed", QVariant::fromValue<qint32>(records_.AxisS.DefaultSpeed));
  add("HIDDEN:ZSpeed", QVariant::fromValue<qint32>(records_.AxisZ.DefaultSpeed));
  add("HIDDEN:XSpeed", QVariant::fromValue<qint32>(records_.AxisX.DefaultSpeed));
  add("HIDDEN:YSpeed", QVariant::fromValue<qint32>(records_.AxisY.DefaultSpeed));
  add("HIDDEN:SDXSpeed", QVariant::fromValue<qint32>(records_.AxisSDX.DefaultSpeed));
  add("HIDDEN:SDYSpeed", QVariant::fromValue<qint32>(records_.AxisSDY.DefaultSpeed));
  add("HIDDEN:Cage", records_.Cage.Key);
  add("HIDDEN:Head", records_.Head.Key);
  add("HIDDEN:Nest", records_.Nest.Key);
  add("HIDDEN:NestPosition", zero);
  add("HIDDEN:Tip", records_.Tip.Key);
}

QString RunEngine::AxisInitialisationText() const {
  QStringList lines;
  auto speed = [&lines](const char *axis, const AxisRecord &record) {
    lines << QStringLiteral("SET_SPEED %1 %2").arg(QLatin1String(axis)).arg(record.DefaultSpeed);
  };
  speed("S", records_.AxisS);
  speed("Z", records_.AxisZ);
  if (records_.Device.HasXAxis)
    speed("X", records_.AxisX);
  speed("Y", records_.AxisY);
  if (records_.Cage.Kind == QLatin1String("SERIALDILUTE")) {
    speed("SD_X", records_.AxisSDX);
    speed("SD_Y", records_.AxisSDY);
  }
  lines << QStringLiteral("MOVE Z 0");
  const QString file = DefaultInstrumentFile();
  for (int n = 1;; ++n) {
    const QString item =
        records_.Ini.ReadValue(QStringLiteral("FileExecution"), QStringLiteral("Item%1").arg(n), file, {});
    lines << item; // the first empty item is sent as an empty line, which is passed over
    if (item.isEmpty())
      break;
  }
  QString text;
  for (const QString &line : std::as_const(lines))
    text += line + kCrLf;
  return text;
}

void RunEngine::StartRun(bool bTestMode, const QString &sTestKey) {
  // A Start that reaches the page from inside a wait of the run in progress
  // is not a second run.
  if (!runList_ || inRun_)
    return;
  inRun_ = true;
  struct Done {
    bool &flag;
    ~Done() { flag = false; }
  } done{inRun_};
  const QString file = DefaultInstrumentFile();
  const QString portLog =
      records_.Ini.ReadValue(QStringLiteral("Settings_Communication"), QStringLiteral("PortLog"), file, "PARTIAL");
  logging_ = portLog == QLatin1String("PARTIAL") || portLog == QLatin1String("FULL");
  Log(QStringLiteral("******* Run start"));
  Log(QStringLiteral("******* Sequence file : ") + runList_->FileInfo().Filename);

  clock_.start();
  view_->SetDurationText(LoadLanguageString(kNotAvailable));
  view_->SetProgressValue(0);
  ShowCurrentCommand(QString());
  SetAbort(false);
  ShowStatusText(QStringLiteral("Confirming Pellion availability"));
  if (const auto link = Link()) {
    link->setPortOpen(true);
    // The connection could not learn what is fitted: the run is refused
    // with the reason, not with what stale settings would suggest.
    if (const QString fault = ConnectionFaultOf(*link); !fault.isEmpty()) {
      Ask(fault, msgbox::OKCancel, QStringLiteral("Error"), 0);
      return;
    }
  }

  QString reply;
  const auto poll = PollLink();
  if (poll)
    poll->SendCommand(QStringLiteral("STATUS MODE"), &reply, false);
  if (!reply.contains(QStringLiteral("SERIAL")) && !reply.contains(QStringLiteral("REMOTE")) &&
      !reply.contains(QStringLiteral("USB"))) {
    Ask(QStringLiteral("Please ensure that the device is in Remote Mode"), msgbox::OKCancel, QStringLiteral("Error"),
        0);
    return;
  }
  reply.clear();
  poll->SendCommand(QStringLiteral("STATUS MOTION"), &reply, false);

  LoadCurrentRecords(records_);
  if (!PreRunChecks(MainSequenceEntry()))
    return;

  running_ = runList_;
  auto query = running_->Item(kQueryKey);
  if (!query)
    query = running_->Add(nullptr, QString(), kQueryKey);
  ResetQuery(*query);

  SetAbort(false);
  view_->SetProgressMax(running_->Count() - 1);
  const bool verified = VerifyDeviceCalibration(objectParent_.get(), records_);

  const bool preRunReset =
      conv::ToBoolean(records_.Ini.ReadValue(QStringLiteral("FileExecution"), QStringLiteral("PreRunReset"), file, "1"))
          .value_or(false);
  if (preRunReset && verified) {
    ShowStatusText(QStringLiteral("Initializing Pellion axis default parameters"));
    QString initReply;
    SendCommandLines(AxisInitialisationText(), initReply, false, QStringLiteral("Initializing Pellion"));
  }

  view_->SetClockRunning(true);
  if (bTestMode || verified) {
    CommandLoop(bTestMode, sTestKey, *query);
    if (!bTestMode) {
      SetAbort(false);
      if (const auto link = Link())
        link->ResetDevice(QString());
    }
  }
  CloseRun(bTestMode, query);
}

void RunEngine::CloseRun(bool testMode, const std::shared_ptr<Fields> &query) {
  if (!testMode) {
    while (query->Count() > 0)
      query->Remove(1);
  }
  view_->SetProgressValue(running_->Count() - 1);
  if (const auto link = Link()) {
    link->setPortOpen(false);
    link->setAbort(true); // held until the next run starts
  }
  view_->SetClockRunning(false);
  ShowStatusText(LoadLanguageString(404));
  FileInfo &info = running_->FileInfo();
  info.LastRunDate = RunDateText(QDate::currentDate());
  info.LastRunDuration = DurationText(clock_.elapsed() / 1000);
  running_->Changed = true;
  host::SetChanged(host_, true);
  UpdateFrame();
  Log(QStringLiteral("******* Run end"));
}

// Page and clock ---------------------------------------------------------------

void RunEngine::UpdateFrame() {
  if (!runList_)
    return;
  const FileInfo &info = runList_->FileInfo();
  view_->SetFileTexts(info.Filename.isEmpty() ? QStringLiteral("<New>") : info.Filename, info.LastRunDate,
                      info.LastRunDuration.isEmpty() ? LoadLanguageString(kNotAvailable) : info.LastRunDuration);
  const QString rfid = records_.Ini.ReadValue(QStringLiteral("DeviceType"), QStringLiteral("SensorEnableRFID"),
                                              DefaultInstrumentFile(), {});
  if (conv::ToBoolean(rfid).value_or(true))
    return;
  CurrentRecords scratch;
  const HeadTypeRecord head = ReadHeadRecord(
      scratch, ItemNumber(QStringLiteral("HeadType"), FieldText(MainSequenceEntry(), "cboPellionHeadType")), {});
  view_->SetUserMessage(Lines({"Automatic RFID pipette head detection is currently disabled.", "",
                               "Either re-enable RFID, via the Pellion Setup Add-In module, "
                               "or visually check that the following head is installed:",
                               "", head.Caption}));
}

void RunEngine::ClockTick() {
  if (!runList_ || !clock_.isValid())
    return;
  const QString last = runList_->FileInfo().LastRunDuration;
  if (last.isEmpty())
    return;
  const QString remaining = RemainingText(last, clock_.elapsed() / 1000);
  if (!remaining.isEmpty())
    view_->SetDurationText(remaining);
}

QString RunEngine::DurationText(qint64 seconds) {
  seconds = std::max<qint64>(seconds, 0);
  const qint64 hours = seconds / 3600;
  const qint64 minutes = seconds / 60 - hours * 60;
  const qint64 rest = seconds - hours * 3600 - minutes * 60;
  return QStringLiteral("%1:%2:%3")
      .arg(hours, 2, 10, QLatin1Char('0'))
      .arg(minutes, 2, 10, QLatin1Char('0'))
      .arg(rest, 2, 10, QLatin1Char('0'));
}

QString RunEngine::RemainingText(const QString &lastDuration, qint64 elapsedSeconds) {
  const QStringList parts = lastDuration.split(u':');
  if (parts.size() != 3)
    return {};
  qint64 total = 0;
  for (const QString &part : parts) {
    bool ok = false;
    const qint64 n = part.trimmed().toLongLong(&ok);
    if (!ok || n < 0)
      return {};
    total = total * 60 + n;
  }
  return DurationText(std::max<qint64>(total - elapsedSeconds, 0));
}

QString RunEngine::RunDateText(const QDate &date) {
  return QLocale(QLocale::English).toString(date, QStringLiteral("dd-MMM-yyyy"));
}

// Stop -------------------------------------------------------------------------

void RunEngine::PauseRun() {
  view_->SetClockRunning(false);
  QString reply;
  SendCommandLines(QStringLiteral("STATUS PUMPS"), reply, true, QString());
  const bool connected = reply.contains(QStringLiteral("CLOSED"));
  bool running[3] = {false, false, false};
  if (connected) {
    for (int n = 1; n <= 3; ++n) {
      SendCommandLines(QStringLiteral("STATUS PUMP_%1").arg(n), reply, true, QString());
      running[n - 1] = reply.contains(QStringLiteral("CRUISING"));
      SendCommandLines(QStringLiteral("STOP PUMP_%1").arg(n), reply, true, QString());
    }
  }
  const qint16 answer =
      Ask(Lines({"Stop button has been clicked.", "", "Click [OK] to continue, click [Cancel] to abort."}),
          msgbox::OKCancel, LoadLanguageString(413), 0);
  if (answer == msgbox::OK) {
    ShowStatusText(QStringLiteral("Continuing, please wait..."));
    if (connected) {
      for (int n = 1; n <= 3; ++n) {
        if (running[n - 1])
          SendCommandLines(QStringLiteral("START PUMP_%1").arg(n), reply, true, QString());
      }
    }
    view_->SetClockRunning(true);
  } else if (answer == msgbox::Cancel) {
    ShowStatusText(LoadLanguageString(409));
    SetAbort(true);
  }
}
