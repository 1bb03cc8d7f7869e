/*
 * Keeps a key in each item's KeyRole data beside its text and picture; the search is exact and
 * gives the first duplicate's index.
 */
#include "imagecombo.h"

int ImageCombo::AddItem(const QString &key, const QString &text, const QIcon &icon) {
  addItem(icon, text);
  const int index = count() - 1;
  setItemData(index, key, KeyRole);
  return index;
}

int ImageCombo::FindKey(const QString &key) const {
  for (int i = 0; i < count(); ++i)
    if (itemData(i, KeyRole).toString() == key)
      return i;
  return -1;
}

QString ImageCombo::ItemKey(int index) const { return itemData(index, KeyRole).toString(); }
