// pellion-sim as a process on a pseudo-terminal: real frames, real
// acknowledgements, real re-send times.

#include "simclient.h"
#include "simprocess.h"

#include <testsupport.h>

#include <QDir>
#include <QFile>
#include <QSerialPort>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Runs the real pellion-sim executable and checks what arrives on its terminal, byte by byte where
// it matters. Most tests start it through SimProcess with a short scenario, then act as the
// program's end of the line with SimClient, which reads frames and sends acknowledgements only
// when told to. That lets a test hold back an acknowledgement and watch the result. The command
// line tests start the executable themselves and look at exit codes, error text and the link. Time
// limits come in two kinds: generous ones for frames that must come, short ones for silence.
QString Frame(const std::optional<QByteArray> &frame) {
  // Cuts off the STX and ETX bytes. A frame that never came turns into a readable word, so a
  // failed comparison prints it and an empty optional is not dereferenced.
  return frame ? QString::fromLatin1(frame->mid(1, frame->size() - 2)) : QStringLiteral("<nothing>");
}

QString LinkTarget(const QString &path) {
  char buffer[4096];
  // readlink adds no terminating zero, so the string is built from the returned length. A path
  // that is missing or is no link gives -1 and so an empty string.
  const ssize_t n = ::readlink(QFile::encodeName(path).constData(), buffer, sizeof buffer - 1);
  return n < 0 ? QString() : QString::fromLocal8Bit(buffer, static_cast<int>(n));
}

bool Exists(const QString &path) {
  struct stat st {};
  // lstat looks at the link itself. stat would follow it and report a link to a vanished terminal
  // as missing, which would hide a link left behind.
  return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

class SimProcessTest : public ::testing::Test {
protected:
  void Start(const QString &scenario = QString()) {
    ASSERT_TRUE(sim.Start(scenario)) << qPrintable(sim.ErrorText());
    client = std::make_unique<SimClient>(sim.LinkPath());
    ASSERT_TRUE(client->IsOpen());
  }

  // Declared before the client, so it is destroyed after it: the client closes the terminal first,
  // then the simulator is stopped.
  SimProcess sim;
  std::unique_ptr<SimClient> client;
};

TEST_F(SimProcessTest, AcknowledgesAtOnceThenRepliesLineByLineEndingWithEnd) {
  Start(QStringLiteral("set firmware 3.1.4\n"));
  EXPECT_EQ(LinkTarget(sim.LinkPath()), sim.DevicePath());
  ASSERT_TRUE(client->Send("REV"));
  EXPECT_EQ(client->ReadFrame(2000), SimClient::AckFrame());
  EXPECT_EQ(Frame(client->ReadFrame(2000)), "3.1.4");
  // END waits for the acknowledgement of the line before it.
  EXPECT_FALSE(client->ReadFrame(300));
  client->SendAck();
  EXPECT_EQ(Frame(client->ReadFrame(2000)), "END");
  client->SendAck();

  const auto lines = client->Exchange("STATUS ALL");
  ASSERT_TRUE(lines);
  EXPECT_EQ(lines->first(), "MODE=REMOTE");
  // The count leaves out END, which Exchange acknowledges but does not return.
  EXPECT_EQ(lines->size(), 15);
  EXPECT_EQ(client->Query("STATUS SHIELD"), "SAFETY_SHIELD=CLOSED");
}

TEST_F(SimProcessTest, ResendsAnUnacknowledgedReplyAfterTheConfiguredTimeFourTimesInAll) {
  Start(QStringLiteral("set resend_time 300\n"));
  ASSERT_TRUE(client->Send("STATUS MODE"));
  ASSERT_EQ(client->ReadFrame(2000), SimClient::AckFrame());
  QElapsedTimer timer;
  timer.start();
  QList<qint64> times;
  // ReadFrame does not acknowledge anything, so the simulator sees silence and sends the same line
  // again.
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(Frame(client->ReadFrame(3000)), "MODE=REMOTE") << "send " << i + 1;
    times.append(timer.elapsed());
  }
  // Times are taken when a frame is read, so a late read shortens the next gap: with the first
  // read 40 ms late, a true 300 ms gap measures 260. The limit of 250 leaves room for that.
  for (int i = 1; i < times.size(); ++i)
    EXPECT_GE(times.at(i) - times.at(i - 1), 250) << "gap before send " << i + 1;
  // After the fourth send the line is given up and the reply goes on.
  const auto end = client->ReadFrame(3000);
  EXPECT_EQ(Frame(end), "END");
  // END comes only after the fourth send has had its full waiting time as well.
  EXPECT_GE(timer.elapsed() - times.last(), 250);
  client->SendAck();
  EXPECT_FALSE(client->ReadFrame(500)) << "the acknowledged END is not sent again";
}

