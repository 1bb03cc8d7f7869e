#pragma once
// The instrument's end of the serial line: STX text ETX frames both ways, an
// acknowledgement (STX ACK ETX) for every message, and stop-and-wait sending
// of the instrument's own messages with re-sends while no acknowledgement comes.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTimer>

class QSocketNotifier;

namespace pellionsim {

inline constexpr char kStx = 0x02;
inline constexpr char kEtx = 0x03;
inline constexpr char kAck = 0x06;

class FrameLink final : public QObject {
  Q_OBJECT
public:
  // fd: the pseudo-terminal master, already non-blocking; not closed here.
  explicit FrameLink(int fd, QObject *parent = nullptr);
  ~FrameLink() override;

  void SetResend(int intervalMs, int maxSends);

  // Written at once, ahead of any message still waiting for its turn.
  void SendAck();
  // Queued; sent when every earlier message has been acknowledged or given up.
  void SendMessage(const QByteArray &text);
  // Queued like a message, written as it stands, expects no acknowledgement.
  void SendRaw(const QByteArray &bytes);

signals:
  void MessageReceived(const QByteArray &text);
  void Diagnostic(const QString &text);

private:
  struct Outgoing {
    QByteArray bytes;
    bool needsAck = false;
  };

  void OnReadable();
  void OnWritable();
  void OnResendTimeout();
  void HandleByte(char byte);
  void HandleFrame(const QByteArray &content);
  void StartNext();
  void Write(const QByteArray &bytes);
  void Flush();

  int fd_;
  QSocketNotifier *readNotifier_ = nullptr;
  QSocketNotifier *writeNotifier_ = nullptr;
  QTimer resendTimer_;
  QTimer readRetryTimer_;
  QByteArray pendingOutput_;
  bool flushQueued_ = false;
  QByteArray frame_;
  bool inFrame_ = false;
  QList<Outgoing> queue_;
  bool awaitingAck_ = false;
  int sends_ = 0;
  int resendMs_ = 3000;
  int maxSends_ = 4;
};

} // namespace pellionsim
