/*
 * Holds the rules of the syringe-axis calibration apart from its page: what each button starts and
 * enables, the wording shown to the operator, and the line texts that move the instrument or store
 * the taught value. The caller supplies records, slider replies and the number in the box, and
 * gets a text back; nothing is sent or stored here. Where a text is optional, nothing means that a
 * step size, a height or a nest position was missing and there is no move to send. The order of
 * the lines in a text is the order of the motions, so lines cannot be swapped freely.
 */
#include "calibrates.h"

#include "calibrationlines.h"
#include "conversions.h"
#include "instrumenttext.h"
#include "jogrule.h"
#include "nestheights.h"
#include "nestputdown.h"
#include "recordreaders.h"
#include "syringereference.h"

#include <functional>

namespace calibrates {

namespace {

// Library sections are walked to the first entry without a caption.
constexpr int kLastEntry = 32767;

const QString kCrLf = QStringLiteral("\r\n");

// The nine flags are given by position and must follow EnableRow's member order. After a move and
// after homing the rows differ only in the last two flags, which homing leaves off; the second and
// third are on in all five rows.
constexpr EnableRow kAfterMove = {true, true, true, false, false, false, false, true, true};
constexpr EnableRow kAfterHome = {true, true, true, false, false, false, false, false, false};
constexpr EnableRow kHeadFitted = {false, true, true, false, true, false, true, false, false};
constexpr EnableRow kTipFitted = {false, true, true, false, false, true, false, false, false};
constexpr EnableRow kNoHead = {false, true, true, true, false, false, false, false, false};

} // namespace

calibration::TeachButtons PageButtons() {
  // StepOf has no case for these five indices and gives them an empty step. MovesInstrument does
  // count 10, and 4 when the stage is empty.
  calibration::TeachButtons buttons;
  buttons.InitialContinue = 10;
  buttons.WarningContinue = 9;
  buttons.EjectContinue = 4;
  buttons.EjectDoneContinue = 11;
  buttons.EjectStop = 1;
  return buttons;
}

// Values left out at the end of a row take their defaults, so the position of each true matters.
// The fourth value is set for exactly the steps that take the module away from the rack: 0, 5, 12,
// 13 and 14. The third is set for homing alone and the fifth for the teach tool's ejection alone.
ButtonStep StepOf(int index) {
  switch (index) {
  // The calibration location, the homing and the nest all take the module
  // away from the rack: a tip is collected or ejected only after the
  // approach again.
  case 0: return {Procedure::Start, kAfterMove, false, true};
  case 2: return {Procedure::EjectTip, kHeadFitted};
  case 3: return {Procedure::CollectTip, kTipFitted};
  case 5: return {Procedure::HomeAll, kAfterHome, true, true};
  case 6: return {Procedure::Save, kAfterMove};
  // Both jog buttons share one step; SAxisTarget tells them apart again by the index and picks the
  // direction.
  case 7:
  case 8: return {Procedure::MoveS, kAfterMove};
  case 12: return {Procedure::EjectHead, kNoHead, false, true};
  case 13: return {Procedure::CollectHead, kHeadFitted, false, true};
  case 14: return {Procedure::EjectTeachTool, kNoHead, false, true, true};
  case 16: return {Procedure::Stop};
  default: return {};
  }
}

// Kept apart from StepOf because button 10 moves the instrument without having a step there, while
// Stop (16) has a step and is not counted as a move. A new button that moves something needs an
// entry in both.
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
  // This button counts as a move only while the stage is empty.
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

// Gives the S position a jog button leads to. The box must hold a whole number and nothing else
// apart from blanks at its ends: "120" is taken, while "12.5", "120 steps" and an empty box give
// nothing. The step text is read less strictly, by its leading number.
std::optional<qint32> SAxisTarget(const AxisRecord &axisS, const QString &box, const QString &stepText, int index) {
  bool whole = false;
  const qint32 current = box.trimmed().toInt(&whole);
  if (!whole)
    return std::nullopt;
  // An index other than 7 or 8 keeps the distance at 0, so the box's own position is handed to
  // JogTarget under the same limits.
  double stepMM = 0;
  qint16 sign = 1;
  if (index == 7 || index == 8) {
    stepMM = conv::LeadingNumber(stepText);
    sign = index == 7 ? axisS.SignZ1 : axisS.SignZ2;
  }
  return JogTarget(axisS, current, stepMM, sign, AxisJogLimits(axisS), JogPrecision::Double);
}

// Searches the heads in order and uses the first of kind SERIALDILUTE. With a start of 1000, an
// offset of 200 and a SignZ2 of -1 the result is 800. The records are not const because reading
// such a head can reload the axes; the sign is therefore taken from them after the read.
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
    // The slider line is added only when the reply says CLOSED; an empty or different reply leaves
    // the slider alone. X is parked either way.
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
  // Copied before the strokes are built, because TipEjectStrokes may change the records, their
  // axes included. The function below holds its own copy too, so each head is converted with the
  // same axis.
  const AxisRecord axisS = records.AxisS;
  options.TaughtSReference = [taught, axisS](const HeadTypeRecord &head) {
    return calibration::TaughtSReference(taught, head, axisS);
  };
  calibration::CalibrationLines text;
  calibration::TipEjectStrokes(records, text, options);
  text.Save();
  return text.Text();
}

