// The program worked by keyboard, on the shipped configuration with the
// real driver and its plug-ins (no instrument answers): F6 and Shift+F6 go
// round the panes, the toolbox's buttons take the focus and add their
// command by Enter, Space or the arrow keys' neighbours, the tree's pop-up
// menu opens by key at the selected command, the editor holds no list out
// of sight or without a name, a closed toolbox comes back, the Add-Ins items have access keys of their own, and the
// options answer Enter and Escape. The walk of a whole sequence by keys on a virtual screen is in
// tests/walk/keyboard_walk_test.cpp.

#include "accessiblesweep.h"
#include "cmdfields.h"
#include "editor/frmsequenceeditor.h"
#include "firstrun/firstrunhelpers.h"
#include "hosts/frmaddin.h"
#include "hosts/frmconfig.h"
#include "hosts/frmrun.h"
#include "shell/frmtoolbox.h"
#include "shell/mnemonics.h"
#include "validation/frmglobalvalues.h"
#include "validation/frmvalidate.h"
#include "validation/runchain.h"
#include "wiring/editorwindow.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSet>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

const QString kMain = QStringLiteral("MAINSEQUENCE.1");

void Settle() {
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

QString FocusName() {
  const QWidget *focus = QApplication::focusWidget();
  return focus ? QString::fromLatin1(focus->metaObject()->className()) + u' ' + focus->objectName()
               : QStringLiteral("nothing");
}

bool FocusInside(const QWidget *area) {
  const QWidget *focus = QApplication::focusWidget();
  return area && focus && (focus == area || area->isAncestorOf(focus));
}

// A key pressed where the focus is, as the keyboard would.
void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QWidget *focus = QApplication::focusWidget();
  ASSERT_TRUE(focus) << "no focus for the key";
  QTest::keyClick(focus, Qt::Key(key), modifiers);
  Settle();
}

// The controls the keyboard goes round from the focus with Tab (Shift+Tab
// when `back`), the focus first, until it comes back to it or leaves the
// window.
QList<QWidget *> TabRound(const QWidget *window, bool back = false) {
  QList<QWidget *> round{QApplication::focusWidget()};
  for (int i = 0; i < 100; ++i) {
    Press(Qt::Key_Tab, back ? Qt::ShiftModifier : Qt::NoModifier);
    QWidget *focus = QApplication::focusWidget();
    if (!focus || focus == round.first() || !window->isAncestorOf(focus))
      break;
    round << focus;
  }
  return round;
}

// Something that only holds controls.
bool IsHolder(const QWidget *widget) {
  const QLatin1String kind(widget->metaObject()->className());
  return qobject_cast<const QScrollArea *>(widget) || kind == QLatin1String("QWidget") ||
         kind == QLatin1String("QFrame");
}

// Every button in sight that can be pressed; none missed by `round`.
QStringList ButtonsMissed(const QWidget *window, const QList<QWidget *> &round) {
  QStringList missed;
  for (QPushButton *button : window->findChildren<QPushButton *>())
    if (button->isVisibleTo(window) && button->isEnabled() && !round.contains(button))
      missed << button->objectName() + QStringLiteral(" \"") + button->text() + u'"';
  return missed;
}

// The frame a control stands in (its nearest group box), or null.
const QGroupBox *FrameOf(const QWidget *control) {
  for (const QWidget *up = control->parentWidget(); up; up = up->parentWidget())
    if (const auto *frame = qobject_cast<const QGroupBox *>(up))
      return frame;
  return nullptr;
}

// Each step of `round` that goes from a control up to one above it in the
// same frame (a row's height and more).
QStringList UpwardsInAFrame(const QList<QWidget *> &round, const QWidget *window) {
  QStringList faults;
  for (qsizetype i = 1; i < round.size(); ++i) {
    const QWidget *from = round.at(i - 1);
    const QWidget *to = round.at(i);
    const QGroupBox *frame = FrameOf(from);
    if (!frame || frame != FrameOf(to))
      continue;
    const int fromTop = from->mapTo(window, QPoint(0, 0)).y();
    const int toTop = to->mapTo(window, QPoint(0, 0)).y();
    if (toTop + to->height() <= fromTop)
      faults << QStringLiteral("%1 to %2 in %3").arg(from->objectName(), to->objectName(), frame->title());
  }
  return faults;
}

// Whether a window reads in columns: one of controls beside another, read
// after it from the top.
enum class Columns { No, Yes };

// Each step of `round` against the way the window reads: to a control
// neither lower down (its middle below the bottom of the one before) nor
// wholly to the right of it on the same row (or, in a window of columns,
// anywhere higher up: the top of the column beside). A step back up to the
// left, or left along a row, is always one.
QStringList AgainstTheScreen(const QList<QWidget *> &round, const QWidget *window, Columns columns) {
  QStringList faults;
  for (qsizetype i = 1; i < round.size(); ++i) {
    const QRect from(round.at(i - 1)->mapTo(window, QPoint(0, 0)), round.at(i - 1)->size());
    const QRect to(round.at(i)->mapTo(window, QPoint(0, 0)), round.at(i)->size());
    const bool lower = to.center().y() > from.bottom();
    const bool onTheRow = to.top() <= from.bottom() && to.bottom() >= from.top();
    const bool right = to.left() >= from.right() && (onTheRow || columns == Columns::Yes);
    if (!lower && !right)
      faults << QStringLiteral("%1 (%2,%3 %4x%5) to %6 (%7,%8 %9x%10)")
                    .arg(round.at(i - 1)->objectName())
                    .arg(from.x())
                    .arg(from.y())
                    .arg(from.width())
                    .arg(from.height())
                    .arg(round.at(i)->objectName())
                    .arg(to.x())
                    .arg(to.y())
                    .arg(to.width())
                    .arg(to.height());
  }
  return faults;
}

QStringList Names(const QList<QWidget *> &round) {
  QStringList names;
  for (const QWidget *stop : round)
    names << stop->objectName();
  return names;
}

// The option buttons of one choice: those of its button group, else those
// of its parent.
QList<QAbstractButton *> ChoiceOf(QRadioButton *option) {
  if (option->group())
    return option->group()->buttons();
  QList<QAbstractButton *> choice;
  for (QRadioButton *other : option->parentWidget()->findChildren<QRadioButton *>(Qt::FindDirectChildrenOnly))
    if (!other->group())
      choice << other;
  return choice;
}

// Each choice of option buttons under `page` that Tab does not stop at
// once, on its chosen button (on one of its buttons when none is chosen).
QStringList OptionStopsAmiss(const QList<QWidget *> &round, const QWidget *page) {
  QStringList faults;
  QSet<const QAbstractButton *> done;
  for (QRadioButton *option : page->findChildren<QRadioButton *>()) {
    if (done.contains(option) || !option->isVisible())
      continue;
    QList<QAbstractButton *> choice = ChoiceOf(option);
    for (const QAbstractButton *member : choice)
      done.insert(member);
    choice.removeIf([](const QAbstractButton *member) { return !member->isVisible() || !member->isEnabled(); });
    if (choice.isEmpty())
      continue;
    QStringList stops;
    const QAbstractButton *chosen = nullptr;
    for (const QAbstractButton *member : choice) {
      if (round.contains(const_cast<QAbstractButton *>(member)))
        stops << member->objectName();
      if (member->isChecked())
        chosen = member;
    }
    if (chosen ? stops != QStringList{chosen->objectName()} : stops.size() != 1)
      faults << QStringLiteral("the choice of %1 (chosen: %2) stops at %3")
                    .arg(option->objectName(), chosen ? chosen->objectName() : QStringLiteral("none"),
                         stops.isEmpty() ? QStringLiteral("none") : stops.join(u'+'));
  }
  return faults;
}

