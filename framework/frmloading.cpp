#include "frmloading.h"

#include <QProgressBar>

// Sizes in twips at 15 twips per pixel: a client area of 4080 by 480 and a
// bar 120 twips in, 3855 wide and 255 high.
frmLoading::frmLoading(QWidget *parent) : QWidget(parent, Qt::Tool | Qt::MSWindowsFixedSizeDialogHint) {
  setObjectName(QStringLiteral("frmLoading"));
  setWindowTitle(QStringLiteral("Loading"));
  setFixedSize(4080 / 15, 480 / 15);
  auto *bar = new QProgressBar(this);
  bar->setObjectName(QStringLiteral("prgFile"));
  bar->setGeometry(120 / 15, 120 / 15, 3855 / 15, 255 / 15);
  bar->setTextVisible(true);
  bar_ = bar;
}

void frmLoading::setMax(int max) { static_cast<QProgressBar *>(bar_)->setMaximum(max); }
void frmLoading::setValue(int value) { static_cast<QProgressBar *>(bar_)->setValue(value); }
void frmLoading::setCaption(const QString &caption) { static_cast<QProgressBar *>(bar_)->setFormat(caption + QStringLiteral(" %p%")); }
