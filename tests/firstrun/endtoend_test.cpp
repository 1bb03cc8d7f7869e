// What a new user does first, on a virtual screen: the data folder readied as
// ./run.sh readies it, the default simulated instrument on port 1, the
// program started with the plate-transfer sample and the run switch, and the
// run window's Start pressed. The run ends with "Run completed, ready", the
// instrument received exactly the sample's lines, and the file now carries
// the date of its last run.
//
// The test starts itself again on a virtual screen of its own (the screen
// part runs in that second process, on the X11 platform), and skips without Xvfb.

#include "firstrunhelpers.h"

#include "cmdfields.h"
#include "hosts/frmrun.h"

#include <QApplication>
#include <QDate>
#include <QLabel>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace testsupport {
void InstallPerTestEnvironment();
}

namespace {

const char kOnScreen[] = "ORBELLE_TEST_ON_SCREEN";

// What the default instrument receives for the plate-transfer sample, from
// opening the port to the end of the run, one line each.
QStringList ExpectedLines() {
  return QString::fromLatin1(
             testsupport::ReadFile(testsupport::Fixture(QStringLiteral("firstrun/platetransfer.received"))))
      .split(u'\n', Qt::SkipEmptyParts);
}

// Takes a picture of the whole virtual screen for a person to look at.
void Screenshot(const QString &path) {
  const QString import = QStandardPaths::findExecutable(QStringLiteral("import"));
  if (import.isEmpty() || path.isEmpty())
    return;
  QProcess::execute(import, {QStringLiteral("-window"), QStringLiteral("root"), path});
}

template <typename T> T *FindWidget(const std::function<bool(T *)> &match) {
  for (QWidget *top : QApplication::topLevelWidgets()) {
    if (auto *self = qobject_cast<T *>(top); self && match(self))
      return self;
    for (T *child : top->findChildren<T *>())
      if (match(child))
        return child;
  }
  return nullptr;
}

// The part that runs on the virtual screen.
void RunPlateTransferOnScreen() {
  ASSERT_TRUE(firstrun::PrepareDataFolder());
  firstrun::DefaultSimulator sim;
  ASSERT_TRUE(sim.Start());
  const QString sample = testsupport::CopyFixture(QStringLiteral("samples/platetransfer.obs"));

  std::unique_ptr<Application> app = firstrun::StartProgram({QStringLiteral("F:") + sample, QStringLiteral("R")});
  ASSERT_TRUE(app);
  frmMain *main = &app->Main();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(main));
  // Starting on the shipped configuration changed nothing in it.
  EXPECT_EQ(testsupport::ReadFile(testsupport::DataDir() + QStringLiteral("/Pellion.ini")),
            testsupport::ReadFile(testsupport::Resource(QStringLiteral("Pellion.ini.new"))));

  // The sample is open in an editor, and the run window offers Start.
  EditorWindow *editor = firstrun::ActiveEditor(*main);
  ASSERT_TRUE(editor);
  EXPECT_EQ(editor->windowTitle(), QStringLiteral("platetransfer.obs"));
  FrmRun *run = FindWidget<FrmRun>([](FrmRun *w) { return w->isVisible(); });
  ASSERT_TRUE(run) << "the run window did not open";
  QPushButton *start = FindWidget<QPushButton>(
      [run](QPushButton *b) { return b->text().remove(u'&') == u"Start" && run->isAncestorOf(b); });
  ASSERT_TRUE(start);
  ASSERT_TRUE(start->isEnabled());
  QTest::qWait(200);
  Screenshot(qEnvironmentVariable("ORBELLE_FIRSTRUN_SCREENSHOT"));

