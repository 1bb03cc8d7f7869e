// The serial link: port set-up, framing, acknowledgements, re-sends, reply
// time-outs and the port log.

#include "machinecontrol.h"

#include "currentrecords.h"
#include "driverrecords.h"
#include "icmds.h"
#include "inibatch.h"
#include "linkstrings.h"
#include "recordreaders.h"
#include "serialport.h"
#include "waiting.h"

#include <QFileInfo>
#include <algorithm>

namespace {

constexpr char kSTX = '\x02';
constexpr char kETX = '\x03';
constexpr char kACK = '\x06';

// The protocol's acknowledgement time and number of sends.
constexpr int kAckWaitMs = 3000;
constexpr int kMaxSends = 4;

// After a fault, the line must have been quiet this long before the next
// frame goes out: whatever the instrument still had to say about an earlier
// command has arrived by then and been dropped.
constexpr int kSettleMs = 200;

// Receive and transmit buffer sizes of the port.
constexpr int kInBufferSize = 5192;
constexpr int kOutBufferSize = 2048;

const QString kTx = QStringLiteral("Tx  \t");
const QString kRx = QStringLiteral("  Rx\t");
const QString kErr = QStringLiteral("Err \t");

QString latin1(const QByteArray &bytes) { return QString::fromLatin1(bytes); }

QByteArray framed(const QByteArray &text) { return QByteArray(1, kSTX) + text + QByteArray(1, kETX); }

// Characters of a command that cannot go into a frame: the control
// characters (STX and ETX among them would split it into frames of their
// own) and anything outside the single-byte character set.
bool sendable(QChar c) { return c.unicode() <= 0xff && c.category() != QChar::Other_Control; }

QString describeCharacter(QChar c) {
  if (c.unicode() <= 0xff)
    return QStringLiteral("ASCII(%1)").arg(c.unicode());
  return QStringLiteral("U+%1").arg(QString::number(c.unicode(), 16).toUpper().rightJustified(4, u'0'));
}

// The reply text: every non-empty line followed by CR LF. A reply that is
// only its "END" message reads "END" and a line end.
QString joinReply(const QStringList &lines) {
  if (lines.isEmpty())
    return QStringLiteral("END\r\n");
  QString text;
  for (const QString &line : lines)
    if (!line.isEmpty())
      text += line + QStringLiteral("\r\n");
  return text;
}

} // namespace

MachineControl::MachineControl() : iniFile_(DefaultInstrumentFile()), port_(std::make_unique<SerialPort>()) {
  QObject::connect(port_.get(), &SerialPort::OnComm, port_.get(), [this](int event) { OnComm(event); });
  QObject::connect(port_.get(), &SerialPort::Failed, port_.get(),
                   [this](const QString &reason) { OnPortFailed(reason); });
  port_->setPortOpen(false);
  ApplyCommunicationSettings();

  abort_ = false;
  const CommunicationSettings comm = ReadCommunicationSettings(ini_, PellionIni());
  const QByteArray mask = comm.InputMask.toLatin1() + QByteArray(1, kSTX) + QByteArray(1, kACK) + QByteArray(1, kETX);
  for (const char c : mask)
    inputMask_.set(static_cast<uchar>(c));
  lastReceived_.start();

  LoadRecords();
  statusRules_.Load(ini_, PellionIni());
}

MachineControl::~MachineControl() {
  port_->ClearInBuffer();
  port_->setDTREnable(false);
  port_->setRTSEnable(false);
  port_->setPortOpen(false);
}

void MachineControl::LoadRecords() { LoadCurrentRecords(Records()); }

// The driver's records while the driver lives and shares them, else our own.
CurrentRecords &MachineControl::Records() {
  if (const auto parent = parent_.lock())
    if (auto *driver = dynamic_cast<DriverRecords *>(parent.get()))
      if (CurrentRecords *records = driver->CachedRecords())
        return *records;
  return ownRecords_;
}

void MachineControl::setObjectParent(const std::shared_ptr<ICmds> &parent) {
  const bool shared = dynamic_cast<DriverRecords *>(parent.get()) != nullptr;
  parent_ = parent;
  // The records the link reads are the driver's from now on; they are
  // refreshed as at the link's creation.
  if (shared)
    LoadRecords();
}

