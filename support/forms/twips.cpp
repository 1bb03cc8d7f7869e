#include "twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <cmath>

int TwipsToPixels(const QWidget *widget, int twips) {
  const QScreen *screen = widget ? widget->screen() : nullptr;
  if (!screen)
    screen = QGuiApplication::primaryScreen();
  const double dpi = screen ? screen->logicalDotsPerInch() : 96.0;
  return static_cast<int>(std::lround(twips * dpi / 1440.0));
}

void PlaceInTwips(QWidget *widget, int left, int top, int width, int height) {
  widget->setGeometry(TwipsToPixels(widget, left), TwipsToPixels(widget, top), TwipsToPixels(widget, width),
                      TwipsToPixels(widget, height));
}
