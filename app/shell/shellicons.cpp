/*
 * Supplies the shell's pictures without image files. Icon looks a name up in a fixed table and
 * either asks the application's style for a standard picture or has Tile draw a white symbol on a
 * coloured tile. Artwork and Watermark paint their pictures from scratch and use neither the table
 * nor each other. Nothing is cached, so each call returns a newly made pixmap and a caller that
 * needs one often should keep it.
 */
#include "shellicons.h"

#include <QApplication>
#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>

namespace shellicons {

namespace {

// A null symbol selects the style's picture. Rows with a symbol carry SP_CustomBase only to fill
// the first field, which is then not read.
struct Glyph {
  QStyle::StandardPixmap standard; // a picture of the style, or
  const char *symbol;              // a symbol drawn on a tile
  QColor colour;
};

// Built on the first call and shared afterwards. It must hand out a reference to one table,
// because Icon compares iterators taken from separate calls. Keys are in capitals to match the
// lookup in Icon.
const QHash<QString, Glyph> &Glyphs() {
  static const QHash<QString, Glyph> glyphs{
      {QStringLiteral("02"), {QStyle::SP_CustomBase, "\u2702", QColor(0x8a, 0x3b, 0x3b)}}, // cut
      {QStringLiteral("03"), {QStyle::SP_CustomBase, "\u2398", QColor(0x3b, 0x5b, 0x8a)}}, // copy
      {QStringLiteral("04"), {QStyle::SP_CustomBase, "\u2399", QColor(0x3b, 0x7a, 0x5b)}}, // paste
      {QStringLiteral("05"), {QStyle::SP_CustomBase, "\u2715", QColor(0xa0, 0x30, 0x30)}}, // delete
      {QStringLiteral("06"), {QStyle::SP_CustomBase, "P", QColor(0x50, 0x50, 0x50)}},      // print
      {QStringLiteral("07"), {QStyle::SP_DirOpenIcon, nullptr, {}}},                       // open
      {QStringLiteral("08"), {QStyle::SP_CustomBase, "\u2261", QColor(0x2f, 0x5f, 0x9f)}}, // save all
      {QStringLiteral("09"), {QStyle::SP_FileIcon, nullptr, {}}},                          // new
      {QStringLiteral("10"), {QStyle::SP_CustomBase, "T", QColor(0x5a, 0x5a, 0x8a)}},      // toolbox
      {QStringLiteral("11"), {QStyle::SP_CustomBase, "\u2630", QColor(0x3b, 0x7a, 0x5b)}}, // view clipboard
      {QStringLiteral("12"), {QStyle::SP_CustomBase, "\u2713", QColor(0x2e, 0x7d, 0x32)}}, // validate
      {QStringLiteral("13"), {QStyle::SP_MediaPlay, nullptr, {}}},                         // run
      {QStringLiteral("15"), {QStyle::SP_MediaSkipBackward, nullptr, {}}},                 // first page
      {QStringLiteral("16"), {QStyle::SP_MediaSkipForward, nullptr, {}}},                  // last page
      {QStringLiteral("17"), {QStyle::SP_MediaSeekBackward, nullptr, {}}},                 // previous page
      {QStringLiteral("18"), {QStyle::SP_MediaSeekForward, nullptr, {}}},                  // next page
      {QStringLiteral("19"), {QStyle::SP_CustomBase, "\u2699", QColor(0x55, 0x55, 0x55)}}, // options
      {QStringLiteral("20"), {QStyle::SP_CustomBase, "\u2399", QColor(0x50, 0x50, 0x50)}}, // printer setup
      {QStringLiteral("21"), {QStyle::SP_FileDialogContentsView, nullptr, {}}},            // print preview
      {QStringLiteral("22"), {QStyle::SP_DialogHelpButton, nullptr, {}}},                  // help
      {QStringLiteral("23"), {QStyle::SP_DialogSaveButton, nullptr, {}}},                  // save
      {QStringLiteral("25"), {QStyle::SP_BrowserReload, nullptr, {}}},                     // refresh
      {QStringLiteral("DRAG"), {QStyle::SP_CustomBase, "+", QColor(0x2e, 0x7d, 0x32)}},
      {QStringLiteral("NODRAG"), {QStyle::SP_CustomBase, "\u2205", QColor(0xa0, 0x30, 0x30)}},
      {QStringLiteral("PASTE"), {QStyle::SP_CustomBase, "\u2399", QColor(0x3b, 0x7a, 0x5b)}},
      {QStringLiteral("ORBELLE"), {QStyle::SP_CustomBase, "O", QColor(0x1f, 0x4e, 0x8c)}},
  };
  return glyphs;
}

// Draws one square picture of `size` pixels; the corners outside the rounded tile stay
// transparent.
QPixmap Tile(const Glyph &glyph, int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(glyph.colour);
  // The tile is inset by half a pixel on each side and its corner radius grows with it: size 16
  // gives a 15 pixel square with a radius of 3.2.
  painter.drawRoundedRect(QRectF(0.5, 0.5, size - 1.0, size - 1.0), size / 5.0, size / 5.0);
  QFont font = painter.font();
  font.setBold(true);
  // Three quarters of the tile, but at least 8 pixels so that small symbols stay legible: 32 gives
  // 24, while 10 would give 7 and is raised to 8.
  font.setPixelSize(qMax(8, size * 3 / 4));
  painter.setFont(font);
  painter.setPen(Qt::white);
  painter.drawText(QRect(0, 0, size, size), Qt::AlignCenter, QString::fromUtf8(glyph.symbol));
  return pixmap;
}

} // namespace

QPixmap Icon(const QString &name, int size) {
  // Capitals make the lookup independent of case, so "Paste" finds "PASTE".
  const auto it = Glyphs().constFind(name.toUpper());
  if (it == Glyphs().constEnd() || size <= 0)
    return {};
  // The style decides how these look, so they change with it, and the pixmap it returns may be
  // smaller than asked for.
  if (it->symbol == nullptr && qApp)
    return QApplication::style()->standardIcon(it->standard).pixmap(size, size);
  return Tile(*it, size);
}

// Most measures are fractions of the height, so the text scales with the picture, while the corner
// radius and the drops keep fixed pixel sizes.
QPixmap Artwork(const QSize &size, ArtworkLayout layout) {
  QPixmap pixmap(size);
  pixmap.fill(Qt::black);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  // Leaves a black border of 2 pixels, which shapedwindow::Shape masks away with the corners. The
  // colours painted inside must not be pure black, or they would be cut out too.
  const QRectF shape = QRectF(QPointF(0, 0), QSizeF(size)).adjusted(2, 2, -2, -2);
  QLinearGradient gradient(shape.topLeft(), shape.bottomRight());
  gradient.setColorAt(0, QColor(0x1f, 0x4e, 0x8c));
  gradient.setColorAt(1, QColor(0x0e, 0x2a, 0x52));
  QPainterPath path;
  path.addRoundedRect(shape, 36, 36);
  painter.fillPath(path, gradient);
  // The splash has its name in the upper middle, above the version lines;
  // the about box keeps its upper band for the name and leaves the rest to
  // its texts.
  const bool splash = layout == ArtworkLayout::Splash;
  // Fractions of the picture's height. At a height of 320 the splash title band starts 44.8 pixels
  // below the shape's top and is 80 high; the about box's starts at 9.6 and is 54.4 high.
  const double titleTop = splash ? 0.14 : 0.03;
  const double titleHeight = splash ? 0.25 : 0.17;
  // The drops of the instrument's logo.
  painter.setPen(Qt::NoPen);
  // The about box counts from the right edge: the last drop's centre lies 84 further right, 66
  // pixels inside the shape.
  const QPointF firstDrop = splash ? QPointF(shape.left() + 70, shape.top() + 80)
                                   : QPointF(shape.right() - 150, shape.top() + size.height() * 0.30);
  // Each drop is smaller and fainter than the one before: radii 18, 15 and 12, opacity 200, 150
  // and 100 of 255.
  for (int i = 0; i < 3; ++i) {
    painter.setBrush(QColor(0x8e, 0xc9, 0xf0, 200 - i * 50));
    painter.drawEllipse(firstDrop + QPointF(i * 42, i * 18), 18 - i * 3, 18 - i * 3);
  }
  QFont font(QStringLiteral("Sans"));
  // A little over half the band's height, leaving room above and below the letters: a splash 320
  // high gives 80 * 0.56 = 44 pixels, cut to a whole number.
  font.setPixelSize(static_cast<int>(size.height() * titleHeight * 0.56));
  font.setBold(true);
  painter.setFont(font);
  painter.setPen(QColor(0xf4, 0xf8, 0xff));
  const QRectF title(shape.left(), shape.top() + size.height() * titleTop, shape.width(), size.height() * titleHeight);
  painter.drawText(title, Qt::AlignCenter, QStringLiteral("Orbelle"));
  font.setPixelSize(size.height() / 22);
  font.setBold(false);
  // The painter keeps its own copy of the font, so the smaller size counts only once it is set
  // again.
  painter.setFont(font);
  // On the splash the subtitle follows the title directly; in the about box it starts near the
  // middle, below the drops.
  const double subtitleTop = splash ? title.bottom() : shape.top() + size.height() * 0.48;
  painter.drawText(QRectF(shape.left(), subtitleTop, shape.width(), size.height() / 10.0), Qt::AlignCenter,
                   QStringLiteral("Pellion liquid handling"));
  return pixmap;
}

// Has a fixed size and a white ground, with no mask colour, so it suits a white surface and not
// shapedwindow::Shape.
QPixmap Watermark() {
  QPixmap pixmap(200, 61);
  pixmap.fill(Qt::white);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  QFont font(QStringLiteral("Sans"));
  font.setPixelSize(34);
  font.setBold(true);
  painter.setFont(font);
  painter.setPen(QColor(0xc8, 0xd6, 0xea));
  painter.drawText(pixmap.rect(), Qt::AlignCenter, QStringLiteral("Orbelle"));
  return pixmap;
}

} // namespace shellicons
