// The saves of the calibration tool: the taught position becomes new
// positions for every dependent location (stage XY, the serial-dilute
// locations, the head nests), a new Z difference or new syringe origins,
// sent into the instrument's memory and stored in Pellion.ini.
//
// Pellion.ini keeps the new values only when the instrument took every
// line: the file as it was before the save is put back when the transfer
// ends aborted, so the computer and the instrument never disagree.

#include "frmaddin.h"

#include "atomicsave.h"
#include "calibrationlines.h"
#include "calibrationsteps.h"
#include "calibrationupload.h"
#include "conversions.h"
#include "dialogs.h"
#include "icmds.h"
#include "imachinecontrol.h"
#include "recordreaders.h"
#include "recordwriters.h"
#include "speedlines.h"
#include "syringereference.h"
#include "zmeasurement.h"

#include <QFile>
#include <QLineEdit>

#include <cmath>
#include <functional>

namespace calibrate {

namespace {

constexpr int kLastItem = 32767; // the last Item<n> a search reads

// The file as it is, to be put back when the instrument does not take the
// new values.
class FileSnapshot {
public:
  // The whole file is held in memory, so later writes to the same path do not touch the copy. A
  // file that cannot be opened is noted as absent and leaves the bytes empty.
  explicit FileSnapshot(const QString &path) : path_(path) {
    QFile file(path);
    existed_ = file.open(QIODevice::ReadOnly);
    if (existed_)
      bytes_ = file.readAll();
  }
  // Puts back only what is on disk. Records already changed in memory keep their new values, so
  // the caller has to reload them with LoadCurrentRecords afterwards, as RunSave does on both of
  // its failure paths.
  void Restore() const {
    if (!existed_) {
      // There was no file to read before the save, so whatever the save created is removed instead
      // of being left behind as an empty file.
      QFile::remove(path_);
    } else {
      AtomicSave::Save(path_, bytes_);
    }
    // The file has just changed underneath IniHelper. Without this, the reload that follows could
    // be answered with values from the save that was undone.
    IniHelper::ClearCache();
  }

private:
  QString path_;
  QByteArray bytes_;
  bool existed_ = false;
};

// What a save sends: with UploadCalibrationData its own lines, its axis
// flag and "SET_CALIBRATION SAVE"; then, always, the speed lines.
QString SaveText(CurrentRecords &records, const std::function<void(calibration::CalibrationLines &)> &lines,
                 const char *flagKey, bool DeviceTypeRecord::*flag) {
  calibration::CalibrationLines text;
  // With the upload off, `lines` is never called and the text holds the speed lines alone. It is
  // still sent, so a save talks to the instrument either way.
  if (records.Device.UploadCalibrationData) {
    lines(text);
    // The flag's value comes from the device record in memory, not from the file. RunSave
    // therefore writes the flag and rereads that record before it asks for the text.
    text.Add(QString::fromLatin1(flagKey), calibration::OnOff(records.Device.*flag));
    text.Save();
  }
  text.Append(GetDefaultSpeedCommands(records));
  return text.Text();
}

} // namespace

qint32 TaughtSteps(const QString &text) {
  // The leading number, halves to the even neighbour (12.5 gives 12).
  const double value = std::nearbyint(conv::LeadingNumber(text));
  // A number for which ToInt32 has no result becomes 0, the same value as a box without a number,
  // so callers cannot tell the two apart.
  return conv::ToInt32(value).value_or(0);
}

QString StageXYSaveText(CurrentRecords &records) {
  return SaveText(
      records,
      [&records](calibration::CalibrationLines &text) {
        // One options object serves two groups and is changed between them, so the order of the
        // assignments and calls decides what each group sends.
        calibration::GroupOptions options;
        options.SkipMissingLocations = true;
        options.TipEjectChute = false;
        calibration::StageXY(records, text, options);
        calibration::TipRackOffsets(records, text);
        // Switched off just before VolumePrecision, which leaves the tips' volume corrections as
        // the part this save sends.
        options.HeadCorrections = false;
        calibration::VolumePrecision(records, text, options);
        // At most one module flag goes out: when both are set, only the microtiter one is sent.
        if (records.Device.MicrotiterIsCalibrated)
          text.Add(QStringLiteral("MicrotiterIsCalibrated"), calibration::OnOff(true));
        else if (records.Device.SerialDiluteIsCalibrated)
          text.Add(QStringLiteral("SerialDiluteIsCalibrated"), calibration::OnOff(true));
      },
      "AxisCalibratedXY", &DeviceTypeRecord::AxisCalibratedXY);
}

// Positions are computed from the reference and never from the stored location, so saving twice
// does not add the difference twice. With a reference X of 1000 taught at 1012, dX is 12: a
// location whose reference X is 5000 becomes 5012 if its reference applies the difference, and
// 5000 if not, whatever it held before.
void ShiftStagePositions(CurrentRecords &records, qint32 dX, qint32 dY) {
  for (int n = 1; n <= kLastItem; ++n) {
    const CalibrationPositionRecord reference = ReadCalibrationPosition(records, QString::number(n));
    // The entries have to be numbered from 1 without a gap, because the first one without a
    // caption ends the search and later ones are not reached.
    if (reference.Caption.isEmpty())
      break;
    // The full record is read first and only X and Y are replaced, so the location's other values
    // go back into the file as they were.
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

namespace {

const QString kMicrotiter = QStringLiteral("MICROTITER");
const QString kSerialDilute = QStringLiteral("SERIALDILUTE");

// The three serial-dilute pairs of a location: its reference's, moved.
void SetPairs(PositionRecord &position, const CalibrationPositionRecord &reference, qint32 dX, qint32 dY) {
  // The same shift is applied to all three pairs, although the callers measure it on the first
  // pair alone. With SD1X 200 taught at 205, dX is 5, and an SD2X of 340 becomes 345.
  position.Field5 = reference.SD1X + dX;
  position.Field6 = reference.SD1Y + dY;
  position.Field7 = reference.SD2X + dX;
  position.Field8 = reference.SD2Y + dY;
  position.Field9 = reference.SD3X + dX;
  position.Field10 = reference.SD3Y + dY;
}

} // namespace

// Expects the new Z difference to be in place already: SaveZPosition puts it both in the file and
// in the records before calling this.
QString ZSaveText(CurrentRecords &records) {
  return SaveText(
      records,
      [&records](calibration::CalibrationLines &text) {
        // These settings apply to the head and tip groups. ZHeights and NestHeights take no
        // options and are not affected by them.
        calibration::GroupOptions options;
        options.TipChange = calibration::TipChangeZ::FromTip;
        options.TipChuteClearOffset = true;
        options.HeadEjectLock = false;
        options.KeepSerialDiluteAxes = false;
        calibration::ZHeights(records, text);
        calibration::MicrotiterHead(records, text, options);
        calibration::SerialDiluteHeads(records, text, options);
        calibration::SerialDiluteTips(records, text, options);
        calibration::NestHeights(records, text);
      },
      "AxisCalibratedZ", &DeviceTypeRecord::AxisCalibratedZ);
}

// Works from the reference pairs like ShiftStagePositions, so repeated saves do not accumulate.
// The location's X and Y are left alone, which keeps an earlier stage calibration intact.
void ShiftSerialDilutePairs(CurrentRecords &records, qint32 dX, qint32 dY, bool nestsOnly) {
  for (int n = 1; n <= kLastItem; ++n) {
    const CalibrationPositionRecord reference = ReadCalibrationPosition(records, QString::number(n));
    if (reference.Caption.isEmpty())
      break;
    // Other locations are skipped rather than ending the loop, so nests are found wherever they
    // stand in the list. The comparison is made in upper case: "Nest8_1" counts as a nest, "NES"
    // does not.
    if (nestsOnly && !reference.Caption.left(4).toUpper().startsWith(QStringLiteral("NEST")))
      continue;
    PositionRecord position = ReadStagePosition(records, QString(), reference.Caption, QString());
    if (position.Name != reference.Caption)
      continue;
    SetPairs(position, reference, dX, dY);
    WriteStagePosition(records, position, QString());
  }
}

QString SDXYSaveText(CurrentRecords &records) {
  return SaveText(
      records,
      [&records](calibration::CalibrationLines &text) {
        // The correction switches are flipped between the calls so that VolumePrecision runs
        // twice: first for the heads, before the stage locations, then for the tips, after them.
        // TipEjectChute keeps its default here, unlike in StageXYSaveText.
        calibration::GroupOptions options;
        options.SkipMissingLocations = true;
        options.NestStageSD = false;
        calibration::SerialDiluteLocations(records, text, options);
        options.TipCorrections = false;
        calibration::VolumePrecision(records, text, options);
        calibration::StageXY(records, text, options);
        // Both switches have to change together. Leaving the head corrections on would send them a
        // second time, and leaving the tip corrections off would drop the tips' lines.
        options.HeadCorrections = false;
        options.TipCorrections = true;
        calibration::VolumePrecision(records, text, options);
        if (records.Device.SerialDiluteIsCalibrated)
          text.Add(QStringLiteral("SerialDiluteIsCalibrated"), calibration::OnOff(true));
      },
      "AxisCalibratedSDXY", &DeviceTypeRecord::AxisCalibratedSDXY);
}

// The slots take no taught value: in a nest save the taught difference goes into the locations'
// serial-dilute pairs through ShiftSerialDilutePairs. Only the three slots' X and Y are replaced;
// the rest of the nest record is written back as read.
void ResetNestSlots(CurrentRecords &records) {
  for (int n = 1; n <= kLastItem; ++n) {
    const NestCalibrationRecord factory = ReadNestCalibration(records, QString::number(n));
    if (factory.Caption.isEmpty())
      break;
    NestTypeRecord nest = ReadNestRecord(records, QString(), factory.Caption, QString());
    // A factory entry for a nest this instrument does not list would
    // otherwise become a nest without a name.
    if (nest.Caption.isEmpty() || nest.StagePosition != factory.Caption)
      continue;
    // Pairs the factory entry's separately named fields with the slot indexes: X1 and Y1 belong to
    // slot 0, X3 and Y3 to slot 2.
    const std::pair<qint32, qint32> factorySlots[] = {
        {factory.X1, factory.Y1}, {factory.X2, factory.Y2}, {factory.X3, factory.Y3}};
    for (int k = 0; k < 3; ++k) {
      nest.Slots[k].X = factorySlots[k].first;
      nest.Slots[k].Y = factorySlots[k].second;
    }
    WriteNestRecord(records, nest, DefaultInstrumentFile());
  }
}

QString NestSaveText(CurrentRecords &records) {
  return SaveText(
      records,
      [&records](calibration::CalibrationLines &text) {
        calibration::GroupOptions options;
        options.SkipMissingLocations = true;
        // The counterpart of SDXYSaveText, which calls the same group with NestStageSD off: here
        // the well and the chute are left out and the nests' base points remain.
        options.WellAndChuteSD = false;
        calibration::SerialDiluteLocations(records, text, options);
        calibration::NestSerialDilute(records, text);
      },
      "AxisCalibratedSDNest", &DeviceTypeRecord::AxisCalibratedSDNest);
}

// Does not go through SaveText, because the origins, strokes and S flag are sent even with the
// upload off; only "SET_CALIBRATION SAVE" depends on that setting. Heads are stored one by one, so
// a failure can leave earlier heads already changed in the file. The caller has to put the file
// back, as RunSave does.
QString StoreSyringeOrigins(CurrentRecords &records, qint32 taught, QString &failedHead) {
  failedHead.clear();
  calibration::CalibrationLines text;
  const QString file = DefaultInstrumentFile();
  for (int n = 1; n <= kLastItem; ++n) {
    const QString item = QString::number(n);
    HeadTypeRecord head = ReadHeadRecord(records, item, QString());
    if (head.Caption.isEmpty())
      break;
    // Heads that do not take the S reference are passed over without being stored or sent, and the
    // search goes on with the next item.
    if (!calibration::TakesSReference(head))
      continue;
    // Among the heads that pass the check above, one that is not a serial-dilute head is treated
    // as the teach tool.
    const bool teachTool = head.Kind != kSerialDilute;
    const std::optional<qint32> origin = calibration::TaughtSReference(taught, head, records.AxisS);
    // A head whose origin has no number, or that cannot be stored, ends the
    // save: its strokes would be sent from an origin the computer does not
    // keep.
    if (origin)
      head.SStartBase = *origin;
    // The order of the test matters: without an origin the head is not written at all, so no
    // record with its old origin is stored again.
    if (!origin || !WriteHeadRecord(head, file)) {
      // The caption cannot be empty here, since an empty one ends the loop above. RunSave can
      // therefore take a non-empty name as the sign of failure.
      failedHead = head.Caption;
      return {};
    }
    if (teachTool) {
      // The writer derived the eject position from the new origin.
      head = ReadHeadRecord(records, item, QString());
      // These two values come from the reread record. Those in the record held before the write
      // would still belong to the previous origin.
      text.Add(QStringLiteral("HeadEject_SD_S"), calibration::Whole(head.HeadNumber10));
      text.Add(QStringLiteral("HeadLock_SD_S"), calibration::Whole(head.HeadNumber11));
    }
    calibration::TipEjectStroke(records, text, head, *origin);
  }
  text.Add(QStringLiteral("AxisCalibratedS"), calibration::OnOff(records.Device.AxisCalibratedS));
  if (records.Device.UploadCalibrationData)
    text.Save();
  text.Append(GetDefaultSpeedCommands(records));
  return text.Text();
}

// The common course of the saves: question, optional check, snapshot, flag, store, transfer. The
// frame supplies the texts and the two callbacks. True is returned only when the text was sent to
// its end; every other way out leaves the file with its former values.
bool frmAddIn::RunSave(const SaveFrame &frame) {
  if (MsgBox(frame.Question, msgbox::OKCancel + msgbox::Exclamation, frame.Title) != msgbox::OK)
    return false;
  ApplyEnableButtons(false, false);
  // Runs ahead of the snapshot and the first write, so a refusal has nothing to undo and only
  // needs the controls switched on again.
  if (frame.Check && !frame.Check()) {
    ApplyEnableButtons(true, true);
    return false;
  }
  const QString file = DefaultInstrumentFile();
  // Must be taken before the flag is written below; otherwise a restore would bring back a file
  // that already calls the axis calibrated.
  const FileSnapshot before(file);
  records_.Ini.WriteValue(QStringLiteral("DeviceType"), frame.FlagKey, file, QStringLiteral("1"));
  // The texts built by Store take the calibration flags from this record, so it has to show the
  // flag just written.
  records_.Device = ReadDeviceRecord(records_, QString(), QString());
  QString failedHead;
  const QString text = frame.Store(failedHead);
  if (!failedHead.isEmpty()) {
    // Nothing is sent, and the computer keeps what it had, as the
    // instrument does.
    before.Restore();
    // Store has worked on records_ as well as on the file, so the records are loaded again from
    // the restored file.
    LoadCurrentRecords(records_);
    const QString told = QStringLiteral("The head type ") + failedHead + QStringLiteral(" could not be saved.");
    MsgBox(told, msgbox::OKOnly + msgbox::Exclamation, frame.Title);
    SetStatusText(told);
    ApplyEnableButtons(true, true);
    return false;
  }

  // For frames with StatusWithUploadOnly, the nest and syringe saves, the message appears only if
  // the upload is on. The others show it in either case.
  if (!frame.StatusWithUploadOnly || records_.Device.UploadCalibrationData)
    SetStatusText(QStringLiteral("Updating the Pellion's memory..."));
  // This covers the speed lines too: if one of them is refused for good, the new calibration is
  // undone as a whole.
  if (RunBatch(text) != TextOutcome::Completed) {
    // The instrument did not take it all: the computer keeps what the
    // instrument still holds.
    before.Restore();
    LoadCurrentRecords(records_);
    SetStatusText(frame.AbortStatus);
    ApplyEnableButtons(true, true);
    return false;
  }
  SetStatusText(QString());
  // A jog marks the page as changed so that the host offers a save on leaving. The values are
  // stored now, so the mark is cleared; the failure paths leave it set.
  SetHostChanged(false);
  ApplyEnableButtons(true, true);
  return true;
}

// The box is looked up by object name on the page. A name that is not found gives 0 steps, just
// like a box without a number.
qint32 frmAddIn::BoxSteps(const char *name) const {
  auto *edit = PageFrame()->findChild<QLineEdit *>(QString::fromLatin1(name));
  return edit ? TaughtSteps(edit->text()) : 0;
}

QString frmAddIn::BoxText(const char *name) const {
  auto *edit = PageFrame()->findChild<QLineEdit *>(QString::fromLatin1(name));
  return edit ? edit->text() : QString();
}

bool frmAddIn::SaveXYPositions() {
  SaveFrame frame;
  frame.Title = QStringLiteral("Save X and Y Axis Positions");
  frame.Question = calibration::StageSaveQuestion();
  frame.FlagKey = QStringLiteral("AxisCalibratedXY");
  frame.AbortStatus = QStringLiteral("Aborted");
  // Called by RunSave after the operator agreed and the snapshot was taken, so the boxes are read
  // at that moment. The difference is measured against the factory reference, not against the
  // position stored by an earlier save.
  frame.Store = [this](QString &) {
    ShiftStagePositions(records_, BoxSteps("txtXCurrentStep") - selectedReference_.X,
                        BoxSteps("txtYCurrentStep") - selectedReference_.Y);
    return StageXYSaveText(records_);
  };
  return RunSave(frame);
}

bool frmAddIn::SaveZPosition() {
  const QString title = QStringLiteral("Save Z Axis Position");
  const QString box = BoxText("txtZCurrentStep");
  // A box that reads 0 or holds no number stops here, before the question is asked and before the
  // controls are switched off.
  if (conv::LeadingNumber(box) == 0) {
    MsgBox(QStringLiteral("Nothing to save"), msgbox::OKOnly + msgbox::Exclamation, title);
    return false;
  }
  SaveFrame frame;
  frame.Title = title;
  frame.Question = calibration::ZSaveQuestion();
  frame.FlagKey = QStringLiteral("AxisCalibratedZ");
  // Carries the result from Check to Store. Both callbacks hold it by reference, which works
  // because RunSave calls them before this function returns; they must not be kept for later.
  qint32 deltaZ = 0;
  // The difference is checked before anything is stored: a refused
  // measurement leaves the Z axis as calibrated as it was.
  frame.Check = [this, &box, &deltaZ] {
    // The reading is taken from the file for this check, and the same record supplies the
    // tolerance that the new difference is compared with.
    const ZCalibrationRecord z = ReadZCalibration(records_, QString());
    const float zStep = records_.AxisZ.StepSize;
    const std::optional<ZDifference> difference = MeasureDeltaZ(records_.Cage.Kind, z, zStep, box);
    const QString title = QStringLiteral("Calibrate Z axis");
    if (!difference) {
      MsgBox(QStringLiteral("Error: The Z axis has no step size in Pellion.ini"), msgbox::OKOnly + msgbox::Exclamation,
             title);
      return false;
    }
    if (const std::optional<QString> refusal = DeltaZRefusal(difference->DeltaZ, z.DeltaZTolerance, zStep)) {
      MsgBox(*refusal, msgbox::OKOnly + msgbox::Exclamation, title);
      return false;
    }
    deltaZ = difference->DeltaZ;
    return true;
  };
  frame.Store = [this, &deltaZ](QString &) {
    // The difference is set in the file and in records_, because the text is built straight
    // afterwards from records that are not reloaded in between.
    records_.Ini.WriteValue(QStringLiteral("Z_Calibration"), QStringLiteral("DeltaZ"), DefaultInstrumentFile(),
                            calibration::Whole(deltaZ));
    records_.ZCalibration.DeltaZ = deltaZ;
    return ZSaveText(records_);
  };
  return RunSave(frame);
}

bool frmAddIn::SaveSDXYPositions() {
  SaveFrame frame;
  frame.Title = QStringLiteral("Save Serial Dilute X and Y Axis Positions");
  frame.Question = calibration::SerialDiluteSaveQuestion(QStringLiteral("serial dilute location"));
  frame.FlagKey = QStringLiteral("AxisCalibratedSDXY");
  frame.Store = [this](QString &) {
    // The last argument is false, so nests are shifted along with all other locations that have a
    // reference. SaveNestPositions passes true and can then give the nests a difference of their
    // own.
    ShiftSerialDilutePairs(records_, BoxSteps("txtSDXCurrentStep") - selectedReference_.SD1X,
                           BoxSteps("txtSDYCurrentStep") - selectedReference_.SD1Y, false);
    return SDXYSaveText(records_);
  };
  return RunSave(frame);
}

bool frmAddIn::SaveNestPositions() {
  SaveFrame frame;
  frame.Title = QStringLiteral("Save Nest X and Y Positions");
  frame.Question = calibration::SerialDiluteSaveQuestion(QStringLiteral("location within each Nest"));
  frame.FlagKey = QStringLiteral("AxisCalibratedSDNest");
  frame.StatusWithUploadOnly = true;
  frame.Store = [this](QString &) {
    ShiftSerialDilutePairs(records_, BoxSteps("txtSDXCurrentStep") - selectedReference_.SD1X,
                           BoxSteps("txtSDYCurrentStep") - selectedReference_.SD1Y, true);
    ResetNestSlots(records_);
    return NestSaveText(records_);
  };
  return RunSave(frame);
}

bool frmAddIn::VerifySAxisPosition() {
  // The box text goes into the line as it stands, without TaughtSteps. That works because a jog
  // writes a bare number into the S box, while the other axes' boxes read "<n> steps".
  const QString text = QStringLiteral("HOME S\r\nMOVE S ") + BoxText("txtSyringeCurrentStep") + QStringLiteral("\r\n");
  SetStatusText(QStringLiteral("Verifying calibrated position"));
  // The operator watches the tool settle after each line.
  if (RunBatch(text, kVerifyWaitSeconds) != TextOutcome::Completed)
    return false;
  const int answer =
      MsgBox(QStringLiteral("Please visually check the teach tool calibration position to ensure that\r\n"
                            "the lower edge of the upper part of the teach tool \r\n"
                            "completely covers the silver indication ring beneath it.\r\n\r\n"
                            "Is the calibration position correct?"),
             msgbox::YesNo, QStringLiteral("Calibrate Syringe Axis"));
  SetStatusText(QString());
  return answer == msgbox::Yes;
}

bool frmAddIn::SaveSAxisPosition() {
  // The tool is homed and moved before the save question appears. An aborted move or a "No" ends
  // here, with the file and the records unchanged.
  if (!VerifySAxisPosition())
    return false;
  SaveFrame frame;
  frame.Title = QStringLiteral("Save S Axis Positions");
  frame.Question = QStringLiteral("The current S Axis value will be saved and used as the initial \r\n"
                                  "position for all 1, 8 and 12 channel pipetting heads.\r\n\r\n"
                                  "This information will be stored on this computer and will\r\n"
                                  "also be transferred into the Pellion's memory.\r\n\r\n"
                                  "Click [OK] to save these values.");
  frame.FlagKey = QStringLiteral("AxisCalibratedS");
  frame.StatusWithUploadOnly = true;
  // The only Store that uses its argument: a head that cannot be stored is reported through it,
  // and RunSave then sends nothing.
  frame.Store = [this](QString &failedHead) {
    return StoreSyringeOrigins(records_, BoxSteps("txtSyringeCurrentStep"), failedHead);
  };
  return RunSave(frame);
}

} // namespace calibrate
