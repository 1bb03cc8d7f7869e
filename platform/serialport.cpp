#include "serialport.h"

#include "appdata.h"
#include "inihelper.h"

#include <QSerialPort>
#include <QStringList>

#include <cerrno>
#include <optional>
#include <poll.h>
#include <unistd.h>

namespace {

struct LineSettings {
  qint32 baud = 0;
  QSerialPort::Parity parity = QSerialPort::NoParity;
  QSerialPort::DataBits dataBits = QSerialPort::Data8;
  QSerialPort::StopBits stopBits = QSerialPort::OneStop;
};

std::optional<LineSettings> parseSettings(const QString &text) {
  const QStringList parts = text.split(u',');
  if (parts.size() != 4)
    return std::nullopt;
  LineSettings s;
  bool ok = false;
  s.baud = parts[0].trimmed().toInt(&ok);
  if (!ok || s.baud <= 0)
    return std::nullopt;

  const QString parity = parts[1].trimmed().toUpper();
  if (parity.isEmpty())
    return std::nullopt;
  switch (parity.at(0).unicode()) {
  case 'N': s.parity = QSerialPort::NoParity; break;
  case 'E': s.parity = QSerialPort::EvenParity; break;
  case 'O': s.parity = QSerialPort::OddParity; break;
  case 'M': s.parity = QSerialPort::MarkParity; break;
  case 'S': s.parity = QSerialPort::SpaceParity; break;
  default: return std::nullopt;
  }

  const int bits = parts[2].trimmed().toInt(&ok);
  if (!ok || bits < 5 || bits > 8)
    return std::nullopt;
  s.dataBits = static_cast<QSerialPort::DataBits>(bits);

  const QString stop = parts[3].trimmed();
  if (stop == u"1")
    s.stopBits = QSerialPort::OneStop;
  else if (stop == u"1.5")
    s.stopBits = QSerialPort::OneAndHalfStop;
  else if (stop == u"2")
    s.stopBits = QSerialPort::TwoStop;
  else
    return std::nullopt;
  return s;
}

bool applySettings(QSerialPort &port, const LineSettings &s) {
  bool ok = port.setBaudRate(s.baud);
  ok = port.setParity(s.parity) && ok;
  ok = port.setDataBits(s.dataBits) && ok;
  ok = port.setStopBits(s.stopBits) && ok;
  return ok;
}

} // namespace

SerialPort::SerialPort(QObject *parent) : QObject(parent), port_(std::make_unique<QSerialPort>()) {
  connect(port_.get(), &QSerialPort::readyRead, this, [this] { emit OnComm(ReceiveEvent); });
  // A device that goes away while open is closed at once, so that nothing
  // waits on it, and reported. A hung-up line shows as a read that finds
  // nothing although the line was reported readable.
  connect(port_.get(), &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError error) {
    const bool lost =
        error == QSerialPort::ResourceError || error == QSerialPort::ReadError || error == QSerialPort::WriteError;
    if (!lost || !port_->isOpen())
      return;
    lose(error == QSerialPort::ReadError ? failureText(0) : port_->errorString());
  });
}

void SerialPort::lose(const QString &reason) {
  errorText_ = reason;
  received_.clear();
  port_->close();
  emit Failed(errorText_);
}

QString SerialPort::failureText(int error) {
  if (error == EIO || error == EBADF)
    return qt_error_string(error);
  return QStringLiteral("the line was hung up or the device removed");
}

SerialPort::~SerialPort() {
  if (port_->isOpen())
    port_->close();
}

QString SerialPort::DevicePath(int portNumber) {
  if (portNumber < 1)
    return {};
  const QString configured = IniHelper().ReadValue(QStringLiteral("Ports"), QStringLiteral("COM%1").arg(portNumber),
                                                   AppDataFile(QStringLiteral("Orbelle.ini")), QString());
  if (!configured.isEmpty())
    return configured;
  return QStringLiteral("/dev/ttyS%1").arg(portNumber - 1);
}

bool SerialPort::setCommPort(int portNumber) {
  if (portNumber < 1 || port_->isOpen())
    return false;
  portNumber_ = portNumber;
  return true;
}

bool SerialPort::setSettings(const QString &settings) {
  const auto parsed = parseSettings(settings);
  if (!parsed)
    return false;
  if (port_->isOpen() && !applySettings(*port_, *parsed))
    return false;
  settings_ = settings;
  return true;
}

