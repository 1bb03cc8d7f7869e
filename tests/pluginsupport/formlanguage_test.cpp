/*
 * Checks how a plug-in form gets its captions and pictures. A caption's resource number is written
 * as digits: the language, a digit for the kind of control, then the index in at least two digits,
 * so lblField_3 in language 1 reads string 1203. SetLanguage stores the language, Strings supplies
 * the table, and Form supplies controls with recognizable designed texts, so a control that was
 * left alone can be told from one that was captioned. The later tests cover the splitting of
 * control names and the drawn pictures.
 */
#include "cmdimages.h"
#include "formlanguage.h"
#include "inihelper.h"
#include "testsupport.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

using testsupport::DataDir;
using testsupport::WriteFile;

// Clearing the cache makes the next read see the new language; a form must be given its captions
// after this call to be affected by it.
void SetLanguage(const QByteArray &language) {
  WriteFile(DataDir() + "/Orbelle.ini", "[General]\nLanguage=" + language + "\n");
  IniHelper::ClearCache();
}

// Gaps matter as much as entries: there is no 1204 and no 2601, so the tests can see what happens
// to a control without a string. 42100 is present so that its absence cannot explain why it is not
// used.
const LanguageStrings &Strings() {
  static const LanguageStrings table{
      {1101, "Aspirate"},
      {1203, "Volume"},
      {1500, "Options"},
      {1601, "Touch off"},
      {1702, "Test"},
      {1803, "Slow"},
      {1610, "Unused"},
      {2101, "Ansaugen"},
      {2203, "Volumen"},
      {1404, "Language 1 message"},
      {2404, "Language 2 message"},
      {42100, "never reached"},
      {32100, "Label 100"},
  };
  return table;
}

// A form laid out as the command forms are: a hidden window with the
// controls inside the frame picFrame.
class Form {
public:
  Form() {
    auto *frame = new QWidget(&window);
    frame->setObjectName("picFrame");
    add<QLabel>(frame, "lblTitle", "designed title");
    add<QLabel>(frame, ControlArrayName("lblField", 3), "designed 3");
    add<QLabel>(frame, ControlArrayName("lblField", 4), "designed 4");
    add<QLabel>(frame, ControlArrayName("lblField", 100), "designed 100");
    add<QLabel>(frame, "lblField", "designed single");
    add<QLabel>(frame, ControlArrayName("lblOther", 3), "designed other");
    // The empty text is replaced in add, so this frame starts with the title "designed frame".
    add<QGroupBox>(frame, ControlArrayName("fraOptions", 0), "");
    add<QCheckBox>(frame, ControlArrayName("chkTouch", 1), "designed check");
    add<QCheckBox>(frame, "chkSingle", "designed single check");
    add<QPushButton>(frame, ControlArrayName("cmdTest", 2), "designed button");
    add<QRadioButton>(frame, ControlArrayName("optSpeed", 3), "designed option");
    // The pictures are children of the window and not of the frame, so the loader has to search
    // beyond picFrame to find them.
    add<QLabel>(&window, "imgCmdLarge", "");
    add<QLabel>(&window, "imgCmdInvalidSmall", "");
    add<QLabel>(&window, "imgUnknown", "designed image");
  }
  // Check boxes, push buttons and option buttons share the QAbstractButton branch. An unknown name
  // gives a null widget, which fails each cast and ends in "<missing>".
  QString text(const QString &name) const {
    QWidget *w = window.findChild<QWidget *>(name);
    if (auto *l = qobject_cast<QLabel *>(w))
      return l->text();
    if (auto *g = qobject_cast<QGroupBox *>(w))
      return g->title();
    if (auto *b = qobject_cast<QAbstractButton *>(w))
      return b->text();
    return "<missing>";
  }
  // The name must belong to a label that exists, because the search result is used without a
  // check.
  QPixmap picture(const QString &name) const { return window.findChild<QLabel *>(name)->pixmap(); }
  QWidget window;

private:
  // QGroupBox has a title and no setText, so the choice must be made at compile time. The parent
  // owns the new control, and the window thereby owns them all.
  template <class T> void add(QWidget *parent, const QString &name, const QString &text) {
    auto *w = new T(parent);
    w->setObjectName(name);
    if constexpr (std::is_same_v<T, QGroupBox>)
      w->setTitle(text.isEmpty() ? QStringLiteral("designed frame") : text);
    else
      w->setText(text);
  }
};

