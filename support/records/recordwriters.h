#pragma once
// Writers of the numbered lists of Pellion.ini that the add-in tools edit:
// one `Item<n>` value of comma-separated fields per entry.
//
// Every number is written with "." as the decimal point whatever the user's
// locale, so that the readers of every machine take the same value. Each
// writer reports whether the file took the change; a failure leaves the file
// as it was (the INI writer replaces a file only once the new text is
// complete).

#include "currentrecords.h"
#include "records.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <initializer_list>
#include <optional>

// The forms in which a record's fields are written. Every writer uses these,
// so a value reads back the same on every machine.
//
// Plain decimal digits, at most 15 significant, no exponent and no trailing
// zeros ("12.5", "0", "-0.0625").
QString Decimal(double value);
// The text between double quotes (a caption, a name the reader unquotes).
QString Quoted(const QString &text);
// "1" for true, "0" for false.
QString Flag(bool value);
// A value rounded to a whole number, halves away from zero ("0"); nothing
// when it is no finite 32-bit number.
std::optional<QString> RoundedText(double value);
// A value with two decimals ("12.30").
QString TwoDecimals(double value);
// Serial-dilute steps as the file keeps them: each divided by the step
// factor, in whole units when those read back as the same steps ("140" for
// 11200 at 80), else as the Decimal quotient ("140.1" for 11208, "0.0125"
// for 1). Nothing with a factor of 0 or a value that does not fit.
std::optional<QStringList> SerialDiluteFileValues(std::initializer_list<qint32> steps, double factor);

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

// Record writers --------------------------------------------------------------
//
// Each writes its record as `Item<Key>` of its section in `file`, every field
// of the entry (so a rewrite keeps what the program does not itself change),
// and returns whether the file took it. They have no default file: the caller
// names the live Pellion.ini or a backup. No entry is written for a record
// without a Key, nor for a location or nest without a name (that would add
// an empty entry that ends every search of its list). The writers that turn
// serial-dilute steps back into file units write nothing with a step factor
// of 0: the values would be lost.

// Which section-level keys of [DeviceType] a device write rewrites besides
// the entry: the offer, encoder and collision switches, or those and the
// calibration state (the calibrated axes and modules, the reservoir fill
// labware and the pre-run check).
enum class DeviceKeys { Switches, WithCalibrationState };

// The section keys in order (each failed one is passed over), then the entry.
bool WriteDeviceRecord(const DeviceTypeRecord &record, const QString &file, DeviceKeys keys);
// CageReleaseBarHeight and CageReleaseHeight, then the entry; stops at the
// first write that fails.
bool WriteCageRecord(const CageTypeRecord &record, const QString &file);
// Field 10 is derived: for a serial-dilute head (or the single-channel teach
// tool) the aspirate origin plus the head-eject offset, else "0". The
// millimetre keys of [HeadType] are not written.
bool WriteHeadRecord(const HeadTypeRecord &record, const QString &file);
// Slot X and Y through the current device's step factor, Z in millimetres
// through the current Z axis's step size (nothing is written without one).
bool WriteNestRecord(const CurrentRecords &records, const NestTypeRecord &record, const QString &file);
// [TipType] TipChuteClearOffset is not written.
bool WriteTipRecord(const TipTypeRecord &record, const QString &file);
// Into "Calibration_<current device Key>".
bool WriteCalibrationPosition(const CurrentRecords &records, const CalibrationPositionRecord &record,
                              const QString &file);
bool WriteNestCalibration(const CurrentRecords &records, const NestCalibrationRecord &record, const QString &file);
// All twenty keys of [Z_Calibration]; a key that fails does not stop the
// others. True when every key was written.
bool WriteZCalibration(const ZCalibrationRecord &record, const QString &file);
