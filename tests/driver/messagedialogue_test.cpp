// Operator questions through the driver: the two log lines, the message box
// and the automation client's message object.

#include "drivertesthelpers.h"
#include "driverdoubles.h"

#include "addins.h"
#include "connect.h"
#include "iaddin.h"
#include "iconfig.h"
#include "irun.h"
#include "messagedialogue.h"
#include "showmessagedialogue.h"

#include <QTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace drivertest;
using ::testing::ElementsAre;

namespace {

// Asks questions through ShowMessageDialogue and checks which of two ways answered: the scripted
// message box, or the MessageDialogue object of a run plug-in in automation mode. Box answers are
// queued before the call; a client answers from its Notify handler with setButtonClicked, and the
// list of box questions must then stay empty. Most tests call the routine directly with a
// RecordingDriver, the last two go through a Connect object. The returned number and the two log
// lines are what the ways have in common.
struct AutomatedRun final : IRun {
  std::shared_ptr<::MessageDialogue> MessageDialogue() override { return dialogue; }
  std::shared_ptr<::MessageDialogue> dialogue = std::make_shared<::MessageDialogue>();
};

TEST(ShowMessageDialogue, MessageBoxLogsQuestionAndAnswer) {
  RecordingDriver driver;
  // The box takes its answer from this queue, so it has to be filled before the call. Button 2 is
  // what the second log line below names as Cancel.
  testsupport::Dialogs().QueueMsgBoxResult(2);

  const qint16 result =
      pellion::ShowMessageDialogue(&driver, QStringLiteral("Line A\r\nLine B"), 17, QStringLiteral("Error"), &driver);

  EXPECT_EQ(result, 2);
  const auto &q = testsupport::Dialogs().Questions();
  ASSERT_EQ(q.size(), 1);
  // The parts are added, not combined bit by bit: 17 and 48 share the bit 16, so an OR would give
  // 65585 instead of 65601.
  EXPECT_EQ(q[0].style, 65601); // buttons 17 + exclamation 48 + foreground 65536
  EXPECT_EQ(q[0].prompt, QStringLiteral("Line A\r\nLine B"));
  EXPECT_EQ(q[0].title, QStringLiteral("Error"));
  // The prompt's line break becomes a comma in the log, which keeps each question on one log line.
  EXPECT_THAT(driver.Logged, ElementsAre("******* Message dialogue : Error [Line A, Line B]",
                                      "******* Message dialogue : button selected : [Cancel]"));
}

TEST(ShowMessageDialogue, ExtraStyleIsAdded) {
  RecordingDriver driver;
  pellion::ShowMessageDialogue(&driver, QStringLiteral("p"), 0, QStringLiteral("t"), &driver, 256);
  EXPECT_EQ(testsupport::Dialogs().Questions().at(0).style, 0 + 48 + 65536 + 256);
}

TEST(ShowMessageDialogue, AutomationClientAnswers) {
  struct Case {
    bool answerLater;
    qint16 answer;
    const char *logged;
  } cases[] = {{false, 6, "Yes"}, {true, 4, "Retry"}, {false, 9, ""}};
  // Each pass gets its own driver and run, so index 1 of the log is this case's answer line.
  // Answer 9 belongs to no named button: it is returned unchanged and logged with empty brackets.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.answer);
    RecordingDriver driver;
    driver.ole = true;
    auto run = std::make_shared<AutomatedRun>();
    driver.run = run;
    // An answer left over from the last request must not count.
    run->dialogue->setButtonClicked(1);
    qint16 buttonsSeen = 0;
    QString titleSeen, promptSeen;
    // The handler captures a plain pointer because a shared one, stored in the dialogue's own
    // connection, would keep the dialogue alive for good. Reading the three values here proves
    // they are set before the signal goes out.
    QObject::connect(run->dialogue.get(), &MessageDialogue::Notify, [&, d = run->dialogue.get()] {
      buttonsSeen = d->Buttons();
      titleSeen = d->Title();
      promptSeen = d->Prompt();
      // With a late answer the call has to keep events running while it waits, or the 20 ms timer
      // could not fire.
      if (c.answerLater)
        QTimer::singleShot(20, d, [d, a = c.answer] { d->setButtonClicked(a); });
      else
        d->setButtonClicked(c.answer);
    });

    const qint16 result =
        pellion::ShowMessageDialogue(&driver, QStringLiteral("Door open"), 1, QStringLiteral("Pause"), &driver);

    EXPECT_EQ(result, c.answer);
    // The client sees the bare button number, without the 48 and 65536 added for the message box.
    EXPECT_EQ(buttonsSeen, 1);
    EXPECT_EQ(titleSeen, QStringLiteral("Pause"));
    EXPECT_EQ(promptSeen, QStringLiteral("Door open"));
    EXPECT_TRUE(testsupport::Dialogs().Questions().isEmpty());
    EXPECT_EQ(driver.Logged.value(1),
              QStringLiteral("******* Message dialogue : button selected : [") + QString::fromLatin1(c.logged) + u']');
  }
}

