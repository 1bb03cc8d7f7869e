#include "currentrecords.h"

#include "appdata.h"
#include "recordreaders.h"
#include "settingstext.h"

QString DefaultInstrumentFile() {
  // Asked for on every pass of every command a run or validation's walk
  // carries out: the path made last holds while the data folder and the
  // stand-ins read as they did when it was made.
  struct Kept {
    quint64 standIns = 0;
    QString folder;
    QString file;
  };
  thread_local Kept kept;
  const quint64 standIns = AppDataStandInsGeneration();
  QString folder = GetAppDataFolder();
  // The folder found last is handed out shared: mostly the very same text.
  if (standIns != kept.standIns || (folder.constData() != kept.folder.constData() && folder != kept.folder)) {
    kept.file = AppDataFile(QStringLiteral("Pellion.ini"));
    kept.standIns = standIns;
    kept.folder = std::move(folder);
  }
  return kept.file;
}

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

void LoadCurrentRecords(CurrentRecords &records, const QString &headType, const QString &tipType) {
  // Every record is read from the instrument file alone and each reader
  // starts afresh, so the records are the same for as long as the settings
  // read the same: they are read once per settings text, not once per
  // command checked.
  static SettingsTextMemo<CurrentRecords> loaded;
  records = loaded.Get([] {
    CurrentRecords fresh;
    // The head's tip mount depth comes from the Z calibration.
    fresh.ZCalibration = ReadZCalibration(fresh, QString());
    LoadInstalledRecords(fresh);
    return fresh;
  });
  // The head and tip asked for in place of the installed ones, read in the
  // same place of the order: after the axes, before the nest (which depends
  // on neither).
  if (!headType.isEmpty())
    records.Head = ReadHeadRecord(records, headType, QString());
  if (!tipType.isEmpty())
    records.Tip = ReadTipRecord(records, tipType, QString());
}

void LoadDriverRecords(CurrentRecords &records) { LoadInstalledRecords(records); }