TEST(LoadFormLanguage, CaptionsByResourceNumberInLanguageOne) {
  Form form; // no Orbelle.ini: language 1
  const CmdImages images(CmdPlugin::Aspirate);
  LoadFormLanguage(&form.window, Strings(), &images);
  EXPECT_EQ(form.text("lblTitle"), "Aspirate");
  EXPECT_EQ(form.text("lblField_3"), "Volume");
  EXPECT_EQ(form.text("lblField_4"), "designed 4") << "no string 1204";
  EXPECT_EQ(form.text("lblField"), "designed single") << "not an array element";
  EXPECT_EQ(form.text("lblOther_3"), "designed other") << "other labels stay as designed";
  EXPECT_EQ(form.text("fraOptions_0"), "Options");
  EXPECT_EQ(form.text("chkTouch_1"), "Touch off");
  EXPECT_EQ(form.text("chkSingle"), "designed single check");
  EXPECT_EQ(form.text("cmdTest_2"), "Test");
  EXPECT_EQ(form.text("optSpeed_3"), "Slow");
  EXPECT_EQ(form.picture("imgCmdLarge").size(), QSize(32, 32));
  EXPECT_EQ(form.picture("imgCmdInvalidSmall").size(), QSize(16, 16));
  EXPECT_TRUE(form.picture("imgUnknown").isNull());
  // Setting any pixmap on a label, even a null one, drops its text, so the remaining text proves
  // that the label was not touched.
  EXPECT_EQ(form.text("imgUnknown"), "designed image");
}

TEST(LoadFormLanguage, OtherLanguageDigitAndMissingStrings) {
  SetLanguage("2");
  Form form;
  // No pictures are passed, so captions must load without them.
  LoadFormLanguage(&form.window, Strings());
  EXPECT_EQ(form.text("lblTitle"), "Ansaugen");
  EXPECT_EQ(form.text("lblField_3"), "Volumen");
  // Language 1 has "Touch off" as 1601, but a string missing in language 2 does not fall back to
  // it; the designed text stays.
  EXPECT_EQ(form.text("chkTouch_1"), "designed check") << "no string 2601";
}

TEST(LoadFormLanguage, NumbersBeyondSixteenBitsLeaveTheControl) {
  SetLanguage("3");
  Form three;
  // Language 3, kind 2 and index 100 give 32100, which is still below the signed 16-bit limit of
  // 32767.
  LoadFormLanguage(&three.window, Strings());
  EXPECT_EQ(three.text("lblField_100"), "Label 100") << "index 100 is written in three digits";

  SetLanguage("4");
  Form four;
  LoadFormLanguage(&four.window, Strings());
  EXPECT_EQ(four.text("lblField_100"), "designed 100") << "42100 is no 16-bit number";
}

TEST(LoadFormLanguage, LanguageThatIsNoNumberLeavesEverything) {
  SetLanguage("x");
  Form form;
  LoadFormLanguage(&form.window, Strings());
  EXPECT_EQ(form.text("lblTitle"), "designed title");
}

TEST(LanguageStringsOfAPlugin, MessageNumberBehindTheLanguageDigit) {
  EXPECT_EQ(Strings().LoadLanguageString(404), "Language 1 message");
  // 405 becomes 1405, which the table lacks, and the answer is an empty text.
  EXPECT_EQ(Strings().LoadLanguageString(405), "");
  SetLanguage("2");
  // The same table object now answers from 2404, so the language is looked up at each call and not
  // fixed when the table is built.
  EXPECT_EQ(Strings().LoadLanguageString(404), "Language 2 message");
}

TEST(LanguageStringsOfAPlugin, TitleComesFromThePluginTableUnlessGiven) {
  EXPECT_EQ(CmdLanguageStrings(CmdPlugin::TipCollect).LoadLanguageString(101), "Collect Pipette Tips");
  // The given 1101 replaces the title from the plug-in table, while 1200 is simply added.
  const auto own = CmdLanguageStrings(CmdPlugin::TipCollect, {{1101, "Tips"}, {1200, "Nest"}});
  EXPECT_EQ(own.LoadLanguageString(101), "Tips");
  EXPECT_EQ(own.LoadLanguageString(200), "Nest");
}

