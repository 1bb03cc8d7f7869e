/*
 * Draws the small pictures of the commands in code with QPainter, so that no image files are
 * needed. A command picture is built in layers: a rounded tile in the colour of the command's
 * group, a white symbol on it and, for an invalid command, a red badge with a cross over the lower
 * right corner. Drawing is done on a fixed grid of 32 units that the painter scales to the size
 * asked for, and CmdImages keeps each finished pixmap so that a repeated request does not draw
 * again. The pictures of where a tip touches a well are made apart from this, on a grid of 16
 * units and without a cache.
 */
#include "cmdimages.h"

#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPointF>
#include <QRectF>

#include <cmath>

namespace {

// Resource names of the four pictures, upper case.
constexpr const char *kSmall = "IMGCMDSMALL";
constexpr const char *kInvalidSmall = "IMGCMDINVALIDSMALL";
constexpr const char *kLarge = "IMGCMDLARGE";
constexpr const char *kInvalidLarge = "IMGCMDINVALIDLARGE";

// Group colours: liquid handling, tips and heads, motion and instrument
// utilities, flow control, global values, other utilities.
const QColor kLiquid(0x2e, 0x6f, 0xd8);
const QColor kTips(0x13, 0x8a, 0x8a);
const QColor kInstrument(0xd0, 0x74, 0x1c);
const QColor kFlow(0x5b, 0x4b, 0xc4);
const QColor kGlobal(0xa2, 0x3f, 0xa8);
const QColor kUtility(0x5e, 0x6b, 0x78);
const QColor kInvalidRed(0xd9, 0x2b, 0x2b);

// The switch has no default, so a value that no case lists falls through to the utility colour;
// DrawSymbol draws nothing for such a value, which leaves a plain tile.
QColor GroupColour(CmdPlugin plugin) {
  using P = CmdPlugin;
  switch (plugin) {
  case P::Aspirate:
  case P::Dispense:
  case P::WashTips:
  case P::Mix: return kLiquid;
  case P::TipCollect:
  case P::TipEject:
  case P::HeadCollect:
  case P::HeadEject: return kTips;
  case P::Move:
  case P::Home:
  case P::StageMap:
  case P::SpeedControl:
  case P::Delay:
  case P::PumpControl: return kInstrument;
  case P::MainSequence:
  case P::SubRoutineSection:
  case P::SubRoutine:
  case P::ExternalSubRoutine:
  case P::RepeatLoop:
  case P::BranchTo: return kFlow;
  case P::GlobalValue:
  case P::GlobalValueAssign:
  case P::GlobalValueExport: return kGlobal;
  case P::ScriptFileExecute:
  case P::Shell:
  case P::Note: return kUtility;
  }
  return kUtility;
}

// Drawing on the 32-unit design grid, white on the tile.
class Glyph {
public:
  // The painter is held by reference: it must outlive the glyph and be scaled to the 32-unit grid
  // before anything is drawn.
  Glyph(QPainter &p, QColor tile) : p_(p), tile_(tile) {}

