#include "frmloading.h"

#include "zkprogressbar.h"

// Sizes in twips at 15 twips per pixel: a client area of 4080 by 480 and a
// bar 120 twips in, 3855 wide and 255 high.
frmLoading::frmLoading(QWidget *parent) : QWidget(parent, Qt::Tool | Qt::MSWindowsFixedSizeDialogHint) {
  setObjectName(QStringLiteral("frmLoading"));
  // It only shows how far the work is: the keyboard stays where the user
  // has it, and its close gives nothing back (a page reading another file
  // as its editor comes forward must not hand the keyboard on).
  setAttribute(Qt::WA_ShowWithoutActivating);
  setWindowFlag(Qt::WindowDoesNotAcceptFocus);
  setWindowTitle(QStringLiteral("Loading"));
  setFixedSize(4080 / 15, 480 / 15);
  bar_ = new ZKProgressBar(this);
  bar_->setObjectName(QStringLiteral("prgFile"));
  bar_->setGeometry(120 / 15, 120 / 15, 3855 / 15, 255 / 15);
}
