#pragma once
// Arrangements of the child windows that the multiple-document area itself
// does not offer. Pure arithmetic on rectangles.

#include <QPoint>
#include <QRect>
#include <QSize>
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

// Cascade: the windows from the area's top left, each `step` right of and
// below the one before, starting again at the top left where one would leave
// the area. Each keeps its size, or the area's where that is smaller.
std::vector<QRect> Cascade(const std::vector<QSize> &sizes, const QRect &area, int step);

} // namespace windowlayout
