/*
 * Builds a fixed-size window and turns both the button and a close by hand into one stop flag.
 * Neither ends the print by itself: the print loop polls StopPrint as it works through the text.
 * Label changes on a visible window are painted at once, while progress changes only schedule a
 * repaint that waits until events run.
 */
#include "statuswindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#include <algorithm>

namespace zkprint {

namespace {
// The window is laid out in twips; this turns them into screen pixels.
int px(int twips, int dpi) { return twips * dpi / 1440; }
// Each value is converted and truncated on its own: at 96 dpi, 255 twips are 17 pixels and 2415
// are 161.
QRect pxRect(int left, int top, int width, int height, int dpi) {
  return QRect(px(left, dpi), px(top, dpi), px(width, dpi), px(height, dpi));
}
} // namespace

class StatusWindow::ProgressBox final : public QWidget {
public:
  using QWidget::QWidget;
  void SetFraction(double fraction) {
    // Keeps the filled part inside the box whatever fraction is passed.
    fraction_ = std::clamp(fraction, 0.0, 1.0);
    update();
  }

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Base));
    painter.fillRect(QRectF(0, 0, width() * fraction_, height()), palette().color(QPalette::Highlight));
    painter.setPen(palette().color(QPalette::Mid));
    // drawRect with a one pixel pen covers one pixel more than the rectangle's width and height,
    // so it is shrunk to keep the right and bottom edges visible.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
  }

private:
  double fraction_ = 0;
};

StatusWindow::StatusWindow(QWidget *parent) : QWidget(parent, Qt::Dialog | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("frmStatus"));
  setWindowTitle(QStringLiteral("Print status"));
  const int dpi = logicalDpiX() > 0 ? logicalDpiX() : 96;

  auto *icon = new QLabel(this);
  icon->setObjectName(QStringLiteral("imgIcon"));
  const int iconSize = px(480, dpi);
  icon->setPixmap(style()->standardIcon(QStyle::SP_FileIcon).pixmap(iconSize, iconSize));
  icon->setGeometry(px(120, dpi), px(120, dpi), iconSize, iconSize);

  lblPageCount_ = new QLabel(QStringLiteral("Preparing page n"), this);
  lblPageCount_->setObjectName(QStringLiteral("lblPageCount"));
  lblPageCount_->setGeometry(pxRect(720, 120, 2415, 255, dpi));

  picProgress_ = new ProgressBox(this);
  picProgress_->setObjectName(QStringLiteral("picProgress"));
  picProgress_->setGeometry(pxRect(720, 360, 2535, 255, dpi));

  cmdButton_ = new QPushButton(QStringLiteral("Cancel"), this);
  cmdButton_->setObjectName(QStringLiteral("cmdButton"));
  cmdButton_->setGeometry(pxRect(1320, 720, 1095, 375, dpi));
  connect(cmdButton_, &QPushButton::clicked, this, [this] { stopPrint_ = true; });

  setFixedSize(px(3345, dpi), px(1170, dpi));
  // Centred across the screen, a quarter of the free height from the top.
  if (const QScreen *screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    // With 1040 pixels of free height and a window 78 high, the top lands 240 pixels down.
    move(area.left() + (area.width() - width()) / 2, area.top() + (area.height() - height()) / 4);
  }
}

StatusWindow::~StatusWindow() = default;

void StatusWindow::ShowForm() {
  show();
  raise();
  // Paints now instead of waiting for the event loop, which the caller may not return to for a
  // while.
  repaint();
}

void StatusWindow::SetPageLabel(const QString &text) {
  lblPageCount_->setText(text);
  if (isVisible())
    repaint();
}

QString StatusWindow::PageLabel() const { return lblPageCount_->text(); }

void StatusWindow::SetProgress(qint64 done, qint64 total) {
  // An empty total shows an empty box and avoids dividing by zero.
  picProgress_->SetFraction(total > 0 ? static_cast<double>(done) / static_cast<double>(total) : 0.0);
}

void StatusWindow::closeEvent(QCloseEvent *event) {
  // Closing the window by hand is a Cancel; the engine closes it when the print ends.
  stopPrint_ = true;
  // Ignoring the event keeps the window open until its owner destroys it.
  event->ignore();
}

} // namespace zkprint
