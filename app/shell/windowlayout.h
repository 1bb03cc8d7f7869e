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
// The area is shared out evenly, except that no window gets less than its
// least size (`least`, one per window): the others share what is left, and
// the last window takes what division leaves over. Windows whose least
// sizes do not fit together reach past the area (its scroll bars bring
// them into sight).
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

// Where a new window opens, and at what size: one `step` right of and below
// the top left of the last window opened (`last`), shrunk to what the area
// leaves it there (not below `least`, see Cascade); where it does not fit
// there, at the top of the area, as far right in steps as it takes to find
// a top left corner no open window has (`taken`). The first window (no
// `last`) opens at `first`. The window keeps its size where the area allows.
QRect CascadeNext(const QRect &area, const CascadeWindow &window, const std::optional<QPoint> &last,
                  const std::vector<QPoint> &taken, int step, const QPoint &first, const QSize &least = QSize());

} // namespace windowlayout
