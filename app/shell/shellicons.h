#pragma once
// The main program's pictures, by resource name: the toolbar pictures "01"
// to "13", "15" to "23" and "25" (there is no "14" and no "24"), the drag
// pictures "DRAG" and "NODRAG", "Paste" of the status bar and the program's
// own icon "ORBELLE". They are drawn in code so that every size is sharp.

#include <QPixmap>
#include <QString>

namespace shellicons {

// A null pixmap for a name the program does not carry.
QPixmap Icon(const QString &name, int size);

// The artwork of the splash window and the about box: the product's picture
// on black, which is the mask colour that gives the windows their outline.
enum class ArtworkLayout { Splash, About };
QPixmap Artwork(const QSize &size, ArtworkLayout layout);

// The watermark picture.
QPixmap Watermark();

} // namespace shellicons
