// The layout arithmetic of the editor window, in twips.
#include "editor/editorlayout.h"

#include <gtest/gtest.h>

using namespace editorlayout;

namespace {

// A window whose command fits its area; the tests change single fields of it. The frame gets W - L
// - SW - 5 = 5830 across and H - T - S - E - B = 3750 down, so a command of 4800 by 3000 needs no
// bars.
Input designed() {
  Input in;
  in.W = 9000;
  in.H = 6000;
  in.T = 495;
  in.S = 285;
  in.E = 975;
  in.B = 495;
  in.HB = 195;
  in.VW = 195;
  in.L = 3120;
  in.SW = 45;
  in.MW = 4800;
  in.MH = 3000;
  return in;
}

TEST(EditorLayout, CommandFitsTheArea) {
  const Result r = SizeControls(designed());
  ASSERT_TRUE(r.laidOut);
  EXPECT_EQ(r.separator, (Rect{3120, 495, 45, 3750}));
  EXPECT_EQ(r.tree, (Rect{0, 495, 3120, 5220}));
  EXPECT_EQ(r.frame, (Rect{3165, 495, 5830, 3750}));
  EXPECT_EQ(r.errors, (Rect{3165, 4245, 5830, 975}));
  EXPECT_EQ(r.buttons, (Rect{3165, 5220, 5830, 495}));
  EXPECT_FALSE(r.hsbStripShown);
  EXPECT_FALSE(r.vsbShown);
  EXPECT_EQ(r.cmdWidth, 5830);
  EXPECT_EQ(r.cmdHeight, 3750);
  // The vertical bar stops above the horizontal one even with its strip hidden.
  EXPECT_EQ(r.vsb, (Rect{5635, 0, 195, 3555}));
}

TEST(EditorLayout, LargerCommandShowsBothBars) {
  Input in = designed();
  in.MW = 8000;
  in.MH = 5000;
  const Result r = SizeControls(in);
  ASSERT_TRUE(r.hsbStripShown);
  ASSERT_TRUE(r.vsbShown);
  // The first number is the command's size less the frame without its bar, plus 45: 8000 - 5635 +
  // 45 = 2410. The others are a 25th and a 10th of it, rounded: 1490 / 25 = 59.6 gives 60.
  EXPECT_EQ(r.hsbRange, (ScrollRange{2410, 96, 241}));
  EXPECT_EQ(r.vsbRange, (ScrollRange{1490, 60, 149}));
  EXPECT_EQ(r.hsbStrip, (Rect{0, 3555, 5830, 195}));
  ASSERT_TRUE(r.hsb.has_value());
  EXPECT_EQ(*r.hsb, (Rect{0, 0, 5635, 195})); // shortened by the vertical bar
  EXPECT_EQ(r.cmdWidth, 8000);
  EXPECT_EQ(r.cmdHeight, 5000);
}

TEST(EditorLayout, ScrollMaximumBeyondSixteenBitsKeepsThePreviousOne) {
  Input in = designed();
  // 40000 - 5635 + 45 = 34410 is above 32767, so the earlier 100 stays and both steps are taken
  // from it.
  in.MW = 40000;
  in.previousHsbMax = 100;
  const Result r = SizeControls(in);
  EXPECT_EQ(r.hsbRange, (ScrollRange{100, 4, 10}));
}

TEST(EditorLayout, LimitsOfSmallWindowsAndTheSeparator) {
  Input low = designed();
  low.H = 800;
  const Result lowResult = SizeControls(low);
  // Plain subtraction gives 800 - 495 - 285 - 975 - 495 = -1450. The floor of 255 holds instead,
  // and the tree's height is summed from it, not from the window.
  EXPECT_EQ(lowResult.frame.height, 255);
  EXPECT_EQ(lowResult.tree.height, 255 + 975 + 495);

  Input right = designed();
  right.L = 8900;
  EXPECT_EQ(SizeControls(right).frame.width, 195); // never narrower than the bar

  Input left = designed();
  // Plain subtraction would give 9000 - 45 - 5 = 8950, which the upper limit cuts.
  left.L = 0;
  EXPECT_EQ(SizeControls(left).frame.width, 8940); // W - 60

  Input minimised = designed();
  minimised.minimised = true;
  EXPECT_FALSE(SizeControls(minimised).laidOut);

  Input noTemplates = designed();
  noTemplates.MW = 0;
  noTemplates.MH = 0;
  const Result bare = SizeControls(noTemplates);
  EXPECT_FALSE(bare.hsbStripShown);
  EXPECT_FALSE(bare.vsbShown);
  EXPECT_EQ(bare.cmdWidth, bare.frame.width);
}

TEST(EditorLayout, SeparatorDragStaysInsideTheWindow) {
  EXPECT_EQ(SeparatorDragLeft(3120, -4000, 9000), 60);
  EXPECT_EQ(SeparatorDragLeft(3120, 10000, 9000), 8940);
  EXPECT_EQ(SeparatorDragLeft(3120, 300, 9000), 3420);
  EXPECT_EQ(SeparatorDragLeft(3120, 2.5, 9000), 3122); // halves to the even number
  // Narrower than 120: the right-hand limit wins.
  EXPECT_EQ(SeparatorDragLeft(50, 20, 100), 40);
  // 50 - 40 = 10 is under 60 and gives 60, which is not then cut to the right-hand limit of 40.
  EXPECT_EQ(SeparatorDragLeft(50, -40, 100), 60);
}

} // namespace