// The first control Tab reaches inside `page`, or null.
QWidget *FirstFieldOf(QWidget *page) {
  for (QWidget *w = page->nextInFocusChain(); w && w != page; w = w->nextInFocusChain())
    if (page->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && w->isVisible() &&
        w->isEnabled() && !qobject_cast<QTabBar *>(w))
      return w;
  return nullptr;
}

class KeyboardProgram : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(firstrun::PrepareWithNoInstrument());
    app = firstrun::StartProgram({});
    main = &app->Main();
    main->show();
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main));
    Settle();
  }
  void TearDown() override {
    if (QWidget *popup = QApplication::activePopupWidget())
      popup->close();
    firstrun::CloseProgram(app);
  }

  // A new sequence with its Main Sequence selected and the tree focused.
  frmSequenceEditor &NewSequence() {
    main->mnuFileNew_Click();
    Settle();
    EditorWindow *window = firstrun::ActiveEditor(*main);
    EXPECT_TRUE(window);
    frmSequenceEditor &editor = window->Editor();
    editor.ShowNode(kMain);
    editor.tvwList->setFocus();
    Settle();
    return editor;
  }

  // Adds a command of template `key` where the tree takes it: after the
  // first node that does (the Main Sequence, the procedure library, a
  // command before it); true when its page shows.
  bool AddCommand(frmSequenceEditor &editor, const QString &key) {
    QList<QTreeWidgetItem *> nodes;
    for (QTreeWidgetItemIterator it(editor.tvwList); *it; ++it)
      nodes << *it;
    for (QTreeWidgetItem *node : nodes) {
      editor.tvwList->setCurrentItem(node);
      Settle();
      editor.Toolbox_ButtonClick(key, QString());
      Settle();
      if (editor.CurrentKey().startsWith(key + u'.', Qt::CaseInsensitive) && editor.ShownPage())
        return true;
    }
    return false;
  }

  // The tool of the Add-Ins menu whose caption holds `name`, opened as the
  // menu opens it; null when the menu has none.
  FrmAddIn *OpenTool(const QString &name) {
    for (int n = 1; n <= 10; ++n) {
      QAction *entry = main->Menu(QStringLiteral("mnuAddInOption_%1").arg(n));
      if (!entry || !entry->isVisible() || !QString(entry->text()).remove(u'&').contains(name))
        continue;
      entry->trigger();
      Settle();
      return FrontTool();
    }
    return nullptr;
  }
  // "Options" from the Tools menu, else the tool of that name.
  HostWindow *OpenWindow(const QString &name) {
    if (name != QLatin1String("Options"))
      return OpenTool(name);
    main->mnuToolsOptions_Click();
    Settle();
    QMdiSubWindow *sub = main->mdiArea()->activeSubWindow();
    return sub ? qobject_cast<FrmConfig *>(sub->widget()) : nullptr;
  }
  FrmAddIn *FrontTool() {
    QMdiSubWindow *sub = main->mdiArea()->activeSubWindow();
    return sub ? qobject_cast<FrmAddIn *>(sub->widget()) : nullptr;
  }
  // The tools the Add-Ins menu shows, by their captions.
  QStringList Tools() const {
    QStringList tools;
    for (int n = 1; n <= 10; ++n)
      if (QAction *entry = main->Menu(QStringLiteral("mnuAddInOption_%1").arg(n)); entry && entry->isVisible())
        tools << QString(entry->text()).remove(u'&');
    return tools;
  }

  std::unique_ptr<Application> app;
  frmMain *main = nullptr;
};

TEST_F(KeyboardProgram, F6AndShiftF6GoRoundTheToolboxTheTreeThePageAndTheAddCommandBox) {
  frmSequenceEditor &editor = NewSequence();
  ASSERT_TRUE(editor.ShownPage()) << "the Main Sequence shows no page";
  ASSERT_EQ(QApplication::focusWidget(), editor.tvwList);
  const frmToolBox *toolbox = main->ToolBox();
  ASSERT_TRUE(toolbox && toolbox->isVisible());

  struct Pane {
    const char *name;
    std::function<bool()> holds;
  };
  const std::vector<Pane> round{
      {"the command page", [&] { return FocusInside(editor.ShownPage()); }},
      {"the Add Command box", [&] { return QApplication::focusWidget() == main->cboAddCommand(); }},
      {"the toolbox", [&] { return qobject_cast<QToolButton *>(QApplication::focusWidget()) && FocusInside(toolbox); }},
      {"the tree", [&] { return QApplication::focusWidget() == editor.tvwList; }},
  };
  for (const bool forward : {true, false}) {
    SCOPED_TRACE(forward ? "F6" : "Shift+F6");
    for (size_t step = 0; step < 2 * round.size(); ++step) {
      // Forward: page, box, toolbox, tree, ...; backward: toolbox, box, page, tree, ...
      const size_t at =
          forward ? step % round.size() : (round.size() - 2 - step % round.size() + round.size()) % round.size();
      Press(Qt::Key_F6, forward ? Qt::NoModifier : Qt::ShiftModifier);
      EXPECT_TRUE(round[at].holds()) << "expected " << round[at].name << ", the focus is on "
                                     << qPrintable(FocusName());
    }
  }

  // A pane that shows nothing to work in is passed over.
  QWidget *page = editor.ShownPage();
  page->hide();
  editor.tvwList->setFocus();
  Press(Qt::Key_F6);
  EXPECT_EQ(QApplication::focusWidget(), main->cboAddCommand()) << qPrintable(FocusName());
  page->show();
}

