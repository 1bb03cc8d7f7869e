// The desktop around the program: the alarm tone, the recently used
// documents list and the login manager's sleep inhibitor.
#include "alarmsound.h"
#include "keepawake.h"
#include "recentdocuments.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QDomDocument>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QUrl>
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

// ---------------------------------------------------------------- alarm tone

TEST(AlarmSound, TheShippedToneIsAskedForAndIsAWave) {
  QFile tone(QStringLiteral(":/orbelle/sounds/alarm.wav"));
  ASSERT_TRUE(tone.open(QIODevice::ReadOnly));
  const QByteArray bytes = tone.readAll();
  EXPECT_TRUE(bytes.startsWith("RIFF"));
  // A RIFF file starts with four letters and a four-byte size, so the kind of its content stands
  // at offset 8.
  EXPECT_EQ(bytes.mid(8, 4), "WAVE");
  EXPECT_EQ(AlarmSound::Tone(), QUrl(QStringLiteral("qrc:/orbelle/sounds/alarm.wav")));

  AlarmSound alarm;
  alarm.Play();
  // The request is counted, not the sound, so the test also holds on a machine without a sound
  // output.
  EXPECT_EQ(alarm.ToneRequests(), 1);
  // Without a sound output the beep stands in, once.
  EXPECT_LE(alarm.Beeps(), 1);
}

// ---------------------------------------------------------------- recent documents

QDomDocument ReadList(const QString &file) {
  QFile in(file);
  QDomDocument doc;
  // ASSERT cannot be used in a function that returns a value. After a failure the document comes
  // back empty, and the callers' checks for a null element fail in turn.
  EXPECT_TRUE(in.open(QIODevice::ReadOnly));
  EXPECT_TRUE(doc.setContent(&in));
  return doc;
}

// Looks only at direct children of the root and compares the address exactly as written, so
// callers pass it percent-encoded. No match gives a null element.
QDomElement Bookmark(const QDomDocument &doc, const QString &href) {
  for (QDomElement b = doc.documentElement().firstChildElement("bookmark"); !b.isNull();
       b = b.nextSiblingElement("bookmark"))
    if (b.attribute("href") == href)
      return b;
  return {};
}

TEST(RecentDocuments, AddsSequenceFilesAndKeepsOtherProgramsEntries) {
  const QString list = testsupport::DataDir() + "/xdg/recently-used.xbel";
  // What the test environment points the desktop at.
  EXPECT_EQ(recentdocuments::DefaultFile(), testsupport::DataDir() + "/xdg-data/recently-used.xbel");

  testsupport::WriteFile(list, R"(<?xml version="1.0" encoding="UTF-8"?>
<xbel version="1.0" xmlns:bookmark="http://www.freedesktop.org/standards/desktop-bookmarks" xmlns:mime="http://www.freedesktop.org/standards/shared-mime-info">
  <bookmark href="file:///home/u/notes.txt" added="2024-01-01T10:00:00.000000Z" modified="2024-01-01T10:00:00.000000Z" visited="2024-01-01T10:00:00.000000Z">
    <info><metadata owner="http://freedesktop.org"><mime:mime-type type="text/plain"/>
      <bookmark:applications><bookmark:application name="gedit" exec="'gedit %u'" modified="2024-01-01T10:00:00Z" count="3"/></bookmark:applications>
    </metadata></info>
  </bookmark>
</xbel>
)");
  // The blank in the name makes the address differ from the path: it has to appear encoded in the
  // list.
  const QString sequence = testsupport::DataDir() + "/plate transfer.obs";
  const QDateTime first(QDate(2026, 3, 7), QTime(9, 30), Qt::UTC);
  ASSERT_TRUE(recentdocuments::Add(sequence, recentdocuments::SequenceMimeType(), list, first));
  // The same document a minute later must update its entry: added stays at 09:30, modified moves
  // to 09:31 and the count becomes 2.
  ASSERT_TRUE(recentdocuments::Add(sequence, recentdocuments::SequenceMimeType(), list, first.addSecs(60)));

  const QDomDocument doc = ReadList(list);
  const QDomElement other = Bookmark(doc, "file:///home/u/notes.txt");
  ASSERT_FALSE(other.isNull());
  EXPECT_EQ(other.attribute("modified"), "2024-01-01T10:00:00.000000Z");
  // The document is read without namespace processing, so an element is found by its full name,
  // prefix included.
  EXPECT_EQ(other.firstChildElement("info").firstChildElement("metadata").firstChildElement("mime:mime-type").attribute(
                "type"),
            "text/plain");

  const QDomElement ours = Bookmark(doc, QUrl::fromLocalFile(sequence).toString(QUrl::FullyEncoded));
  ASSERT_FALSE(ours.isNull()) << doc.toString().toStdString();
  EXPECT_EQ(ours.attribute("added"), "2026-03-07T09:30:00.000000Z");
  EXPECT_EQ(ours.attribute("modified"), "2026-03-07T09:31:00.000000Z");
  const QDomElement metadata = ours.firstChildElement("info").firstChildElement("metadata");
  EXPECT_EQ(metadata.firstChildElement("mime:mime-type").attribute("type"), "application/x-orbelle-sequence");
  const QDomElement app = metadata.firstChildElement("bookmark:applications").firstChildElement("bookmark:application");
  EXPECT_EQ(app.attribute("name"), "Orbelle");
  EXPECT_EQ(app.attribute("count"), "2");
  EXPECT_EQ(doc.documentElement().elementsByTagName("bookmark").size(), 2);
}

