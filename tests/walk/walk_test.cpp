// The whole program walked once on a virtual screen, for each shipped
// configuration and at two screen sizes: the start, every Add-Ins entry, the
// options, every command page of the toolbox, a second sequence beside the
// first and the windows cascaded, the print preview and the run window.
// Each window's geometry is checked against what it holds (every button in
// sight or in reach of a scroll bar, one command page at a time, windows
// inside the document area also after each page a tool turns to, the
// options uncut at the sides, every title bar in sight after Cascade, also
// of twelve windows, tools tiled both ways each at least its least size
// inside the area with no scroll bar, every title whole and every page's
// buttons in sight across after Tile of two sequences and two tools and of
// every tool, Cascade and Tile of an area scrolled
// across starting from its top left, five tools opened one after another
// and files handed over by later starts each at its own place), what a
// screen reader hears of each window as it shows (the main window, the
// options on each tab, the editor with each command page, the print preview
// and the run window: see accessiblesweep.h), and a
// picture of the screen is kept in the build folder
// (walk/<configuration>-<width>x<height>/) for a person to look at.
//
// The test starts itself again on a virtual screen of its own (the screen
// part runs in that second process, on the X11 platform), and skips without Xvfb.

#include "cmdfields.h"
#include "editor/frmsequenceeditor.h"
#include "firstrun/firstrunhelpers.h"
#include "hosts/frmaddin.h"
#include "hosts/frmconfig.h"
#include "hosts/frmrun.h"
#include "printout/frmprint.h"
#include "shell/frmtoolbox.h"
#include "shell/singleinstance.h"
#include "shell/startup.h"
#include "validation/frmglobalvalues.h"
#include "validation/frmvalidate.h"
#include "validation/runchain.h"
#include "walk/windowchecks.h"

#include "accessiblesweep.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

const char kOnScreen[] = "ORBELLE_TEST_ON_SCREEN";

struct Walk {
  QString configuration; // file name in resources/
  QSize screen;
};

std::vector<Walk> Walks() {
  std::vector<Walk> walks;
  const QDir resources(QStringLiteral(ORBELLE_SOURCE_DIR "/resources"));
  for (const QString &name : resources.entryList({QStringLiteral("Pellion*.ini.new")}, QDir::Files, QDir::Name))
    for (const QSize screen : {QSize(1280, 900), QSize(1024, 768)})
      walks.push_back({name, screen});
  return walks;
}

QString WalkName(const Walk &walk);

// gtest names a walk by its configuration and screen.
void PrintTo(const Walk &walk, std::ostream *out) { *out << WalkName(walk).toStdString(); }

QString WalkName(const Walk &walk) {
  QString stem = walk.configuration;
  stem.chop(static_cast<int>(QStringLiteral(".ini.new").size()));
  return QStringLiteral("%1-%2x%3").arg(stem).arg(walk.screen.width()).arg(walk.screen.height());
}

void Settle(int ms = 50) {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QTest::qWait(ms);
}

// The pictures of one walk, numbered in the order they were taken.
class Camera {
public:
  explicit Camera(const QString &folder) : folder_(folder) {
    QDir(folder_).removeRecursively();
    QDir().mkpath(folder_);
  }
  void Shoot(const QString &what) {
    Settle(150);
    QString name = what;
    name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("-"));
    const QString path = QStringLiteral("%1/%2-%3.png").arg(folder_).arg(++count_, 2, 10, QLatin1Char('0')).arg(name);
    const bool saved = QGuiApplication::primaryScreen()->grabWindow(0).save(path);
    EXPECT_TRUE(saved) << "no picture of " << qPrintable(what);
  }

private:
  QString folder_;
  int count_ = 0;
};

// A window that waits for an answer of its own (not through the program's
// dialogs) would stop the walk: it is pictured, named and closed.
class ModalWatch {
public:
  explicit ModalWatch(Camera &camera) {
    QObject::connect(&timer_, &QTimer::timeout, [this, &camera] {
      QWidget *modal = QApplication::activeModalWidget();
      if (!modal)
        return;
      found_ << modal->windowTitle();
      camera.Shoot(QStringLiteral("unexpected-") + modal->windowTitle());
      modal->close();
    });
    timer_.start(500);
  }
  ~ModalWatch() { EXPECT_TRUE(found_.isEmpty()) << "windows that waited: " << qPrintable(found_.join(u'|')); }

private:
  QTimer timer_;
  QStringList found_;
};

template <class T> T *Front(frmMain &main) {
  QMdiSubWindow *sub = main.mdiArea()->activeSubWindow();
  return sub ? qobject_cast<T *>(sub->widget()) : nullptr;
}

QMdiSubWindow *FrameOf(QWidget *window) {
  return window ? qobject_cast<QMdiSubWindow *>(window->parentWidget()) : nullptr;
}

void ExpectInReach(QWidget &window, frmMain &main, const QWidget *skip = nullptr) {
  const QStringList findings = windowchecks::UnreachableButtons(window, *main.mdiArea(), skip);
  EXPECT_TRUE(findings.isEmpty()) << qPrintable(window.windowTitle() + QStringLiteral(":\n") + findings.join(u'\n'));
}

