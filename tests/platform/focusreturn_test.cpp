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
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

namespace {

QLineEdit *NamedBox(QWidget *parent, const QString &name) {
  auto *box = new QLineEdit(parent);
  box->setObjectName(name);
  box->setAccessibleName(name);
  return box;
}

// A main window with a document area holding an "editor" window: its frame
// (a bare holder that can take the focus) over a named list and a field.
struct Program {
  QMainWindow main;
  QMdiArea *area = new QMdiArea;
  QWidget *editor = new QWidget;
  QLineEdit *tree = nullptr;
  QLineEdit *field = nullptr;
  QMdiSubWindow *editorSub = nullptr;

  Program() {
    focusreturn::Install();
    main.setCentralWidget(area);
    editor->setFocusPolicy(Qt::StrongFocus);
    auto *layout = new QVBoxLayout(editor);
    tree = NamedBox(editor, QStringLiteral("tree"));
    field = NamedBox(editor, QStringLiteral("field"));
    layout->addWidget(tree);
    layout->addWidget(field);
    editorSub = area->addSubWindow(editor);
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
