// The serial link: port set-up, framing, acknowledgements, re-sends, reply
// time-outs and the port log.

#include "machinecontrol.h"

#include "currentrecords.h"
#include "driverrecords.h"
#include "icmds.h"
#include "linkstrings.h"
#include "recordreaders.h"
#include "serialport.h"
#include "waiting.h"

#include <QScopeGuard>

#include <algorithm>

namespace {

constexpr char kSTX = '\x02';
constexpr char kETX = '\x03';
constexpr char kACK = '\x06';

// The protocol's acknowledgement time and number of sends.
constexpr int kAckWaitMs = 3000;
constexpr int kMaxSends = 4;

// Receive and transmit buffer sizes of the port.
constexpr int kInBufferSize = 5192;
constexpr int kOutBufferSize = 2048;

const QString kTx = QStringLiteral("Tx  \t");
const QString kRx = QStringLiteral("  Rx\t");
const QString kErr = QStringLiteral("Err \t");

QString latin1(const QByteArray &bytes) { return QString::fromLatin1(bytes); }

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

MachineControl::MachineControl()
    : iniFile_(DefaultInstrumentFile()), port_(std::make_unique<SerialPort>()) {
  QObject::connect(port_.get(), &SerialPort::OnComm, port_.get(), [this](int event) { OnComm(event); });
  port_->setPortOpen(false);
  ApplyCommunicationSettings();

  abort_ = false;
  const CommunicationSettings comm = ReadCommunicationSettings(ini_, PellionIni());
  const QByteArray mask = comm.InputMask.toLatin1() + QByteArray(1, kSTX) + QByteArray(1, kACK) + QByteArray(1, kETX);
  for (const char c : mask)
    inputMask_.set(static_cast<uchar>(c));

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
  status_ = abort ? linkstrings::Aborted() : QString();
}

void MachineControl::setPortOpen(bool open) {
  if (!open) {
    replyLines_.clear();
    port_->setPortOpen(false);
    return;
  }
  port_->ClearInBuffer();
  ApplyCommunicationSettings();
  if (port_->PortOpen())
    return;
  port_->setPortOpen(true);
  replyLines_.clear();
  receiveBuffer_.clear();
  DiscoverHardware();
}

void MachineControl::PortLogLine(const QString &text) {
  if (portLogMode_ == u"FULL" || (portLogMode_ == u"PARTIAL" && !queryInProgress_))
    if (const auto parent = parent_.lock())
      parent->LogText(text);
}

void MachineControl::WriteFrame(const QByteArray &frame) {
  PortLogLine(kTx + latin1(frame));
  port_->Output(frame);
}

MachineControl::CommandSettings MachineControl::SettingsFor(const QString &command) const {
  return {GetCommandTimeout(ini_, command, iniFile_).Milliseconds, IsFirmwareQuery(ini_, command, iniFile_)};
}

MachineControl::FrameResult MachineControl::SendFrame(const QString &command) {
  return SendFrame(command, SettingsFor(command));
}

// One command frame: the acknowledgement wait with its re-sends, then the
// reply wait. The reply is matched to this exchange by order: replies come
// back in the order the commands were sent, so the oldest exchange still
// waiting takes the next complete reply. A reply that arrives together with
// (or even before) its acknowledgement is kept; one that completes after
// its exchange gave up finds nobody waiting and is dropped.
MachineControl::FrameResult MachineControl::SendFrame(const QString &command, const CommandSettings &settings) {
  const qint32 timeoutMs = settings.ReplyTimeoutMs;
  queryInProgress_ = settings.IsQuery;

  // Lines of a reply that was never completed belong to an exchange that
  // gave up; they must not be taken into this one.
  if (waiting_.empty())
    replyLines_.clear();
  const auto exchange = std::make_shared<Exchange>();
  waiting_.push_back(exchange);
  const auto done = qScopeGuard(
      [this, &exchange] { waiting_.erase(std::remove(waiting_.begin(), waiting_.end(), exchange), waiting_.end()); });

  const QByteArray frame = QByteArray(1, kSTX) + command.toLatin1() + QByteArray(1, kETX);
  WriteFrame(frame);

  const auto aborted = [this] { return abort_; };
  const auto heard = [&exchange] { return exchange->acked || exchange->lines.has_value(); };
  if (abort_) {
    waiting::Yield();
  } else {
    for (int sends = 1;; ++sends) {
      if (waiting::WaitUntil(heard, kAckWaitMs, aborted) != waiting::WaitResult::TimedOut || sends >= kMaxSends)
        break;
      PortLogLine(kErr + QStringLiteral("ACK timeout, try ") + QString::number(sends));
      WriteFrame(frame);
    }
  }

  FrameResult result;
  if (!heard()) {
    if (!abort_) {
      status_ = linkstrings::AckTimeout();
      abort_ = true;
      result.ackTimedOut = true;
    }
    return result;
  }
  result.acked = true;

  const auto answered = [&exchange] { return exchange->lines.has_value(); };
  if (abort_)
    waiting::Yield();
  else
    waiting::WaitUntil(answered, timeoutMs, aborted);
  if (exchange->lines) {
    result.answered = true;
    result.reply = joinReply(*exchange->lines);
  }
  return result;
}

void MachineControl::OnComm(int event) {
  if (event == SerialPort::ParityErrorEvent) {
    port_->Input(1);
    PortLogLine(kErr + QStringLiteral("Parity error, character replaced"));
    return;
  }
  if (event != SerialPort::ReceiveEvent)
    return;
  // Characters are tested against the mask one at a time, in order.
  const QByteArray received = port_->Input(port_->InBufferCount());
  for (const char c : received)
    ReceiveCharacter(static_cast<uchar>(c));
}

void MachineControl::ReceiveCharacter(uchar c) {
  if (!inputMask_.test(c)) {
    PortLogLine(kErr + QStringLiteral("Invalid character received [") + QChar(c) + QStringLiteral("] ASCII(") +
                QString::number(c) + QStringLiteral(")"));
    return;
  }
  receiveBuffer_.append(static_cast<char>(c));
  if (c == static_cast<uchar>(kETX)) {
    const QByteArray frame = receiveBuffer_;
    receiveBuffer_.clear();
    HandleReceivedFrame(frame);
  }
}

void MachineControl::HandleReceivedFrame(const QByteArray &frame) {
  PortLogLine(kRx + latin1(frame));
  if (frame.isEmpty() || frame.at(0) != kSTX)
    return;
  if (frame.size() > 1 && frame.at(1) == kACK) {
    // The acknowledgement belongs to the oldest exchange not yet acknowledged.
    for (const auto &exchange : waiting_) {
      if (!exchange->acked) {
        exchange->acked = true;
        break;
      }
    }
    return;
  }
  const QByteArray ack = QByteArray(1, kSTX) + QByteArray(1, kACK) + QByteArray(1, kETX);
  PortLogLine(kTx + latin1(ack));
  port_->Output(ack);
  QString text = latin1(frame.mid(1, frame.size() - 2));
  // Only blanks are trimmed, as the instrument pads with blanks.
  qsizetype start = 0;
  qsizetype end = text.size();
  while (start < end && text.at(start) == u' ')
    ++start;
  while (end > start && text.at(end - 1) == u' ')
    --end;
  HandleMessage(text.mid(start, end - start));
}

void MachineControl::HandleMessage(const QString &text) {
  if (text != u"END") {
    replyLines_.append(text);
    return;
  }
  const QStringList lines = replyLines_;
  replyLines_.clear();
  for (const auto &exchange : waiting_) {
    if (!exchange->lines) {
      exchange->lines = lines;
      return;
    }
  }
  // Nobody waits for it: the late reply of an exchange that gave up.
}
