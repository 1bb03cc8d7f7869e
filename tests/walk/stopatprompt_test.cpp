// A run stopped while an operator prompt waits, walked on a virtual screen
// as a user walks it: the plate-transfer sample opened with File > Open and
// run with Run > Start and the run window's Start, on the default simulated
// instrument. The first run is stopped at the Collect Tips prompt and
// aborted (Cancel); the second goes on after a Stop at that prompt (OK) and
// is aborted at the Tip Eject prompt. After an abort no prompt is left on the
// screen, Start and the menus come back only once the run has ended, and the
// instrument gets nothing after the Stop but the pump lines of the Stop and
// the reset that ends every run. Pictures of the screen are kept in the
// build folder (walk/stop-at-prompt/) for a person to look at.
//
// The test starts itself again on a virtual screen of its own (the screen
// part runs in that second process, on the X11 platform), and skips without Xvfb.

#include "firstrun/firstrunhelpers.h"
#include "hosts/frmrun.h"
#include "screensteps.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

const char kOnScreen[] = "ORBELLE_TEST_ON_SCREEN";
const QString kPictures = QStringLiteral(ORBELLE_BINARY_DIR "/walk/stop-at-prompt");

// Every pump of the connected pump module asked and stopped, as a Stop does.
const QStringList kStopLines{"STATUS PUMPS", "STATUS PUMP_1", "STOP PUMP_1", "STATUS PUMP_2",
                             "STOP PUMP_2",  "STATUS PUMP_3", "STOP PUMP_3"};
// The end of every run on the shipped configuration: the default speeds of
// the S, Z, X and Y axes ([Device_Type1_Cage1] field 4: 2500, 4000, 6000,
// 6000), the pumps off and Z to its park position (field 14: 0).
const QStringList kResetLines{"SET_SPEED S 2500", "SET_SPEED Z 4000", "SET_SPEED X 6000", "SET_SPEED Y 6000",
                              "STOP PUMP_1",      "STOP PUMP_2",      "STOP PUMP_3",      "MOVE Z 0"};

using screensteps::Settle;
void Picture(const QString &name) { screensteps::Picture(kPictures, name); }

QStringList WithoutPolls(QStringList lines) {
  lines.removeAll(QStringLiteral("STATUS MOTION"));
  return lines;
}

// The operator prompts on the screen (top-level windows of the tip commands).
QList<QWidget *> ShownPrompts() {
  QList<QWidget *> shown;
  for (QWidget *top : QApplication::topLevelWidgets())
    if (top->objectName() == QStringLiteral("frmPrompt") && top->isVisible())
      shown << top;
  return shown;
}

QString PromptText(const QWidget &prompt) {
  const auto *message = prompt.findChild<QLabel *>(QStringLiteral("lblField_0"));
  return message ? message->text() : QString();
}

// What the user does at each prompt, by the start of its message.
enum class Act { Continue, StopThenOk, StopThenCancel };

// The user at the screen during one run: answers the prompts as planned,
// checks the run window around each Stop, and notes where the instrument's
// log stood when Cancel was given.
class User {
public:
  User(QString name, frmMain &main, FrmRun &run, const firstrun::DefaultSimulator &sim, std::map<QString, Act> plan)
      : name_(std::move(name)), main_(main), run_(run), sim_(sim), plan_(std::move(plan)) {
    QObject::connect(&hand_, &QTimer::timeout, [this] { Tick(); });
  }

  // Presses Start; returns when the run has ended (Start usable again).
  void RunToTheEnd() {
    hand_.start(100);
    QTimer::singleShot(0, &run_, [this] { QTest::mouseClick(run_.cmdButton(3), Qt::LeftButton); });
    EXPECT_TRUE(QTest::qWaitFor([this] { return started_ && run_.cmdButton(3)->isEnabled(); }, 180000))
        << "the run did not end";
    hand_.stop();
  }

