#include "textstart.h"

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

  // Reached from the keyboard, or first in a window that comes up, the box
  // selects its whole text and still shows its beginning.
  box.clearFocus();
  for (const Qt::FocusReason reason : {Qt::TabFocusReason, Qt::BacktabFocusReason, Qt::ShortcutFocusReason}) {
    SCOPED_TRACE(reason);
    box.setText(longText);
    box.clearFocus();
    QCoreApplication::processEvents();
    box.setFocus(reason);
    QCoreApplication::processEvents();
    EXPECT_EQ(box.selectedText(), longText);
    EXPECT_EQ(box.cursorPosition(), 0);
  }
  // A click puts the cursor where it was clicked.
  box.clearFocus();
  QCoreApplication::processEvents();
  QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(box.width() - 6, box.height() / 2));
  QCoreApplication::processEvents();
  EXPECT_FALSE(box.hasSelectedText());
  EXPECT_GT(box.cursorPosition(), 0);

  // Wider, the same text fits: the box's own tip comes back.
  box.setFixedWidth(2000);
  QCoreApplication::processEvents();
  EXPECT_EQ(box.toolTip(), "designed");
}

} // namespace
