#pragma once
// The arithmetic of the print preview: where the window goes in the main
// window's client area, how the viewing frame's scroll bars are laid out
// around the current page, and where the page sits for given scroll values.

#include <QPoint>
#include <QRect>
#include <QSize>

namespace previewlayout {

// Window placement, in twips: W and H the main window's client size, P the
// page width. The frame is the page plus a margin when the client area is
// wide enough, else nine tenths of it; the window is a margin wider than the
// frame, nine tenths of the client height, centred across and a fifth of
// the free height from the top.
QRect WindowRect(int clientWidth, int clientHeight, int pageWidth);

struct ScrollBar {
  bool visible = false;
  QRect geometry; // the vertical bar in the frame; the horizontal bar in its strip
  int maximum = 0;
  int singleStep = 0;
  int pageStep = 0;
};

struct Frame {
  QSize size;              // inner size of the viewing frame
  QSize page;              // the current page
  int scrollBarWidth = 0;  // of the vertical bar
  int scrollBarHeight = 0; // of the horizontal bar (and its strip)
  int margin = 0;          // the page's distance from the frame's top left at scroll 0
};

struct FrameLayout {
  ScrollBar vertical;
  ScrollBar horizontal;
  bool stripVisible = false;
  QRect strip; // the strip that holds the horizontal bar
};

// Lays the scroll bars out: a bar (and its range) only when the page does
// not fit the frame that way; at its maximum a bar brings the page's far
// edge `margin` inside the visible part, clear of the other bar.
FrameLayout LayoutFrame(const Frame &frame);

// Top left of the page for the scroll values.
QPoint PagePosition(int margin, int horizontalValue, int verticalValue);

} // namespace previewlayout