TEST_F(SimProcessTest, HeldAcknowledgementOnlyForTheChosenOccurrence) {
  Start(QStringLiteral("on \"REV\" #1 noack\n"));
  ASSERT_TRUE(client->Send("REV"));
  EXPECT_FALSE(client->ReadFrame(500)) << "first REV neither acknowledged nor answered";
  const auto lines = client->Exchange("REV"); // the program's re-send
  ASSERT_TRUE(lines);
  EXPECT_EQ(*lines, QStringList{"2.10.0"});
  // The simulator logs a message even when it neither acknowledges nor answers it, so both sends
  // appear.
  EXPECT_EQ(sim.ReceivedLines(), QStringList({"REV", "REV"}));
}

TEST_F(SimProcessTest, DoorPauseHoldsTheMoveUntilResume) {
  Start(QStringLiteral("set motion_time 200\n"
                       "on \"MOVE Z *\" pause door\n"));
  // The move is accepted with OK as usual; the pause shows only in the status queries that follow.
  EXPECT_EQ(client->Query("MOVE Z -1200"), "OK");
  EXPECT_EQ(client->Query("STATUS MOTION"), "MOTION=PAUSED_DOOR");
  // The rule gives no "reads" count, and the sensor then shows OPEN for one query and CLOSED from
  // the next. An extra door query before this one would use up the OPEN reading.
  EXPECT_EQ(client->Query("STATUS DOOR"), "DOOR_SENSOR=OPEN");
  EXPECT_EQ(client->Query("STATUS DOOR"), "DOOR_SENSOR=CLOSED");
  // Twice the motion time of 200 ms, so a move that was not held would be over by now.
  QThread::msleep(400);
  EXPECT_EQ(client->Query("STATUS MOTION"), "MOTION=PAUSED_DOOR") << "a pause lasts until RESUME";
  EXPECT_EQ(client->Query("POS Z"), "Z_AXIS_POSITION=0");
  EXPECT_EQ(client->Query("RESUME"), "OK");
  QElapsedTimer timer;
  timer.start();
  QString motion;
  // Each reading before WORKING has to be BUSY. The 5 second limit ends the loop if the move never
  // finishes, and the check after it then reports the last reading.
  while ((motion = client->Query("STATUS MOTION")) != QLatin1String("MOTION=WORKING") && timer.elapsed() < 5000)
    EXPECT_EQ(motion, "MOTION=BUSY");
  EXPECT_EQ(motion, "MOTION=WORKING");
  EXPECT_EQ(client->Query("POS Z"), "Z_AXIS_POSITION=-1200");
}

TEST_F(SimProcessTest, CollisionFixtureRecoversAfterResume) {
  ASSERT_TRUE(sim.StartWithFile(testsupport::Fixture("sim/z-collision.txt"))) << qPrintable(sim.ErrorText());
  // The scenario comes from a file, not from the fixture's Start, so this test opens a client of
  // its own.
  SimClient line(sim.LinkPath());
  EXPECT_EQ(line.Query("MOVE Z -900"), "OK");
  EXPECT_EQ(line.Query("STATUS MOTION"), "MOTION=Z_COLLISION");
  EXPECT_EQ(line.Query("RESUME"), "OK");
  EXPECT_EQ(line.Query("STATUS MOTION"), "MOTION=Z_COLLISION_RECOVERY");
  QThread::msleep(700);
  EXPECT_EQ(line.Query("STATUS MOTION"), "MOTION=WORKING");
  // The move that collided is given up, not completed after the recovery: Z is at 0, not at -900.
  EXPECT_EQ(line.Query("POS Z"), "Z_AXIS_POSITION=0");
  EXPECT_EQ(line.Query("MOVE Z -900"), "OK") << "only the first move collides";
  QThread::msleep(200);
  EXPECT_EQ(line.Query("POS Z"), "Z_AXIS_POSITION=-900");
}

