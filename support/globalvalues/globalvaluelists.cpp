/*
 * Fills the pages' lists of global values from the document or from another list, and selects a
 * stored name without altering what the page will store.
 */
#include "globalvaluelists.h"

#include "cmdfields.h"
#include "fields.h"

#include <QComboBox>

void FillGlobalValueCombo(QComboBox *combo, const CmdFields *document) {
  if (!combo)
    return;
  combo->clear();
  if (!document)
    return;
  for (const QString &key : listtext::Keys(document->GlobalValueList))
    if (const auto record = document->Item(key))
      combo->addItem(record->Value(QStringLiteral("txtName")).toString());
  // Qt selects the first entry added to an empty combo box, so the selection has to be cleared
  // after filling.
  combo->setCurrentIndex(-1);
}

void CopyListToCombo(const QComboBox *source, QComboBox *dest, bool addBlank) {
  if (!dest)
    return;
  dest->clear();
  if (addBlank)
    dest->addItem(QString());
  // Without a source the list ends up empty, or with just the blank entry.
  for (int i = 0; source && i < source->count(); ++i)
    dest->addItem(source->itemText(i));
  if (dest->count() > 0)
    dest->setCurrentIndex(0);
}

void SelectStoredName(QComboBox *combo, const QString &name) {
  if (!combo)
    return;
  if (name.isEmpty()) {
    if (combo->count() > 0)
      combo->setCurrentIndex(0);
    return;
  }
  for (int i = 0; i < combo->count(); ++i) {
    if (combo->itemText(i).compare(name, Qt::CaseInsensitive) == 0) {
      combo->setCurrentIndex(i);
      return;
    }
  }
  combo->addItem(name);
  combo->setCurrentIndex(combo->count() - 1);
}
