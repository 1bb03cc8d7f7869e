// Where the keyboard lands when a window goes: back on the control that had
// it before the window opened, whatever kind of window it was (a top-level
// window such as the help window, a dialog, a window of the main window's
// document area); on the first named control of the window in front when
// that control is gone; and left alone when a window opened since took it.

#include "focusreturn.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

QLineEdit *NamedBox(QWidget *parent, const QString &name) {
  auto *box = new QLineEdit(parent);
  box->setObjectName(name);
  box->setAccessibleName(name);
  return box;
}

// An "editor" window of the document area: its frame (a bare holder that
// can take the focus) over a named list and a field.
struct Editor {
  QWidget *frame = new QWidget;
  QLineEdit *tree = nullptr;
  QLineEdit *field = nullptr;
  QMdiSubWindow *sub = nullptr;

  explicit Editor(QMdiArea *area, const QString &name = QString()) {
    frame->setFocusPolicy(Qt::StrongFocus);
    auto *layout = new QVBoxLayout(frame);
    tree = NamedBox(frame, name + QStringLiteral("tree"));
    field = NamedBox(frame, name + QStringLiteral("field"));
    layout->addWidget(tree);
    layout->addWidget(field);
    sub = area->addSubWindow(frame);
  }
};

// A main window with a document area holding an editor window.
struct Program {
  QMainWindow main;
  QMdiArea *area = new QMdiArea;
  Editor first{area};
  QWidget *editor = first.frame;
  QLineEdit *tree = first.tree;
  QLineEdit *field = first.field;
  QMdiSubWindow *editorSub = first.sub;

  Program() {
    focusreturn::Install();
    main.setCentralWidget(area);
    main.resize(800, 600);
    main.show();
    main.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&main));
    tree->setFocus();
    QCoreApplication::processEvents();
  }
  ~Program() {
    for (QWidget *top : QApplication::topLevelWidgets())
      if (top != &main && top->isVisible())
        top->hide();
  }

  // A second editor, opened after the first.
  std::optional<Editor> other;
  // A window the user's action opened while another was open.
  std::optional<Editor> opened;
  void OpenOther() {
    other.emplace(area, QStringLiteral("other "));
    other->sub->show();
    QCoreApplication::processEvents();
  }

  // A window of the document area with a field that takes the keyboard.
  QMdiSubWindow *OpenTool(QLineEdit **toolField = nullptr) {
    auto *tool = new QWidget;
    auto *layout = new QVBoxLayout(tool);
    QLineEdit *box = NamedBox(tool, QStringLiteral("toolField"));
    layout->addWidget(box);
    layout->addWidget(new QPushButton(QStringLiteral("OK"), tool));
    QMdiSubWindow *sub = area->addSubWindow(tool);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->show();
    area->setActiveSubWindow(sub);
    box->setFocus();
    if (toolField)
      *toolField = box;
    return sub;
  }
};

// Lets the deferred hand-back run.
void Settle() {
  for (int i = 0; i < 5; ++i) {
    QCoreApplication::processEvents();
    QTest::qWait(10);
  }
}

TEST(FocusReturn, AClosedWindowOfAnyKindGivesTheKeyboardBackToTheControlThatHadIt) {
  const struct {
    const char *kind;
    std::function<QWidget *(Program &)> open; // the window, with the keyboard in it
  } cases[] = {
      {"a top-level window",
       [](Program &) -> QWidget * {
         auto *help = new QMainWindow;
         help->setAttribute(Qt::WA_DeleteOnClose);
         help->setCentralWidget(NamedBox(help, QStringLiteral("page")));
         help->show();
         help->activateWindow();
         help->centralWidget()->setFocus();
         return help;
       }},
      {"a dialog",
       [](Program &program) -> QWidget * {
         auto *dialog = new QDialog(&program.main);
         dialog->setAttribute(Qt::WA_DeleteOnClose);
         NamedBox(dialog, QStringLiteral("password"));
         dialog->show();
         dialog->activateWindow();
         dialog->findChild<QLineEdit *>()->setFocus();
         return dialog;
       }},
      {"a window of the document area", [](Program &program) -> QWidget * { return program.OpenTool(); }},
  };
  for (const auto &c : cases) {
    Program program;
    ASSERT_EQ(QApplication::focusWidget(), program.tree) << c.kind;
    const QPointer<QWidget> window = c.open(program);
    QCoreApplication::processEvents();
    ASSERT_TRUE(window->isAncestorOf(QApplication::focusWidget())) << c.kind;
    window->close();
    Settle();
    EXPECT_EQ(QApplication::focusWidget(), program.tree) << c.kind;
    EXPECT_EQ(QApplication::activeWindow(), &program.main) << c.kind;
    EXPECT_EQ(program.area->activeSubWindow(), program.editorSub) << c.kind;
  }
}

