#include "fields.h"

#include "waiting.h"

std::shared_ptr<Field> Fields::Add(const QVariant &value, const QString &key) {
  auto field = std::make_shared<Field>();
  field->Value = value;
  field->Key = key;
  list_.Add(key, field);
  // Long builds of documents and run lists keep the window responsive.
  waiting::YieldSometimes();
  return field;
}

QVariant Fields::Value(const QString &key) const {
  const auto f = list_.Item(key);
  return f ? f->Value : QVariant();
}

bool Fields::SetValue(const QString &key, const QVariant &value) {
  const auto f = list_.Item(key);
  if (!f)
    return false;
  f->Value = value;
  return true;
}
