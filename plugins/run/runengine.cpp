#include "runengine.h"

#include "calibrationcheck.h"
#include "cmdfields.h"
#include "cmdtemplates.h"
#include "conversions.h"
#include "dialogs.h"
#include "hostinterfaces.h"
#include "icmd.h"
#include "icmdform.h"
#include "icmds.h"
#include "imachinecontrol.h"
#include "iniitemindex.h"
#include "instrumentlists.h"
#include "instrumentreply.h"
#include "instrumenttext.h"
#include "machinesend.h"
#include "messagerouter.h"
#include "prerunchecks.h"
#include "recordreaders.h"
#include "runpasses.h"
#include "runstate.h"
#include "sensorswitches.h"
#include "sequencefile.h"
#include "showmessagedialogue.h"
#include "waiting.h"

#include <QDate>
#include <QStringList>
#include <QWidget>
#include <cmath>

namespace {

const QString kCrLf = QStringLiteral("\r\n");
namespace key = runstate::key;

// The run's own language strings (the table the engine is built with).
constexpr int kRunCompleted = 404;
constexpr int kNotAvailable = 408;
constexpr int kRunAborted = 409;
constexpr int kPauseOrAbortTitle = 413;
constexpr int kPauseCountdown = 419;
constexpr int kSeconds = 420;
constexpr int kPausePressOk = 421;
constexpr int kPauseTitle = 422;
constexpr int kRetryPauseMs = 50;

// A stored flag as the command plug-ins leave it, read by their own rule.
bool FlagValue(const QVariant &value) { return runstate::IsTrue(value); }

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

// The run carries out the passes' text on the instrument.
class RunEngine::EngineCarrier final : public runpasses::Carrier {
public:
  explicit EngineCarrier(RunEngine &engine) : engine_(engine) {}
  bool Send(const QString &text, QString &reply, const QString &statusText) override {
    return engine_.SendCommandLines(text, reply, false, statusText);
  }
  void Pause(const QString &text) override { engine_.RunTimedPause(text); }
  qint16 AskQueryFailure(const QString &caption, const QString &text) override {
    return engine_.AskQueryFailure(caption, text);
  }
  void CommandShown(const QString &text) override { engine_.ShowCurrentCommand(text); }
  void Breathe() override { waiting::Yield(); }

private:
  RunEngine &engine_;
};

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
        const bool polled = poll && poll->SendCommand(instrument::Status(QStringLiteral("MOTION")), &reply, false);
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
      ShowStatusText(LoadLanguageString(kPauseCountdown) + u' ' +
                     QString::number(static_cast<qint64>(std::floor(left))) + u' ' + LoadLanguageString(kSeconds));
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
  Ask(parts.value(0) + kCrLf + message + kCrLf + kCrLf + LoadLanguageString(kPausePressOk), msgbox::OKOnly,
      LoadLanguageString(kPauseTitle), 0);
}

// Passes -----------------------------------------------------------------------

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
  EngineCarrier carrier(*this);
  return runpasses::RunEntry(carrier, *form, *running_, entry, query, testMode, retry);
}

