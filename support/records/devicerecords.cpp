// Device records: the instrument model and the state of the connected
// instrument kept in [DeviceType].

#include "conversions.h"
#include "recordfields.h"
#include "recordreaders.h"
#include "recordwriters.h"
#include "settingstext.h"

#include <QStringList>
#include <cmath>

using namespace records_internal;

namespace {

const QString kSection = QStringLiteral("DeviceType");

// A number as at least two digits, rounded half away from zero ("00").
std::optional<QString> TwoDigits(double value) {
  // The cast to qint64 is undefined for values outside its range, so NaN, infinities and anything
  // from 1e15 up are turned away first. 4.5 gives "05" and -3 gives "-03": the sign is added after
  // the padding and does not count as a digit.
  const double whole = std::round(value);
  if (!std::isfinite(whole) || std::fabs(whole) >= 1e15)
    return std::nullopt;
  const qint64 n = static_cast<qint64>(whole);
  QString digits = QString::number(n < 0 ? -n : n).rightJustified(2, u'0');
  return n < 0 ? QStringLiteral("-") + digits : digits;
}

// Takes off one pair only, and only when both ends have a quote. The size test keeps a text that
// is a single quote character from matching as both its own start and end.
QString WithoutEnclosingQuotes(const QString &text) {
  if (text.size() >= 2 && text.startsWith(u'"') && text.endsWith(u'"'))
    return text.mid(1, text.size() - 2);
  return text;
}

// Declared ahead because ReadDeviceRecord calls it from outside the unnamed namespace, before its
// definition.
DeviceTypeRecord ReadDeviceEntry(const IniHelper &ini, const QString &deviceType, const QString &file,
                                 const QString &keyFile, const QString &defaultFile);

} // namespace

// Packs the first three dot-separated parts into one number, two digits each, so that versions can
// be compared as integers: "4.2.11" becomes "040211" and then 40211. Further parts are ignored,
// and fewer than three give 0. The order holds only while the second and third parts stay below
// 100, as a longer part shifts the digits before it.
qint32 FirmwareVersionNumber(const QString &firmware) {
  const QStringList parts = firmware.split(u'.');
  if (firmware.isEmpty() || parts.size() < 3)
    return 0;
  QString joined;
  for (int i = 0; i < 3; ++i) {
    const auto digits = TwoDigits(conv::LeadingNumber(parts.at(i)));
    if (!digits)
      return 0;
    joined += *digits;
  }
  return conv::ToInt32(joined).value_or(0);
}

// LoadAxisRecords divides the step size of the SDX and SDY axes by this factor and multiplies
// their travel limits and park position by it: with a factor of 2, a step size of 0.01 becomes
// 0.005 and a limit of 1000 becomes 2000.
double GetSDXYStepFactor(const DeviceTypeRecord &device) {
  return device.SDXYEncoderStatus ? device.SDXYEncoderMMStepFactorOn : device.SDXYEncoderMMStepFactorOff;
}

DeviceTypeRecord ReadDeviceRecord(const CurrentRecords &records, const QString &deviceType, const QString &iniFile,
                                  SectionKeys keys) {
  const IniHelper &ini = records.Ini;
  const QString defaultFile = DefaultInstrumentFile();
  const QString file = FileOrDefault(iniFile, defaultFile);
  // Selects the file for the keys that belong to the instrument rather than to the device entry;
  // with FromGivenFile they come from the same file as the entry.
  const QString keyFile = keys == SectionKeys::FromGivenFile ? file : defaultFile;
  // Every pass of every liquid command reads it.
  static ReadRecordMemo<DeviceTypeRecord> kept;
  // The memo is shared by all callers, so its key has to name each file and the type that the
  // result depends on. If ReadDeviceEntry starts reading another file, that file must join this
  // list, or an outdated record could be handed out.
  return kept.Get({file, keyFile, defaultFile}, deviceType,
                  [&] { return ReadDeviceEntry(ini, deviceType, file, keyFile, defaultFile); });
}

