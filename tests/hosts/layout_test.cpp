// The size arithmetic of the host windows.

#include "hosts/hostlayout.h"

#include <gtest/gtest.h>

using namespace hostlayout;

namespace {

TEST(HostLayout, WindowSizeAndButtonRowPerKind) {
  struct Case {
    Kind kind;
    bool buttons, status;
    QSize client;
    QPoint row;
    int statusTop;
  };
  // Frame 400 x 300, button row 250 x 25, buttons 25 high, status bar 20.
  const Case cases[] = {
      {Kind::Run, true, true, {407, 355}, {79, 303}, 335},     {Kind::Options, true, true, {407, 355}, {79, 303}, 335},
      {Kind::AddIn, true, true, {408, 345}, {150, 300}, 325},  {Kind::AddIn, false, true, {408, 320}, {150, 300}, 300},
      {Kind::AddIn, true, false, {408, 325}, {150, 300}, 325}, {Kind::AddIn, false, false, {408, 300}, {150, 300}, 300},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind) * 10 + c.buttons * 2 + c.status);
    Input in;
    in.kind = c.kind;
    in.frame = QSize(400, 300);
    in.buttons = QSize(250, 25);
    in.buttonHeight = 25;
    in.statusHeight = 20;
    in.showButtons = c.buttons;
    in.showStatusBar = c.status;
    const Result out = Layout(in);
    EXPECT_EQ(out.client, c.client);
    EXPECT_EQ(out.buttons, c.row);
    EXPECT_EQ(out.statusTop, c.statusTop);
  }
}

TEST(HostLayout, APageNarrowerThanTheButtonRowStillHoldsEveryButton) {
  for (const Kind kind : {Kind::Run, Kind::Options, Kind::AddIn}) {
    SCOPED_TRACE(static_cast<int>(kind));
    Input in;
    in.kind = kind;
    in.frame = QSize(100, 30);
    in.buttons = QSize(259, 25);
    in.buttonHeight = 25;
    in.statusHeight = 20;
    const Result out = Layout(in);
    EXPECT_GE(out.buttons.x(), 0);
    EXPECT_LE(out.buttons.x() + in.buttons.width(), out.client.width());
  }
  Input hidden;
  hidden.kind = Kind::AddIn;
  hidden.frame = QSize(100, 30);
  hidden.buttons = QSize(259, 25);
  hidden.showButtons = false;
  EXPECT_EQ(Layout(hidden).client.width(), 108) << "a hidden row asks for no room";
}

// A host window of `kind` showing a page of `frame`: the window's own button
// row 259 x 25, a status bar 20 high, scroll bars 14 thick.
Input HostWindowInput(Kind kind, QSize frame) {
  Input in;
  in.kind = kind;
  in.frame = frame;
  in.buttons = QSize(259, 25);
  in.buttonHeight = 25;
  in.statusHeight = 20;
  in.scrollBarExtent = 14;
  return in;
}

TEST(HostLayout, APageLargerThanTheRoomScrollsInsideAWindowThatFits) {
  // Add-in window: margin 8 at the right, button row 25 and status bar 20
  // under the page; scroll bars 14 thick. Options and run windows: margin
  // 7, and 10 + 25 + 20 under the page.
  const struct {
    Kind kind;
    QSize frame, room;
    QSize view, client;
  } cases[] = {
      {Kind::AddIn, {466, 502}, {942, 619}, {466, 502}, {474, 547}},    // fits: the page's own size
      {Kind::AddIn, {466, 502}, {942, 546}, {480, 501}, {488, 546}},    // one pixel short: a bar down the side
      {Kind::AddIn, {823, 778}, {942, 619}, {837, 574}, {845, 619}},    // taller: as high as the room, a bar down
      {Kind::AddIn, {1076, 400}, {942, 619}, {934, 414}, {942, 459}},   // wider: a bar across
      {Kind::AddIn, {1076, 778}, {942, 619}, {934, 574}, {942, 619}},   // both
      {Kind::AddIn, {925, 580}, {942, 619}, {934, 574}, {942, 619}},    // a bar down takes the width: one across too
      {Kind::AddIn, {940, 565}, {942, 619}, {934, 574}, {942, 619}},    // a bar across takes the height: one down too
      {Kind::Options, {1076, 560}, {942, 619}, {935, 564}, {942, 619}}, // options: both ways
      {Kind::Run, {400, 300}, {942, 619}, {400, 300}, {407, 355}},
      {Kind::AddIn, {466, 502}, {}, {466, 502}, {474, 547}}, // no room given: the page's own size
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(QStringLiteral("%1x%2 in %3x%4")
                     .arg(c.frame.width())
                     .arg(c.frame.height())
                     .arg(c.room.width())
                     .arg(c.room.height())
                     .toStdString());
    Input in = HostWindowInput(c.kind, c.frame);
    in.room = c.room;
    const Result out = Layout(in);
    EXPECT_EQ(out.view, c.view);
    EXPECT_EQ(out.client, c.client);
    if (c.room.isValid()) {
      EXPECT_LE(out.client.width(), c.room.width());
      EXPECT_LE(out.client.height(), c.room.height());
    }
    EXPECT_GE(out.buttons.y(), out.view.height()) << "the button row lies under the page's view";
  }

  // Less room than the buttons and the status bar take (a window tiled
  // small): the least window, a view of no more than its two scroll bars
  // (as wide as the room allows) and every button; the row of 259 is wider
  // than the view.
  const struct {
    Kind kind;
    QSize room, view, client;
  } least[] = {
      {Kind::AddIn, {0, 0}, {28, 28}, {275, 73}},
      {Kind::AddIn, {100, 60}, {92, 28}, {275, 73}},
      {Kind::Options, {0, 0}, {28, 28}, {266, 83}},
  };
  for (const auto &c : least) {
    Input in;
    in.kind = c.kind;
    in.frame = QSize(466, 502);
    in.buttons = QSize(259, 25);
    in.buttonHeight = 25;
    in.statusHeight = 20;
    in.room = c.room;
    in.scrollBarExtent = 14;
    const Result out = Layout(in);
    EXPECT_EQ(out.view, c.view) << c.room.width() << "x" << c.room.height();
    EXPECT_EQ(out.client, c.client) << c.room.width() << "x" << c.room.height();
  }
}

