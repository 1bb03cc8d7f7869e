// The link against a hostile instrument: late replies, stray characters,
// broken and over-long frames, acknowledgements that come late or never,
// commands that cannot be framed, a port that is missing or goes away, and
// a link released while it waits. Whatever happens, no command may return
// the answer to another command.

#include "linktesthelpers.h"

#include "connect.h"
#include "driverversion.h"
#include "waiting.h"

#include <QFile>
#include <QTimer>

#include <gmock/gmock.h>

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// The position queries answer with their own axis name, so a reply handed
// to the wrong query shows.
struct Query {
  const char *command;
  const char *ownReply;
};
constexpr Query kZ{"POS Z", "Z_AXIS_POSITION=0\r\n"};
constexpr Query kX{"POS X", "X_AXIS_POSITION=0\r\n"};
constexpr Query kY{"POS Y", "Y_AXIS_POSITION=0\r\n"};
constexpr Query kDoor{"STATUS DOOR", "DOOR_SENSOR=CLOSED\r\n"};
constexpr Query kShield{"STATUS SHIELD", "SAFETY_SHIELD=CLOSED\r\n"};

bool HasLine(const QStringList &lines, const QString &start) {
  return std::any_of(lines.begin(), lines.end(), [&](const QString &line) { return line.startsWith(start); });
}

} // namespace

class LinkFaultTest : public LinkTest {
protected:
  // Sends the query; it either fails with an empty reply or succeeds with
  // its own reply. Returns whether it succeeded.
  bool OwnReplyOrFailure(const Query &q) {
    QString reply = QStringLiteral("left over");
    const bool ok = link->SendCommand(QString::fromLatin1(q.command), &reply);
    if (ok)
      EXPECT_EQ(reply, QString::fromLatin1(q.ownReply)) << q.command;
    else
      EXPECT_EQ(reply, u"") << q.command;
    return ok;
  }
  void ExpectOwnReply(const Query &q) { EXPECT_TRUE(OwnReplyOrFailure(q)) << q.command; }
  bool LogHas(const QString &start) const { return HasLine(driver->Logged, start); }
};

TEST_F(LinkFaultTest, LateReplyIsDroppedAndLaterQueriesGetTheirOwn) {
  Set(QStringLiteral("Timeout"), QStringLiteral("Item3"), QStringLiteral("POS,500"));
  StartSim(QStringLiteral("on \"POS Z\" #1 delay 700\n"));
  Open();
  EXPECT_FALSE(OwnReplyOrFailure(kZ));
  EXPECT_EQ(link->Status().toString(), u"Error: Reply timeout");
  EXPECT_FALSE(link->Abort());
  // The late reply comes while these wait for theirs.
  ExpectOwnReply(kX);
  ExpectOwnReply(kY);
  ExpectOwnReply(kZ);
  EXPECT_TRUE(LogHas(QStringLiteral("Err \tLate reply to POS Z dropped: Z_AXIS_POSITION=0")));
  // Every message was acknowledged: the simulator never had to send one again.
  EXPECT_THAT(sim.ErrorText().toStdString(), ::testing::Not(HasSubstr("no acknowledgement")));
}

TEST_F(LinkFaultTest, ReplyThatNeverComesCostsAtMostTheNextQuery) {
  Set(QStringLiteral("Timeout"), QStringLiteral("Item3"), QStringLiteral("POS,300"));
  StartSim(QStringLiteral("on \"POS Z\" #1 drop\n"));
  Open();
  EXPECT_FALSE(OwnReplyOrFailure(kZ));
  OwnReplyOrFailure(kX); // its reply may be taken for the late one of POS Z
  ExpectOwnReply(kY);
  ExpectOwnReply(kZ);
  ExpectOwnReply(kX);
}

