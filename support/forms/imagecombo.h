#pragma once
// A combo box whose items carry a key and a picture besides their text: the
// form control that shows a choice with pictures (the tip-touch list).
// SetControlValue selects its items by key or by 1-based position, and a
// command stores the 1-based position of the selected item.

#include "dropdowncombo.h"

#include <QIcon>
#include <QString>

class ImageCombo : public DropDownCombo {
  Q_OBJECT
public:
  // The item role that holds an item's key.
  static constexpr int KeyRole = Qt::UserRole + 1;

  explicit ImageCombo(QWidget *parent = nullptr) : DropDownCombo(parent) {}

  // Appends an item; returns its index (from 0).
  int AddItem(const QString &key, const QString &text, const QIcon &icon = QIcon());
  // The index of the item with this key (exact spelling), -1 when none.
  int FindKey(const QString &key) const;
  QString ItemKey(int index) const;
};
