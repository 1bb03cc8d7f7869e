// Access keys put into captions: on the letter asked for, a word's first
// letter before one inside a word, never a second key, never a plain "&"
// taken for one.

#include "keyboardaccess.h"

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
