#include "zkprogressbar.h"

#include <QFontMetrics>
#include <QFrame>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>
#include <tuple>

namespace {
const QString kAppearance = QStringLiteral("Appearance");
const QString kBorderStyle = QStringLiteral("BorderStyle");
const QString kBarColour = QStringLiteral("BarColour");
const QString kBackColour = QStringLiteral("BackColour");
const QString kForeColour = QStringLiteral("ForeColour");
const QString kMax = QStringLiteral("Max");
const QString kValue = QStringLiteral("Value");
const QString kValueAlign = QStringLiteral("ValueAlign");
const QString kCaption = QStringLiteral("Caption");

QColor systemColour(QPalette::ColorRole role) { return QPalette().color(role); }
QColor defaultBarColour() { return systemColour(QPalette::Highlight); }
QColor defaultBackColour() { return systemColour(QPalette::Button); }
QColor defaultForeColour() { return systemColour(QPalette::ButtonText); }

// Whole-number percentage, rounded down (towards minus infinity), so that
// 29 of 100 reads 29 and not a hair below it.
qint64 percentOf(qint32 value, qint32 max) {
  const qint64 numerator = static_cast<qint64>(value) * 100;
  qint64 quotient = numerator / max;
  if ((numerator % max != 0) && ((numerator < 0) != (max < 0)))
    --quotient;
  return quotient;
}
} // namespace

// The drawing surface: shows the last drawing, inside its border.
class ZKProgressBar::DrawingSurface final : public QFrame {
public:
  DrawingSurface(ZKProgressBar *owner) : QFrame(owner), owner_(owner) {
    setObjectName(QStringLiteral("picProgressBar"));
    // The border and the picture inside it cover the whole surface: what
    // lies behind it is not painted first, at every step of a long pass.
    setAttribute(Qt::WA_OpaquePaintEvent);
  }

protected:
  void paintEvent(QPaintEvent *) override {
    owner_->DrawIfStale();
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), Border());
    painter.drawImage(contentsRect().topLeft(), owner_->surface_);
  }

private:
  // The border, drawn once for its size and style: the bar is repainted at
  // every step a long pass shows, and the style's border costs more to
  // draw than the whole picture inside it.
  const QImage &Border() {
    const auto shape = std::make_tuple(size(), frameStyle(), lineWidth(), midLineWidth(), palette().cacheKey());
    if (border_.isNull() || shape != borderShape_) {
      borderShape_ = shape;
      border_ = QImage(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
      border_.fill(palette().color(backgroundRole()));
      QPainter painter(&border_);
      drawFrame(&painter);
    }
    return border_;
  }

  ZKProgressBar *owner_;
  QImage border_;
  std::tuple<QSize, int, int, int, qint64> borderShape_;
};

ZKProgressBar::ZKProgressBar(QWidget *parent)
    : QWidget(parent), barColour_(defaultBarColour()), backColour_(defaultBackColour()),
      foreColour_(defaultForeColour()) {
  setObjectName(QStringLiteral("ZKProgressBar"));
  picProgressBar_ = new DrawingSurface(this);
  applyFrame();
  picProgressBar_->setGeometry(rect());
  DrawProgressBar();
}

ZKProgressBar::~ZKProgressBar() = default;

void ZKProgressBar::SetBarColour(const QColor &colour) {
  barColour_ = colour;
  DrawProgressBar();
}

void ZKProgressBar::SetBackColour(const QColor &colour) {
  backColour_ = colour;
  DrawProgressBar();
}

void ZKProgressBar::SetForeColour(const QColor &colour) {
  foreColour_ = colour;
  DrawProgressBar();
}

void ZKProgressBar::SetMax(qint32 max) {
  max_ = max;
  DrawProgressBar();
}

void ZKProgressBar::SetValue(qint32 value) {
  const qint32 before = value_;
  const QString shown = DisplayText();
  const int bar = BarWidth();
  value_ = std::min(value, max_);
  // A step that changes neither the text nor the bar's width draws the same
  // picture: long passes step many times per pixel.
  if (value_ == before || (DisplayText() == shown && BarWidth() == bar && picProgressBar_->geometry() == rect() &&
                           surface_.size() == picProgressBar_->contentsRect().size().expandedTo(QSize(1, 1))))
    return;
  stale_ = true;
  picProgressBar_->update();
}

const QImage &ZKProgressBar::Surface() const {
  const_cast<ZKProgressBar *>(this)->DrawIfStale();
  return surface_;
}

void ZKProgressBar::DrawIfStale() {
  // Asked while the surface is painted: the picture is drawn for this
  // paint, which asks for no other.
  if (stale_)
    DrawSurface();
}

void ZKProgressBar::SetValueAlign(int align) {
  valueAlign_ = align;
  DrawProgressBar();
}

