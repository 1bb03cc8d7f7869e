// The serial link and the command layer against pellion-sim: frames and
// acknowledgements, re-sends, time-outs, the port log, the input mask,
// refused moves, the axis targets and the device reset.

#include "linktesthelpers.h"

#include "linksettings.h"
#include "waiting.h"

#include <QTimer>

#include <gmock/gmock.h>

using ::testing::ElementsAre;

namespace {

// A line of the port log is a four-character direction tag, a tab and the frame with its marks.
// Sent lines pad the tag on the right, received ones on the left, so the spaces matter when
// comparing.
QString TxFrame(const QString &text) { return QStringLiteral("Tx  \t") + kSTX + text + kETX; }
QString RxFrame(const QString &text) { return QStringLiteral("  Rx\t") + kSTX + text + kETX; }
const QString kTxAck = QStringLiteral("Tx  \t") + kACKFrame;
const QString kRxAck = QStringLiteral("  Rx\t") + kACKFrame;

} // namespace

TEST_F(LinkTest, CommandRoundTripIsAcknowledgedBothWaysAndLogged) {
  StartSim();
  MachineControl &mc = Open();

  // Filled beforehand so that a reply which was never written would show up in the comparison.
  QString reply = QStringLiteral("left over");
  EXPECT_TRUE(mc.SendCommand(QStringLiteral("SET_SPEED S 100"), &reply));
  EXPECT_EQ(reply, u"OK");
  // Each message of the reply was acknowledged at once: the simulator sends
  // the next one only then, and never had to send one again.
  EXPECT_THAT(driver->Logged,
              ElementsAre(TxFrame(QStringLiteral("SET_SPEED S 100")), kRxAck, RxFrame(QStringLiteral("OK")), kTxAck,
                          RxFrame(QStringLiteral("END")), kTxAck));
  EXPECT_THAT(Received(), ElementsAre(u"SET_SPEED S 100"));
  EXPECT_FALSE(mc.Abort());
}

TEST_F(LinkTest, ReplyTextKeepsLinesOfQueriesAndLeavesOutEmptyOnes) {
  // The first rule answers with three messages, the middle one empty. That one adds no line to the
  // reply, which gives A and B with their line ends.
  StartSim(QStringLiteral("on \"STATUS TWO\" reply A \"\" B\n"
                          "on \"STATUS NONE\" reply\n"));
  MachineControl &mc = Open();
  QString reply;
  EXPECT_TRUE(mc.SendCommand(QStringLiteral("STATUS TWO"), &reply));
  EXPECT_EQ(reply, u"A\r\nB\r\n");
  EXPECT_TRUE(mc.SendCommand(QStringLiteral("STATUS NONE"), &reply));
  // With no message before it, the closing END itself becomes the reply text; otherwise it is left
  // out.
  EXPECT_EQ(reply, u"END\r\n");
  // A command that is not a firmware query has its reply's line ends removed
  // only when it is one of the words the link acts on.
  EXPECT_TRUE(mc.SendCommand(QStringLiteral("SET_SPEED Z 5"), &reply));
  EXPECT_EQ(reply, u"OK");
}

TEST_F(LinkTest, PortLogFollowsFullAndPartial) {
  struct Case {
    const char *mode;
    bool queryLogged;
    bool commandLogged;
  };
  // The mode is compared with its case: "full" logs as little as an empty value. PARTIAL leaves
  // out the STATUS query but keeps the SET_SPEED command.
  const Case cases[] = {{"FULL", true, true}, {"PARTIAL", false, true}, {"", false, false}, {"full", false, false}};
  StartSim();
  MachineControl &mc = Open();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.mode);
    Set(QStringLiteral("Settings_Communication"), QStringLiteral("PortLog"), QString::fromLatin1(c.mode));
    mc.setPortOpen(true); // already open: the settings are applied again, nothing is sent
    // Logged has to start empty before each of the two commands, or lines of the previous one
    // would count for this check.
    Mark();
    EXPECT_TRUE(mc.SendCommand(QStringLiteral("STATUS DOOR")));
    EXPECT_EQ(!driver->Logged.isEmpty(), c.queryLogged);
    Mark();
    EXPECT_TRUE(mc.SendCommand(QStringLiteral("SET_SPEED S 7")));
    EXPECT_EQ(!driver->Logged.isEmpty(), c.commandLogged);
  }
}