  // Round caps reach half the pen's width past the end of a line, 1.2 units for the default width,
  // so coordinates near the tile's edge need that much room.
  QPen Pen(QColor c = Qt::white, double width = 2.4) const {
    return QPen(c, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  }
  void Stroke(const QPainterPath &path, QColor c = Qt::white, double width = 2.4) {
    p_.strokePath(path, Pen(c, width));
  }
  void Fill(const QPainterPath &path, QColor c = Qt::white) { p_.fillPath(path, c); }
  void Line(QPointF a, QPointF b, QColor c = Qt::white, double width = 2.4) {
    QPainterPath path(a);
    path.lineTo(b);
    Stroke(path, c, width);
  }
  // A straight arrow from a to b with its head at b.
  void Arrow(QPointF a, QPointF b, QColor c = Qt::white) {
    Line(a, b, c);
    ArrowHead(b, std::atan2(b.y() - a.y(), b.x() - a.x()), c);
  }
  // An arrow head at `tip` pointing along `angle` (radians).
  void ArrowHead(QPointF tip, double angle, QColor c = Qt::white) {
    const double len = 5.0, spread = 0.6;
    // The head is one path from wing to tip to wing, so the tip gets a round join. For angle 0 the
    // wings end about 4.1 units behind the tip and 2.8 units to either side of it.
    QPainterPath head(QPointF(tip.x() - len * std::cos(angle - spread), tip.y() - len * std::sin(angle - spread)));
    head.lineTo(tip);
    head.lineTo(QPointF(tip.x() - len * std::cos(angle + spread), tip.y() - len * std::sin(angle + spread)));
    Stroke(head, c);
  }
  // A circular arrow: centre, radius, start and sweep in degrees
  // (counter-clockwise positive, as QPainterPath::arcTo).
  void ArcArrow(QPointF centre, double r, double startDeg, double sweepDeg) {
    QRectF box(centre.x() - r, centre.y() - r, 2 * r, 2 * r);
    QPainterPath arc;
    // Without this move, arcTo would first draw a line from the path's origin (0, 0) to the start
    // of the arc.
    arc.arcMoveTo(box, startDeg);
    arc.arcTo(box, startDeg, sweepDeg);
    Stroke(arc);
    const double end = (startDeg + sweepDeg) * M_PI / 180.0;
    // The sine is subtracted because y grows downwards. For Mix, with centre (16, 22), radius 6,
    // start 120 and sweep 300, the end is at 420 degrees, the same as 60, and the tip lies at
    // about (19, 16.8).
    const QPointF tip(centre.x() + r * std::cos(end), centre.y() - r * std::sin(end));
    // Direction of travel at the end, in screen coordinates (y down).
    const double sign = sweepDeg >= 0 ? 1.0 : -1.0;
    // This is the derivative of the point on the circle, (-sin, -cos) on the screen, turned round
    // for a clockwise sweep. At 60 degrees counter-clockwise it gives about (-0.87, -0.5), so the
    // head points left and up.
    ArrowHead(tip, std::atan2(-sign * std::cos(end), -sign * std::sin(end)));
  }
  // A pipette tip: a collar on top tapering to a point.
  void Tip(double cx, double top, double bottom, double width) {
    // The collar is 4 units high, but at most a third of a short tip: the tip in Mix is 11 units
    // high and gets about 3.7.
    const double collar = std::min(4.0, (bottom - top) / 3);
    QPainterPath path(QPointF(cx - width / 2, top));
    path.lineTo(cx + width / 2, top);
    path.lineTo(cx + width / 2, top + collar);
    path.lineTo(cx + 0.9, bottom);
    path.lineTo(cx - 0.9, bottom);
    path.lineTo(cx - width / 2, top + collar);
    path.closeSubpath();
    Fill(path);
  }
  // A multi-channel head: a block with small tips under it.
  void Head(double left, double top, double width, double height) {
    QPainterPath block;
    block.addRoundedRect(QRectF(left, top, width, height), 1.5, 1.5);
    Fill(block);
    for (int i = 0; i < 3; ++i) {
      // The centres lie at a sixth, a half and five sixths of the width: a head at 4 with width 16
      // has its tips at about 6.7, 12 and 17.3. The tips hang 6 units below the given height, so
      // the caller must leave that room.
      const double cx = left + width * (i + 0.5) / 3;
      QPainterPath t(QPointF(cx - 2, top + height));
      t.lineTo(cx + 2, top + height);
      t.lineTo(cx, top + height + 6);
      t.closeSubpath();
      Fill(t);
    }
  }
  // (cx, cy) is the centre of the round part, not of the whole drop; the point rises 2.2 r above
  // it. Dispense passes cy 26 and r 2.8, so its drop runs from about 19.8 to 28.8, just under the
  // tip that ends at 19.
  void Drop(double cx, double cy, double r) {
    QPainterPath path(QPointF(cx, cy - 2.2 * r));
    path.cubicTo(QPointF(cx + 0.4 * r, cy - 1.2 * r), QPointF(cx + r, cy - 0.6 * r), QPointF(cx + r, cy));
    // A negative sweep from 0 goes clockwise through the bottom. It begins where the first curve
    // ended and stops where the next one starts, so no joining lines appear.
    path.arcTo(QRectF(cx - r, cy - r, 2 * r, 2 * r), 0, -180);
    path.cubicTo(QPointF(cx - r, cy - 0.6 * r), QPointF(cx - 0.4 * r, cy - 1.2 * r), QPointF(cx, cy - 2.2 * r));
    Fill(path);
  }
  // A page with a folded corner, filled white.
  void Page(double left, double top, double width, double height) {
    const double fold = 5;
    QPainterPath page(QPointF(left, top));
    page.lineTo(left + width - fold, top);
    page.lineTo(left + width, top + fold);
    page.lineTo(left + width, top + height);
    page.lineTo(left, top + height);
    page.closeSubpath();
    Fill(page);
    // The page's outline already cuts the corner off; these two edges complete the folded triangle
    // and take the tile's colour to show against the white.
    QPainterPath corner(QPointF(left + width - fold, top));
    corner.lineTo(left + width - fold, top + fold);
    corner.lineTo(left + width, top + fold);
    Stroke(corner, tile_, 1.2);
  }
  // A label tag pointing right, with its hole.
  void Tag(double left, double top, double width, double height) {
    // Half the height makes the point's edges slope at 45 degrees, so the width must exceed half
    // the height. A tag at (5, 9) of 22 by 14 has its point at (27, 16) and its hole centred on
    // (20, 16).
    const double point = height / 2;
    QPainterPath tag(QPointF(left, top));
    tag.lineTo(left + width - point, top);
    tag.lineTo(left + width, top + height / 2);
    tag.lineTo(left + width - point, top + height);
    tag.lineTo(left, top + height);
    tag.closeSubpath();
    Fill(tag);
    QPainterPath hole;
    // The hole is not cut out but painted over the white in the tile's plain colour.
    hole.addEllipse(QPointF(left + width - point, top + height / 2), 1.8, 1.8);
    Fill(hole, tile_);
  }
  void Rect(QRectF r, QColor c = Qt::white) {
    QPainterPath path;
    path.addRect(r);
    Fill(path, c);
  }
  QColor TileColour() const { return tile_; }

private:
  QPainter &p_;
  QColor tile_;
};

// An open path, meant to be stroked. The brace spans x - 3 to x + 3 with its nose on the left; it
// needs a height of at least 10 units, or the straight parts between the curves would run
// backwards.
QPainterPath LeftBrace(double x, double top, double bottom) {
  const double mid = (top + bottom) / 2;
  QPainterPath b(QPointF(x + 3, top));
  b.quadTo(QPointF(x, top), QPointF(x, top + 3));
  b.lineTo(x, mid - 2);
  b.quadTo(QPointF(x, mid), QPointF(x - 3, mid));
  b.quadTo(QPointF(x, mid), QPointF(x, mid + 2));
  b.lineTo(x, bottom - 3);
  b.quadTo(QPointF(x, bottom), QPointF(x + 3, bottom));
  return b;
}

// The mirror image of LeftBrace, with the same limit on the height: its nose is at x + 3 and its
// ends are at x - 3.
QPainterPath RightBrace(double x, double top, double bottom) {
  const double mid = (top + bottom) / 2;
  QPainterPath b(QPointF(x - 3, top));
  b.quadTo(QPointF(x, top), QPointF(x, top + 3));
  b.lineTo(x, mid - 2);
  b.quadTo(QPointF(x, mid), QPointF(x + 3, mid));
  b.quadTo(QPointF(x, mid), QPointF(x, mid + 2));
  b.lineTo(x, bottom - 3);
  b.quadTo(QPointF(x, bottom), QPointF(x - 3, bottom));
  return b;
}

// Later shapes cover earlier ones, so a detail on a white shape is drawn after it and in the
// tile's colour.
void DrawSymbol(Glyph &g, CmdPlugin plugin) {
  using P = CmdPlugin;
  const QColor tile = g.TileColour();
  switch (plugin) {
  case P::Aspirate:
    g.Tip(12, 5, 27, 9);
    // As y grows downwards, going from 26 to 7 points up. Collecting and aspirating use an upward
    // arrow, ejecting and dispensing a downward one.
    g.Arrow(QPointF(23, 26), QPointF(23, 7));
    break;
  case P::Dispense:
    g.Tip(12, 4, 19, 9);
    g.Drop(12, 26, 2.8);
    g.Arrow(QPointF(23, 7), QPointF(23, 26));
    break;
  case P::Move:
    g.Arrow(QPointF(16, 16), QPointF(16, 5));
    g.Arrow(QPointF(16, 16), QPointF(16, 27));
    g.Arrow(QPointF(16, 16), QPointF(5, 16));
    g.Arrow(QPointF(16, 16), QPointF(27, 16));
    break;
  case P::TipCollect:
    g.Rect(QRectF(4, 5, 16, 4));
    g.Tip(12, 12, 27, 8);
    g.Arrow(QPointF(25, 26), QPointF(25, 7));
    break;
  case P::TipEject:
    g.Rect(QRectF(4, 5, 16, 4));
    g.Tip(12, 14, 28, 8);
    g.Arrow(QPointF(25, 7), QPointF(25, 26));
    break;
  case P::HeadCollect:
    g.Head(4, 9, 16, 9);
    g.Arrow(QPointF(26, 26), QPointF(26, 7));
    break;
  case P::HeadEject:
    g.Head(4, 9, 16, 9);
    g.Arrow(QPointF(26, 7), QPointF(26, 26));
    break;
  case P::WashTips: {
    g.Tip(16, 4, 17, 8);
    for (double y : {21.5, 26.5}) {
      QPainterPath wave(QPointF(5, y));
      // The control point is 3 units off the line, but a quadratic curve passes at half that, so
      // the wave swings by only 1.5 units.
      wave.quadTo(QPointF(8.5, y - 3), QPointF(12, y));
      wave.quadTo(QPointF(15.5, y + 3), QPointF(19, y));
      wave.quadTo(QPointF(22.5, y - 3), QPointF(26, y));
      g.Stroke(wave, Qt::white, 2.0);
    }
    break;
  }
  case P::Mix:
    g.Tip(16, 3, 14, 8);
    // The arc runs from 120 degrees through the left, bottom and right to 60, leaving its gap at
    // the top, under the tip.
    g.ArcArrow(QPointF(16, 22), 6, 120, 300);
    break;
  case P::Home: {
    QPainterPath roof(QPointF(5, 16));
    roof.lineTo(16, 6);
    roof.lineTo(27, 16);
    g.Stroke(roof);
    g.Rect(QRectF(9, 16, 14, 10));
    // The door is painted over the finished house and ends on the same base line, y 26.
    g.Rect(QRectF(14, 19, 4, 7), tile);
    break;
  }
  case P::SpeedControl: {
    QPainterPath gauge;
    gauge.arcMoveTo(QRectF(6, 9, 20, 20), 180);
    // From 180 degrees a negative sweep goes over the top, giving the upper half of a circle about
    // (16, 19), where the needle and hub are centred.
    gauge.arcTo(QRectF(6, 9, 20, 20), 180, -180);
    g.Stroke(gauge);
    g.Line(QPointF(16, 19), QPointF(22.5, 12.5));
    QPainterPath hub;
    hub.addEllipse(QPointF(16, 19), 2.6, 2.6);
    g.Fill(hub);
    g.Line(QPointF(6, 24), QPointF(26, 24), Qt::white, 2.0);
    break;
  }
  case P::Delay: {
    QPainterPath face;
    face.addEllipse(QPointF(16, 16), 10.5, 10.5);
    g.Stroke(face);
    g.Line(QPointF(16, 16), QPointF(16, 9));
    g.Line(QPointF(16, 16), QPointF(21, 18.5));
    break;
  }
  case P::StageMap:
    for (int row = 0; row < 2; ++row)
      for (int col = 0; col < 3; ++col)
        g.Rect(QRectF(5 + col * 8.3, 8.5 + row * 8.5, 5.8, 6.5));
    break;
  case P::PumpControl: {
    QPainterPath body;
    body.addEllipse(QPointF(16, 16), 10.5, 10.5);
    g.Stroke(body);
    // The corners lie 9.5 to 10.5 units from the centre, within the ring's stroke (9.3 to 11.7),
    // so wedge and ring join without a gap.
    QPainterPath wedge(QPointF(11, 7.9));
    wedge.lineTo(26.5, 16);
    wedge.lineTo(11, 24.1);
    wedge.closeSubpath();
    g.Fill(wedge);
    break;
  }
  case P::MainSequence: {
    QPainterPath play(QPointF(5, 9));
    play.lineTo(13, 16);
    play.lineTo(5, 23);
    play.closeSubpath();
    g.Fill(play);
    for (double y : {9.0, 16.0, 23.0})
      g.Line(QPointF(17, y), QPointF(27, y));
    break;
  }
  case P::SubRoutineSection:
    g.Rect(QRectF(5, 8, 5, 17));
    g.Rect(QRectF(11.5, 5, 5, 20));
    g.Rect(QRectF(18, 10, 5, 15));
    g.Line(QPointF(4, 27), QPointF(28, 27), Qt::white, 2.0);
    // A leaning volume at the end of the shelf.
    {
      QPainterPath lean(QPointF(24, 25));
      lean.lineTo(28.5, 25);
      lean.lineTo(27, 11);
      lean.lineTo(23, 12);
      lean.closeSubpath();
      g.Fill(lean);
    }
    break;
  case P::SubRoutine:
    g.Stroke(LeftBrace(10, 6, 26));
    g.Stroke(RightBrace(22, 6, 26));
    {
      QPainterPath dot;
      dot.addEllipse(QPointF(16, 16), 2.2, 2.2);
      g.Fill(dot);
    }
    break;
  case P::ExternalSubRoutine:
    g.Page(5, 3, 18, 25);
    g.Stroke(LeftBrace(11, 10, 23), tile, 1.8);
    g.Stroke(RightBrace(17, 10, 23), tile, 1.8);
    g.Arrow(QPointF(21, 24), QPointF(28, 17));
    break;
  // The arc ends at 390 degrees, the same as 30, leaving a gap of 70 degrees at the upper right.
  case P::RepeatLoop: g.ArcArrow(QPointF(16, 16), 9.5, 100, 290); break;
  case P::BranchTo: {
    QPainterPath trunk(QPointF(7, 5));
    trunk.lineTo(7, 20);
    trunk.lineTo(16, 20);
    g.Stroke(trunk);
    // The trunk's last stretch serves as the shaft, so only a head is added, at the height of the
    // box's middle, y 20.
    g.ArrowHead(QPointF(17, 20), 0);
    QPainterPath box;
    box.addRoundedRect(QRectF(19.5, 13, 8, 14), 1.5, 1.5);
    g.Fill(box);
    break;
  }
  case P::GlobalValue: g.Tag(5, 9, 22, 14); break;
  case P::GlobalValueAssign:
    g.Tag(13, 9, 16, 14);
    g.Arrow(QPointF(3.5, 16), QPointF(11, 16));
    break;
  case P::GlobalValueExport:
    g.Tag(3, 9, 16, 14);
    // The tag's point is at x 19, so the arrow starts 2 units beyond it and leads away; for an
    // assignment it leads to the flat end instead.
    g.Arrow(QPointF(21, 16), QPointF(28.5, 16));
    break;
  case P::ScriptFileExecute: {
    g.Page(7, 3, 18, 26);
    QPainterPath lt(QPointF(14, 11));
    lt.lineTo(10.5, 16);
    lt.lineTo(14, 21);
    g.Stroke(lt, tile, 2.2);
    QPainterPath gt(QPointF(18, 11));
    gt.lineTo(21.5, 16);
    gt.lineTo(18, 21);
    g.Stroke(gt, tile, 2.2);
    break;
  }
  case P::Shell: {
    QPainterPath window;
    window.addRoundedRect(QRectF(4, 6, 24, 20), 2, 2);
    g.Stroke(window, Qt::white, 2.0);
    g.Rect(QRectF(4, 6, 24, 5));
    QPainterPath prompt(QPointF(8.5, 15));
    prompt.lineTo(12.5, 18.5);
    prompt.lineTo(8.5, 22);
    g.Stroke(prompt, Qt::white, 2.0);
    g.Line(QPointF(15, 22), QPointF(21, 22), Qt::white, 2.0);
    break;
  }
  case P::Note:
    g.Page(7, 3, 18, 26);
    for (double y : {11.0, 16.0, 21.0})
      g.Line(QPointF(11, y), QPointF(21, y), tile, 2.0);
    break;
  }
}

void DrawTile(QPainter &p, QColor colour) {
  QLinearGradient fill(QPointF(0, 1), QPointF(0, 31));
  fill.setColorAt(0, colour.lighter(118));
  fill.setColorAt(1, colour.darker(108));
  QPainterPath tile;
  // The margin of 1 unit leaves room for the outer half of the border stroke.
  tile.addRoundedRect(QRectF(1, 1, 30, 30), 6, 6);
  p.fillPath(tile, fill);
  p.strokePath(tile, QPen(colour.darker(130), 1.0));
}

// Must be drawn last, as it covers the symbol's corner; it also leaves its own pen set on the
// painter.
void DrawInvalidBadge(QPainter &p) {
  QPainterPath badge;
  badge.addEllipse(QPointF(24.5, 24.5), 7, 7);
  p.fillPath(badge, kInvalidRed);
  p.strokePath(badge, QPen(Qt::white, 1.5));
  // drawLine uses the painter's current pen, unlike strokePath, which is handed one.
  const QPen cross(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap);
  p.setPen(cross);
  p.drawLine(QPointF(21.6, 21.6), QPointF(27.4, 27.4));
  p.drawLine(QPointF(27.4, 21.6), QPointF(21.6, 27.4));
}

} // namespace

QPixmap DrawCmdPicture(CmdPlugin plugin, int size, bool valid) {
  // A size of zero or less gives a null pixmap before any image or painter is made.
  if (size <= 0)
    return {};
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  // A new QImage has undefined pixels; clearing it also keeps the area outside the rounded tile
  // transparent.
  image.fill(Qt::transparent);
  {
    // The inner block ends the painter before the image is converted to a pixmap.
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // At size 16 the factor is 0.5, so the default stroke of 2.4 units becomes 1.2 pixels wide.
    p.scale(size / 32.0, size / 32.0);
    const QColor colour = GroupColour(plugin);
    DrawTile(p, colour);
    Glyph glyph(p, colour);
    DrawSymbol(glyph, plugin);
    if (!valid)
      DrawInvalidBadge(p);
  }
  return QPixmap::fromImage(image);
}

QPixmap CmdImages::picture(int size, bool valid) const {
  // The lowest bit holds the validity and the rest the size, so no two pictures share a slot: 16
  // gives 32 or 33, and 32 gives 64 or 65.
  const int slot = size * 2 + (valid ? 1 : 0);
  auto it = cache_.constFind(slot);
  if (it != cache_.constEnd())
    return *it;
  const QPixmap pixmap = DrawCmdPicture(plugin_, size, valid);
  cache_.insert(slot, pixmap);
  return pixmap;
}

// Sizes other than 16 and 32 give an invalid QVariant rather than a scaled picture, which also
// keeps the requests made here to four cache slots.
QVariant CmdImages::GetCmdImage(qint16 iSize, bool bValid) const {
  if (iSize != 16 && iSize != 32)
    return {};
  return QVariant::fromValue(picture(iSize, bValid));
}

// The name is put into upper case before it is compared, so the constants must stay upper case to
// be found. An unknown name gives a null pixmap.
QPixmap CmdImages::Resource(const QString &name) const {
  const QString upper = name.toUpper();
  if (upper == QLatin1String(kSmall))
    return picture(16, true);
  if (upper == QLatin1String(kInvalidSmall))
    return picture(16, false);
  if (upper == QLatin1String(kLarge))
    return picture(32, true);
  if (upper == QLatin1String(kInvalidLarge))
    return picture(32, false);
  return {};
}

// The CmdImages made here, and its cache with it, lasts for this call only, so each call draws
// again; a caller that asks often should keep a CmdImages.
QVariant GetCmdImage(CmdPlugin plugin, qint16 iSize, bool bValid) {
  return CmdImages(plugin).GetCmdImage(iSize, bValid);
}

// On the 16-unit grid and open at the top: it is meant to be stroked, since a fill would close it
// with a straight edge across the opening.
QPainterPath WellSidePath() {
  QPainterPath well(QPointF(2.5, 2));
  well.lineTo(2.5, 9);
  well.quadTo(QPointF(2.5, 14), QPointF(8, 14));
  well.quadTo(QPointF(13.5, 14), QPointF(13.5, 9));
  well.lineTo(13.5, 2);
  return well;
}

QPixmap TipTouchPicture(const QString &key, int size) {
  // Where the tip touches, on a 16-unit well seen from above; Back is the
  // top of the picture, Front the bottom.
  struct Spot {
    const char *key;
    double x, y;
  };
  static const Spot spots[] = {
      {"LEFT", 4.5, 8},      {"RIGHT", 11.5, 8},      {"TOP", 8, 4.5},           {"BOTTOM", 8, 11.5},
      {"TOPLEFT", 4.5, 4.5}, {"TOPRIGHT", 11.5, 4.5}, {"BOTTOMLEFT", 4.5, 11.5}, {"BOTTOMRIGHT", 11.5, 11.5},
  };
  // Keys match in any case. BOTTOM is a spot on the near wall seen from above, while WELLBOTTOM
  // selects the side view and so is not in the table.
  const QString upper = key.toUpper();
  const Spot *spot = nullptr;
  for (const auto &s : spots)
    if (upper == QLatin1String(s.key))
      spot = &s;
  const bool wellBottom = upper == QLatin1String("WELLBOTTOM");
  // After this test spot is set whenever wellBottom is false, which the drawing from above relies
  // on when it reads the spot's position.
  if ((!spot && !wellBottom) || size <= 0)
    return {};

  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The grid here has 16 units, not 32, so at size 16 one unit is one pixel.
    p.scale(size / 16.0, size / 16.0);
    const QColor wall(0x50, 0x5a, 0x66);
    const QColor touch(0x2e, 0x6f, 0xd8);
    if (wellBottom) {
      // The well from the side: walls and a rounded bottom, the tip on it.
      p.strokePath(WellSidePath(), QPen(wall, 1.3));
      QPainterPath dot;
      // The dot reaches down to y 13.6 and so meets the stroke of the well's bottom, whose inner
      // edge is at about 13.35.
      dot.addEllipse(QPointF(8, 11.6), 2, 2);
      p.fillPath(dot, touch);
    } else {
      QPainterPath well;
      well.addRoundedRect(QRectF(1.5, 1.5, 13, 13), 2, 2);
      p.fillPath(well, QColor(0xf2, 0xf4, 0xf6));
      p.strokePath(well, QPen(wall, 1.3));
      QPainterPath dot;
      // A spot lies 3.5 units from the centre; at x 4.5 with radius 2.2 the dot ends at 2.3, just
      // short of the wall's inner edge at 2.15.
      dot.addEllipse(QPointF(spot->x, spot->y), 2.2, 2.2);
      p.fillPath(dot, touch);
    }
  }
  return QPixmap::fromImage(image);
}
