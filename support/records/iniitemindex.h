#pragma once
// Finding an entry of a type section of Pellion.ini by one of its fields.

#include <QString>
#include <QtGlobal>

// The n of the first Item<n> (n = 1, 2, ... up to the first empty value) of
// the section of `file` (default: Pellion.ini in the data folder) whose comma
// field `fieldNumber`, quotation marks removed, equals `text` without regard
// to case; 0 when none does. An entry without that field does not match.
qint16 FindIniItemIndex(const QString &section, const QString &text, qint16 fieldNumber,
                        const QString &file = QString());