TEST(RecentDocuments, ANewListIsMadeAndADamagedOneLeftAlone) {
  // Nothing in this test makes the folder "new"; Add has to make it along with the list.
  const QString fresh = testsupport::DataDir() + "/new/recently-used.xbel";
  ASSERT_TRUE(recentdocuments::Add("/d/a.obs", recentdocuments::SequenceMimeType(), fresh));
  EXPECT_FALSE(Bookmark(ReadList(fresh), "file:///d/a.obs").isNull());

  // A text cut off inside a tag cannot be parsed. Starting a new list over it would lose what
  // other programs had stored there, so Add has to fail and keep the bytes.
  const QString damaged = testsupport::WriteFile(testsupport::DataDir() + "/bad.xbel", "<xbel><bookmark");
  EXPECT_FALSE(recentdocuments::Add("/d/a.obs", recentdocuments::SequenceMimeType(), damaged));
  EXPECT_EQ(testsupport::ReadFile(damaged), "<xbel><bookmark");
}

// ---------------------------------------------------------------- sleep inhibitor

// A message bus of our own for the test, ended with it.
class PrivateBus {
public:
  // A failure here does not throw: it leaves the address empty and sets the reason, so a test has
  // to check Address() first and skip itself.
  PrivateBus() {
    // Without forking, the daemon stays the direct child of daemon_, so killing that ends the bus.
    // It prints its address to standard output, where the constructor reads it as the first line.
    daemon_.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address=1", "--nopidfile"});
    if (!daemon_.waitForStarted(5000)) {
      reason_ = "dbus-daemon could not be started (install the dbus-daemon package)";
      return;
    }
    if (!daemon_.waitForReadyRead(5000)) {
      reason_ = "dbus-daemon gave no address";
      return;
    }
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
  }
  ~PrivateBus() {
    daemon_.kill();
    daemon_.waitForFinished(3000);
  }
  QString Address() const { return address_; }
  std::string Reason() const { return reason_; }

private:
  QProcess daemon_;
  QString address_;
  std::string reason_;
};

// A stand-in login manager: Inhibit hands out the read end of a pipe, whose
// write end the test keeps to see when the inhibitor is given back.
class Login1Stub final : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
  // Set by the latest Inhibit call, on the service's thread; -1 until then. The test reads it and
  // the calls after Hold has returned true, when the call has been answered.
  int writeEnd = -1;
  QStringList calls;
public slots:
  // Exported by its name and parameter types, which have to match the login manager's method. The
  // recorded text puts the mode before the reason, unlike the arguments.
  QDBusUnixFileDescriptor Inhibit(const QString &what, const QString &who, const QString &why, const QString &mode) {
    calls << what + "|" + who + "|" + mode + "|" + why;
    int fds[2];
    if (::pipe(fds) != 0)
      return {};
    writeEnd = fds[1];
    QDBusUnixFileDescriptor handed(fds[0]); // a copy goes with the reply
    ::close(fds[0]);
    return handed;
  }
};

