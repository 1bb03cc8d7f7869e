#include "formlist.h"

#include <QVariant>

LoadedForm FormList::Add(QWidget *form, const QString &sKey) {
  LoadedForm record{sKey, form};
  if (!Item(sKey))
    forms_.push_back(record);
  return record;
}

std::optional<LoadedForm> FormList::Item(const QString &key) const {
  for (const auto &entry : forms_)
    if (entry.Key == key)
      return entry;
  return std::nullopt;
}

std::optional<LoadedForm> FormList::Item(int position) const {
  if (position < 1 || position > Count())
    return std::nullopt;
  return forms_[position - 1];
}

void FormList::Remove(const QString &key) {
  std::erase_if(forms_, [&](const LoadedForm &entry) { return entry.Key == key; });
  emit Unload();
}

QString FormTag(const QWidget *form) { return form ? form->property("Tag").toString() : QString(); }

void SetFormTag(QWidget *form, const QString &key) {
  if (form)
    form->setProperty("Tag", key);
}
