/*
 * Holds the page as a 32-bit image sized from twips and dpi, and opens a short-lived painter on it
 * for each drawing step. BeginPaint and EndPaint bracket a step; EndPaint and Clear then run the
 * change handler, with no painter left on the image.
 */
#include "pageimage.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace zkprint {

namespace {
constexpr double kTwipsPerInch = 1440.0;
constexpr double kInchesPerMetre = 1.0 / 0.0254;

int toPixels(int twips, int dpi) {
  // Zero or negative sizes still give one pixel. At 96 dpi, 12240 twips (8.5 inches) become 816
  // pixels.
  return std::max(1, static_cast<int>(std::lround(std::max(0, twips) * static_cast<double>(dpi) / kTwipsPerInch)));
}
} // namespace

PageImage::PageImage(int widthTwips, int heightTwips, int dpi) : dpi_(dpi > 0 ? dpi : 96) {
  SetPageSize(widthTwips, heightTwips);
}

PageImage::~PageImage() = default;

void PageImage::SetPageSize(int widthTwips, int heightTwips) {
  // The painter must let go before the image it paints on is replaced.
  painter_.reset();
  image_ = QImage(toPixels(widthTwips, dpi_), toPixels(heightTwips, dpi_), QImage::Format_RGB32);
  // The twips conversions read the resolution back through logicalDpiX and logicalDpiY, which
  // QImage derives from this: 96 dpi is stored as 3780 dots.
  const int dotsPerMetre = static_cast<int>(std::lround(dpi_ * kInchesPerMetre));
  image_.setDotsPerMeterX(dotsPerMetre);
  image_.setDotsPerMeterY(dotsPerMetre);
  Clear();
}

void PageImage::Clear() {
  painter_.reset();
  image_.fill(Qt::white);
  ClearItems();
  currentX_ = 0;
  currentY_ = 0;
  if (changed_)
    changed_();
}

QPainter *PageImage::BeginPaint() {
  // One painter per step: the image stays free for whoever shows it between steps.
  painter_ = std::make_unique<QPainter>();
  if (!painter_->begin(&image_)) {
    painter_.reset();
    return nullptr;
  }
  painter_->setRenderHint(QPainter::Antialiasing);
  return painter_.get();
}

void PageImage::EndPaint() {
  painter_.reset();
  if (changed_)
    changed_();
}

} // namespace zkprint
