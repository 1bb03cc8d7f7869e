// The saves of the calibration tool: the taught position becomes new
// positions for every dependent location, sent into the instrument's
// memory and stored in Pellion.ini.
//
// Pellion.ini keeps the new values only when the instrument took every
// line: the file as it was before the save is put back when the transfer
// ends aborted, so the computer and the instrument never disagree.

#include "frmaddin.h"

#include "atomicsave.h"
#include "calibrationlines.h"
#include "calibrationupload.h"
#include "conversions.h"
#include "dialogs.h"
#include "icmds.h"
#include "imachinecontrol.h"
#include "recordreaders.h"
#include "speedlines.h"

#include <QFile>
#include <QLineEdit>

#include <cmath>

namespace calibrate {

namespace {

constexpr int kLastItem = 32767; // the last Item<n> a search reads

// The file as it is, to be put back when the instrument does not take the
// new values.
class FileSnapshot {
public:
  explicit FileSnapshot(const QString &path) : path_(path) {
    QFile file(path);
    existed_ = file.open(QIODevice::ReadOnly);
    if (existed_)
      bytes_ = file.readAll();
  }
  void Restore() const {
    if (!existed_) {
      QFile::remove(path_);
    } else {
      AtomicSave::Save(path_, bytes_);
    }
    IniHelper::ClearCache();
  }

private:
  QString path_;
  QByteArray bytes_;
  bool existed_ = false;
};

} // namespace

qint32 TaughtSteps(const QString &text) {
  // The leading number, halves to the even neighbour (12.5 gives 12).
  const double value = std::nearbyint(conv::LeadingNumber(text));
  return conv::ToInt32(value).value_or(0);
}

QString StageXYSaveText(CurrentRecords &records) {
  calibration::CalibrationLines text;
  if (records.Device.UploadCalibrationData) {
    calibration::GroupOptions options;
    options.TipEjectChute = false;
    calibration::StageXY(records, text, options);
    calibration::TipRackOffsets(records, text);
    for (int n = 1; n <= kLastItem; ++n) {
      const TipTypeRecord tip = ReadTipRecord(records, QString::number(n), QString());
      if (tip.Caption.isEmpty())
        break;
      if (!tip.VolumeCorrectionSection.isEmpty())
        text.Append(UploadVolumeCorrections(records, QString(), QString(), tip.VolumeCorrectionSection,
                                            CorrectionUpload::ErasedTable));
    }
    if (records.Device.MicrotiterIsCalibrated)
      text.Add(QStringLiteral("MicrotiterIsCalibrated"), calibration::OnOff(true));
    else if (records.Device.SerialDiluteIsCalibrated)
      text.Add(QStringLiteral("SerialDiluteIsCalibrated"), calibration::OnOff(true));
    text.Add(QStringLiteral("AxisCalibratedXY"), calibration::OnOff(records.Device.AxisCalibratedXY));
    text.Save();
  }
  text.Append(GetDefaultSpeedCommands(records));
  return text.Text();
}

void ShiftStagePositions(CurrentRecords &records, qint32 dX, qint32 dY) {
  for (int n = 1; n <= kLastItem; ++n) {
    const CalibrationPositionRecord reference = ReadCalibrationPosition(records, QString::number(n));
    if (reference.Caption.isEmpty())
      break;
    PositionRecord position = ReadStagePosition(records, QString(), reference.Caption, QString());
    // A reference without a location of its own has nothing to move.
    if (position.Name != reference.Caption)
      continue;
    const bool apply = reference.ApplyXYDelta;
    position.X = reference.X + (apply ? dX : 0);
    position.Y = reference.Y + (apply ? dY : 0);
    WriteStagePosition(records, position, QString());
  }
}

bool frmAddIn::SaveXYPositions() {
  const QString question = QStringLiteral(
      "The X and Y axis values for each stage location will\r\n"
      "be recalculated using the difference in value between the\r\n"
      "standard reference values and any that you have changed.\r\n\r\n"
      "Any position values that you have manually changed via the Tools menu will be overwritten.\r\n\r\n"
      "This information will be stored on this computer and will\r\n"
      "also be transferred into the Pellion's memory.\r\n\r\n"
      "Click [OK] to save these values.");
  if (MsgBox(question, msgbox::OKCancel + msgbox::Exclamation, QStringLiteral("Save X and Y Axis Positions")) !=
      msgbox::OK)
    return false;
  ApplyEnableButtons(false, false);
  const QString file = DefaultInstrumentFile();
  const FileSnapshot before(file);
  records_.Ini.WriteValue(QStringLiteral("DeviceType"), QStringLiteral("AxisCalibratedXY"), file, QStringLiteral("1"));
  records_.Device = ReadDeviceRecord(records_, QString(), QString());
  const auto box = [this](const char *name) {
    auto *edit = PageFrame()->findChild<QLineEdit *>(QString::fromLatin1(name));
    return edit ? TaughtSteps(edit->text()) : 0;
  };
  const qint32 dX = box("txtXCurrentStep") - selectedReference_.X;
  const qint32 dY = box("txtYCurrentStep") - selectedReference_.Y;
  ShiftStagePositions(records_, dX, dY);
  const QString text = StageXYSaveText(records_);

  SetStatusText(QStringLiteral("Updating the Pellion's memory..."));
  if (RunBatch(text) != TextOutcome::Completed) {
    before.Restore();
    LoadCurrentRecords(records_);
    SetStatusText(QStringLiteral("Aborted"));
    ApplyEnableButtons(true, true);
    return false;
  }
  SetStatusText(QString());
  SetHostChanged(false);
  ApplyEnableButtons(true, true);
  return true;
}

} // namespace calibrate