// --- The test page ----------------------------------------------------------

namespace {

const QString kZ = QStringLiteral("Z");
const QString kS = QStringLiteral("S");

// zBase plus `mm` millimetres of Z (already signed), rounded to whole steps
// with halves away from zero; nothing without a Z step size.
std::optional<qint32> ZPlus(const AxisRecord &z, double zBase, double mm) {
  if (z.StepSize == 0)
    return std::nullopt;
  // The step size is in millimetres per step: from a base of 10000, 15 mm at 0.01 gives 11500.
  return conv::StepRound(zBase + mm / static_cast<double>(z.StepSize));
}

// The slider before the move to a location: out of its way on X, then
// opened or closed as the location needs, then X at the location. Only on
// a device with the slider.
void SliderTo(instrument::Lines &text, const CurrentRecords &records, const PositionRecord &location) {
  if (!records.Device.HasXAxis)
    return;
  text.Move(QStringLiteral("X"), qint64(records.AxisX.ParkPosition));
  text.MoveTo(location.LowerStage ? QStringLiteral("SLIDER_OPEN") : QStringLiteral("SLIDER_CLOSED"));
  text.Move(QStringLiteral("X"), qint64(location.X));
}

// Without the collision option the text gets no such line at all. Callers switch OFF and ON within
// the same text, so a new early exit between the two would leave the switch off.
void Collision(instrument::Lines &text, bool collision, const char *state) {
  if (collision)
    text.Add(QStringLiteral("OB_Z_COLLISION ") + QLatin1String(state));
}

} // namespace

// Picks the serial-dilute pair for the head's channel count, so an 8-channel head uses Field7 and
// Field8. A count other than 1, 8 or 12 gives (0, 0), which RackApproachText would send as a real
// target.
std::pair<qint32, qint32> ChannelPair(const PositionRecord &location, qint16 channels) {
  switch (channels) {
  case 1: return {location.Field5, location.Field6};
  case 8: return {location.Field7, location.Field8};
  case 12: return {location.Field9, location.Field10};
  default: return {0, 0};
  }
}

std::optional<QString> RackApproachText(const CurrentRecords &records, const Rack &rack) {
  const AxisRecord &z = records.AxisZ;
  // Two millimetres above the plate's top. SignZ1 is the upward direction: with ZFree 12000, a
  // plate of 40 mm, a step of 0.01 and a SignZ1 of -1, the target is 12000 - 4200 = 7800.
  const std::optional<qint32> above = ZPlus(z, rack.ZFree, (rack.Plate.PlateHeight + 2) * z.SignZ1);
  if (!above)
    return std::nullopt;
  instrument::Lines text;
  SliderTo(text, records, rack.Position);
  text.Move(QStringLiteral("Y"), qint64(rack.Position.Y));
  const auto [sdx, sdy] = ChannelPair(rack.Position, records.Head.Channels);
  text.Move(QStringLiteral("SD_X"), qint64(sdx));
  text.Move(QStringLiteral("SD_Y"), qint64(sdy));
  text.Move(kS, qint64(records.Head.SStartBase));
  // Z comes last, when the other axes already stand over the rack.
  text.Move(kZ, above);
  return text.Text();
}