// The window's frame lies inside the document area as the user sees it:
// the area is not scrolled away from its top left, so the title bar shows.
void ExpectInsideArea(QWidget &window, frmMain &main, const QString &when = QString()) {
  QMdiSubWindow *sub = FrameOf(&window);
  ASSERT_TRUE(sub);
  const QMdiArea &mdi = *main.mdiArea();
  const QRect area = mdi.viewport()->rect();
  EXPECT_TRUE(area.contains(sub->geometry()))
      << qPrintable(window.windowTitle()) << qPrintable(when) << " at " << sub->x() << "," << sub->y() << " "
      << sub->width() << "x" << sub->height() << " leaves the document area of " << area.width() << "x"
      << area.height();
  EXPECT_EQ(mdi.verticalScrollBar()->value(), mdi.verticalScrollBar()->minimum())
      << "the document area is scrolled down for " << qPrintable(window.windowTitle() + when);
  EXPECT_EQ(mdi.horizontalScrollBar()->value(), mdi.horizontalScrollBar()->minimum())
      << "the document area is scrolled across for " << qPrintable(window.windowTitle() + when);
}

void Close(QWidget *window) {
  QPointer<QWidget> alive = window;
  if (QMdiSubWindow *sub = FrameOf(window))
    sub->close();
  else if (window)
    window->close();
  Settle();
  EXPECT_FALSE(alive) << "a window did not close";
}

// The button of a tool's page that takes it to its next page: "Continue",
// "Next", or the Start of a wizard (which then reads "Next"); one that can
// be pressed before one that waits. Null when the page shows none.
QPushButton *NextPageButton(QWidget &page) {
  QPushButton *waiting = nullptr;
  for (QPushButton *button : page.findChildren<QPushButton *>()) {
    if (!button->isVisible())
      continue;
    const QString text = button->text().remove(u'&');
    const bool wizardStart = text == QStringLiteral("Start") && button->objectName() == QStringLiteral("cmdButton_1");
    if (text != QStringLiteral("Continue") && text != QStringLiteral("Next") && !wizardStart)
      continue;
    if (button->isEnabled())
      return button;
    waiting = waiting ? waiting : button;
  }
  return waiting;
}

// A page whose Continue waits for the operator to confirm something (a
// teaching tool installed, a plate in place): its first choice is ticked.
bool Confirm(QWidget &page, QPushButton &next) {
  for (QAbstractButton *choice : page.findChildren<QAbstractButton *>()) {
    if (next.isEnabled())
      break;
    if (choice->isVisible() && choice->isEnabled() && choice->isCheckable() && !choice->isChecked() &&
        !qobject_cast<QPushButton *>(choice)) {
      choice->click();
      Settle(20);
    }
  }
  return next.isEnabled();
}

void ExpectToolInSight(FrmAddIn &window, frmMain &main, const QString &when) {
  SCOPED_TRACE(qPrintable(when));
  ExpectInsideArea(window, main, when);
  if (QWidget *page = window.EmbeddedFrame())
    EXPECT_EQ(windowchecks::Squeezed(*page).toStdString(), "");
  ExpectInReach(window, main);
}

// Every control of `window` in sight now has a name and role of its own.
void ExpectNamed(QWidget &window, const QString &what) {
  testsupport::AccessibleSweep sweep;
  sweep.Window(what, &window);
  EXPECT_TRUE(sweep.wrong.isEmpty()) << qPrintable(sweep.wrong.join(u'\n'));
}

void WalkAddIns(frmMain &main, Camera &camera) {
  // Enough for every step of the longest wizard.
  constexpr int kMostPages = 8;
  for (int n = 1; n <= 10; ++n) {
    QAction *entry = main.Menu(QStringLiteral("mnuAddInOption_%1").arg(n));
    if (!entry || !entry->isVisible() || !main.Menu(QStringLiteral("mnuAddIn"))->isVisible())
      break;
    SCOPED_TRACE(qPrintable(entry->text()));
    entry->trigger();
    Settle();
    FrmAddIn *window = Front<FrmAddIn>(main);
    ASSERT_TRUE(window) << "the add-in did not open";
    const QString tool = QStringLiteral("addin-") + entry->text();
    camera.Shoot(tool);
    ExpectToolInSight(*window, main, QStringLiteral(" on opening"));
    ExpectNamed(*window, tool);
    // Each page change may give the tool another size.
    for (int page = 1; page <= kMostPages && window->EmbeddedFrame(); ++page) {
      QPushButton *next = NextPageButton(*window->EmbeddedFrame());
      if (!next || !Confirm(*window->EmbeddedFrame(), *next))
        break;
      const QString pressed = next->text().remove(u'&');
      next->click();
      Settle(100);
      const QString when = QStringLiteral(" after %1 (page %2)").arg(pressed).arg(page + 1);
      camera.Shoot(tool + QStringLiteral("-%1-%2").arg(page + 1).arg(pressed));
      ExpectToolInSight(*window, main, when);
      ExpectNamed(*window, tool + when);
    }
    // What the tool's pages changed is not kept.
    testsupport::Dialogs().QueueMsgBoxResult(msgbox::No);
    Close(window);
    testsupport::Dialogs().Clear();
  }
}

