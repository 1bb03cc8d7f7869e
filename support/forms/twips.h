#pragma once
// Positions and sizes given in twips (1440 to the logical inch) as pixels.
// One rule serves every window: twips x DPI / 1440, a half rounded away from
// zero. Windows of the main program are laid out at the standard 96 DPI
// (15 twips to the pixel); command pages take their screen's logical DPI,
// so a page laid out on one screen reads the same on another.

#include <QRect>

class QWidget;

constexpr int kTwipsPerInch = 1440;
constexpr double kStandardDpi = 96; // 15 twips to the pixel

// Twips as whole pixels at `dpi` dots to the inch.
int TwipsToPixels(double twips, double dpi = kStandardDpi);

// Twips as pixels at the DPI of `widget`'s screen (the primary screen when
// the widget has none yet).
int TwipsToPixels(const QWidget *widget, int twips);

// Pixels as twips at the standard DPI, for places stored in twips.
constexpr int PixelsToTwips(int pixels) { return pixels * kTwipsPerInch / int(kStandardDpi); }

// A rectangle given in twips, at the standard DPI.
QRect TwipsRect(int left, int top, int width, int height);

// Sets the geometry of `widget` from left, top, width and height in twips,
// at its screen's DPI.
void PlaceInTwips(QWidget *widget, int left, int top, int width, int height);