// Port number, line settings, logging mode and the fixed control settings.
// A setting the port refuses (for instance a new number while it is open)
// is passed over.
void MachineControl::ApplyCommunicationSettings() {
  commandSettings_.clear();
  const CommunicationSettings comm = ReadCommunicationSettings(ini_, PellionIni());
  if (comm.ComPortValid)
    port_->setCommPort(comm.ComPort);
  port_->setSettings(comm.LineSettings);
  portLogMode_ = comm.PortLog;
  port_->setDTREnable(true);
  port_->setRTSEnable(true);
  port_->setHandshaking(0);
  port_->setInBufferSize(kInBufferSize);
  port_->setOutBufferSize(kOutBufferSize);
}

void MachineControl::setCommPort(qint16 port) { port_->setCommPort(port); }

void MachineControl::setCommSettings(const QString &settings) { port_->setSettings(settings); }

void MachineControl::setAbort(bool abort) {
  abort_ = abort;
  if (!abort)
    fault_ = {};
  status_ = abort ? linkstrings::Aborted() : QString();
}

// Forgets everything in progress on the line.
void MachineControl::ResetLine() {
  replyLines_.clear();
  exchanges_.clear();
  decoder_.Reset();
  settleNeeded_ = false;
}

void MachineControl::setPortOpen(bool open) {
  const auto keepAlive = weak_from_this().lock();
  if (!open) {
    ResetLine();
    port_->setPortOpen(false);
    return;
  }
  // What arrived meanwhile is read and answered, never thrown away unread.
  ReadPending();
  ApplyCommunicationSettings();
  if (port_->PortOpen())
    return;
  ResetLine();
  connectionFault_.clear();
  // Time-outs that cannot be read would make every query wait wrongly: the
  // setting is named instead, and nothing is sent.
  if (const QString problem = TimeoutSettingsProblem(ini_, PellionIni()); !problem.isEmpty()) {
    NoteConnectionFault(problem);
    abort_ = true;
    return;
  }
  if (ReadCommunicationSettings(ini_, PellionIni()).FromShippedFile)
    LogError(QFileInfo(PellionIni()).fileName() +
             QStringLiteral(": [Settings_Communication] is missing; the shipped settings are used"));
  if (!port_->setPortOpen(true)) {
    // Nothing can be asked of an instrument behind a port that does not open.
    portError_ =
        QStringLiteral("Error: Serial port %1 cannot be opened: %2").arg(port_->DeviceName(), port_->ErrorText());
    LogError(portError_);
    status_ = portError_;
    abort_ = true;
    return;
  }
  portError_.clear();
  lastReceived_.restart();
  DiscoverHardware();
}

// Why the connection could not learn the fitted hardware: in the port log
// whenever it is kept (a query's failure included), and the first one in
// Status.
void MachineControl::NoteConnectionFault(const QString &text) {
  if (portLogMode_ == u"FULL" || portLogMode_ == u"PARTIAL")
    if (const auto parent = parent_.lock())
      parent->LogText(kErr + text);
  if (connectionFault_.isEmpty()) {
    connectionFault_ = text;
    status_ = text;
  }
}

void MachineControl::OnPortFailed(const QString &reason) {
  portError_ = QStringLiteral("Error: Serial port %1 failed: %2").arg(port_->DeviceName(), reason);
  // Logged whatever exchange was in progress: a query's lines may be left
  // out of a partial log, the loss of the line may not.
  if (portLogMode_ == u"FULL" || portLogMode_ == u"PARTIAL")
    if (const auto parent = parent_.lock())
      parent->LogText(kErr + QStringLiteral("port lost: ") + reason);
  ResetLine();
  status_ = portError_;
  if (fault_.What == LinkFault::Kind::None)
    fault_ = {LinkFault::Kind::PortLost, reason};
  abort_ = true;
}

bool MachineControl::PortLogged() const {
  return portLogMode_ == u"FULL" || (portLogMode_ == u"PARTIAL" && !queryInProgress_);
}

void MachineControl::PortLogLine(const QString &text) {
  if (PortLogged())
    if (const auto parent = parent_.lock())
      parent->LogText(text);
}

// A frame sent or received, as the port log shows it: the text is only made
// when the line is kept.
void MachineControl::PortLogFrame(const QString &direction, const QByteArray &frame) {
  if (PortLogged())
    PortLogLine(direction + latin1(frame));
}