void WalkOptions(frmMain &main, Camera &camera) {
  main.mnuToolsOptions_Click();
  Settle();
  FrmConfig *window = Front<FrmConfig>(main);
  ASSERT_TRUE(window) << "the options did not open";
  ExpectInsideArea(*window, main);
  ExpectInReach(*window, main);
  // Every page of the options uncut at the sides; the page may scroll down.
  auto *tabs = window->findChild<QTabWidget *>(QStringLiteral("tabField"));
  ASSERT_TRUE(tabs);
  const QWidget &view = *window->PageView()->viewport();
  EXPECT_FALSE(window->PageView()->horizontalScrollBar()->isVisible()) << "the options scroll sideways";
  for (int tab = 0; tab < tabs->count(); ++tab) {
    tabs->setCurrentIndex(tab);
    Settle();
    SCOPED_TRACE(qPrintable(tabs->tabText(tab)));
    camera.Shoot(QStringLiteral("options-") + tabs->tabText(tab));
    const QStringList cut = windowchecks::CutSideways(*tabs->widget(tab), view);
    EXPECT_TRUE(cut.isEmpty()) << qPrintable(cut.join(u'\n'));
    ExpectNamed(*window, QStringLiteral("Options, ") + tabs->tabText(tab));
    // Tab on to the page tabs: they are told as focused, not their holder.
    tabs->tabBar()->setFocus(Qt::TabFocusReason);
    ExpectNamed(*window, QStringLiteral("Options, on the page tabs at ") + tabs->tabText(tab));
  }
  tabs->setCurrentIndex(0);
  Close(window);
}

// Every command of the toolbox added to a new sequence, and shown again by
// selecting it after the Main Sequence: one page at a time, its own.
void WalkCommandPages(frmMain &main, Camera &camera) {
  main.mnuFileNew_Click();
  Settle();
  EditorWindow *window = firstrun::ActiveEditor(main);
  ASSERT_TRUE(window);
  ExpectInsideArea(*window, main);
  ASSERT_TRUE(FrameOf(window));
  EXPECT_EQ(FrameOf(window)->pos(), QPoint(0, 0)) << "the first window of the empty area is not at its top left";
  frmSequenceEditor &editor = window->Editor();
  camera.Shoot(QStringLiteral("new-sequence"));
  const frmToolBox *toolbox = main.ToolBox();
  ASSERT_TRUE(toolbox);
  const windowchecks::ScrolledPane pane{editor.picCmd,    editor.picFrame,  editor.picHsbScroll,
                                        editor.hsbScroll, editor.vsbScroll, editor.vsbScroll};
  auto expectOnePage = [&](const QString &title) {
    EXPECT_EQ(windowchecks::ShownChildren(*editor.picCmd), 1) << "pages shown for " << qPrintable(title);
    QWidget *page = nullptr;
    for (QWidget *child : editor.picCmd->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
      if (child->isVisibleTo(editor.picCmd))
        page = child;
    ASSERT_TRUE(page);
    if (const auto *label = page->findChild<QLabel *>(QStringLiteral("lblTitle"))) {
      EXPECT_EQ(label->text().trimmed(), title.trimmed());
    }
    const QStringList findings = windowchecks::UnreachableInPane(pane);
    EXPECT_TRUE(findings.isEmpty()) << qPrintable(title + QStringLiteral(":\n") + findings.join(u'\n'));
  };
  QStringList addedKeys;
  for (const ToolboxButton &button : toolbox->Buttons()) {
    if (button.kind != ToolboxButton::Command || !button.enabled)
      continue;
    SCOPED_TRACE(qPrintable(button.title));
    QToolButton *widget = toolbox->Button(button.key);
    ASSERT_TRUE(widget);
    EXPECT_EQ(widget->accessibleName(), button.title);
    const int before = window->Document().Count();
    // Where the command may stand: in the Main Sequence, with the
    // procedures, or under a command added before (an assignment under its
    // Global Value).
    QStringList places{QStringLiteral("MAINSEQUENCE.1"), QStringLiteral("SUBROUTINESECTION.2")};
    places << addedKeys;
    for (const QString &at : places) {
      editor.ShowNode(at);
      Settle(10);
      QTest::mouseClick(widget, Qt::LeftButton);
      Settle(10);
      if (window->Document().Count() > before)
        break;
    }
    ASSERT_GT(window->Document().Count(), before) << "the command could not be added";
    const QString added = editor.CurrentKey();
    addedKeys << added;
    expectOnePage(button.title);
    ExpectNamed(*window, QStringLiteral("the editor with ") + button.title);
    camera.Shoot(QStringLiteral("command-") + button.title);
    editor.ShowNode(QStringLiteral("MAINSEQUENCE.1"));
    Settle(10);
    expectOnePage(QStringLiteral("Main Sequence"));
    editor.ShowNode(added);
    Settle(10);
    expectOnePage(button.title);
  }
  ExpectInReach(*window, main, editor.picCmd);
}

void WalkPrintPreview(Application &app, Camera &camera) {
  frmMain &main = app.Main();
  main.mnuFilePrint_Click();
  Settle(300);
  FrmPrint *preview = app.PrintPreviewWindow();
  ASSERT_TRUE(preview) << "the print preview did not open";
  camera.Shoot(QStringLiteral("print-preview"));
  ExpectInReach(*preview, main);
  ExpectNamed(*preview, QStringLiteral("the print preview"));
  Close(preview);
}

void WalkSecondSequenceAndRun(Application &app, Camera &camera) {
  frmMain &main = app.Main();
  const QString sample = testsupport::CopyFixture(QStringLiteral("samples/platetransfer.obs"));
  main.OpenSequenceFile(sample);
  Settle();
  EditorWindow *second = firstrun::ActiveEditor(main);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->windowTitle(), QStringLiteral("platetransfer.obs"));
  ExpectInsideArea(*second, main);
  camera.Shoot(QStringLiteral("second-sequence"));

  // Two editors and a tool window, cascaded as they are and again after
  // tiling: every title bar in sight, no two windows at one corner.
  QAction *tool = main.Menu(QStringLiteral("mnuAddInOption_1"));
  ASSERT_TRUE(tool && tool->isVisible());
  tool->trigger();
  Settle();
  FrmAddIn *toolWindow = Front<FrmAddIn>(main);
  ASSERT_TRUE(toolWindow);
  for (const bool tiled : {false, true}) {
    if (tiled)
      main.mnuWindowTileVertical_Click();
    main.mnuWindowCascade_Click();
    Settle();
    const QStringList hidden = windowchecks::HiddenTitleBars(*main.mdiArea());
    EXPECT_TRUE(hidden.isEmpty()) << (tiled ? "after Tile, " : "") << qPrintable(hidden.join(u'\n'));
    camera.Shoot(tiled ? QStringLiteral("tile-then-cascade") : QStringLiteral("cascade"));
  }
  testsupport::Dialogs().QueueMsgBoxResult(msgbox::No);
  Close(toolWindow);
  testsupport::Dialogs().Clear();

  if (QMdiSubWindow *sub = FrameOf(second))
    main.mdiArea()->setActiveSubWindow(sub);
  main.mnuRunStart_Click();
  Settle(300);
  if (FrmRun *run = app.RunWindow(); run && run->isVisible()) {
    camera.Shoot(QStringLiteral("run-window"));
    ExpectInReach(*run, main);
    ExpectNamed(*run, QStringLiteral("the run window"));
    // Where the focus is as the window comes up: something a screen reader
    // can name.
    if (QWidget *focus = QApplication::focusWidget())
      EXPECT_FALSE(testsupport::AccessibleNameOf(focus).trimmed().isEmpty())
          << "the run window opens with the focus on " << qPrintable(focus->objectName());
    Close(run);
  } else {
    // The configuration does not fit the sample: the validation says why.
    camera.Shoot(QStringLiteral("run-refused"));
    ADD_FAILURE() << "Run > Start on the sample opened no run window";
  }
}

