#include "appdata.h"
#include "cmdfields.h"
#include "inihelper.h"
#include "shell/formlist.h"
#include "shell/frmmain.h"
#include "shell/frmtoolbox.h"
#include "shell/statuspanel.h"
#include "shelltesthelpers.h"
#include "testsupport.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

QString OrbelleIni() { return AppDataFile(QStringLiteral("Orbelle.ini")); }
QString Ini(const QString &key) {
  IniHelper::ClearCache();
  return IniHelper().ReadValue(QStringLiteral("General"), key, OrbelleIni(), QStringLiteral("<none>"));
}

class MainWindowTest : public ::testing::Test {
protected:
  void SetUp() override {
    log = std::make_shared<EventLog>();
    editors = std::make_unique<TestEditorParts>(log);
  }
  // A main window with a driver of the small template set, toolbox docked.
  std::unique_ptr<frmMain> MakeMain(bool debug = false, int addIns = 0) {
    auto main = std::make_unique<frmMain>(debug, editors.get());
    main->setDriver(std::make_shared<TestDriver>(SmallTemplates(), log, addIns));
    main->setClipboard(std::make_shared<CmdFields>());
    main->BuildAddInsMenu();
    main->LoadToolBox().Docked = QStringLiteral("LEFT");
    main->DockToolbox(16);
    return main;
  }
  QString Panel(frmMain &main, const char *key) { return main.Panel(QLatin1String(key))->text(); }

  std::shared_ptr<EventLog> log;
  std::unique_ptr<TestEditorParts> editors;
};

TEST_F(MainWindowTest, PanelsAfterLoadAndAsFilesOpenAndClose) {
  frmMain main(false, editors.get());
  EXPECT_EQ(Panel(main, "OpenFiles"), "Open files (0) ");
  EXPECT_EQ(Panel(main, "AutoCorrect"), "Auto correct: ");
  EXPECT_EQ(main.windowTitle(), "Orbelle");
  main.setClipboard(std::make_shared<CmdFields>());
  for (const char *name : {"/d/a.obs", "/d/b.obs", "/d/c.obs"}) {
    const QString path = testsupport::WriteFile(testsupport::DataDir() + QLatin1String(name), "x");
    main.OpenSequenceFile(path);
  }
  EXPECT_EQ(Panel(main, "OpenFiles"), "Open files (3) ");
  EXPECT_EQ(Panel(main, "CurrentFile"), "Current file '" + testsupport::DataDir() + "/d/c.obs' ");
  // Keys 1 to 3 in the Window menu, numbered as they came, each number an
  // access key; closing 2 counts two and numbers the rest afresh.
  for (const char *key : {"1", "2", "3"})
    ASSERT_NE(main.WindowListEntry(QLatin1String(key)), nullptr);
  const QString folder = testsupport::DataDir();
  EXPECT_EQ(main.WindowListEntry("2")->text(), "&2 " + folder + "/d/b.obs");
  EXPECT_EQ(main.WindowListEntry("3")->text(), "&3 " + folder + "/d/c.obs");
  delete main.mdiArea()->subWindowList().at(1);
  QCoreApplication::processEvents();
  EXPECT_EQ(main.WindowListEntry("2"), nullptr);
  EXPECT_EQ(main.WindowListEntry("1")->text(), "&1 " + folder + "/d/a.obs");
  EXPECT_EQ(main.WindowListEntry("3")->text(), "&2 " + folder + "/d/c.obs");
  EXPECT_EQ(Panel(main, "OpenFiles"), "Open files (2) ");
  // c, in front, stays there: a window closing behind it moves nothing.
  EXPECT_EQ(main.mdiArea()->activeSubWindow()->widget()->windowTitle(), testsupport::DataDir() + "/d/c.obs");
  main.mnuFileNew_Click();
  EXPECT_NE(main.WindowListEntry("4"), nullptr); // keys are never reused
  // Closing every window empties the current file and hides the separator.
  while (!main.mdiArea()->subWindowList().isEmpty())
    delete main.mdiArea()->subWindowList().first();
  EXPECT_EQ(Panel(main, "CurrentFile"), " ");
  EXPECT_EQ(Panel(main, "OpenFiles"), "Open files (0) ");
  EXPECT_FALSE(main.Menu("mnuWindowList_0")->isVisible());
}

