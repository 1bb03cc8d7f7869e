/*
 * Turns twip positions into pixels for drawing and pixel sizes back into twips for measuring. Two
 * devices may be involved: sizes come from measureDevice(), while positions are scaled by
 * Device(), the one painted on. Line and Print each take a painter from the subclass, draw between
 * save and restore, hand it back through EndPaint, then record the item and move the pen. Without
 * a device or painter they fail and leave pen and record alone.
 */
#include "painterdestination.h"

#include "conversions.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace zkprint {

namespace {
constexpr double kTwipsPerInch = 1440.0;
// The largest font size, in points, a section may ask for.
constexpr double kMaxPointSize = 2160.0;
const QString kLineEnd = QStringLiteral("\r\n");

// Tab stops every eight average characters: in a fixed-pitch face that is
// eight blanks, so listings indented with tabs line up; in a proportional
// face a blank is narrow, and stops that far apart let short labels ("File",
// "Path") end on either side of the first stop, so the texts after their tabs
// would not line up.
double tabStopOf(const QFontMetricsF &metrics) {
  const double blank = metrics.horizontalAdvance(QLatin1Char(' '));
  // A face counts as fixed-pitch when a narrow and a wide letter advance equally.
  const bool fixedPitch = metrics.horizontalAdvance(QLatin1Char('i')) == metrics.horizontalAdvance(QLatin1Char('M'));
  return 8.0 * (fixedPitch ? blank : std::max(blank, metrics.averageCharWidth()));
}
// Pixels per twip of a device, 0 without one.
double PerTwipX(const QPaintDevice *device) { return device ? device->logicalDpiX() / kTwipsPerInch : 0.0; }
double PerTwipY(const QPaintDevice *device) { return device ? device->logicalDpiY() / kTwipsPerInch : 0.0; }
} // namespace

PainterDestination::PainterDestination() = default;

std::optional<QFont> PainterDestination::MakeFont(const QString &name, const QString &size, bool bold, bool italic) {
  const std::optional<double> points = conv::LocaleNumber(size);
  // The finite test is needed for NaN, which would slip through both comparisons.
  if (!points || !std::isfinite(*points) || *points <= 0 || *points > kMaxPointSize)
    return std::nullopt;
  QFont font;
  // "Ariel" is a long-standing misspelling of Arial in the section defaults:
  // ask for the real face and let the system choose a sans-serif if it lacks it.
  if (name.compare(QLatin1String("Ariel"), Qt::CaseInsensitive) == 0) {
    font.setFamily(QStringLiteral("Arial"));
    font.setStyleHint(QFont::SansSerif);
  } else {
    font.setFamily(name);
  }
  font.setPointSizeF(*points);
  font.setBold(bold);
  font.setItalic(italic);
  return font;
}

// Falls back to the drawing device when no measure device is set.
QPaintDevice *PainterDestination::measureDevice() { return measure_ ? measure_.get() : Device(); }

double PainterDestination::pixelsPerTwipX() { return PerTwipX(Device()); }

double PainterDestination::pixelsPerTwipY() { return PerTwipY(Device()); }

std::optional<double> PainterDestination::ScaleWidth() {
  QPaintDevice *device = measureDevice();
  if (!device || device->logicalDpiX() <= 0)
    return std::nullopt;
  // An 816 pixel width at 96 dpi has 1/15 pixel per twip, giving 12240 twips.
  return device->width() / PerTwipX(device);
}

std::optional<double> PainterDestination::ScaleHeight() {
  QPaintDevice *device = measureDevice();
  if (!device || device->logicalDpiY() <= 0)
    return std::nullopt;
  return device->height() / PerTwipY(device);
}

bool PainterDestination::SetFont(const QString &name, const QString &size, bool bold, bool italic) {
  const std::optional<QFont> font = MakeFont(name, size, bold, italic);
  if (!font)
    return false;
  // Replaced only on success, so a refused font leaves the previous one in use.
  font_ = *font;
  return true;
}

std::optional<double> PainterDestination::lineHeight() {
  QPaintDevice *device = measureDevice();
  if (!device || device->logicalDpiY() <= 0)
    return std::nullopt;
  return QFontMetricsF(font_, device).height() / PerTwipY(device);
}

