#pragma once
// Services the calibration upload shares with the calibration tool: writing a
// stage position back to Pellion.ini and the volume-correction lines of one
// correction table.

#include "currentrecords.h"
#include "records.h"

#include <QString>

// Writes `position` as Item<Key> of [Position_<device Key>] of `iniFile`
// (empty: the instrument's Pellion.ini), all twenty fields. The
// serial-dilute values go back to file units through the device's step
// factor. Returns false when nothing was written (no item number or name, a
// step factor of 0, a file that cannot be written): the stored item is then
// left as it was.
// How field 17 of a position is written: as the flag the commands read
// ("1" or "0"), or as the number it holds in its shortest form, as the
// calibration tools keep it.
enum class PositionField17 { Flag, Number };

bool WriteStagePosition(const CurrentRecords &records, const PositionRecord &position,
                        const QString &iniFile = QString(), PositionField17 field17 = PositionField17::Flag);

// How a volume-correction table goes to the instrument.
enum class CorrectionUpload {
  // "SET_CALIBRATION <key prefix> ERASE" first (the prefix is the first
  // point's key up to its last "_"), then the points of items 1 to 20: the
  // configuration upload replaces the instrument's table.
  ErasedTable,
  // Every point up to the first empty item, no ERASE line: the calibration
  // tools send the points over the table the instrument holds.
  EveryPoint,
};

// The "SET_CALIBRATION <key> <factor x 100000>" lines (each ending in CR LF)
// of one volume-correction table of the instrument's Pellion.ini; an empty
// section name means "VolumeCorrection_<headType>_<volume>". An item without
// a key or whose factor is no number gives no line. Sends nothing; "" when
// the table has no item 1.
QString UploadVolumeCorrections(const CurrentRecords &records, const QString &headType, const QString &volume,
                                const QString &section, CorrectionUpload upload = CorrectionUpload::ErasedTable);
