/*
 * Paints a whole document with one painter, opened by the first drawing step or NewPage and kept
 * until EndDoc. Ending that painter is what finishes the print job; the next drawing step then
 * begins a new document, with sheets counted from 0 again.
 */
#include "printerdestination.h"

#include "page.h"

#include <QPainter>
#include <QPrinter>

namespace zkprint {

PrinterDestination::PrinterDestination() : PrinterDestination(std::make_shared<QPrinter>(QPrinter::HighResolution)) {}

PrinterDestination::PrinterDestination(std::shared_ptr<QPrinter> printer) : printer_(std::move(printer)) {}

// Runs while printer_ still exists, as the painter needs its device to end.
PrinterDestination::~PrinterDestination() { EndDoc(); }

QPaintDevice *PrinterDestination::Device() { return printer_.get(); }

QPainter *PrinterDestination::BeginPaint() {
  if (!printer_)
    return nullptr;
  // Reusing the active painter keeps later steps in the same document.
  if (painter_ && painter_->isActive())
    return painter_.get();
  painter_ = std::make_unique<QPainter>();
  if (!painter_->begin(printer_.get())) {
    painter_.reset();
    return nullptr;
  }
  painter_->setRenderHint(QPainter::Antialiasing);
  return painter_.get();
}

bool PrinterDestination::SetOrientation(int orientation) {
  if (!printer_)
    return false;
  switch (orientation) {
  case QuilloPortrait: return printer_->setPageOrientation(QPageLayout::Portrait);
  case QuilloLandscape: return printer_->setPageOrientation(QPageLayout::Landscape);
  default: return false;
  }
}

bool PrinterDestination::NewPage() {
  // A sheet must have been begun before it can be followed by another.
  if (!BeginPaint() || !printer_->newPage())
    return false;
  ++sheet_;
  return true;
}

bool PrinterDestination::EndDoc() {
  // Nothing was begun, or it has already been ended, so a repeated call is harmless and returns
  // false.
  if (!painter_)
    return false;
  const bool ended = painter_->isActive() && painter_->end();
  painter_.reset();
  sheet_ = 0;
  return ended;
}

} // namespace zkprint