// The windows of the document area that are shown, back to front.
std::vector<QMdiSubWindow *> ShownWindows(frmMain &main) {
  std::vector<QMdiSubWindow *> shown;
  for (QMdiSubWindow *sub : main.mdiArea()->subWindowList(QMdiArea::StackingOrder))
    if (sub->isVisible() && !sub->isMinimized())
      shown.push_back(sub);
  return shown;
}

void CloseAll(frmMain &main) {
  testsupport::Dialogs().Clear();
  for (QMdiSubWindow *sub : ShownWindows(main)) {
    testsupport::Dialogs().QueueMsgBoxResult(msgbox::No);
    Close(sub->widget());
  }
  testsupport::Dialogs().Clear();
}

void ChooseFromMenu(frmMain &main, const char *name) {
  QAction *item = main.Menu(QLatin1String(name));
  ASSERT_TRUE(item && item->isEnabled()) << name;
  item->trigger();
  Settle(100);
}

// A tool window smaller than its page shows the page in a view that
// scrolls it: a bar along each side the page passes.
void ExpectPageScrolls(HostWindow &window) {
  const QScrollArea &view = *window.PageView();
  const QSize page = window.picFrame()->size();
  const QSize shown = view.viewport()->size();
  if (page.height() > shown.height()) {
    EXPECT_TRUE(view.verticalScrollBar()->isVisible())
        << qPrintable(window.windowTitle()) << ": a page " << page.height() << " high shows in " << shown.height()
        << " without a scroll bar";
  }
  if (page.width() > shown.width()) {
    EXPECT_TRUE(view.horizontalScrollBar()->isVisible())
        << qPrintable(window.windowTitle()) << ": a page " << page.width() << " wide shows in " << shown.width()
        << " without a scroll bar";
  }
}

// What every arrangement leaves: each window inside the document area with
// its buttons in reach (a tool's page scrolling where it is cut), every
// title bar in sight, no two windows at one corner, and no scroll bar left
// in the area. Cascade leaves a tool's page whole unless the tool reaches
// the area's edge (shrunk to fit from its place); Tile leaves no window
// smaller than its least size (a tool's the least that keeps its buttons
// and its page's scroll bars in sight, an editor's the least its frame
// takes).
void ExpectArranged(frmMain &main, const QString &how, bool cascaded) {
  SCOPED_TRACE(qPrintable(how));
  const QMdiArea &mdi = *main.mdiArea();
  const QRect area = mdi.viewport()->rect();
  for (QMdiSubWindow *sub : ShownWindows(main)) {
    QWidget *window = sub->widget();
    ASSERT_TRUE(window);
    ExpectInsideArea(*window, main, QStringLiteral(" after ") + how);
    auto *tool = qobject_cast<HostWindow *>(window);
    if (tool && cascaded && sub->geometry().right() < area.right() && sub->geometry().bottom() < area.bottom()) {
      EXPECT_EQ(tool->PageView()->viewport()->size(), tool->picFrame()->size())
          << qPrintable(tool->windowTitle()) << " is cut with room around it: at " << sub->x() << "," << sub->y() << " "
          << sub->width() << "x" << sub->height() << " in " << area.width() << "x" << area.height();
    }
    if (!cascaded) {
      const QSize least = tool ? tool->minimumSizeHint() : sub->minimumSizeHint();
      const QSize size = tool ? tool->size() : sub->size();
      EXPECT_TRUE(size.width() >= least.width() && size.height() >= least.height())
          << qPrintable(window->windowTitle()) << " tiled to " << size.width() << "x" << size.height()
          << ", less than its least " << least.width() << "x" << least.height();
    }
    if (auto *editor = dynamic_cast<EditorWindow *>(window))
      ExpectInReach(*window, main, editor->Editor().picCmd);
    else
      ExpectInReach(*window, main);
    if (tool)
      ExpectPageScrolls(*tool);
  }
  const QStringList hidden = windowchecks::HiddenTitleBars(mdi);
  EXPECT_TRUE(hidden.isEmpty()) << qPrintable(hidden.join(u'\n'));
  EXPECT_FALSE(mdi.horizontalScrollBar()->isVisible()) << "a scroll bar across the document area";
  EXPECT_FALSE(mdi.verticalScrollBar()->isVisible()) << "a scroll bar down the document area";
}

