// The help window on a small help file compiled from the test's own pages
// (contents, topics by context, back and forward, index, search, a missing
// file), and F1 on every command page and add-in tool of the build opening
// the topic of its own help context.

#include "cmdfields.h"
#include "driverdoubles.h"
#include "helpcontexts.h"
#include "helpviewer.h"
#include "helpwindow.h"
#include "hosts/frmaddin.h"
#include "hosts/hostshell.h"
#include "iaddin.h"
#include "icmd.h"
#include "icmdform.h"
#include "shell/frmmain.h"
#include "shell/frmtoolbox.h"
#include "shell/helpcontexts.h"
#include "shelltesthelpers.h"
#include "testsupport.h"

#include "accessiblesweep.h"

#include <QAccessible>
#include <QAction>
#include <QHelpContentModel>
#include <QHelpContentWidget>
#include <QHelpEngine>
#include <QHelpIndexModel>
#include <QHelpLink>
#include <QHelpSearchEngine>
#include <QHelpSearchResult>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

QString Page(const QUrl &url) { return url.path().section(QStringLiteral("/doc/"), 1); }

class HelpWindowTest : public ::testing::Test {
protected:
  void TearDown() override { HelpViewer::CloseHelpWindow(); }
  HelpViewer Sample() {
    HelpViewer viewer;
    viewer.HelpFile = QStringLiteral(ORBELLE_SAMPLE_HELP_FILE);
    return viewer;
  }
  // The sample help opened at its contents, once they are built, every
  // entry expanded; null when they never were.
  QHelpContentWidget *OpenContents(HelpViewer &viewer) {
    viewer.ShowContextHelp(HelpViewer::Contents);
    QHelpContentModel *model = HelpWindow::Current()->Engine()->contentModel();
    if (model->isCreatingContents() || model->rowCount() == 0) {
      QSignalSpy created(model, &QHelpContentModel::contentsCreated);
      if (!created.wait(30000))
        return nullptr;
    }
    QHelpContentWidget *contents = HelpWindow::Current()->Engine()->contentWidget();
    contents->expandAll();
    return contents;
  }
};

TEST_F(HelpWindowTest, OpensAtTheTopicOfAContextAndAtTheContents) {
  HelpViewer viewer = Sample();
  const struct {
    int context;
    bool shown;
    const char *page;
  } cases[] = {{9003, true, "commands/pour.html"},
               {9004, true, "commands/stir.html"},
               {HelpViewer::Contents, true, "index.html"},
               {4242, false, "index.html"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.context);
    EXPECT_EQ(viewer.ShowContextHelp(c.context), c.shown);
    ASSERT_TRUE(HelpWindow::Current());
    EXPECT_TRUE(HelpWindow::Current()->isVisible());
    EXPECT_EQ(Page(HelpWindow::Current()->CurrentUrl()), c.page);
    EXPECT_EQ(viewer.LastMessage(), c.shown ? QString() : QStringLiteral("No help topic 4242 in sample.qch"));
  }
  // The page is read from the help file, with its title.
  auto *browser = HelpWindow::Current()->findChild<QTextBrowser *>("txtTopic");
  ASSERT_TRUE(browser);
  EXPECT_TRUE(browser->toPlainText().contains("Sample Help"));
  // The collection that the engine writes lives in the data folder.
  EXPECT_TRUE(QFileInfo::exists(testsupport::DataDir() + "/help/orbelle.qhc"));
}

