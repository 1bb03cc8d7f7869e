// A file closed while it is being validated, and a file's editor while it
// runs, walked on a virtual screen through the menus and the close box, under
// the address sanitizer. Pictures of the screen are kept in the build folder
// (walk/busy-close/) for a person to look at. The test starts itself again
// on a virtual screen of its own, and skips without Xvfb.

#include "cmdfields.h"
#include "cmdtemplates.h"
#include "editor/frmsequenceeditor.h"
#include "firstrun/firstrunhelpers.h"
#include "hosts/frmrun.h"
#include "icmd.h"
#include "icmds.h"
#include "screensteps.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

const char kOnScreen[] = "ORBELLE_TEST_ON_SCREEN";
const QString kPictures = QStringLiteral(ORBELLE_BINARY_DIR "/walk/busy-close");

using screensteps::Settle;
void Picture(const QString &name) { screensteps::Picture(kPictures, name); }

// The Main Sequence with many Repeat Loops: its pass lets window messages
// through many times.
QString WriteLargeSequence(frmMain &main, const QString &name) {
  const QString path = testsupport::CopyFixture(QStringLiteral("wiring/mainonly.obs"), name);
  const auto templates = main.oCmds()->CmdTemplates();
  CmdFields doc;
  doc.FileInfo().Filename = name;
  doc.FileInfo().Path = testsupport::DataDir();
  EXPECT_TRUE(doc.ReadFile(templates.get()));
  const auto loop = templates->Item(QStringLiteral("REPEATLOOP"));
  for (int i = 0; i < 1500 && loop; ++i) {
    const QString key = QStringLiteral("REPEATLOOP.") + QString::number(doc.NextKey());
    const auto record = doc.AddFields(loop->Form().get(), QStringLiteral("MAINSEQUENCE.1"), key);
    record->Selected = true;
    record->Text = QStringLiteral("Repeat loop %1").arg(i + 1);
  }
  EXPECT_TRUE(doc.SaveFile(templates.get()));
  return path;
}

void OpenWithTheMenu(frmMain &main, const QString &path) {
  testsupport::Dialogs().QueueFileName(path);
  main.Menu(QStringLiteral("mnuFileOpen"))->trigger();
  Settle();
}

void WalkOnScreen() {
  QDir(kPictures).removeRecursively();
  QDir().mkpath(kPictures);
  ASSERT_TRUE(firstrun::PrepareDataFolder());
  firstrun::DefaultSimulator sim;
  ASSERT_TRUE(sim.Start());
  std::unique_ptr<Application> app = firstrun::StartProgram({});
  frmMain &main = app->Main();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));

  // Run > Validate File of a long file, its close box pressed while the
  // pass runs: the window says it closes when validation ends, and does.
  OpenWithTheMenu(main, WriteLargeSequence(main, QStringLiteral("long.obs")));
  QPointer<EditorWindow> busy = firstrun::ActiveEditor(main);
  ASSERT_TRUE(busy);
  bool working = false;
  bool stayed = false;
  QString told;
  QTimer::singleShot(0, &main, [&] {
    working = busy->Working();
    main.mdiArea()->activeSubWindow()->close();
    stayed = busy != nullptr;
    told = busy ? busy->Editor().PanelText(QStringLiteral("Status")).trimmed() : QString();
    Picture(QStringLiteral("1-closing-while-validating"));
  });
  testsupport::Dialogs().QueueMsgBoxResult(msgbox::No);
  main.Menu(QStringLiteral("mnuRunValidateFile"))->trigger();
  EXPECT_TRUE(working) << "the close box was pressed during the pass";
  EXPECT_TRUE(stayed);
  EXPECT_EQ(told, QStringLiteral("Validating... the window closes when validation ends"));
  QTRY_VERIFY_WITH_TIMEOUT(!busy, 30000);
  Picture(QStringLiteral("2-closed-after-validation"));

  // A file that runs: its tree, its page and its buttons are locked until
  // the run ends.
  OpenWithTheMenu(main, testsupport::CopyFixture(QStringLiteral("wiring/mainonly.obs"), QStringLiteral("run.obs")));
  EditorWindow *running = firstrun::ActiveEditor(main);
  ASSERT_TRUE(running);
  main.Menu(QStringLiteral("mnuRunStart"))->trigger();
  Settle(200);
  FrmRun *run = app->RunWindow();
  ASSERT_TRUE(run && run->isVisible()) << "no run window";
  bool locked = false;
  QTimer::singleShot(0, &main, [&] {
    frmSequenceEditor &editor = running->Editor();
    locked = running->Executing() && !editor.tvwList->isEnabled() && !editor.cmdButton(6)->isEnabled() &&
             !editor.picFrame->isEnabled();
    Picture(QStringLiteral("3-editor-while-running"));
  });
  QTest::mouseClick(run->cmdButton(3), Qt::LeftButton);
  QTRY_VERIFY_WITH_TIMEOUT(!running->Executing(), 60000);
  EXPECT_TRUE(locked) << "the running file's editor was not locked";
  EXPECT_TRUE(running->Editor().tvwList->isEnabled());
  EXPECT_TRUE(running->Editor().cmdButton(6)->isEnabled());
  Picture(QStringLiteral("4-after-the-run"));
  firstrun::CloseProgram(app);
  sim.Stop();
}

TEST(BusyCloseWalk, AFileClosedDuringItsPassClosesAfterItAndARunningFileIsLocked) {
  if (qEnvironmentVariableIsSet(kOnScreen)) {
    WalkOnScreen();
    return;
  }
  if (testsupport::VirtualScreen().isEmpty())
    GTEST_SKIP() << "Xvfb is not installed (scripts/deps.sh installs it): the walk did not run";
  EXPECT_TRUE(firstrun::PassesOnScreen(kOnScreen, QStringLiteral("1280x900x24"), 400000));
}

} // namespace
