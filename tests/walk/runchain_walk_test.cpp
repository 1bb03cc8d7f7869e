// The run chain walked on a virtual screen, for each shipped configuration,
// as a user walks it through the menus on the default simulated instrument:
// - two files open, the second validated, then Run > Start: the run window
//   opens in front naming the second file, that file stays the current one,
//   and its Start runs the second file on the instrument (the lines of its
//   Wash Tips command arrive; the plate transfer of the first file never
//   does);
// - Validate File with the options open over the editor: the validation
//   window opens in front and the options stay above the editor;
// - a file whose Global Value asks for its value: Edit Global Values opens
//   in front, and after its OK the run window opens in front (a valid file)
//   or the validation window does (a file that fails validation).
// Each window the chain opens is checked to be the one in front, its title
// bar in sight at a place of its own. Pictures of the screen are kept in
// the build folder (walk/runchain-<configuration>/) for a person to look at.
//
// The test starts itself again on a virtual screen (the screen part runs in
// that second process, on the X11 platform), and skips without Xvfb.

#include "firstrun/firstrunhelpers.h"
#include "hosts/frmconfig.h"
#include "hosts/frmrun.h"
#include "operatorhand.h"
#include "shell/statuspanel.h"
#include "validation/frmglobalvalues.h"
#include "validation/frmvalidate.h"
#include "validation/runchain.h"
#include "walk/windowchecks.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

const char kOnScreen[] = "ORBELLE_TEST_ON_SCREEN";

// Lets deferred deletions and the focus changes queued behind them happen.
void Settle(int ms = 100) {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QTest::qWait(ms);
}

QString Stem(const QString &configuration) { return QString(configuration).remove(QStringLiteral(".ini.new")); }

class Pictures {
public:
  explicit Pictures(const QString &configuration)
      : folder_(QStringLiteral(ORBELLE_BINARY_DIR "/walk/runchain-") + Stem(configuration)) {
    QDir(folder_).removeRecursively();
    QDir().mkpath(folder_);
  }
  void Take(const QString &name) {
    Settle(150);
    const QString path = QStringLiteral("%1/%2-%3.png").arg(folder_).arg(++count_, 2, 10, QLatin1Char('0')).arg(name);
    EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(path)) << "no picture of " << qPrintable(name);
  }

private:
  QString folder_;
  int count_ = 0;
};

QMdiSubWindow *FrameOf(const QWidget *window) {
  return window ? qobject_cast<QMdiSubWindow *>(window->parentWidget()) : nullptr;
}

QWidget *FrontWindow(frmMain &main) {
  QMdiSubWindow *sub = main.mdiArea()->activeSubWindow();
  return sub ? sub->widget() : nullptr;
}

// The window is the one in front (active and on top of every window shown),
// with its title bar in sight at a place no other window takes.
void ExpectInFront(frmMain &main, QWidget *window, const QString &what) {
  SCOPED_TRACE(qPrintable(what));
  ASSERT_TRUE(window) << qPrintable(what) << " did not open";
  QMdiSubWindow *sub = FrameOf(window);
  ASSERT_TRUE(sub);
  EXPECT_TRUE(sub->isVisible()) << qPrintable(what) << " is hidden";
  EXPECT_EQ(FrontWindow(main), window) << "in front instead: "
                                       << qPrintable(FrontWindow(main) ? FrontWindow(main)->windowTitle() : "nothing");
  QMdiSubWindow *top = nullptr;
  for (QMdiSubWindow *shown : main.mdiArea()->subWindowList(QMdiArea::StackingOrder))
    if (shown->isVisible() && !shown->isMinimized())
      top = shown;
  EXPECT_EQ(top, sub) << "on top instead: " << qPrintable(top ? top->windowTitle() : "nothing");
  const QString quoted = u'"' + sub->windowTitle() + u'"';
  for (const QString &finding : windowchecks::HiddenTitleBars(*main.mdiArea()))
    EXPECT_FALSE(finding.contains(quoted)) << qPrintable(finding);
}

void ExpectCurrentFile(frmMain &main, const QString &file) {
  EditorWindow *current = firstrun::ActiveEditor(main);
  ASSERT_TRUE(current) << "no current file";
  EXPECT_EQ(current->windowTitle(), file);
  EXPECT_TRUE(main.Panel(QStringLiteral("CurrentFile"))->text().contains(file))
      << qPrintable(main.Panel(QStringLiteral("CurrentFile"))->text());
}

void Choose(frmMain &main, const char *item) {
  QAction *action = main.Menu(QLatin1String(item));
  ASSERT_TRUE(action && action->isEnabled()) << item << " is not offered";
  action->trigger();
  Settle(300);
}

EditorWindow *OpenFile(frmMain &main, const QString &path) {
  testsupport::Dialogs().QueueFileName(path);
  main.Menu(QStringLiteral("mnuFileOpen"))->trigger();
  Settle();
  return firstrun::ActiveEditor(main);
}

void CloseWindow(QWidget *window) {
  if (QMdiSubWindow *sub = FrameOf(window))
    sub->close();
  Settle();
}

