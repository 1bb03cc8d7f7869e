// Access keys put into captions: on the letter asked for, a word's first
// letter before one inside a word, never a second key, never a plain "&"
// taken for one.

#include "accesskeys.h"
#include "keyboardaccess.h"

#include <QPushButton>
#include <QTabWidget>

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
