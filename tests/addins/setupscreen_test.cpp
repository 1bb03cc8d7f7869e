// Pellion Setup in the calibration edition, on a virtual screen, as a new
// user meets it: the data folder readied as ./run.sh readies it, pellion-sim
// with its default instrument and the operator at it on port 1, the program
// started, and the tool opened from the Add-Ins menu. Save To File then Load
// from File, and Load From Pellion, each clicked with the mouse, leave
// Pellion.ini as the shipped configuration has it, byte for byte. A picture
// of the page is kept in the build folder (setup-screen.png).
//
// The test starts itself again on a virtual screen of its own (the screen
// part runs in that second process, on the X11 platform), and skips without Xvfb.

#include "firstrun/firstrunhelpers.h"
#include "hosts/frmaddin.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

const char kOnScreen[] = "ORBELLE_TEST_ON_SCREEN";

void Settle(int ms = 50) {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QTest::qWait(ms);
}

QString PellionIni() { return testsupport::DataDir() + QStringLiteral("/Pellion.ini"); }

// pellion-sim with its default instrument and the operator at it, on the
// link that prepare-data.sh named for port 1, as ./run.sh starts it.
class OperatorSimulator : public firstrun::DefaultSimulator {
public:
  ::testing::AssertionResult Start() { return DefaultSimulator::Start({QStringLiteral("--operator")}); }
};

// The lines where a text differs from the expected one, each as both.
::testing::AssertionResult SameBytes(const QByteArray &expected, const QByteArray &actual) {
  if (expected == actual)
    return ::testing::AssertionSuccess();
  const QList<QByteArray> a = expected.split('\n');
  const QList<QByteArray> b = actual.split('\n');
  auto failure = ::testing::AssertionFailure();
  for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i)
    if (a.value(i) != b.value(i))
      failure << "\nline " << i + 1 << ": expected \"" << a.value(i).trimmed().toStdString() << "\", got \""
              << b.value(i).trimmed().toStdString() << '"';
  return failure;
}

// A button of the page clicked as the mouse clicks it: in sight and enabled.
void Click(QWidget *page, const char *name) {
  auto *button = page->findChild<QAbstractButton *>(QString::fromLatin1(name));
  ASSERT_TRUE(button) << name;
  ASSERT_TRUE(button->isVisible()) << name;
  ASSERT_TRUE(button->isEnabled()) << name;
  QTest::mouseClick(button, Qt::LeftButton);
  Settle();
}

// A message box the program asked, shown by the real dialogs as the
// program shows it; a picture of the screen is kept and the box closed.
void ShowAndKeep(const ScriptedDialogs::Question &question, const QString &picture) {
  const std::shared_ptr<Dialogs> scripted = Dialogs::Install(std::make_shared<QtDialogs>());
  QTimer::singleShot(500, [picture] {
    QGuiApplication::primaryScreen()->grabWindow(0).save(picture);
    if (QWidget *box = QApplication::activeModalWidget())
      box->close();
  });
  MsgBox(question.prompt, question.style, question.title);
  Dialogs::Install(scripted);
}