// The user drags a window partly past the right edge of the document area
// and scrolls the area across to it.
void ScrollToWindowPastTheEdge(frmMain &main, QMdiSubWindow &sub) {
  QMdiArea &mdi = *main.mdiArea();
  sub.move(mdi.viewport()->width() - sub.width() / 2, sub.y());
  Settle(100);
  ASSERT_TRUE(mdi.horizontalScrollBar()->isVisible()) << "no scroll bar for a window past the edge";
  mdi.horizontalScrollBar()->setValue(mdi.horizontalScrollBar()->maximum());
  Settle(100);
  ASSERT_GT(mdi.horizontalScrollBar()->value(), 0);
}

// Back to front, each window one title bar right of and below the one
// before from the area's own top left.
void ExpectOneRunFromTheTopLeft(frmMain &main) {
  const std::vector<QMdiSubWindow *> back = ShownWindows(main);
  ASSERT_FALSE(back.empty());
  const int step = back.front()->contentsMargins().top();
  for (size_t i = 0; i < back.size(); ++i)
    EXPECT_EQ(back[i]->pos(), QPoint(int(i) * step, int(i) * step)) << qPrintable(back[i]->windowTitle());
}

// Six sequences and six tools (the add-ins, then the options when there are
// fewer add-ins), cascaded; then two sequences and two tools tiled both
// ways, and cascaded again.
void WalkManyWindows(frmMain &main, Camera &camera) {
  CloseAll(main);
  constexpr int kEach = 6;
  for (int n = 0; n < kEach; ++n)
    ChooseFromMenu(main, "mnuFileNew");
  std::vector<QPointer<HostWindow>> tools;
  for (int n = 1; n <= 10 && static_cast<int>(tools.size()) < kEach; ++n) {
    QAction *entry = main.Menu(QStringLiteral("mnuAddInOption_%1").arg(n));
    if (!entry || !entry->isVisible() || !main.Menu(QStringLiteral("mnuAddIn"))->isVisible())
      break;
    entry->trigger();
    Settle(100);
    tools.emplace_back(Front<FrmAddIn>(main));
    ASSERT_TRUE(tools.back()) << qPrintable(entry->text()) << " did not open";
  }
  if (static_cast<int>(tools.size()) < kEach) {
    ChooseFromMenu(main, "mnuToolsOptions");
    tools.emplace_back(Front<FrmConfig>(main));
    ASSERT_TRUE(tools.back()) << "the options did not open";
  }
  // Sequences fill up to twelve windows where there are fewer tools.
  while (ShownWindows(main).size() < 2 * kEach)
    ChooseFromMenu(main, "mnuFileNew");
  ASSERT_EQ(ShownWindows(main).size(), size_t(2 * kEach));
  camera.Shoot(QStringLiteral("twelve-windows-opened"));

  ChooseFromMenu(main, "mnuWindowCascade");
  camera.Shoot(QStringLiteral("twelve-windows-cascaded"));
  ExpectArranged(main, QStringLiteral("Cascade of twelve windows"), true);

  // Two tools (the largest pages) and two sequences stay.
  std::sort(tools.begin(), tools.end(), [](const QPointer<HostWindow> &a, const QPointer<HostWindow> &b) {
    const QSize pa = a->picFrame()->size(), pb = b->picFrame()->size();
    return pa.width() * pa.height() > pb.width() * pb.height();
  });
  for (size_t i = 2; i < tools.size(); ++i) {
    testsupport::Dialogs().QueueMsgBoxResult(msgbox::No);
    Close(tools[i]);
    testsupport::Dialogs().Clear();
  }
  int editors = 0;
  for (QMdiSubWindow *sub : ShownWindows(main))
    if (dynamic_cast<EditorWindow *>(sub->widget()) && ++editors > 2) {
      testsupport::Dialogs().QueueMsgBoxResult(msgbox::No);
      Close(sub->widget());
      testsupport::Dialogs().Clear();
    }
  ASSERT_EQ(ShownWindows(main).size(), 4u);

  ChooseFromMenu(main, "mnuWindowTileHorizontal");
  camera.Shoot(QStringLiteral("two-tools-tiled-horizontally"));
  ExpectArranged(main, QStringLiteral("Tile Horizontally"), false);
  ChooseFromMenu(main, "mnuWindowTileVertical");
  camera.Shoot(QStringLiteral("two-tools-tiled-vertically"));
  ExpectArranged(main, QStringLiteral("Tile Vertically"), false);
  ChooseFromMenu(main, "mnuWindowCascade");
  camera.Shoot(QStringLiteral("two-tools-cascaded-after-tile"));
  ExpectArranged(main, QStringLiteral("Cascade after Tile"), true);

  // Cascade and Tile reckon from the area's own top left, however far it
  // was scrolled, and leave no scroll bar behind.
  for (const char *arrangement : {"mnuWindowCascade", "mnuWindowTileVertical", "mnuWindowTileHorizontal"}) {
    SCOPED_TRACE(arrangement);
    ScrollToWindowPastTheEdge(main, *ShownWindows(main).back());
    ChooseFromMenu(main, arrangement);
    const bool cascaded = QLatin1String(arrangement) == QLatin1String("mnuWindowCascade");
    camera.Shoot(QStringLiteral("scrolled-then-") + QLatin1String(arrangement));
    ExpectArranged(main, QStringLiteral("%1 of the scrolled area").arg(QLatin1String(arrangement)), cascaded);
    if (cascaded)
      ExpectOneRunFromTheTopLeft(main);
  }
  CloseAll(main);
}

