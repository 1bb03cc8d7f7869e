#include "singleinstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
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
  pending_.append(QString::fromUtf8(line));
  if (!scheduled_ && !delivering_) {
    scheduled_ = true;
    QTimer::singleShot(0, this, &SingleInstance::deliverNext);
  }
}

void SingleInstance::deliverNext() {
  scheduled_ = false;
  if (delivering_ || pending_.isEmpty())
    return;
  delivering_ = true;
  const QString file = pending_.takeFirst();
  emit FileRequested(file);
  delivering_ = false;
  if (!pending_.isEmpty()) {
    scheduled_ = true;
    QTimer::singleShot(0, this, &SingleInstance::deliverNext);
  }
}

SingleInstance::HandOver SingleInstance::SendFile(const QString &file, int timeoutMs) const {
  QElapsedTimer clock;
  clock.start();
  const auto left = [&] { return std::max<int>(100, timeoutMs - static_cast<int>(clock.elapsed())); };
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
      while (!socket.canReadLine() && socket.waitForReadyRead(left())) {
      }
      // Once the request is out it is not sent again: the file would be
      // opened twice.
      if (!socket.canReadLine())
        return HandOver::NoAnswer;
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
    if (SendFile(file) == HandOver::Taken)
      return Start::HandedOver;
    if (clock.elapsed() > waitMs)
      return Start::Failed;
    QThread::msleep(100);
  }
}
