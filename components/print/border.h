#pragma once
// Line widths at the edges of a section, in pixels. Only the header's Bottom
// and the footer's Top are drawn; the others are kept for the client.

#include "zkprint_export.h"

#include <QtGlobal>

namespace zkprint {

class ZKPRINT_EXPORT Border final {
public:
  Border(const Border &) = delete;
  Border &operator=(const Border &) = delete;

  qint32 Top() const { return top_; }
  void SetTop(qint32 width) { top_ = width; }
  qint32 Bottom() const { return bottom_; }
  void SetBottom(qint32 width) { bottom_ = width; }
  qint32 Left() const { return left_; }
  void SetLeft(qint32 width) { left_ = width; }
  qint32 Right() const { return right_; }
  void SetRight(qint32 width) { right_ = width; }

private:
  friend class Section;
  Border() = default;

  qint32 top_ = 0;
  qint32 bottom_ = 0;
  qint32 left_ = 0;
  qint32 right_ = 0;
};

} // namespace zkprint
