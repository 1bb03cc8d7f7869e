#pragma once
// Arrangements of the child windows that the multiple-document area itself
// does not offer. Pure arithmetic on rectangles.

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>
#include <optional>
#include <vector>

namespace windowlayout {

// Tile horizontally: the windows one above the other, each the full width
// of the area. Tile vertically: side by side, each the full height. The
// area is shared out evenly, except that no window gets less than its least
// size (`least`, one per window): the others share what is left, and the
// last window takes what division leaves over.
//
// Where the windows do not fit side by side at their least sizes (one above
// the other for Tile Horizontally), they go in as few rows (columns) as lets
// every window fit, the windows shared out among the rows as evenly as their
// order allows; the rows share the height (the columns the width) as the
// windows share a row. Where the windows in their order fit in no number of
// rows, the tallest (for Tile Horizontally the widest) go first, so that
// they share rows (columns) rather than each taking one as high (wide) as
// it is. Where no number of rows fits either way, the rows that are
// fewest with every row's windows fitting across overlap, each window at its
// least size, every one inside the area; only a window larger than the area
// at its least size reaches past it.
std::vector<QRect> TileHorizontally(const std::vector<QSize> &least, const QRect &area);
std::vector<QRect> TileVertically(const std::vector<QSize> &least, const QRect &area);

// Arrange icons: minimised windows of size `icon` in rows from the bottom
// left corner of the area, left to right, rows going up.
std::vector<QRect> ArrangeIcons(int count, const QRect &area, const QSize &icon);

// One window to cascade or to open: its own size and the least and the most
// it can be given.
struct CascadeWindow {
  QSize size;
  QSize minimum;
  QSize maximum = QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
};

// Cascade, as desktop window managers do it: each window `step` (a title
// bar with the frame's top border) right of and below the one before, so
// that every title bar shows above the next window. Each window keeps its
// size where it fits in the area from its place, else it is shrunk to what
// the area leaves it there, but not below `least` (nor below its minimum;
// a window smaller than `least` keeps its own size).
//
// When the windows do not all fit in one run from the top left, the area is
// cut into as few columns of equal width as lets every window fit, each
// column holding one run from its top left; a window never reaches past its
// column, so the windows of the next column cannot cover its title bar. When
// no number of columns leaves the windows `least`, they are fitted down to
// their minimum sizes instead. When not even that fits (more windows than
// the area can show whole), the columns only keep every window inside the
// area, and a window may reach under the next column; when a window is
// larger than the area at its minimum, one run from the top left with each
// window at least its minimum.
std::vector<QRect> Cascade(const std::vector<CascadeWindow> &windows, const QRect &area, int step,
                           const QSize &least = QSize());

// Where a new window opens, and at what size: the first place of a cascade
// from the top left of the area (each `step` right of and below the one
// before) where the window, kept at its size where the area allows and else
// shrunk to what the area leaves it there (not below `least`, see Cascade),
// covers no title bar of the windows already open (`open`: their frames; a
// title bar is the top `step` of a frame). The first window of an empty area
// opens at its top left. Where every place of the run that leaves the window
// its least size covers a title bar, the one that covers fewest; where none
// leaves it that, the top left.
QRect CascadeNext(const QRect &area, const CascadeWindow &window, const std::vector<QRect> &open, int step,
                  const QSize &least = QSize());

} // namespace windowlayout
