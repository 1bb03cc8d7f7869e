#include "pagepicture.h"

#include <QPainter>
#include <QPointer>

namespace zkprint {

PagePicture::PagePicture(QWidget *parent) : QWidget(parent) {
  const int dpi = logicalDpiX() > 0 ? logicalDpiX() : 96;
  page_ = std::make_shared<PageImage>(width() * 1440 / dpi, height() * 1440 / dpi, dpi);
  // The engine may still hold the page after the widget is gone: the watcher
  // must not outlive it.
  QPointer<PagePicture> self(this);
  page_->SetChangedHandler([self] {
    if (self)
      self->update();
  });
  setAttribute(Qt::WA_OpaquePaintEvent);
}

PagePicture::~PagePicture() { page_->SetChangedHandler({}); }

void PagePicture::SetPageSize(int widthTwips, int heightTwips) {
  page_->SetPageSize(widthTwips, heightTwips);
  setFixedSize(page_->Image().size());
}

void PagePicture::Clear() { page_->Clear(); }

void PagePicture::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::white);
  painter.drawImage(QPoint(0, 0), page_->Image());
}

} // namespace zkprint