TEST_F(SimProcessTest, DelayedReplyKeepsItsPlaceAndDroppedReplyNeverComes) {
  Start(QStringLiteral("on \"REV\" delay 400\n"
                       "on \"STATUS MODE\" drop\n"));
  QElapsedTimer timer;
  timer.start();
  ASSERT_TRUE(client->Send("REV"));
  EXPECT_EQ(client->ReadFrame(2000), SimClient::AckFrame());
  EXPECT_LT(timer.elapsed(), 300) << "the acknowledgement is not delayed";
  // The second command goes out before the first reply, so both acknowledgements arrive ahead of
  // any reply line. Reading them in this order shows that replies queue up and do not mix.
  ASSERT_TRUE(client->Send("STATUS PUMPS")); // sent while REV is still being answered
  EXPECT_EQ(client->ReadFrame(2000), SimClient::AckFrame());
  const auto late = client->ReadReply();
  // The timer started before REV was sent, so it covers the whole 400 ms delay; 350 leaves a
  // little slack.
  EXPECT_GE(timer.elapsed(), 350);
  ASSERT_TRUE(late);
  EXPECT_EQ(*late, QStringList{"2.10.0"});
  EXPECT_EQ(client->ReadReply(), QStringList{"PUMPS=CLOSED"});

  ASSERT_TRUE(client->Send("STATUS MODE"));
  EXPECT_EQ(client->ReadFrame(2000), SimClient::AckFrame());
  // A dropped reply is dropped whole: the command is acknowledged, but neither its line nor END
  // follows.
  EXPECT_FALSE(client->ReadFrame(500));
}

TEST_F(SimProcessTest, AcknowledgementHeldBehindTheReply) {
  Start(QStringLiteral("on \"STATUS MODE\" ackafter\n"));
  ASSERT_TRUE(client->Send("STATUS MODE"));
  EXPECT_EQ(Frame(client->ReadFrame(2000)), "MODE=REMOTE");
  client->SendAck();
  EXPECT_EQ(Frame(client->ReadFrame(2000)), "END");
  EXPECT_FALSE(client->ReadFrame(300)) << "the acknowledgement waits for END to be acknowledged";
  client->SendAck();
  EXPECT_EQ(client->ReadFrame(2000), SimClient::AckFrame());
  // Exchange insists on the acknowledgement as the first frame. Here "MODE=REMOTE" comes first
  // again, so it gives up and Query returns its placeholder. That shows a rule without "#" applies
  // to each occurrence.
  EXPECT_EQ(client->Query("STATUS MODE"), "<no single-line reply>") << "every time";
}

TEST_F(SimProcessTest, LostAcknowledgementStillActsAndAnswers) {
  Start(QStringLiteral("on \"MOVE Z *\" #1 lostack\n"));
  ASSERT_TRUE(client->Send("MOVE Z 40"));
  EXPECT_EQ(Frame(client->ReadFrame(2000)), "OK") << "answered without an acknowledgement first";
  client->SendAck();
  EXPECT_EQ(Frame(client->ReadFrame(2000)), "END");
  client->SendAck();
  // The rule covers only MOVE Z, so this query gets its acknowledgement first again and Query
  // works.
  EXPECT_EQ(client->Query("POS Z"), "Z_AXIS_POSITION=40") << "the move was acted on";
}

