// The program worked by keyboard, on the shipped configuration with the
// real driver and its plug-ins (no instrument answers): F6 and Shift+F6 go
// round the panes, the toolbox's buttons take the focus and add their
// command by Enter, Space or the arrow keys' neighbours, the tree's pop-up
// menu opens by key at the selected command, the editor's focus holder is
// no Tab stop and no control a screen reader names, a closed toolbox comes
// back, the Add-Ins items have access keys of their own, and the options
// answer Enter and Escape. The walk of a whole sequence by keys on a
// virtual screen is in tests/walk/keyboard_walk_test.cpp.

#include "cmdfields.h"
#include "editor/frmsequenceeditor.h"
#include "firstrun/firstrunhelpers.h"
#include "hosts/frmconfig.h"
#include "shell/frmtoolbox.h"
#include "shell/mnemonics.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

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

TEST_F(KeyboardProgram, TheEditorsFocusHolderIsNoTabStopAndNoControlAScreenReaderNames) {
  frmSequenceEditor &editor = NewSequence();
  QTreeWidget *holder = editor.tvwFocus;
  ASSERT_TRUE(holder);
  editor.chkLock[0]->setFocus();
  for (int i = 0; i < 30; ++i) {
    Press(Qt::Key_Tab);
    ASSERT_NE(QApplication::focusWidget(), holder) << "Tab stopped at the focus holder";
  }
  for (int i = 0; i < 30; ++i) {
    Press(Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_NE(QApplication::focusWidget(), holder) << "Shift+Tab stopped at the focus holder";
  }
  QAccessibleInterface *reader = QAccessible::queryAccessibleInterface(holder);
  ASSERT_TRUE(reader);
  EXPECT_TRUE(reader->state().invisible);
  EXPECT_FALSE(reader->state().focusable);
  EXPECT_TRUE(reader->text(QAccessible::Name).isEmpty());
  // The program still parks the focus there, off a command's page.
  holder->setFocus();
  EXPECT_TRUE(holder->hasFocus());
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

} // namespace
