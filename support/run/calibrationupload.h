#pragma once
// Services the calibration upload shares with the calibration tool: writing a
// stage position back to Pellion.ini and the volume-correction lines of one
// correction table.

#include "currentrecords.h"
#include "records.h"

#include <QString>

// Writes `position` as Item<Key> of [Position_<device Key>] of `iniFile`
// (empty: the instrument's Pellion.ini). The serial-dilute values go back to
// millimetres through the device's step factor. Returns false when nothing
// was written (no item number, a step factor of 0, a file that cannot be
// written): the stored item is then left as it was.
bool WriteStagePosition(const CurrentRecords &records, const PositionRecord &position,
                        const QString &iniFile = QString());

// The "SET_CALIBRATION" lines (each ending in CR LF) of one volume-correction
// table of the instrument's Pellion.ini; an empty section name means
// "VolumeCorrection_<headType>_<volume>". Sends nothing; "" when the table
// has no entries.
QString UploadVolumeCorrections(const CurrentRecords &records, const QString &headType, const QString &volume,
                                const QString &section);
