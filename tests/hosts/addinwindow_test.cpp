// The add-in window: wiring on AddInForm, the optional button row and status
// bar, saving once on OK, and the close guard.

#include "hostdoubles.h"
#include "hosts/frmaddin.h"
#include "keyboardreach.h"
#include "testsupport.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace hosttest;

namespace {

struct AddInFixture {
  Shell shell;
  std::shared_ptr<AddInForm> form = std::make_shared<AddInForm>(QSize(300, 200));
  QPointer<FrmAddIn> window = new FrmAddIn(&shell, std::make_shared<Cmds>());
  ~AddInFixture() { delete window.data(); }
  void click(int index) { QTest::mouseClick(window->cmdButton(index), Qt::LeftButton); }
  static void Flush() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
};

TEST(AddInWindow, ButtonRowAndStatusBarCountOnlyWhenTheAddInWantsThem) {
  struct Case {
    bool buttons, status;
  };
  int heightWithBoth = 0;
  for (const Case c : {Case{true, true}, Case{false, true}, Case{true, false}, Case{false, false}}) {
    SCOPED_TRACE(c.buttons * 2 + c.status);
    AddInFixture f;
    f.form->buttons = c.buttons;
    f.form->statusBar = c.status;
    f.form->helpContext = 4711;
    f.window->setAddInForm(f.form);
    const QSize held = f.window->HeldSize();
    EXPECT_EQ(held.width(), 300 + 8);
    EXPECT_EQ(f.window->size(), held);
    EXPECT_EQ(f.window->picButtons()->isVisible(), c.buttons);
    EXPECT_EQ(f.window->sbStatusBar()->isVisible(), c.status);
    if (c.buttons && c.status)
      heightWithBoth = held.height();
    const int expected = 200 + (c.buttons ? f.window->picButtons()->height() : 0) +
                         (c.status ? f.window->sbStatusBar()->sizeHint().height() : 0);
    EXPECT_EQ(held.height(), expected);
    if (c.buttons) {
      EXPECT_EQ(f.window->picButtons()->geometry().top(), 200);
      EXPECT_EQ(f.window->picButtons()->geometry().right(), held.width() - 8 - 1);
    }
    EXPECT_EQ(f.window->HelpContextID(), 4711);
  }
  EXPECT_GT(heightWithBoth, 200);
}

TEST(AddInWindow, APageLaidOutByLayoutsGetsTheRoomItAsksFor) {
  for (const bool resizedByItsForm : {false, true}) {
    SCOPED_TRACE(resizedByItsForm);
    // A page of layouts, never shown: Qt gives it no useful size of its own.
    auto form = std::make_shared<AddInForm>();
    Shell shell;
    QPointer<FrmAddIn> window = new FrmAddIn(&shell, std::make_shared<Cmds>());
    auto *page = new QWidget(&form->widgets.home);
    page->setObjectName("fraLaidOut");
    auto *layout = new QVBoxLayout(page);
    auto *body = new QWidget(page);
    body->setMinimumSize(520, 380);
    layout->addWidget(body);
    auto *query = new QPushButton("Query the instrument", page);
    layout->addWidget(query);
    if (resizedByItsForm)
      page->resize(700, 300); // wider than it asks for: kept, and as high as it needs
    form->widgets.frame = page;
    window->setAddInForm(form);
    const QSize asked = page->sizeHint();
    EXPECT_GE(page->width(), resizedByItsForm ? 700 : asked.width());
    EXPECT_GE(page->height(), asked.height());
    EXPECT_EQ(window->picFrame()->size(), page->size());
    EXPECT_EQ(window->HeldSize().width(), page->width() + 8);
    EXPECT_TRUE(page->rect().contains(query->geometry()));
    EXPECT_TRUE(window->rect().contains(window->picButtons()->geometry()));
    delete window.data();
  }
}

TEST(AddInWindow, IsWiredOnceAndWritesTheStatusPanel) {
  AddInFixture f;
  f.window->setAddInForm(f.form);
  f.window->setAddInForm(f.form);
  EXPECT_EQ(f.form->calls.list, QStringList({"ObjectParent", "FormParent", "LoadDefaults(embedded)"}));
  host::SetStatusText(f.window, "Head reads 8 channels");
  EXPECT_EQ(f.window->Panel(2)->objectName(), "STATUS");
  EXPECT_EQ(f.window->Panel(2)->text(), "Head reads 8 channels ");
}

TEST(AddInWindow, OKSavesOnceEvenWhenTheAddInLeavesChangedSet) {
  AddInFixture f;
  f.window->setAddInForm(f.form);
  host::SetChanged(f.window, true);
  f.click(0);
  EXPECT_EQ(f.form->calls.count("SaveChanges"), 1);
  EXPECT_TRUE(testsupport::Dialogs().Questions().isEmpty());
  AddInFixture::Flush();
  EXPECT_TRUE(f.window.isNull());
  EXPECT_EQ(f.form->widgets.frame->parentWidget(), &f.form->widgets.home);
  EXPECT_EQ(f.form->parent, nullptr);
  EXPECT_EQ(f.shell.calls.list, QStringList({"RemoveLoadedForm(0)", "ActiveFormChange(7)", "ShowPipettorName"}));
}

TEST(AddInWindow, CancelAsksWithTheCaptionAndCancelInTheQuestionKeepsTheWindow) {
  AddInFixture f;
  f.window->setWindowTitle("AddIn: Labware Editor");
  f.window->setAddInForm(f.form);
  host::SetChanged(f.window, true);
  testsupport::Dialogs().QueueMsgBoxResult(msgbox::Cancel);
  f.click(1);
  ASSERT_EQ(testsupport::Dialogs().Questions().size(), 1);
  EXPECT_EQ(testsupport::Dialogs().Questions()[0].title, "AddIn: Labware Editor");
  AddInFixture::Flush();
  ASSERT_FALSE(f.window.isNull());
  EXPECT_EQ(f.window->Panel(1)->text(), " "); // cleared, the kept value still set
  EXPECT_TRUE(f.window->Changed());
  EXPECT_EQ(f.form->calls.count("SaveChanges"), 0);
  testsupport::Dialogs().QueueMsgBoxResult(msgbox::No);
  EXPECT_TRUE(f.window->close());
  EXPECT_EQ(f.form->calls.count("SaveChanges"), 0);
}

TEST(AddInWindow, WhileDisabledTheButtonsActButTheWindowDoesNotClose) {
  AddInFixture f;
  f.form->helpContext = 12;
  f.window->setAddInForm(f.form);
  host::SetDisableClose(f.window, true);
  f.click(2);
  EXPECT_TRUE(f.shell.calls.list.contains("Help(12)"));
  f.click(0);
  EXPECT_EQ(f.form->calls.count("SaveChanges"), 1);
  AddInFixture::Flush();
  ASSERT_FALSE(f.window.isNull());
  EXPECT_EQ(f.form->widgets.frame->parentWidget(), f.window->picFrame());
  host::SetDisableClose(f.window, false);
  EXPECT_TRUE(f.window->close());
}

// A main window with a document area of `area`, and an add-in window in it
// carrying a page of layouts whose body the test sizes.
struct AreaFixture {
  QMainWindow main;
  QMdiArea *mdi = new QMdiArea;
  Shell shell;
  std::shared_ptr<AddInForm> form = std::make_shared<AddInForm>();
  QWidget *body = nullptr;
  QPushButton *pageButton = nullptr;
  QPointer<FrmAddIn> window;
  QMdiSubWindow *sub = nullptr;

