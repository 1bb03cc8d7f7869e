/*
 * Turns twips into whole pixels, at a given DPI or that of a widget's screen.
 */
#include "twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <cmath>

// At 96 DPI, 100 twips make 6.67 and so 7 pixels.
int TwipsToPixels(double twips, double dpi) { return static_cast<int>(std::lround(twips * dpi / kTwipsPerInch)); }

int TwipsToPixels(const QWidget *widget, int twips) {
  const QScreen *screen = widget ? widget->screen() : nullptr;
  if (!screen)
    screen = QGuiApplication::primaryScreen();
  return TwipsToPixels(twips, screen ? screen->logicalDotsPerInch() : kStandardDpi);
}

QRect TwipsRect(int left, int top, int width, int height) {
  return QRect(TwipsToPixels(left), TwipsToPixels(top), TwipsToPixels(width), TwipsToPixels(height));
}

// Each number is rounded by itself: at 96 DPI, left 8 and width 8 end at pixel 2, though 16 twips
// make 1.
void PlaceInTwips(QWidget *widget, int left, int top, int width, int height) {
  widget->setGeometry(TwipsToPixels(widget, left), TwipsToPixels(widget, top), TwipsToPixels(widget, width),
                      TwipsToPixels(widget, height));
}