// Add-in and run windows are listed in the Window menu beside the files but
// are no files: opening or closing one never changes the count.
TEST_F(MainWindowTest, OpenFilesCountsSequenceFilesOnly) {
  frmMain main(false, editors.get());
  main.setClipboard(std::make_shared<CmdFields>());
  auto *tool = new QWidget;
  tool->setWindowTitle("Volumetric Calculation");
  main.RegisterWindow(tool);
  auto *run = new QWidget;
  run->setWindowTitle("Run");
  main.RegisterWindow(run);
  const QString file = testsupport::WriteFile(testsupport::DataDir() + "/d/a.obs", "x");
  main.OpenSequenceFile(file);
  EXPECT_EQ(Panel(main, "OpenFiles"), "Open files (1) ");
  delete run;
  QCoreApplication::processEvents();
  EXPECT_EQ(Panel(main, "OpenFiles"), "Open files (1) ");
  for (QMdiSubWindow *sub : main.mdiArea()->subWindowList())
    if (sub->widget() != tool)
      delete sub;
  QCoreApplication::processEvents();
  EXPECT_EQ(Panel(main, "OpenFiles"), "Open files (0) ");
  EXPECT_NE(main.WindowListEntry(FormTag(tool)), nullptr);
}

TEST_F(MainWindowTest, AutoCorrectAndPipettorPanelsFromTheSettings) {
  testsupport::WriteFile(
      AppDataFile("Pellion.ini"),
      "[Rules]\nAutoCorrect=True\n[HeadType]\nInstalled=1\nItem1=\"8 Channel\"\n[TipType]\nInstalled=0\n");
  IniHelper::ClearCache();
  auto main = MakeMain();
  main->ShowPipettorName();
  EXPECT_EQ(main->txtPipettor()->text(), "8 Channel / No tips installed");
  EXPECT_EQ(main->txtPipettor()->toolTip(), "Currently loaded pipettor");
  // Shown again (each tool that closes asks for it) the same text still
  // shows from its beginning.
  main->ShowPipettorName();
  EXPECT_EQ(main->txtPipettor()->cursorPosition(), 0);
}

// Tools and the driver write the installed head and tips while their
// windows stay open (a module change, a connection that reads the head's
// tag): the toolbar says what the file says each time, without a window
// closing. Every write replaces the file, so the second and third are
// seen too.
TEST_F(MainWindowTest, ThePipettorBoxFollowsTheFileWhileWindowsStayOpen) {
  const QString file = AppDataFile("Pellion.ini");
  testsupport::WriteFile(file, "[HeadType]\nInstalled=15\nItem14=\"1 Channel Teach Tool\",CALIBRATE\n"
                               "Item15=\"96/384 Channel Teach Tool\",CALIBRATE\n[TipType]\nInstalled=0\n");
  IniHelper::ClearCache();
  auto main = MakeMain();
  main->ShowPipettorName();
  EXPECT_EQ(main->txtPipettor()->text(), "96/384 Channel Teach Tool / No tips installed");
  const struct {
    const char *installed, *shown;
  } writes[] = {{"0", "No pipette head installed / No tips installed"},
                {"14", "1 Channel Teach Tool / No tips installed"},
                {"15", "96/384 Channel Teach Tool / No tips installed"}};
  for (const auto &w : writes) {
    ASSERT_TRUE(IniHelper().WriteValue("HeadType", "Installed", file, w.installed));
    const QString shown = QString::fromLatin1(w.shown);
    EXPECT_TRUE(QTest::qWaitFor([&] { return main->txtPipettor()->text() == shown; }, 5000)) << w.installed;
    EXPECT_EQ(main->txtPipettor()->text(), shown) << w.installed;
  }
}