QString PageText(const QWidget &window, const char *label) {
  const auto *found = window.findChild<QLabel *>(QLatin1String(label));
  return found ? found->text() : QString();
}

// The wash-and-mix sample with a Global Value that asks for its value before
// each run, saved as `name`; `fields` gives fields of its commands other
// values ("field" -> value).
QString WithAskedGlobalValue(const QString &name, const QMap<QString, QString> &fields = {}) {
  QString text = QString::fromUtf8(testsupport::ReadFile(testsupport::Fixture(QStringLiteral("samples/washmix.obs"))));
  text.replace(QStringLiteral("<filename>washmix.obs</filename>"), QStringLiteral("<filename>%1</filename>").arg(name));
  const QString global = QStringLiteral(
      R"(      <command module="Intrinsic" template="GLOBALVALUE" index="Plates" selected="True" valid="True">
        <caption>Plates</caption>
        <failtext></failtext>
        <field name="txtName" type="string">
          <value>Plates</value>
        </field>
        <field name="txtCaption" type="string">
          <value>Plates to wash</value>
        </field>
        <field name="cboValueType" type="string">
          <value>Numeric</value>
        </field>
        <field name="txtDefault" type="string">
          <value>2</value>
        </field>
        <field name="chkPrompt" type="boolean">
          <value>True</value>
        </field>
      </command>
)");
  const qsizetype firstCommand = text.indexOf(QStringLiteral("      <command module=\"Pellion\""));
  EXPECT_GT(firstCommand, 0);
  text.insert(firstCommand, global);
  for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
    const QRegularExpression field(QStringLiteral("(<field name=\"%1\" type=\"[a-z]+\">\\s*<value>)[^<]*(</value>)")
                                       .arg(QRegularExpression::escape(it.key())));
    EXPECT_TRUE(text.contains(field)) << qPrintable(it.key());
    text.replace(field, QStringLiteral("\\1") + it.value() + QStringLiteral("\\2"));
  }
  return testsupport::WriteFile(testsupport::DataDir() + u'/' + name, text.toUtf8());
}

using testsupport::OperatorHand;

// Two files, the second validated, then Run > Start and the run window's Start.
void WalkRunOfTheSecondFile(Application &app, const firstrun::DefaultSimulator &sim, Pictures &pictures) {
  frmMain &main = app.Main();
  ASSERT_TRUE(OpenFile(main, testsupport::CopyFixture(QStringLiteral("samples/platetransfer.obs"))));
  EditorWindow *second = OpenFile(main, testsupport::CopyFixture(QStringLiteral("samples/washmix.obs")));
  ASSERT_TRUE(second);
  ASSERT_EQ(second->windowTitle(), QStringLiteral("washmix.obs"));

  Choose(main, "mnuRunValidateFile");
  ExpectInFront(main, app.Chain().ValidateWindow(), QStringLiteral("the validation window"));
  ExpectCurrentFile(main, QStringLiteral("washmix.obs"));
  pictures.Take(QStringLiteral("second-file-validated"));

  Choose(main, "mnuRunStart");
  FrmRun *run = app.RunWindow();
  ExpectInFront(main, run, QStringLiteral("the run window after Run > Start"));
  ASSERT_TRUE(run);
  ExpectCurrentFile(main, QStringLiteral("washmix.obs"));
  EXPECT_EQ(PageText(*run, "lblFilename"), QStringLiteral("washmix.obs"));
  pictures.Take(QStringLiteral("run-window-of-the-second-file"));

  const qsizetype before = sim.Received().size();
  {
    OperatorHand hand;
    QTest::mouseClick(run->cmdButton(3), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor(
        [run] { return run->cmdButton(3)->isEnabled() && !run->Panel(1)->text().trimmed().isEmpty(); }, 180000));
  }
  EXPECT_EQ(run->Panel(1)->text().trimmed(), QStringLiteral("Run completed, ready"));
  const QStringList during = sim.Received().mid(before);
  // The Wash Tips command, which only the second file has, asks for the
  // wash station; the run's port log names the second file as the one run.
  EXPECT_TRUE(during.contains(QStringLiteral("STATUS WASH_STATION"))) << qPrintable(during.join(u'|'));
  const QString log = QString::fromLatin1(testsupport::ReadFile(testsupport::DataDir() + "/PortLog.txt"));
  EXPECT_TRUE(log.contains(QStringLiteral("******* Sequence file : washmix.obs")));
  EXPECT_FALSE(log.contains(QStringLiteral("******* Sequence file : platetransfer.obs"))) << "the first file ran";
  ExpectCurrentFile(main, QStringLiteral("washmix.obs"));
  pictures.Take(QStringLiteral("second-file-run"));
  CloseWindow(run);
}