TEST_F(HelpWindowTest, BackAndForwardFollowWhatWasShown) {
  HelpViewer viewer = Sample();
  viewer.ShowContextHelp(9003);
  viewer.ShowContextHelp(9004);
  HelpWindow *window = HelpWindow::Current();
  auto *back = window->findChild<QAction *>("actBack");
  auto *forward = window->findChild<QAction *>("actForward");
  ASSERT_TRUE(back && forward);
  EXPECT_TRUE(back->isEnabled());
  EXPECT_FALSE(forward->isEnabled());
  back->trigger();
  EXPECT_EQ(Page(window->CurrentUrl()), "commands/pour.html");
  EXPECT_TRUE(forward->isEnabled());
  forward->trigger();
  EXPECT_EQ(Page(window->CurrentUrl()), "commands/stir.html");
  // A link of the page is followed inside the help.
  auto *browser = window->findChild<QTextBrowser *>("txtTopic");
  emit browser->anchorClicked(QUrl("pour.html"));
  EXPECT_EQ(Page(window->CurrentUrl()), "commands/pour.html");
  window->findChild<QAction *>("actContents")->trigger();
  EXPECT_EQ(Page(window->CurrentUrl()), "index.html");
}

// What a screen reader finds in the help window: the contents tree and the
// page are named (the page after the topic it shows), every control has a
// name and role of its own, and the page is a document whose text is read
// from it, not a label.
TEST_F(HelpWindowTest, TheContentsAndThePageAreNamedAndThePageReadsAsADocument) {
  HelpViewer viewer = Sample();
  ASSERT_TRUE(OpenContents(viewer));
  viewer.ShowContextHelp(9003);
  HelpWindow *window = HelpWindow::Current();
  auto *browser = window->findChild<QTextBrowser *>("txtTopic");
  ASSERT_TRUE(browser);
  EXPECT_EQ(testsupport::AccessibleNameOf(window->findChild<QWidget *>("tvwContents")), "Contents");
  EXPECT_EQ(testsupport::AccessibleNameOf(browser), browser->documentTitle());
  EXPECT_FALSE(browser->documentTitle().isEmpty());
  QAccessibleInterface *page = QAccessible::queryAccessibleInterface(browser);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->role(), QAccessible::Document);
  QAccessibleTextInterface *text = page->textInterface();
  ASSERT_TRUE(text);
  const QString shown = browser->toPlainText();
  EXPECT_EQ(text->characterCount(), shown.size());
  EXPECT_EQ(text->text(0, text->characterCount()), shown);
  text->setSelection(0, 2, 6);
  EXPECT_EQ(browser->textCursor().selectedText(), shown.mid(2, 4));
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  browser->setFocus();
  testsupport::AccessibleSweep sweep;
  sweep.Window(QStringLiteral("help"), window);
  EXPECT_TRUE(sweep.wrong.isEmpty()) << qPrintable(sweep.wrong.join(u'\n'));
}

// The window opens on its contents, where a user starts, whatever had the
// keyboard in it when it last closed; and what a screen reader is told has
// the keyboard then is that tree alone, not the page tabs' holder beside it.
TEST_F(HelpWindowTest, OpensWithTheKeyboardOnItsContents) {
  HelpViewer viewer = Sample();
  // The control that had the keyboard when the window last closed: none
  // (never opened), the index's keyword box, the page.
  const char *left = "nothing";
  for (const char *next : {"txtIndex", "txtTopic", ""}) {
    SCOPED_TRACE(std::string("closed on ") + left);
    viewer.ShowContextHelp(9003);
    HelpWindow *window = HelpWindow::Current();
    ASSERT_TRUE(window && QTest::qWaitForWindowActive(window));
    EXPECT_EQ(QApplication::focusWidget(), window->findChild<QWidget *>("tvwContents"));
    testsupport::AccessibleSweep sweep;
    sweep.Window(QStringLiteral("help"), window);
    // Tab on to the page tabs: they are told as focused, not their holder.
    window->findChild<QTabWidget *>("tabHelp")->tabBar()->setFocus(Qt::TabFocusReason);
    sweep.Window(QStringLiteral("help, on its page tabs"), window);
    EXPECT_TRUE(sweep.wrong.isEmpty()) << qPrintable(sweep.wrong.join(u'\n'));
    if (*next) {
      auto *control = window->findChild<QWidget *>(QLatin1String(next));
      if (!control->isVisible()) // the index's box is on its tab
        window->findChild<QTabWidget *>("tabHelp")->setCurrentIndex(1);
      control->setFocus();
      ASSERT_TRUE(control->hasFocus());
    }
    window->close();
    // Closed, nothing of it is told as focused any more.
    EXPECT_EQ(testsupport::FocusedReads(window), QStringList());
    left = next;
  }
}

