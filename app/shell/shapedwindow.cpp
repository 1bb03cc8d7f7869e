/*
 * Turns a picture into a window's size, background and outline, converts designed positions to
 * pixels and builds the version text.
 */
#include "shapedwindow.h"

#include "orbelle_version.h"

#include <QBitmap>
#include <QPalette>
#include <QRect>
#include <QWidget>
#include <cmath>

namespace shapedwindow {

void Shape(QWidget *window, const QPixmap &picture) {
  window->setFixedSize(picture.size());
  QPalette palette = window->palette();
  palette.setBrush(QPalette::Window, picture);
  window->setPalette(palette);
  window->setAutoFillBackground(true);
  // Black pixels become transparent in the mask, so black inside the picture would cut a hole in
  // the window.
  window->setMask(picture.createMaskFromColor(Qt::black, Qt::MaskInColor));
}

QRect DesignedRect(double left, double top, double width, double height) {
  constexpr double kUnitsPerPixel = 14.0;
  // Each value is rounded by itself: a left of 100 gives 7 (7.14) and a width of 300 gives 21
  // (21.43).
  return QRect(std::lround(left / kUnitsPerPixel), std::lround(top / kUnitsPerPixel),
               std::lround(width / kUnitsPerPixel), std::lround(height / kUnitsPerPixel));
}

QString ProgramVersion() {
  return QStringLiteral("v%1.%2.%3").arg(ORBELLE_VERSION_MAJOR).arg(ORBELLE_VERSION_MINOR).arg(ORBELLE_VERSION_PATCH);
}

} // namespace shapedwindow