// Tab goes round the editor the way the window reads, on the page of every
// command the toolbox adds and of the Main Sequence: the lock boxes and the
// title along the top, the tree, the page beside it from its top, and the
// pane's buttons at the bottom, then back to the first lock box. Each stop
// lies after the one before: lower down, or to its right on the same row.
// Each page is walked as it opens and again after each of its option
// buttons is chosen (what a choice turns on is walked too); a choice of
// option buttons is one stop, on its chosen button.
TEST_F(KeyboardProgram, TabGoesRoundEveryCommandPageAsTheWindowReads) {
  // Room for the whole page: no part of it scrolled out below the buttons.
  main->resize(1600, 1200);
  frmSequenceEditor &editor = NewSequence();
  EditorWindow *window = firstrun::ActiveEditor(*main);
  ASSERT_TRUE(window);
  main->mdiArea()->activeSubWindow()->showMaximized();
  Settle();
  QStringList commands{QString()};
  for (const ToolboxButton &button : main->ToolBox()->Buttons())
    if (button.kind == ToolboxButton::Command && button.enabled)
      commands << button.key;
  ASSERT_TRUE(commands.contains(QStringLiteral("BRANCHTO")) && commands.contains(QStringLiteral("ASPIRATE")))
      << qPrintable(commands.join(u' '));

  QStringList faults;
  QStringList walked;
  const auto walk = [&](const QString &page) {
    editor.chkLock[0]->setFocus(Qt::TabFocusReason);
    Settle();
    const QList<QWidget *> round = TabRound(window);
    const QString stops = Names(round).join(u' ');
    walked << page;
    for (const QString &fault : AgainstTheScreen(round, window, Columns::No))
      faults << page + QStringLiteral(": against the screen: ") + fault + QStringLiteral("\n  round: ") + stops;
    for (const QString &fault : OptionStopsAmiss(round, editor.ShownPage()))
      faults << page + QStringLiteral(": ") + fault + QStringLiteral("\n  round: ") + stops;
    // Every part in its place in the round.
    const auto at = [&round](const QWidget *w) { return round.indexOf(const_cast<QWidget *>(w)); };
    qsizetype firstField = -1;
    for (qsizetype i = 0; i < round.size() && firstField < 0; ++i)
      if (editor.ShownPage()->isAncestorOf(round.at(i)))
        firstField = i;
    // (A page with nothing to set, Eject Pipette Head's, has no stop.)
    const bool fields = firstField >= 0 || FirstFieldOf(editor.ShownPage());
    if (at(editor.tvwList) != at(editor.txtDescription) + 1 ||
        (fields && (firstField != at(editor.tvwList) + 1 || at(editor.cmdButton(2)) <= firstField)))
      faults << page + QStringLiteral(": the title, the tree, the page and the buttons out of turn: ") + stops;
    // The last stop went on to the first lock box.
    if (QApplication::focusWidget() != editor.chkLock[0])
      faults << page + QStringLiteral(": the round ends on ") + FocusName();
  };

  for (const QString &command : commands) {
    SCOPED_TRACE(command.isEmpty() ? "MAINSEQUENCE" : qPrintable(command));
    if (command.isEmpty())
      editor.ShowNode(kMain);
    else if (!AddCommand(editor, command)) {
      faults << command + QStringLiteral(": the tree took it nowhere");
      continue;
    }
    Settle();
    testsupport::Dialogs().Clear();
    QWidget *page = editor.ShownPage();
    ASSERT_TRUE(page);
    const QString shown = editor.CurrentKey();
    walk(shown);
    // Each option button chosen in turn by a click.
    QStringList options;
    for (const QRadioButton *option : page->findChildren<QRadioButton *>())
      options << option->objectName();
    for (const QString &name : options) {
      auto *option = page->findChild<QRadioButton *>(name);
      if (!option || !option->isVisible() || !option->isEnabled() || option->isChecked())
        continue;
      option->click();
      Settle();
      testsupport::Dialogs().Clear();
      if (editor.ShownPage() != page || !option->isChecked()) {
        faults << shown + QStringLiteral(": a click left ") + name + QStringLiteral(" not chosen");
        continue;
      }
      walk(shown + QStringLiteral(" with ") + name);
    }
  }
  EXPECT_TRUE(faults.isEmpty()) << qPrintable(faults.join(u'\n'));
  EXPECT_GT(walked.size(), commands.size()) << "no page was walked with an option chosen";
}

// Tab enters a choice of option buttons on its chosen one, told to a
// screen reader as checked; Space there keeps the choice, and Shift+Tab
// back from the control after it comes to the same button.
TEST_F(KeyboardProgram, TabEntersAChoiceOnItsChosenButtonAndSpaceKeepsIt) {
  const struct {
    const char *command;
    const char *chosen;
    const char *other;
  } cases[] = {
      {"BRANCHTO", "chkDifferentFile", "chkThisFile"},
      {"BRANCHTO", "chkThisFile", "chkDifferentFile"},
      {"ASPIRATE", "optSpecificHeight", "optPredefinedHeight"},
      {"DISPENSE", "optSpecificHeight", "optPredefinedHeight"},
      {"DELAY", "optPressKey", "optDelay"},
  };
  frmSequenceEditor &editor = NewSequence();
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.chosen);
    ASSERT_TRUE(AddCommand(editor, QLatin1String(c.command)));
    QWidget *page = editor.ShownPage();
    auto *chosen = page->findChild<QRadioButton *>(QLatin1String(c.chosen));
    auto *other = page->findChild<QRadioButton *>(QLatin1String(c.other));
    ASSERT_TRUE(chosen && other);
    // The other button had the keyboard last, as when the user was there
    // before; the choice then made by a click.
    other->setFocus(Qt::TabFocusReason);
    Settle();
    chosen->click();
    Settle();
    testsupport::Dialogs().Clear();
    ASSERT_TRUE(chosen->isChecked());
    editor.tvwList->setFocus(Qt::TabFocusReason);
    Settle();
    for (int i = 0; i < 40 && QApplication::focusWidget() != chosen && QApplication::focusWidget() != other; ++i)
      Press(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), chosen) << "Tab entered on " << qPrintable(FocusName());
    QAccessibleInterface *told = QAccessible::queryAccessibleInterface(chosen);
    ASSERT_TRUE(told);
    EXPECT_TRUE(told->state().checked) << "told as not checked";
    EXPECT_TRUE(told->state().focused) << "not told as focused";
    Press(Qt::Key_Space);
    EXPECT_TRUE(chosen->isChecked() && !other->isChecked()) << "Space changed the choice";
    Press(Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), other) << "Tab went on to the button not chosen";
    Press(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), chosen) << "Shift+Tab came back to " << qPrintable(FocusName());
  }
}