TEST_F(LinkFaultTest, FramingFaultsAroundAReplyAreLoggedAndLeaveItIntact) {
  struct Case {
    const char *name;
    QString raw; // scenario text written just before the reply to STATUS DOOR
    QString logged;
  };
  const Case cases[] = {
      {"stray byte", QStringLiteral("z"), QStringLiteral("Err \tCharacters outside a frame dropped [z]")},
      {"ETX without STX", QStringLiteral("\\x03"), QStringLiteral("Err \tCharacters outside a frame dropped [\x03]")},
      {"STX inside a frame", QStringLiteral("\\x02GARBAGE"),
       QStringLiteral("Err \tUnfinished frame dropped [GARBAGE]")},
      {"100,000 characters without ETX", QStringLiteral("\\x02") + QString(100000, u'A'),
       QStringLiteral("Err \tFrame too long, dropped [AAAA")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    StartSim(QStringLiteral("on \"STATUS DOOR\" #1 raw \"%1\"\n").arg(c.raw));
    Open();
    ExpectOwnReply(kDoor);
    ExpectOwnReply(kShield);
    ExpectOwnReply(kDoor);
    EXPECT_TRUE(LogHas(c.logged)) << qPrintable(driver->Logged.join(u'|').left(2000));
    EXPECT_FALSE(link->Abort());
    link.reset();
    sim.Stop();
  }
}

// Slow (about 3 seconds each): the lost frame is sent again after the
// protocol's fixed acknowledgement time.
TEST_F(LinkFaultTest, LateAcknowledgementOfAnAnsweredCommandIsNotTakenByTheNext) {
  // The door query's acknowledgement comes after its reply; the shield
  // query, sent at once, is lost on its first send and must be sent again.
  StartSim(QStringLiteral("on \"STATUS DOOR\" #1 ackafter\n"
                          "on \"STATUS SHIELD\" #1 noack\n"));
  Open();
  ExpectOwnReply(kDoor);
  ExpectOwnReply(kShield);
  EXPECT_EQ(Received().count(QStringLiteral("STATUS SHIELD")), 2);
  EXPECT_TRUE(driver->Logged.contains(QStringLiteral("Err \tACK timeout, try 1")));
  ExpectOwnReply(kDoor);
  link.reset();
  sim.Stop();

  // The same between the queries of the port opening, which follow each
  // other without a pause: the stage query is sent again and its answer
  // identifies the stage.
  StartSim(QStringLiteral("set stage Y6\n"
                          "on \"REV\" #1 ackafter\n"
                          "on \"STATUS_STAGE\" #1 noack\n"));
  Create().setPortOpen(true);
  EXPECT_EQ(sim.ReceivedLines().count(QStringLiteral("STATUS_STAGE")), 2);
  EXPECT_EQ(Get(QStringLiteral("DeviceType"), QStringLiteral("Installed")), u"2");
  EXPECT_FALSE(link->Abort());
}

TEST_F(LinkFaultTest, LostAcknowledgementNeverShiftsTheReplies) {
  // Answered but never acknowledged: the acknowledgement the link still
  // waits for is given up once the line is quiet.
  StartSim(QStringLiteral("on \"POS Z\" #1 lostack\n"));
  Open();
  ExpectOwnReply(kZ);
  ExpectOwnReply(kX);
  ExpectOwnReply(kY);
  EXPECT_TRUE(LogHas(QStringLiteral("Err \tNo acknowledgement for POS Z")));
  EXPECT_FALSE(link->Abort());
  link.reset();
  sim.Stop();

  // Slow (about 3 seconds). Not acknowledged and not answered within the
  // acknowledgement time: the link sends the query again, the instrument
  // takes and answers both copies; the second answer must be dropped.
  Set(QStringLiteral("Timeout"), QStringLiteral("Item3"), QStringLiteral("POS,6000"));
  StartSim(QStringLiteral("on \"POS Z\" #1 lostack delay 3300\n"));
  Open();
  ExpectOwnReply(kZ);
  ExpectOwnReply(kX);
  ExpectOwnReply(kY);
  EXPECT_EQ(Received().count(QStringLiteral("POS Z")), 2);
  EXPECT_TRUE(LogHas(QStringLiteral("Err \tReply without a command dropped: Z_AXIS_POSITION=0")));
}

TEST_F(LinkFaultTest, CommandThatCannotBeFramedIsRefusedAndNothingIsSent) {
  struct Case {
    QString command;
    QString why;
  };
  const Case cases[] = {
      {QStringLiteral("SET_CALIBRATION X\x03\x02MOVE Z 999"), QStringLiteral("ASCII(3)")},
      {QStringLiteral("SET_CALIBRATION X 1\r"), QStringLiteral("ASCII(13)")},
      {QStringLiteral("SET_CALIBRATION X ") + QChar(0x20ac), QStringLiteral("U+20AC")},
  };
  StartSim();
  Open();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why.toStdString());
    Mark();
    QString reply = QStringLiteral("left over");
    EXPECT_FALSE(link->SendCommand(c.command, &reply));
    EXPECT_EQ(link->Status().toString(),
              QStringLiteral("Error: Command not sent, it holds a character that cannot be sent: ") + c.why);
    EXPECT_FALSE(link->Abort());
    // The next command is the first thing the simulator hears.
    ExpectOwnReply(kZ);
    EXPECT_THAT(Received(), ElementsAre(u"POS Z"));
  }
  EXPECT_EQ(link->Targets().Z, 0);
}

