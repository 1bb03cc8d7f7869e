#include "textstart.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(TextStart, ALongTextShowsItsBeginningWithTheWholeTextAsToolTip) {
  QLineEdit box;
  box.setFixedWidth(80);
  box.setToolTip("designed");
  textstart::Keep(&box);
  textstart::Keep(&box); // once is enough
  box.show();

  const QString longText = "/a/very/long/folder/name/that/does/not/fit/sequence.obs";
  box.setText(longText);
  EXPECT_EQ(box.cursorPosition(), 0);
  EXPECT_EQ(box.toolTip(), longText);

  // A text that fits keeps the box's own tip.
  box.setText("A1");
  EXPECT_EQ(box.toolTip(), "designed");

  // Typed text keeps the cursor where the user is; leaving the box shows
  // the beginning again.
  box.setFocus();
  box.setText(QString());
  QTest::keyClicks(&box, longText);
  EXPECT_EQ(box.cursorPosition(), longText.size());
  QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
  QCoreApplication::sendEvent(&box, &out);
  EXPECT_EQ(box.cursorPosition(), 0);
  EXPECT_EQ(box.toolTip(), longText);

  // Wider, the same text fits: the box's own tip comes back.
  box.setFixedWidth(2000);
  QCoreApplication::processEvents();
  EXPECT_EQ(box.toolTip(), "designed");
}

// Reached from the keyboard, or as the first control of a window that comes
// up, the box selects its whole text and still shows its beginning; a click
// puts the cursor where it was clicked.
TEST(TextStart, FocusFromTheKeyboardSelectsTheTextAndShowsItsBeginning) {
  QWidget window;
  auto *before = new QLineEdit(&window);
  auto *box = new QLineEdit(&window);
  box->setGeometry(0, 40, 80, 24);
  textstart::Keep(box);
  const QString longText = "/a/very/long/folder/name/that/does/not/fit/sequence.obs";
  box->setText(longText);
  window.show();
  QApplication::setActiveWindow(&window);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  for (const bool backwards : {false, true}) {
    SCOPED_TRACE(backwards);
    before->setFocus();
    QCoreApplication::processEvents();
    ASSERT_FALSE(box->hasFocus());
    if (backwards) // from the control after it, which is the first again
      QTest::keyClick(before, Qt::Key_Backtab);
    else
      QTest::keyClick(before, Qt::Key_Tab);
    QCoreApplication::processEvents();
    ASSERT_TRUE(box->hasFocus());
    EXPECT_EQ(box->selectedText(), longText);
    EXPECT_EQ(box->cursorPosition(), 0);
  }
  // A box that only shows a text shows a new one from its beginning, also
  // while it holds the focus; one being typed in keeps the cursor.
  for (const bool readOnly : {true, false}) {
    SCOPED_TRACE(readOnly);
    box->setReadOnly(readOnly);
    box->setFocus();
    QCoreApplication::processEvents();
    box->setText(longText + "/" + QString::number(readOnly));
    EXPECT_EQ(box->cursorPosition(), readOnly ? 0 : box->text().size());
  }
  box->setReadOnly(false);
  before->setFocus();
  QCoreApplication::processEvents();
  QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 6, box->height() / 2));
  QCoreApplication::processEvents();
  EXPECT_FALSE(box->hasSelectedText());
  EXPECT_GT(box->cursorPosition(), 0);
}

} // namespace