// The part that runs on the virtual screen.
void RoundTripsOnScreen() {
  ASSERT_TRUE(firstrun::PrepareDataFolder(QStringLiteral("calibration")));
  OperatorSimulator sim;
  ASSERT_TRUE(sim.Start());
  const QByteArray shipped =
      testsupport::ReadFile(testsupport::Resource(QStringLiteral("Pellion-calibration.ini.new")));
  ASSERT_FALSE(shipped.isEmpty());

  std::unique_ptr<Application> app = firstrun::StartProgram({});
  ASSERT_TRUE(app);
  frmMain &main = app->Main();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
  ASSERT_TRUE(SameBytes(shipped, testsupport::ReadFile(PellionIni())));

  // Add-Ins > Pellion Setup.
  QPointer<FrmAddIn> window;
  for (int n = 1; n <= 10 && !window; ++n) {
    QAction *entry = main.Menu(QStringLiteral("mnuAddInOption_%1").arg(n));
    if (!entry || !entry->isVisible() || entry->text().remove(u'&') != u"Pellion Setup")
      continue;
    entry->trigger();
    Settle();
    QMdiSubWindow *sub = main.mdiArea()->activeSubWindow();
    window = sub ? qobject_cast<FrmAddIn *>(sub->widget()) : nullptr;
  }
  ASSERT_TRUE(window) << "Pellion Setup did not open from the Add-Ins menu";
  QWidget *page = window->EmbeddedFrame();
  ASSERT_TRUE(page);
  // Opening the page stores what it shows: the same values.
  EXPECT_TRUE(SameBytes(shipped, testsupport::ReadFile(PellionIni())));

  // Save To File, then Load from File of that file.
  const QString backup = testsupport::DataDir() + QStringLiteral("/calibration.bak");
  testsupport::Dialogs().QueueFileName(backup);
  ASSERT_NO_FATAL_FAILURE(Click(page, "cmdButton_4"));
  EXPECT_TRUE(testsupport::Dialogs().Questions().last().prompt.startsWith("Your calibration data has been exported"));
  testsupport::Dialogs().QueueMsgBoxResult(msgbox::Yes);
  testsupport::Dialogs().QueueFileName(backup);
  ASSERT_NO_FATAL_FAILURE(Click(page, "cmdButton_3"));
  EXPECT_EQ(testsupport::Dialogs().Questions().last().prompt,
            "Your calibration data has been imported from:\r\n\r\n" + backup + "\r\n\r\n");
  EXPECT_TRUE(SameBytes(shipped, testsupport::ReadFile(PellionIni())));

  // The backup cut where a line ends, before its last group: refused by
  // the first item it lacks, Pellion.ini keeps every byte and nothing goes
  // to the instrument. The refusal is shown as the program shows it, and a
  // picture of it is kept (setup-refusal.png).
  const QByteArray whole = testsupport::ReadFile(backup);
  const qsizetype lastGroup = whole.indexOf("\r\n[PlateType]\r\n");
  ASSERT_GT(lastGroup, 0);
  const QString cut =
      testsupport::WriteFile(testsupport::DataDir() + QStringLiteral("/cut.bak"), whole.left(lastGroup + 2));
  const qsizetype heard = sim.Received().size();
  testsupport::Dialogs().Clear();
  testsupport::Dialogs().QueueMsgBoxResult(msgbox::Yes);
  testsupport::Dialogs().QueueFileName(cut);
  ASSERT_NO_FATAL_FAILURE(Click(page, "cmdButton_3"));
  const ScriptedDialogs::Question refusal = testsupport::Dialogs().Questions().last();
  EXPECT_EQ(
      refusal.prompt.toStdString(),
      ("The backup " + cut + " is damaged at [PlateType] Item1: it is missing. Nothing was imported.").toStdString());
  EXPECT_EQ(sim.Received().size(), heard);
  EXPECT_TRUE(SameBytes(shipped, testsupport::ReadFile(PellionIni())));
  ShowAndKeep(refusal, QStringLiteral(ORBELLE_BINARY_DIR "/setup-refusal.png"));

  // Load From Pellion, answered OK.
  testsupport::Dialogs().Clear();
  ASSERT_NO_FATAL_FAILURE(Click(page, "cmdButton_1"));
  QTRY_VERIFY_WITH_TIMEOUT(page->findChild<QAbstractButton *>(QStringLiteral("cmdButton_1"))->isEnabled(), 60000);
  ASSERT_EQ(testsupport::Dialogs().Questions().size(), 1);
  EXPECT_EQ(testsupport::Dialogs().Questions()[0].title, "Download Calibration Data from Pellion");
  EXPECT_TRUE(sim.Received().contains("GET_CALIBRATION NEST12_SD_Y"));
  EXPECT_TRUE(SameBytes(shipped, testsupport::ReadFile(PellionIni())));

  Settle(200);
  QGuiApplication::primaryScreen()->grabWindow(0).save(QStringLiteral(ORBELLE_BINARY_DIR "/setup-screen.png"));
  if (auto *sub = qobject_cast<QMdiSubWindow *>(window->parentWidget()))
    sub->close();
  Settle();
  firstrun::CloseProgram(app);
  sim.Stop();
}

TEST(SetupOnScreen, CalibrationEditionRoundTripsKeepPellionIni) {
  if (qEnvironmentVariableIsSet(kOnScreen)) {
    RoundTripsOnScreen();
    return;
  }
  if (testsupport::VirtualScreen().isEmpty())
    GTEST_SKIP() << "Xvfb is not installed";
  EXPECT_TRUE(firstrun::PassesOnScreen(kOnScreen, QStringLiteral("1280x1024x24"), 240000));
}

} // namespace
