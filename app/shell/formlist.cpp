/*
 * Keeps the open windows in two lists, forms_ in order of registration and recent_ as keys in
 * order of last activation. Add and Remove change both together and Activated only reorders
 * recent_, so a key stands at most once in each.
 */
#include "formlist.h"

#include <QVariant>

LoadedForm FormList::Add(QWidget *form, const QString &sKey) {
  LoadedForm record{sKey, form};
  if (!Item(sKey)) {
    forms_.push_back(record);
    recent_.push_back(sKey);
  }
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
  std::erase(recent_, key);
  // Raised after both lists have changed, so a slot already sees the count without this window.
  emit Unload();
}

void FormList::Activated(const QString &key) {
  if (!Item(key))
    return;
  // Moves the key to the end: 1, 2, 3 becomes 2, 3, 1 when window 1 is activated.
  std::erase(recent_, key);
  recent_.push_back(key);
}

std::optional<LoadedForm> FormList::MostRecent(const std::function<bool(const LoadedForm &)> &accept) const {
  for (auto it = recent_.rbegin(); it != recent_.rend(); ++it)
    if (const auto entry = Item(*it); entry && (!accept || accept(*entry)))
      return entry;
  return std::nullopt;
}

QString FormTag(const QWidget *form) { return form ? form->property("Tag").toString() : QString(); }

void SetFormTag(QWidget *form, const QString &key) {
  if (form)
    form->setProperty("Tag", key);
}