// Builds the collection of a tip: S to its stroke, Z down onto the tip, then up clear of the rack.
// All the targets are worked out first, so a missing height gives no text instead of half of one.
std::optional<QString> CollectTipText(const CurrentRecords &records, const Rack &rack, double box, bool collision) {
  const AxisRecord &z = records.AxisZ;
  const AxisRecord &s = records.AxisS;
  const HeadTypeRecord &head = records.Head;
  // Down onto the tip: the rack's top, then the tip's push-on depth further.
  const std::optional<qint32> onTip =
      ZPlus(z, rack.ZFree, rack.Plate.PlateHeight * z.SignZ1 + z.SignZ2 * static_cast<double>(records.Tip.Field8));
  const std::optional<qint32> zTip = GetZReference(records, rack.Position.LowerStage, false, false);
  if (!onTip || !zTip)
    return std::nullopt;
  // The way up is measured from the reference for the records as they stand, tip included, and not
  // from ZFree as the way down is.
  const std::optional<qint32> up = ZPlus(z, *zTip, (rack.Plate.PlateHeight + 2) * z.SignZ1);
  // The box holds the taught S value, and the teach tool's offset is taken along SignZ1: 500 with
  // an offset of 200 and a SignZ1 of -1 gives 300.
  const std::optional<qint32> stroke = conv::StepRound(box + s.SignZ1 * head.SDTeachToolOffset);
  if (!up || !stroke)
    return std::nullopt;
  instrument::Lines text;
  text.SetSpeed(kS, qint64(s.MaxSpeed));
  text.Move(kS, qint64(*stroke));
  Collision(text, collision, "OFF");
  text.Move(kZ, qint64(*onTip));
  text.Move(kZ, qint64(*up));
  Collision(text, collision, "ON");
  // Puts the working speed back, so that later S moves do not run at the maximum set above.
  text.SetSpeed(kS, qint64(s.DefaultSpeed));
  return text.Text();
}

// Ejects the tip into the rack: Z down to the tip's height over the plate, the S stroke, then Z
// up. The upward target is taken without a tip, because by then the head no longer carries one.
std::optional<QString> EjectTipText(const CurrentRecords &records, const Rack &rack, double box) {
  const AxisRecord &z = records.AxisZ;
  const AxisRecord &s = records.AxisS;
  const HeadTypeRecord &head = records.Head;
  const std::optional<qint32> above =
      ZPlus(z, rack.ZFree, (rack.Plate.PlateHeight + static_cast<double>(records.Tip.Field7)) * z.SignZ1);
  // The S step size is checked here because the stroke below divides by it; ZPlus has already done
  // the same for Z.
  if (!above || s.StepSize == 0)
    return std::nullopt;
  // Starts from the same point as the collecting stroke and adds the eject travel in the opposite
  // direction. With a box of 500, an offset of 200, a travel of 3 mm, a step of 0.01 and signs of
  // -1 and 1, the stroke ends at 500 - 200 + 300 = 600.
  const std::optional<qint32> stroke = conv::StepRound(box + s.SignZ1 * head.SDTeachToolOffset +
                                                       head.SEjectTravel / static_cast<double>(s.StepSize) * s.SignZ2);
  // Up as a head without a tip: the tip is off once the stroke is made.
  CurrentRecords withoutTip = records;
  withoutTip.Tip = TipTypeRecord{};
  const std::optional<qint32> zFree = GetZReference(withoutTip, rack.Position.LowerStage, false, false);
  if (!stroke || !zFree)
    return std::nullopt;
  const std::optional<qint32> up = ZPlus(z, *zFree, (rack.Plate.PlateHeight + 2) * z.SignZ1);
  if (!up)
    return std::nullopt;
  instrument::Lines text;
  text.Move(kZ, qint64(*above));
  text.SetSpeed(kS, qint64(s.MaxSpeed));
  text.Move(kS, qint64(*stroke));
  // Z may rise only after the stroke, or the tip would be lifted out again with the head.
  text.Move(kZ, qint64(*up));
  text.SetSpeed(kS, qint64(s.DefaultSpeed));
  return text.Text();
}