TEST_F(MainWindowTest, MenusAndButtonsFollowTheOpenWindows) {
  auto main = MakeMain();
  const QStringList document = {"mnuFileSave", "mnuFileSaveAS", "mnuFileSaveAll",     "mnuFilePrint", "mnuEditCut",
                                "mnuEditCopy", "mnuEditDelete", "mnuRunValidateFile", "mnuRunStart"};
  const QStringList clipboard = {"mnuEditPaste", "mnuEditPopupPaste", "mnuEditViewClipboard"};
  const QStringList documentButtons = {"_23", "_08", "_02", "_03", "_05", "_21", "_12", "_13"};
  auto check = [&](const QStringList &names, bool enabled, bool buttons) {
    for (const QString &name : names) {
      QAction *action = buttons ? main->ToolbarButton(name) : main->Menu(name);
      ASSERT_NE(action, nullptr) << name.toStdString();
      EXPECT_EQ(action->isEnabled(), enabled) << name.toStdString();
    }
  };
  check(document, false, false);
  check(documentButtons, false, true);
  check(clipboard, false, false);
  check({"_04", "_11"}, false, true);
  EXPECT_FALSE(main->cboAddCommand()->isEnabled());
  EXPECT_FALSE(main->Menu("mnuFilePrintSetUp")->isEnabled());
  check({"mnuFileNew", "mnuFileOpen", "mnuFileExit", "mnuToolsOptions"}, true, false);

  main->mnuFileNew_Click();
  check(document, true, false);
  check(documentButtons, true, true);
  check(clipboard, false, false);
  EXPECT_TRUE(main->cboAddCommand()->isEnabled());

  // A copy fills the clipboard window's tree: paste and view follow.
  main->mnuEditCopy_Click();
  check(clipboard, true, false);
  check({"_04", "_11"}, true, true);
  EXPECT_EQ(Panel(*main, "ClipboardActive"), "Clipboard active ");
  EXPECT_FALSE(main->Panel("ClipboardActive")->picture().isNull());
  main->mnuFilePrint_Click();
  EXPECT_TRUE(main->Menu("mnuFilePrintSetUp")->isEnabled());

  delete main->mdiArea()->activeSubWindow();
  check(document, false, false);
  check(clipboard, false, false);
  EXPECT_FALSE(main->cboAddCommand()->isEnabled());
  EXPECT_EQ(main->ToolBox()->Parent(), nullptr);
}

TEST_F(MainWindowTest, ToolbarTooltipsAndPlaceholders) {
  auto main = MakeMain();
  EXPECT_EQ(main->ToolbarButton("_09")->toolTip(), "New sequence file");
  EXPECT_EQ(main->ToolbarButton("_07")->toolTip(), "Open sequence file");
  EXPECT_EQ(main->ToolbarButton("_23")->toolTip(), "Save changes for current file");
  EXPECT_EQ(main->ToolbarButton("_22")->toolTip(), "Help");
  EXPECT_EQ(main->cboAddCommand()->toolTip(), "Add a new command");
  EXPECT_EQ(main->cboAddCommand()->count(), 1);
  EXPECT_EQ(main->cboAddCommand()->currentText(), "Add Command");
  EXPECT_EQ(main->Menu("mnuFileNew")->text(), "&New Sequence File");
  EXPECT_EQ(main->Menu("mnuFileNew")->shortcut(), QKeySequence("Ctrl+N"));
  EXPECT_EQ(main->Menu("mnuRunStart")->shortcut(), QKeySequence("Ctrl+R"));
}

