#pragma once
// A number field whose stored text did not read as a usable number (words,
// a whole number beyond 32 bits, "NaN", an infinity). The field keeps the
// text and the type the file gave it, so that validation can name it and a
// save writes it back as it was; no command takes it for a number.

#include "orbellecmds_export.h"

#include <QMetaType>
#include <QString>
#include <QVariant>

struct UnreadNumber {
  QString Type; // the type name the file gave ("single", "integer", ...)
  QString Text; // the text as stored
  friend bool operator==(const UnreadNumber &a, const UnreadNumber &b) { return a.Type == b.Type && a.Text == b.Text; }
};
Q_DECLARE_METATYPE(UnreadNumber)

// The value a field holds for such a text (it shows as its text).
ORBELLE_CMDS_EXPORT QVariant UnreadNumberValue(const QString &type, const QString &text);
// The unread number a value holds, when it holds one.
ORBELLE_CMDS_EXPORT const UnreadNumber *AsUnreadNumber(const QVariant &value);
