#pragma once
// The arithmetic of the sequence editor's layout, in twips (15 per pixel):
// tree left of a movable separator; command area, error box and button strip
// stacked right of it; scroll bars when the largest command frame does not fit.

#include <QtGlobal>
#include <optional>

namespace editorlayout {

constexpr int kTwipsPerPixel = 15;

struct Rect {
  double left = 0, top = 0, width = 0, height = 0;
  bool operator==(const Rect &) const = default;
};

struct ScrollRange {
  qint16 max = 0, smallChange = 0, largeChange = 0;
  bool operator==(const ScrollRange &) const = default;
};

struct Input {
  bool minimised = false;
  double W = 0, H = 0;  // inner size of the window
  double T = 0;         // height of the title strip
  double S = 0;         // height of the status bar
  double E = 0;         // height of the error box when it is shown, else 0
  double B = 0;         // height of the button strip
  double HB = 0;        // height of the horizontal scroll bar
  double VW = 0;        // width of the vertical scroll bar
  double L = 0, SW = 0; // separator's left edge and width
  double treeLeft = 0;
  double frameBorder = 0; // border of the command area on each side
  qint32 MW = 0, MH = 0;  // size of the largest command frame
  qint16 previousHsbMax = 0, previousVsbMax = 0;
};

struct Result {
  bool laidOut = false; // false for a minimised window: nothing changes
  Rect separator, tree, frame, errors, buttons;
  bool hsbStripShown = false, vsbShown = false;
  ScrollRange hsbRange, vsbRange;     // valid when the bar is shown
  Rect hsbStrip, vsb;                 // inside the command area
  std::optional<Rect> hsb;            // inside its strip; none when its width would be negative
  double cmdWidth = 0, cmdHeight = 0; // the command pane (and the shown frame)
};

// Lays out every control for the given sizes.
Result SizeControls(const Input &in);

// New left edge of the separator dragged by X (pointer relative to its left
// edge) in a window of inner width W: kept between 60 and W - 60.
double SeparatorDragLeft(double L, double X, double W);

// Whole numbers, halves to the even one.
double Whole(double value);

} // namespace editorlayout
