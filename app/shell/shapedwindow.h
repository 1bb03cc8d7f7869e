#pragma once
// Helpers of the splash window and the about box: both take the outline of
// their picture (black is the mask colour) and keep their size in pixels.

#include <QPixmap>
#include <QString>

class QLabel;
class QWidget;

namespace shapedwindow {

// Sets the picture as the window's background and its outline as the mask.
void Shape(QWidget *window, const QPixmap &picture);
// A designed rectangle in twips (14 units to a pixel) as pixels.
QRect DesignedRect(double left, double top, double width, double height);
// "v<major>.<minor>.<revision>" without leading zeros.
QString ProgramVersion();

} // namespace shapedwindow