// The least window a tool may be given: its page may scroll down, never
// sideways past its buttons. Add-in window: margin 8, button row 259 x 25
// and status bar 20 under the page (45); options: margin 7, 10 + 25 + 20
// under it (55); scroll bars 14 thick. The view is as wide as the page up
// to its rightmost button's right edge with a bar down beside it, and 28
// high (room for a bar each way).
TEST(HostLayout, TheLeastWindowKeepsThePagesButtonsInSightAcross) {
  const struct {
    const char *what;
    Kind kind;
    QSize frame;
    int buttonsRight;
    QSize view, client;
  } cases[] = {
      // 400 + 14 wide; the page beyond the button scrolls across.
      {"a button short of the page's right edge", Kind::AddIn, {466, 502}, 400, {414, 28}, {422, 73}},
      // 466 + 14: the whole width, no bar across.
      {"a button at the page's right edge", Kind::AddIn, {466, 502}, 466, {480, 28}, {488, 73}},
      {"a button said to reach past the page counts to its edge", Kind::AddIn, {466, 502}, 600, {480, 28}, {488, 73}},
      // Only the scroll bars: the window's own button row (259 + 2 x 8) is wider.
      {"a page without buttons", Kind::AddIn, {466, 502}, 0, {28, 28}, {275, 73}},
      {"options", Kind::Options, {466, 502}, 300, {314, 28}, {321, 83}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    Input in = HostWindowInput(c.kind, c.frame);
    in.pageButtonsRight = c.buttonsRight;
    in.room = QSize(5000, 5000); // not looked at
    const Result out = Least(in);
    EXPECT_EQ(out.view, c.view);
    EXPECT_EQ(out.client, c.client);
    // Given its least size, the window keeps it, its page's view at least
    // as wide (the window's own button row may leave it more).
    in.room = out.client;
    EXPECT_EQ(Layout(in).client, out.client);
    EXPECT_GE(Layout(in).view.width(), out.view.width());
    EXPECT_EQ(Layout(in).view.height(), out.view.height());
  }
}

TEST(HostLayout, KeptInsideMovesUpOrLeftFirstAndShowsTheTopOfALargerWindow) {
  const QSize area(950, 647);
  const struct {
    QSize size;
    QPoint place, kept;
  } cases[] = {
      {{474, 547}, {242, 252}, {242, 100}}, // grown where it was: moves up just enough
      {{474, 547}, {700, 50}, {476, 50}},   // and left
      {{474, 547}, {-30, -20}, {0, 0}},     // moved out at the top left: back in
      {{831, 802}, {60, -78}, {60, 0}},     // taller than the area: its top at the area's
      {{1084, 300}, {-67, 100}, {0, 100}},  // wider: its left at the area's
      {{950, 647}, {0, 0}, {0, 0}},
  };
  for (const auto &c : cases)
    EXPECT_EQ(KeptInside(area, c.size, c.place), c.kept) << c.place.x() << "," << c.place.y();
}

TEST(HostLayout, CentredEvenWhenLargerThanTheArea) {
  EXPECT_EQ(Centred(QSize(1000, 800), QSize(400, 300)), QPoint(300, 250));
  EXPECT_EQ(Centred(QSize(300, 200), QSize(401, 300)), QPoint(-51, -50));
  EXPECT_EQ(TwipsToPixels(150), 10);
  EXPECT_EQ(TwipsToPixels(100), 7);
  EXPECT_EQ(TwipsToPixels(125), 8);
  EXPECT_EQ(TwipsToPixels(50), 3);
}

TEST(Twips, OneRuleAtEveryDpi) {
  const struct {
    double twips, dpi;
    int pixels;
  } cases[] = {
      {3500, 96, 233}, {2646, 96, 176}, {0, 96, 0},   {-150, 96, -10}, {1440, 120, 120},
      {720, 144, 72},  {175, 120, 15},  {7.5, 96, 1}, {-7.5, 96, -1},  {6540, 96, 436},
  };
  for (const auto &c : cases)
    EXPECT_EQ(TwipsToPixels(c.twips, c.dpi), c.pixels) << c.twips << " twips at " << c.dpi;
  EXPECT_EQ(TwipsRect(240, 4680, 4755, 1620), QRect(16, 312, 317, 108));
  for (int pixels : {0, 1, 40, -3})
    EXPECT_EQ(TwipsToPixels(PixelsToTwips(pixels)), pixels) << "a stored place reads back as it was";
}

} // namespace