void MachineControl::LogError(const QString &text) { PortLogLine(kErr + text); }

void MachineControl::WriteFrame(const QByteArray &frame) {
  PortLogFrame(kTx, frame);
  if (!port_->Output(frame) && port_->PortOpen() && !port_->ErrorText().isEmpty())
    LogError(QStringLiteral("Write failed: ") + port_->ErrorText());
}

MachineControl::CommandSettings MachineControl::SettingsFor(const QString &command) const {
  // Commands carry numbers, so there are many texts: the table is started
  // afresh before it grows large.
  constexpr qsizetype kMaxKept = 1024;
  const quint64 writes = IniWriteCount();
  if (writes != commandSettingsWrites_ || commandSettings_.size() >= kMaxKept) {
    commandSettings_.clear();
    commandSettingsWrites_ = writes;
  }
  if (const auto kept = commandSettings_.constFind(command); kept != commandSettings_.cend())
    return *kept;
  const CommandSettings settings{GetCommandTimeout(ini_, command, iniFile_).Milliseconds,
                                 IsFirmwareQuery(ini_, command, iniFile_)};
  commandSettings_.insert(command, settings);
  return settings;
}

MachineControl::FrameResult MachineControl::SendFrame(const QString &command) {
  return SendFrame(command, SettingsFor(command));
}

// A command that a frame cannot carry is refused with the reason in Status.
bool MachineControl::CheckSendable(const QString &command) {
  for (const QChar c : command) {
    if (sendable(c))
      continue;
    status_ =
        QStringLiteral("Error: Command not sent, it holds a character that cannot be sent: ") + describeCharacter(c);
    return false;
  }
  return true;
}

// A port that is closed or failed makes the command fail at once, with the
// reason in Status and Abort set, as a missing acknowledgement would.
bool MachineControl::CheckPort() {
  if (port_->PortOpen())
    return true;
  status_ =
      portError_.isEmpty() ? QStringLiteral("Error: Serial port %1 is not open").arg(port_->DeviceName()) : portError_;
  abort_ = true;
  return false;
}

// Before a frame goes out: an acknowledgement still owed for an earlier
// frame is awaited (so that it cannot be taken for this frame's), and after
// a fault the line must have been quiet for the settle time. What arrives
// meanwhile is acknowledged and dropped. False when the line did not go
// quiet within the acknowledgement time: nothing can be sent then.
bool MachineControl::Settle() {
  const auto owesAck = [this] {
    return std::any_of(exchanges_.begin(), exchanges_.end(),
                       [](const auto &e) { return e->done && e->answered && !e->acked; });
  };
  if (!settleNeeded_ && !owesAck())
    return true;
  const auto quiet = [this] { return lastReceived_.elapsed() >= kSettleMs; };
  const waiting::WaitResult settled =
      waiting::WaitOn([&] { return !owesAck() && (!settleNeeded_ || quiet()); }, kAckWaitMs,
                      [&] { return abort_ || (quiet() && owesAck()); }, SleepOnPort());
  if (abort_)
    return true;
  if (settled == waiting::WaitResult::TimedOut) {
    status_ = QStringLiteral("Error: Command not sent, the instrument does not stop sending");
    LogError(status_.toString());
    return false;
  }
  // Acknowledgements that never came are given up; so is what arrived of a
  // reply that never ended, and the exchange it belonged to.
  for (auto it = exchanges_.begin(); it != exchanges_.end();) {
    const auto &e = *it;
    if (e->done && e->answered && !e->acked) {
      LogError(QStringLiteral("No acknowledgement for ") + e->command);
      it = exchanges_.erase(it);
    } else {
      ++it;
    }
  }
  const bool replyAwaited =
      std::any_of(exchanges_.begin(), exchanges_.end(), [](const auto &e) { return !e->done && !e->answered; });
  // A reply still coming in is left to end: it is dropped as a late reply
  // when its "END" comes.
  if (!replyLines_.isEmpty() && !replyAwaited && quiet()) {
    const auto late = std::find_if(exchanges_.begin(), exchanges_.end(), [](const auto &e) { return e->gaveUp; });
    LogError(QStringLiteral("Unfinished reply dropped: ") + replyLines_.join(QStringLiteral(" | ")));
    if (late != exchanges_.end())
      exchanges_.erase(late);
    replyLines_.clear();
  }
  settleNeeded_ = false;
  return true;
}