namespace {

// The hand-over in the slot: down to the approach at working speed, then
// slowly to the hand-over height, with the collision switch off there.
void HandOver(instrument::Lines &text, const CurrentRecords &records, const nestheights::HeadHeights &heights,
              bool collision, const std::function<void(instrument::Lines &)> &atLow) {
  const qint64 speed = records.AxisZ.DefaultSpeed;
  text.SetSpeed(kZ, speed);
  text.Move(kZ, qint64(heights.Approach));
  text.SetSpeed(kZ, qint64(500));
  Collision(text, collision, "OFF");
  text.Move(kZ, qint64(heights.Low));
  // Ejecting passes the stroke that pushes the head off. Collecting passes an empty function,
  // since going down to the low height is all it needs.
  if (atLow)
    atLow(text);
  Collision(text, collision, "ON");
  // The slow speed is meant for the last stretch down only, so the working speed is back before Z
  // rises to its park position.
  text.SetSpeed(kZ, speed);
  text.Move(kZ, qint64(records.AxisZ.ParkPosition));
}

// Where records.Head is handed over in records.Nest: the nest's stage
// position, the head's slot and the heights there. Nothing when the nest
// stands on no stored position (a move to a made-up place would be
// dangerous) or the heights cannot be worked out.
struct SlotPlace {
  PositionRecord Position;
  NestSlotRecord Slot;
  nestheights::HeadHeights Heights;
};
// Shared by ejecting and collecting, which differ only in the heights they ask for. The slot
// depends on both the nest and the head, so records must hold the right pair of them before the
// call.
std::optional<SlotPlace> PlaceOfHead(const CurrentRecords &records, nestheights::HandOver handOver) {
  SlotPlace place;
  place.Position = nestheights::StagePosition(records, records.Nest);
  if (place.Position.Name.isEmpty())
    return std::nullopt;
  place.Slot = nestheights::SlotFor(records.Nest, records.Head);
  const std::optional<nestheights::HeadHeights> heights =
      nestheights::HeadHeightsInNest(records, place.Position, records.Head, place.Slot, handOver);
  if (!heights)
    return std::nullopt;
  place.Heights = *heights;
  return place;
}

} // namespace

std::optional<QString> HeadEjectText(const CurrentRecords &records, bool collision) {
  const std::optional<SlotPlace> place = PlaceOfHead(records, nestheights::HandOver::Eject);
  if (!place)
    return std::nullopt;
  const PositionRecord &position = place->Position;
  const NestSlotRecord &slot = place->Slot;
  instrument::Lines text;
  text.Move(kZ, qint64(records.AxisZ.ParkPosition));
  // First to the nest's own reference, without the slot offset; the offset is added further down,
  // once X and Y have been sent to the nest. With a reference of 12000 and a slot offset of 350,
  // SD_X goes to 12000 here and to 12350 there.
  text.Move(QStringLiteral("SD_X"), qint64(position.Field5));
  text.Move(QStringLiteral("SD_Y"), qint64(position.Field6));
  if (records.Device.HasXAxis) {
    if (position.LowerStage) {
      text.Move(QStringLiteral("X"), qint64(records.AxisX.ParkPosition));
      text.MoveTo(QStringLiteral("SLIDER_OPEN"));
    } else {
      text.MoveTo(QStringLiteral("SLIDER_CLOSED"));
    }
    text.Move(QStringLiteral("X"), qint64(position.X));
  }
  text.Move(QStringLiteral("Y"), qint64(position.Y));
  text.Move(QStringLiteral("SD_X"), qint64(position.Field5) + slot.X);
  text.Move(QStringLiteral("SD_Y"), qint64(position.Field6) + slot.Y);
  const AxisRecord &s = records.AxisS;
  const qint64 ejectS = records.Head.HeadNumber10;
  // Capturing the axis by reference is sound because HandOver runs the function before it returns.
  // The stroke runs at full speed and sets the normal S speed again at once.
  HandOver(text, records, place->Heights, collision, [&s, ejectS](instrument::Lines &lines) {
    // The stroke that pushes the head off.
    lines.SetSpeed(kS, qint64(s.MaxSpeed));
    lines.Move(kS, ejectS);
    lines.SetSpeed(kS, qint64(s.DefaultSpeed));
  });
  return text.Text();
}

