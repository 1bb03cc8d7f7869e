#pragma once
// One Orbelle per data folder. The first start takes a lock file in the data
// folder and listens on a local socket whose name is made from that folder;
// a later start with the same folder hands its file argument to the first
// (which opens it) and ends. A lock left by a crashed instance is taken over,
// so it never blocks a start.
//
// A hand-over is one line: the file's path in UTF-8 and a line feed; the
// first instance answers "OK" and a line feed once it has the whole line.
// The file is opened later, from the event loop, one request at a time: the
// open may take a while and process events, and neither the socket nor a
// second request may then run into the middle of it.

#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

class QLocalServer;
class QLocalSocket;
class QLockFile;

class SingleInstance final : public QObject {
  Q_OBJECT
public:
  // dataFolder: the folder the lock and the socket name belong to.
  explicit SingleInstance(const QString &dataFolder, QObject *parent = nullptr);
  ~SingleInstance() override;

  // True when this process is the first: it then listens for later starts.
  bool TryBecomePrimary();
  // Hands a file to the running instance; true when it took it.
  bool SendFile(const QString &file, int timeoutMs = 3000) const;
  // The socket name for the folder.
  QString ServerName() const { return serverName_; }

signals:
  // A later start asked to open this file ("" when it named none). Never
  // emitted while a handler of an earlier request still runs.
  void FileRequested(const QString &file);

private:
  void acceptConnections();
  void readRequest(QLocalSocket *socket);
  void deliverNext();

  QString dataFolder_;
  QString serverName_;
  std::unique_ptr<QLockFile> lock_;
  QLocalServer *server_ = nullptr;
  QStringList pending_;     // files asked for and not yet handed on
  bool delivering_ = false; // a FileRequested handler is running
  bool scheduled_ = false;  // a delivery waits in the event loop
};
