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

// Tile horizontally: the windows stacked one above the other, each the full
// width of the area. Tile vertically: side by side, each the full height.
// The last window takes what division leaves over.
std::vector<QRect> TileHorizontally(int count, const QRect &area);
std::vector<QRect> TileVertically(int count, const QRect &area);

// Arrange icons: minimised windows of size `icon` in rows from the bottom
// left corner of the area, left to right, rows going up.
std::vector<QRect> ArrangeIcons(int count, const QRect &area, const QSize &icon);

// Where a new window of `size` opens in the area: `step` right of and below
// the top left of the last window opened, or at the area's top left when it
// would leave the area there; at `first` when no window is open.
QPoint CascadeNext(const QRect &area, const QSize &size, const std::optional<QPoint> &last, int step,
                   const QPoint &first);

// One window to cascade: its present size and the least and the most it
// can be given.
struct CascadeWindow {
  QSize size;
  QSize minimum;
  QSize maximum = QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
};

// Cascade, as desktop window managers do it: the first window at the area's
// top left, each next one `step` (a title bar's height) right of and below
// the one before, so that every title bar shows above the next window. A
// run goes down about a third of the area; the next run starts again at the
// top, one step further right than the run before, so no two windows share
// a corner. Each window keeps its size where it fits in the area from its
// place, else it is made as large as the area leaves it (never smaller than
// its minimum, never larger than its maximum).
std::vector<QRect> Cascade(const std::vector<CascadeWindow> &windows, const QRect &area, int step);

} // namespace windowlayout