// Validate File from wherever the keyboard is in the editor (a field of the
// page shown as much as the tree), then Escape on the validation window:
// the keyboard is back on that very control. The same when the validation
// window was brought back from the Window menu after Show: back on the
// control that had the keyboard when it came back.
TEST_F(KeyboardProgram, TheKeyboardComesBackToTheVeryControlItLeftForTheValidationWindow) {
  const struct {
    const char *from;
    const char *command; // shown, added when not the Main Sequence
    const char *control; // "" for the tree
    bool broughtBack;    // Show, the Window menu, then Escape
  } cases[] = {
      {"the tree", "", "", false},
      {"the Pre-Installed Pipette Head box", "", "chkPellionPreinstalledHead", false},
      {"the Pellion list", "", "cboDeviceType", false},
      {"a Call Procedure choice", "BRANCHTO", "cboGroup", false},
      {"the tree, the window brought back", "BRANCHTO", "", true},
      {"a Call Procedure choice, the window brought back", "BRANCHTO", "cboGroup", true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.from);
    frmSequenceEditor &editor = NewSequence();
    if (*c.command)
      editor.Toolbox_ButtonClick(QLatin1String(c.command), QString());
    Settle();
    QWidget *control = *c.control ? editor.ShownPage()->findChild<QWidget *>(QLatin1String(c.control))
                                  : static_cast<QWidget *>(editor.tvwList);
    ASSERT_TRUE(control);
    control->setFocus(Qt::TabFocusReason);
    Settle();
    ASSERT_EQ(QApplication::focusWidget(), control);

    main->Menu(QStringLiteral("mnuRunValidateFile"))->trigger();
    Settle();
    frmValidate *validation = app->Chain().ValidateWindow();
    ASSERT_TRUE(validation && validation->isVisible());
    ASSERT_TRUE(FocusInside(validation)) << qPrintable(FocusName());
    if (c.broughtBack) {
      // Show takes the keyboard to the failing command; the window comes
      // back from the Window menu while the keyboard is on the control.
      ASSERT_GT(validation->grdFail()->rowCount(), 0) << "the file has no failure to show";
      validation->grdFail()->setCurrentCell(0, 0);
      validation->cmdButton(5)->click();
      Settle();
      control = *c.control ? editor.ShownPage()->findChild<QWidget *>(QLatin1String(c.control))
                           : static_cast<QWidget *>(editor.tvwList);
      control->setFocus(Qt::TabFocusReason);
      Settle();
      ASSERT_EQ(QApplication::focusWidget(), control);
      QAction *entry = nullptr;
      for (QAction *item : main->Menu(QStringLiteral("mnuWindow"))->menu()->actions())
        if (item->objectName().startsWith(QStringLiteral("mnuWindowList_")) &&
            item->data().toString() == validation->windowTitle())
          entry = item;
      ASSERT_TRUE(entry) << "the Window menu does not list the validation window";
      entry->trigger();
      Settle();
      ASSERT_TRUE(FocusInside(validation)) << qPrintable(FocusName());
    }
    Press(Qt::Key_Escape);
    QTest::qWait(50);
    Settle();
    EXPECT_EQ(QApplication::focusWidget(), control) << "the keyboard is on " << qPrintable(FocusName());
    testsupport::Dialogs().QueueMsgBoxResult(msgbox::No);
    main->mdiArea()->activeSubWindow()->close();
    Settle();
  }
}

TEST_F(KeyboardProgram, ToolboxButtonsTakeTheFocusAndAddTheirCommandByEnterOrSpace) {
  frmSequenceEditor &editor = NewSequence();
  frmToolBox *toolbox = main->ToolBox();
  ASSERT_TRUE(toolbox);
  QToolButton *delay = toolbox->Button(QStringLiteral("DELAY"));
  ASSERT_TRUE(delay);
  EXPECT_EQ(delay->focusPolicy(), Qt::StrongFocus);
  for (const int key : {int(Qt::Key_Return), int(Qt::Key_Enter), int(Qt::Key_Space)}) {
    SCOPED_TRACE(key);
    editor.ShowNode(kMain);
    const int before = editor.oCmdFields->Count();
    delay->setFocus();
    ASSERT_TRUE(delay->hasFocus());
    Press(key);
    EXPECT_EQ(editor.oCmdFields->Count(), before + 1) << "no command was added";
    EXPECT_TRUE(editor.CurrentKey().startsWith(QStringLiteral("DELAY."))) << qPrintable(editor.CurrentKey());
    EXPECT_EQ(QApplication::focusWidget(), editor.tvwList) << "the new command's tree has no focus";
  }

  // The arrow keys go along the rows and down the columns of two.
  std::vector<QToolButton *> order;
  for (const ToolboxButton &button : toolbox->Buttons())
    if (button.kind == ToolboxButton::Command && button.enabled)
      order.push_back(toolbox->Button(button.key));
  ASSERT_GE(order.size(), 4u);
  order.front()->setFocus();
  Press(Qt::Key_Right);
  EXPECT_EQ(QApplication::focusWidget(), order[1]) << qPrintable(FocusName());
  Press(Qt::Key_Left);
  EXPECT_EQ(QApplication::focusWidget(), order[0]) << qPrintable(FocusName());
  Press(Qt::Key_Down);
  EXPECT_EQ(QApplication::focusWidget(), order[2]) << qPrintable(FocusName());
  Press(Qt::Key_Up);
  EXPECT_EQ(QApplication::focusWidget(), order[0]) << qPrintable(FocusName());
  // F6 comes back to the button that had the focus last.
  order[1]->setFocus();
  editor.tvwList->setFocus();
  Press(Qt::Key_F6, Qt::ShiftModifier);
  EXPECT_EQ(QApplication::focusWidget(), order[1]) << qPrintable(FocusName());
}

TEST_F(KeyboardProgram, TheTreesMenuOpensByKeyAtTheSelectedCommand) {
  frmSequenceEditor &editor = NewSequence();
  QTreeWidgetItem *node = editor.Node(kMain);
  ASSERT_TRUE(node);
  const QRect caption = editor.tvwList->visualItemRect(node);
  const QPoint below = editor.tvwList->viewport()->mapToGlobal(caption.bottomLeft());
  const auto opened = [&](const char *how) {
    QWidget *popup = QApplication::activePopupWidget();
    EXPECT_EQ(popup, main->mnuEditpopup()) << how << " opened no pop-up menu";
    if (!popup)
      return;
    // At the selected command, just below its caption.
    EXPECT_LE(std::abs(popup->y() - below.y()), caption.height()) << how;
    EXPECT_LE(std::abs(popup->x() - below.x()), 3 * caption.height()) << how;
    EXPECT_TRUE(main->Menu(QStringLiteral("mnuEditPopupAdd"))->isVisible());
    popup->close();
    Settle();
  };
  Press(Qt::Key_F10, Qt::ShiftModifier);
  opened("Shift+F10");
  // The Menu key reaches the focused tree as a context-menu event from the keyboard.
  QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(1, 1), editor.tvwList->mapToGlobal(QPoint(1, 1)));
  QApplication::sendEvent(editor.tvwList, &menuKey);
  Settle();
  opened("the Menu key");
}

// The editor parks the keyboard on nothing a user cannot see: it holds no
// list or tree of its own out of sight or without a name (a screen reader
// would find it among the editor's controls, and be told of it as focused).
TEST_F(KeyboardProgram, TheEditorHoldsNoListOutOfSightOrWithoutAName) {
  frmSequenceEditor &editor = NewSequence();
  const QRect inside(QPoint(0, 0), editor.size());
  QStringList faults;
  for (QAbstractItemView *view : editor.findChildren<QAbstractItemView *>(Qt::FindDirectChildrenOnly)) {
    const QRect at(view->mapTo(&editor, QPoint(0, 0)), view->size());
    if (!inside.intersects(at))
      faults << view->objectName() + QStringLiteral(" lies out of sight");
    if (QAccessible::queryAccessibleInterface(view)->text(QAccessible::Name).trimmed().isEmpty())
      faults << view->objectName() + QStringLiteral(" has no name");
  }
  EXPECT_TRUE(faults.isEmpty()) << qPrintable(faults.join(u'\n'));
}