  // The operator answers each prompt of the run (insert tips, take them off)
  // with its Continue button.
  QStringList prompts;
  QTimer operatorHand;
  QObject::connect(&operatorHand, &QTimer::timeout, [&prompts] {
    QPushButton *next = FindWidget<QPushButton>(
        [](QPushButton *b) { return b->isVisible() && b->isEnabled() && b->text().remove(u'&') == u"Continue"; });
    if (!next)
      return;
    QString text;
    for (const QLabel *label : next->window()->findChildren<QLabel *>())
      if (label->isVisible())
        text += label->text();
    if (prompts.isEmpty() || prompts.last() != text)
      prompts << text;
    QTest::mouseClick(next, Qt::LeftButton);
  });
  operatorHand.start(100);
  QTest::mouseClick(start, Qt::LeftButton);
  QLabel *status = run->Panel(1);
  ASSERT_TRUE(status);
  QTRY_COMPARE_WITH_TIMEOUT(status->text().trimmed(), QStringLiteral("Run completed, ready"), 120000);
  operatorHand.stop();
  ASSERT_EQ(prompts.size(), 2) << qPrintable(prompts.join(u'|'));
  EXPECT_TRUE(prompts[0].startsWith(QStringLiteral("Please insert a 300 uL Tips (96 Channel) magazine")))
      << qPrintable(prompts[0]);
  EXPECT_TRUE(prompts[1].startsWith(QStringLiteral("Please remove"))) << qPrintable(prompts[1]);

  const QStringList expected = ExpectedLines();
  ASSERT_FALSE(expected.isEmpty());
  if (sim.Received() != expected)
    testsupport::WriteFile(QStringLiteral(ORBELLE_BINARY_DIR "/platetransfer.received"),
                           sim.Received().join(u'\n').toLatin1() + '\n');
  EXPECT_EQ(sim.Received(), expected) << "received lines written to " ORBELLE_BINARY_DIR "/platetransfer.received";

  // The sequence now carries the date of its run, and keeps it once saved.
  const QString today = QLocale::c().toString(QDate::currentDate(), QStringLiteral("dd-MMM-yyyy"));
  EXPECT_EQ(editor->Document().FileInfo().LastRunDate, today);
  // The user brings the sequence to the front and saves it.
  if (auto *sub = qobject_cast<QMdiSubWindow *>(editor->parentWidget()))
    main->mdiArea()->setActiveSubWindow(sub);
  main->mnuFileSave_Click();
  // The file keeps it in its own form, day-month-year in digits.
  const QByteArray stored = QDate::currentDate().toString(QStringLiteral("dd-MM-yyyy")).toLatin1();
  EXPECT_TRUE(testsupport::ReadFile(sample).contains("<lastrundate>" + stored + "</lastrundate>")) << stored.data();

  // The other samples run to their end the same way (Run > Start, then Start).
  for (const char *other : {"procedureloop.obs", "washmix.obs"}) {
    SCOPED_TRACE(other);
    main->OpenSequenceFile(testsupport::CopyFixture(QStringLiteral("samples/") + QString::fromLatin1(other)));
    main->mnuRunStart_Click();
    FrmRun *window = FindWidget<FrmRun>([](FrmRun *w) { return w->isVisible(); });
    ASSERT_TRUE(window);
    QPushButton *button = FindWidget<QPushButton>(
        [window](QPushButton *b) { return b->text().remove(u'&') == u"Start" && window->isAncestorOf(b); });
    ASSERT_TRUE(button && button->isEnabled());
    operatorHand.start(100);
    QTest::mouseClick(button, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(window->Panel(1)->text().trimmed(), QStringLiteral("Run completed, ready"), 120000);
    operatorHand.stop();
  }
  firstrun::CloseProgram(app);
  sim.Stop();
}

TEST(EndToEnd, PlateTransferRunsFromTheMainWindowOnTheSimulatedInstrument) {
  if (qEnvironmentVariableIsSet(kOnScreen)) {
    RunPlateTransferOnScreen();
    return;
  }
  if (testsupport::VirtualScreen().isEmpty())
    GTEST_SKIP() << "Xvfb is not installed";
  QProcessEnvironment extra;
  extra.insert(QStringLiteral("ORBELLE_FIRSTRUN_SCREENSHOT"),
               QStringLiteral(ORBELLE_BINARY_DIR "/firstrun-screen.png"));
  EXPECT_TRUE(firstrun::PassesOnScreen(kOnScreen, QStringLiteral("1280x1024x24"), 240000, extra));
}

} // namespace
