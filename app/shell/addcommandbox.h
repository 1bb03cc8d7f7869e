#pragma once
// The add-command box of the main window's toolbar: a drop-down list that
// tells when its list is about to drop down and when it has closed.

#include <QComboBox>

class AddCommandBox final : public QComboBox {
  Q_OBJECT
public:
  using QComboBox::QComboBox;
  void showPopup() override {
    emit popupAboutToShow();
    QComboBox::showPopup();
  }
  void hidePopup() override {
    QComboBox::hidePopup();
    emit popupHidden();
  }

signals:
  void popupAboutToShow();
  void popupHidden();
};