TEST_F(KeyboardProgram, AClosedToolboxComesBackFromTheViewMenuAndTheToolbar) {
  frmToolBox *toolbox = main->ToolBox();
  ASSERT_TRUE(toolbox && toolbox->isVisible());
  QAction *entry = main->Menu(QStringLiteral("mnuViewToolbox"));
  ASSERT_TRUE(entry);
  EXPECT_TRUE(entry->isChecked());
  EXPECT_EQ(entry->text().count(u'&'), 1) << qPrintable(entry->text());
  QAction *button = main->ToolbarButton(QStringLiteral("_10"));
  ASSERT_TRUE(button);
  EXPECT_EQ(button->toolTip().trimmed(), QStringLiteral("Toolbox"));

  for (QAction *comesBack : {entry, button}) {
    SCOPED_TRACE(qPrintable(comesBack->objectName()));
    toolbox->close();
    Settle();
    EXPECT_FALSE(toolbox->isVisible());
    EXPECT_FALSE(entry->isChecked()) << "the View menu still ticks a closed toolbox";
    comesBack->trigger();
    Settle();
    EXPECT_TRUE(toolbox->isVisible()) << "the toolbox did not come back";
    EXPECT_TRUE(entry->isChecked());
  }
  // The View menu's entry also closes it.
  entry->trigger();
  Settle();
  EXPECT_FALSE(toolbox->isVisible());
  entry->trigger();
  Settle();
  EXPECT_TRUE(toolbox->isVisible());
}

TEST_F(KeyboardProgram, EveryItemOfTheBarAndOfTheViewAndAddInsMenusHasAnAccessKeyOfItsOwn) {
  for (const char *name : {"the bar", "mnuView", "mnuAddIn"}) {
    SCOPED_TRACE(name);
    QAction *menu = main->Menu(QLatin1String(name));
    ASSERT_TRUE(menu ? menu->menu() != nullptr : QLatin1String(name) == QLatin1String("the bar"));
    QSet<QChar> keys;
    int items = 0;
    for (const QAction *item : menu ? menu->menu()->actions() : main->menuBar()->actions()) {
      if (item->isSeparator() || !item->isVisible())
        continue;
      ++items;
      const QString text = item->text();
      const qsizetype at = text.indexOf(u'&');
      ASSERT_TRUE(at >= 0 && at + 1 < text.size()) << qPrintable(text) << " has no access key";
      EXPECT_FALSE(keys.contains(text.at(at + 1).toLower())) << qPrintable(text) << " shares its access key";
      keys.insert(text.at(at + 1).toLower());
    }
    EXPECT_GT(items, 1) << "the menu shows too few items to tell";
  }
}

TEST(Mnemonics, EachItemGetsAFreeLetterOfItsOwnAndKeepsOneThatIsFree) {
  const struct {
    QStringList captions, expected;
  } cases[] = {
      // Add-in captions come without keys: a word's first free letter.
      {{"Pellion Setup", "Calibrate XY", "Calibrate Z", "Change Head"},
       {"&Pellion Setup", "&Calibrate XY", "Calibrate &Z", "Change &Head"}},
      // A key taken before moves to a free letter, words' first letters first.
      {{"Toolbox &Text", "Toolbox &icon size", "&Toolbox"}, {"Toolbox &Text", "Toolbox &icon size", "T&oolbox"}},
      {{"&Setup", "&Settings"}, {"&Setup", "S&ettings"}},
      // Letter case does not make a key another.
      {{"&a", "A b"}, {"&a", "A &b"}},
      // "&&" is a plain ampersand, never a key.
      {{"Save && Go"}, {"&Save && Go"}},
      // No free letter: no key rather than a shared one.
      {{"A", "A", ""}, {"&A", "A", ""}},
  };
  for (const auto &c : cases)
    EXPECT_EQ(mnemonics::Unique(c.captions), c.expected) << qPrintable(c.captions.join(u'|'));
}

