#include "serialport.h"

#include "appdata.h"
#include "inihelper.h"

#include <QSerialPort>
#include <QStringList>

#include <optional>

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
    errorText_ = error == QSerialPort::ReadError ? QStringLiteral("the line was hung up or the device removed")
                                                 : port_->errorString();
    port_->close();
    emit Failed(errorText_);
  });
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

int SerialPort::InBufferCount() const { return port_->isOpen() ? static_cast<int>(port_->bytesAvailable()) : 0; }

void SerialPort::ClearInBuffer() {
  if (port_->isOpen())
    port_->clear(QSerialPort::Input);
}

bool SerialPort::Output(const QByteArray &bytes) {
  if (!port_->isOpen())
    return false;
  if (port_->write(bytes) != bytes.size()) {
    errorText_ = port_->errorString();
    return false;
  }
  port_->flush();
  return true;
}

QByteArray SerialPort::Input(int maxChars) {
  if (!port_->isOpen() || maxChars <= 0)
    return {};
  return port_->read(maxChars);
}