// The window's whole title shows in its title bar: the style's room for
// the title (Fusion elides a title 14 pixels short of it) holds the text;
// only a tool that is as wide as its page ever makes it may show less.
void ExpectWholeTitle(const QMdiSubWindow &sub, const QString &how) {
  if (const auto *tool = qobject_cast<const HostWindow *>(sub.widget())) {
    const int bar = tool->PageView()->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    if (tool->width() >= tool->sizeHint().width() - bar)
      return;
  }
  QStyleOptionTitleBar option;
  option.initFrom(&sub);
  option.text = sub.windowTitle();
  option.icon = sub.windowIcon();
  option.titleBarFlags = sub.windowFlags();
  option.titleBarState = sub.windowState();
  option.subControls = QStyle::SC_All;
  option.rect = QRect(0, 0, sub.width(), sub.style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, &sub));
  const QRect label = sub.style()->subControlRect(QStyle::CC_TitleBar, &option, QStyle::SC_TitleBarLabel, &sub);
  const QFontMetrics metrics(QApplication::font("QMdiSubWindowTitleBar"));
  EXPECT_EQ(metrics.elidedText(sub.windowTitle(), Qt::ElideRight, label.width() - 14), sub.windowTitle())
      << qPrintable(sub.windowTitle()) << " after " << qPrintable(how) << ": a title "
      << metrics.horizontalAdvance(sub.windowTitle()) << " wide in a label of " << label.width() << " (" << sub.width()
      << "x" << sub.height() << ")";
}

// Every button of a tool's page lies across inside the page's view: the
// page may scroll down to a button, never sideways.
void ExpectPageButtonsAcross(HostWindow &tool, const QString &how) {
  const QWidget &viewport = *tool.PageView()->viewport();
  for (const QAbstractButton *button : tool.picFrame()->findChildren<QAbstractButton *>()) {
    if (button->isCheckable() || !button->isVisibleTo(tool.picFrame()))
      continue;
    const int left = button->mapTo(&viewport, QPoint(0, 0)).x();
    EXPECT_TRUE(left >= 0 && left + button->width() <= viewport.width())
        << qPrintable(tool.windowTitle()) << " after " << qPrintable(how) << ": its button \""
        << qPrintable(button->text().remove(u'&')) << "\" spans " << left << " to " << left + button->width()
        << " of a view " << viewport.width() << " wide (the tool is " << tool.width() << "x" << tool.height()
        << ", least " << tool.minimumSizeHint().width() << "x" << tool.minimumSizeHint().height() << ", its page "
        << tool.picFrame()->width() << "x" << tool.picFrame()->height() << " scrolled "
        << tool.PageView()->horizontalScrollBar()->value() << " across, the button at "
        << button->mapTo(tool.picFrame(), QPoint(0, 0)).x() << " of it)";
  }
}

// Tile both ways: besides what every arrangement leaves, each window shows
// its whole title, and each tool's page its buttons across.
void ExpectTiledInSight(frmMain &main, Camera &camera, const QString &what) {
  for (const char *tile : {"mnuWindowTileVertical", "mnuWindowTileHorizontal"}) {
    const QString how = what + QStringLiteral(", ") + QLatin1String(tile);
    ChooseFromMenu(main, tile);
    camera.Shoot(how);
    ExpectArranged(main, how, false);
    for (QMdiSubWindow *sub : ShownWindows(main)) {
      ExpectWholeTitle(*sub, how);
      if (auto *tool = qobject_cast<HostWindow *>(sub->widget()))
        ExpectPageButtonsAcross(*tool, how);
    }
  }
}

// Opens the add-in of the Add-Ins menu entry `n` (1-based); false when
// there is none.
bool OpenAddIn(frmMain &main, int n) {
  QAction *entry = main.Menu(QStringLiteral("mnuAddInOption_%1").arg(n));
  if (!entry || !entry->isVisible() || !main.Menu(QStringLiteral("mnuAddIn"))->isVisible())
    return false;
  entry->trigger();
  Settle(100);
  EXPECT_TRUE(Front<FrmAddIn>(main)) << qPrintable(entry->text()) << " did not open";
  return true;
}

