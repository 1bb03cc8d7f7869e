#include "windowlayout.h"

#include <algorithm>
#include <limits>
#include <numeric>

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

// How many windows each row takes: `count` in `rows` rows as evenly as can
// be, the first rows taking one more.
std::vector<int> EvenRows(int count, int rows) {
  std::vector<int> sizes(rows, count / rows);
  for (int i = 0; i < count % rows; ++i)
    ++sizes[i];
  return sizes;
}

// The windows in order in `rows` rows that fit across `width` (a window
// wider than the area counts as as wide as it), with the least height
// together: how many windows each row takes, empty when none fit across.
// One table serves all numbers of rows: lowest[k][j] is the least height of
// the first j windows in k rows.
class RowSplitter {
public:
  RowSplitter(const std::vector<QSize> &least, int width) : count_(static_cast<int>(least.size())) {
    constexpr int kNone = std::numeric_limits<int>::max();
    lowest_.assign(count_ + 1, std::vector<int>(count_ + 1, kNone));
    from_.assign(count_ + 1, std::vector<int>(count_ + 1, -1));
    lowest_[0][0] = 0;
    for (int rows = 1; rows <= count_; ++rows)
      for (int end = rows; end <= count_; ++end) {
        int across = 0, tallest = 0;
        for (int start = end - 1; start >= rows - 1; --start) {
          across += std::min(width, least[start].width());
          tallest = std::max(tallest, least[start].height());
          if (across > width)
            break;
          if (lowest_[rows - 1][start] == kNone)
            continue;
          if (const int height = lowest_[rows - 1][start] + tallest; height < lowest_[rows][end]) {
            lowest_[rows][end] = height;
            from_[rows][end] = start;
          }
        }
      }
  }
  // The least height of all windows in `rows` rows (none: the largest int).
  int Height(int rows) const { return lowest_[rows][count_]; }
  std::vector<int> Rows(int rows) const {
    std::vector<int> sizes(rows);
    for (int end = count_; rows > 0; --rows) {
      const int start = from_[rows][end];
      if (start < 0)
        return {};
      sizes[rows - 1] = end - start;
      end = start;
    }
    return sizes;
  }

private:
  int count_;
  std::vector<std::vector<int>> lowest_;
  std::vector<std::vector<int>> from_;
};

// The least height of each row: that of its tallest window.
std::vector<int> RowHeights(const std::vector<QSize> &least, const std::vector<int> &rows) {
  std::vector<int> heights;
  size_t first = 0;
  for (const int count : rows) {
    int tallest = 0;
    for (size_t i = first; i < first + count; ++i)
      tallest = std::max(tallest, least[i].height());
    heights.push_back(tallest);
    first += count;
  }
  return heights;
}

bool RowsFitAcross(const std::vector<QSize> &least, const std::vector<int> &rows, int width) {
  size_t first = 0;
  for (const int count : rows) {
    int across = 0;
    for (size_t i = first; i < first + count; ++i)
      across += std::min(width, least[i].width());
    if (across > width)
      return false;
    first += count;
  }
  return true;
}

// Rows of these least heights fit one above the other in `height`.
bool FitsDown(const std::vector<int> &heights, int height) {
  return std::accumulate(heights.begin(), heights.end(), 0) <= height;
}

// The windows side by side in `rows`, the rows one above the other: each
// row shares the width, the rows share the height. Rows whose least heights
// do not fit together overlap, each at its least height and inside the area
// (as far as the area is as high as the row).
std::vector<QRect> InRows(const std::vector<QSize> &least, const QRect &area, const std::vector<int> &rows) {
  const std::vector<int> rowLeast = RowHeights(least, rows);
  const int count = static_cast<int>(rows.size());
  std::vector<int> heights = rowLeast;
  std::vector<int> tops;
  if (FitsDown(rowLeast, area.height())) {
    heights = Shares(area.height(), rowLeast);
    int top = area.top();
    for (const int height : heights) {
      tops.push_back(top);
      top += height;
    }
  } else {
    // Evenly spaced from the top to a last row that ends at the bottom.
    const int spread = count > 1 ? std::max(0, area.height() - rowLeast.back()) : 0;
    for (int row = 0; row < count; ++row) {
      const int top = area.top() + (count > 1 ? spread * row / (count - 1) : 0);
      tops.push_back(std::max(area.top(), std::min(top, area.bottom() + 1 - rowLeast[row])));
    }
  }
  std::vector<QRect> rects;
  size_t first = 0;
  for (int row = 0; row < count; ++row) {
    std::vector<int> widths;
    for (size_t i = first; i < first + rows[row]; ++i)
      widths.push_back(least[i].width());
    widths = Shares(area.width(), widths);
    int left = area.left();
    for (const int width : widths) {
      rects.emplace_back(left, tops[row], width, heights[row]);
      left += width;
    }
    first += rows[row];
  }
  return rects;
}