namespace {

DeviceTypeRecord ReadDeviceEntry(const IniHelper &ini, const QString &deviceType, const QString &file,
                                 const QString &keyFile, const QString &defaultFile) {
  // The resolved key is kept in the record, not the type asked for, which may be empty for the
  // installed device. LoadAxisRecords builds its section name from it and WriteDeviceRecord its
  // item name.
  const QString key = TypeOrInstalled(ini, kSection, deviceType, file);
  const CommaFields f = ItemFields(ini, kSection, key, file);

  // Keys of the given file, and keys that come from the instrument's file
  // unless the writer's keys are to be taken from the given one.
  const auto given = [&](const char *name, const QString &def = QString()) {
    return ini.ReadValue(kSection, QString::fromLatin1(name), file, def);
  };
  const auto fromDefault = [&](const char *name, const QString &def = QString()) {
    return ini.ReadValue(kSection, QString::fromLatin1(name), keyFile, def);
  };
  // Default for switches that count as on when their key is missing.
  const QString one = QStringLiteral("1");

  DeviceTypeRecord r;
  r.Key = key;
  Take(r.Caption, f.UnquotedText(0));
  Take(r.HasXAxis, f.Boolean(1));
  Take(r.StageIdentifier, f.UnquotedText(2));
  Take(r.UploadCalibrationData, conv::ToBoolean(fromDefault("UploadCalibrationData", one)));
  Take(r.DownloadCalibrationData, conv::ToBoolean(fromDefault("DownloadCalibrationData", one)));
  Take(r.ImportCalibrationData, conv::ToBoolean(fromDefault("ImportCalibrationData", one)));
  Take(r.ExportCalibrationData, conv::ToBoolean(fromDefault("ExportCalibrationData", one)));
  Take(r.SDXYEncoderStatus, conv::ToBoolean(fromDefault("SDXYEncoderStatus")));
  r.SDXYEncoderMMStepFactorOn = conv::LeadingNumber(fromDefault("SDXYEncoderMMStepFactorOn"));
  r.SDXYEncoderMMStepFactorOff = conv::LeadingNumber(fromDefault("SDXYEncoderMMStepFactorOff"));
  // The collision switches take a leading number only ("True" reads as
  // false); the Z status also takes the words True and False.
  r.CollisionDetectEnableZ = conv::LeadingNumber(given("CollisionDetectEnableZ")) != 0.0;
  Take(r.ZCollisionStatus, conv::ToBoolean(given("ZCollisionStatus")));
  r.CollisionDetectEnableSDXY = conv::LeadingNumber(given("CollisionDetectEnableSDXY")) != 0.0;
  r.SDXYCollisionStatus = conv::LeadingNumber(given("SDXYCollisionStatus")) != 0.0;
  // Read from the instrument file even when the other keys come from the given one, so neither of
  // the two helpers above fits here.
  r.Firmware = conv::TrimSpaces(ini.ReadValue(kSection, QStringLiteral("Firmware"), defaultFile, QString()));
  r.FirmwareVersion = FirmwareVersionNumber(r.Firmware);
  Take(r.AxisCalibratedXY, conv::ToBoolean(given("AxisCalibratedXY")));
  Take(r.AxisCalibratedZ, conv::ToBoolean(given("AxisCalibratedZ")));
  Take(r.AxisCalibratedSDXY, conv::ToBoolean(given("AxisCalibratedSDXY")));
  Take(r.AxisCalibratedSDNest, conv::ToBoolean(given("AxisCalibratedSDNest")));
  Take(r.AxisCalibratedS, conv::ToBoolean(given("AxisCalibratedS")));
  Take(r.MicrotiterIsCalibrated, conv::ToBoolean(given("MicrotiterIsCalibrated")));
  Take(r.SerialDiluteIsCalibrated, conv::ToBoolean(given("SerialDiluteIsCalibrated")));
  Take(r.ReservoirFillIsCalibrated, conv::ToBoolean(given("ReservoirFillIsCalibrated")));
  // Written between quotes: one enclosing pair is dropped, so the value does
  // not grow a pair at every rewrite.
  r.ReservoirFillCalibratedVesselType =
      WithoutEnclosingQuotes(given("ReservoirFillCalibratedVesselType").remove(QStringLiteral("\r\n")));
  Take(r.PreRunVerifyDeviceIsCalibrated, conv::ToBoolean(fromDefault("PreRunVerifyDeviceIsCalibrated", one)));
  return r;
}

} // namespace

