#pragma once
// The arithmetic of a host window's size: the plug-in's frame on top, the
// row of buttons under it and the status bar at the bottom, the window
// centred in the main window's client area. Pixels throughout; the gaps
// are the classic 150, 100, 125 and 50 twips at the standard DPI.
//
// A page larger than the room the document area leaves is shown in a view
// of that room with scroll bars: the window never reaches past the area,
// and the page's buttons are brought into sight by scrolling the page.

#include "twips.h"

#include <QPoint>
#include <QSize>

namespace hostlayout {

enum class Kind { Run, Options, AddIn };

struct Input {
  Kind kind = Kind::Run;
  QSize frame;          // the embedded frame
  QSize buttons;        // the button row
  int buttonHeight = 0; // one button
  int statusHeight = 0;
  bool showButtons = true; // add-in windows only
  bool showStatusBar = true;
  QSize room;              // the largest inner size the window may take; none when invalid
  int scrollBarExtent = 0; // the thickness of a scroll bar
  int pageButtonsRight = 0; // the right edge of the page's rightmost button (0: none)
};

struct Result {
  QSize client;      // inner size of the window
  QSize view;        // the part of the window that shows the frame, scroll bars included
  QPoint buttons;    // top left of the button row
  int statusTop = 0; // top of the status bar
};

Result Layout(const Input &input);

// The layout of the least window (whatever `input.room` says): its page may
// scroll down, never sideways past its buttons. The page's view is as wide
// as the page up to the right edge of its rightmost button, with a scroll
// bar beside it, and high enough for its scroll bars; the window's own
// buttons and status bar stay around it as ever.
Result Least(const Input &input);

// Top left of a window of `size` centred in a client area of `area` (may be negative).
QPoint Centred(const QSize &area, const QSize &size);

// `place` moved up and left (or down and right) just as far as keeps a
// window of `size` inside `area`; a window larger than the area lies at its
// top (or left) edge, so that its title bar shows.
QPoint KeptInside(const QSize &area, const QSize &size, const QPoint &place);

} // namespace hostlayout
