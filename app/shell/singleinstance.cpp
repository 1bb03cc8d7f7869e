#include "singleinstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QMetaMethod>
#include <QThread>
#include <QTimer>

namespace {

// A path is far shorter; anything longer is not a hand-over.
constexpr qint64 kMaxRequest = 64 * 1024;

} // namespace

SingleInstance::SingleInstance(const QString &dataFolder, QObject *parent)
    : QObject(parent), dataFolder_(QDir(dataFolder).absolutePath()) {
  const QByteArray hash = QCryptographicHash::hash(dataFolder_.toUtf8(), QCryptographicHash::Sha256).toHex().left(24);
  serverName_ = QStringLiteral("orbelle-") + QString::fromLatin1(hash);
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::TryBecomePrimary() {
  lock_ = std::make_unique<QLockFile>(dataFolder_ + QStringLiteral("/Orbelle.lock"));
  // A lock whose process is gone is stale and taken over by tryLock; the
  // stale time only matters for a lock of another host.
  lock_->setStaleLockTime(0);
  if (!lock_->tryLock(0)) {
    lock_.reset();
    return false;
  }
  server_ = new QLocalServer(this);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  QLocalServer::removeServer(serverName_); // a socket file left by a crash
  server_->listen(serverName_);
  connect(server_, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
  return true;
}

void SingleInstance::acceptConnections() {
  while (QLocalSocket *socket = server_->nextPendingConnection()) {
    // The socket is ours until its peer has gone; only then is it deleted,
    // from the event loop.
    socket->setParent(this);
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readRequest(socket); });
    if (socket->bytesAvailable() > 0)
      readRequest(socket);
  }
}

void SingleInstance::readRequest(QLocalSocket *socket) {
  if (!socket->canReadLine()) {
    // Part of a line so far: wait for the rest, unless it is no path at all.
    if (socket->bytesAvailable() > kMaxRequest)
      socket->abort();
    return;
  }
  QByteArray line = socket->readLine(kMaxRequest + 1);
  line.chop(1);
  // One request per connection: whatever follows is not read.
  disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
  // The file is taken before the answer says so: from then on the program
  // either opens it or stays until it has.
  const bool taken = !taking_ || taking_();
  socket->write(taken ? "OK\n" : "NO\n");
  socket->disconnectFromServer(); // sends the answer, then closes
  if (!taken)
    return;
  if (!taking_)
    ++untold_;
  pending_.append(QString::fromUtf8(line));
  scheduleDelivery();
}

void SingleInstance::SetTaking(std::function<bool()> taking) {
  taking_ = std::move(taking);
  for (; taking_ && untold_ > 0; --untold_)
    taking_();
}

bool SingleInstance::receiving() const {
  return isSignalConnected(QMetaMethod::fromSignal(&SingleInstance::FileRequested));
}

void SingleInstance::connectNotify(const QMetaMethod &signal) {
  // The files taken while nothing could open them (the program was still
  // starting) go to the first receiver.
  if (signal == QMetaMethod::fromSignal(&SingleInstance::FileRequested))
    scheduleDelivery();
}

void SingleInstance::scheduleDelivery() {
  if (scheduled_ || delivering_ || pending_.isEmpty())
    return;
  scheduled_ = true;
  QTimer::singleShot(0, this, &SingleInstance::deliverNext);
}

void SingleInstance::deliverNext() {
  scheduled_ = false;
  if (delivering_ || pending_.isEmpty() || !receiving())
    return;
  delivering_ = true;
  const QString file = pending_.takeFirst();
  emit FileRequested(file);
  delivering_ = false;
  scheduleDelivery();
}

SingleInstance::HandOver SingleInstance::SendFile(const QString &file, int timeoutMs, int answerMs) const {
  QElapsedTimer clock;
  clock.start();
  // The first instance may still be starting: try until it listens.
  while (clock.elapsed() < timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(serverName_);
    if (socket.waitForConnected(200)) {
      QString line = file;
      line.remove(QLatin1Char('\n'));
      socket.write(line.toUtf8() + '\n');
      socket.flush();
      // The answer may come in pieces.
      QElapsedTimer answering;
      answering.start();
      const auto left = [&] { return std::max<int>(100, answerMs - static_cast<int>(answering.elapsed())); };
      while (!socket.canReadLine() && answering.elapsed() < answerMs && socket.waitForReadyRead(left())) {
      }
      // Once the request is out it is not sent again: the file would be
      // opened twice.
      if (!socket.canReadLine())
        return HandOver::Unanswered;
      const QByteArray answer = socket.readLine();
      if (answer.startsWith("OK"))
        return HandOver::Taken;
      return answer.startsWith("NO") ? HandOver::NotTaken : HandOver::NoAnswer;
    }
    QThread::msleep(100);
  }
  return HandOver::NoAnswer;
}

SingleInstance::Start SingleInstance::HandOverOrTakeOver(const QString &file, int waitMs) {
  QElapsedTimer clock;
  clock.start();
  for (;;) {
    if (TryBecomePrimary())
      return Start::Primary;
    // A request that went out is the running instance's from then on: it is
    // never sent again, or the file would open once for every sending.
    const int left = std::max<int>(100, waitMs - static_cast<int>(clock.elapsed()));
    switch (SendFile(file, std::min(left, 3000), left)) {
    case HandOver::Taken: return Start::HandedOver;
    case HandOver::Unanswered: return Start::Unanswered;
    case HandOver::NotTaken:
    case HandOver::NoAnswer: break; // closing, or not listening (yet, or any more)
    }
    if (clock.elapsed() > waitMs)
      return Start::Failed;
    QThread::msleep(100);
  }
}

QString SingleInstance::StartMessage(Start start, const QString &file) {
  switch (start) {
  case Start::HandedOver:
  case Start::Primary: return {};
  case Start::Failed: return QStringLiteral("Orbelle is running but did not answer; %1 was not opened.").arg(file);
  case Start::Unanswered:
    return QStringLiteral("Orbelle is running but has not answered yet; it has the request to open %1 and opens it "
                          "when it goes on (unless it is closing by then).")
        .arg(file);
  }
  return {};
}