TEST_F(MainWindowTest, ToolboxButtonsPopupItemsAndAddCommandBoxListEachCommandOnce) {
  auto main = MakeMain();
  frmToolBox *toolbox = main->ToolBox();
  ASSERT_NE(toolbox, nullptr);
  QToolButton *tip = toolbox->Button("TipCollect");
  ASSERT_NE(tip, nullptr);
  EXPECT_EQ(tip->toolTip(), "Tip Collect ");
  EXPECT_EQ(tip->text(), QString()); // captions off
  // Each button of the toolbox is a command's, named after it: the filler
  // after the three commands of the program keeps its place empty.
  QStringList buttons;
  for (const QToolButton *button : toolbox->widget()->findChildren<QToolButton *>()) {
    QAccessibleInterface *reader = QAccessible::queryAccessibleInterface(const_cast<QToolButton *>(button));
    buttons << reader->text(QAccessible::Name) + (button->isEnabled() ? "" : " (disabled)");
  }
  EXPECT_EQ(buttons, QStringList({"Note", "Repeat Loop", "Shell", "Tip Collect", "Aspirate"}));
  // Pop-up items in button order, item 0 hidden, item 100 hidden and disabled.
  EXPECT_FALSE(main->Menu("mnuEditpopupCommand_0")->isVisible());
  EXPECT_EQ(main->Menu("mnuEditpopupCommand_1")->text(), "Note");
  EXPECT_EQ(main->Menu("mnuEditpopupCommand_4")->text(), "Tip Collect");
  EXPECT_EQ(main->Menu("mnuEditpopupCommand_6"), nullptr);
  EXPECT_FALSE(main->Menu("mnuEditpopupCommand_100")->isVisible());
  EXPECT_FALSE(main->Menu("mnuEditpopupCommand_100")->isEnabled());

  main->mnuFileNew_Click();
  main->BuildCommandCombo(false);
  main->BuildCommandCombo(false); // dropped down twice
  EXPECT_EQ(main->cboAddCommand()->count(), 5);
  EXPECT_EQ(main->cboAddCommand()->itemText(3), "Tip Collect ");
  emit main->cboAddCommand()->activated(3);
  EXPECT_EQ(log->events.last(), "add TipCollect|Tip Collect ");
  EXPECT_EQ(main->cboAddCommand()->count(), 1);
  // Pop-up item n adds the same command as list entry n - 1.
  main->mnuEditpopupCommand_Click(2);
  EXPECT_EQ(log->events.last(), "add REPEATLOOP|Repeat Loop ");
  // A toolbox click passes the tool tip with its trailing blank.
  tip->click();
  EXPECT_EQ(log->events.last(), "add TipCollect|Tip Collect ");
}

TEST_F(MainWindowTest, ViewSettingsAreWrittenAndReadBack) {
  auto main = MakeMain();
  main->Menu("mnuViewToolboxText")->trigger();
  EXPECT_EQ(Ini("ToolboxText"), "1");
  EXPECT_EQ(main->ToolBox()->Button("TipCollect")->text(), "Tip");
  main->Menu("mnuViewLarge")->trigger();
  EXPECT_EQ(Ini("ToolboxSize"), "32");
  EXPECT_TRUE(main->Menu("mnuViewLarge")->isChecked());
  EXPECT_FALSE(main->Menu("mnuViewSmall")->isChecked());
  EXPECT_EQ(main->ToolBox()->IconSize(), 32);
  main->Menu("mnuViewSmall")->trigger();
  EXPECT_EQ(Ini("ToolboxSize"), "16");
  main->Menu("mnuViewToolboxText")->trigger();
  EXPECT_EQ(Ini("ToolboxText"), "0");
  // Moving the toolbox writes its side; floating writes its position in twips.
  main->show();
  main->addDockWidget(Qt::RightDockWidgetArea, main->ToolBox());
  EXPECT_EQ(Ini("ToolboxDocking"), "RIGHT");
  main->ToolBox()->setFloating(true);
  EXPECT_EQ(Ini("ToolboxDocking"), "");
  main->ToolBox()->move(40, 60);
  // Written once the move has settled (a short timer), however busy the machine.
  EXPECT_TRUE(QTest::qWaitFor([&] { return Ini("ToolboxLeft") == "600" && Ini("ToolboxTop") == "900"; }, 10000));
  EXPECT_EQ(Ini("ToolboxLeft"), "600");
  EXPECT_EQ(Ini("ToolboxTop"), "900");
  // Toolbar and status bar are shown and hidden, not stored.
  main->Menu("mnuViewToolbar")->trigger();
  EXPECT_FALSE(main->tbrToolbar()->isVisible());
  EXPECT_EQ(Ini("Toolbar"), "<none>");
}