// The stand-in answers on a thread of its own, as a real service would.
class Login1Service {
public:
  explicit Login1Service(const QString &address) {
    thread_.start();
    stub_.moveToThread(&thread_);
    // The blocking call waits until the lambda has run, so ok_ is set when the constructor
    // returns. It needs the thread already running and must not come from that same thread, or it
    // would wait forever.
    QMetaObject::invokeMethod(
        &stub_,
        [this, address] {
          QDBusConnection bus = QDBusConnection::connectToBus(address, "login1-stub");
          ok_ = bus.registerService("org.freedesktop.login1") &&
                bus.registerObject("/org/freedesktop/login1", &stub_, QDBusConnection::ExportAllSlots);
        },
        Qt::BlockingQueuedConnection);
  }
  ~Login1Service() {
    // Order matters: the bus is left while the thread still handles events, then the thread is
    // ended, and only then is writeEnd read, when no other thread can change it.
    QMetaObject::invokeMethod(
        &stub_, [] { QDBusConnection::disconnectFromBus("login1-stub"); }, Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
    if (stub_.writeEnd >= 0)
      ::close(stub_.writeEnd);
  }
  bool Ok() const { return ok_; }
  Login1Stub &Stub() { return stub_; }

private:
  QThread thread_;
  // Declared after the thread and so destroyed before it; the destructor above has ended the
  // thread by then.
  Login1Stub stub_;
  bool ok_ = false;
};

// True while someone still holds the read end of the stand-in's pipe.
bool ReadEndHeld(int writeEnd) {
  // Nothing is written to the pipe, so its write end stays ready for writing. Once the last read
  // end is closed, poll reports POLLERR as well. The zero timeout makes this a look without
  // waiting.
  pollfd p{writeEnd, POLLOUT, 0};
  return ::poll(&p, 1, 0) == 1 && !(p.revents & POLLERR);
}

// The bus's own copies of a handed descriptor go shortly after the reply:
// true once nobody holds the read end any more (within two seconds).
bool ReadEndGiven(int writeEnd) {
  // At most 100 rounds of 20 ms, which makes the two seconds. Events are handled in between so
  // that work queued on the test's thread can go on.
  for (int i = 0; i < 100 && ReadEndHeld(writeEnd); ++i) {
    QCoreApplication::processEvents();
    QThread::msleep(20);
  }
  return !ReadEndHeld(writeEnd);
}

TEST(KeepAwake, HoldsTheLoginManagersInhibitorWhileARunExecutes) {
  PrivateBus bus;
  if (bus.Address().isEmpty())
    GTEST_SKIP() << "no private message bus: " << bus.Reason();
  Login1Service service(bus.Address());
  ASSERT_TRUE(service.Ok());

  QStringList log;
  {
    // The connection comes from a function, which lets the test put its own bus in place. Qt keeps
    // connections by name, so a repeated call gets the same "client" connection, and the test ends
    // it by that name.
    KeepAwake awake([&bus] { return QDBusConnection::connectToBus(bus.Address(), "client"); },
                    [&log](const QString &text) { log << text; });
    ASSERT_TRUE(awake.Hold("A run is in progress")) << awake.ErrorText().toStdString();
    EXPECT_EQ(service.Stub().calls, QStringList({"sleep:idle|Orbelle|block|A run is in progress"}));
    ASSERT_GE(service.Stub().writeEnd, 0);
    EXPECT_TRUE(ReadEndHeld(service.Stub().writeEnd));
    EXPECT_TRUE(awake.Hold("again")); // held once, not asked twice
    EXPECT_EQ(service.Stub().calls.size(), 1);

    // The run ends: the inhibitor is given back.
    awake.Release();
    EXPECT_FALSE(awake.Held());
    EXPECT_TRUE(ReadEndGiven(service.Stub().writeEnd));

    // The next run holds a new one; leaving (the program's end) gives it back.
    ASSERT_TRUE(awake.Hold("A run is in progress"));
    // The second Inhibit call has replaced writeEnd, so this looks at the new pipe.
    EXPECT_TRUE(ReadEndHeld(service.Stub().writeEnd));
  }
  // The inner block has destroyed awake, while the service and bus declared outside it still run,
  // so the release comes from its destructor.
  EXPECT_TRUE(ReadEndGiven(service.Stub().writeEnd));
  EXPECT_TRUE(log.isEmpty());
  QDBusConnection::disconnectFromBus("client");
}

TEST(KeepAwake, WithoutALoginManagerTheLogSaysSoOnceAndTheRunGoesOn) {
  PrivateBus bus;
  if (bus.Address().isEmpty())
    GTEST_SKIP() << "no private message bus: " << bus.Reason();
  QStringList log;
  KeepAwake awake([&bus] { return QDBusConnection::connectToBus(bus.Address(), "lonely"); },
                  [&log](const QString &text) { log << text; });
  // The bus works, but nobody on it has registered the login manager's name, so the request fails.
  EXPECT_FALSE(awake.Hold("first run"));
  awake.Release();
  EXPECT_FALSE(awake.Hold("second run"));
  // Release between the two attempts does not make the second failure news: the log keeps one
  // line.
  ASSERT_EQ(log.size(), 1);
  EXPECT_TRUE(log.first().startsWith("The computer may sleep during runs")) << log.first().toStdString();
  EXPECT_FALSE(awake.ErrorText().isEmpty());
  QDBusConnection::disconnectFromBus("lonely");

  // No bus at all: the same.
  KeepAwake nowhere([] { return QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), "none"); },
                    [&log](const QString &text) { log << text; });
  EXPECT_FALSE(nowhere.Hold("run"));
  // A second KeepAwake writes its own line into the shared log, so the message is given once for
  // each object and not once for the program.
  EXPECT_EQ(log.size(), 2);
  QDBusConnection::disconnectFromBus("none");
}

} // namespace

#include "desktop_test.moc"