TEST_F(SimProcessTest, CustomRepliesRawBytesAndRefusals) {
  Start(QStringLiteral("on \"STATUS PUMPS\" reply PUMPS=OPEN \"second line\"\n"
                       "on \"MOVE X *\" ignored\n"
                       "on \"REV\" raw \"\\x7f~\" reply \"2.\\x01\"\n"
                       "on \"STATUS CAGE\" noend\n"));
  EXPECT_EQ(client->Exchange("STATUS PUMPS"), QStringList({"PUMPS=OPEN", "second line"}));
  EXPECT_EQ(client->Query("MOVE X 100"), "COMMAND_IGNORED");
  EXPECT_EQ(client->Query("POS X"), "X_AXIS_POSITION=0") << "a refused move does not move";
  EXPECT_EQ(client->Query("REV"), QString("2.") + QChar(1));
  // Stray gathers what lies outside frames from the moment the client opens, so this also shows
  // that the earlier exchanges left no loose bytes. It fills only while frames are being read,
  // hence the check after the REV query.
  EXPECT_EQ(client->Stray(), QByteArray("\x7f~"));
  ASSERT_TRUE(client->Send("STATUS CAGE"));
  EXPECT_EQ(client->ReadFrame(2000), SimClient::AckFrame());
  EXPECT_EQ(Frame(client->ReadFrame(2000)), "CAGE=UP");
  client->SendAck();
  EXPECT_FALSE(client->ReadFrame(500)) << "no END";
}

TEST_F(SimProcessTest, OccurrenceRuleChangesStateOnTheThirdQuery) {
  Start(QStringLiteral("set reservoir CLOSED\n"
                       "on \"STATUS RESERVOIR\" #3 set reservoir OPEN\n"));
  EXPECT_EQ(client->Query("STATUS RESERVOIR"), "RESERVOIR=CLOSED");
  EXPECT_EQ(client->Query("STATUS RESERVOIR"), "RESERVOIR=CLOSED");
  // The rule sets the state before the third answer is formed. The fourth query still reads OPEN
  // because the state stays changed, not because the rule applies again.
  EXPECT_EQ(client->Query("STATUS RESERVOIR"), "RESERVOIR=OPEN");
  EXPECT_EQ(client->Query("STATUS RESERVOIR"), "RESERVOIR=OPEN");
}

TEST_F(SimProcessTest, LogHoldsEveryReceivedMessageOneALine) {
  Start();
  // An empty message is still a message and gets an empty line in the log. The control byte is
  // logged as the text \x01, which keeps the log readable.
  const QList<QByteArray> sent = {"REV", "", "STATUS MODE", QByteArray("BAD\x01TEXT"), "MOVE Z 10"};
  for (const QByteArray &text : sent)
    ASSERT_TRUE(client->Exchange(text)) << text.constData();
  // The log is written as each message arrives, before it is answered.
  EXPECT_EQ(sim.ReceivedLines(), QStringList({"REV", "", "STATUS MODE", "BAD\\x01TEXT", "MOVE Z 10"}));
  EXPECT_TRUE(sim.WaitForReceived("MOVE Z 10", 100));
  // Nothing sends this line, so the call waits out its 100 ms and returns false.
  EXPECT_FALSE(sim.WaitForReceived("HOME ALL", 100));
}

TEST_F(SimProcessTest, IgnoresBytesOutsideFramesAndBrokenFrames) {
  Start();
  // The five letters and the ETX lie outside a frame, and the STX with HALF opens one that never
  // ends. The STX of the next command must make the simulator drop the half frame, or it would
  // swallow the command.
  ASSERT_TRUE(client->WriteRaw(QByteArray("noise\x03\x02HALF", 11)));
  const auto lines = client->Exchange("STATUS MODE");
  ASSERT_TRUE(lines);
  EXPECT_EQ(*lines, QStringList{"MODE=REMOTE"});
  EXPECT_EQ(sim.ReceivedLines(), QStringList{"STATUS MODE"});
}