TEST_F(MainWindowTest, RecentFilesMenuFromTheSettings) {
  testsupport::WriteFile(OrbelleIni(), "[General]\nMRU_1=/d/A.obs\nMRU_2=\nMRU_3=/d/a.OBS\nMRU_4=/d/R&D.obs\n");
  IniHelper::ClearCache();
  frmMain main(false, editors.get());
  EXPECT_EQ(main.RecentFiles(), (QStringList{"/d/A.obs", "/d/R&D.obs"}));
  EXPECT_TRUE(main.Menu("mnuFileMRU_0")->isVisible());
  // Numbered for their access keys; an "&" of a path is no key.
  EXPECT_EQ(main.Menu("mnuFileMRU_2")->text(), "&2 /d/R&&D.obs");
  main.BuildMRU("/d", "D.obs");
  EXPECT_EQ(main.RecentFiles(), (QStringList{"/d/D.obs", "/d/A.obs", "/d/R&D.obs"}));
  EXPECT_EQ(main.Menu("mnuFileMRU_1")->text(), "&1 /d/D.obs");
  EXPECT_EQ(main.Menu("mnuFileMRU_3")->text(), "&3 /d/R&&D.obs");
  EXPECT_EQ(Ini("MRU_1"), "/d/D.obs");
  EXPECT_EQ(Ini("MRU_3"), "/d/R&D.obs");
  EXPECT_EQ(Ini("MRU_4"), "/d/R&D.obs"); // keys after the list are kept
  // A recent file that is gone opens nothing and stays listed.
  main.mnuFileMRU_Click(1);
  EXPECT_EQ(main.formList().Count(), 0);
  EXPECT_EQ(main.RecentFiles().size(), 3);
}

TEST_F(MainWindowTest, SaveAllSavesOnlyChangedEditorsWhoseLockIsPassed) {
  auto main = MakeMain();
  for (int i = 0; i < 3; ++i)
    main->mnuFileNew_Click();
  ASSERT_EQ(editors->editors.size(), 3u);
  editors->editors[0]->setWindowTitle("unchanged");
  editors->editors[1]->setWindowTitle("locked");
  editors->editors[1]->changed = true;
  editors->editors[1]->validated = false;
  editors->editors[2]->setWindowTitle("changed");
  editors->editors[2]->changed = true;
  log->events.clear();
  main->mnuFileSaveAll_Click();
  EXPECT_EQ(log->events, QStringList{"save changed 0"});
}

TEST_F(MainWindowTest, ExitClosesUnchangedEditorsAndReleasesTemplatesBeforeTheDriver) {
  auto main = MakeMain();
  main->show();
  main->mnuFileNew_Click();
  main->mnuFileNew_Click();
  std::weak_ptr<ICmds> driver = main->oCmds();
  main->mnuFileExit_Click();
  EXPECT_FALSE(main->isVisible());
  EXPECT_TRUE(driver.expired());
  EXPECT_EQ(main->ToolBox(), nullptr);
  const QStringList expected = {"driver created", "open <New>|",  "open <New>|",
                                "closed <New>",   "closed <New>", "driver released with 0 templates"};
  EXPECT_EQ(log->events, expected);
  // Nothing about the toolbox is written on the way out.
  EXPECT_EQ(Ini("ToolboxDocking"), "<none>");
}

TEST_F(MainWindowTest, UnsavedWorkKeptOpenRefusesTheClose) {
  auto main = MakeMain();
  main->show();
  main->mnuFileNew_Click();
  editors->editors[0]->changed = true;
  testsupport::Dialogs().QueueMsgBoxResult(msgbox::Cancel);
  main->mnuFileExit_Click();
  EXPECT_TRUE(main->isVisible());
  EXPECT_NE(main->oCmds(), nullptr);
  // Discarding at the prompt lets the program close.
  testsupport::Dialogs().QueueMsgBoxResult(msgbox::No);
  main->close();
  EXPECT_FALSE(main->isVisible());
  EXPECT_EQ(main->oCmds(), nullptr);
}