std::optional<QString> HeadCollectText(const CurrentRecords &records, const QString &sliderReply, bool collision) {
  const std::optional<SlotPlace> place = PlaceOfHead(records, nestheights::HandOver::Collect);
  if (!place)
    return std::nullopt;
  const PositionRecord &position = place->Position;
  const NestSlotRecord &slot = place->Slot;
  instrument::Lines text;
  text.Move(kZ, qint64(records.AxisZ.ParkPosition));
  if (records.Device.HasXAxis) {
    // The slider moves only when it is not where the nest needs it.
    const bool closed = sliderReply.contains(QLatin1String("CLOSED"));
    const bool open = sliderReply.contains(QLatin1String("OPEN"));
    // A CLOSED reply with a nest on the lower stage, or an OPEN one with a nest that is not, parks
    // X and switches the slider. A fitting reply, or one with neither word, adds no slider line
    // and X goes straight to the nest.
    if ((closed && position.LowerStage) || (open && !position.LowerStage)) {
      text.Move(QStringLiteral("X"), qint64(records.AxisX.ParkPosition));
      text.MoveTo(position.LowerStage ? QStringLiteral("SLIDER_OPEN") : QStringLiteral("SLIDER_CLOSED"));
    }
    text.Move(QStringLiteral("X"), qint64(position.X));
  }
  text.Move(QStringLiteral("Y"), qint64(position.Y));
  text.Move(QStringLiteral("SD_X"), qint64(position.Field5) + slot.X);
  text.Move(QStringLiteral("SD_Y"), qint64(position.Field6) + slot.Y);
  HandOver(text, records, place->Heights, collision, {});
  return text.Text();
}

// Takes the nest and the tool as arguments, so the tool can be put down in a nest other than the
// one in records.Nest. A nest without a stored position, a missing Z reference or a failed
// put-down calculation gives no text.
std::optional<QString> TeachToolEjectText(const CurrentRecords &records, const NestTypeRecord &nest,
                                          const HeadTypeRecord &tool) {
  const PositionRecord position = nestheights::StagePosition(records, nest);
  if (position.Name.isEmpty())
    return std::nullopt;
  const std::optional<qint32> zRef = GetZReference(records, position.LowerStage, true, true);
  if (!zRef)
    return std::nullopt;
  const std::optional<NestPutDown> putDown =
      TeachToolPutDown(nest, tool, *zRef, records.ZCalibration, records.AxisZ, records.Device.HasXAxis);
  if (!putDown)
    return std::nullopt;
  const qint64 safe = records.AxisZ.ParkPosition;
  instrument::Lines text;
  text.Move(kZ, safe);
  if (records.Device.HasXAxis) {
    // The slider is closed whatever the nest's position says.
    text.Move(QStringLiteral("X"), qint64(records.AxisX.ParkPosition));
    text.MoveTo(QStringLiteral("SLIDER_CLOSED"));
    text.Move(QStringLiteral("X"), qint64(position.X));
  }
  text.Move(QStringLiteral("Y"), qint64(position.Y));
  text.Move(kZ, safe);
  // The slot comes from the put-down result, which chose it for this tool, and its offset is added
  // to the nest's 1-channel pair.
  text.Move(QStringLiteral("SD_X"), qint64(position.Field5) + putDown->Slot.X);
  text.Move(QStringLiteral("SD_Y"), qint64(position.Field6) + putDown->Slot.Y);
  text.SetSpeed(kZ, qint64(1000));
  text.Move(kZ, qint64(putDown->Z));
  // S pushes the tool off at the bottom, Z lifts the module away, and only then does S return to
  // 0, so the return stroke does not happen at the tool.
  text.Move(kS, qint64(tool.HeadNumber10));
  text.Move(kZ, safe);
  text.Move(kS, qint64(0));
  return text.Text();
}

} // namespace calibrates