// The program's side uses QSerialPort; it must be able to open the link, set
// its line settings, talk, close and open again.
TEST_F(SimProcessTest, WorksWithQSerialPortAcrossReopening) {
  ASSERT_TRUE(sim.Start()) << qPrintable(sim.ErrorText());
  auto exchange = [](QSerialPort &port, const QByteArray &command) {
    QByteArray received;
    QByteArray unparsed;
    port.write(SimClient::Frame(command));
    QElapsedTimer timer;
    timer.start();
    // The reply is complete once the END frame is the last thing received; the 5 second limit
    // covers a simulator that stops answering.
    while (!received.endsWith(SimClient::Frame("END")) && timer.elapsed() < 5000) {
      // waitForBytesWritten below may already have read what came in.
      if (port.bytesAvailable() == 0 && !port.waitForReadyRead(100))
        continue;
      const QByteArray chunk = port.readAll();
      received += chunk;
      // received keeps all bytes for the final comparison, while unparsed shrinks with each
      // finished frame. A chunk may end in the middle of a frame, whose rest then arrives with the
      // next one.
      unparsed += chunk;
      for (qsizetype etx; (etx = unparsed.indexOf('\x03')) >= 0;) {
        // The simulator's own acknowledgement gets none in return; only reply lines and END do.
        if (unparsed.left(etx + 1) != SimClient::AckFrame())
          port.write(SimClient::AckFrame()); // every message is acknowledged
        unparsed.remove(0, etx + 1);
      }
      // No event loop runs in this test, so the acknowledgements just queued are pushed out here.
      port.waitForBytesWritten(100);
    }
    return received;
  };
  for (int round = 0; round < 2; ++round) {
    QSerialPort port(sim.LinkPath());
    port.setBaudRate(115200);
    port.setDataBits(QSerialPort::Data8);
    port.setParity(QSerialPort::NoParity);
    port.setStopBits(QSerialPort::OneStop);
    port.setFlowControl(QSerialPort::NoFlowControl);
    ASSERT_TRUE(port.open(QIODevice::ReadWrite)) << qPrintable(port.errorString());
    port.clear();
    // An exact comparison: a line sent twice because its acknowledgement was late or lost would
    // show up as extra bytes.
    EXPECT_EQ(exchange(port, "REV"), SimClient::AckFrame() + SimClient::Frame("2.10.0") + SimClient::Frame("END"))
        << "round " << round;
    port.close();
  }
  EXPECT_EQ(sim.ReceivedLines(), QStringList({"REV", "REV"}));
}

TEST_F(SimProcessTest, TerminatesCleanlyAndRemovesItsLink) {
  Start();
  EXPECT_TRUE(Exists(sim.LinkPath()));
  client.reset();
  // Stop returns true only if the simulator ended on SIGTERM by itself, within the time and with
  // exit code 0.
  EXPECT_TRUE(sim.Stop());
  EXPECT_FALSE(Exists(sim.LinkPath()));
}

// Starts the executable with exactly the arguments a test gives. SimProcess would not do, as it
// always adds its own link, scenario, log and state options.
class SimCommandLineTest : public ::testing::Test {
protected:
  // Runs pellion-sim with the arguments; returns the exit code once it ended
  // by itself, or -1 when it was still running after the wait.
  int RunToEnd(const QStringList &arguments, QByteArray *errors, int waitMs = 5000) {
    QProcess process;
    process.start(SimProcess::Program(), arguments);
    if (!process.waitForFinished(waitMs)) {
      process.kill();
      // After the kill the process is waited for, so that QProcess is not destroyed while it still
      // runs. The errors argument keeps its earlier content in this case.
      process.waitForFinished();
      return -1;
    }
    *errors = process.readAllStandardError();
    return process.exitCode();
  }

  QTemporaryDir dir;
};

