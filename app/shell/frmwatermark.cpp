/*
 * Shows a picture as a label that lets mouse events through, centred in its parent.
 */
#include "frmwatermark.h"

#include "shellicons.h"

frmWatermark::frmWatermark(QWidget *area) : QLabel(area) {
  setObjectName(QStringLiteral("frmWatermark"));
  setPixmap(shellicons::Watermark());
  setFixedSize(pixmap().size());
  setAttribute(Qt::WA_TransparentForMouseEvents);
  CentreForm();
}

void frmWatermark::CentreForm() {
  if (QWidget *area = parentWidget())
    move((area->width() - width()) / 2, (area->height() - height()) / 2);
  // Puts it beneath its sibling widgets, at each centring.
  lower();
}