// Slow (about 12 seconds): the protocol's 3.0 seconds per send are fixed.
TEST_F(LinkTest, MissingAcknowledgementIsSentFourTimesThenAborts) {
  // The simulator takes the command but never acknowledges it, so each send runs into the full
  // acknowledgement period.
  StartSim(QStringLiteral("on \"SET_SPEED S 5\" noack\n"));
  MachineControl &mc = Open();

  QElapsedTimer timer;
  timer.start();
  QString reply = QStringLiteral("left over");
  EXPECT_FALSE(mc.SendCommand(QStringLiteral("SET_SPEED S 5"), &reply));
  const qint64 elapsed = timer.elapsed();

  // Four sends of 3.0 seconds make 12 seconds. The upper bound of 14 leaves room for delays but
  // not for a fifth period, which would end at 15.
  EXPECT_GE(elapsed, 12000);
  EXPECT_LT(elapsed, 14000);
  EXPECT_TRUE(mc.Abort());
  EXPECT_EQ(mc.Status().toString(), u"ACK timeout");
  // A failed exchange empties the caller's text instead of leaving the old one in place.
  EXPECT_EQ(reply, u"");
  const QString frame = TxFrame(QStringLiteral("SET_SPEED S 5"));
  // Four frames but three "try" lines: the last failure is not logged as a try, it sets Abort and
  // the status.
  EXPECT_THAT(driver->Logged, ElementsAre(frame, QStringLiteral("Err \tACK timeout, try 1"), frame,
                                         QStringLiteral("Err \tACK timeout, try 2"), frame,
                                         QStringLiteral("Err \tACK timeout, try 3"), frame));
  EXPECT_EQ(Received().count(QStringLiteral("SET_SPEED S 5")), 4);

  // While Abort is set nothing is sent.
  Mark();
  EXPECT_FALSE(mc.SendCommand(QStringLiteral("SET_SPEED S 6")));
  EXPECT_TRUE(driver->Logged.isEmpty());
  // Clearing Abort clears the status text with it and lets commands through again.
  mc.setAbort(false);
  EXPECT_EQ(mc.Status().toString(), u"");
  EXPECT_TRUE(mc.SendCommand(QStringLiteral("SET_SPEED S 6")));
}

TEST_F(LinkTest, ReplyTimeOutComesFromTimeoutSection) {
  // An entry is the command text and its time in milliseconds. It has to be in place before the
  // link is opened by Open().
  Set(QStringLiteral("Timeout"), QStringLiteral("Item3"), QStringLiteral("SET_SPEED,400"));
  StartSim(QStringLiteral("on \"SET_SPEED S 7\" delay 1500 reply LATE\n"));
  MachineControl &mc = Open();

  QElapsedTimer timer;
  timer.start();
  QString reply = QStringLiteral("left over");
  EXPECT_FALSE(mc.SendCommand(QStringLiteral("SET_SPEED S 7"), &reply));
  EXPECT_GE(timer.elapsed(), 400);
  // The reply would come after 1500 ms, so returning before 1400 shows that the wait was given up
  // and not ended by the reply.
  EXPECT_LT(timer.elapsed(), 1400);
  EXPECT_EQ(reply, u"");
  EXPECT_EQ(mc.Status().toString(), u"Error: Reply timeout");
  // Unlike a missing acknowledgement, a missing reply fails just this command; later ones may
  // still be sent.
  EXPECT_FALSE(mc.Abort());
}

TEST_F(LinkTest, LateReplyOfAnExchangeThatGaveUpIsNotHandedToTheNext) {
  // With and without its closing "END": neither the complete late reply nor
  // the lines of an unfinished one may end up in the next exchange.
  for (const char *ending : {"", "noend "}) {
    SCOPED_TRACE(ending);
    // The exchange gives up after 300 ms and the reply is due at 600. The wait of 0.8 seconds then
    // lasts until about 1100 ms, so LATE arrives while no command is waiting.
    Set(QStringLiteral("Timeout"), QStringLiteral("Item3"), QStringLiteral("SET_SPEED,300"));
    StartSim(QStringLiteral("on \"SET_SPEED S 7\" delay 600 %1reply LATE\n").arg(QString::fromLatin1(ending)));
    MachineControl &mc = Open();
    QString reply;
    EXPECT_FALSE(mc.SendCommand(QStringLiteral("SET_SPEED S 7"), &reply));
    waiting::Wait(0.8); // the late reply arrives meanwhile
    EXPECT_TRUE(mc.SendCommand(QStringLiteral("SET_SPEED S 8"), &reply));
    EXPECT_EQ(reply, u"OK");
    // Each round opens a link and a simulator of its own, so both are closed here; mc must not be
    // used after this and is fetched again in the next round.
    link.reset();
    sim.Stop();
  }
}

