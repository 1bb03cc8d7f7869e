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
// file itself. A file answered "OK" is never dropped: one that arrives while
// the program is still starting (a message box of the start-up answers it
// from its own event loop) is held until something opens what is handed
// over (a receiver of FileRequested), and delivered then. A request is sent
// once: a running instance that does not answer (stopped, or busy for
// long) still has it and opens the file when it goes on.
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
    Taken,      // the running instance opens the file
    NotTaken,   // it is closing: the file is this start's to open
    NoAnswer,   // nothing listened in time: nothing was sent
    Unanswered, // the request went out and no answer came in time
  };
  // Hands a file to the running instance: tries to reach it for
  // `timeoutMs`, then waits `answerMs` for its answer.
  HandOver SendFile(const QString &file, int timeoutMs = 3000, int answerMs = 3000) const;
  enum class Start {
    HandedOver, // the running instance took the file
    Primary,    // it went meanwhile: this process is the first now
    Failed,     // neither, in the time given: nothing was handed over
    Unanswered, // the request is with the running instance, which has not
                // answered in the time given: it opens the file when it goes on
  };
  // A later start's hand-over: the file goes to the running instance; one
  // that is closing takes none, and this process waits for it to go and
  // becomes the first itself (it then opens the file of its own command
  // line).
  Start HandOverOrTakeOver(const QString &file, int waitMs = 30000);
  // What a later start tells of its file after HandOverOrTakeOver: "" when
  // all went well (handed over, or this start opens it itself).
  static QString StartMessage(Start start, const QString &file);
  // Asked as each request arrives, before it is answered: true takes the
  // file (FileRequested follows), false answers "not taken". Unset, every
  // file is taken; set later, it is told of the files taken meanwhile, as
  // if each arrived then (they are taken already whatever it says).
  void SetTaking(std::function<bool()> taking);
  // The socket name for the folder.
  QString ServerName() const { return serverName_; }

signals:
  // A later start asked to open this file ("" when it named none). Never
  // emitted while a handler of an earlier request still runs, nor before
  // anything receives it: the files wait until a receiver is connected.
  void FileRequested(const QString &file);

protected:
  void connectNotify(const QMetaMethod &signal) override;

private:
  void acceptConnections();
  void readRequest(QLocalSocket *socket);
  void scheduleDelivery();
  void deliverNext();
  bool receiving() const;

  QString dataFolder_;
  QString serverName_;
  std::unique_ptr<QLockFile> lock_;
  QLocalServer *server_ = nullptr;
  std::function<bool()> taking_;
  QStringList pending_;     // files asked for and not yet handed on
  bool delivering_ = false; // a FileRequested handler is running
  bool scheduled_ = false;  // a delivery waits in the event loop
  int untold_ = 0;          // files taken before a taker was set
};