TEST_F(LinkFaultTest, MissingPortFailsAtOnceNamingThePort) {
  const QString missing = testsupport::DataDir() + QStringLiteral("/no-such-tty");
  testsupport::PointPortAt(7, missing);
  MachineControl &mc = Create();
  mc.setPortOpen(true);
  EXPECT_TRUE(mc.Abort());
  const QString status = mc.Status().toString();
  EXPECT_TRUE(
      status.startsWith(QStringLiteral("Error: Serial port ") + missing + QStringLiteral(" cannot be opened: ")))
      << qPrintable(status);
  EXPECT_GT(status.size(),
            (QStringLiteral("Error: Serial port ") + missing + QStringLiteral(" cannot be opened: ")).size());
  // Nothing was sent: no frame, no acknowledgement wait.
  EXPECT_FALSE(HasLine(driver->Logged, QStringLiteral("Tx")));

  // Cleared by the caller, the next command fails at once for the same reason.
  mc.setAbort(false);
  EXPECT_FALSE(mc.SendCommand(QStringLiteral("POS Z")));
  EXPECT_EQ(mc.Status().toString(), status);
  EXPECT_FALSE(HasLine(driver->Logged, QStringLiteral("Tx")));
  EXPECT_FALSE(HasLine(driver->Logged, QStringLiteral("Err \tACK timeout")));

  // Once the port is there and opened again, commands go through.
  mc.setAbort(false);
  StartSim();
  mc.setPortOpen(true);
  EXPECT_FALSE(mc.Abort()) << qPrintable(mc.Status().toString());
  ExpectOwnReply(kZ);
}

TEST_F(LinkFaultTest, PortRemovedDuringACommandFailsAtOnceNamingThePort) {
  StartSim(QStringLiteral("set motion_time 20000\n"));
  MachineControl &mc = Open();
  // The instrument goes away while the move is under way.
  QTimer::singleShot(300, [this] { sim.Process()->kill(); });
  QString reply;
  EXPECT_FALSE(mc.SendCommand(QStringLiteral("MOVE Z 100"), &reply));
  EXPECT_TRUE(mc.Abort());
  const QString status = mc.Status().toString();
  const QString prefix = QStringLiteral("Error: Serial port ") + sim.LinkPath() + QStringLiteral(" failed: ");
  EXPECT_TRUE(status.startsWith(prefix)) << qPrintable(status);
  // The port log names the loss and its reason, whatever exchange was under way.
  EXPECT_TRUE(LogHas(QStringLiteral("Err \tport lost: ") + status.mid(prefix.size())));

  mc.setAbort(false);
  EXPECT_FALSE(mc.SendCommand(QStringLiteral("POS Z"), &reply));
  EXPECT_EQ(mc.Status().toString(), status);
  EXPECT_TRUE(mc.Abort());
}

