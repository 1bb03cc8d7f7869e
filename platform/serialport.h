#pragma once
// The serial port the instrument link talks through, on QSerialPort.
//
// It offers what the link needs of a serial communications control: a port
// number, a line settings text ("115200,N,8,1"), the open state, the two
// control lines, the handshaking and buffer settings, writing bytes, reading
// received characters one at a time and a notification when characters
// arrive. Port number n is the device named by Orbelle.ini [Ports] COM<n>
// when that key is set (tests point it at a pseudo-terminal), else
// /dev/ttyS<n-1>.
//
// Settings the port refuses (a bad settings text, a port number changed
// while the port is open, a device that cannot be opened) are reported by a
// false result and leave the previous state; callers that pass a failed step
// over simply ignore it.

#include "platform_export.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>

class QSerialPort;

class ORBELLE_PLATFORM_EXPORT SerialPort final : public QObject {
  Q_OBJECT
public:
  // Codes of the OnComm notification.
  enum CommEvent {
    ReceiveEvent = 2,        // characters are waiting to be read
    ParityErrorEvent = 1009, // a parity error was seen on the line
  };

  explicit SerialPort(QObject *parent = nullptr);
  ~SerialPort() override;

  // The device path of port number n ("" for a number below 1).
  static QString DevicePath(int portNumber);

  // Refused while the port is open and for numbers below 1.
  bool setCommPort(int portNumber);

  // "<baud>,<parity>,<data bits>,<stop bits>": parity N, E, O, M or S (its
  // first letter counts, any case), data bits 5 to 8, stop bits 1, 1.5 or 2.
  // Applied at once when the port is open.
  bool setSettings(const QString &settings);
  QString Settings() const { return settings_; }

  bool setPortOpen(bool open);
  bool PortOpen() const;
  // The device the port number stands for ("COM<n>" when it has none).
  QString DeviceName() const;
  // The system's reason for the last failure of the port ("" when none).
  QString ErrorText() const { return errorText_; }

  // The DTR and RTS lines while the port is open (a pseudo-terminal has
  // none; that is passed over).
  void setDTREnable(bool on);
  void setRTSEnable(bool on);
  // 0 none, 1 XON/XOFF, 2 RTS/CTS, 3 both (taken as RTS/CTS).
  void setHandshaking(int mode);
  void setInBufferSize(int size);
  void setOutBufferSize(int size) { outBufferSize_ = size; }

  // Characters received and not yet read.
  int InBufferCount() const;
  // Discards every received character not yet read.
  void ClearInBuffer();

  // Writes the bytes and hands them to the device at once; false when the
  // port is closed or the write failed.
  bool Output(const QByteArray &bytes);
  // Up to maxChars received characters (fewer, or none, when fewer wait).
  QByteArray Input(int maxChars);

  // Blocks, without the event loop, until characters arrive or `ms` have
  // passed. What arrived is taken in and announced (OnComm) before it
  // returns, and a device that fails meanwhile is reported (Failed) as it
  // would be from the event loop. Characters received and not yet read are
  // announced at once. False when the port is not open: nothing to wait on.
  bool WaitForInput(int ms);

signals:
  void OnComm(int event);
  // The device failed while open (removed, hung up): the port has been
  // closed. The reason is the system's.
  void Failed(const QString &reason);

private:
  void applyControlLines();
  // Closes the port after the device failed and reports it.
  void lose(const QString &reason);
  // The reason a read or write found the line gone, from errno (0: end of file).
  static QString failureText(int error);

  std::unique_ptr<QSerialPort> port_;
  int portNumber_ = 1;
  QString settings_ = QStringLiteral("9600,N,8,1");
  bool dtr_ = false;
  bool rts_ = false;
  int outBufferSize_ = 0;
  QString errorText_;
  // Characters read by WaitForInput, ahead of any the port has buffered
  // since: it reads only when nothing received is left unread.
  QByteArray received_;
};
