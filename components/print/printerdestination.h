#pragma once
// A printer as print destination: a QPrinter, which also writes PDF files.
// The document begins with the first drawing and ends with EndDoc (or when
// the destination is destroyed with a document still open).

#include "painterdestination.h"
#include "zkprint_export.h"

#include <memory>

class QPrinter;

namespace zkprint {

class ZKPRINT_EXPORT PrinterDestination final : public PainterDestination {
public:
  // The system's default printer.
  PrinterDestination();
  explicit PrinterDestination(std::shared_ptr<QPrinter> printer);
  ~PrinterDestination() override;

  QPrinter *Printer() const { return printer_.get(); }

  bool IsPrinter() const override { return true; }
  bool SetOrientation(int orientation) override;
  bool NewPage() override;
  bool EndDoc() override;

protected:
  QPaintDevice *Device() override;
  QPainter *BeginPaint() override;

private:
  std::shared_ptr<QPrinter> printer_;
  std::unique_ptr<QPainter> painter_;
};

} // namespace zkprint