TEST_F(LinkFaultTest, WaitOnTheLineEndsAtOnceOnAbortOrALostPort) {
  // The link sleeps on the line while it waits; an abort set from the window
  // and the instrument going away must still end the wait, long before the
  // acknowledgement would have been sent again or the reply have come.
  struct Case {
    const char *what;
    const char *scenario;
    bool removePort; // else the operator aborts
  };
  const Case cases[] = {
      {"abort while the acknowledgement is awaited", "on \"POS Z\" noack\n", false},
      {"abort while the reply is awaited", "on \"POS Z\" delay 20000\n", false},
      {"port removed while the acknowledgement is awaited", "on \"POS Z\" noack\n", true},
      {"port removed while the reply is awaited", "on \"POS Z\" delay 20000\n", true},
  };
  Set(QStringLiteral("Timeout"), QStringLiteral("Item3"), QStringLiteral("POS,30000"));
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    StartSim(QString::fromLatin1(c.scenario));
    MachineControl &mc = Open();
    QTimer::singleShot(100, [&] {
      if (c.removePort)
        sim.Process()->kill();
      else
        mc.setAbort(true);
    });
    QString reply = QStringLiteral("left over");
    EXPECT_FALSE(mc.SendCommand(QString::fromLatin1(kZ.command), &reply));
    EXPECT_EQ(reply, u"");
    EXPECT_TRUE(mc.Abort());
    const QString status = mc.Status().toString();
    if (c.removePort)
      EXPECT_TRUE(status.startsWith(QStringLiteral("Error: Serial port ") + sim.LinkPath() + QStringLiteral(" failed: ")))
          << qPrintable(status);
    else
      EXPECT_EQ(status, u"Aborted");
    EXPECT_EQ(Received().count(QString::fromLatin1(kZ.command)), 1);
    EXPECT_FALSE(LogHas(QStringLiteral("Err \tACK timeout")));
    link.reset();
    sim.Stop();
  }
}

TEST_F(LinkFaultTest, LinkReleasedDuringItsOwnWaitStaysUntilTheWaitReturns) {
  StartSim(QStringLiteral("on \"STATUS SLOW\" delay 400 reply SLOW\n"));
  Open();
  std::weak_ptr<MachineControl> watch = link;
  MachineControl *mc = link.get();
  bool aliveAfterRelease = false;
  QTimer::singleShot(100, [&] {
    link.reset(); // the last reference held outside the link
    aliveAfterRelease = !watch.expired();
  });
  QString reply;
  EXPECT_TRUE(mc->SendCommand(QStringLiteral("STATUS SLOW"), &reply));
  EXPECT_EQ(reply, u"SLOW\r\n");
  EXPECT_TRUE(aliveAfterRelease);
  EXPECT_TRUE(watch.expired());
}

TEST_F(LinkFaultTest, DriverReleasedDuringALinkWaitLetsTheWaitEndFirst) {
  Set(QStringLiteral("Modules"), QStringLiteral("ModuleVersionNumber"), pellion::DriverVersion());
  StartSim(QStringLiteral("on \"STATUS SLOW\" delay 400 reply SLOW\n"));
  auto driver = pellion::Connect::Create();
  const std::weak_ptr<IMachineControl> watch = driver->MachineControl();
  IMachineControl *mc = driver->MachineControl().get(); // the driver holds the only reference
  mc->setPortOpen(true);
  ASSERT_FALSE(mc->Abort()) << qPrintable(mc->Status().toString());
  QTimer::singleShot(100, [&] { driver.reset(); });
  QString reply;
  EXPECT_TRUE(mc->SendCommand(QStringLiteral("STATUS SLOW"), &reply));
  EXPECT_EQ(reply, u"SLOW\r\n");
  EXPECT_FALSE(driver);
  EXPECT_TRUE(watch.expired());
}
