/*
 * Turns replies from the instrument, and the current records, into plain values and text that the
 * form can act on. A Build value steers how the head tag is read and which groups the calibration
 * text holds. The readers of replies work on their arguments alone, while UploadText also
 * refreshes the device record inside the caller's records.
 */
#include "setup.h"

#include "conversions.h"
#include "instrumentreply.h"
#include "recordreaders.h"

#include <QLocale>
#include <QStringList>

namespace setup {

// Flags not named here keep the false set in Build, so this build leaves out tip rack offsets and
// calibration flags.
Build CalibrateDeviceBuild() {
  Build build;
  build.HelpContextId = 9014;
  build.ReportsCommunicationError = true;
  build.Upload.Corrections = CorrectionUpload::EveryPoint;
  build.DownloadsModuleAndTips = true;
  build.BacksUpRecords = true;
  build.Upload.TipEjectChute = false;
  build.Upload.TipChange = calibration::TipChangeZ::FromHead;
  build.Upload.TipChuteClearOffset = false;
  build.Upload.KeepSerialDiluteAxes = false;
  return build;
}

Build PellionSetupBuild() {
  Build build;
  build.HelpContextId = 3100;
  build.HonoursKvxExclusion = true;
  build.ModelTagRead = true;
  build.Upload.TipEjectChute = true;
  build.Upload.TipChange = calibration::TipChangeZ::FromTip;
  build.Upload.TipChuteClearOffset = true;
  build.Upload.KeepSerialDiluteAxes = false;
  build.UploadsTipRackOffsets = true;
  build.UploadsCalibrationState = true;
  build.Upload.Corrections = CorrectionUpload::ErasedTable;
  build.DownloadsCalibrationState = true;
  return build;
}

QString WithoutLineEnds(QString reply) { return reply.remove(QStringLiteral("\r\n")); }

// The match is exact, so "SD" followed by a line end gives an empty kind; WithoutLineEnds has to
// come first.
QString CageKindOfReply(const QString &reply) {
  if (reply == QLatin1String("96/384"))
    return QStringLiteral("MICROTITER");
  if (reply == QLatin1String("SD"))
    return QStringLiteral("SERIALDILUTE");
  return {};
}

QString TagCode(const QString &reply, const Build &build, bool modelRead) {
  if (modelRead) {
    return instrument::ReplyValue(reply);
  }
  // Empty fields count too: "a,b,c,d,e" gives "c" in both builds, "a,b,c" only where ModelTagRead
  // is set.
  const QStringList parts = reply.split(u',');
  // The full tag record has five fields, the model third; the build that
  // knows the model read takes the third field of whatever came.
  if (build.ModelTagRead ? parts.size() < 3 : parts.size() != 5)
    return {};
  return parts.at(2);
}

namespace {

// The text after "<key>=" of a reply that names `key`; nothing for a reply
// that names no key or another one.
std::optional<QString> ValueOfKey(const QString &key, const QString &reply) {
  const QString trimmed = reply.trimmed();
  const qsizetype equals = trimmed.indexOf(u'=');
  // The sign test must come first: left(-1) returns the whole string, so a bare key would pass as
  // its own value.
  if (equals < 0 || trimmed.left(equals).trimmed().compare(key, Qt::CaseInsensitive) != 0)
    return std::nullopt;
  return trimmed.mid(equals + 1).trimmed();
}

// The empty braces take the member default Unusable; a zeroed enum would mean Value.
DownloadedReply Unusable() { return {}; }

} // namespace

DownloadedReply DownloadedValue(const QString &key, const QString &reply) {
  // Tested before the key, as an error reply without "<key>=" would otherwise count as unusable.
  if (reply.contains(QLatin1String("SYNTAX_ERROR")))
    return {DownloadedReply::Keep, 0};
  const auto text = ValueOfKey(key, reply);
  if (!text || text->isEmpty())
    return Unusable();
  // The instrument writes "." as its decimal point and nothing else: no
  // comma, no group separator, no words.
  QLocale c = QLocale::c();
  // Without this option "1,234" would be read as 1234 instead of being refused.
  c.setNumberOptions(QLocale::RejectGroupSeparator);
  bool ok = false;
  const double value = c.toDouble(*text, &ok);
  // The conversion only checks the range and its result is dropped, so "12.5" comes back as 12.5.
  if (!ok || !conv::ToInt32(value))
    return Unusable();
  return {DownloadedReply::Value, value};
}

DownloadedReply DownloadedFlag(const QString &key, const QString &reply) {
  if (reply.contains(QLatin1String("SYNTAX_ERROR")))
    return {DownloadedReply::Keep, 0};
  // Letter case is ignored, but "<key>=1" is unusable.
  const auto text = ValueOfKey(key, reply);
  if (text && text->compare(QLatin1String("ON"), Qt::CaseInsensitive) == 0)
    return {DownloadedReply::Value, 1};
  if (text && text->compare(QLatin1String("OFF"), Qt::CaseInsensitive) == 0)
    return {DownloadedReply::Value, 0};
  return Unusable();
}

bool PumpsConnected(const QString &reply) { return !reply.contains(QLatin1String("OPEN")); }

QString UploadText(CurrentRecords &records, const Build &build, const std::function<void(const QString &)> &status) {
  // An empty `status` is skipped, since calling an empty std::function throws.
  const auto show = [&status](const char *text) {
    if (status)
      status(QString::fromLatin1(text));
  };
  calibration::CalibrationLines text;
  show("Uploading Data to Pellion...Stage XY");
  // Read before the first group, because CalibrationState later writes from this same record.
  records.Device = ReadDeviceRecord(records, QString(), QString());
  calibration::StageXY(records, text, build.Upload);
  show("Uploading Data to Pellion...Heights");
  calibration::Heights(records, text, build.Upload);
  if (build.UploadsTipRackOffsets)
    calibration::TipRackOffsets(records, text);
  show("Uploading Data to Pellion...SD XY");
  calibration::SerialDiluteXY(records, text);
  show("Uploading Data to Pellion...Volume Precision");
  calibration::VolumePrecision(records, text, build.Upload);
  if (build.UploadsCalibrationState)
    calibration::CalibrationState(records.Device, text);
  // Closes the text, so it must follow the last group and precede Text().
  text.Save();
  return text.Text();
}

} // namespace setup