bool RunEngine::CommandLoop(bool testMode, const QString &testKey, Fields &query) {
  auto runEntry = [&](Fields &entry, bool &retry) {
    const bool goOn = RunEntry(entry, query, testMode, retry);
    // An Ignore answered in a check pass holds for the command that asked only.
    SetFlag(query, key::IgnoreQuery, false);
    return goOn;
  };
  if (testMode) {
    bool goOn = true;
    if (const auto entry = running_->Item(testKey)) {
      bool retry = false; // a test runs its entry once: Retry ends it
      goOn = runEntry(*entry, retry);
    }
    view_->SetProgressValue(1);
    return goOn && !Aborted();
  }
  const int count = running_->Count();
  for (int i = 1; i <= count; ++i) {
    const auto entry = running_->Item(i);
    if (entry && entry->Key != runstate::QueryKey() && entry->Selected) {
      bool retry = false;
      const bool goOn = runEntry(*entry, retry);
      if (!goOn || Aborted())
        return false;
      if (retry) {
        view_->SetProgressValue(i - 1);
        --i;
        continue;
      }
    }
    view_->SetProgressValue(i);
  }
  return !Aborted();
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

prerun::Input RunEngine::PreRunInput(const std::shared_ptr<Fields> &mainEntry) const {
  prerun::Input in;
  in.Installed = &records_;
  in.KvxExcluded = IsKVXExcluded().value_or(false);
  in.RfidEnabled = sensorswitch::IsOn(records_.Ini, sensorswitch::RFID(), DefaultInstrumentFile());
  in.Cage =
      ReadCageRecord(records_, ItemNumber(QStringLiteral("CageType"), FieldText(mainEntry, "cboPellionCageType")), {});
  in.PreinstalledHead = mainEntry && FlagValue(mainEntry->Value(QStringLiteral("chkPellionPreinstalledHead")));
  if (in.PreinstalledHead) {
    in.Nest = ReadNestRecord(
        records_, ItemNumber(QStringLiteral("NestType"), FieldText(mainEntry, "cboPellionNestType")), {}, {});
    CurrentRecords scratch = records_; // reading a head may reload the axes
    in.Head =
        ReadHeadRecord(scratch, ItemNumber(QStringLiteral("HeadType"), FieldText(mainEntry, "cboPellionHeadType")), {});
  }
  for (const auto &record : *runList_)
    if (record->Selected && record->Key.contains(QStringLiteral("HEADCOLLECT."), Qt::CaseInsensitive)) {
      in.HeadCollectNest =
          ReadNestRecord(records_, ItemNumber(QStringLiteral("NestType"), FieldText(record, "cboPosition")), {}, {});
      break;
    }
  return in;
}

bool RunEngine::PreRunChecks(const std::shared_ptr<Fields> &mainEntry) {
  const auto refuse = [this](const prerun::Refusal &refusal) {
    Ask(Lines(refusal.Prompt), refusal.Buttons, QStringLiteral("Error"), 0);
    if (!refusal.Status.isEmpty())
      ShowStatusText(refusal.Status);
    return false;
  };

  const prerun::Result result = prerun::Check(PreRunInput(mainEntry));
  for (const QString &step : result.Steps)
    ShowStatusText(step);
  if (result.InstallHead)
    records_.Ini.WriteValue(QStringLiteral("HeadType"), QStringLiteral("Installed"), DefaultInstrumentFile(),
                            *result.InstallHead);
  if (result.Refused)
    return refuse(*result.Refused);

  if (prerun::NeedsPumps(*runList_)) {
    ShowStatusText(prerun::PumpStep());
    QString reply;
    if (const auto poll = PollLink())
      poll->SendCommand(instrument::Status(QStringLiteral("PUMPS")), &reply, false);
    if (const auto refusal = prerun::CheckPumps(reply))
      return refuse(*refusal);
  }
  return true;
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
    if (const QString fault = link->ConnectionFault(); !fault.isEmpty()) {
      Refuse(fault, RefusalText(fault));
      return;
    }
  }

  QString reply;
  const auto poll = PollLink();
  const QString modeQuery = instrument::Status(QStringLiteral("MODE"));
  const bool answered = poll && poll->SendCommand(modeQuery, &reply, false);
  // Only an instrument that answered can be in the wrong mode: a port that
  // did not open, a device that is gone or a silent line is named as such.
  if (!answered && reply.isEmpty()) {
    const QString why = poll ? UnansweredReason(*poll, modeQuery) : QStringLiteral("No instrument link is available");
    Refuse(why, RefusalText(why));
    return;
  }
  if (!reply.contains(QStringLiteral("SERIAL")) && !reply.contains(QStringLiteral("REMOTE")) &&
      !reply.contains(QStringLiteral("USB"))) {
    Refuse(QStringLiteral("Please ensure that the device is in Remote Mode"),
           RefusalText(QStringLiteral("the device is not in Remote Mode")));
    return;
  }
  reply.clear();
  poll->SendCommand(instrument::Status(QStringLiteral("MOTION")), &reply, false);

  LoadCurrentRecords(records_);
  if (!PreRunChecks(MainSequenceEntry()))
    return;

  running_ = runList_;
  auto query = running_->Item(runstate::QueryKey());
  if (!query)
    query = running_->Add(nullptr, QString(), runstate::QueryKey());
  runpasses::ResetQuery(*query, records_);

  SetAbort(false);
  view_->SetProgressMax(running_->Count() - 1);
  const bool verified = VerifyDeviceCalibration(objectParent_.get(), records_);

  const bool preRunReset =
      conv::ToBoolean(records_.Ini.ReadValue(QStringLiteral("FileExecution"), QStringLiteral("PreRunReset"), file, "1"))
          .value_or(false);
  if (preRunReset && verified) {
    ShowStatusText(QStringLiteral("Initializing Pellion axis default parameters"));
    QString initReply;
    SendCommandLines(runpasses::AxisInitialisationText(records_), initReply, false,
                     QStringLiteral("Initializing Pellion"));
  }

  view_->SetClockRunning(true);
  const bool ranThrough = (bTestMode || verified) && CommandLoop(bTestMode, sTestKey, *query);
  // Taken before the reset clears the abort that the fault set.
  const LinkFault fault = RunFault();
  // A line that stopped answering or went away gets nothing more: the reset
  // would only wait out its own time-outs.
  if (!bTestMode && verified && fault.What == LinkFault::Kind::None) {
    SetAbort(false);
    if (const auto link = Link())
      link->ResetDevice(QString());
  }
  Ending ending = Ending::Completed;
  if (fault.What != LinkFault::Kind::None)
    ending = Ending::Fault;
  else if (!bTestMode && !verified)
    ending = Ending::NotVerified;
  else if (!ranThrough)
    ending = Ending::Stopped;
  CloseRun(bTestMode, query, ending, fault);
}

