#pragma once
// Control positions given in twips (1440 to the logical inch) placed at the
// screen's logical DPI, so a page laid out on one screen reads the same on
// another.

class QWidget;

// Twips as pixels at the DPI of `widget`'s screen (the primary screen when
// the widget has none yet), rounded to the nearest pixel.
int TwipsToPixels(const QWidget *widget, int twips);

// Sets the geometry of `widget` from left, top, width and height in twips.
void PlaceInTwips(QWidget *widget, int left, int top, int width, int height);
