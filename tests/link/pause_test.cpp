// Pauses (door, safety cover), collisions and the cage release bar, with
// the operator's answers, the resume and the return to the commanded
// positions.

#include "linktesthelpers.h"

#include <gmock/gmock.h>

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace {

// Each test lets the simulator interrupt one move, has the scripted dialogs answer the operator
// questions, and compares the answers, the commands sent and the state left in the link. Open()
// runs the discovery first and sets its lines aside, so the command lists begin with the
// interrupted move. Answers are queued before SendCommand(), because the questions come up while
// it runs. It returns false even when the motion was resumed; Abort() tells a resumed motion from
// an abandoned one.
const QString kClick = QStringLiteral("\r\n\r\nClick [OK] to continue, click [Cancel] to abort.");
// Compared as one number, 65601. The notice that follows a resumed collision has 0 in place of the
// 17, which makes 65584.
constexpr int kQuestionStyle = 17 + 48 + 65536;

} // namespace

// The door and the shield are read twice: once to word the error before the question, and again
// after [OK], together with the cage, before RESUME may go out. Then the slider and the axes are
// read and compared with their targets. Y stands at 5000 as commanded, Z at 777 against a target
// of 0, so MOVE Z 0 is the only move sent.
TEST_F(LinkTest, PauseAnsweredOKResumesAndRestoresPositionsThatDiffer) {
  struct Case {
    const char *kind;
    const char *reply;
    const char *status;
  };
  const Case cases[] = {
      {"door", "MOTION=PAUSED_DOOR", "Error: Door is open"},
      {"cover", "MOTION=PAUSED_COVER", "Error: Safety cover is open"},
      {"both", "MOTION=PAUSED_COVER_DOOR", "Error: Safety cover and door are open"},
      // Neither door nor cover is open: the question shows the pause state.
      {"slider_open", "SLIDER=PAUSED_OPEN", "SLIDER=PAUSED_OPEN"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.kind);
    // Without this the questions of the case before would still be listed, and the check for
    // exactly one prompt would fail.
    testsupport::Dialogs().Clear();
    // Z stands at 777 although nothing commanded it there.
    StartSim(QStringLiteral("axis Z pos 777\non \"MOVE Y 5000\" pause %1\n").arg(QString::fromLatin1(c.kind)));
    // The discovery asks for POS X and POS Y but not for POS Z, so the target of Z stays 0 while
    // the axis stands at 777.
    MachineControl &mc = Open();

    QString reply;
    EXPECT_FALSE(mc.SendCommand(QStringLiteral("MOVE Y 5000"), &reply));
    // The caller gets the pause state in place of a motion reply, and without the line end that an
    // ordinary reply carries.
    EXPECT_EQ(reply, QString::fromLatin1(c.reply));
    EXPECT_EQ(mc.Status().toString(), QString::fromLatin1(c.status));
    EXPECT_FALSE(mc.Abort());
    const QString prompt = QString::fromLatin1(c.status) + kClick;
    EXPECT_THAT(Prompts(), ElementsAre(prompt));
    EXPECT_EQ(testsupport::Dialogs().Questions().value(0).style, kQuestionStyle);
    EXPECT_EQ(testsupport::Dialogs().Questions().value(0).title, u"Pellion Error");
    // The port log keeps a message on one line: each line break of the prompt appears there as a
    // comma and a space, so the two before "Click" become ", , ".
    EXPECT_TRUE(driver->Logged.contains(QStringLiteral("******* Message dialogue : Pellion Error [") + c.status +
                                       QStringLiteral(", , Click [OK] to continue, click [Cancel] to abort.]")));
    EXPECT_TRUE(driver->Logged.contains(QStringLiteral("******* Message dialogue : button selected : [OK]")));
    // Y reached its target after the resume; only Z is moved back.
    EXPECT_THAT(ReceivedCommands(),
                ElementsAre(u"MOVE Y 5000", u"STATUS DOOR", u"STATUS SHIELD", u"STATUS DOOR", u"STATUS SHIELD",
                            u"STATUS CAGE", u"RESUME", u"STATUS SLIDER", u"POS X", u"POS Y", u"POS Z", u"MOVE Z 0"));
    // The link goes before the simulator, as in TearDown(), so its port is closed while the other
    // end is still there. mc refers to this link and must not be used afterwards.
    link.reset();
    sim.Stop();
  }
}

TEST_F(LinkTest, CancelOnAPauseLeavesTheInstrumentStopped) {
  StartSim(QStringLiteral("on \"MOVE Y 5000\" pause door\n"));
  MachineControl &mc = Open();
  // 2 answers [Cancel], 1 answers [OK].
  testsupport::Dialogs().QueueMsgBoxResult(2);

  QString reply;
  EXPECT_FALSE(mc.SendCommand(QStringLiteral("MOVE Y 5000"), &reply));
  EXPECT_EQ(reply, u"MOTION=PAUSED_DOOR");
  EXPECT_TRUE(mc.Abort());
  EXPECT_EQ(mc.Status().toString(), u"Error: Door is open");
  // Only the two reads that word the error are made. The checks before a resume, with STATUS CAGE,
  // and RESUME itself must not follow a [Cancel].
  EXPECT_THAT(ReceivedCommands(), ElementsAre(u"MOVE Y 5000", u"STATUS DOOR", u"STATUS SHIELD"));

  // The motion is still held where it stopped.
  mc.setAbort(false);
  EXPECT_TRUE(mc.SendCommand(QStringLiteral("POS Y"), &reply));
  EXPECT_EQ(reply, u"Y_AXIS_POSITION=0\r\n");
  EXPECT_TRUE(mc.SendCommand(QStringLiteral("STATUS ALL"), &reply));
  // The line ends on both sides make this match a whole line within the long reply, not the start
  // of a longer state such as PAUSED_DOOR_X.
  EXPECT_TRUE(reply.contains(QStringLiteral("\r\nMOTION=PAUSED_DOOR\r\n"))) << qPrintable(reply);
}

