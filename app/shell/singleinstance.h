#pragma once
// One Orbelle per data folder. The first start takes a lock file in the data
// folder and listens on a local socket whose name is made from that folder;
// a later start with the same folder hands its file argument to the first
// (which opens it) and ends. A lock left by a crashed instance is taken over,
// so it never blocks a start.
//
// A hand-over is one line: the file's path in UTF-8 and a line feed; the
// first instance answers "OK" and a line feed once it has the whole line and
// has taken the file, or "NO" and a line feed when it takes no file any more
// (it is closing): the later start then waits for it to go and opens the
// file itself. A file answered "OK" is never dropped.
// The file is opened later, from the event loop, one request at a time: the
// open may take a while and process events, and neither the socket nor a
// second request may then run into the middle of it.

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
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
  enum class HandOver {
    Taken,    // the running instance opens the file
    NotTaken, // it is closing: the file is this start's to open
    NoAnswer, // nothing listens, or nothing answered in time
  };
  // Hands a file to the running instance.
  HandOver SendFile(const QString &file, int timeoutMs = 3000) const;
  enum class Start {
    HandedOver, // the running instance took the file
    Primary,    // it went meanwhile: this process is the first now
    Failed,     // neither, in the time given
  };
  // A later start's hand-over: the file goes to the running instance; one
  // that is closing takes none, and this process waits for it to go and
  // becomes the first itself (it then opens the file of its own command
  // line).
  Start HandOverOrTakeOver(const QString &file, int waitMs = 30000);
  // Asked as each request arrives, before it is answered: true takes the
  // file (FileRequested follows), false answers "not taken". Unset, every
  // file is taken.
  void SetTaking(std::function<bool()> taking) { taking_ = std::move(taking); }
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
  std::function<bool()> taking_;
  QStringList pending_;     // files asked for and not yet handed on
  bool delivering_ = false; // a FileRequested handler is running
  bool scheduled_ = false;  // a delivery waits in the event loop
};