void ZKProgressBar::SetBorderStyle(int style) {
  borderStyle_ = style;
  applyFrame();
  DrawProgressBar();
}

void ZKProgressBar::SetAppearance(int appearance) {
  appearance_ = appearance;
  applyFrame();
  DrawProgressBar();
}

void ZKProgressBar::SetCaption(const QString &caption) {
  caption_ = caption;
  DrawProgressBar();
}

void ZKProgressBar::applyFrame() {
  if (borderStyle_ != FixedSingle) {
    picProgressBar_->setFrameStyle(QFrame::NoFrame);
  } else if (appearance_ == AppearFlat) {
    picProgressBar_->setFrameStyle(QFrame::Box | QFrame::Plain);
    picProgressBar_->setLineWidth(1);
  } else {
    picProgressBar_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    picProgressBar_->setLineWidth(2);
  }
}

QString ZKProgressBar::DisplayText() const {
  qint64 percent = 0;
  if (max_ != 0)
    percent = std::min<qint64>(percentOf(value_, max_), 100); // a value past a lowered Max is still a full bar
  const QString text = QString::number(percent) + QLatin1Char('%');
  return caption_.isEmpty() ? text : caption_ + QLatin1Char(' ') + text;
}

int ZKProgressBar::BarWidth() const {
  if (max_ <= 0)
    return 0;
  const int width = surface_.width();
  const double filled = static_cast<double>(width) * std::min(value_, max_) / max_;
  return std::clamp(qRound(filled), 0, width);
}

void ZKProgressBar::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  picProgressBar_->setGeometry(0, 0, width(), height());
  DrawProgressBar();
}

void ZKProgressBar::DrawProgressBar() {
  DrawSurface();
  picProgressBar_->update();
}

void ZKProgressBar::DrawSurface() {
  stale_ = false;
  // The surface always fills the control, also before the control is first shown.
  if (picProgressBar_->geometry() != rect())
    picProgressBar_->setGeometry(rect());
  const QSize size = picProgressBar_->contentsRect().size().expandedTo(QSize(1, 1));
  if (surface_.size() != size)
    surface_ = QImage(size, QImage::Format_RGB32);
  surface_.fill(backColour_);

  QPainter painter(&surface_);
  painter.setFont(font());
  const QString text = DisplayText();
  const QFontMetrics metrics(font(), &surface_);
  const int textWidth = metrics.horizontalAdvance(text);
  const int top = (size.height() - metrics.height()) / 2;
  int left = 0;
  if (valueAlign_ == Aligncentre)
    left = (size.width() - textWidth) / 2;
  else if (valueAlign_ == AlignRight)
    left = size.width() - textWidth;
  painter.setPen(foreColour_);
  painter.drawText(QPoint(left, top + metrics.ascent()), text);

  // Each covered pixel becomes the bar colour OR the inverse of the pixel.
  const int bar = BarWidth();
  if (bar > 0) {
    painter.setCompositionMode(QPainter::RasterOp_SourceOrNotDestination);
    painter.fillRect(QRect(0, 0, bar, size.height()), barColour_);
  }
  painter.end();
}

QVariantMap ZKProgressBar::WriteProperties() const {
  QVariantMap bag;
  auto put = [&bag](const QString &name, const QVariant &value, const QVariant &fallback) {
    if (value != fallback)
      bag.insert(name, value);
  };
  put(kAppearance, appearance_, int(Appear3D));
  put(kBorderStyle, borderStyle_, int(FixedSingle));
  put(kBarColour, barColour_, defaultBarColour());
  put(kBackColour, backColour_, defaultBackColour());
  put(kForeColour, foreColour_, defaultForeColour());
  put(kMax, max_, 100);
  put(kValue, value_, 0);
  put(kValueAlign, valueAlign_, int(Aligncentre));
  put(kCaption, caption_, QString());
  return bag;
}

void ZKProgressBar::ReadProperties(const QVariantMap &bag) {
  appearance_ = bag.value(kAppearance, int(Appear3D)).toInt();
  borderStyle_ = bag.value(kBorderStyle, int(FixedSingle)).toInt();
  barColour_ = bag.value(kBarColour, defaultBarColour()).value<QColor>();
  backColour_ = bag.value(kBackColour, defaultBackColour()).value<QColor>();
  foreColour_ = bag.value(kForeColour, defaultForeColour()).value<QColor>();
  max_ = bag.value(kMax, 100).toInt();
  value_ = bag.value(kValue, 0).toInt();
  valueAlign_ = bag.value(kValueAlign, int(Aligncentre)).toInt();
  caption_ = bag.value(kCaption, QString()).toString();
  applyFrame();
  DrawProgressBar();
}
