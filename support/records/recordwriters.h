#pragma once
// Writers of the numbered lists of Pellion.ini that the add-in tools edit:
// one `Item<n>` value of comma-separated fields per entry.
//
// Every number is written with "." as the decimal point whatever the user's
// locale, so that the readers of every machine take the same value. Each
// writer reports whether the file took the change; a failure leaves the file
// as it was (the INI writer replaces a file only once the new text is
// complete).

#include "records.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

// Plain decimal digits, at most 15 significant, no exponent and no trailing
// zeros ("12.5", "0", "-0.0625").
QString Decimal(double value);

// Joins the values, each followed by ",", drops every trailing "," (so empty
// trailing fields go too) and writes the result to [section] key of `file`.
bool WriteIniRecord(const QString &section, const QString &key, const QStringList &values, const QString &file);

// The 30 comma fields of a labware entry, field 0 first.
QStringList PlateRecordFields(const PlateTypeRecord &record);
// Writes [PlateType] SBSA1Xmm and SBSA1Ymm from the record, then
// "Item" + record.Key. An empty file means Pellion.ini in the data folder.
bool WritePlateRecord(const PlateTypeRecord &record, const QString &file = QString());

// The first n from 1 whose [section] "Item" + n of Pellion.ini in the data
// folder is empty, so a gap is used before the list grows; 0 when every
// number up to 32767 is taken.
qint16 GetFreeItemIndex(const QString &section);

// Deletes entry `index` of a numbered list in "<fileBaseName>.ini" of the
// data folder by moving every later entry down one number: with lastIndex 0
// up to and including the first empty value moved, otherwise up to
// lastIndex. False when a write failed (the entries moved before it stay
// moved).
bool RemoveIniListItem(const QString &fileBaseName, const QString &section, const QString &keyPrefix, qint16 index,
                       qint16 lastIndex);

// Why `file` cannot be written, in words for the operator ("" when nothing
// is known against it).
QString WriteFailureReason(const QString &file);
