#pragma once
// Window layouts are given in twips (1440 to the inch); the screen has 96
// pixels to the inch, so 15 twips make a pixel.

#include <QRect>
#include <QWidget>
#include <QtGlobal>

namespace twips {
constexpr int kPerPixel = 15;
inline int ToPixels(double value) { return qRound(value / kPerPixel); }
inline QRect Rect(int left, int top, int width, int height) {
  return QRect(ToPixels(left), ToPixels(top), ToPixels(width), ToPixels(height));
}
// Centres a window over the inner area of the window it belongs to.
inline void CentreOver(QWidget &window, const QWidget *owner) {
  if (!owner)
    return;
  const QRect area = owner->contentsRect();
  const QPoint origin = owner->mapToGlobal(area.topLeft());
  window.move(origin.x() + (area.width() - window.width()) / 2, origin.y() + (area.height() - window.height()) / 2);
}
} // namespace twips