TEST_F(MainWindowTest, CloseBoxIsRefusedWhileTheEditorRuns) {
  auto main = MakeMain();
  main->show();
  main->mnuFileNew_Click();
  editors->editors[0]->executing = true;
  main->close();
  EXPECT_TRUE(main->isVisible());
  editors->editors[0]->executing = false;
  main->close();
  EXPECT_FALSE(main->isVisible());
}

TEST_F(MainWindowTest, AddInsMenuHoldsTenEntries) {
  auto main = MakeMain(false, 11);
  EXPECT_TRUE(main->Menu("mnuAddIn")->isVisible());
  // Each with an access key of its own.
  EXPECT_EQ(main->Menu("mnuAddInOption_1")->text(), "&Tool 1");
  EXPECT_EQ(main->Menu("mnuAddInOption_2")->text(), "Tool &2");
  EXPECT_EQ(main->Menu("mnuAddInOption_10")->text(), "Tool &10");
  EXPECT_TRUE(main->Menu("mnuAddInOption_10")->isVisible());
  EXPECT_EQ(main->Menu("mnuAddInOption_11"), nullptr);
  auto none = MakeMain(false, 0);
  EXPECT_FALSE(none->Menu("mnuAddIn")->isVisible());
}

TEST_F(MainWindowTest, ClipboardWindowHidesOnCloseAndIsListedOnce) {
  auto main = MakeMain();
  main->show();
  main->mnuFileNew_Click();
  main->mnuEditCopy_Click();
  main->mnuEditViewClipboard_Click();
  EXPECT_TRUE(main->IsWindowListed("CLIPBOARD"));
  QMdiSubWindow *sub = nullptr;
  for (QMdiSubWindow *w : main->mdiArea()->subWindowList())
    if (w->widget() == &main->ClipBoard())
      sub = w;
  ASSERT_NE(sub, nullptr);
  sub->close();
  EXPECT_FALSE(sub->isVisible());
  EXPECT_EQ(main->ClipBoard().tvwList->topLevelItemCount(), 1);
  main->mnuEditViewClipboard_Click();
  EXPECT_TRUE(sub->isVisible());
  int listed = 0;
  for (QAction *a : main->findChildren<QAction *>())
    listed += a->objectName().startsWith("mnuWindowList_") && a->data().toString() == "Clipboard";
  EXPECT_EQ(listed, 1);
}

// The window that closes gives the front back to the one the user had in
// front before it: neither the oldest window nor the newest.
TEST_F(MainWindowTest, ClosingAWindowBringsBackTheOneInFrontBeforeIt) {
  frmMain main(false, editors.get());
  main.setClipboard(std::make_shared<CmdFields>());
  main.show();
  for (const char *name : {"/d/a.obs", "/d/b.obs", "/d/c.obs", "/d/d.obs"})
    main.OpenSequenceFile(testsupport::WriteFile(testsupport::DataDir() + QLatin1String(name), "x"));
  const auto front = [&main] {
    QCoreApplication::processEvents();
    const QMdiSubWindow *sub = main.mdiArea()->activeSubWindow();
    return sub ? QFileInfo(sub->widget()->windowTitle()).fileName() : QString();
  };
  // The user goes to c, then to a tool window; then to a.
  main.mnuWindowList_Click(QStringLiteral("3"));
  auto *tool = new QWidget;
  tool->setWindowTitle(QStringLiteral("tool.obs"));
  const QString toolKey = main.RegisterWindow(tool);
  main.mnuWindowList_Click(toolKey);
  main.mnuWindowList_Click(QStringLiteral("1"));
  EXPECT_EQ(front(), "a.obs");
  // a closes: the tool comes back; the tool closes: c, not the oldest b
  // nor the newest d.
  delete main.mdiArea()->activeSubWindow();
  EXPECT_EQ(front(), "tool.obs");
  EXPECT_EQ(main.ActiveEditor()->EditorWidget()->windowTitle(), testsupport::DataDir() + "/d/c.obs")
      << "the current file is the editor last in front";
  delete main.mdiArea()->activeSubWindow();
  EXPECT_EQ(front(), "c.obs");
  // A window registered but not shown (a run window being readied) never
  // comes to the front by a close.
  main.RegisterWindow(new QWidget);
  main.mnuWindowList_Click(QStringLiteral("4"));
  EXPECT_EQ(front(), "d.obs");
  delete main.mdiArea()->activeSubWindow();
  EXPECT_EQ(front(), "c.obs");
}