// Where the control the keyboard goes back to is not the one the window in
// front would give it: the tree after work that disabled it (the toolkit
// handed the keyboard on to the next control of the editor, or to nothing),
// and an opener whose window is no longer in front. And where a window the
// user's action opened meanwhile stands in front of the opener (a file
// opened from the file dialog, a new sequence over a tool): it keeps the
// front and the keyboard.
TEST(FocusReturn, TheControlThatHadTheKeyboardWhenTheWindowOpenedHasItBackNotTheOneItsWindowWouldGive) {
  const struct {
    const char *when;
    // Done with the tree of the first editor focused; opens the window
    // (with the keyboard in it) and closes it again, with what goes on in
    // between. Returns where the keyboard belongs then: nullptr for that
    // tree.
    std::function<QWidget *(Program &)> walk;
  } cases[] = {
      {"work disabled the tree just before the window opened, and let it go before it closed",
       [](Program &program) -> QWidget * {
         program.tree->setEnabled(false);
         EXPECT_EQ(QApplication::focusWidget(), program.field) << "the toolkit hands the keyboard on";
         QMdiSubWindow *tool = program.OpenTool();
         QCoreApplication::processEvents();
         program.tree->setEnabled(true);
         tool->close();
         Settle();
         return nullptr;
       }},
      {"work disabled the whole editor, and let it go only after the window closed",
       [](Program &program) -> QWidget * {
         program.editor->setEnabled(false);
         QMdiSubWindow *tool = program.OpenTool();
         QCoreApplication::processEvents();
         tool->close();
         Settle();
         program.editor->setEnabled(true);
         Settle();
         return nullptr;
       }},
      {"work disabled the tree while the window was open, and let it go after it closed",
       [](Program &program) -> QWidget * {
         QMdiSubWindow *tool = program.OpenTool();
         QCoreApplication::processEvents();
         program.tree->setEnabled(false);
         tool->close();
         Settle();
         program.tree->setEnabled(true);
         Settle();
         return nullptr;
       }},
      // A command page taken down and put up again by work on the file
      // (Validate File): the field it stands on loses the keyboard to the
      // next control of the window.
      {"work took the field's page out of sight and put it back before the window opened",
       [](Program &program) -> QWidget * {
         program.field->setFocus(Qt::TabFocusReason);
         QCoreApplication::processEvents();
         program.field->hide();
         EXPECT_NE(QApplication::focusWidget(), program.field) << "the toolkit hands the keyboard on";
         program.field->show();
         QMdiSubWindow *tool = program.OpenTool();
         QCoreApplication::processEvents();
         tool->close();
         Settle();
         return program.field;
       }},
      {"work took the field's page out of sight and put it back only after the window closed",
       [](Program &program) -> QWidget * {
         program.field->setFocus(Qt::TabFocusReason);
         QCoreApplication::processEvents();
         program.field->hide();
         QMdiSubWindow *tool = program.OpenTool();
         QCoreApplication::processEvents();
         tool->close();
         Settle();
         program.field->show();
         Settle();
         return program.field;
       }},
      {"the window was brought back from the Window menu with the keyboard on another control",
       [](Program &program) -> QWidget * {
         QMdiSubWindow *tool = program.OpenTool();
         QCoreApplication::processEvents();
         program.area->setActiveSubWindow(program.editorSub);
         program.field->setFocus(Qt::MouseFocusReason);
         QCoreApplication::processEvents();
         focusreturn::BroughtToFront(tool);
         program.area->setActiveSubWindow(tool);
         tool->widget()->findChild<QLineEdit *>()->setFocus();
         QCoreApplication::processEvents();
         tool->close();
         Settle();
         return program.field;
       }},
      {"the window was closed from another editor brought in front meanwhile",
       [](Program &program) -> QWidget * {
         QMdiSubWindow *tool = program.OpenTool();
         QCoreApplication::processEvents();
         program.area->setActiveSubWindow(program.other->sub);
         program.other->field->setFocus();
         QCoreApplication::processEvents();
         EXPECT_EQ(QApplication::focusWidget(), program.other->field);
         tool->close();
         Settle();
         return nullptr;
       }},
      // File > Open: the file dialog closes and the new file's window opens
      // in front before the keyboard has found a place in it (the document
      // area gives it to the new window's bare frame).
      {"File > Open: the file named in the file dialog opened as the dialog closed",
       [](Program &program) -> QWidget * {
         auto *dialog = new QDialog(&program.main);
         dialog->setAttribute(Qt::WA_DeleteOnClose);
         QLineEdit *name = NamedBox(dialog, QStringLiteral("File name"));
         dialog->show();
         dialog->activateWindow();
         name->setFocus();
         QCoreApplication::processEvents();
         EXPECT_EQ(QApplication::focusWidget(), name);
         dialog->close();
         program.opened.emplace(program.area, QStringLiteral("opened "));
         program.opened->sub->show();
         program.area->setActiveSubWindow(program.opened->sub);
         program.opened->frame->setFocus();
         Settle();
         return program.opened->tree;
       }},
      {"a new sequence opened in front of a tool, and the tool closed itself",
       [](Program &program) -> QWidget * {
         QMdiSubWindow *tool = program.OpenTool();
         QCoreApplication::processEvents();
         program.opened.emplace(program.area, QStringLiteral("new "));
         program.opened->sub->show();
         program.area->setActiveSubWindow(program.opened->sub);
         program.opened->frame->setFocus();
         QCoreApplication::processEvents();
         tool->close();
         Settle();
         return program.opened->tree;
       }},
  };
  for (const auto &c : cases) {
    Program program;
    program.OpenOther();
    program.area->setActiveSubWindow(program.editorSub);
    program.tree->setFocus();
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), program.tree) << c.when;
    QWidget *expected = c.walk(program);
    if (!expected)
      expected = program.tree;
    EXPECT_EQ(QApplication::focusWidget(), expected)
        << c.when << ": the keyboard is on "
        << qPrintable(QApplication::focusWidget() ? QApplication::focusWidget()->objectName()
                                                  : QStringLiteral("nothing"));
    EXPECT_TRUE(program.area->activeSubWindow() && program.area->activeSubWindow()->isAncestorOf(expected))
        << c.when << ": the window in front is not the one the keyboard belongs in";
    EXPECT_EQ(QApplication::activeWindow(), &program.main) << c.when;
  }
}