TEST(ControlNames, ArrayElementsCarryTheirIndexAfterAnUnderscore) {
  // The split is made at the last underscore and only if digits alone follow it and a name
  // precedes it. Thus opt_Mode_12 gives opt_Mode and 12, while txtA_, _5 and chkX_1a stay whole. A
  // leading zero is accepted, so 03 reads as 3.
  struct Case {
    const char *name;
    const char *base;
    int index; // -1: none
  } cases[] = {
      {"lblField_3", "lblField", 3},   {"lblField_03", "lblField", 3}, {"lblTitle", "lblTitle", -1},
      {"opt_Mode_12", "opt_Mode", 12}, {"txtA_", "txtA_", -1},         {"_5", "_5", -1},
      {"chkX_1a", "chkX_1a", -1},
  };
  for (const auto &c : cases) {
    const ControlName split = SplitControlName(c.name);
    EXPECT_EQ(split.Name, c.base) << c.name;
    EXPECT_EQ(split.Index.value_or(-1), c.index) << c.name;
  }
  EXPECT_EQ(ControlArrayName("lblField", 3), "lblField_3");
}

// ---- pictures -----------------------------------------------------------------

TEST(GetCmdImage, FourPicturesOfTwoSizesAndNothingElse) {
  for (const auto &row : kCmdPlugins) {
    const CmdImages images(row.Id);
    const QPixmap small = images.GetCmdImage(16, true).value<QPixmap>();
    const QPixmap smallInvalid = images.GetCmdImage(16, false).value<QPixmap>();
    const QPixmap large = images.GetCmdImage(32, true).value<QPixmap>();
    const QPixmap largeInvalid = images.GetCmdImage(32, false).value<QPixmap>();
    EXPECT_EQ(small.size(), QSize(16, 16)) << row.Library.data();
    EXPECT_EQ(smallInvalid.size(), QSize(16, 16));
    EXPECT_EQ(large.size(), QSize(32, 32));
    EXPECT_EQ(largeInvalid.size(), QSize(32, 32));
    // The pixmaps are converted because QImage compares by pixel content.
    EXPECT_NE(large.toImage(), largeInvalid.toImage()) << "the invalid look differs";
    EXPECT_NE(small.toImage(), smallInvalid.toImage());
    // Sizes are not rounded to the nearest picture: anything but 16 and 32 gives an invalid
    // variant, including 0 and a negative size.
    for (int size : {0, 8, 24, 64, -16})
      EXPECT_FALSE(images.GetCmdImage(qint16(size), true).isValid()) << size;
    // Resource names are matched without regard to case, and an unknown name gives a null pixmap.
    EXPECT_EQ(images.Resource("imgcmdlarge").toImage(), large.toImage());
    EXPECT_EQ(images.Resource("IMGCMDINVALIDSMALL").toImage(), smallInvalid.toImage());
    EXPECT_TRUE(images.Resource("IMGOTHER").isNull());
  }
  EXPECT_FALSE(GetCmdImage(CmdPlugin::Move, 24, true).isValid());
}

TEST(GetCmdImage, EveryCommandHasAPictureOfItsOwn) {
  QList<QImage> seen;
  for (const auto &row : kCmdPlugins) {
    const QImage image = DrawCmdPicture(row.Id, 32, true).toImage();
    // Each picture is compared with all earlier ones, so every pair of commands is checked once.
    for (const QImage &other : seen)
      EXPECT_NE(image, other) << row.Library.data();
    seen.append(image);
  }
}

TEST(TipTouchPicture, OnePictureForEachLocation) {
  QList<QImage> seen;
  for (const char *key :
       {"LEFT", "RIGHT", "TOP", "BOTTOM", "TOPLEFT", "TOPRIGHT", "BOTTOMLEFT", "BOTTOMRIGHT", "WELLBOTTOM"}) {
    // WELLBOTTOM must differ from BOTTOM too, since each new picture is compared with those of all
    // earlier keys. A key that is not known gives a null pixmap, as the last check shows.
    const QPixmap picture = TipTouchPicture(key);
    ASSERT_EQ(picture.size(), QSize(16, 16)) << key;
    for (const QImage &other : seen)
      EXPECT_NE(picture.toImage(), other) << key;
    seen.append(picture.toImage());
  }
  EXPECT_TRUE(TipTouchPicture("MIDDLE").isNull());
}

} // namespace
