#pragma once
// The maker's logo, kept centred in the main window's document area behind
// the editor windows.

#include <QLabel>

class frmWatermark final : public QLabel {
  Q_OBJECT
public:
  // area: the document area's viewport, which the watermark lies in.
  explicit frmWatermark(QWidget *area);
  // Moves the watermark, its size unchanged, to the middle of the area
  // (negative coordinates when the area is smaller than the picture).
  void CentreForm();
};