bool SerialPort::setPortOpen(bool open) {
  if (!open) {
    received_.clear();
    if (port_->isOpen())
      port_->close();
    return true;
  }
  if (port_->isOpen())
    return true;
  const QString path = DevicePath(portNumber_);
  if (path.isEmpty()) {
    errorText_ = QStringLiteral("no device for port number %1").arg(portNumber_);
    return false;
  }
  port_->setPortName(path);
  if (const auto parsed = parseSettings(settings_))
    applySettings(*port_, *parsed);
  errorText_.clear();
  if (!port_->open(QIODevice::ReadWrite)) {
    errorText_ = port_->errorString();
    return false;
  }
  applyControlLines();
  return true;
}

bool SerialPort::PortOpen() const { return port_->isOpen(); }

QString SerialPort::DeviceName() const {
  const QString path = DevicePath(portNumber_);
  return path.isEmpty() ? QStringLiteral("COM%1").arg(portNumber_) : path;
}

void SerialPort::setDTREnable(bool on) {
  dtr_ = on;
  applyControlLines();
}

void SerialPort::setRTSEnable(bool on) {
  rts_ = on;
  applyControlLines();
}

void SerialPort::applyControlLines() {
  if (!port_->isOpen())
    return;
  // A pseudo-terminal has no modem lines; the failure is of no consequence.
  port_->setDataTerminalReady(dtr_);
  if (port_->flowControl() != QSerialPort::HardwareControl)
    port_->setRequestToSend(rts_);
  port_->clearError();
}

void SerialPort::setHandshaking(int mode) {
  switch (mode) {
  case 1: port_->setFlowControl(QSerialPort::SoftwareControl); break;
  case 2:
  case 3: port_->setFlowControl(QSerialPort::HardwareControl); break;
  default: port_->setFlowControl(QSerialPort::NoFlowControl); break;
  }
}

void SerialPort::setInBufferSize(int size) { port_->setReadBufferSize(size > 0 ? size : 0); }

int SerialPort::InBufferCount() const {
  return port_->isOpen() ? static_cast<int>(received_.size() + port_->bytesAvailable()) : 0;
}

void SerialPort::ClearInBuffer() {
  received_.clear();
  if (port_->isOpen())
    port_->clear(QSerialPort::Input);
}

bool SerialPort::Output(const QByteArray &bytes) {
  if (!port_->isOpen())
    return false;
  QByteArray rest = bytes;
  // Straight to the device in one call while nothing is queued before it;
  // what the device cannot take now is queued behind and follows as the line
  // drains.
  if (port_->bytesToWrite() == 0) {
    qsizetype written = 0;
    while (written < bytes.size()) {
      const ssize_t n = ::write(port_->handle(), bytes.constData() + written, size_t(bytes.size() - written));
      if (n > 0) {
        written += n;
        continue;
      }
      if (n < 0 && errno == EINTR)
        continue;
      if (n < 0 && errno != EAGAIN) {
        // As a failed write from the event loop: the device is gone.
        lose(qt_error_string(errno));
        return false;
      }
      break;
    }
    if (written == bytes.size())
      return true;
    rest = bytes.mid(written);
  }
  // Written as the device becomes ready for it, from the event loop: writing
  // at once to a full device would fail and be taken for a lost line.
  if (port_->write(rest) != rest.size()) {
    errorText_ = port_->errorString();
    return false;
  }
  return true;
}

QByteArray SerialPort::Input(int maxChars) {
  if (!port_->isOpen() || maxChars <= 0)
    return {};
  // What WaitForInput read came before anything the port buffered since.
  QByteArray bytes = received_.left(maxChars);
  received_.remove(0, bytes.size());
  if (bytes.size() < maxChars)
    bytes += port_->read(maxChars - bytes.size());
  return bytes;
}

bool SerialPort::WaitForInput(int ms) {
  if (!port_->isOpen())
    return false;
  if (InBufferCount() > 0) {
    emit OnComm(ReceiveEvent);
    return true;
  }
  pollfd line{port_->handle(), POLLIN, 0};
  const int ready = ::poll(&line, 1, ms > 0 ? ms : 0);
  if (ready <= 0) // nothing came, or a signal cut the wait short
    return true;
  char buffer[4096];
  const ssize_t n = ::read(port_->handle(), buffer, sizeof buffer);
  if (n > 0) {
    received_.append(buffer, n);
    emit OnComm(ReceiveEvent);
  } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
    // Readable and nothing to read: the line was hung up or the device went.
    lose(failureText(n == 0 ? 0 : errno));
  }
  return true;
}