  explicit AreaFixture(QSize area, QSize bodySize) {
    main.setCentralWidget(mdi);
    main.resize(area);
    main.show();
    shell.main = &main;
    auto *page = new QWidget(&form->widgets.home);
    auto *layout = new QVBoxLayout(page);
    body = new QWidget(page);
    body->setMinimumSize(bodySize);
    layout->addWidget(body);
    // At the page's left: the page may be cut short across, right of it.
    pageButton = new QPushButton("Continue", page);
    layout->addWidget(pageButton, 0, Qt::AlignLeft);
    form->widgets.frame = page;
    window = new FrmAddIn(&shell, std::make_shared<Cmds>());
    sub = mdi->addSubWindow(window);
    sub->show();
    window->setAddInForm(form);
  }
  ~AreaFixture() { delete window.data(); }
  QRect Area() const { return mdi->viewport()->rect(); }
};

TEST(AddInWindow, AGrowingPageKeepsTheWindowInsideTheDocumentArea) {
  AreaFixture f(QSize(900, 700), QSize(280, 200));
  EXPECT_TRUE(f.Area().contains(f.sub->geometry()));
  const QSize before = f.sub->size();
  // The user has the window low down; the tool's next page needs more room
  // than is left under it, and there is room above.
  f.sub->move(40, f.Area().height() - before.height());
  f.body->setMinimumSize(460, 420);
  QTest::qWait(20);
  EXPECT_GT(f.sub->height(), before.height());
  EXPECT_TRUE(f.Area().contains(f.sub->geometry()))
      << f.sub->x() << "," << f.sub->y() << " " << f.sub->width() << "x" << f.sub->height();
  EXPECT_EQ(f.sub->x(), 40) << "moved no further than it had to";
  EXPECT_EQ(f.sub->geometry().bottom(), f.Area().bottom());
  EXPECT_FALSE(f.window->PageView()->verticalScrollBar()->isVisible());
}

TEST(AddInWindow, APageTallerThanTheAreaScrollsInsideAWindowAtTheTop) {
  for (const bool grows : {false, true}) {
    SCOPED_TRACE(grows);
    AreaFixture f(QSize(900, 500), grows ? QSize(280, 200) : QSize(780, 760));
    if (grows)
      f.body->setMinimumSize(780, 760);
    QTest::qWait(20); // the view shows or hides its scroll bars once it has its size
    const QRect area = f.Area();
    EXPECT_TRUE(area.contains(f.sub->geometry()))
        << f.sub->x() << "," << f.sub->y() << " " << f.sub->width() << "x" << f.sub->height();
    EXPECT_EQ(f.sub->y(), 0) << "the title bar at the top of the area";
    EXPECT_EQ(f.mdi->verticalScrollBar()->value(), 0);
    // The page scrolls inside the window; the window's own buttons stay in it.
    QScrollArea *view = f.window->PageView();
    EXPECT_TRUE(view->verticalScrollBar()->isVisible());
    EXPECT_FALSE(view->horizontalScrollBar()->isVisible());
    EXPECT_EQ(f.window->picFrame()->height(), f.form->widgets.frame->height());
    view->ensureWidgetVisible(f.pageButton);
    const QRect shown(f.pageButton->mapTo(view->viewport(), QPoint(0, 0)), f.pageButton->size());
    EXPECT_TRUE(view->viewport()->rect().contains(shown)) << "the page's last button scrolled into sight";
    for (int index : {0, 1, 2})
      EXPECT_TRUE(
          f.window->rect().contains(f.window->cmdButton(index)->geometry().translated(f.window->picButtons()->pos())));
  }
}

// The main window's arrangements (Tile, Cascade) give a window that holds
// its size a new fixed size between its least and the size it asks for: the
// page then scrolls inside the window, the buttons stay in it, and the
// window keeps no more than it needs.
TEST(AddInWindow, ASizeGivenByAnArrangementScrollsThePageAndKeepsTheButtons) {
  AreaFixture f(QSize(1000, 800), QSize(460, 420));
  QTest::qWait(20);
  const QSize natural = f.window->size();
  const QSize least = f.window->minimumSizeHint();
  const int bar = f.window->PageView()->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  EXPECT_EQ(f.window->sizeHint(), natural + QSize(bar, bar)) << "room for the page's scroll bars";
  ASSERT_LT(least.width(), natural.width());
  ASSERT_LT(least.height(), natural.height());
  // Never cut short of the page's button across (the page may scroll down):
  // its view keeps the button and a scroll bar beside it.
  const int buttonRight = f.pageButton->mapTo(f.window->picFrame(), QPoint(f.pageButton->width(), 0)).x();
  EXPECT_GE(least.width(), buttonRight + bar);
  const struct {
    const char *what;
    QSize given, kept;
    bool down, across;
  } cases[] = {
      {"all it asks for", natural + QSize(bar, bar), natural, false, false},
      {"less height, a bar's width more", natural + QSize(bar, -120), natural + QSize(bar, -120), true, false},
      {"less width, a bar's height more", natural + QSize(-100, bar), natural + QSize(-100, bar), false, true},
      {"less of both", natural - QSize(100, 150), natural - QSize(100, 150), true, true},
      {"less than the least", QSize(60, 40), least, true, true},
      {"back to its own size", natural, natural, false, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    f.sub->setGeometry(QRect(QPoint(10, 10), c.given.grownBy(f.sub->contentsMargins())));
    f.window->setFixedSize(c.given);
    QTest::qWait(20);
    EXPECT_EQ(f.window->size(), c.kept);
    EXPECT_EQ(f.sub->size(), c.kept.grownBy(f.sub->contentsMargins())) << "the frame follows the window";
    EXPECT_EQ(f.sub->pos(), QPoint(10, 10));
    QScrollArea *view = f.window->PageView();
    EXPECT_EQ(view->verticalScrollBar()->isVisible(), c.down);
    EXPECT_EQ(view->horizontalScrollBar()->isVisible(), c.across);
    EXPECT_TRUE(f.window->rect().contains(view->geometry()));
    EXPECT_TRUE(f.window->rect().contains(f.window->sbStatusBar()->geometry()));
    for (int index : {0, 1, 2})
      EXPECT_TRUE(
          f.window->rect().contains(f.window->cmdButton(index)->geometry().translated(f.window->picButtons()->pos())))
          << "button " << index;
    // The user still cannot change the size by the border.
    EXPECT_EQ(f.window->minimumSize(), f.window->maximumSize());
  }
}

TEST(AddInWindow, WithoutAFormTheWindowIsShownEmpty) {
  AddInFixture f;
  f.window->setAddInForm(nullptr);
  EXPECT_TRUE(f.window->isVisible());
  EXPECT_FALSE(f.window->picButtons()->isVisible());
  EXPECT_TRUE(f.window->close());
}

} // namespace

namespace {

// A two-step tool in the main window: the first step's Next hides it and
// shows the second. The keyboard starts each step on its first field (not on
// OK, where Enter would end the tool), and every caption of each step has a
// key of its own that none of the menus has.
TEST(AddInWindow, EachStepStartsOnItsFirstFieldWithKeysBesideTheMenus) {
  QMainWindow main;
  for (const char *title : {"&File", "&Edit", "&Tools", "&Help"})
    main.menuBar()->addMenu(QString::fromLatin1(title));
  auto *mdi = new QMdiArea;
  main.setCentralWidget(mdi);
  main.resize(900, 700);
  main.show();
  main.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
  Shell shell;
  shell.main = &main;
  auto form = std::make_shared<AddInForm>();
  auto *page = new QWidget(&form->widgets.home);
  auto *layout = new QVBoxLayout(page);
  auto *first = new QWidget(page);
  auto *firstLayout = new QVBoxLayout(first);
  auto *name = new QLineEdit(first);
  auto *nameCaption = new QLabel("Name", first);
  nameCaption->setBuddy(name);
  auto *next = new QPushButton("Next", first);
  for (QWidget *w : {static_cast<QWidget *>(nameCaption), static_cast<QWidget *>(name), static_cast<QWidget *>(next)})
    firstLayout->addWidget(w);
  auto *second = new QWidget(page);
  auto *secondLayout = new QVBoxLayout(second);
  auto *stepCaption = new QLabel("Increment", second);
  auto *stepSize = new QComboBox(second);
  stepCaption->setBuddy(stepSize);
  auto *test = new QPushButton("&Test", second);
  for (QWidget *w :
       {static_cast<QWidget *>(stepCaption), static_cast<QWidget *>(stepSize), static_cast<QWidget *>(test)})
    secondLayout->addWidget(w);
  second->hide();
  layout->addWidget(first);
  layout->addWidget(second);
  QObject::connect(next, &QPushButton::clicked, page, [first, second] {
    first->hide();
    second->show();
  });
  form->widgets.frame = page;
  QPointer<FrmAddIn> window = new FrmAddIn(&shell, std::make_shared<Cmds>());
  QMdiSubWindow *sub = mdi->addSubWindow(window);
  sub->show();
  window->setAddInForm(form);
  QCoreApplication::processEvents();
  const QSet<QChar> menus{u'f', u'e', u't', u'h'};

  EXPECT_EQ(QApplication::focusWidget(), name);
  EXPECT_EQ(testsupport::AccessKeyFaults(window, menus), QStringList());
  next->setFocus();
  QTest::keyClick(next, Qt::Key_Space);
  QTest::qWait(20);
  EXPECT_EQ(QApplication::focusWidget(), stepSize) << "the second step starts on its first field";
  EXPECT_EQ(testsupport::AccessKeyFaults(window, menus), QStringList());
  delete window.data();
}

} // namespace
