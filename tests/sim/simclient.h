#pragma once
// A bare program end of the line for tests that talk to pellion-sim frame by
// frame: plain POSIX I/O on the terminal, no event loop.

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

class SimClient final {
public:
  static QByteArray Frame(const QByteArray &text) { return '\x02' + text + '\x03'; }
  static QByteArray AckFrame() { return QByteArray("\x02\x06\x03", 3); }

  explicit SimClient(const QString &path) {
    fd_ = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ >= 0) {
      termios tio{};
      if (::tcgetattr(fd_, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::tcsetattr(fd_, TCSANOW, &tio);
      }
      ::tcflush(fd_, TCIOFLUSH);
    }
  }
  SimClient(const SimClient &) = delete;
  SimClient &operator=(const SimClient &) = delete;
  ~SimClient() {
    if (fd_ >= 0)
      ::close(fd_);
  }

  bool IsOpen() const { return fd_ >= 0; }

  bool WriteRaw(const QByteArray &bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(fd_, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
      if (n > 0)
        done += n;
      else if (!Wait(POLLOUT, 1000))
        return false;
    }
    return true;
  }
  bool Send(const QByteArray &text) { return WriteRaw(Frame(text)); }
  bool SendAck() { return WriteRaw(AckFrame()); }

  // The next complete frame (STX ... ETX, both included), or nothing when
  // none completes in time. Bytes outside frames are kept in Stray().
  std::optional<QByteArray> ReadFrame(int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    for (;;) {
      if (auto frame = TakeFrame())
        return frame;
      const int left = timeoutMs - static_cast<int>(timer.elapsed());
      if (left <= 0 || !Wait(POLLIN, left))
        return std::nullopt;
      char buffer[512];
      const ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n > 0)
        buffer_.append(buffer, static_cast<int>(n));
    }
  }

  // Sends a command, expects the acknowledgement first, then reads message
  // after message, acknowledging each, up to and including "END". Returns the
  // message texts before "END"; nothing when the exchange broke off.
  std::optional<QStringList> Exchange(const QByteArray &command, int timeoutMs = 3000) {
    if (!Send(command))
      return std::nullopt;
    const auto ack = ReadFrame(timeoutMs);
    if (!ack || *ack != AckFrame())
      return std::nullopt;
    return ReadReply(timeoutMs);
  }

  // Reads and acknowledges messages up to "END".
  std::optional<QStringList> ReadReply(int timeoutMs = 3000) {
    QStringList lines;
    for (;;) {
      const auto frame = ReadFrame(timeoutMs);
      if (!frame || *frame == AckFrame())
        return std::nullopt;
      SendAck();
      const QString text = QString::fromLatin1(frame->mid(1, frame->size() - 2));
      if (text == QLatin1String("END"))
        return lines;
      lines.append(text);
    }
  }

  // One reply line, for queries answered with a single line.
  QString Query(const QByteArray &command) {
    const auto lines = Exchange(command);
    return lines && lines->size() == 1 ? lines->first() : QStringLiteral("<no single-line reply>");
  }

  QByteArray Stray() const { return stray_; }

private:
  bool Wait(short events, int timeoutMs) {
    pollfd p{fd_, events, 0};
    return ::poll(&p, 1, timeoutMs) > 0;
  }

  std::optional<QByteArray> TakeFrame() {
    for (;;) {
      const qsizetype stx = buffer_.indexOf('\x02');
      if (stx < 0) {
        stray_ += buffer_;
        buffer_.clear();
        return std::nullopt;
      }
      stray_ += buffer_.left(stx);
      buffer_.remove(0, stx);
      const qsizetype etx = buffer_.indexOf('\x03');
      if (etx < 0)
        return std::nullopt;
      const qsizetype nextStx = buffer_.indexOf('\x02', 1);
      if (nextStx > 0 && nextStx < etx) { // an unfinished frame: start again at the next STX
        stray_ += buffer_.left(nextStx);
        buffer_.remove(0, nextStx);
        continue;
      }
      const QByteArray frame = buffer_.left(etx + 1);
      buffer_.remove(0, etx + 1);
      return frame;
    }
  }

  int fd_ = -1;
  QByteArray buffer_;
  QByteArray stray_;
};
