#include "unreadnumber.h"

QVariant UnreadNumberValue(const QString &type, const QString &text) {
  // Shown as its text wherever a field's value is shown.
  static const bool converter =
      QMetaType::registerConverter<UnreadNumber, QString>([](const UnreadNumber &n) { return n.Text; });
  (void)converter;
  return QVariant::fromValue(UnreadNumber{type, text});
}

const UnreadNumber *AsUnreadNumber(const QVariant &value) {
  if (value.metaType() != QMetaType::fromType<UnreadNumber>())
    return nullptr;
  return static_cast<const UnreadNumber *>(value.constData());
}