TEST_F(LinkTest, ReplyArrivingBeforeItsAcknowledgementIsKept) {
  StartSim(QStringLiteral("on \"SET_SPEED S 3\" ackafter reply EARLY\n"));
  MachineControl &mc = Open();
  QElapsedTimer timer;
  timer.start();
  QString reply;
  EXPECT_TRUE(mc.SendCommand(QStringLiteral("SET_SPEED S 3"), &reply));
  EXPECT_EQ(reply, u"EARLY\r\n");
  // Below the 3.0 seconds of an acknowledgement period, so the command did not succeed by way of a
  // re-send.
  EXPECT_LT(timer.elapsed(), 2000);
  // Taken as received: it was not sent again.
  EXPECT_THAT(Received(), ElementsAre(u"SET_SPEED S 3"));
  EXPECT_TRUE(mc.SendCommand(QStringLiteral("SET_SPEED S 4"), &reply));
  EXPECT_EQ(reply, u"OK");
}

TEST_F(LinkTest, CommandSentWhileAnotherWaitsGetsItsOwnReply) {
  // The operator's Stop runs inside the wait of a command and sends a
  // command of its own; the instrument answers both in order.
  StartSim(QStringLiteral("on \"STATUS SLOW\" delay 400 reply OUTER\n"));
  MachineControl &mc = Open();
  QString inner;
  bool innerResult = false;
  // The timer can fire only if the outer SendCommand runs the event loop while it waits. At 100 ms
  // the outer reply, due at 400, is still open, so the two exchanges really overlap. The lambda
  // writes to locals by reference, which is fine as long as it runs before the test returns.
  QTimer::singleShot(100, [&] { innerResult = mc.SendCommand(QStringLiteral("STOP PUMP_1"), &inner); });
  QString outer;
  EXPECT_TRUE(mc.SendCommand(QStringLiteral("STATUS SLOW"), &outer));
  EXPECT_EQ(outer, u"OUTER\r\n");
  // The inner call is nested in the outer one, so its result is there by the time the outer call
  // has returned.
  EXPECT_TRUE(innerResult);
  EXPECT_EQ(inner, u"OK");
}