  qsizetype LogAtCancel() const { return logAtCancel_; }
  const std::set<QString> &Stopped() const { return stopped_; }

private:
  void ExpectRunning(const QString &when) {
    SCOPED_TRACE(qPrintable(when));
    EXPECT_FALSE(run_.cmdButton(3)->isEnabled()) << "Start while the run goes on";
    EXPECT_FALSE(main_.menuBar()->isEnabled()) << "the menus while the run goes on";
    EXPECT_FALSE(main_.Menu(QStringLiteral("mnuRunStart"))->isEnabled()) << "Run > Start while the run goes on";
    EXPECT_FALSE(main_.tbrToolbar()->isEnabled()) << "the toolbar while the run goes on";
  }

  void Tick() {
    started_ = started_ || !run_.cmdButton(3)->isEnabled();
    const QList<QWidget *> prompts = ShownPrompts();
    if (prompts.isEmpty())
      return;
    EXPECT_EQ(prompts.size(), 1) << "prompts on the screen at once";
    QWidget &prompt = *prompts.first();
    auto *next = prompt.findChild<QPushButton *>(QStringLiteral("Continue"));
    if (!next || !next->isVisible() || !next->isEnabled())
      return;
    const QString text = PromptText(prompt);
    Act act = Act::Continue;
    QString kind;
    for (const auto &[start, planned] : plan_)
      if (text.startsWith(start)) {
        kind = start;
        act = planned;
      }
    if (act == Act::Continue || (act == Act::StopThenOk && stopped_.count(kind))) {
      QTest::mouseClick(next, Qt::LeftButton);
      return;
    }
    if (stopped_.count(kind)) {
      // Aborted: the prompt is on its way out. One that still waits for
      // Continue a few seconds on is a fault; Continue then frees the run.
      if (++waitsAfterAbort_ == 30) {
        ADD_FAILURE() << "the prompt still waits after the abort: " << qPrintable(text);
        QTest::mouseClick(next, Qt::LeftButton);
      }
      return;
    }
    stopped_.insert(kind);
    const bool cancel = act == Act::StopThenCancel;
    ExpectRunning(QStringLiteral("at the prompt ") + text);
    Picture(QStringLiteral("%1-%2-waiting").arg(name_, kind.section(u' ', 1, 1).toLower()));
    if (cancel)
      logAtCancel_ = sim_.Received().size();
    testsupport::Dialogs().QueueMsgBoxResult(cancel ? msgbox::Cancel : msgbox::OK);
    QTest::mouseClick(run_.cmdButton(4), Qt::LeftButton);

    ASSERT_FALSE(testsupport::Dialogs().Questions().isEmpty());
    EXPECT_TRUE(
        testsupport::Dialogs().Questions().last().prompt.startsWith(QStringLiteral("Stop button has been clicked.")));
    // Whatever the answer, the run has not ended yet: it is still inside
    // the command that showed the prompt.
    ExpectRunning(QStringLiteral("right after the Stop at ") + text);
    EXPECT_EQ(run_.cmdButton(4)->isEnabled(), !cancel) << "Stop after " << (cancel ? "Cancel" : "OK");
    EXPECT_EQ(run_.Panel(1)->text().trimmed(),
              cancel ? QStringLiteral("Run aborted") : QStringLiteral("Continuing, please wait..."));
    if (!cancel) {
      EXPECT_TRUE(prompt.isVisible()) << "OK leaves the prompt waiting for Continue";
    }
  }

  QString name_;
  frmMain &main_;
  FrmRun &run_;
  const firstrun::DefaultSimulator &sim_;
  std::map<QString, Act> plan_;
  QTimer hand_;
  bool started_ = false;
  std::set<QString> stopped_;
  qsizetype logAtCancel_ = -1;
  int waitsAfterAbort_ = 0;
};

