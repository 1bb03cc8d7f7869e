#pragma once
// Arrangements of the child windows that the multiple-document area itself
// does not offer. Pure arithmetic on rectangles.

#include <QRect>
#include <QSize>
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

} // namespace windowlayout