// Validate File while the options lie over the editor.
void WalkValidateOverOptions(Application &app, Pictures &pictures) {
  frmMain &main = app.Main();
  Choose(main, "mnuToolsOptions");
  auto *options = qobject_cast<FrmConfig *>(FrontWindow(main));
  ASSERT_TRUE(options) << "the options did not open in front";
  Choose(main, "mnuRunValidateFile");
  frmValidate *validation = app.Chain().ValidateWindow();
  ExpectInFront(main, validation, QStringLiteral("the validation window over the options"));
  ExpectCurrentFile(main, QStringLiteral("washmix.obs"));
  // The editor stayed where it was: under the options.
  const QList<QMdiSubWindow *> order = main.mdiArea()->subWindowList(QMdiArea::StackingOrder);
  EXPECT_GT(order.indexOf(FrameOf(options)), order.indexOf(FrameOf(firstrun::ActiveEditor(main))))
      << "the editor came over the options";
  pictures.Take(QStringLiteral("validated-over-the-options"));
  CloseWindow(validation);
  testsupport::Dialogs().QueueMsgBoxResult(msgbox::No);
  CloseWindow(options);
  testsupport::Dialogs().Clear();
}

// Run > Start on a file whose Global Value asks: Edit Global Values in
// front, then after its OK the window the chain opens next.
void WalkGlobalValues(Application &app, const QString &file, bool valid, Pictures &pictures) {
  frmMain &main = app.Main();
  SCOPED_TRACE(qPrintable(file));
  ASSERT_TRUE(OpenFile(main, testsupport::DataDir() + u'/' + file));
  Choose(main, "mnuRunStart");
  frmGlobalValues *prompt = app.Chain().GlobalValuesWindow();
  ExpectInFront(main, prompt, QStringLiteral("Edit Global Values"));
  ASSERT_TRUE(prompt);
  ExpectCurrentFile(main, file);
  pictures.Take(file + QStringLiteral("-global-values"));

  auto *ok = prompt->findChild<QPushButton *>(QStringLiteral("cmdButton_0"));
  ASSERT_TRUE(ok);
  QTest::mouseClick(ok, Qt::LeftButton);
  Settle(500);
  if (valid) {
    FrmRun *run = app.RunWindow();
    ExpectInFront(main, run, QStringLiteral("the run window after Edit Global Values"));
    ASSERT_TRUE(run);
    EXPECT_EQ(PageText(*run, "lblFilename"), file);
    pictures.Take(file + QStringLiteral("-run-window"));
    CloseWindow(run);
  } else {
    frmValidate *validation = app.Chain().ValidateWindow();
    ExpectInFront(main, validation, QStringLiteral("the validation window of a failed pass"));
    ASSERT_TRUE(validation);
    EXPECT_FALSE(validation->Valid());
    EXPECT_GT(validation->grdFail()->rowCount(), 0);
    pictures.Take(file + QStringLiteral("-validation-failed"));
    CloseWindow(validation);
  }
  ExpectCurrentFile(main, file);
}

void WalkOnScreen(const QString &configuration) {
  Pictures pictures(configuration);
  ASSERT_TRUE(firstrun::PrepareDataFolder());
  const QString data = testsupport::DataDir();
  QFile::remove(data + QStringLiteral("/Pellion.new"));
  ASSERT_TRUE(QFile::copy(QStringLiteral(ORBELLE_SOURCE_DIR "/resources/") + configuration,
                          data + QStringLiteral("/Pellion.new")));
  firstrun::DefaultSimulator sim;
  ASSERT_TRUE(sim.Start());
  // A sequence that asks for a global value, and the same sequence mixing
  // more cycles than a mix allows (at most ten), which validation refuses.
  WithAskedGlobalValue(QStringLiteral("washasks.obs"));
  WithAskedGlobalValue(QStringLiteral("washwrong.obs"), {{QStringLiteral("txtMixCycles"), QStringLiteral("500")}});

  std::unique_ptr<Application> app = firstrun::StartProgram({});
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&app->Main()));
  {
    SCOPED_TRACE("the second of two files run");
    WalkRunOfTheSecondFile(*app, sim, pictures);
  }
  {
    SCOPED_TRACE("Validate File over the options");
    WalkValidateOverOptions(*app, pictures);
  }
  WalkGlobalValues(*app, QStringLiteral("washasks.obs"), true, pictures);
  WalkGlobalValues(*app, QStringLiteral("washwrong.obs"), false, pictures);
  firstrun::CloseProgram(app);
  sim.Stop();
}

class RunChainWalk : public ::testing::TestWithParam<QString> {};

TEST_P(RunChainWalk, RunsTheFileChosenAndOpensItsWindowsInFront) {
  if (qEnvironmentVariableIsSet(kOnScreen)) {
    WalkOnScreen(GetParam());
    return;
  }
  if (testsupport::VirtualScreen().isEmpty())
    GTEST_SKIP() << "Xvfb is not installed (scripts/deps.sh installs it): the run chain was not walked";
  EXPECT_TRUE(firstrun::PassesOnScreen(kOnScreen, QStringLiteral("1280x900x24"), 500000));
}

INSTANTIATE_TEST_SUITE_P(Shipped, RunChainWalk,
                         ::testing::Values(QStringLiteral("Pellion.ini.new"),
                                           QStringLiteral("Pellion-calibration.ini.new")),
                         [](const ::testing::TestParamInfo<QString> &info) {
                           return Stem(info.param).replace(u'-', u'_').toStdString();
                         });

} // namespace