// Two sequences with the setup and pipetting-module tools (the first tools
// of the menu where it has not both), then every tool of the menu, tiled
// both ways: no window squeezed past its title or its page's buttons.
void WalkTiledTools(frmMain &main, Camera &camera) {
  CloseAll(main);
  ChooseFromMenu(main, "mnuFileNew");
  ChooseFromMenu(main, "mnuFileNew");
  QList<int> chosen;
  for (const QString &name : {QStringLiteral("Pellion Setup"), QStringLiteral("Change Pipetting Module")})
    for (int n = 1; n <= 10; ++n)
      if (QAction *entry = main.Menu(QStringLiteral("mnuAddInOption_%1").arg(n));
          entry && entry->isVisible() && entry->text().remove(u'&') == name)
        chosen << n;
  for (int n = 1; n <= 10 && chosen.size() < 2; ++n)
    if (!chosen.contains(n) && main.Menu(QStringLiteral("mnuAddInOption_%1").arg(n)))
      chosen << n;
  for (const int n : std::as_const(chosen))
    OpenAddIn(main, n);
  ExpectTiledInSight(main, camera, QStringLiteral("two sequences and two tools"));
  CloseAll(main);

  int tools = 0;
  while (OpenAddIn(main, tools + 1))
    ++tools;
  if (tools > 0)
    ExpectTiledInSight(main, camera, QStringLiteral("%1 tools").arg(tools));
  CloseAll(main);
}

// Five tools opened one after another (the add-ins, then the options
// where there are fewer): each at a place of its own, every title bar in
// sight.
void WalkToolsOneAfterAnother(frmMain &main, Camera &camera) {
  CloseAll(main);
  constexpr int kTools = 5;
  int opened = 0;
  for (int n = 1; n <= 10 && opened < kTools; ++n) {
    QAction *entry = main.Menu(QStringLiteral("mnuAddInOption_%1").arg(n));
    if (!entry || !entry->isVisible() || !main.Menu(QStringLiteral("mnuAddIn"))->isVisible())
      break;
    entry->trigger();
    Settle(100);
    ASSERT_TRUE(Front<FrmAddIn>(main)) << qPrintable(entry->text()) << " did not open";
    ++opened;
    const QStringList hidden = windowchecks::HiddenTitleBars(*main.mdiArea());
    EXPECT_TRUE(hidden.isEmpty()) << "after " << qPrintable(entry->text()) << ":\n" << qPrintable(hidden.join(u'\n'));
  }
  if (opened < kTools) {
    ChooseFromMenu(main, "mnuToolsOptions");
    ASSERT_TRUE(Front<FrmConfig>(main)) << "the options did not open";
  }
  camera.Shoot(QStringLiteral("tools-one-after-another"));
  ExpectArranged(main, QStringLiteral("tools opened one after another"), true);
  CloseAll(main);
}

