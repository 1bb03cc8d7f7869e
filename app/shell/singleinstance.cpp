#include "singleinstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>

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
  connect(server_, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket *socket = server_->nextPendingConnection()) {
      connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
      connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
        if (!socket->canReadLine())
          return;
        const QString file = QString::fromUtf8(socket->readLine()).chopped(1);
        socket->write("OK\n");
        socket->flush();
        emit FileRequested(file);
      });
    }
  });
  return true;
}

bool SingleInstance::SendFile(const QString &file, int timeoutMs) const {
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
      if (socket.waitForReadyRead(std::max<int>(100, timeoutMs - static_cast<int>(clock.elapsed()))) &&
          socket.readLine().startsWith("OK"))
        return true;
    }
    QThread::msleep(100);
  }
  return false;
}
