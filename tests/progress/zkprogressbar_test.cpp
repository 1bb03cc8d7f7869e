// The progress bar: its percentage text, how Value is held against Max, the
// drawing of the bar over the text, and property persistence.

#include "testsupport.h"
#include "zkprogressbar.h"

#include <QFrame>

#include <gtest/gtest.h>

namespace {

// The percentage is value x 100 / max, rounded down, with the caption and a blank in front when
// there is a caption.
TEST(ZKProgressBar, PercentageText) {
  struct Case {
    qint32 max;
    qint32 value;
    const char *caption;
    const char *text;
  };
  // Rounding goes towards the lower number, not towards zero: -1 of 7 is -14.28 and shows -15%. In
  // floating point 0.29 x 100 falls just short of 29 and would show 28. The last row needs a
  // product beyond 32 bits: 2147483646 x 100. A Max of 0 gives 0% instead of a division.
  const Case cases[] = {
      {100, 0, "", "0%"},
      {100, 50, "", "50%"},
      {100, 50, "Loading", "Loading 50%"},
      {100, 29, "", "29%"}, // whole-number arithmetic: no floating-point shortfall
      {100, 57, "", "57%"},
      {3, 1, "", "33%"},
      {3, 2, "", "66%"}, // rounded down
      {7, 7, "", "100%"},
      {0, 30, "", "0%"},
      {0, 0, "Loading", "Loading 0%"},
      {100, -5, "", "-5%"}, // values below 0 are kept
      {7, -1, "", "-15%"},  // and rounded down as well
      {2147483647, 2147483646, "", "99%"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.text));
    ZKProgressBar bar;
    // Max has to be set before the value, because SetValue cuts the value to the Max in force;
    // with the default of 100 the largest row would be lost.
    bar.SetMax(c.max);
    bar.SetValue(c.value);
    bar.SetCaption(c.caption);
    EXPECT_EQ(bar.DisplayText(), c.text);
  }
}

TEST(ZKProgressBar, ValueIsHeldToMaxAndNeverShowsMoreThanFull) {
  ZKProgressBar bar;
  bar.resize(200, 20);
  bar.show();
  EXPECT_EQ(bar.Max(), 100);
  EXPECT_EQ(bar.Value(), 0);
  EXPECT_EQ(bar.DisplayText(), "0%");
  EXPECT_EQ(bar.BarWidth(), 0);

  bar.SetValue(150);
  EXPECT_EQ(bar.Value(), 100);
  EXPECT_EQ(bar.DisplayText(), "100%");
  // Full width is measured on the drawing surface, since the default border takes some of the
  // control's 200 pixels.
  EXPECT_EQ(bar.BarWidth(), bar.Surface().width());

  // Lowering Max afterwards leaves Value above it: still only a full bar.
  bar.SetMax(50);
  EXPECT_EQ(bar.Value(), 100);
  EXPECT_EQ(bar.DisplayText(), "100%");
  EXPECT_EQ(bar.BarWidth(), bar.Surface().width());

  // With Max at 0 there is no share to work out, so text and bar both fall to nothing although a
  // value is still set.
  bar.SetMax(0);
  EXPECT_EQ(bar.DisplayText(), "0%");
  EXPECT_EQ(bar.BarWidth(), 0);

  bar.SetMax(100);
  bar.SetValue(-20);
  // SetValue cuts only at the top. A negative value is kept, and it is the bar that stops at width
  // 0.
  EXPECT_EQ(bar.Value(), -20);
  EXPECT_EQ(bar.BarWidth(), 0);
}

TEST(ZKProgressBar, BarCoversItsShareAndTheTextStaysReadableUnderIt) {
  ZKProgressBar bar;
  // Without a border the surface is the full 200 x 24, so a value of 50 covers exactly columns 0
  // to 99.
  bar.SetBorderStyle(ZKProgressBar::None);
  bar.resize(200, 24);
  bar.show();
  bar.SetBackColour(Qt::white);
  bar.SetForeColour(Qt::black);
  bar.SetBarColour(QColor(0, 0, 128));
  bar.SetValue(50);
  const QImage &surface = bar.Surface();
  ASSERT_EQ(surface.size(), QSize(200, 24));
  EXPECT_EQ(bar.BarWidth(), 100);

  // Background under the bar: bar colour OR the inverse of white is the bar colour.
  EXPECT_EQ(QColor(surface.pixel(2, 1)), QColor(0, 0, 128));
  // Column 150 lies to the right of the bar and keeps the plain background. Row 1 is sampled
  // because it lies near the top edge, clear of the text.
  EXPECT_EQ(QColor(surface.pixel(150, 1)), QColor(Qt::white));
  // Black text under the bar turns light (inverse of black is white).
  bool lightTextUnderBar = false, darkTextBeside = false;
  // The centred "50%" straddles the edge of the bar at column 100, so one drawing shows both
  // halves. To the right a grey limit is used instead of pure black, as smoothed letters may have
  // no fully black pixel.
  for (int y = 0; y < surface.height(); ++y)
    for (int x = 0; x < surface.width(); ++x) {
      const QColor pixel(surface.pixel(x, y));
      if (x < 100 && pixel == QColor(Qt::white))
        lightTextUnderBar = true;
      if (x >= 100 && qGray(pixel.rgb()) < 100)
        darkTextBeside = true;
    }
  EXPECT_TRUE(lightTextUnderBar);
  EXPECT_TRUE(darkTextBeside);
}

