#pragma once
// Window layouts are given in twips (1440 to the inch); the screen has 96
// pixels to the inch, so 15 twips make a pixel.

#include <QRect>
#include <QtGlobal>

namespace twips {
constexpr int kPerPixel = 15;
inline int ToPixels(double value) { return qRound(value / kPerPixel); }
inline QRect Rect(int left, int top, int width, int height) {
  return QRect(ToPixels(left), ToPixels(top), ToPixels(width), ToPixels(height));
}
} // namespace twips