// Escape and Ctrl+W close the help window wherever the keyboard is in it:
// the page, the contents, the index's keyword box.
TEST_F(HelpWindowTest, EscapeAndCtrlWCloseTheWindowFromWhereverTheFocusIs) {
  HelpViewer viewer = Sample();
  const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = {{Qt::Key_Escape, Qt::NoModifier},
                                                            {Qt::Key_W, Qt::ControlModifier}};
  for (const char *where : {"txtTopic", "tvwContents", "txtIndex"})
    for (const auto &[key, modifiers] : keys) {
      SCOPED_TRACE(std::string(where) + (key == Qt::Key_Escape ? " Escape" : " Ctrl+W"));
      viewer.ShowContextHelp(9003);
      HelpWindow *window = HelpWindow::Current();
      ASSERT_TRUE(window && window->isVisible());
      ASSERT_TRUE(QTest::qWaitForWindowActive(window));
      auto *control = window->findChild<QWidget *>(QLatin1String(where));
      ASSERT_TRUE(control);
      if (!control->isVisible()) // the index's box is on its tab
        window->findChild<QTabWidget *>("tabHelp")->setCurrentIndex(1);
      control->setFocus();
      ASSERT_TRUE(control->hasFocus());
      QTest::keyClick(control, key, modifiers);
      EXPECT_FALSE(window->isVisible()) << "the help window stayed open";
    }
}

// One click on a topic of the contents shows it; so does a click on the
// next one, and one on the page shown already keeps it.
TEST_F(HelpWindowTest, OneClickOnAContentsTopicShowsIt) {
  HelpViewer viewer = Sample();
  QHelpContentWidget *contents = OpenContents(viewer);
  ASSERT_TRUE(contents);
  HelpWindow *window = HelpWindow::Current();
  QHelpContentModel *model = window->Engine()->contentModel();
  const auto topic = [&](const QString &page) {
    QModelIndexList open{QModelIndex()};
    while (!open.isEmpty()) {
      const QModelIndex parent = open.takeFirst();
      for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        if (Page(model->contentItemAt(index)->url()) == page)
          return index;
        open << index;
      }
    }
    return QModelIndex();
  };
  for (const char *page : {"commands/stir.html", "commands/pour.html", "commands/pour.html", "index.html"}) {
    SCOPED_TRACE(page);
    const QModelIndex index = topic(QLatin1String(page));
    ASSERT_TRUE(index.isValid());
    contents->scrollTo(index);
    QTest::mouseClick(contents->viewport(), Qt::LeftButton, {}, contents->visualRect(index).center());
    EXPECT_EQ(Page(window->CurrentUrl()), page);
  }
}

// A section of the contents ("Commands") shares the front page with the
// contents' top: one click on it shows its own part of that page, scrolled
// into view, and the section stays the entry marked; a click on the top of
// the contents shows the page from its beginning again.
TEST_F(HelpWindowTest, OneClickOnAContentsSectionShowsItsPartOfTheFrontPage) {
  HelpViewer viewer = Sample();
  QHelpContentWidget *contents = OpenContents(viewer);
  ASSERT_TRUE(contents);
  HelpWindow *window = HelpWindow::Current();
  QHelpContentModel *model = window->Engine()->contentModel();
  auto *browser = window->findChild<QTextBrowser *>("txtTopic");
  ASSERT_TRUE(browser);
  const QModelIndex top = model->index(0, 0);
  ASSERT_EQ(model->rowCount(top), 1);
  const QModelIndex section = model->index(0, 0, top);
  ASSERT_EQ(model->contentItemAt(section)->title(), "Commands");
  const auto click = [&](const QModelIndex &index) {
    contents->scrollTo(index);
    QTest::mouseClick(contents->viewport(), Qt::LeftButton, {}, contents->visualRect(index).center());
  };

  click(section);
  EXPECT_EQ(Page(window->CurrentUrl()), "index.html");
  EXPECT_EQ(window->CurrentUrl().fragment(), "commands");
  EXPECT_GT(browser->verticalScrollBar()->value(), 0) << "the list of commands is further down the page";
  EXPECT_EQ(contents->currentIndex(), section);
  // Scrolled away and clicked again: back at the section.
  browser->verticalScrollBar()->setValue(0);
  click(section);
  EXPECT_GT(browser->verticalScrollBar()->value(), 0);

  click(top);
  EXPECT_EQ(window->CurrentUrl().fragment(), "");
  EXPECT_EQ(browser->verticalScrollBar()->value(), 0);
  EXPECT_EQ(contents->currentIndex(), top);
}