// Five files handed over one after another by later starts of the program,
// to two editors cascaded: each opens one step on from the one before,
// every title bar in sight.
void WalkHandedOverFiles(frmMain &main, Camera &camera) {
  CloseAll(main);
  ChooseFromMenu(main, "mnuFileNew");
  ChooseFromMenu(main, "mnuFileNew");
  ChooseFromMenu(main, "mnuWindowCascade");
  std::vector<QRect> places;
  for (QMdiSubWindow *sub : ShownWindows(main))
    places.push_back(sub->geometry());
  ASSERT_EQ(places.size(), 2u);
  SingleInstance instance(testsupport::DataDir());
  ASSERT_TRUE(instance.TryBecomePrimary());
  OpenHandedOverFiles(instance, main);
  const QString sample = testsupport::CopyFixture(QStringLiteral("samples/platetransfer.obs"));
  for (int n = 1; n <= 5; ++n) {
    const QString file = QFileInfo(sample).absolutePath() + QStringLiteral("/handed%1.obs").arg(n);
    QFile::remove(file);
    ASSERT_TRUE(QFile::copy(sample, file));
    QProcess later;
    later.setProgram(QStringLiteral(ORBELLE_EXECUTABLE));
    later.setArguments({file});
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ORBELLE_DATA_DIR"), testsupport::DataDir());
    later.setProcessEnvironment(env);
    later.start();
    QElapsedTimer clock;
    clock.start();
    while (later.state() != QProcess::NotRunning && clock.elapsed() < 30000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(later.exitCode(), 0) << later.readAllStandardError().toStdString();
    while (ShownWindows(main).size() < size_t(n + 2) && clock.elapsed() < 30000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    Settle(100);
    ASSERT_EQ(ShownWindows(main).size(), size_t(n + 2)) << "handed" << n << ".obs did not open";
    QMdiSubWindow *opened = main.mdiArea()->activeSubWindow();
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->windowTitle(), QStringLiteral("handed%1.obs").arg(n));
    ExpectInsideArea(*opened->widget(), main, QStringLiteral(" handed over"));
    const int step = opened->contentsMargins().top();
    EXPECT_EQ(opened->pos(), places.back().topLeft() + QPoint(step, step))
        << "handed" << n << ".obs opened at " << opened->x() << "," << opened->y() << " after " << places.back().x()
        << "," << places.back().y();
    const QStringList hidden = windowchecks::HiddenTitleBars(*main.mdiArea());
    EXPECT_TRUE(hidden.isEmpty()) << "handed" << n << ".obs:\n" << qPrintable(hidden.join(u'\n'));
    places.push_back(opened->geometry());
  }
  camera.Shoot(QStringLiteral("five-files-handed-over"));
  ExpectArranged(main, QStringLiteral("five files handed over"), true);
  CloseAll(main);
}

// A new sequence as a newcomer starts it: File > New, one Move added from
// the toolbox, Validate File. The Main Sequence page shows the head the
// instrument has loaded, and the sequence validates without touching it.
void WalkNewSequenceValidates(Application &app, Camera &camera) {
  frmMain &main = app.Main();
  ChooseFromMenu(main, "mnuFileNew");
  EditorWindow *window = firstrun::ActiveEditor(main);
  ASSERT_TRUE(window);
  frmSequenceEditor &editor = window->Editor();
  editor.ShowNode(QStringLiteral("MAINSEQUENCE.1"));
  Settle();
  const auto *head = editor.picCmd->findChild<QCheckBox *>(QStringLiteral("chkPellionPreinstalledHead"));
  ASSERT_TRUE(head);
  EXPECT_TRUE(head->isChecked()) << "the new sequence's page shows no head pre-installed";
  camera.Shoot(QStringLiteral("new-sequence-main-sequence"));
  QToolButton *move = main.ToolBox()->Button(QStringLiteral("MOVE"));
  ASSERT_TRUE(move);
  QTest::mouseClick(move, Qt::LeftButton);
  Settle();
  ASSERT_TRUE(editor.PaneKey().startsWith(QStringLiteral("MOVE."))) << qPrintable(editor.PaneKey());
  ChooseFromMenu(main, "mnuRunValidateFile");
  Settle(200);
  frmValidate *validation = app.Chain().ValidateWindow();
  ASSERT_TRUE(validation);
  camera.Shoot(QStringLiteral("new-sequence-validated"));
  QString reasons;
  for (int row = 0; row < validation->grdFail()->rowCount(); ++row)
    for (int column = 0; column < validation->grdFail()->columnCount(); ++column)
      if (const QTableWidgetItem *item = validation->grdFail()->item(row, column))
        reasons += item->text() + u'\n';
  EXPECT_EQ(validation->StatusText(), QStringLiteral("Validation OK ")) << qPrintable(reasons);
  EXPECT_EQ(editor.PanelText(QStringLiteral("ValidFile")), QStringLiteral("Sequence OK "));
  Close(validation);
  CloseAll(main);
}

void WalkOnScreen(const Walk &walk) {
  Camera camera(QStringLiteral(ORBELLE_BINARY_DIR "/walk/") + WalkName(walk));
  ASSERT_TRUE(firstrun::PrepareDataFolder());
  const QString data = testsupport::DataDir();
  QFile::remove(data + QStringLiteral("/Pellion.new"));
  ASSERT_TRUE(QFile::copy(QStringLiteral(ORBELLE_SOURCE_DIR "/resources/") + walk.configuration,
                          data + QStringLiteral("/Pellion.new")));
  firstrun::DefaultSimulator sim;
  ASSERT_TRUE(sim.Start());

  std::unique_ptr<Application> app = firstrun::StartProgram({});
  frmMain &main = app->Main();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
  ModalWatch watch(camera);
  const QRect screen = main.screen()->geometry();
  EXPECT_TRUE(screen.contains(main.frameGeometry())) << "the main window leaves the screen";
  camera.Shoot(QStringLiteral("start"));
  ExpectNamed(main, QStringLiteral("the main window"));
  // The head and tips in the toolbar read from their beginning, as the
  // window comes up and gives the first of its controls the focus.
  EXPECT_EQ(main.txtPipettor()->cursorPosition(), 0) << qPrintable(main.txtPipettor()->text());
  // What the box shows at its left edge, as last painted: the text's start.
  QLineEdit *head = main.txtPipettor();
  EXPECT_EQ(head->cursorPositionAt(head->contentsRect().topLeft() + QPoint(4, head->contentsRect().height() / 2)), 0)
      << qPrintable(head->text());

  WalkAddIns(main, camera);
  WalkOptions(main, camera);
  WalkCommandPages(main, camera);
  WalkPrintPreview(*app, camera);
  WalkSecondSequenceAndRun(*app, camera);
  WalkManyWindows(main, camera);
  WalkTiledTools(main, camera);
  WalkToolsOneAfterAnother(main, camera);
  WalkHandedOverFiles(main, camera);
  WalkNewSequenceValidates(*app, camera);
  camera.Shoot(QStringLiteral("end"));
  firstrun::CloseProgram(app);
  sim.Stop();
}

class ProgramWalk : public ::testing::TestWithParam<Walk> {};

TEST_P(ProgramWalk, EveryWindowInReach) {
  const Walk &walk = GetParam();
  if (qEnvironmentVariableIsSet(kOnScreen)) {
    WalkOnScreen(walk);
    return;
  }
  if (testsupport::VirtualScreen().isEmpty())
    GTEST_SKIP() << "Xvfb is not installed (scripts/deps.sh installs it): the program was not walked";
  EXPECT_TRUE(firstrun::PassesOnScreen(
      kOnScreen, QStringLiteral("%1x%2x24").arg(walk.screen.width()).arg(walk.screen.height()), 600000));
}

INSTANTIATE_TEST_SUITE_P(Shipped, ProgramWalk, ::testing::ValuesIn(Walks()),
                         [](const ::testing::TestParamInfo<Walk> &info) {
                           return WalkName(info.param)
                               .replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")), QStringLiteral("_"))
                               .toStdString();
                         });

} // namespace
