/*
 * Checks the shell's small windows for size, texts, focus and accessible name, then the hook that
 * pins a window's size and the status message for an absent help file. Each test builds its own
 * windows on the stack, and the tests share just the version string. They call show() only where
 * focus, layout or the maximised state depends on it.
 */
#include "orbelle_version.h"
#include "shell/form1.h"
#include "shell/frmabout.h"
#include "shell/frmmain.h"
#include "shell/frmsplash.h"
#include "shell/frmwatermark.h"
#include "shell/windowhooks.h"
#include "shelltesthelpers.h"
#include "testsupport.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Taken from the build's version macros, so a new version needs no edit here; 2, 0 and 5 would
// give "v2.0.5".
const QString kVersion =
    QStringLiteral("v%1.%2.%3").arg(ORBELLE_VERSION_MAJOR).arg(ORBELLE_VERSION_MINOR).arg(ORBELLE_VERSION_PATCH);

TEST(SmallWindows, SplashAndAboutKeepTheirPixelSizeAndShowTheVersions) {
  frmSplash splash;
  EXPECT_EQ(splash.size(), QSize(587, 392));
  EXPECT_EQ(splash.lblVersion->text(), kVersion);
  EXPECT_EQ(splash.lblModule->text(), "Module loading...");

  // The null log is allowed here because TestDriver checks it before writing.
  TestDriver driver(SmallTemplates(), nullptr);
  frmAbout about(nullptr, &driver);
  EXPECT_EQ(about.size(), QSize(513, 450));
  EXPECT_EQ(about.lblVersion->text(), "Orbelle " + kVersion);
  EXPECT_EQ(about.lblModule->text(), "Pellion v1.2.7.1");
  // Without a driver the box keeps the same module text as the splash.
  frmAbout withoutDriver(nullptr, nullptr);
  EXPECT_EQ(withoutDriver.lblModule->text(), "Module loading...");
}

// The box draws no title bar, yet a screen reader names it; it opens on OK.
TEST(SmallWindows, TheAboutBoxIsNamedAndOpensOnOK) {
  frmAbout about(nullptr, nullptr);
  QAccessibleInterface *reader = QAccessible::queryAccessibleInterface(&about);
  ASSERT_TRUE(reader);
  EXPECT_EQ(reader->text(QAccessible::Name), "About Orbelle");
  about.show();
  about.activateWindow();
  // No widget has keyboard focus until the window is active, so focusWidget() must come after this
  // wait.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&about));
  const auto *ok = qobject_cast<QPushButton *>(QApplication::focusWidget());
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->text(), "OK");
  EXPECT_TRUE(ok->isDefault());
}

TEST(SmallWindows, WatermarkStaysCentredAndKeepsItsSize) {
  QWidget area;
  area.resize(600, 400);
  frmWatermark watermark(&area);
  const QSize size = watermark.size();
  // The constructor alone must have centred it, as CentreForm() has not been called yet.
  EXPECT_EQ(watermark.pos(), QPoint((600 - size.width()) / 2, (400 - size.height()) / 2));
  area.resize(100, 40); // smaller than the picture: negative, never resized
  watermark.CentreForm();
  // By the formula above, a picture 200 wide would sit at (100 - 200) / 2 = -50.
  EXPECT_LT(watermark.x(), 0);
  EXPECT_EQ(watermark.size(), size);
}

TEST(SmallWindows, ListingTextFillsItsWindow) {
  Form1 listing;
  listing.resize(300, 200);
  // Qt holds back resize events and layout for a hidden widget, so the text's geometry is settled
  // only after this.
  listing.show();
  EXPECT_EQ(listing.windowTitle(), "Debug");
  EXPECT_EQ(listing.Text1->geometry(), listing.rect());
}

TEST(WindowHooks, HookedWindowKeepsItsSizeUnlessMaximised) {
  QWidget window;
  window.resize(320, 200);
  windowhooks::HookForm(&window);
  window.resize(500, 500);
  EXPECT_EQ(window.size(), QSize(320, 200));
  windowhooks::HookForm(&window); // a second hook keeps the first size
  window.show();
  window.showMaximized();
  // QWIDGETSIZE_MAX is Qt's value for no limit: the hook must lift its maximum while maximised and
  // put it back on return to normal.
  EXPECT_EQ(window.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
  window.showNormal();
  EXPECT_EQ(window.maximumSize(), QSize(320, 200));
  windowhooks::UnhookForm(&window);
  // Both sides exceed 320 by 200, so a maximum left behind by the hook would show up here.
  window.resize(400, 300);
  EXPECT_EQ(window.size(), QSize(400, 300));
}

TEST(HelpPages, AMissingHelpFileIsToldInTheStatusBar) {
  frmMain main(false);
  // The message names the file without its folder, so the data folder does not appear in the
  // expected text.
  main.oHelp().HelpFile = testsupport::DataDir() + "/missing.qch";
  main.mnuHelpContents_Click();
  EXPECT_EQ(main.statusBar()->currentMessage(), "Help file missing.qch not found");
  main.mnuHelpSearch_Click();
  EXPECT_EQ(main.statusBar()->currentMessage(), "Help file missing.qch not found");
}

} // namespace
