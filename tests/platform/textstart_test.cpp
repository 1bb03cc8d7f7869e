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

  // Wider, the same text fits: the box's own tip comes back.
  box.setFixedWidth(2000);
  QCoreApplication::processEvents();
  EXPECT_EQ(box.toolTip(), "designed");
}

} // namespace