TEST_F(SimCommandLineTest, ReplacesAnEarlierLinkAndRemovesItOnInterrupt) {
  const QString link = dir.filePath("tty");
  // The old link points to nothing, as one left by an ended run would. The simulator has to
  // replace it even so.
  ASSERT_EQ(::symlink("/nonexistent/old-device", QFile::encodeName(link).constData()), 0);
  QProcess process;
  process.start(SimProcess::Program(), {"--link", link});
  ASSERT_TRUE(process.waitForReadyRead(10000));
  const QByteArray ready = process.readLine().trimmed();
  ASSERT_TRUE(ready.startsWith("ready /dev/")) << ready.constData();
  // mid(6) skips "ready ": from "ready /dev/pts/3" it leaves "/dev/pts/3".
  EXPECT_EQ(LinkTarget(link), QString::fromLatin1(ready.mid(6)));
  ::kill(static_cast<pid_t>(process.processId()), SIGINT);
  ASSERT_TRUE(process.waitForFinished(5000));
  // SIGINT ends a process abnormally unless it is handled, so a normal exit shows that the
  // simulator caught it and could remove its link.
  EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(process.exitCode(), 0);
  EXPECT_FALSE(Exists(link));
}

TEST_F(SimCommandLineTest, RefusesToReplaceAnythingButALink) {
  const QString path = dir.filePath("precious.txt");
  ASSERT_FALSE(testsupport::WriteFile(path, "keep me").isEmpty());
  QByteArray errors;
  // Exit code 1 here, against 2 for a bad command line, scenario or configuration.
  EXPECT_EQ(RunToEnd({"--link", path}, &errors), 1);
  EXPECT_TRUE(errors.contains("is not a symbolic link")) << errors.constData();
  EXPECT_EQ(testsupport::ReadFile(path), "keep me");
}

TEST_F(SimCommandLineTest, StopsOnABadScenarioOrMissingLink) {
  const QString scenario = testsupport::WriteFile(dir.filePath("bad.txt"), "set mech SD\non REV explode\n");
  QByteArray errors;
  EXPECT_EQ(RunToEnd({"--link", dir.filePath("tty"), "--scenario", scenario}, &errors), 2);
  EXPECT_TRUE(errors.contains("line 2: unknown action 'explode'")) << errors.constData();
  // The scenario is read before the link is made, so a bad one leaves nothing behind.
  EXPECT_FALSE(Exists(dir.filePath("tty")));
  EXPECT_EQ(RunToEnd({}, &errors), 2);
  EXPECT_TRUE(errors.contains("--link PATH is required")) << errors.constData();
}

// A configuration whose travel limit no motor position can hold stops the
// simulator before it offers a terminal, whether the command line names it
// or the data folder holds it; the message names the section, line and value.
TEST_F(SimCommandLineTest, RefusesAConfigurationWithALimitBeyondAMotorPosition) {
  QByteArray shipped = testsupport::ReadFile(testsupport::Resource(QStringLiteral("Pellion.ini.new")));
  const QByteArray xLine = "Axis1=\"X\",0.01,50,8000,6000,-1350,34000,33300,";
  // If the shipped line ever changes, the replacement below would do nothing and the simulator
  // would start normally. This stops the test with a clear cause.
  ASSERT_TRUE(shipped.contains(xLine));
  shipped.replace(xLine, "Axis1=\"X\",0.01,50,8000,6000,1e30,34000,33300,");
  // The field number counts from zero: "X" is field 0 and the replaced -1350 is field 5, the sixth
  // value.
  const QByteArray named = "[Device_Type1_Cage1] Axis1 (X): the travel limit '1e30' (field 5)";

  const QString config = testsupport::WriteFile(dir.filePath("wide.ini"), shipped);
  QByteArray errors;
  EXPECT_EQ(RunToEnd({"--link", dir.filePath("tty"), "--config", config}, &errors), 2);
  EXPECT_TRUE(errors.contains(named)) << errors.constData();
  EXPECT_FALSE(Exists(dir.filePath("tty")));

  // Written only after the first run, so that run's refusal can come only from --config and the
  // next one only from the data folder.
  testsupport::WriteFile(testsupport::DataDir() + QStringLiteral("/Pellion.ini"), shipped);
  EXPECT_EQ(RunToEnd({"--link", dir.filePath("tty")}, &errors), 2);
  EXPECT_TRUE(errors.contains(named)) << errors.constData();
  EXPECT_FALSE(Exists(dir.filePath("tty")));
}

} // namespace