TEST_F(LinkTest, DoorStillOpenIsAskedAgainBeforeResuming) {
  struct Case {
    int answer;
    bool resumed;
  };
  for (const Case c : {Case{1, true}, Case{2, false}}) {
    SCOPED_TRACE(c.answer);
    testsupport::Dialogs().Clear();
    // The door reads open twice: when the error is worded and at the check after the first [OK].
    // Without "reads 2" that check already finds it closed and no second question comes.
    StartSim(QStringLiteral("on \"MOVE Y 5000\" pause door reads 2\n"));
    MachineControl &mc = Open();
    testsupport::Dialogs().QueueMsgBoxResult(1);
    // Answers are used in the order queued, so this one goes to the second question.
    testsupport::Dialogs().QueueMsgBoxResult(c.answer);
    EXPECT_FALSE(mc.SendCommand(QStringLiteral("MOVE Y 5000")));
    EXPECT_THAT(Prompts(), ElementsAre(QStringLiteral("Error: Door is open") + kClick,
                                       QStringLiteral("PLEASE ENSURE THAT THE PELLION DOOR IS CLOSED.") + kClick));
    EXPECT_EQ(Received().contains(QStringLiteral("RESUME")), c.resumed);
    EXPECT_EQ(mc.Abort(), !c.resumed);
    link.reset();
    sim.Stop();
  }
}

// The first [OK] settles the open cover; the bar is a separate check with its own question, and
// [Cancel] there must still prevent RESUME.
TEST_F(LinkTest, CageReleaseBarDownIsAskedBeforeResuming) {
  StartSim(QStringLiteral("on \"MOVE Y 5000\" pause cover set cage DOWN\n"));
  MachineControl &mc = Open();
  testsupport::Dialogs().QueueMsgBoxResult(1);
  testsupport::Dialogs().QueueMsgBoxResult(2);
  EXPECT_FALSE(mc.SendCommand(QStringLiteral("MOVE Y 5000")));
  EXPECT_EQ(Prompts().value(1),
            QStringLiteral("PLEASE ENSURE THAT THE PELLION CAGE RELEASE BAR IS IN THE UP POSITION.") + kClick);
  EXPECT_TRUE(mc.Abort());
  EXPECT_FALSE(Received().contains(QStringLiteral("RESUME")));
}

TEST_F(LinkTest, CollisionIsResumedOrAbandonedAsTheOperatorSays) {
  struct Case {
    const char *kind;
    int answer;
    const char *reply;
    const char *status;
    QStringList commands;
  };
  const Case cases[] = {
      {"z",
       1,
       "MOTION=Z_COLLISION",
       "Error: Z Collision detected",
       {"MOVE Z 400", "STATUS DOOR", "STATUS SHIELD", "STATUS CAGE", "RESUME", "STATUS SLIDER", "POS X", "POS Y",
        "POS Z", "MOVE Z 400"}},
      {"sd", 2, "MOTION=SD_COLLISION", "Error: SD Collision detected", {"MOVE Z 400"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.kind);
    testsupport::Dialogs().Clear();
    // "#1" limits the collision to the first MOVE Z 400. The link sends the same command again to
    // bring Z back to its target, and that one has to succeed.
    StartSim(QStringLiteral("on \"MOVE Z 400\" #1 collision %1\n").arg(QString::fromLatin1(c.kind)));
    MachineControl &mc = Open();
    testsupport::Dialogs().QueueMsgBoxResult(c.answer);

    QString reply;
    EXPECT_FALSE(mc.SendCommand(QStringLiteral("MOVE Z 400"), &reply));
    EXPECT_EQ(reply, QString::fromLatin1(c.reply));
    EXPECT_EQ(mc.Status().toString(), QString::fromLatin1(c.status));
    EXPECT_EQ(mc.Abort(), c.answer == 2);
    // A collision is worded from the reply alone, so no door or shield read comes before the
    // question. With [Cancel] the list therefore ends at the move itself.
    EXPECT_EQ(ReceivedCommands(), c.commands);
    EXPECT_EQ(Prompts().value(0), QString::fromLatin1(c.status) + kClick);
    if (c.answer == 1) {
      // Stops the test here if the second question is absent, since the next line indexes it.
      ASSERT_EQ(testsupport::Dialogs().Questions().size(), 2);
      const auto &check = testsupport::Dialogs().Questions()[1];
      EXPECT_EQ(check.prompt, QStringLiteral("Please visually check the Pellion and verify that no stage\r\n"
                                             "position has been affected by this collision."));
      EXPECT_EQ(check.style, 0 + 48 + 65536);
      EXPECT_EQ(check.title, u"Verify Pellion Collision Status");
    }
    link.reset();
    sim.Stop();
  }
}

// No answer is queued, so the questions are answered with [OK] and the motion is resumed. The wait
// notice is one of several prompts, hence the search through the whole list.
TEST_F(LinkTest, RecoveryAfterZCollisionIsWatchedUntilReady) {
  StartSim(QStringLiteral("set recovery_time 600\non \"MOVE Z 400\" #1 collision z\n"));
  MachineControl &mc = Open();
  EXPECT_FALSE(mc.SendCommand(QStringLiteral("MOVE Z 400")));
  EXPECT_FALSE(mc.Abort());
  EXPECT_TRUE(Prompts().contains(QStringLiteral("Please wait for Pellion to complete the recovery process.")));
  // Once ready again the axis went back to where it was sent.
  EXPECT_EQ(ReceivedCommands().last(), u"MOVE Z 400");
}