TEST(Mnemonics, ListEntriesAreNumberedOneToNineAsTheirKeys) {
  const struct {
    int number;
    const char *caption, *shown;
  } cases[] = {
      {1, "/data/plate.obs", "&1 /data/plate.obs"},
      {9, "Options", "&9 Options"},
      // The tenth as desktop programs have it; after it the number alone.
      {10, "Options", "1&0 Options"},
      {12, "Options", "12 Options"},
      // An "&" of the caption is shown, never a key.
      {2, "/R&D/a && b.obs", "&2 /R&&D/a &&&& b.obs"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(mnemonics::Numbered(c.number, QString::fromUtf8(c.caption)), QString::fromUtf8(c.shown)) << c.caption;
}

TEST_F(KeyboardProgram, OptionsTakeEnterAsOkAndEscapeAsCancel) {
  for (const int key : {int(Qt::Key_Return), int(Qt::Key_Escape)}) {
    SCOPED_TRACE(key == Qt::Key_Escape ? "Escape" : "Enter");
    main->mnuToolsOptions_Click();
    Settle();
    QMdiSubWindow *sub = main->mdiArea()->activeSubWindow();
    QPointer<FrmConfig> options = sub ? qobject_cast<FrmConfig *>(sub->widget()) : nullptr;
    ASSERT_TRUE(options);
    EXPECT_TRUE(options->cmdButton(0)->isDefault());
    // From a box of the page, as a user who typed a value presses the key.
    QLineEdit *box = nullptr;
    for (QLineEdit *edit : options->picFrame()->findChildren<QLineEdit *>())
      if (edit->isVisible() && edit->isEnabled() && !edit->isReadOnly()) {
        box = edit;
        break;
      }
    ASSERT_TRUE(box);
    box->setFocus();
    Press(key);
    EXPECT_FALSE(options) << "the options stayed open";
    EXPECT_TRUE(testsupport::Dialogs().Questions().isEmpty()) << "a question was asked without a change";
  }
}

// Each tool of the Add-Ins menu and the options open with the keyboard on
// their page's first field (not on OK, Cancel or Help), Tab and Shift+Tab
// go round every button of the window and rest on no frame or scroll area,
// and Escape closes the window without a question.
TEST_F(KeyboardProgram, EachToolAndTheOptionsStartAtTheirFirstFieldAndTabGoesRoundEveryButton) {
  QStringList windows = Tools();
  ASSERT_TRUE(windows.contains(QStringLiteral("Pellion Setup"))) << qPrintable(windows.join(u'|'));
  ASSERT_TRUE(windows.contains(QStringLiteral("Volumetric Calculation"))) << qPrintable(windows.join(u'|'));
  windows << QStringLiteral("Options");
  for (const QString &name : windows) {
    SCOPED_TRACE(qPrintable(name));
    QPointer<HostWindow> window = OpenWindow(name);
    ASSERT_TRUE(window);
    QWidget *first = QApplication::focusWidget();
    ASSERT_TRUE(first) << "nothing has the focus";
    EXPECT_TRUE(window->picFrame()->isAncestorOf(first)) << "the first focus is on " << qPrintable(FocusName());
    EXPECT_FALSE(qobject_cast<QTabBar *>(first)) << "the window opens on its page tabs";
    for (const bool back : {false, true}) {
      SCOPED_TRACE(back ? "Shift+Tab" : "Tab");
      QList<QWidget *> round = TabRound(window, back);
      EXPECT_EQ(ButtonsMissed(window, round), QStringList{});
      // Tab reaches the page tabs of a window with pages: they stand above
      // the first field, where the round starts, so they come between the
      // window's buttons and that field.
      const QList<QTabWidget *> paged = window->picFrame()->findChildren<QTabWidget *>();
      const auto tabs = std::find_if(round.begin(), round.end(),
                                     [](const QWidget *stop) { return qobject_cast<const QTabBar *>(stop); });
      if (!paged.isEmpty() && paged.first()->isVisible())
        EXPECT_NE(tabs, round.end()) << "Tab never reaches the page tabs";
      round.removeIf([](const QWidget *stop) { return qobject_cast<const QTabBar *>(stop); });
      // Inside a frame, Tab goes as the eye reads: never up to a control
      // that stands above the one before it.
      if (!back)
        EXPECT_EQ(UpwardsInAFrame(round, window), QStringList{});
      // The window's own buttons come after the page's fields.
      QList<QWidget *> own;
      for (int index : {0, 1, 2})
        if (QPushButton *button = window->cmdButton(index); button && button->isVisibleTo(window))
          own << button;
      if (back)
        std::reverse(own.begin(), own.end());
      const QList<QWidget *> ends = back ? round.mid(1, own.size()) : round.mid(round.size() - own.size());
      EXPECT_EQ(ends, own) << "the window's buttons are not at the end of the Tab order";
      for (const QWidget *stop : round)
        EXPECT_FALSE(IsHolder(stop)) << "Tab stops at " << qPrintable(stop->objectName()) << " "
                                     << stop->metaObject()->className();
    }
    Press(Qt::Key_Escape);
    EXPECT_FALSE(window) << "Escape left the window open";
    EXPECT_TRUE(testsupport::Dialogs().Questions().isEmpty()) << "a question was asked without a change";
    testsupport::Dialogs().Clear();
  }
}

// Tab goes round Options (each of its pages), every tool and wizard of the
// Add-Ins menu (each of its pages), the validation window and the run
// window the way each reads: from the first field each stop lies lower
// down or to the right (on its row, or a column beside), down to the
// window's own buttons;
// a choice of option buttons is one stop, on its chosen button. (The page
// tabs, above the first field, come after the buttons: left out.)
TEST_F(KeyboardProgram, TabGoesRoundEveryWindowAsItReads) {
  main->resize(1600, 1200);
  QStringList faults;
  QStringList walked;
  const auto walk = [&](const QString &name, QWidget *window, QWidget *first) {
    if (!first) {
      faults << name + QStringLiteral(": no field takes the keyboard");
      return;
    }
    first->setFocus(Qt::TabFocusReason);
    Settle();
    QList<QWidget *> round = TabRound(window);
    round.removeIf([](const QWidget *stop) { return qobject_cast<const QTabBar *>(stop); });
    walked << name;
    const QString stops = Names(round).join(u' ');
    // Options and the tools set fields and their buttons out in columns.
    for (const QString &fault : AgainstTheScreen(round, window, Columns::Yes))
      faults << name + QStringLiteral(": against the screen: ") + fault + QStringLiteral("\n  round: ") + stops;
    for (const QString &fault : OptionStopsAmiss(round, window))
      faults << name + QStringLiteral(": ") + fault + QStringLiteral("\n  round: ") + stops;
  };

  QStringList tools = Tools();
  ASSERT_TRUE(tools.contains(QStringLiteral("Pellion Setup"))) << qPrintable(tools.join(u'|'));
  for (const QString &name : tools + QStringList{QStringLiteral("Options")}) {
    SCOPED_TRACE(qPrintable(name));
    QPointer<HostWindow> window = OpenWindow(name);
    ASSERT_TRUE(window);
    main->mdiArea()->activeSubWindow()->showMaximized();
    Settle();
    QTabWidget *tabs = nullptr;
    for (QTabWidget *paged : window->picFrame()->findChildren<QTabWidget *>())
      if (!tabs && paged->isVisible())
        tabs = paged;
    if (!tabs) {
      walk(name, window, FirstFieldOf(window->picFrame()));
    } else {
      for (int page = 0; page < tabs->count(); ++page) {
        tabs->setCurrentIndex(page);
        Settle();
        walk(name + QStringLiteral(" > ") + tabs->tabText(page).remove(u'&'), window,
             FirstFieldOf(tabs->currentWidget()));
      }
    }
    testsupport::Dialogs().QueueMsgBoxResult(msgbox::No);
    window->close();
    Settle();
    testsupport::Dialogs().Clear();
  }

  // The validation window, on the failures of a new sequence that calls no
  // procedure.
  frmSequenceEditor &editor = NewSequence();
  ASSERT_TRUE(AddCommand(editor, QStringLiteral("BRANCHTO")));
  main->Menu(QStringLiteral("mnuRunValidateFile"))->trigger();
  Settle();
  frmValidate *validation = app->Chain().ValidateWindow();
  ASSERT_TRUE(validation && validation->isVisible());
  walk(QStringLiteral("the validation window"), validation, QApplication::focusWidget());
  Press(Qt::Key_Escape);
  testsupport::Dialogs().QueueMsgBoxResult(msgbox::No);
  main->mdiArea()->activeSubWindow()->close();
  Settle();

  // The run window, on a sequence that is fit to run.
  NewSequence();
  main->mnuRunStart_Click();
  Settle();
  FrmRun *run = app->RunWindow();
  ASSERT_TRUE(run && run->isVisible()) << "no run window";
  walk(QStringLiteral("the run window"), run, FirstFieldOf(run->picFrame()));

  EXPECT_TRUE(faults.isEmpty()) << qPrintable(faults.join(u'\n'));
  EXPECT_GT(walked.size(), tools.size() + 2) << qPrintable(walked.join(u'|'));
}

// A screen reader asks the whole program what has the keyboard: one object
// at every step of Tab round the editor (the window's frame in the main
// window told as active, not as focused beside the control in it), with a
// menu of the menu bar opened by its key (the menu's entry alone: neither
// the bar nor the bar's item), and with a list dropped down (the list, read
// as its list box).
TEST_F(KeyboardProgram, OneObjectIsToldAsFocusedAtATimeAndADroppedListReadsAsItsListBox) {
  frmSequenceEditor &editor = NewSequence();
  ASSERT_TRUE(AddCommand(editor, QStringLiteral("ASPIRATE")));
  EditorWindow *window = firstrun::ActiveEditor(*main);
  ASSERT_TRUE(window);
  QMdiSubWindow *frame = main->mdiArea()->activeSubWindow();
  ASSERT_TRUE(frame);
  QStringList faults;
  const auto one = [&faults](const QString &when) {
    const QStringList told = testsupport::FocusedInTheProgram();
    if (told.size() != 1)
      faults << when + QStringLiteral(": ") + QString::number(told.size()) + QStringLiteral(" told as focused: ") +
                    told.join(QStringLiteral(", "));
    return told;
  };

  editor.chkLock[0]->setFocus(Qt::TabFocusReason);
  Settle();
  for (int step = 0; step < 100; ++step) {
    one(QStringLiteral("Tab on ") + FocusName());
    QAccessibleInterface *told = QAccessible::queryAccessibleInterface(frame);
    ASSERT_TRUE(told);
    if (told->state().focused || !told->state().active)
      faults << QStringLiteral("the editor's frame is not told as active alone, on ") + FocusName();
    Press(Qt::Key_Tab);
    if (QApplication::focusWidget() == editor.chkLock[0])
      break;
  }

  // A menu of the menu bar by its key, then the next one by the arrow key.
  editor.tvwList->setFocus(Qt::TabFocusReason);
  Settle();
  Press(Qt::Key_F, Qt::AltModifier);
  auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
  ASSERT_TRUE(menu) << "Alt+F opened no menu";
  for (const char *key : {"Alt+F", "Down", "Right"}) {
    if (QLatin1String(key) == QLatin1String("Down"))
      Press(Qt::Key_Down);
    if (QLatin1String(key) == QLatin1String("Right"))
      Press(Qt::Key_Right);
    menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    ASSERT_TRUE(menu) << key << " closed the menu";
    const QStringList told = one(QStringLiteral("a menu open after ") + QLatin1String(key));
    const QString entry = menu->activeAction() ? menu->activeAction()->text().remove(u'&') : QString();
    if (told.size() == 1 &&
        (!told.first().contains(QLatin1String("QMenu")) || !told.first().endsWith(u'"' + entry + u'"')))
      faults << QStringLiteral("after %1 the menu's entry \"%2\" is not the one told: %3")
                    .arg(QLatin1String(key), entry, told.first());
  }
  Press(Qt::Key_Escape);
  Press(Qt::Key_Escape);
  Settle();

  // A list dropped down reads as its list box.
  auto *liquid = editor.ShownPage()->findChild<QComboBox *>(QStringLiteral("cboLiquidType"));
  ASSERT_TRUE(liquid);
  liquid->setFocus(Qt::TabFocusReason);
  Settle();
  liquid->showPopup();
  Settle();
  QAccessibleInterface *list = QAccessible::queryAccessibleInterface(liquid->view());
  QAccessibleInterface *box = QAccessible::queryAccessibleInterface(liquid);
  ASSERT_TRUE(list && box);
  EXPECT_FALSE(box->text(QAccessible::Name).isEmpty());
  EXPECT_EQ(list->text(QAccessible::Name), box->text(QAccessible::Name));
  one(QStringLiteral("the liquid list dropped down"));
  liquid->hidePopup();
  Settle();
  EXPECT_TRUE(faults.isEmpty()) << qPrintable(faults.join(u'\n'));
}

// Pellion Setup stores each change as it is made: Escape after one asks
// nothing.
TEST_F(KeyboardProgram, SetupClosesOnEscapeWithoutAQuestionAfterAChange) {
  QPointer<FrmAddIn> setup = OpenTool(QStringLiteral("Pellion Setup"));
  ASSERT_TRUE(setup);
  auto *device = setup->picFrame()->findChild<QComboBox *>(QStringLiteral("cboDeviceType"));
  ASSERT_TRUE(device && device->count() > 1);
  ASSERT_EQ(QApplication::focusWidget(), device) << qPrintable(FocusName());
  const int was = device->currentIndex();
  Press(was == 0 ? Qt::Key_Down : Qt::Key_Up);
  ASSERT_NE(device->currentIndex(), was) << "the key chose no other device";
  Press(Qt::Key_Escape);
  EXPECT_FALSE(setup) << "Escape left Pellion Setup open";
  EXPECT_TRUE(testsupport::Dialogs().Questions().isEmpty()) << qPrintable(testsupport::Dialogs().Questions()[0].prompt);
}

// The volumetric list: the arrow keys choose an entry (offering Delete and
// Edit), Tab leaves the list for its buttons and Shift+Tab comes back; the
// edit panel's sample grid takes a weight by Enter, and Tab reaches nothing
// that lies under the panel.
TEST_F(KeyboardProgram, TheVolumetricListIsLeftByTabAndItsEntriesAreEditedByKeys) {
  QPointer<FrmAddIn> tool = OpenTool(QStringLiteral("Volumetric Calculation"));
  ASSERT_TRUE(tool);
  QWidget *page = tool->picFrame();
  auto *list = page->findChild<QTableWidget *>(QStringLiteral("grdDetail"));
  ASSERT_TRUE(list && list->rowCount() > 1);
  ASSERT_EQ(QApplication::focusWidget(), list) << qPrintable(FocusName());
  QPushButton *add = page->findChild<QPushButton *>(QStringLiteral("cmdButton_0"));
  QPushButton *remove = page->findChild<QPushButton *>(QStringLiteral("cmdButton_1"));
  QPushButton *edit = page->findChild<QPushButton *>(QStringLiteral("cmdButton_2"));
  ASSERT_TRUE(add && remove && edit);
  Press(Qt::Key_Down);
  EXPECT_EQ(list->currentRow(), 1);
  EXPECT_TRUE(remove->isEnabled() && edit->isEnabled()) << "an entry chosen by key offers no Delete or Edit";
  for (QPushButton *next : {add, remove, edit}) {
    Press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), next) << qPrintable(FocusName());
  }
  for (int i = 0; i < 3; ++i)
    Press(Qt::Key_Tab, Qt::ShiftModifier);
  EXPECT_EQ(QApplication::focusWidget(), list) << qPrintable(FocusName());

  // Enter on the chosen entry edits it, as Edit does.
  Press(Qt::Key_Return);
  QWidget *panel = page->findChild<QWidget *>(QStringLiteral("picEdit"));
  ASSERT_TRUE(tool) << "Enter in the list pressed OK";
  ASSERT_TRUE(panel && panel->isVisible()) << "Enter on an entry showed no edit panel";
  page->findChild<QPushButton *>(QStringLiteral("cmdButton_5"))->click();
  Settle();
  list->setCurrentCell(1, 0);
  edit->setFocus();
  Press(Qt::Key_Return);
  ASSERT_TRUE(panel->isVisible()) << "Enter on Edit showed no edit panel";
  const QList<QWidget *> round = TabRound(tool);
  for (const QWidget *stop : round)
    EXPECT_TRUE(panel->isAncestorOf(stop) || !page->isAncestorOf(stop))
        << "Tab reached " << qPrintable(stop->objectName()) << " under the panel";
  auto *samples = page->findChild<QTableWidget *>(QStringLiteral("grdSample"));
  ASSERT_TRUE(samples);
  samples->setFocus();
  samples->setCurrentCell(0, 0);
  Press(Qt::Key_Return);
  auto *weight = page->findChild<QLineEdit *>(QStringLiteral("txtEdit"));
  ASSERT_TRUE(weight);
  EXPECT_TRUE(weight->isVisible() && weight->hasFocus()) << "Enter on a sample typed no weight";
  EXPECT_TRUE(tool) << "Enter in the grid pressed OK";
  // Cancel Edit puts the list back.
  page->findChild<QPushButton *>(QStringLiteral("cmdButton_5"))->click();
  Settle();
  EXPECT_TRUE(list->isVisible());
  testsupport::Dialogs().QueueMsgBoxResult(msgbox::No);
  tool->close();
  Settle();
}