void ExpectEndedAfterAbort(frmMain &main, FrmRun &run, const firstrun::DefaultSimulator &sim, const User &user,
                           const QString &picture) {
  Settle(300);
  EXPECT_TRUE(ShownPrompts().isEmpty()) << "a prompt outlived the run";
  EXPECT_TRUE(run.cmdButton(3)->isEnabled());
  EXPECT_FALSE(run.cmdButton(4)->isEnabled());
  EXPECT_TRUE(main.menuBar()->isEnabled());
  EXPECT_TRUE(main.Menu(QStringLiteral("mnuRunStart"))->isEnabled());
  // The panel still says the run was aborted: it did not complete.
  EXPECT_EQ(run.Panel(1)->text().trimmed(), QStringLiteral("Run aborted"));
  ASSERT_GE(user.LogAtCancel(), 0);
  const QStringList after = WithoutPolls(sim.Received().mid(user.LogAtCancel()));
  EXPECT_EQ(after, kStopLines + kResetLines) << "sent after the Stop: " << qPrintable(after.join(u'|'));
  Picture(picture);
}

void StopAtPromptOnScreen() {
  QDir(kPictures).removeRecursively();
  QDir().mkpath(kPictures);
  ASSERT_TRUE(firstrun::PrepareDataFolder());
  firstrun::DefaultSimulator sim;
  ASSERT_TRUE(sim.Start());
  const QString sample = testsupport::CopyFixture(QStringLiteral("samples/platetransfer.obs"));

  std::unique_ptr<Application> app = firstrun::StartProgram({});
  frmMain &main = app->Main();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));

  // File > Open, then Run > Start: the run window opens, ready to start.
  testsupport::Dialogs().QueueFileName(sample);
  main.Menu(QStringLiteral("mnuFileOpen"))->trigger();
  Settle();
  EditorWindow *editor = firstrun::ActiveEditor(main);
  ASSERT_TRUE(editor);
  ASSERT_EQ(editor->windowTitle(), QStringLiteral("platetransfer.obs"));
  main.Menu(QStringLiteral("mnuRunStart"))->trigger();
  Settle(300);
  FrmRun *run = app->RunWindow();
  ASSERT_TRUE(run && run->isVisible()) << "Run > Start opened no run window";
  ASSERT_TRUE(run->cmdButton(3)->isEnabled());

  const QString collect = QStringLiteral("Please insert");
  const QString eject = QStringLiteral("Please remove");
  {
    SCOPED_TRACE("Stop and Cancel at Collect Tips");
    User user(QStringLiteral("run1"), main, *run, sim, {{collect, Act::StopThenCancel}});
    user.RunToTheEnd();
    EXPECT_EQ(user.Stopped(), std::set<QString>({collect}));
    ExpectEndedAfterAbort(main, *run, sim, user, QStringLiteral("run1-after-cancel-at-insert"));
  }
  {
    SCOPED_TRACE("Stop and OK at Collect Tips, Stop and Cancel at Tip Eject");
    User user(QStringLiteral("run2"), main, *run, sim, {{collect, Act::StopThenOk}, {eject, Act::StopThenCancel}});
    user.RunToTheEnd();
    EXPECT_EQ(user.Stopped(), std::set<QString>({collect, eject})) << "the run went on after OK";
    ExpectEndedAfterAbort(main, *run, sim, user, QStringLiteral("run2-after-cancel-at-remove"));
  }
  firstrun::CloseProgram(app);
  sim.Stop();
}

TEST(StopAtPrompt, AbortedRunLeavesNoPromptAndGivesStartBackAtItsEnd) {
  if (qEnvironmentVariableIsSet(kOnScreen)) {
    StopAtPromptOnScreen();
    return;
  }
  if (testsupport::VirtualScreen().isEmpty())
    GTEST_SKIP() << "Xvfb is not installed (scripts/deps.sh installs it): the walk did not run";
  EXPECT_TRUE(firstrun::PassesOnScreen(kOnScreen, QStringLiteral("1280x900x24"), 400000));
}

} // namespace