TEST_F(HelpWindowTest, TheIndexFindsAPageByKeyword) {
  HelpViewer viewer = Sample();
  viewer.ShowContextHelp(HelpViewer::Contents);
  HelpWindow *window = HelpWindow::Current();
  auto *filter = window->findChild<QLineEdit *>("txtIndex");
  ASSERT_TRUE(filter);
  QHelpIndexModel *index = window->Engine()->indexModel();
  if (index->isCreatingIndex() || index->rowCount() == 0) {
    QSignalSpy created(index, &QHelpIndexModel::indexCreated);
    ASSERT_TRUE(created.wait(30000));
  }
  QTest::keyClicks(filter, "volume");
  QTest::keyClick(filter, Qt::Key_Return);
  EXPECT_EQ(Page(window->CurrentUrl()), "commands/pour.html");
}

TEST_F(HelpWindowTest, TheSearchOpensAndFindsTheWordsOfThePages) {
  HelpViewer viewer = Sample();
  EXPECT_TRUE(viewer.ShowHelpPage(HelpViewer::Search));
  HelpWindow *window = HelpWindow::Current();
  EXPECT_EQ(window->findChild<QTabWidget *>("tabHelp")->currentIndex(), 2);
  QHelpSearchEngine *search = window->Engine()->searchEngine();
  QSignalSpy indexed(search, &QHelpSearchEngine::indexingFinished);
  if (indexed.isEmpty())
    ASSERT_TRUE(indexed.wait(30000));
  QSignalSpy searched(search, &QHelpSearchEngine::searchingFinished);
  search->search("Stir");
  ASSERT_TRUE(searched.wait(30000));
  QStringList pages;
  for (const QHelpSearchResult &result : search->searchResults(0, search->searchResultCount()))
    pages << Page(result.url());
  EXPECT_TRUE(pages.contains("commands/stir.html")) << pages.join(' ').toStdString();
}

TEST_F(HelpWindowTest, AMissingHelpFileIsToldAndOpensNothing) {
  HelpViewer viewer;
  viewer.HelpFile = testsupport::DataDir() + "/gone.qch";
  EXPECT_FALSE(viewer.ShowContextHelp(9003));
  EXPECT_EQ(viewer.LastMessage(), "Help file gone.qch not found");
  EXPECT_FALSE(viewer.ShowHelpPage(HelpViewer::Search));
  EXPECT_EQ(HelpWindow::Current(), nullptr);
}

// ---- F1 on the build's own forms and the program's help file ----------------

// What the help window shows for a context: its topic when the help file
// has one, else the contents with the message naming the context.
struct Shown {
  QString page;
  QString message;
};
QString ExpectedFor(int context, const QString &module = QString()) {
  HelpWindow *window = HelpWindow::Current();
  const QUrl topic = window ? window->TopicUrl(context, module) : QUrl();
  return topic.isEmpty() ? QStringLiteral("No help topic %1 in orbelle.qch").arg(context) : Page(topic);
}