// The pipetting module change shows no OK or Cancel: Escape closes it, and
// so does its own Close, reached by Tab.
TEST_F(KeyboardProgram, TheModuleChangeClosesByEscapeAndByItsClose) {
  for (const bool escape : {true, false}) {
    SCOPED_TRACE(escape ? "Escape" : "Close");
    QPointer<FrmAddIn> wizard = OpenTool(QStringLiteral("Change Pipetting Module"));
    if (!wizard)
      GTEST_SKIP() << "the Add-Ins menu has no Change Pipetting Module";
    if (escape) {
      Press(Qt::Key_Escape);
    } else {
      auto *close = wizard->picFrame()->findChild<QPushButton *>(QStringLiteral("cmdClose"));
      ASSERT_TRUE(close && close->isVisible());
      ASSERT_TRUE(TabRound(wizard).contains(close));
      while (QApplication::focusWidget() != close && wizard)
        Press(Qt::Key_Tab);
      Press(Qt::Key_Return);
    }
    EXPECT_FALSE(wizard) << "the wizard stayed open";
    EXPECT_TRUE(testsupport::Dialogs().Questions().isEmpty());
  }
}

// The tree's pop-up menu, opened by key, has the keyboard on its first item
// (its submenu shut), and a screen reader finds it among the program's
// windows with its items.
TEST_F(KeyboardProgram, TheTreesMenuByKeyIsOnItsFirstItemAndAScreenReaderFindsIt) {
  NewSequence();
  Press(Qt::Key_F10, Qt::ShiftModifier);
  QMenu *menu = main->mnuEditpopup();
  ASSERT_EQ(QApplication::activePopupWidget(), menu) << "no pop-up menu has the keyboard";
  QAction *add = main->Menu(QStringLiteral("mnuEditPopupAdd"));
  ASSERT_TRUE(add);
  EXPECT_EQ(menu->activeAction(), add) << "the keyboard is on no item";
  EXPECT_FALSE(add->menu()->isVisible()) << "the Add submenu opened by itself";

  QAccessibleInterface *program = QAccessible::queryAccessibleInterface(qApp);
  ASSERT_TRUE(program);
  QAccessibleInterface *shown = nullptr;
  for (int i = 0; i < program->childCount() && !shown; ++i)
    if (QAccessibleInterface *child = program->child(i); child && child->object() == menu)
      shown = child;
  ASSERT_TRUE(shown) << "a screen reader finds no menu";
  EXPECT_EQ(program->indexOfChild(shown) >= 0, true);
  EXPECT_EQ(shown->role(), QAccessible::PopupMenu);
  QStringList items;
  bool focused = false;
  for (int i = 0; i < shown->childCount(); ++i)
    if (QAccessibleInterface *item = shown->child(i); item && !item->state().invisible) {
      if (item->role() != QAccessible::Separator)
        items << item->text(QAccessible::Name);
      focused = focused || (item->state().focused && item->text(QAccessible::Name) == QLatin1String("Add"));
    }
  EXPECT_EQ(items, QStringList({"Add", "Delete", "Cut", "Copy", "Paste"}));
  EXPECT_TRUE(focused) << "no item reads as focused";
  menu->close();
  Settle();
  for (int i = 0; i < program->childCount(); ++i)
    EXPECT_NE(program->child(i) ? program->child(i)->object() : nullptr, menu) << "a closed menu is still listed";
}

