/*
 * Pure arithmetic without state: the preview passes twips for the window and pixels for the frame,
 * then feeds the values of the scroll bars laid out here back in to place the page.
 */
#include "previewlayout.h"

#include <cmath>

namespace previewlayout {

namespace {
constexpr int kFrameMargin = 500; // twips

int Round(double value) { return static_cast<int>(std::nearbyint(value)); }
} // namespace

// A client area of 15000 by 10000 and a page 11000 wide give a frame of 11500 and a window of
// 12000 by 9000, at left 1500 and top 200.
QRect WindowRect(int clientWidth, int clientHeight, int pageWidth) {
  const double frame = clientWidth + kFrameMargin > pageWidth ? pageWidth + kFrameMargin : clientWidth * 0.9;
  const double width = frame + kFrameMargin;
  const double height = clientHeight * 0.9;
  const double left = (clientWidth - width) * 0.5;
  const double top = (clientHeight - height) * 0.2;
  return QRect(Round(left), Round(top), Round(width), Round(height));
}

FrameLayout LayoutFrame(const Frame &f) {
  FrameLayout out;
  const int w = f.size.width();
  const int h = f.size.height();
  out.strip = QRect(0, h - f.scrollBarHeight, w, f.scrollBarHeight);
  out.vertical.geometry = QRect(w - f.scrollBarWidth, 0, f.scrollBarWidth, h - f.scrollBarHeight);

  out.stripVisible = w < f.page.width();
  out.horizontal.visible = out.stripVisible;
  if (out.stripVisible) {
    // Page 1000, frame 800, margin 16 and bar 16 give 248, with steps of 10 and 25; fully
    // scrolled, the page ends at 768.
    out.horizontal.maximum = f.page.width() - w + 2 * f.margin + f.scrollBarWidth;
    out.horizontal.singleStep = Round(out.horizontal.maximum / 25.0);
    out.horizontal.pageStep = Round(out.horizontal.maximum / 10.0);
  }
  out.vertical.visible = h < f.page.height();
  if (out.vertical.visible) {
    out.vertical.maximum = f.page.height() - h + 2 * f.margin + f.scrollBarHeight;
    out.vertical.singleStep = Round(out.vertical.maximum / 25.0);
    out.vertical.pageStep = Round(out.vertical.maximum / 10.0);
  }
  // Each bar gives up its corner only to a visible other bar, so both visibilities must be settled
  // first.
  out.horizontal.geometry = QRect(0, 0, w - (out.vertical.visible ? f.scrollBarWidth : 0), f.scrollBarHeight);
  out.vertical.geometry.setHeight(h - (out.stripVisible ? f.scrollBarHeight : 0));
  return out;
}

QPoint PagePosition(int margin, int horizontalValue, int verticalValue) {
  return QPoint(margin - horizontalValue, margin - verticalValue);
}

} // namespace previewlayout