// The host shell of the program: the add-in window's help goes to the help viewer.
class ViewerShell final : public HostShell {
public:
  void ShowHelpTopic(int contextId) override { ShowAddInHelpTopic(contextId, QString()); }
  void ShowAddInHelpTopic(int contextId, const QString &module) override {
    requested = contextId;
    requestedModule = module;
    HelpViewer viewer;
    message = viewer.ShowModuleHelp(contextId, module) ? QString() : viewer.LastMessage();
  }
  int requested = 0;
  QString requestedModule;
  QString message;
};

TEST(HelpKey, F1InEachAddInToolOpensItsOwnTopic) {
  helptest::UseShippedSettings();
  const auto driver = std::make_shared<RecordingDriver>();
  int tools = 0;
  QStringList wrong;
  for (const QString &name : helptest::PluginModules()) {
    const helptest::LoadedModule module = helptest::LoadModule(name);
    auto *addIn = dynamic_cast<IAddIn *>(module.component.get());
    if (!addIn)
      continue;
    ++tools;
    SCOPED_TRACE(name.toStdString());
    const auto form = addIn->Form();
    ASSERT_TRUE(form);
    ViewerShell shell;
    auto *window = new FrmAddIn(&shell, driver);
    window->setHelpModule(module.component->PluginModule());
    window->setAddInForm(form);
    window->show();
    QWidget *target = window->focusWidget() ? window->focusWidget() : window;
    QTest::keyClick(target, Qt::Key_F1);
    EXPECT_EQ(shell.requested, form->HelpContextID());
    EXPECT_EQ(shell.requestedModule, name);
    const QString got = shell.message.isEmpty() ? Page(HelpWindow::Current()->CurrentUrl()) : shell.message;
    if (got != ExpectedFor(form->HelpContextID(), name) || shell.requested != form->HelpContextID())
      wrong << QStringLiteral("%1: %2").arg(name, got);
    // Tools share context numbers with commands: each tool has a page of its own.
    if (HelpWindow::Current() &&
        HelpWindow::Current()->Engine()->documentsForIdentifier(QStringLiteral("module:") + name.toLower()).isEmpty())
      wrong << QStringLiteral("%1: no page of its own").arg(name);
    window->setDisableClose(false);
    delete window;
  }
  EXPECT_GE(tools, 10);
  EXPECT_TRUE(wrong.isEmpty()) << wrong.join('\n').toStdString();
  HelpViewer::CloseHelpWindow();
}

// An editor window that shows one command page, as the sequence editor does.
class PageEditor final : public QWidget, public IEditorWindow {
public:
  QWidget *EditorWidget() override { return this; }
  bool GetSequenceFile(const QString &, const QString &) override { return true; }
  bool Changed() const override { return false; }
  void SaveFile(bool) override {}
  qint32 HelpContextID() const override { return form ? form->HelpContextID() : 0; }
  QString HelpModule() const override { return form ? module : QString(); }
  std::shared_ptr<ICmdForm> form;
  QString module;
};

class PageParts final : public IShellParts {
public:
  IEditorWindow *NewEditorWindow() override { return editor = new PageEditor; }
  PageEditor *editor = nullptr;
};

