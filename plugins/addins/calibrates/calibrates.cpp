#include "calibrates.h"

#include "calibrationlines.h"
#include "conversions.h"
#include "instrumenttext.h"
#include "jogrule.h"
#include "recordreaders.h"
#include "syringereference.h"

namespace calibrates {

namespace {

// Library sections are walked to the first entry without a caption.
constexpr int kLastEntry = 32767;

const QString kCrLf = QStringLiteral("\r\n");

constexpr EnableRow kAfterMove = {true, true, true, false, false, false, false, true, true};
constexpr EnableRow kAfterHome = {true, true, true, false, false, false, false, false, false};
constexpr EnableRow kHeadFitted = {false, true, true, false, true, false, true, false, false};
constexpr EnableRow kTipFitted = {false, true, true, false, false, true, false, false, false};
constexpr EnableRow kNoHead = {false, true, true, true, false, false, false, false, false};

} // namespace

calibration::TeachButtons PageButtons() {
  calibration::TeachButtons buttons;
  buttons.InitialContinue = 10;
  buttons.WarningContinue = 9;
  buttons.EjectContinue = 4;
  buttons.EjectDoneContinue = 11;
  buttons.EjectStop = 1;
  return buttons;
}

ButtonStep StepOf(int index) {
  switch (index) {
  case 0: return {Procedure::Start, kAfterMove};
  case 2: return {Procedure::EjectTip, kHeadFitted};
  case 3: return {Procedure::CollectTip, kTipFitted};
  case 5: return {Procedure::HomeAll, kAfterHome, true};
  case 6: return {Procedure::Save, kAfterMove};
  case 7:
  case 8: return {Procedure::MoveS, kAfterMove};
  case 12: return {Procedure::EjectHead, kNoHead, false, true};
  case 13: return {Procedure::CollectHead, kHeadFitted, false, true};
  case 14: return {Procedure::EjectTeachTool, kNoHead, false, false, true};
  case 16: return {Procedure::Stop};
  default: return {};
  }
}

bool MovesInstrument(int index, bool stageEmpty) {
  switch (index) {
  case 0:
  case 2:
  case 3:
  case 5:
  case 6:
  case 7:
  case 8:
  case 10:
  case 12:
  case 13:
  case 14: return true;
  case 4: return stageEmpty;
  default: return false;
  }
}

QString ToolTitle() { return QStringLiteral("Calibrate Syringe Axis"); }
QString InstructionsTitle() { return QStringLiteral("Calibrate S Axis Reference Point"); }

QString InstructionsText() {
  return QStringLiteral("To determine the S Axis reference point, click the Up and Down buttons") + kCrLf +
         QStringLiteral("to move the upper part of the teach tool until the lower edge") + kCrLf +
         QStringLiteral("completely covers the silver indication ring beneath it.");
}

QString VerifyQuestion() {
  return QStringLiteral("Please visually check the teach tool calibration position to ensure that") + kCrLf +
         QStringLiteral("the lower edge of the upper part of the teach tool ") + kCrLf +
         QStringLiteral("completely covers the silver indication ring beneath it.") + kCrLf + kCrLf +
         QStringLiteral("Is the calibration position correct?");
}

QString SaveTitle() { return QStringLiteral("Save S Axis Positions"); }

QString SaveQuestion() {
  return QStringLiteral("The current S Axis value will be saved and used as the initial ") + kCrLf +
         QStringLiteral("position for all 1, 8 and 12 channel pipetting heads.") + kCrLf + kCrLf +
         QStringLiteral("This information will be stored on this computer and will") + kCrLf +
         QStringLiteral("also be transferred into the Pellion's memory.") + kCrLf + kCrLf +
         QStringLiteral("Click [OK] to save these values.");
}

QString BeyondLimitText() { return QStringLiteral("Movement beyond maximum allowed for this axis"); }
QString UploadNotCompletedText() { return QStringLiteral("Upload to Pellion not completed"); }

QString PrerequisitesText(const QString &headType, const QString &tipType, const QString &rackPosition) {
  return QStringLiteral("Please ensure that the following has been loaded before you continue:") + kCrLf + kCrLf +
         QStringLiteral("1. ") + headType + QStringLiteral(" installed into the pipette head nest") + kCrLf +
         QStringLiteral("2. ") + tipType + QStringLiteral(" in a ") + rackPosition;
}

QString EjectTeachToolTitle() { return QStringLiteral("Eject Teach Tool"); }

QString EjectTeachToolQuestion(const QString &nest) {
  return QStringLiteral("This feature will eject the teach tool to the ") + nest + kCrLf +
         QStringLiteral("Please ensure that the nest is empty and doesn't contain any pipette heads.") + kCrLf + kCrLf +
         QStringLiteral("Click [OK] to continue or [Cancel] to cancel this process.");
}

std::optional<qint32> SAxisTarget(const AxisRecord &axisS, const QString &box, const QString &stepText, int index) {
  bool whole = false;
  const qint32 current = box.trimmed().toInt(&whole);
  if (!whole)
    return std::nullopt;
  double stepMM = 0;
  qint16 sign = 1;
  if (index == 7 || index == 8) {
    stepMM = conv::LeadingNumber(stepText);
    sign = index == 7 ? axisS.SignZ1 : axisS.SignZ2;
  }
  return JogTarget(axisS, current, stepMM, sign, AxisJogLimits(axisS), JogPrecision::Double);
}

std::optional<qint32> FirstSerialDiluteTeachPosition(CurrentRecords &records) {
  for (int n = 1; n <= kLastEntry; ++n) {
    const HeadTypeRecord head = ReadHeadRecord(records, QString::number(n), QString());
    if (head.Caption.isEmpty())
      return std::nullopt;
    if (head.Kind == QLatin1String("SERIALDILUTE"))
      return conv::StepRound(static_cast<double>(head.SStartBase) +
                             head.SDTeachToolOffset * static_cast<double>(records.AxisS.SignZ2));
  }
  return std::nullopt;
}

QString CalibrationLocationText(const CurrentRecords &records, const QString &sliderReply,
                                std::optional<qint32> sTarget) {
  instrument::Lines text;
  if (records.Device.HasXAxis) {
    text.Move(QStringLiteral("X"), qint64(records.AxisX.ParkPosition));
    if (sliderReply.contains(QLatin1String("CLOSED")))
      text.MoveTo(QStringLiteral("SLIDER_OPEN"));
  }
  text.Move(QStringLiteral("SD_Y"), qint64(records.AxisSDY.TravelLimitA));
  // Half the travel of SD X.
  text.Move(QStringLiteral("SD_X"), conv::StepRound(static_cast<double>(records.AxisSDX.TravelLimitB) / 2));
  text.Move(QStringLiteral("Z"), qint64(-16000));
  text.Move(QStringLiteral("S"), sTarget);
  return text.Text();
}

QString SaveText(CurrentRecords &records, double taught) {
  calibration::GroupOptions options;
  // The strokes are converted with the installed S axis, as the references were.
  options.KeepSerialDiluteAxes = false;
  const AxisRecord axisS = records.AxisS;
  options.TaughtSReference = [taught, axisS](const HeadTypeRecord &head) {
    return calibration::TaughtSReference(taught, head, axisS);
  };
  calibration::CalibrationLines text;
  calibration::TipEjectStrokes(records, text, options);
  text.Save();
  return text.Text();
}

} // namespace calibrates