TEST(FocusReturn, WithTheControlGoneTheWindowInFrontsFirstNamedControlTakesIt) {
  Program program;
  program.tree->setFocus();
  QCoreApplication::processEvents();
  QMdiSubWindow *tool = program.OpenTool();
  QCoreApplication::processEvents();
  delete program.tree;
  program.tree = nullptr;
  // The toolkit hands the keyboard on to the editor's bare frame.
  tool->close();
  program.editor->setFocus();
  Settle();
  EXPECT_EQ(QApplication::focusWidget(), program.field);
}

TEST(FocusReturn, AWindowOpenedSinceKeepsTheKeyboardItTook) {
  Program program;
  QMdiSubWindow *first = program.OpenTool();
  QCoreApplication::processEvents();
  QLineEdit *secondField = nullptr;
  program.OpenTool(&secondField);
  QCoreApplication::processEvents();
  ASSERT_EQ(QApplication::focusWidget(), secondField);
  first->close();
  Settle();
  EXPECT_EQ(QApplication::focusWidget(), secondField);
}

// An editor coming forward may do work that opens and closes a window of
// its own (a page reading another file under a progress window, a message).
// That close must not bring the editor left behind forward again, whose
// work would close a window in turn: the two would swap without end. The
// user switches to the other editor once by a key, as Ctrl+Tab does (the
// editor left still has the keyboard as the other comes forward); the
// windows of the document area that come forward are counted until the
// program falls idle.
TEST(FocusReturn, AWindowClosedByAnEditorComingForwardStartsNoChainOfActivations) {
  const struct {
    const char *window;
    bool takesKeyboard;
    int mostForward; // windows brought forward in all: the user's, and the hand-backs'
  } cases[] = {
      // It took the keyboard from the editor left: that one may come back
      // once, and no more.
      {"a window that takes the keyboard", true, 2},
      // It took nothing and gives nothing back: the editor chosen stays.
      {"a progress window, which takes no keyboard", false, 1},
  };
  for (const auto &c : cases) {
    Program program;
    program.OpenOther();
    program.area->setActiveSubWindow(program.editorSub);
    program.tree->setFocus();
    Settle();
    int forward = 0;
    const auto connection =
        QObject::connect(program.area, &QMdiArea::subWindowActivated, program.area, [&](QMdiSubWindow *sub) {
          if (!sub)
            return;
          ++forward;
          // The window of the editor's work, gone before the work ends.
          auto *work = new QWidget(nullptr, Qt::Tool);
          work->setAttribute(Qt::WA_DeleteOnClose);
          if (!c.takesKeyboard) {
            work->setAttribute(Qt::WA_ShowWithoutActivating);
            work->setWindowFlag(Qt::WindowDoesNotAcceptFocus);
          }
          auto *layout = new QVBoxLayout(work);
          QLineEdit *box = NamedBox(work, QStringLiteral("work"));
          layout->addWidget(box);
          work->show();
          if (c.takesKeyboard) {
            work->activateWindow();
            box->setFocus();
          }
          QCoreApplication::processEvents();
          work->close();
        });
    QShortcut next(QKeySequence(Qt::Key_F7), &program.main);
    QObject::connect(&next, &QShortcut::activated, program.area, &QMdiArea::activateNextSubWindow);
    QTest::keyClick(program.tree, Qt::Key_F7);
    QTest::qWait(1000);
    const int afterASecond = forward;
    QTest::qWait(300);
    QObject::disconnect(connection);
    Settle();
    EXPECT_LE(afterASecond, c.mostForward) << c.window << ": windows came forward " << afterASecond << " times";
    EXPECT_EQ(forward, afterASecond) << c.window << ": windows still come forward";
    if (!c.takesKeyboard) {
      EXPECT_EQ(program.area->activeSubWindow(), program.other->sub) << c.window;
      EXPECT_EQ(QApplication::focusWidget(), program.other->tree) << c.window;
    }
  }
}