// A file that is open already comes to the front in its editor, however it
// is opened again; another name gives no editor.
TEST_F(MainWindowTest, ShowOpenFileBringsTheEditorOfAnOpenFileToTheFront) {
  frmMain main(false, editors.get());
  main.setClipboard(std::make_shared<CmdFields>());
  const QString a = testsupport::WriteFile(testsupport::DataDir() + "/d/a.obs", "x");
  const QString b = testsupport::WriteFile(testsupport::DataDir() + "/d/b.obs", "x");
  main.OpenSequenceFile(a);
  main.OpenSequenceFile(b);
  // The same file by another spelling of its path.
  EXPECT_TRUE(main.ShowOpenFile(testsupport::DataDir() + "/d/../d/a.obs"));
  EXPECT_EQ(main.mdiArea()->activeSubWindow()->widget()->windowTitle(), a);
  EXPECT_EQ(main.mdiArea()->subWindowList().size(), 2);
  EXPECT_FALSE(main.ShowOpenFile(testsupport::WriteFile(testsupport::DataDir() + "/d/c.obs", "x")));
  EXPECT_FALSE(main.ShowOpenFile(testsupport::DataDir() + "/d/gone.obs"));
  main.mnuFileNew_Click(); // "<New>" names no file
  EXPECT_FALSE(main.ShowOpenFile(testsupport::DataDir() + "/<New>"));
  // Opening it again (File > Open, the recent files, a hand-over all come
  // here) brings its editor forward and opens no second one.
  main.OpenSequenceFile(testsupport::DataDir() + "/d/../d/b.obs");
  EXPECT_EQ(main.mdiArea()->activeSubWindow()->widget()->windowTitle(), b);
  EXPECT_EQ(main.mdiArea()->subWindowList().size(), 3);
}

TEST_F(MainWindowTest, ActiveFormChangeFocusesOnlyEditors) {
  auto main = MakeMain();
  main->show();
  main->mnuFileNew_Click();
  QWidget *first = main->mdiArea()->activeSubWindow()->widget();
  main->mnuFileNew_Click();
  main->mnuEditCopy_Click();
  main->mnuEditViewClipboard_Click();
  const QString clipboardKey = FormTag(&main->ClipBoard());
  ASSERT_FALSE(clipboardKey.isEmpty());
  main->ActiveFormChange(FormTag(first));
  EXPECT_EQ(main->mdiArea()->activeSubWindow()->widget(), first);
  EXPECT_EQ(main->ActiveEditor()->EditorWidget(), first);
  main->ActiveFormChange(clipboardKey); // not an editor: nothing happens
  EXPECT_EQ(main->mdiArea()->activeSubWindow()->widget(), first);
  main->ActiveFormChange("99"); // not registered
  EXPECT_EQ(main->mdiArea()->activeSubWindow()->widget(), first);
}

TEST_F(MainWindowTest, DebugModeCaption) {
  frmMain main(true, editors.get());
  EXPECT_EQ(main.windowTitle(), "Orbelle (DEBUG MODE)");
}

TEST_F(MainWindowTest, LanguageTwoKeepsDesignedCaptionsAndEmptiesTexts) {
  testsupport::WriteFile(OrbelleIni(), "[General]\nLanguage=2\n");
  IniHelper::ClearCache();
  frmMain main(false, editors.get());
  EXPECT_EQ(main.Menu("mnuFile")->text(), "&File");
  EXPECT_EQ(main.Menu("mnuFileExit")->text(), "E&xit");
  EXPECT_EQ(main.ToolbarButton("_09")->toolTip(), QString());
  EXPECT_EQ(main.cboAddCommand()->currentText(), QString());
  EXPECT_EQ(Panel(main, "OpenFiles"), " (0) ");
  EXPECT_EQ(Panel(main, "AutoCorrect"), " ");
}