TEST_F(LinkTest, CharactersOutsideTheMaskAreLoggedAndDropped) {
  struct Case {
    const char *sent; // scenario escape of the odd character
    QString logged;
  };
  const Case cases[] = {
      {"~", QStringLiteral("Err \tInvalid character received [~] ASCII(126)")},
      {"\\xe9", QStringLiteral("Err \tInvalid character received [") + QChar(0xe9) + QStringLiteral("] ASCII(233)")},
      {"\\x01", QStringLiteral("Err \tInvalid character received [") + QChar(1) + QStringLiteral("] ASCII(1)")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.sent);
    // None of the odd characters of the cases is in this mask. It is written before Open() because
    // the settings are applied when the port is opened.
    Set(QStringLiteral("Settings_Communication"), QStringLiteral("InputMask"),
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789=_. /"));
    StartSim(QStringLiteral("on \"STATUS ODD\" reply \"A%1B\"\n").arg(QString::fromLatin1(c.sent)));
    MachineControl &mc = Open();
    QString reply;
    EXPECT_TRUE(mc.SendCommand(QStringLiteral("STATUS ODD"), &reply));
    // Just the refused character is lost: "A~B" becomes "AB", and the frame around it is still
    // accepted, acknowledged and logged in its shortened form.
    EXPECT_EQ(reply, u"AB\r\n");
    EXPECT_TRUE(driver->Logged.contains(c.logged)) << qPrintable(driver->Logged.join(u'|'));
    EXPECT_TRUE(driver->Logged.contains(RxFrame(QStringLiteral("AB"))));
    link.reset();
    sim.Stop();
  }
}

TEST_F(LinkTest, RefusedCharactersAreLoggedWhereTheyCameOnTheLine) {
  // The acknowledgement, a refused character and the reply arrive together.
  Set(QStringLiteral("Settings_Communication"), QStringLiteral("InputMask"),
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789=_. /"));
  StartSim(QStringLiteral("on \"PING\" raw \"~\" reply PONG\n"));
  MachineControl &mc = Open();
  QString reply;
  EXPECT_TRUE(mc.SendCommand(QStringLiteral("PING"), &reply));
  EXPECT_EQ(reply, u"PONG\r\n");
  const QStringList &log = driver->Logged;
  const qsizetype ack = log.indexOf(QStringLiteral("  Rx\t") + kACKFrame);
  const qsizetype refused = log.indexOf(QStringLiteral("Err \tInvalid character received [~] ASCII(126)"));
  const qsizetype answer = log.indexOf(RxFrame(QStringLiteral("PONG")));
  // indexOf gives -1 for a line that is not in the log. With ack known to be 0 or more, the two
  // comparisons below also fail when the refused character or the answer is missing.
  ASSERT_GE(ack, 0) << qPrintable(log.join(u'|'));
  EXPECT_LT(ack, refused) << qPrintable(log.join(u'|'));
  EXPECT_LT(refused, answer) << qPrintable(log.join(u'|'));
}

TEST_F(LinkTest, ShippedTemplateAdmitsEverythingTheInstrumentSends) {
  // The communication settings as installed, with this fixture's records.
  const QString shipped = testsupport::Resource(QStringLiteral("Pellion.ini.new"));
  IniHelper helper;
  for (const char *key : {"InputMask", "Baud", "Parity", "DataBits", "StopBits"})
    Set(QStringLiteral("Settings_Communication"), QString::fromLatin1(key),
        helper.ReadValue(QStringLiteral("Settings_Communication"), QString::fromLatin1(key), shipped, QString()));
  // Deliberately not the value expected at the end: the closing check for "1" then shows that the
  // exchange wrote the setting.
  Set(QStringLiteral("HeadType"), QStringLiteral("Installed"), QStringLiteral("2"));
  // The record mixes both letter cases, digits and a wide range of punctuation, so a character
  // missing from the shipped mask would leave an "Err" line in the log.
  StartSim(QStringLiteral("set rfid_fast_read no\nset rfid_record \"abc-XYZ_09,lot#1 "
                          "(a/b),H96,2024-01-01;x,+0.5@[]{}|~`!$%^&*'?<>\\\\\"\n"));
  MachineControl &mc = Create();
  mc.setPortOpen(true);
  QString reply;
  EXPECT_TRUE(mc.SendCommand(QStringLiteral("STATUS ALL"), &reply));
  EXPECT_TRUE(mc.SendCommand(QStringLiteral("RFID READ_PERSISTENT"), &reply));
  EXPECT_TRUE(reply.startsWith(QStringLiteral("abc-XYZ_09,lot#1 (a/b),H96,"))) << qPrintable(reply);
  for (const QString &line : driver->Logged)
    EXPECT_FALSE(line.startsWith(QStringLiteral("Err "))) << qPrintable(line);
  EXPECT_EQ(Get(QStringLiteral("HeadType"), QStringLiteral("Installed")), u"1");
}

TEST_F(LinkTest, RefusedMoveAbortsAndTellsTheOperator) {
  // Two kinds of refusal: X exists but ends at 1000, so a move to 5000 is out of range, while SD_X
  // is not there at all.
  StartSim(QStringLiteral("axis X max 1000\naxis SD_X absent\n"));
  MachineControl &mc = Open();

  QString reply;
  // The same reply COMMAND_IGNORED has two outcomes. After a MOVE it makes the call fail, sets
  // Abort and asks the operator; after the POS query below it is returned as a normal answer with
  // a result of true.
  EXPECT_FALSE(mc.SendCommand(QStringLiteral("MOVE X 5000"), &reply));
  EXPECT_EQ(reply, u"COMMAND_IGNORED");
  EXPECT_TRUE(mc.Abort());
  const QString status = QStringLiteral("Error: Command ignored (MOVE X 5000)\r\n"
                                        "      Pellion reports that it is unable to move specified axis.");
  EXPECT_EQ(mc.Status().toString(), status);
  const auto &questions = testsupport::Dialogs().Questions();
  ASSERT_EQ(questions.size(), 1);
  EXPECT_EQ(questions[0].prompt, status + QStringLiteral("\r\n\r\nClick [OK] to abort."));
  EXPECT_EQ(questions[0].style, 16 + 48 + 65536);
  EXPECT_EQ(questions[0].title, u"Pellion Error");
  EXPECT_EQ(driver->Logged.last(), u"******* Message dialogue : button selected : [OK]");
  // The refused move changed no target.
  EXPECT_EQ(mc.Targets().X, 0);

  // Refused by any other command, the reply is only passed on.
  mc.setAbort(false);
  EXPECT_TRUE(mc.SendCommand(QStringLiteral("POS SD_X"), &reply));
  EXPECT_EQ(reply, u"COMMAND_IGNORED");
  EXPECT_FALSE(mc.Abort());
}

TEST_F(LinkTest, TargetsFollowOnlyMovesTheInstrumentTook) {
  StartSim();
  MachineControl &mc = Open();
  EXPECT_TRUE(mc.SendCommand(QStringLiteral("MOVE X 500")));
  EXPECT_TRUE(mc.SendCommand(QStringLiteral("MOVE Z 250.5")));
  EXPECT_TRUE(mc.SendCommand(QStringLiteral("MOVE SLIDER_OPEN")));
  EXPECT_EQ(mc.Targets().X, 500);
  // The half goes to the even neighbour, so 250.5 gives 250 where the usual rounding up would give
  // 251.
  EXPECT_EQ(mc.Targets().Z, 250); // half to even
  EXPECT_EQ(mc.Targets().Slider, u"OPEN");

  // With Abort set the move never reaches the instrument, so the target must stay at the 500 of
  // the last move that did.
  mc.setAbort(true);
  EXPECT_FALSE(mc.SendCommand(QStringLiteral("MOVE X 900")));
  EXPECT_EQ(mc.Targets().X, 500);
  mc.setAbort(false);

  // Homing one axis clears that axis alone; HOME ALL also clears X and puts the slider back to
  // CLOSED.
  EXPECT_TRUE(mc.SendCommand(QStringLiteral("HOME Z")));
  EXPECT_EQ(mc.Targets().Z, 0);
  EXPECT_TRUE(mc.SendCommand(QStringLiteral("HOME ALL")));
  EXPECT_EQ(mc.Targets().X, 0);
  EXPECT_EQ(mc.Targets().Slider, u"CLOSED");
}

TEST_F(LinkTest, MotionThatDoesNotEndFailsAfterThreePeriods) {
  // The period for MOVE is 200 ms and the wait lasts three of them, hence at least 600 ms. The
  // simulated motion of 10000 ms is far longer than the upper bound, so it cannot have ended by
  // itself.
  Set(QStringLiteral("Timeout"), QStringLiteral("Item2"), QStringLiteral("MOVE,200"));
  StartSim(QStringLiteral("on \"MOVE Y 9\" motion 10000\n"));
  MachineControl &mc = Open();

  QElapsedTimer timer;
  timer.start();
  QString reply;
  EXPECT_FALSE(mc.SendCommand(QStringLiteral("MOVE Y 9"), &reply));
  EXPECT_GE(timer.elapsed(), 600);
  EXPECT_LT(timer.elapsed(), 3000);
  // Here the reply carries the error text, whereas a reply time-out leaves it empty. Abort stays
  // unset in both.
  EXPECT_EQ(reply, u"Error: Motion timeout");
  EXPECT_EQ(mc.Status().toString(), u"Error: Motion timeout");
  EXPECT_FALSE(mc.Abort());
}

TEST_F(LinkTest, MotionWaitPollsUntilTheExpectedReply) {
  // The motion outlasts the first polls, so the command may return only after asking STATUS MOTION
  // several times; its own OK must still be the reply handed back, not that of a poll.
  StartSim(QStringLiteral("on \"MOVE Y 9\" motion 300\n"));
  MachineControl &mc = Open();
  QString reply;
  EXPECT_TRUE(mc.SendCommand(QStringLiteral("MOVE Y 9"), &reply));
  EXPECT_EQ(reply, u"OK");
  const QStringList received = Received();
  EXPECT_GT(received.count(QStringLiteral("STATUS MOTION")), 2);
  EXPECT_TRUE(mc.SendCommand(QStringLiteral("POS Y"), &reply));
  EXPECT_EQ(reply, u"Y_AXIS_POSITION=9\r\n");

  // No rule, no wait: not a single poll.
  Mark();
  EXPECT_TRUE(mc.SendCommand(QStringLiteral("SET_SPEED Y 10")));
  EXPECT_THAT(Received(), ElementsAre(u"SET_SPEED Y 10"));
}

TEST_F(LinkTest, SilentMotionPollNeverCountsAsReady) {
  // A calibration command has no rule: the wait asks "STATUS MOTION" and an
  // empty query; when the instrument does not answer the motion poll, the
  // motion is not taken as ended.
  Set(QStringLiteral("Timeout"), QStringLiteral("Item3"), QStringLiteral("CALIBRATION,150"));
  Set(QStringLiteral("Timeout"), QStringLiteral("Item4"), QStringLiteral("STATUS MOTION,100"));
  StartSim(QStringLiteral("on \"STATUS MOTION\" drop\n"));
  MachineControl &mc = Open();
  EXPECT_FALSE(mc.SendCommand(QStringLiteral("SET_CALIBRATION A 1")));
  EXPECT_EQ(mc.Status().toString(), u"Error: Motion timeout");
  // An empty QString in the list is the empty query, which shows that the wait did send it besides
  // the motion poll.
  EXPECT_TRUE(Received().contains(QString()));
}

TEST_F(LinkTest, ResumeAloneSendsNothing) {
  Set(QStringLiteral("StatusRules"), QStringLiteral("Item3"), QString()); // no rule for it
  StartSim();
  MachineControl &mc = Open();
  QString reply = QStringLiteral("left over");
  // The call succeeds and empties the reply even though no exchange took place.
  EXPECT_TRUE(mc.SendCommand(QStringLiteral("RESUME"), &reply));
  EXPECT_EQ(reply, u"");
  EXPECT_TRUE(Received().isEmpty());
}

TEST_F(LinkTest, ResetDeviceSendsSpeedsPumpStopsAndPark) {
  struct Case {
    const char *scenario;
    QStringList lines;
  };
  // The order of the lines counts: speeds first, then the pumps, then the park move. The Y6 stage
  // has its own values, such as 900 for S and a park height of 1300 instead of 800 and 1200, and
  // an axis that is absent gets no speed.
  const Case cases[] = {
      {"",
       {"SET_SPEED S 800", "SET_SPEED Z 1500", "SET_SPEED X 2000", "SET_SPEED Y 2500", "STOP PUMP_1", "STOP PUMP_2",
        "STOP PUMP_3", "MOVE Z 1200"}},
      // A device without the X axis.
      {"set stage Y6\naxis X absent\n",
       {"SET_SPEED S 900", "SET_SPEED Z 1600", "SET_SPEED Y 2600", "STOP PUMP_1", "STOP PUMP_2", "STOP PUMP_3",
        "MOVE Z 1300"}},
      // The serial-dilute module.
      {"set mech SD\n",
       {"SET_SPEED S 800", "SET_SPEED Z 1500", "SET_SPEED X 2000", "SET_SPEED Y 2500", "SET_SPEED SD_X 700",
        "SET_SPEED SD_Y 750", "STOP PUMP_1", "STOP PUMP_2", "STOP PUMP_3", "MOVE Z 1200"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.scenario);
    // A fresh copy for each case, so that settings changed during one round cannot reach the next.
    testsupport::CopyFixture(QStringLiteral("link/Pellion.ini"));
    StartSim(QString::fromLatin1(c.scenario));
    MachineControl &mc = Open();
    mc.ResetDevice(QString());
    EXPECT_EQ(ReceivedCommands(), c.lines);
    EXPECT_FALSE(mc.Abort());
    // Each list must end with the park move: mid(7) skips "MOVE Z " and leaves the height, 1200 in
    // the first case.
    EXPECT_EQ(mc.Targets().Z, c.lines.last().mid(7).toInt());
    link.reset();
    sim.Stop();
  }
}

TEST_F(LinkTest, ResetDeviceStopsAtTheFirstFailure) {
  Set(QStringLiteral("Timeout"), QStringLiteral("Item3"), QStringLiteral("STOP PUMP,300"));
  StartSim(QStringLiteral("on \"STOP PUMP_2\" drop\n"));
  MachineControl &mc = Open();
  mc.ResetDevice(QString());
  // PUMP_2 was sent but not answered, so it is the last line; PUMP_3 and the park move must not
  // follow.
  EXPECT_THAT(ReceivedCommands(), ElementsAre(u"SET_SPEED S 800", u"SET_SPEED Z 1500", u"SET_SPEED X 2000",
                                              u"SET_SPEED Y 2500", u"STOP PUMP_1", u"STOP PUMP_2"));
  // A reply time-out alone does not set Abort, so it is the reset that turns the failed command
  // into an abort, and "Aborted" replaces the time-out text.
  EXPECT_TRUE(mc.Abort());
  EXPECT_EQ(mc.Status().toString(), u"Aborted");

  // Aborted already: nothing is sent.
  Mark();
  mc.ResetDevice(QString());
  EXPECT_TRUE(Received().isEmpty());
  EXPECT_EQ(mc.Status().toString(), u"Aborted");
}

TEST_F(LinkTest, MembersWithoutEffect) {
  MachineControl &mc = Create();
  mc.setID(QStringLiteral("X"));
  EXPECT_EQ(mc.ID(), u"N/A");
  EXPECT_FALSE(mc.Execute(QVariant(1)));
  mc.setStatus(QStringLiteral("Running step 3"));
  EXPECT_EQ(mc.Status().toString(), u"Running step 3");
  // Setting Abort overwrites whatever status was there; clearing it leaves an empty text and does
  // not bring back "Running step 3".
  mc.setAbort(true);
  EXPECT_EQ(mc.Status().toString(), u"Aborted");
  mc.setAbort(false);
  EXPECT_EQ(mc.Status().toString(), u"");
}

TEST(LinkSettings, CommandTimeouts) {
  // The entries cover the odd forms: lower case still matches MOVE, quotes are removed, an entry
  // without a number falls back to Default, and a negative time becomes 0.
  const QString ini =
      testsupport::WriteFile(testsupport::DataDir() + QStringLiteral("/Pellion.ini"),
                             "[Timeout]\r\nDefault=30000\r\nItem1=move,60000\r\nItem2=\"HOME\",90000\r\n"
                             "Item3=PUMP\r\nItem4=SPEED,-5\r\n");
  struct Case {
    const char *command;
    qint32 ms;
    const char *item;
  };
  const Case cases[] = {{"MOVE Z 5", 60000, "1"},    {"HOME ALL", 90000, "2"},  {"STATUS MOTION", 30000, "0"},
                        {"STOP PUMP_1", 30000, "3"}, {"SET_SPEED S 1", 0, "4"}, {"", 30000, "0"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.command);
    const CommandTimeoutEntry entry = GetCommandTimeout(QString::fromLatin1(c.command), ini);
    EXPECT_EQ(entry.Milliseconds, c.ms);
    EXPECT_EQ(entry.ItemNumber, QString::fromLatin1(c.item));
    // Item number "0" stands for no match. STOP PUMP_1 also gets 30000, but through item 3, so it
    // does not count as the default.
    EXPECT_EQ(entry.IsDefault, entry.ItemNumber == u"0");
  }
  // Without a settings file the entry still names the first word of the command.
  EXPECT_EQ(GetCommandTimeout(QStringLiteral("MOVE X 1"), QString()).CommandText, u"MOVE");
}

TEST(LinkSettings, StatusRulesTakeTheFirstMatchingPrefix) {
  const QString ini = testsupport::WriteFile(
      testsupport::DataDir() + QStringLiteral("/Pellion.ini"),
      "[StatusRules]\r\nItem1=Move Z,\"MOVE Z\",STATUS MOTION,MOTION=WORKING\r\nItem2=Move,MOVE,POS X,X_\r\n");
  // An item holds a name, the prefix, the status query and the expected reply. Both prefixes fit
  // "MOVE Z 5" and the first item wins, so a longer prefix has to stand before a shorter one that
  // covers it.
  StatusRules rules;
  rules.Load(IniHelper(), ini);
  EXPECT_EQ(rules.Get(QStringLiteral("MOVE Z 5")).StatusQuery, u"STATUS MOTION");
  EXPECT_EQ(rules.Get(QStringLiteral("MOVE X 5")).ExpectedReply, u"X_");
  // In contrast to the time-outs, where "move" matches MOVE. A command without a match gets a rule
  // with empty fields.
  EXPECT_EQ(rules.Get(QStringLiteral("move X 5")).CommandPrefix, u""); // case-sensitive
  EXPECT_EQ(rules.Get(QStringLiteral("SET_SPEED S 1")).ExpectedReply, u"");
}
