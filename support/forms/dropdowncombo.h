#pragma once
// A combo box that tells when its list is about to open, so a form can refill
// the list at that moment (the configuration may have changed since the list
// was last filled).

#include <QComboBox>

class DropDownCombo : public QComboBox {
  Q_OBJECT
public:
  explicit DropDownCombo(QWidget *parent = nullptr) : QComboBox(parent) {}

  void showPopup() override {
    emit dropDown();
    QComboBox::showPopup();
  }

signals:
  // Sent before the list opens.
  void dropDown();
};
