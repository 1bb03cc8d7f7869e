// Access keys put into captions: on the letter asked for, a word's first
// letter before one inside a word, never a second key, never a plain "&"
// taken for one. Groups of option buttons as the keyboard goes through them.

#include "accesskeys.h"
#include "keyboardaccess.h"

#include <QApplication>
#include <QButtonGroup>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

TEST(AccessKeys, TheLetterAskedForAWordsFirstBeforeOneInsideAndNoSecondKey) {
  const struct {
    const char *caption;
    char16_t letter;
    const char *keyed;
  } cases[] = {
      {"Send delay", u'd', "Send &delay"},                     // a word's first letter
      {"Position", u'i', "Pos&ition"},                         // inside the word when no word starts with it
      {"Move Stage (X and Y)", u'x', "Move Stage (&X and Y)"}, // either case
      {"Test", u'T', "&Test"},
      {"&Save", u'v', "&Save"},            // a key already: kept
      {"Save && Go", u'g', "Save && &Go"}, // "&&" is a plain ampersand
      {"Save", u'q', "Save"},              // no such letter (another language's caption)
      {"", u'a', ""},
  };
  for (const auto &c : cases)
    EXPECT_EQ(keyboardaccess::WithAccessKey(QString::fromUtf8(c.caption), QChar(c.letter)), QString::fromUtf8(c.keyed))
        << c.caption;
}

} // namespace

namespace {

// A tool's window inside the main window: its keys leave the menu bar's
// letters alone, none twice where both show, a step it hides keeps its own
// until it shows.
TEST(AccessKeys, AWindowsCaptionsTabsAndShownStepsGetKeysOfTheirOwnBesideTheMenus) {
  const QSet<QChar> menus{u'f', u'e', u'v', u'r', u't', u'a', u'w', u'h'};
  QWidget window;
  auto *tabs = new QTabWidget(&window);
  auto *connection = new QWidget;
  auto *test = new QPushButton(QStringLiteral("&Test"), connection);
  auto *moveHere = new QPushButton(QStringLiteral("Move"), connection);
  auto *general = new QWidget;
  auto *moveThere = new QPushButton(QStringLiteral("Move"), general);
  tabs->addTab(connection, QStringLiteral("Conn&ection"));
  tabs->addTab(general, QStringLiteral("&General"));
  auto *step = new QWidget(&window);
  auto *next = new QPushButton(QStringLiteral("&Next"), step);
  step->hide();
  auto *ok = new QPushButton(QStringLiteral("OK"), &window);
  auto *cancel = new QPushButton(QStringLiteral("Cancel"), &window);
  auto *help = new QPushButton(QStringLiteral("&Help"), &window);

  accesskeys::GiveWindow(&window, menus);
  EXPECT_EQ(tabs->tabText(0), "&Connection"); // e is Edit's: the word's first letter
  EXPECT_EQ(tabs->tabText(1), "&General");    // free: kept
  EXPECT_EQ(test->text(), "Te&st");           // t is Tools', e Edit's
  EXPECT_EQ(next->text(), "&Next");           // a hidden step: not yet
  EXPECT_EQ(ok->text(), "&OK");
  EXPECT_EQ(cancel->text(), "Ca&ncel"); // c is Connection's, a the Add-Ins menu's
  EXPECT_EQ(help->text(), "He&lp");
  // One tab's page shows at a time: each page's controls may share letters
  // with the other's, never with the tabs or the window's buttons.
  EXPECT_EQ(moveHere->text(), "&Move");
  EXPECT_EQ(moveThere->text(), "&Move");

  // The next step shows: its button moves off the letter Cancel holds, the
  // others keep theirs.
  step->show();
  accesskeys::GiveWindow(&window, menus);
  EXPECT_EQ(next->text(), "Ne&xt");
  EXPECT_EQ(cancel->text(), "Ca&ncel");
  EXPECT_EQ(test->text(), "Te&st");
}

} // namespace

namespace {

// Handed out in order, the letters of the first captions can leave a later
// one none of its own where another choice would have: the earlier ones
// move to other letters of theirs, so that every caption gets a key.
TEST(AccessKeys, ACaptionLeftWithoutALetterTakesOneFromACaptionThatCanMove) {
  const QSet<QChar> menus{u'f', u'e', u'v', u'r', u't', u'a', u'w', u'h'};
  QWidget window;
  auto *serial = new QPushButton(QStringLiteral("Serial port"), &window); // S first: Test needs it
  auto *test = new QPushButton(QStringLiteral("Test"), &window);          // t, e taken: only s
  auto *go = new QPushButton(QStringLiteral("&Go"), &window);
  accesskeys::GiveWindow(&window, menus);
  EXPECT_EQ(serial->text(), "Serial &port");
  EXPECT_EQ(test->text(), "Te&st");
  EXPECT_EQ(go->text(), "&Go") << "a caption that need not move keeps its key";
}

} // namespace