std::optional<double> PainterDestination::TextHeight(const QString &text) {
  const std::optional<double> line = lineHeight();
  if (!line)
    return std::nullopt;
  // Counts separators, not lines with content: a text ending in a line break is one line higher,
  // and a lone carriage return adds nothing.
  return *line * static_cast<double>(text.count(kLineEnd) + 1);
}

std::optional<double> PainterDestination::TextWidth(const QString &text) {
  QPaintDevice *device = measureDevice();
  if (!device || device->logicalDpiX() <= 0)
    return std::nullopt;
  const QFontMetricsF metrics(font_, device);
  const double tabStop = tabStopOf(metrics);
  double widest = 0;
  for (const QString &line : text.split(kLineEnd)) {
    double x = 0;
    const QStringList pieces = line.split(QLatin1Char('\t'));
    for (qsizetype i = 0; i < pieces.size(); ++i) {
      // Moves to the next stop strictly beyond x. With stops every 64 pixels, x = 70 goes to 128,
      // and so does x = 64, so a tab always advances.
      if (i > 0 && tabStop > 0)
        x = (std::floor(x / tabStop) + 1) * tabStop;
      x += metrics.horizontalAdvance(pieces[i]);
    }
    widest = std::max(widest, x);
  }
  return widest / PerTwipX(device);
}

bool PainterDestination::Line(double x1, double y1, double x2, double y2, const QColor &colour) {
  QPainter *painter = BeginPaint();
  if (!painter)
    return false;
  // Scales by the drawing device even when another one measures, so a position in inches stays the
  // same on the page.
  const double sx = pixelsPerTwipX();
  const double sy = pixelsPerTwipY();
  painter->save();
  // Widths below 1 are drawn as 1. The flat cap ends the line exactly at its end points, where a
  // square cap would run past them into the margin.
  painter->setPen(QPen(colour, std::max(1, drawWidth_), Qt::SolidLine, Qt::FlatCap));
  painter->drawLine(QPointF(x1 * sx, y1 * sy), QPointF(x2 * sx, y2 * sy));
  painter->restore();
  EndPaint();
  DrawnItem item;
  item.kind = DrawnItem::Kind::Line;
  item.sheet = sheet_;
  item.x = x1;
  item.y = y1;
  item.x2 = x2;
  item.y2 = y2;
  item.width = drawWidth_;
  items_.push_back(item);
  currentX_ = x2;
  currentY_ = y2;
  return true;
}

bool PainterDestination::Print(const QString &text) {
  // The line step comes from the measuring device, so the pen moves down as far as TextHeight
  // promised the page test. It is taken before painting, so a failure here draws nothing.
  const std::optional<double> height = lineHeight();
  if (!height)
    return false;
  // An empty text needs no painter and leaves no record, but the pen still moves down one line.
  if (!text.isEmpty()) {
    QPainter *painter = BeginPaint();
    if (!painter)
      return false;
    const double sx = pixelsPerTwipX();
    const double sy = pixelsPerTwipY();
    painter->save();
    painter->setFont(font_);
    painter->setPen(Qt::black);
    // Glyphs and tabs are placed with the metrics of the device being painted, unlike the line
    // step above.
    const QFontMetricsF metrics(font_, painter->device());
    const double tabStop = tabStopOf(metrics);
    // drawText takes the baseline, while the pen marks the top of the text, hence the added
    // ascent.
    const double baseline = currentY_ * sy + metrics.ascent();
    double x = currentX_ * sx;
    // Tab stops count from where the text starts, not from the page edge, which matches TextWidth,
    // where each line starts at 0.
    const double left = x;
    const QStringList pieces = text.split(QLatin1Char('\t'));
    for (qsizetype i = 0; i < pieces.size(); ++i) {
      if (i > 0 && tabStop > 0)
        x = left + (std::floor((x - left) / tabStop) + 1) * tabStop;
      painter->drawText(QPointF(x, baseline), pieces[i]);
      x += metrics.horizontalAdvance(pieces[i]);
    }
    painter->restore();
    EndPaint();
    DrawnItem item;
    item.sheet = sheet_;
    item.x = currentX_;
    item.y = currentY_;
    item.text = text;
    item.font = font_;
    items_.push_back(item);
  }
  currentX_ = 0;
  currentY_ += *height;
  return true;
}

} // namespace zkprint