TEST(FocusReturn, ANamedControlIsShownEnabledFocusableNamedAndNoHolder) {
  QWidget window;
  auto *layout = new QVBoxLayout(&window);
  QLineEdit *named = NamedBox(&window, QStringLiteral("Seconds"));
  auto *unnamed = new QLineEdit(&window);
  auto *button = new QPushButton(QStringLiteral("Start"), &window);
  auto *holder = new QWidget(&window);
  holder->setFocusPolicy(Qt::StrongFocus);
  holder->setAccessibleName(QStringLiteral("page"));
  QLineEdit *disabled = NamedBox(&window, QStringLiteral("Volume"));
  disabled->setEnabled(false);
  QLineEdit *hidden = NamedBox(&window, QStringLiteral("Speed"));
  hidden->hide();
  auto *noFocus = new QPushButton(QStringLiteral("Help"), &window);
  noFocus->setFocusPolicy(Qt::NoFocus);
  for (QWidget *w : {static_cast<QWidget *>(named), static_cast<QWidget *>(unnamed), static_cast<QWidget *>(button),
                     holder, static_cast<QWidget *>(disabled), static_cast<QWidget *>(noFocus)})
    layout->addWidget(w);
  window.show();
  const struct {
    const char *what;
    QWidget *control;
    bool named;
  } cases[] = {
      {"a named box", named, true},
      {"a box without a name", unnamed, false},
      {"a button with a caption", button, true},
      {"a bare holder, even named", holder, false},
      {"a disabled box", disabled, false},
      {"a hidden box", hidden, false},
      {"a button that takes no focus", noFocus, false},
      {"the window itself", &window, false},
      {"nothing", nullptr, false},
  };
  for (const auto &c : cases)
    EXPECT_EQ(focusreturn::IsNamedControl(c.control), c.named) << c.what;
  EXPECT_EQ(focusreturn::FirstNamedControl(&window), named);
}

} // namespace