TEST_F(MainWindowTest, WindowMenuTilesAndRestores) {
  auto main = MakeMain();
  main->show();
  main->mnuFileNew_Click();
  main->mnuFileNew_Click();
  main->mnuWindowTileVertical_Click();
  const auto windows = main->mdiArea()->subWindowList();
  ASSERT_EQ(windows.size(), 2);
  EXPECT_EQ(windows[0]->geometry().top(), windows[1]->geometry().top());
  EXPECT_EQ(windows[0]->geometry().right() + 1, windows[1]->geometry().left());
  main->mnuWindowTileHorizontal_Click();
  EXPECT_EQ(windows[0]->geometry().left(), windows[1]->geometry().left());
  windows[0]->showMinimized();
  main->mnuWindowList_Click(FormTag(windows[0]->widget()));
  EXPECT_FALSE(windows[0]->isMinimized());
  EXPECT_EQ(main->mdiArea()->activeSubWindow(), windows[0]);
}

TEST_F(MainWindowTest, CascadeAfterTileShowsEveryTitleBar) {
  auto main = MakeMain();
  main->resize(1024, 720);
  main->show();
  for (int n = 0; n < 3; ++n)
    main->mnuFileNew_Click();
  main->mnuWindowTileVertical_Click();
  main->mnuWindowCascade_Click();
  const QRect area = main->mdiArea()->viewport()->rect();
  const auto back = main->mdiArea()->subWindowList(QMdiArea::StackingOrder);
  ASSERT_EQ(back.size(), 3);
  const int step = back[0]->contentsMargins().top();
  ASSERT_GT(step, 0);
  EXPECT_EQ(back[0]->pos(), QPoint(0, 0)) << "the first at the top left";
  for (int i = 0; i < back.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(back[i]->pos(), QPoint(i * step, i * step)) << "one title bar on from the window behind";
    const QRect titleBar(back[i]->pos(), QSize(back[i]->width(), step));
    EXPECT_TRUE(area.contains(titleBar));
    for (int above = i + 1; above < back.size(); ++above)
      EXPECT_FALSE(back[above]->geometry().intersects(titleBar)) << "covered by window " << above;
  }
}

// The user dragged a window past the right edge and scrolled across to it:
// Cascade and Tile reckon from the area's own top left all the same, and
// leave the area unscrolled.
TEST_F(MainWindowTest, ArrangingAScrolledAreaStartsFromItsTopLeft) {
  auto main = MakeMain();
  main->resize(1024, 720);
  main->show();
  for (int n = 0; n < 3; ++n)
    main->mnuFileNew_Click();
  QMdiArea &area = *main->mdiArea();
  const auto windows = area.subWindowList();
  ASSERT_EQ(windows.size(), 3);
  using Arrangement = void (frmMain::*)();
  for (const Arrangement arrange : {&frmMain::mnuWindowCascade_Click, &frmMain::mnuWindowTileVertical_Click,
                                    &frmMain::mnuWindowTileHorizontal_Click}) {
    windows[1]->move(area.viewport()->width() - 100, 40);
    QApplication::processEvents();
    area.horizontalScrollBar()->setValue(area.horizontalScrollBar()->maximum());
    QApplication::processEvents();
    ASSERT_GT(area.horizontalScrollBar()->value(), 0) << "the area did not scroll";
    (main.get()->*arrange)();
    QApplication::processEvents();
    EXPECT_EQ(area.horizontalScrollBar()->value(), 0);
    EXPECT_EQ(area.verticalScrollBar()->value(), 0);
    QRect all;
    for (const QMdiSubWindow *sub : windows) {
      EXPECT_TRUE(area.viewport()->rect().contains(sub->geometry())) << sub->x() << "," << sub->y();
      all |= sub->geometry();
    }
    EXPECT_EQ(all.topLeft(), QPoint(0, 0)) << "the windows do not start at the area's top left";
  }
}

} // namespace