// The windows in as few rows as lets every one of them fit, in their order;
// nothing when no number of rows does.
std::optional<std::vector<QRect>> Fitting(const std::vector<QSize> &least, const QRect &area,
                                          const RowSplitter &splitter) {
  const int count = static_cast<int>(least.size());
  for (int rows = 1; rows <= count; ++rows) {
    // Rows of as many windows each as can be where those fit; else the
    // split that leaves the rows the most height, e.g. a wide window alone.
    if (const std::vector<int> even = EvenRows(count, rows);
        RowsFitAcross(least, even, area.width()) && FitsDown(RowHeights(least, even), area.height()))
      return InRows(least, area, even);
    if (splitter.Height(rows) <= area.height())
      return InRows(least, area, splitter.Rows(rows));
  }
  return std::nullopt;
}

// Tile vertically, with as many rows as it takes (see the header).
std::vector<QRect> SideBySide(const std::vector<QSize> &given, const QRect &area) {
  std::vector<QSize> least;
  for (const QSize &size : given)
    least.push_back(size.expandedTo(QSize(0, 0)));
  const int count = static_cast<int>(least.size());
  if (count == 0)
    return {};
  const RowSplitter splitter(least, area.width());
  if (auto rects = Fitting(least, area, splitter))
    return *rects;
  // No split of the windows in their order fits: the tallest ones go
  // first, sharing rows, so that a few tall windows do not each make a row
  // of their own as high as they are.
  std::vector<int> order(count);
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return least[a].height() > least[b].height(); });
  std::vector<QSize> sorted;
  for (const int i : order)
    sorted.push_back(least[i]);
  if (auto rects = Fitting(sorted, area, RowSplitter(sorted, area.width()))) {
    std::vector<QRect> placed(count);
    for (int i = 0; i < count; ++i)
      placed[order[i]] = (*rects)[i];
    return placed;
  }
  // No number of rows fits one above the other: the split that overlaps
  // least.
  int best = 1;
  for (int rows = 2; rows <= count; ++rows)
    if (splitter.Height(rows) < splitter.Height(best))
      best = rows;
  return InRows(least, area, splitter.Rows(best));
}

QRect Transposed(const QRect &rect) { return QRect(rect.y(), rect.x(), rect.height(), rect.width()); }

} // namespace

std::vector<QRect> TileHorizontally(const std::vector<QSize> &least, const QRect &area) {
  // Side by side with width and height exchanged: the rows are columns.
  std::vector<QSize> across;
  for (const QSize &size : least)
    across.push_back(size.transposed());
  std::vector<QRect> rects = SideBySide(across, Transposed(area));
  for (QRect &rect : rects)
    rect = Transposed(rect);
  return rects;
}

std::vector<QRect> TileVertically(const std::vector<QSize> &least, const QRect &area) {
  return SideBySide(least, area);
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

QRect CascadeNext(const QRect &area, const CascadeWindow &window, const std::vector<QRect> &open, int step,
                  const QSize &least) {
  step = std::max(1, step);
  const QSize need = Need(window, least);
  std::vector<QRect> titleBars;
  for (const QRect &frame : open)
    titleBars.emplace_back(frame.topLeft(), QSize(frame.width(), std::min(step, frame.height())));
  std::optional<QRect> fewest;
  int fewestCovered = 0;
  // Each place on leaves less room than the one before.
  for (QPoint place = area.topLeft(); area.contains(place) && Fits(need, Room(area, place));
       place += QPoint(step, step)) {
    const QRect rect(place, Fitted(window, Room(area, place)));
    int covered = 0;
    for (const QRect &titleBar : titleBars)
      covered += rect.intersects(titleBar) ? 1 : 0;
    if (covered == 0)
      return rect;
    if (!fewest || covered < fewestCovered) {
      fewest = rect;
      fewestCovered = covered;
    }
  }
  return fewest ? *fewest : QRect(area.topLeft(), Fitted(window, area.size()));
}

} // namespace windowlayout
