/*
 * Carries framed text over a non-blocking descriptor, driven by the Qt event loop. Incoming bytes
 * run from OnReadable through HandleByte, which cuts them into frames, to HandleFrame, which
 * settles the message in flight or emits MessageReceived. Outgoing entries wait in queue_;
 * StartNext hands the head to Write, which gathers bytes in pendingOutput_ until Flush sends them.
 * A message stays at the head while awaitingAck_ is set, so a set flag means the queue is not
 * empty.
 */
#include "framelink.h"

#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace pellionsim {

namespace {

QByteArray Framed(const QByteArray &text) {
  QByteArray bytes;
  bytes.reserve(text.size() + 2);
  bytes += kStx;
  bytes += text;
  bytes += kEtx;
  return bytes;
}

} // namespace

FrameLink::FrameLink(int fd, QObject *parent) : QObject(parent), fd_(fd) {
  readNotifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
  connect(readNotifier_, &QSocketNotifier::activated, this, &FrameLink::OnReadable);
  writeNotifier_ = new QSocketNotifier(fd_, QSocketNotifier::Write, this);
  // A descriptor with room reports writable again and again, so this stays off until Flush has
  // bytes left over.
  writeNotifier_->setEnabled(false);
  connect(writeNotifier_, &QSocketNotifier::activated, this, &FrameLink::OnWritable);
  resendTimer_.setSingleShot(true);
  connect(&resendTimer_, &QTimer::timeout, this, &FrameLink::OnResendTimeout);
  // Reading the master fails while nobody holds the terminal's other end;
  // poll again a little later instead of spinning on the notifier.
  readRetryTimer_.setSingleShot(true);
  readRetryTimer_.setInterval(50);
  connect(&readRetryTimer_, &QTimer::timeout, this, [this] { readNotifier_->setEnabled(true); });
}

FrameLink::~FrameLink() = default;

void FrameLink::SetResend(int intervalMs, int maxSends) {
  // Both are at least 1. A timer already running keeps its interval; the new one counts from the
  // next start.
  resendMs_ = std::max(1, intervalMs);
  maxSends_ = std::max(1, maxSends);
}

void FrameLink::SendAck() {
  const char ack[] = {kStx, kAck, kEtx};
  Write(QByteArray(ack, 3));
}

void FrameLink::SendMessage(const QByteArray &text) {
  queue_.append(Outgoing{Framed(text), true});
  StartNext();
}

void FrameLink::SendRaw(const QByteArray &bytes) {
  queue_.append(Outgoing{bytes, false});
  StartNext();
}

void FrameLink::StartNext() {
  // Raw entries go out one after another; the first message that needs an acknowledgement sets
  // awaitingAck_ and so ends the loop, staying queued for re-sends.
  while (!awaitingAck_ && !queue_.isEmpty()) {
    const Outgoing &next = queue_.first();
    Write(next.bytes);
    if (!next.needsAck) {
      queue_.removeFirst();
      continue;
    }
    awaitingAck_ = true;
    sends_ = 1;
    resendTimer_.start(resendMs_);
  }
}

void FrameLink::OnResendTimeout() {
  if (!awaitingAck_ || queue_.isEmpty())
    return;
  const QByteArray &bytes = queue_.first().bytes;
  // The first write counts as send 1. With 3000 ms and 4 sends, re-sends come at 3, 6 and 9
  // seconds and the message is dropped at 12.
  if (sends_ < maxSends_) {
    ++sends_;
    emit Diagnostic(QStringLiteral("no acknowledgement, send %1 of %2: %3")
                        .arg(sends_)
                        .arg(maxSends_)
                        .arg(QString::fromLatin1(bytes.mid(1, bytes.size() - 2))));
    Write(bytes);
    resendTimer_.start(resendMs_);
    return;
  }
  emit Diagnostic(QStringLiteral("no acknowledgement after %1 sends, message dropped: %2")
                      .arg(sends_)
                      .arg(QString::fromLatin1(bytes.mid(1, bytes.size() - 2))));
  // bytes refers into this entry, so the removal comes after its last use. StartNext sends nothing
  // until the flag is clear.
  queue_.removeFirst();
  awaitingAck_ = false;
  StartNext();
}

void FrameLink::OnReadable() {
  char buffer[512];
  for (;;) {
    const ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n > 0) {
      for (ssize_t i = 0; i < n; ++i)
        HandleByte(buffer[i]);
      continue;
    }
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
      readNotifier_->setEnabled(false);
      readRetryTimer_.start();
    }
    return;
  }
}

void FrameLink::HandleByte(char byte) {
  if (byte == kStx) {
    if (inFrame_ && !frame_.isEmpty())
      emit Diagnostic(QStringLiteral("unfinished frame dropped: %1").arg(QString::fromLatin1(frame_)));
    inFrame_ = true;
    frame_.clear();
    return;
  }
  if (!inFrame_) {
    emit Diagnostic(QStringLiteral("byte outside a frame ignored: 0x%1").arg(quint8(byte), 2, 16, QLatin1Char('0')));
    return;
  }
  if (byte == kEtx) {
    inFrame_ = false;
    // Copied out and cleared first, so the frame state is ready for the next STX before a receiver
    // of the signal runs.
    const QByteArray content = frame_;
    frame_.clear();
    HandleFrame(content);
    return;
  }
  frame_ += byte;
}

void FrameLink::HandleFrame(const QByteArray &content) {
  if (content.size() == 1 && content.at(0) == kAck) {
    if (!awaitingAck_)
      return; // a stray or late acknowledgement
    // An acknowledgement carries no number, so it counts for the head of the queue, whichever of
    // its sends it answers.
    resendTimer_.stop();
    queue_.removeFirst();
    awaitingAck_ = false;
    StartNext();
    return;
  }
  emit MessageReceived(content);
}

void FrameLink::Write(const QByteArray &bytes) {
  // What one turn of the event loop writes goes out in one piece, as a
  // serial line delivers bytes sent back to back: an acknowledgement and
  // what follows it reach the program together.
  pendingOutput_ += bytes;
  if (flushQueued_)
    return;
  flushQueued_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        // Cleared before Flush, so a Write made while it runs queues a flush of its own.
        flushQueued_ = false;
        Flush();
      },
      Qt::QueuedConnection);
}

void FrameLink::Flush() {
  while (!pendingOutput_.isEmpty()) {
    const ssize_t n = ::write(fd_, pendingOutput_.constData(), static_cast<size_t>(pendingOutput_.size()));
    if (n > 0) {
      pendingOutput_.remove(0, n);
      continue;
    }
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
      emit Diagnostic(QStringLiteral("write failed: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
      pendingOutput_.clear();
      break;
    }
    break; // the terminal is full; go on when it can take more
  }
  writeNotifier_->setEnabled(!pendingOutput_.isEmpty());
}

void FrameLink::OnWritable() { Flush(); }

} // namespace pellionsim
