#pragma once
// A destination drawn with QPainter on any paint device. It converts twips to
// the device's pixels, measures text in the device's resolution, and keeps a
// record of everything it drew so a print can be checked without paper.

#include "printdestination.h"
#include "zkprint_export.h"

#include <QFont>
#include <QString>
#include <memory>
#include <vector>

class QPaintDevice;
class QPainter;

namespace zkprint {

struct DrawnItem {
  enum class Kind { Text, Line };
  Kind kind = Kind::Text;
  int sheet = 0; // sheets started on this destination before the item
  double x = 0;  // twips: the text's top left, or the line's start
  double y = 0;
  double x2 = 0; // twips: the line's end
  double y2 = 0;
  QString text;  // Text only
  QFont font;    // Text only
  int width = 0; // Line only: pixels
};

class ZKPRINT_EXPORT PainterDestination : public PrintDestination {
public:
  std::optional<double> ScaleWidth() override;
  std::optional<double> ScaleHeight() override;
  bool SetFont(const QString &name, const QString &size, bool bold, bool italic) override;
  std::optional<double> TextHeight(const QString &text) override;
  std::optional<double> TextWidth(const QString &text) override;
  bool Line(double x1, double y1, double x2, double y2, const QColor &colour) override;
  bool Print(const QString &text) override;

  QFont Font() const { return font_; }
  // Text and the page are measured on `device` (a printer) and drawn here in
  // its place: a preview breaks its lines and pages where that printer's
  // printout does, whatever the two resolutions make of a font. Without one,
  // the destination's own device measures.
  void SetMeasureDevice(std::shared_ptr<QPaintDevice> device) { measure_ = std::move(device); }
  const std::vector<DrawnItem> &Items() const { return items_; }
  void ClearItems() { items_.clear(); }

  // The font a section's name, size and style give; nothing when the size
  // is not a number of points above 0.
  static std::optional<QFont> MakeFont(const QString &name, const QString &size, bool bold, bool italic);

protected:
  PainterDestination();

  // The device measured and drawn on; null when there is none.
  virtual QPaintDevice *Device() = 0;
  // An active painter on the device, or null when painting cannot start.
  virtual QPainter *BeginPaint() = 0;
  // Called after each drawing step.
  virtual void EndPaint() {}

  int sheet_ = 0;

private:
  std::optional<double> lineHeight();
  // The device text and the page are measured on.
  QPaintDevice *measureDevice();
  double pixelsPerTwipX();
  double pixelsPerTwipY();

  std::shared_ptr<QPaintDevice> measure_;
  QFont font_;
  std::vector<DrawnItem> items_;
};

} // namespace zkprint