// The link's waits sleep on the port itself, reading what arrives as it
// comes, and let window events through only now and then: an exchange costs
// a few system calls instead of an event-loop turn per character block.
std::function<bool(int)> MachineControl::SleepOnPort() {
  return [this](int ms) { return port_->WaitForInput(ms); };
}

void MachineControl::Forget(const std::shared_ptr<Exchange> &exchange) {
  exchanges_.erase(std::remove(exchanges_.begin(), exchanges_.end(), exchange), exchanges_.end());
}

// One command frame: the acknowledgement wait with its re-sends, then the
// reply wait. Replies come back in the order the frames were sent, so the
// oldest exchange still owed a reply takes the next complete one; an
// exchange that gave up stays in that order until its late reply has come
// and been dropped.
MachineControl::FrameResult MachineControl::SendFrame(const QString &command, const CommandSettings &settings) {
  const qint32 timeoutMs = settings.ReplyTimeoutMs;
  queryInProgress_ = settings.IsQuery;

  FrameResult result;
  // Nothing goes out for a command that a frame cannot carry, on a port that
  // is closed or failed, or while the line will not go quiet (the port may
  // fail during that wait).
  const bool sendable = CheckSendable(command);
  if (!sendable)
    LogError(status_.toString());
  if (!sendable || !CheckPort() || (!abort_ && !Settle()) || !CheckPort()) {
    result.notSent = true;
    result.linkFailed = true;
    return result;
  }

  const auto exchange = std::make_shared<Exchange>();
  exchange->command = command;
  exchanges_.push_back(exchange);

  const QByteArray frame = framed(command.toLatin1());
  WriteFrame(frame);

  const auto aborted = [this] { return abort_; };
  const auto heard = [&exchange] { return exchange->acked || exchange->answered; };
  int sends = 1;
  if (abort_) {
    waiting::Yield();
  } else {
    for (;; ++sends) {
      if (waiting::WaitOn(heard, kAckWaitMs, aborted, SleepOnPort()) != waiting::WaitResult::TimedOut ||
          sends >= kMaxSends)
        break;
      PortLogLine(kErr + QStringLiteral("ACK timeout, try ") + QString::number(sends));
      WriteFrame(frame);
    }
  }
  // A frame sent more than once may be answered more than once.
  if (sends > 1)
    settleNeeded_ = true;

  exchange->done = true;
  if (!heard()) {
    // Not taken by the instrument: nothing more is owed for it.
    Forget(exchange);
    settleNeeded_ = true;
    if (!port_->PortOpen()) {
      result.linkFailed = true;
    } else if (!abort_) {
      status_ = linkstrings::AckTimeout();
      fault_ = {LinkFault::Kind::NotAcknowledged, command};
      abort_ = true;
      result.linkFailed = true;
    }
    return result;
  }
  result.acked = true;

  const auto answered = [&exchange] { return exchange->answered; };
  if (abort_)
    waiting::Yield();
  else
    waiting::WaitOn(answered, timeoutMs, aborted, SleepOnPort());
  if (exchange->answered) {
    result.answered = true;
    result.reply = joinReply(exchange->lines);
    // Its acknowledgement may still be on its way; it stays listed to absorb it.
    if (exchange->acked)
      Forget(exchange);
    return result;
  }
  // Gave up. Its reply may still come and must then be dropped; unless a late
  // reply of an exchange ahead of it was dropped meanwhile, which is then
  // taken to have been this one's (the one ahead never got its reply).
  exchange->gaveUp = true;
  settleNeeded_ = true;
  if (exchange->replyDroppedAhead)
    Forget(exchange);
  if (!port_->PortOpen())
    result.linkFailed = true;
  return result;
}

void MachineControl::OnComm(int event) {
  if (event == SerialPort::ParityErrorEvent) {
    port_->Input(1);
    PortLogLine(kErr + QStringLiteral("Parity error, character replaced"));
    return;
  }
  if (event == SerialPort::ReceiveEvent)
    ReadPending();
}

