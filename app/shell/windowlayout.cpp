#include "windowlayout.h"

#include <algorithm>

namespace windowlayout {

namespace {

// Shares `length` out among windows that each need at least `least[i]`: an
// even share for all, except that a window whose least is more than the
// share takes its least and the others share the rest. The last window
// that shares takes the remainder of the division.
std::vector<int> Shares(int length, const std::vector<int> &least) {
  const int count = static_cast<int>(least.size());
  std::vector<int> share(count, 0);
  std::vector<bool> atLeast(count, false);
  int left = length;
  int sharing = count;
  for (bool changed = true; changed && sharing > 0;) {
    changed = false;
    const int part = left / sharing;
    for (int i = 0; i < count; ++i) {
      if (atLeast[i] || least[i] <= part)
        continue;
      atLeast[i] = true;
      share[i] = least[i];
      left -= least[i];
      --sharing;
      changed = true;
    }
  }
  if (sharing > 0) {
    const int part = left / sharing;
    int last = -1;
    for (int i = 0; i < count; ++i)
      if (!atLeast[i]) {
        share[i] = part;
        last = i;
      }
    share[last] += left - part * sharing;
  }
  return share;
}

std::vector<int> Lengths(const std::vector<QSize> &least, int (QSize::*along)() const) {
  std::vector<int> lengths;
  for (const QSize &size : least)
    lengths.push_back(std::max(0, (size.*along)()));
  return lengths;
}

// The room a window needs at its place: its own size where that is less
// than `least`, never less than its minimum.
QSize Need(const CascadeWindow &window, const QSize &least) {
  return window.size.boundedTo(least.expandedTo(window.minimum)).expandedTo(window.minimum);
}

QSize Fitted(const CascadeWindow &window, const QSize &room) {
  return window.size.boundedTo(room).boundedTo(window.maximum).expandedTo(window.minimum);
}

bool Fits(const QSize &need, const QSize &room) {
  return need.width() <= room.width() && need.height() <= room.height();
}

// The room from `place` to the bottom right of `area`.
QSize Room(const QRect &area, const QPoint &place) {
  return QSize(area.right() + 1 - place.x(), area.bottom() + 1 - place.y());
}

// The windows in `columns` columns of equal width, each a run from its top
// left; empty when one of them does not get `least` there. Without
// `wholeWidth` a window only needs its height there, and may reach into the
// next column (though never past the area).
std::vector<QRect> InColumns(const std::vector<CascadeWindow> &windows, const QRect &area, int step, int columns,
                             const QSize &least, bool wholeWidth = true) {
  const int count = static_cast<int>(windows.size());
  const int perColumn = (count + columns - 1) / columns;
  const int width = area.width() / columns;
  std::vector<QRect> rects;
  int across = step;
  for (int i = 0; i < count; ++i) {
    const int column = i / perColumn;
    const int down = i % perColumn;
    const int columnLeft = area.left() + column * width;
    const int columnRight = column == columns - 1 ? area.right() : columnLeft + width - 1;
    if (down == 0) {
      // The title bars need the whole step down; across, a narrow column
      // may take less, so that its last window still gets its width.
      const int last = std::min(count, i + perColumn) - 1;
      int widest = 0;
      for (int j = i; j <= last; ++j)
        widest = std::max(widest, Need(windows[j], least).width());
      across = last > i ? std::clamp((columnRight + 1 - columnLeft - widest) / (last - i), 0, step) : step;
    }
    const QPoint place(columnLeft + down * across, area.top() + down * step);
    const QSize room(columnRight + 1 - place.x(), area.bottom() + 1 - place.y());
    const QSize need = Need(windows[i], least);
    if (wholeWidth ? !Fits(need, room) : need.height() > room.height())
      return {};
    QRect rect(place, Fitted(windows[i], room));
    if (!wholeWidth)
      rect.moveLeft(std::max(area.left(), std::min(place.x(), area.right() + 1 - rect.width())));
    rects.push_back(rect);
  }
  return rects;
}

} // namespace

std::vector<QRect> TileHorizontally(const std::vector<QSize> &least, const QRect &area) {
  std::vector<QRect> rects;
  int top = area.top();
  const std::vector<int> heights = Shares(area.height(), Lengths(least, &QSize::height));
  for (size_t i = 0; i < least.size(); ++i) {
    const int height = heights[i];
    rects.emplace_back(area.left(), top, std::max(area.width(), least[i].width()), height);
    top += height;
  }
  return rects;
}

std::vector<QRect> TileVertically(const std::vector<QSize> &least, const QRect &area) {
  std::vector<QRect> rects;
  int left = area.left();
  const std::vector<int> widths = Shares(area.width(), Lengths(least, &QSize::width));
  for (size_t i = 0; i < least.size(); ++i) {
    const int width = widths[i];
    rects.emplace_back(left, area.top(), width, std::max(area.height(), least[i].height()));
    left += width;
  }
  return rects;
}

std::vector<QRect> ArrangeIcons(int count, const QRect &area, const QSize &icon) {
  std::vector<QRect> rects;
  if (count <= 0 || icon.isEmpty())
    return rects;
  const int perRow = std::max(1, area.width() / icon.width());
  for (int i = 0; i < count; ++i) {
    const int row = i / perRow;
    const int column = i % perRow;
    rects.emplace_back(area.left() + column * icon.width(), area.bottom() + 1 - (row + 1) * icon.height(), icon.width(),
                       icon.height());
  }
  return rects;
}

std::vector<QRect> Cascade(const std::vector<CascadeWindow> &windows, const QRect &area, int step, const QSize &least) {
  step = std::max(1, step);
  const int count = static_cast<int>(windows.size());
  for (const QSize &floor : {least, QSize(0, 0)})
    for (int columns = 1; columns <= count; ++columns) {
      // A run shorter than the one before needs no more columns: it only
      // takes width from each.
      if (columns > 1 && (count + columns - 1) / columns == (count + columns - 2) / (columns - 1))
        continue;
      auto rects = InColumns(windows, area, step, columns, floor);
      if (!rects.empty())
        return rects;
    }
  // More windows than the area can show whole: every title bar still inside
  // the area, where some of them may lie under windows of the next column.
  for (int columns = 1; columns <= count; ++columns) {
    auto rects = InColumns(windows, area, step, columns, QSize(0, 0), false);
    if (!rects.empty())
      return rects;
  }
  std::vector<QRect> rects;
  for (int i = 0; i < count; ++i) {
    const QPoint place(area.left() + i * step, area.top() + i * step);
    rects.emplace_back(place, Fitted(windows[i], Room(area, place)));
  }
  return rects;
}

QRect CascadeNext(const QRect &area, const CascadeWindow &window, const std::optional<QPoint> &last,
                  const std::vector<QPoint> &taken, int step, const QPoint &first, const QSize &least) {
  step = std::max(1, step);
  const QSize need = Need(window, least);
  const auto free = [&](const QPoint &place) {
    return area.contains(place) && Fits(need, Room(area, place)) &&
           std::find(taken.begin(), taken.end(), place) == taken.end();
  };
  std::vector<QPoint> candidates{last ? *last + QPoint(step, step) : first};
  for (int x = area.left(); x <= area.right(); x += step)
    candidates.emplace_back(x, area.top());
  for (const QPoint &place : candidates)
    if (free(place))
      return QRect(place, Fitted(window, Room(area, place)));
  return QRect(area.topLeft(), Fitted(window, area.size()));
}

} // namespace windowlayout
