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