// Without a key the entry would be written under the bare name "Item", so nothing is written at
// all. Otherwise a failed write does not stop the later ones: false can mean that part of the
// record is already in the file. The firmware is not among the keys written.
bool WriteDeviceRecord(const DeviceTypeRecord &r, const QString &file, DeviceKeys keys) {
  if (r.Key.isEmpty())
    return false;
  const IniHelper ini;
  bool written = true;
  const auto key = [&](const char *name, const QString &value) {
    // The write stands before the && on purpose: with the operands swapped, one failure would skip
    // every write after it.
    written = ini.WriteValue(kSection, QString::fromLatin1(name), file, value) && written;
  };
  key("UploadCalibrationData", Flag(r.UploadCalibrationData));
  key("DownloadCalibrationData", Flag(r.DownloadCalibrationData));
  key("ImportCalibrationData", Flag(r.ImportCalibrationData));
  key("ExportCalibrationData", Flag(r.ExportCalibrationData));
  key("SDXYEncoderStatus", Flag(r.SDXYEncoderStatus));
  // Written with their sign: the instrument's scale may run backwards.
  key("SDXYEncoderMMStepFactorOn", Decimal(r.SDXYEncoderMMStepFactorOn));
  key("SDXYEncoderMMStepFactorOff", Decimal(r.SDXYEncoderMMStepFactorOff));
  key("CollisionDetectEnableZ", Flag(r.CollisionDetectEnableZ));
  key("ZCollisionStatus", Flag(r.ZCollisionStatus));
  key("CollisionDetectEnableSDXY", Flag(r.CollisionDetectEnableSDXY));
  key("SDXYCollisionStatus", Flag(r.SDXYCollisionStatus));
  // Without this choice the calibration keys already in the file keep their values, so saving the
  // settings does not overwrite them with those of the record.
  if (keys == DeviceKeys::WithCalibrationState) {
    key("AxisCalibratedXY", Flag(r.AxisCalibratedXY));
    key("AxisCalibratedZ", Flag(r.AxisCalibratedZ));
    key("AxisCalibratedSDXY", Flag(r.AxisCalibratedSDXY));
    key("AxisCalibratedSDNest", Flag(r.AxisCalibratedSDNest));
    key("AxisCalibratedS", Flag(r.AxisCalibratedS));
    key("MicrotiterIsCalibrated", Flag(r.MicrotiterIsCalibrated));
    key("SerialDiluteIsCalibrated", Flag(r.SerialDiluteIsCalibrated));
    key("ReservoirFillIsCalibrated", Flag(r.ReservoirFillIsCalibrated));
    key("ReservoirFillCalibratedVesselType", Quoted(r.ReservoirFillCalibratedVesselType));
    key("PreRunVerifyDeviceIsCalibrated", Flag(r.PreRunVerifyDeviceIsCalibrated));
  }
  // The three fields stand in the order in which ReadDeviceEntry takes them by index: caption 0, X
  // axis flag 1, stage identifier 2. The result is held in its own variable so that the entry is
  // written even when a key before it failed.
  const bool entry = WriteIniRecord(kSection, QStringLiteral("Item") + r.Key,
                                    {Quoted(r.Caption), Flag(r.HasXAxis), Quoted(r.StageIdentifier)}, file);
  return entry && written;
}
