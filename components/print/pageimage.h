#pragma once
// A page picture as print destination: a white image of a given size in
// twips and resolution, for the print preview. Each drawing step paints on
// the image and then tells the optional watcher (a widget that shows it).

#include "painterdestination.h"
#include "zkprint_export.h"

#include <QImage>
#include <functional>

namespace zkprint {

class ZKPRINT_EXPORT PageImage final : public PainterDestination {
public:
  PageImage(int widthTwips, int heightTwips, int dpi = 96);
  ~PageImage() override;

  const QImage &Image() const { return image_; }
  int Dpi() const { return dpi_; }
  // A new blank page of the given size; the drawing record is emptied.
  void SetPageSize(int widthTwips, int heightTwips);
  // Blanks the page and empties the drawing record; the pen goes home.
  void Clear();
  void SetChangedHandler(std::function<void()> handler) { changed_ = std::move(handler); }

protected:
  QPaintDevice *Device() override { return &image_; }
  QPainter *BeginPaint() override;
  void EndPaint() override;

private:
  int dpi_;
  QImage image_;
  std::unique_ptr<QPainter> painter_;
  std::function<void()> changed_;
};

} // namespace zkprint
