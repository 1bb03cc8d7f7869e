#include "windowlayout.h"

#include <algorithm>

namespace windowlayout {

namespace {

// Splits `length` into `count` parts; the last part takes the remainder.
std::vector<std::pair<int, int>> Split(int start, int length, int count) {
  std::vector<std::pair<int, int>> parts;
  const int part = length / count;
  for (int i = 0; i < count; ++i) {
    const int from = start + i * part;
    const int size = i == count - 1 ? length - i * part : part;
    parts.emplace_back(from, size);
  }
  return parts;
}

} // namespace

std::vector<QRect> TileHorizontally(int count, const QRect &area) {
  std::vector<QRect> rects;
  if (count <= 0)
    return rects;
  for (const auto &[top, height] : Split(area.top(), area.height(), count))
    rects.emplace_back(area.left(), top, area.width(), height);
  return rects;
}

std::vector<QRect> TileVertically(int count, const QRect &area) {
  std::vector<QRect> rects;
  if (count <= 0)
    return rects;
  for (const auto &[left, width] : Split(area.left(), area.width(), count))
    rects.emplace_back(left, area.top(), width, area.height());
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

QPoint CascadeNext(const QRect &area, const QSize &size, const std::optional<QPoint> &last, int step,
                   const QPoint &first) {
  if (!last)
    return first;
  const QPoint next = *last + QPoint(step, step);
  const QRect placed(next, size);
  if (placed.right() > area.right() || placed.bottom() > area.bottom() || next.x() < area.left() ||
      next.y() < area.top())
    return area.topLeft();
  return next;
}

std::vector<QRect> Cascade(const std::vector<CascadeWindow> &windows, const QRect &area, int step) {
  std::vector<QRect> rects;
  step = std::max(1, step);
  const int perRun = std::max(1, std::min(area.width(), area.height()) / (3 * step)) + 1;
  for (size_t i = 0; i < windows.size(); ++i) {
    const int run = static_cast<int>(i / perRun) % perRun;
    const int down = static_cast<int>(i % perRun);
    const QPoint offset((run + down) * step, down * step);
    const QSize room(area.width() - offset.x(), area.height() - offset.y());
    const QSize size = windows[i].size.boundedTo(room).boundedTo(windows[i].maximum).expandedTo(windows[i].minimum);
    rects.emplace_back(area.topLeft() + offset, size);
  }
  return rects;
}

} // namespace windowlayout
