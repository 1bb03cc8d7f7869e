#include "currentrecords.h"

#include "appdata.h"
#include "recordreaders.h"

QString DefaultInstrumentFile() { return AppDataFile(QStringLiteral("Pellion.ini")); }

namespace {

// Device, cage and axes first (the axes take their keys and step factor),
// then the head (it may reload the axes), tip and nest (the nest takes the
// device's step factor and the Z axis).
void LoadInstalledRecords(CurrentRecords &records) {
  records.Device = ReadDeviceRecord(records, QString(), QString());
  records.Cage = ReadCageRecord(records, QString(), QString());
  LoadAxisRecords(records, QString(), QString());
  records.Head = ReadHeadRecord(records, QString(), QString());
  records.Tip = ReadTipRecord(records, QString(), QString());
  records.Nest = ReadNestRecord(records, QString(), QString(), QString());
}

} // namespace

void LoadCurrentRecords(CurrentRecords &records) {
  // The head's tip mount depth comes from the Z calibration.
  records.ZCalibration = ReadZCalibration(records, QString());
  LoadInstalledRecords(records);
}

void LoadDriverRecords(CurrentRecords &records) { LoadInstalledRecords(records); }