TEST(ZKProgressBar, TextAlignment) {
  // Gives the first and last column holding a dark pixel, or the image width and -1 when there is
  // none. The value stays 0 in this test, so no bar is drawn and the only dark pixels are those of
  // "0%".
  auto inkSpan = [](const QImage &image) {
    int first = image.width(), last = -1;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (qGray(image.pixel(x, y)) < 128) {
          first = std::min(first, x);
          last = std::max(last, x);
        }
    return std::pair{first, last};
  };
  ZKProgressBar bar;
  bar.SetBorderStyle(ZKProgressBar::None);
  bar.SetBackColour(Qt::white);
  bar.SetForeColour(Qt::black);
  bar.resize(300, 24);
  bar.show();
  EXPECT_EQ(bar.ValueAlign(), ZKProgressBar::Aligncentre);
  const auto centre = inkSpan(bar.Surface());
  EXPECT_NEAR((centre.first + centre.second) / 2.0, 150, 6);
  bar.SetValueAlign(ZKProgressBar::Alignleft);
  EXPECT_LT(inkSpan(bar.Surface()).first, 4);
  bar.SetValueAlign(ZKProgressBar::AlignRight);
  EXPECT_GT(inkSpan(bar.Surface()).second, 295);
  bar.SetValueAlign(7); // any other value: at the left edge
  EXPECT_LT(inkSpan(bar.Surface()).first, 4);
}

TEST(ZKProgressBar, PropertiesPersistWithoutTheirDefaults) {
  ZKProgressBar fresh;
  // A property still at its default is not written, so a new control gives an empty bag.
  EXPECT_TRUE(fresh.WriteProperties().isEmpty());
  EXPECT_EQ(fresh.BorderStyle(), ZKProgressBar::FixedSingle);
  EXPECT_EQ(fresh.Appearance(), ZKProgressBar::Appear3D);

  ZKProgressBar bar;
  bar.SetBorderStyle(ZKProgressBar::None);
  bar.SetMax(40);
  bar.SetValue(10);
  bar.SetCaption("Loading");
  bar.SetBarColour(Qt::red);
  const QVariantMap bag = bar.WriteProperties();
  // QVariantMap sorts its keys, hence the alphabetical order rather than the order of the calls
  // above.
  EXPECT_EQ(bag.keys(), (QStringList{"BarColour", "BorderStyle", "Caption", "Max", "Value"}));

  ZKProgressBar loaded;
  loaded.resize(200, 20);
  loaded.show();
  // The control is already shown when it is loaded, so the new border and text must take effect at
  // once: 10 of 40 reads 25%.
  loaded.ReadProperties(bag);
  EXPECT_EQ(loaded.BorderStyle(), ZKProgressBar::None);
  EXPECT_EQ(loaded.Max(), 40);
  EXPECT_EQ(loaded.Value(), 10);
  EXPECT_EQ(loaded.BarColour(), QColor(Qt::red));
  EXPECT_EQ(loaded.DisplayText(), "Loading 25%");
  auto *surface = loaded.findChild<QFrame *>("picProgressBar");
  ASSERT_NE(surface, nullptr);
  EXPECT_EQ(surface->frameStyle(), QFrame::NoFrame);
  EXPECT_EQ(surface->geometry(), QRect(0, 0, 200, 20));
  EXPECT_EQ(loaded.Surface().size(), QSize(200, 20)); // no border: the whole control is drawn on

  loaded.SetBorderStyle(ZKProgressBar::FixedSingle);
  EXPECT_NE(surface->frameStyle(), QFrame::NoFrame);
  // Bringing the border back to a visible control shrinks the surface again.
  EXPECT_LT(loaded.Surface().width(), 200);
}

} // namespace
