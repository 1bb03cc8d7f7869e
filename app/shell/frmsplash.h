#pragma once
// The window shown while the program starts: the program's version and,
// once the driver exists, the driver's caption and version. A double click
// closes it at once.

#include <QWidget>

class QLabel;

class frmSplash final : public QWidget {
  Q_OBJECT
public:
  frmSplash();
  QLabel *lblVersion = nullptr;
  QLabel *lblModule = nullptr;

protected:
  void mouseDoubleClickEvent(QMouseEvent *event) override;
};