QString RunEngine::RefusalText(const QString &why) { return QStringLiteral("Run not started: ") + why; }

QString RunEngine::NotVerifiedText() { return QStringLiteral("Calibration data mismatch, no command was run"); }

void RunEngine::Refuse(const QString &prompt, const QString &status) {
  Ask(prompt, msgbox::OKCancel, QStringLiteral("Error"), 0);
  // The availability check is over: the panel says why nothing ran.
  ShowStatusText(status);
}

LinkFault RunEngine::RunFault() const {
  if (!Aborted())
    return {};
  for (const auto &link : {Link(), PollLink()})
    if (link && link->Fault().What != LinkFault::Kind::None)
      return link->Fault();
  return {};
}

QString RunEngine::FaultText(const LinkFault &fault) {
  switch (fault.What) {
  case LinkFault::Kind::NotAcknowledged:
    return QStringLiteral("Run stopped: the instrument did not acknowledge ") + fault.Detail;
  case LinkFault::Kind::PortLost:
    return QStringLiteral("Run stopped: the serial line was lost (") + fault.Detail + u')';
  case LinkFault::Kind::None: break;
  }
  return {};
}

void RunEngine::CloseRun(bool testMode, const std::shared_ptr<Fields> &query, Ending ending, const LinkFault &fault) {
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
  // The run is over, completed or stopped, and the bar stands at its end: an
  // estimate shown during it says no time is left (without one, it stays
  // "not available").
  if (!RemainingText(running_->FileInfo().LastRunDuration, 0).isEmpty())
    view_->SetDurationText(DurationText(0));
  // Only a run that completed is the last run: its date and length are
  // kept, and the length is what the next run's estimate counts down from.
  // Any other end says what happened and leaves the last run as it was.
  switch (ending) {
  case Ending::Completed: {
    ShowStatusText(LoadLanguageString(kRunCompleted));
    FileInfo &info = running_->FileInfo();
    info.LastRunDate = RunDateText(QDate::currentDate());
    info.LastRunDuration = DurationText(clock_.elapsed() / 1000);
    break;
  }
  case Ending::Stopped: ShowStatusText(LoadLanguageString(kRunAborted)); break;
  case Ending::NotVerified: ShowStatusText(NotVerifiedText()); break;
  case Ending::Fault: {
    const QString text = FaultText(fault);
    ShowStatusText(text);
    Ask(text, msgbox::OKOnly, QStringLiteral("Error"), 0);
    break;
  }
  }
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
  if (sensorswitch::IsOn(records_.Ini, sensorswitch::RFID()))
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

QString RunEngine::RunDateText(const QDate &date) { return sequencefile::RunDateText(date); }

// Stop -------------------------------------------------------------------------

void RunEngine::PauseRun() {
  view_->SetClockRunning(false);
  QString reply;
  SendCommandLines(instrument::Status(QStringLiteral("PUMPS")), reply, true, QString());
  const bool connected = reply.contains(QStringLiteral("CLOSED"));
  bool running[3] = {false, false, false};
  if (connected) {
    for (int n = 1; n <= 3; ++n) {
      SendCommandLines(instrument::Status(instrument::PumpName(n)), reply, true, QString());
      running[n - 1] = reply.contains(QStringLiteral("CRUISING"));
      SendCommandLines(instrument::Stop(instrument::PumpName(n)), reply, true, QString());
    }
  }
  const qint16 answer =
      Ask(Lines({"Stop button has been clicked.", "", "Click [OK] to continue, click [Cancel] to abort."}),
          msgbox::OKCancel, LoadLanguageString(kPauseOrAbortTitle), 0);
  if (answer == msgbox::OK) {
    ShowStatusText(QStringLiteral("Continuing, please wait..."));
    if (connected) {
      for (int n = 1; n <= 3; ++n) {
        if (running[n - 1])
          SendCommandLines(instrument::Start(instrument::PumpName(n)), reply, true, QString());
      }
    }
    view_->SetClockRunning(true);
  } else if (answer == msgbox::Cancel) {
    ShowStatusText(LoadLanguageString(kRunAborted));
    SetAbort(true);
  }
}