TEST(HelpKey, F1OnEachCommandPageOpensItsOwnTopic) {
  helptest::UseShippedSettings();
  const auto log = std::make_shared<EventLog>();
  PageParts parts;
  frmMain main(false, &parts);
  main.setDriver(std::make_shared<TestDriver>(SmallTemplates(), log));
  main.setClipboard(std::make_shared<CmdFields>());
  main.LoadToolBox().Docked = QStringLiteral("LEFT");
  main.DockToolbox(16);
  main.show();

  // Without a command shown, the main window's topic.
  QTest::keyClick(&main, Qt::Key_F1);
  const auto shownFor = [&](int context) {
    const QString message = main.statusBar()->currentMessage();
    return message.startsWith("No help topic") || !HelpWindow::Current() ? message
                                                                         : Page(HelpWindow::Current()->CurrentUrl());
  };
  EXPECT_EQ(shownFor(helpcontext::MainWindow), ExpectedFor(helpcontext::MainWindow));

  main.mnuFileNew_Click();
  ASSERT_TRUE(parts.editor);
  ASSERT_EQ(main.ActiveEditor(), parts.editor);
  const auto driver = std::make_shared<RecordingDriver>();
  int pages = 0;
  QStringList wrong;
  for (const QString &name : helptest::PluginModules()) {
    const helptest::LoadedModule module = helptest::LoadModule(name);
    auto *cmd = dynamic_cast<ICmd *>(module.component.get());
    if (!cmd)
      continue;
    cmd->setObjectParent(driver);
    const auto form = cmd->Form();
    if (!form || !form->Frame())
      continue;
    ++pages;
    QWidget *frame = form->Frame();
    QWidget *home = frame->parentWidget();
    parts.editor->form = form;
    parts.editor->module = name;
    frame->setParent(parts.editor);
    frame->show();
    main.statusBar()->clearMessage();
    // From the deepest control of the page, as a user in one of its fields.
    QList<QWidget *> inside = frame->findChildren<QWidget *>();
    QWidget *target = inside.isEmpty() ? frame : inside.last();
    QTest::keyClick(target, Qt::Key_F1);
    const int context = form->HelpContextID();
    const QString got = shownFor(context);
    // A command without a context has a page of its own, found by its module.
    if (got != (context == 0 ? ExpectedFor(helpcontext::MainWindow, name) : ExpectedFor(context)))
      wrong << QStringLiteral("%1 (%2): %3").arg(name).arg(context).arg(got);
    if (context == 0 && HelpWindow::Current() &&
        HelpWindow::Current()->Engine()->documentsForIdentifier(QStringLiteral("module:") + name.toLower()).isEmpty())
      wrong << QStringLiteral("%1: no page of its own").arg(name);
    frame->hide();
    frame->setParent(home);
    parts.editor->form.reset();
  }
  EXPECT_GE(pages, 20);
  EXPECT_TRUE(wrong.isEmpty()) << wrong.join('\n').toStdString();
  HelpViewer::CloseHelpWindow();
}

// F1 in the toolbox shows the toolbox's topic, docked or floating: from one
// of its buttons, and from the toolbox itself.
TEST(HelpKey, F1InTheToolboxOpensItsTopic) {
  helptest::UseShippedSettings();
  const auto log = std::make_shared<EventLog>();
  frmMain main(false, nullptr);
  main.setDriver(std::make_shared<TestDriver>(SmallTemplates(), log));
  main.setClipboard(std::make_shared<CmdFields>());
  main.show();
  frmToolBox &toolbox = main.LoadToolBox();
  QStringList wrong;
  for (const char *side : {"LEFT", ""}) {
    toolbox.Docked = QString::fromLatin1(side);
    main.DockToolbox(16);
    const auto command = std::find_if(toolbox.Buttons().begin(), toolbox.Buttons().end(),
                                      [](const ToolboxButton &b) { return b.kind == ToolboxButton::Command; });
    ASSERT_NE(command, toolbox.Buttons().end());
    QToolButton *button = toolbox.Button(command->key);
    ASSERT_TRUE(button);
    for (QWidget *target : {static_cast<QWidget *>(button), static_cast<QWidget *>(&toolbox)}) {
      main.statusBar()->clearMessage();
      HelpViewer::CloseHelpWindow();
      target->setFocus();
      QTest::keyClick(target, Qt::Key_F1);
      const QString message = main.statusBar()->currentMessage();
      const QString got = HelpWindow::Current() ? Page(HelpWindow::Current()->CurrentUrl()) : message;
      if (got != ExpectedFor(helpcontext::ToolBox) || !message.isEmpty())
        wrong << QStringLiteral("%1 %2: %3 %4").arg(side, target->metaObject()->className(), got, message);
    }
  }
  EXPECT_TRUE(wrong.isEmpty()) << wrong.join('\n').toStdString();
  HelpViewer::CloseHelpWindow();
}

} // namespace