// The access key of a caption ("&&" is a plain "&"), or none.
QChar AccessKey(const QString &caption) {
  for (qsizetype i = 0; i + 1 < caption.size(); ++i)
    if (caption.at(i) == u'&') {
      if (caption.at(i + 1) != u'&')
        return caption.at(i + 1).toLower();
      ++i;
    }
  return {};
}

// Every caption of the options that leads somewhere (a field's label, a
// button, a frame, a tab) has an access key, none shared with another that
// shows with it nor with a menu of the main window (Alt and that letter
// would open the menu instead), and Alt with it goes there. The options
// stand in the main window's document area, so the menus keep their
// letters; only one tab's page shows at a time, so two pages may use one.
TEST_F(KeyboardProgram, TheOptionsHaveAnAccessKeyOfTheirOwnOnEveryLabelButtonAndTab) {
  main->mnuToolsOptions_Click();
  Settle();
  QMdiSubWindow *sub = main->mdiArea()->activeSubWindow();
  QPointer<FrmConfig> options = sub ? qobject_cast<FrmConfig *>(sub->widget()) : nullptr;
  ASSERT_TRUE(options);
  auto *tabs = options->findChild<QTabWidget *>(QStringLiteral("tabField"));
  ASSERT_TRUE(tabs);
  QSet<QChar> menus;
  for (const QAction *menu : main->menuBar()->actions())
    if (const QChar key = AccessKey(menu->text()); !key.isNull())
      menus.insert(key);
  ASSERT_TRUE(menus.contains(u'e') && menus.contains(u't') && menus.contains(u'h')) << "the menus Edit, Tools, Help";

  for (int page = 0; page < tabs->count(); ++page) {
    tabs->setCurrentIndex(page);
    Settle();
    SCOPED_TRACE(tabs->tabText(page).toStdString());
    QHash<QChar, QString> keys;
    const auto take = [&keys, &menus](const QString &caption) {
      const QChar key = AccessKey(caption);
      EXPECT_FALSE(key.isNull()) << qPrintable(caption) << " has no access key";
      if (key.isNull())
        return;
      EXPECT_FALSE(menus.contains(key)) << qPrintable(caption) << " has the letter of a menu";
      EXPECT_FALSE(keys.contains(key)) << qPrintable(caption) << " shares its key with " << qPrintable(keys.value(key));
      keys.insert(key, caption);
    };
    QList<const QLabel *> labels;
    for (const QLabel *label : options->findChildren<QLabel *>())
      if (label->buddy() && label->isVisibleTo(options)) {
        take(label->text());
        labels << label;
      }
    for (const QAbstractButton *button : options->findChildren<QAbstractButton *>())
      if (!button->text().isEmpty() && !qobject_cast<const QCheckBox *>(button) && button->isVisibleTo(options))
        take(button->text());
    QList<const QGroupBox *> frames;
    for (const QGroupBox *frame : options->findChildren<QGroupBox *>())
      if (frame->isVisibleTo(options) && frame->title().contains(u'&')) {
        take(frame->title());
        frames << frame;
      }
    for (int tab = 0; tab < tabs->count(); ++tab)
      take(tabs->tabText(tab));
    EXPECT_GE(keys.size(), 10) << "the window's buttons, the tabs and the page's fields";

    // Alt and the letter: a label's field, a frame's first control.
    for (const QLabel *label : labels) {
      Press(Qt::Key_A + (AccessKey(label->text()).unicode() - u'a'), Qt::AltModifier);
      EXPECT_EQ(QApplication::focusWidget(), label->buddy())
          << qPrintable(label->text()) << ": " << qPrintable(FocusName());
    }
    for (const QGroupBox *frame : frames) {
      Press(Qt::Key_A + (AccessKey(frame->title()).unicode() - u'a'), Qt::AltModifier);
      EXPECT_TRUE(frame->isAncestorOf(QApplication::focusWidget()))
          << qPrintable(frame->title()) << ": " << qPrintable(FocusName());
    }
  }
  // Alt and a tab's letter shows its page.
  const QChar first = AccessKey(tabs->tabText(0));
  ASSERT_FALSE(first.isNull());
  Press(Qt::Key_A + (first.unicode() - u'a'), Qt::AltModifier);
  EXPECT_EQ(tabs->currentIndex(), 0);
  Press(Qt::Key_Escape);
  EXPECT_FALSE(options);
}

} // namespace
