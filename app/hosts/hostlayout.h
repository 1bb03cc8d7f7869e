#pragma once
// The arithmetic of a host window's size: the plug-in's frame on top, the
// row of buttons under it and the status bar at the bottom, the window
// centred in the main window's client area. Pixels throughout; the gaps
// are the classic 150, 100, 125 and 50 twips at the standard DPI.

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
};

struct Result {
  QSize client;      // inner size of the window
  QPoint buttons;    // top left of the button row
  int statusTop = 0; // top of the status bar
};

Result Layout(const Input &input);

// Top left of a window of `size` centred in a client area of `area` (may be negative).
QPoint Centred(const QSize &area, const QSize &size);

} // namespace hostlayout