namespace {

// How the buttons of a group are kept to one choice.
enum class Kept { ByAGroup, ByTheirParent, ByHand };

// A window that reads: an edit box, three option buttons one under the
// other, an edit box.
struct OptionWindow {
  QWidget window;
  QLineEdit *before = new QLineEdit(&window);
  QList<QRadioButton *> options;
  QLineEdit *after = nullptr;

  explicit OptionWindow(Kept kept) {
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(before);
    auto *group = kept == Kept::ByTheirParent ? nullptr : new QButtonGroup(&window);
    if (group)
      group->setExclusive(kept == Kept::ByAGroup);
    for (const char *text : {"First", "Second", "Third"}) {
      auto *option = new QRadioButton(QString::fromLatin1(text), &window);
      options << option;
      layout->addWidget(option);
      if (kept == Kept::ByHand)
        option->setAutoExclusive(false);
      if (group)
        group->addButton(option);
    }
    // The page's own rule for a pair kept apart by hand: a click chooses
    // one and clears the others.
    if (kept == Kept::ByHand)
      for (QRadioButton *option : options)
        QObject::connect(option, &QRadioButton::clicked, &window, [this, option] {
          for (QRadioButton *other : options)
            other->setChecked(other == option);
        });
    after = new QLineEdit(&window);
    layout->addWidget(after);
  }
};

void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QTest::keyClick(QApplication::focusWidget(), key, modifiers);
  QCoreApplication::processEvents();
}

// Tab and Shift+Tab stop once in a group of option buttons, on the chosen
// one (the first when none is), whichever button had the keyboard before
// and however the choice was made; Space there keeps the choice; the arrow
// keys move it.
TEST(OptionGroups, TabEntersAGroupOnItsChosenButtonAndTheArrowsMoveTheChoice) {
  keyboardaccess::InstallOptionGroups();
  const struct {
    const char *what;
    Kept kept;
    int chosen;        // -1: none
    bool quietly;      // chosen with the buttons' signals blocked
    int focusedBefore; // the button that had the keyboard last
    int tabStop;       // worked out: the chosen, else the first
  } cases[] = {
      {"a group, the second chosen after the first had the keyboard", Kept::ByAGroup, 1, false, 0, 1},
      {"a group, the third chosen quietly", Kept::ByAGroup, 2, true, 0, 2},
      {"a group, the first chosen after the third had the keyboard", Kept::ByAGroup, 0, false, 2, 0},
      {"a group, none chosen", Kept::ByAGroup, -1, false, 2, 0},
      {"buttons of one parent, the second chosen", Kept::ByTheirParent, 1, false, 0, 1},
      {"buttons of one parent, the third chosen quietly", Kept::ByTheirParent, 2, true, 1, 2},
      {"buttons kept apart by hand, the second chosen", Kept::ByHand, 1, false, 0, 1},
      {"buttons kept apart by hand, the third chosen quietly", Kept::ByHand, 2, true, 0, 2},
      {"buttons kept apart by hand, none chosen", Kept::ByHand, -1, false, 1, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    OptionWindow w(c.kept);
    w.window.show();
    w.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.window));
    // The toolkit makes the button that takes the keyboard its group's stop.
    w.options[c.focusedBefore]->setFocus(Qt::MouseFocusReason);
    QCoreApplication::processEvents();
    if (c.chosen >= 0) {
      const QSignalBlocker quiet(c.quietly ? w.options[c.chosen] : nullptr);
      w.options[c.chosen]->setChecked(true);
    }
    w.before->setFocus(Qt::OtherFocusReason);

    Key(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), w.options[c.tabStop]) << "Tab into the group";
    Key(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), w.after) << "Tab out of the group";
    Key(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), w.options[c.tabStop]) << "Shift+Tab into the group";
    Key(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), w.before) << "Shift+Tab out of the group";
    if (c.chosen < 0)
      continue;

    // Space on the chosen button keeps the choice.
    Key(Qt::Key_Tab);
    Key(Qt::Key_Space);
    for (int i = 0; i < w.options.size(); ++i)
      EXPECT_EQ(w.options[i]->isChecked(), i == c.chosen) << "after Space, button " << i;
    // An arrow key moves the choice, and Tab then enters on the new one.
    const int moved = c.chosen == 0 ? 1 : c.chosen - 1;
    Key(moved > c.chosen ? Qt::Key_Down : Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), w.options[moved]) << "the arrow key";
    for (int i = 0; i < w.options.size(); ++i)
      EXPECT_EQ(w.options[i]->isChecked(), i == moved) << "after the arrow key, button " << i;
    Key(Qt::Key_Tab);
    Key(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), w.options[moved]) << "Shift+Tab back after the arrow key";
  }
}

} // namespace