// Takes in everything the port holds.
void MachineControl::ReadPending() {
  while (port_->InBufferCount() > 0) {
    const QByteArray received = port_->Input(port_->InBufferCount());
    if (received.isEmpty())
      return;
    Receive(received);
  }
}

void MachineControl::Receive(const QByteArray &bytes) {
  lastReceived_.restart();
  // Characters are tested against the mask one at a time, in order, and
  // decoded as they come: what arrived before a refused character is dealt
  // with (and logged) before it. Refused characters are left out and the
  // frame goes on.
  qsizetype runStart = 0;
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    const auto c = static_cast<uchar>(bytes.at(i));
    if (inputMask_.test(c))
      continue;
    Decode(bytes.mid(runStart, i - runStart));
    runStart = i + 1;
    PortLogLine(kErr + QStringLiteral("Invalid character received [") + QChar(c) + QStringLiteral("] ASCII(") +
                QString::number(c) + QStringLiteral(")"));
  }
  Decode(bytes.mid(runStart));
}

void MachineControl::Decode(const QByteArray &accepted) {
  if (accepted.isEmpty())
    return;
  for (const FrameDecoder::Event &event : decoder_.Feed(accepted)) {
    switch (event.fault) {
    case FrameDecoder::Fault::None: HandleReceivedFrame(event.bytes); continue;
    case FrameDecoder::Fault::UnfinishedFrame:
      LogError(QStringLiteral("Unfinished frame dropped [") + latin1(event.bytes) + QStringLiteral("]"));
      break;
    case FrameDecoder::Fault::OutsideFrame:
      LogError(QStringLiteral("Characters outside a frame dropped [") + latin1(event.bytes) + QStringLiteral("]"));
      break;
    case FrameDecoder::Fault::FrameTooLong:
      LogError(QStringLiteral("Frame too long, dropped [") + latin1(event.bytes) + QStringLiteral("...]"));
      break;
    }
    settleNeeded_ = true;
  }
}

void MachineControl::HandleReceivedFrame(const QByteArray &text) {
  if (PortLogged())
    PortLogFrame(kRx, framed(text));
  if (text.startsWith(kACK)) {
    HandleAck();
    return;
  }
  static const QByteArray ack = framed(QByteArray(1, kACK));
  PortLogFrame(kTx, ack);
  port_->Output(ack);
  QString message = latin1(text);
  // Only blanks are trimmed, as the instrument pads with blanks.
  qsizetype start = 0;
  qsizetype end = message.size();
  while (start < end && message.at(start) == u' ')
    ++start;
  while (end > start && message.at(end - 1) == u' ')
    --end;
  HandleMessage(message.mid(start, end - start));
}

// Acknowledgements come in the order the frames went out: this one belongs
// to the oldest exchange not yet acknowledged, also when that exchange
// already has its reply.
void MachineControl::HandleAck() {
  for (const auto &exchange : exchanges_) {
    if (exchange->acked)
      continue;
    exchange->acked = true;
    if (exchange->done && exchange->answered)
      Forget(exchange);
    return;
  }
  LogError(QStringLiteral("Acknowledgement without a command dropped"));
  settleNeeded_ = true;
}

void MachineControl::HandleMessage(const QString &text) {
  if (text != u"END") {
    replyLines_.append(text);
    return;
  }
  const QStringList lines = replyLines_;
  replyLines_.clear();
  for (auto it = exchanges_.begin(); it != exchanges_.end(); ++it) {
    const auto exchange = *it;
    if (exchange->answered)
      continue;
    if (exchange->gaveUp) {
      // The late reply of a command that gave up: never handed on.
      LogError(QStringLiteral("Late reply to ") + exchange->command + QStringLiteral(" dropped: ") +
               joinReply(lines).trimmed().replace(QStringLiteral("\r\n"), QStringLiteral(" | ")));
      for (auto behind = std::next(it); behind != exchanges_.end(); ++behind)
        (*behind)->replyDroppedAhead = true;
      exchanges_.erase(it);
      settleNeeded_ = true;
      return;
    }
    exchange->answered = true;
    exchange->lines = lines;
    return;
  }
  LogError(QStringLiteral("Reply without a command dropped: ") +
           joinReply(lines).trimmed().replace(QStringLiteral("\r\n"), QStringLiteral(" | ")));
  settleNeeded_ = true;
}
