/*
 * Lays an icon label and a text label side by side; the icon stays hidden until a non-null picture
 * is set.
 */
#include "statuspanel.h"

#include <QHBoxLayout>

StatusPanel::StatusPanel(const QString &key, int minimumWidth, QWidget *parent) : QWidget(parent) {
  setObjectName(key);
  auto *layout = new QHBoxLayout(this);
  layout->setContentsMargins(4, 0, 4, 0);
  layout->setSpacing(3);
  icon_ = new QLabel(this);
  icon_->hide();
  text_ = new QLabel(this);
  // Plain format shows markup characters in a text as they are.
  text_->setTextFormat(Qt::PlainText);
  layout->addWidget(icon_);
  layout->addWidget(text_, 1);
  setMinimumWidth(minimumWidth);
}

void StatusPanel::setText(const QString &text) {
  text_->setText(text);
  setToolTip(text.trimmed());
}

void StatusPanel::setPicture(const QPixmap &picture) {
  picture_ = picture;
  icon_->setPixmap(picture);
  icon_->setVisible(!picture.isNull());
}
