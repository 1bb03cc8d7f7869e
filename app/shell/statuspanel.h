#pragma once
// One keyed panel of the main window's status bar: an optional picture in
// front of a text.

#include <QLabel>
#include <QPixmap>
#include <QWidget>

class StatusPanel final : public QWidget {
  Q_OBJECT
public:
  // minimumWidth in pixels; a fixed panel keeps it, a stretching one grows.
  StatusPanel(const QString &key, int minimumWidth, QWidget *parent = nullptr);
  QString Key() const { return objectName(); }
  QString text() const { return text_->text(); }
  void setText(const QString &text);
  QPixmap picture() const { return picture_; }
  void setPicture(const QPixmap &picture);

private:
  QLabel *icon_ = nullptr;
  QLabel *text_ = nullptr;
  QPixmap picture_;
};