TEST(ShowMessageDialogue, AutomationWithoutMessageObjectFallsBackToTheMessageBox) {
  RecordingDriver driver;
  driver.ole = true;
  // No run plug-in at all, then one without a message object.
  for (const auto &run : {std::shared_ptr<IRun>(), std::make_shared<IRun>()}) {
    testsupport::Dialogs().Clear();
    driver.run = run;
    testsupport::Dialogs().QueueMsgBoxResult(1);
    EXPECT_EQ(pellion::ShowMessageDialogue(&driver, QStringLiteral("p"), 1, QStringLiteral("t"), &driver), 1);
    EXPECT_EQ(testsupport::Dialogs().Questions().size(), 1);
  }
}

TEST(ShowMessageDialogue, WithoutDriversOnlyAsks) {
  testsupport::Dialogs().QueueMsgBoxResult(7);
  EXPECT_EQ(pellion::ShowMessageDialogue(nullptr, QStringLiteral("p"), 4, QStringLiteral("t"), nullptr), 7);
}

// Through the driver object: the port log gets both lines, and a plug-in
// reaches the same routine through the driver it was given.
TEST(ShowMessageDialogue, DriverAndItsPlugInsAskThroughTheRouter) {
  // The plug-in folder and both settings files must be in place before Create, which does the
  // discovery.
  UseTestPlugins();
  InstallDiscoveryFiles();
  const auto driver = pellion::Connect::Create();
  testsupport::Dialogs().QueueMsgBoxResult(2);

  EXPECT_EQ(driver->ShowMessageDialogue(QStringLiteral("Collision"), 17, QStringLiteral("Error")), 2);
  // Only the first question had a queued answer; this second one is answered without any and
  // logged as OK.
  driver->AddIns()->Item(1)->Form()->LoadDefaults(); // the test tool asks through its ObjectParent

  const auto &q = testsupport::Dialogs().Questions();
  ASSERT_EQ(q.size(), 2);
  EXPECT_EQ(q[1].prompt, QStringLiteral("Question of TestAddIn"));
  EXPECT_EQ(q[1].style, 1 + 48 + 65536);
  // Creation writes five lines first, so a change in what the plug-ins log during discovery moves
  // this index.
  const QStringList log = PortLogTexts().mid(5); // after the discovery lines
  EXPECT_THAT(log, ElementsAre("******* Message dialogue : Error [Collision]",
                               "******* Message dialogue : button selected : [Cancel]",
                               "******* Message dialogue : TestAddIn [Question of TestAddIn]",
                               "******* Message dialogue : button selected : [OK]"));
}

TEST(ShowMessageDialogue, DriverInAutomationModeAsksItsRunPlugIn) {
  auto run = std::make_shared<AutomatedRun>();
  // The creator passed in replaces the plug-in search: it hands out the automated run for one id
  // and null for every other.
  const auto driver = pellion::Connect::Create([run](const QString &id) -> std::shared_ptr<Component> {
    return id == QStringLiteral("OBPRun.Connect") ? run : nullptr;
  });
  driver->setOLEConnection(true);
  QObject::connect(run->dialogue.get(), &MessageDialogue::Notify,
                   [d = run->dialogue.get()] { d->setButtonClicked(1); });

  EXPECT_EQ(driver->ShowMessageDialogue(QStringLiteral("p"), 1, QStringLiteral("t")), 1);
  EXPECT_TRUE(testsupport::Dialogs().Questions().isEmpty());
}

} // namespace
