/*
 * Builds the command texts by which the calibration tools move, jog and eject, sends them, and
 * keeps the state of their pages and buttons. A move or an eject first reloads the current
 * records, turns them into a text and hands it to SendGuarded; a jog works on the records its
 * caller already holds. The position boxes are shared between the steps: a Stage move takes its X
 * and Y from them, a completed move to a location can read positions back into them, and a jog
 * starts from the number it finds there. TeachToolPages decides which page follows a button and
 * leaves the work itself to a TeachSteps object.
 */
#include "calibrationsteps.h"

#include "jogrule.h"

#include "conversions.h"
#include "icmds.h"
#include "imachinecontrol.h"
#include "instrumenttext.h"
#include "recordreaders.h"

#include <cmath>

namespace calibration {

namespace {

const QString kStatusMoving = QStringLiteral("Moving to this position");

// A number the tool itself put in a box, as a whole number of steps.
qint64 BoxSteps(const QString &text) {
  const double value = conv::LeadingNumber(text);
  // Casting a NaN or an infinity to an integer is undefined, so both become 0. A finite value
  // loses its fraction toward zero: 12.9 gives 12 and -12.9 gives -12.
  return std::isfinite(value) ? static_cast<qint64>(value) : 0;
}

// The number of a position reply ("SD_X=1520"): after the first "=", or the
// whole reply when it has none; 0 when no number starts there.
qint64 ReplySteps(const QString &reply) {
  const qsizetype equals = reply.indexOf(u'=');
  // In "SD_X=1520" the sign stands at index 4, so the text from index 5, "1520", is read.
  return BoxSteps(equals < 0 ? reply : reply.mid(equals + 1));
}

// Without a command object the link is null, so callers test it before use.
std::shared_ptr<IMachineControl> LinkOf(ICmds *cmds) { return cmds ? cmds->MachineControl() : nullptr; }

} // namespace

// Closing the host is disabled while the text goes out and enabled again whatever the outcome. The
// flag is set to false, not back to its former value, so a caller that had disabled closing itself
// must do so again afterwards.
TextOutcome SendGuarded(StepHost &host, const QString &text, TextStop *stoppedAt) {
  SendTextPolicy policy;
  policy.StoppedAt = stoppedAt;
  // The link counts a refused setting as taken; for these texts it is not.
  policy.Send = [&host](const QString &line, QString &reply) {
    return SendMachineCommand(host.Cmds(), line, reply) && reply != QLatin1String("COMMAND_IGNORED");
  };
  host.SetDisableClose(true);
  const TextOutcome outcome = SendCommandText(host.Cmds(), text, policy);
  host.SetDisableClose(false);
  return outcome;
}

// The number has to come first: BoxSteps and JogAxis read the boxes back through LeadingNumber, so
// "1520 steps" must yield 1520 again.
QString StepsText(qint64 steps) { return QString::number(steps) + QStringLiteral(" steps"); }

// The result refers into `records` and lives no longer than they do. SDY leaves the switch by its
// break, so the final return serves it and also gives a value outside the enumeration a defined
// result.
const AxisRecord &AxisOf(const CurrentRecords &records, AxisName axis) {
  switch (axis) {
  case AxisName::X:
    return records.AxisX;
  case AxisName::Y:
    return records.AxisY;
  case AxisName::Z:
    return records.AxisZ;
  case AxisName::SDX:
    return records.AxisSDX;
  case AxisName::SDY:
    break;
  }
  return records.AxisSDY;
}

// The axis name as it stands in a Move line; the SD names carry an underscore here, as they do in
// MoveText.
QString AxisWord(AxisName axis) {
  switch (axis) {
  case AxisName::X:
    return QStringLiteral("X");
  case AxisName::Y:
    return QStringLiteral("Y");
  case AxisName::Z:
    return QStringLiteral("Z");
  case AxisName::SDX:
    return QStringLiteral("SD_X");
  case AxisName::SDY:
    break;
  }
  return QStringLiteral("SD_Y");
}

// Returned by reference, so writing to the result changes the box inside `boxes`.
QString &CurrentBox(PositionBoxes &boxes, AxisName axis) {
  switch (axis) {
  case AxisName::X:
    return boxes.XCurrent;
  case AxisName::Y:
    return boxes.YCurrent;
  case AxisName::Z:
    return boxes.ZCurrent;
  case AxisName::SDX:
    return boxes.SDXCurrent;
  case AxisName::SDY:
    break;
  }
  return boxes.SDYCurrent;
}

// --- Move ------------------------------------------------------------------

QString MoveText(const CurrentRecords &records, MoveMode mode, const PositionRecord &location, bool locationFlag,
                 const PositionBoxes &boxes, MoveVariant variant) {
  instrument::Lines text;
  // Homing ends the text here, so the location, the flag and the boxes play no part in it.
  if (mode == MoveMode::HomeAll) {
    text.Home(QStringLiteral("ALL"));
    if (variant == MoveVariant::ZPlate)
      text.Move(QStringLiteral("Z"), qint64(0));
    return text.Text();
  }
  if (locationFlag && records.Device.HasXAxis)
    text.MoveTo(QStringLiteral("SLIDER_OPEN"));
  // Only the Stage variant sends X and Y from the current boxes; the others start from the stored
  // location.
  const bool fromBoxes = variant == MoveVariant::Stage;
  if (records.AxisX.Loaded)
    text.Move(QStringLiteral("X"), fromBoxes ? BoxSteps(boxes.XCurrent) : qint64(location.X));
  if (records.AxisY.Loaded) {
    if (variant == MoveVariant::ZPlate) {
      // Beside the point, so the teach tool comes down on the plate. An axis
      // without a step size has no such target: its line is left out.
      const AxisRecord &y = records.AxisY;
      // The offset is 5.0 divided by the step size, in the direction of SignY1. With Y at 1000,
      // SignY1 at -1 and a step size of 0.25 it is -20 steps, so the target is 980. The test also
      // keeps the division from a zero step size.
      if (y.StepSize != 0)
        text.Move(QStringLiteral("Y"), conv::StepRound(location.Y + double(y.SignY1) * 5.0 / double(y.StepSize)));
    } else {
      text.Move(QStringLiteral("Y"), fromBoxes ? BoxSteps(boxes.YCurrent) : qint64(location.Y));
    }
  }
  if (variant == MoveVariant::SerialDilute) {
    // The targets come from the reference boxes, while SendMove reads the result back into the
    // current ones, so both values remain for comparison after the move.
    text.Move(QStringLiteral("SD_X"), BoxSteps(boxes.SDXReference));
    text.Move(QStringLiteral("SD_Y"), BoxSteps(boxes.SDYReference));
  } else if (variant == MoveVariant::ZPlate && records.Cage.Kind == QLatin1String("SERIALDILUTE")) {
    // The third SD pair of the calibration record is looked up by the location's name, so a caller
    // that passes its own location must fill in Name. EjectText uses the same pair, there as
    // Field9 and Field10.
    const CalibrationPositionRecord factory = ReadCalibrationPosition(records, QString(), location.Name);
    text.Move(QStringLiteral("SD_X"), qint64(factory.SD3X));
    text.Move(QStringLiteral("SD_Y"), qint64(factory.SD3Y));
  }
  return text.Text();
}

namespace {

// The move on records just reloaded.
TextOutcome SendMove(StepHost &host, CurrentRecords &records, MoveMode mode, const PositionRecord &location,
                     bool locationFlag, PositionBoxes &boxes, bool &homed, MoveVariant variant) {
  host.SetStatusText(mode == MoveMode::HomeAll ? QStringLiteral("Homing all axes") : kStatusMoving);
  const QString text = MoveText(records, mode, location, locationFlag, boxes, variant);
  if (mode == MoveMode::HomeAll && variant == MoveVariant::ZPlate)
    boxes.ZCurrent = StepsText(0);
  const TextOutcome outcome = SendGuarded(host, text);
  // A Stop passes the rest of the text over: the axes are not where the
  // boxes would say, so it ends the move as a refused line does.
  if (outcome != TextOutcome::Completed)
    return outcome;
  if (mode == MoveMode::ToLocation && variant != MoveVariant::ZPlate) {
    // A reply such as "X=1520" puts "1520 steps" into the box. A reply without a number puts "0
    // steps" there, since ReplySteps then yields 0.
    const auto readBack = [&host](const QString &axis, QString &box) {
      QString reply;
      // An instrument that answers nothing leaves the box as it was.
      if (SendMachineCommand(host.Cmds(), instrument::Position(axis), reply))
        box = StepsText(ReplySteps(reply));
    };
    // Stage refreshes the X and Y boxes; any other variant that gets here refreshes the SD pair
    // instead. Z is read back for both.
    const bool stage = variant == MoveVariant::Stage;
    if (records.AxisX.Loaded)
      readBack(stage ? QStringLiteral("X") : QStringLiteral("SD_X"), stage ? boxes.XCurrent : boxes.SDXCurrent);
    if (records.AxisY.Loaded)
      readBack(stage ? QStringLiteral("Y") : QStringLiteral("SD_Y"), stage ? boxes.YCurrent : boxes.SDYCurrent);
    readBack(QStringLiteral("Z"), boxes.ZCurrent);
  }
  // Set after every completed move, not just after homing. The early return above leaves both
  // `homed` and the status text as they were, so the moving or homing message stays on show after
  // a failure or a Stop.
  homed = true;
  host.SetStatusText(QString());
  return outcome;
}

} // namespace

TextOutcome MoveToPosition(StepHost &host, CurrentRecords &records, MoveMode mode, const QString &itemIndex,
                           bool locationFlag, PositionBoxes &boxes, bool &homed, MoveVariant variant) {
  LoadCurrentRecords(records);
  // Looked up after the reload, so the location belongs to the same state of the records as the
  // axes and the cage that MoveText reads.
  const PositionRecord location = ReadStagePosition(records, itemIndex, QString(), QString());
  return SendMove(host, records, mode, location, locationFlag, boxes, homed, variant);
}

// Here the location is the caller's own and is not read again; the axes, the device and the cage
// still come from the reload.
TextOutcome MoveToPosition(StepHost &host, CurrentRecords &records, MoveMode mode, const PositionRecord &location,
                           bool locationFlag, PositionBoxes &boxes, bool &homed, MoveVariant variant) {
  LoadCurrentRecords(records);
  return SendMove(host, records, mode, location, locationFlag, boxes, homed, variant);
}

// --- Jog -------------------------------------------------------------------

std::span<const JogButton> SerialDiluteJogButtons() {
  // The third number is the sign field that AxisSign resolves: button 12 has 3, so it moves SD_Y
  // by SignY1 of that axis's own record, and button 15 has 4, so it uses SignY2. The table is
  // static because the returned span only points at it.
  static const JogButton table[] = {
      {13, AxisName::SDX, 1, 0}, {14, AxisName::SDX, 2, 0}, {12, AxisName::SDY, 3, 0},
      {15, AxisName::SDY, 4, 0}, {6, AxisName::Z, 5, 1},    {9, AxisName::Z, 6, 1},
  };
  return table;
}

// The same button numbers and sign fields as in the serial-dilute table, but on X and Y. Which
// axis button 13 moves therefore depends on the table handed to FindJogButton.
std::span<const JogButton> StageJogButtons() {
  static const JogButton table[] = {
      {13, AxisName::X, 1, 0}, {14, AxisName::X, 2, 0}, {12, AxisName::Y, 3, 0},
      {15, AxisName::Y, 4, 0}, {6, AxisName::Z, 5, 1},  {9, AxisName::Z, 6, 1},
  };
  return table;
}

// With this table the numbers 12 to 15 find nothing, so only Z can be jogged.
std::span<const JogButton> ZJogButtons() {
  static const JogButton table[] = {{6, AxisName::Z, 5, 1}, {9, AxisName::Z, 6, 1}};
  return table;
}

// An index the table lacks gives nothing, which tells the caller that the button is not a jog
// button there.
std::optional<JogButton> FindJogButton(std::span<const JogButton> table, int index) {
  for (const JogButton &button : table)
    if (button.Index == index)
      return button;
  return std::nullopt;
}

// The fields count through the signs in the order X1, X2, Y1, Y2, Z1, Z2, so 6 gives SignZ2. The
// numbers in the jog tables must keep to this order.
qint16 AxisSign(const AxisRecord &axis, int signField) {
  switch (signField) {
  case 1:
    return axis.SignX1;
  case 2:
    return axis.SignX2;
  case 3:
    return axis.SignY1;
  case 4:
    return axis.SignY2;
  case 5:
    return axis.SignZ1;
  case 6:
    return axis.SignZ2;
  default:
    return 0;
  }
}

// The target is reckoned from the number in `box`, not from a question to the instrument, so the
// box must hold the axis's position beforehand. It changes only when the move has completed, which
// lets the next jog start from where the axis really is. A target beyond the limits sends nothing.
JogResult JogAxis(StepHost &host, const CurrentRecords &records, const JogButton &button, const QString &stepText,
                  QString &box, bool alternateFarLimit) {
  host.SetChanged();
  const AxisRecord &axis = AxisOf(records, button.Axis);
  const std::optional<qint32> target =
      JogTarget(axis, conv::LeadingNumber(box), conv::LeadingNumber(stepText), AxisSign(axis, button.SignField),
                AxisJogLimits(axis, alternateFarLimit), JogPrecision::Single);
  if (!target) {
    host.SetStatusText(QStringLiteral("Movement beyond maximum allowed for this axis"));
    return JogResult::Refused;
  }
  host.SetStatusText(QStringLiteral("Moving to new position"));
  const TextOutcome outcome = SendGuarded(host, instrument::Lines().Move(AxisWord(button.Axis), qint64(*target)));
  // Cleared after a failed move too, where the result alone tells the caller. A refused jog
  // returns earlier and leaves its message standing.
  host.SetStatusText(QString());
  if (outcome != TextOutcome::Completed)
    return JogResult::Failed; // the axis did not get there: the box keeps where it was
  box = StepsText(*target);
  return JogResult::Sent;
}

// --- Head eject and teach tool ----------------------------------------------

std::optional<PositionRecord> FactoryLocation(const CalibrationPositionRecord &reference) {
  // An empty caption counts as no record, so the caller gets nothing rather than a location made
  // of zeros.
  if (reference.Caption.isEmpty())
    return std::nullopt;
  PositionRecord p;
  p.Name = reference.Caption;
  p.X = reference.X;
  p.Y = reference.Y;
  // The three SD pairs go into Field5 to Field10 in order, which puts the third pair in Field9 and
  // Field10, where EjectText reads it.
  p.Field5 = reference.SD1X, p.Field6 = reference.SD1Y;
  p.Field7 = reference.SD2X, p.Field8 = reference.SD2Y;
  p.Field9 = reference.SD3X, p.Field10 = reference.SD3Y;
  return p;
}

FactoryLookup FactoryByName(const CurrentRecords &records) {
  // The lookup holds a reference to `records`, not a copy. They must outlive it, and each call
  // sees what they contain by then, for instance after the reload in EjectHeadToStage.
  return [&records](const QString &name) {
    return FactoryLocation(ReadCalibrationPosition(records, QString(), name));
  };
}

// This name, the number from EjectStageNumber and the 6 or 2 that TeachToolPages::Click puts in
// its texts have to agree. Otherwise the user would be asked to clear one stage while the head
// drops on another.
QString EjectLocation(const CurrentRecords &records) {
  return records.Device.HasXAxis ? QStringLiteral("STAGE6") : QStringLiteral("STAGE2");
}

int EjectStageNumber(const CurrentRecords &records) { return records.Device.HasXAxis ? 6 : 2; }

std::optional<QString> EjectText(const CurrentRecords &records, const HeadTypeRecord &head, bool homeFirst,
                                 const FactoryLookup &factory) {
  const QString name = EjectLocation(records);
  const PositionRecord location = ReadStagePosition(records, QString(), name, QString());
  // An empty lookup function is allowed and ends like an unknown name: no text, so nothing moves.
  const std::optional<PositionRecord> reference = factory ? factory(name) : std::nullopt;
  if (!reference)
    return std::nullopt;
  std::optional<qint32> ejectZ;
  if (records.Device.HasXAxis) {
    ejectZ = records.AxisZ.ParkPosition;
  } else if (const auto z = GetZReference(records, false, false, true); z && records.AxisZ.StepSize != 0) {
    // The height lies 15.0 divided by the step size away from the Z reference, in the direction of
    // SignZ1. With a reference of 2000, SignZ1 at -1 and a step size of 0.25 that is 60 steps,
    // giving 1940. A device with an X axis ejects at the park position instead.
    const double offset = static_cast<double>(records.AxisZ.SignZ1) * 15.0 / records.AxisZ.StepSize;
    ejectZ = conv::StepRound(*z + offset);
  }
  if (!ejectZ)
    return std::nullopt;
  instrument::Lines text;
  if (homeFirst)
    text.Home(QStringLiteral("ALL"));
  if (records.AxisX.Loaded)
    text.Move(QStringLiteral("X"), qint64(location.X));
  if (records.AxisY.Loaded)
    text.Move(QStringLiteral("Y"), qint64(location.Y));
  text.Move(QStringLiteral("SD_X"), qint64(reference->Field9));
  text.Move(QStringLiteral("SD_Y"), qint64(reference->Field10));
  // The order carries the eject. X, Y and the SD pair are set before Z goes to the eject height, S
  // makes its stroke only there, and it returns to 0 only after Z is back at its park position.
  text.Move(QStringLiteral("Z"), qint64(*ejectZ));
  text.Move(QStringLiteral("S"), qint64(head.HeadNumber10));
  text.Move(QStringLiteral("Z"), qint64(records.AxisZ.ParkPosition));
  text.Move(QStringLiteral("S"), qint64(0));
  return text.Text();
}

TextOutcome EjectHeadToStage(StepHost &host, CurrentRecords &records, const FactoryLookup &factory, TeachToolTip tip,
                             const QString &status) {
  LoadCurrentRecords(records);
  HeadTypeRecord head = ReadHeadRecord(records, QString(), QString());
  // The eject needs a head record for its S target. When none is found, the teach tool is written
  // to the instrument file as the installed head and read in its place, and that choice stays in
  // the file after the eject.
  if (head.Caption.isEmpty()) {
    SelectTeachToolHead(records, QStringLiteral("1_CH_SHORT"), tip);
    head = ReadHeadRecord(records, QString(), QString());
  }
  const auto link = LinkOf(host.Cmds());
  // The homing line goes in only when there is a link and its Abort() is false; otherwise the text
  // starts with the axis moves.
  const bool homeFirst = link && !link->Abort();
  host.SetStatusText(status);
  const std::optional<QString> text = EjectText(records, head, homeFirst, factory);
  if (!text)
    return TextOutcome::Failed;
  const TextOutcome outcome = SendGuarded(host, *text);
  // Any other outcome, including the early return without a text, leaves the caller's status on
  // show.
  if (outcome == TextOutcome::Completed)
    host.SetStatusText(QString());
  return outcome;
}

bool SelectTeachToolHead(const CurrentRecords &records, const QString &headTypeName, TeachToolTip tip) {
  // Reading a serial-dilute head reloads the axes: read on a copy, so the
  // tool's records stay as they were.
  CurrentRecords scratch = records;
  // Heads are tried by number from 1 until one has no caption, so the numbering must have no gaps:
  // with heads 1, 2 and 4, the fourth is never reached. A match needs both the type name and the
  // kind CALIBRATE.
  for (int n = 1;; ++n) {
    const HeadTypeRecord head = ReadHeadRecord(scratch, QString::number(n), QString());
    if (head.Caption.isEmpty())
      return false;
    if (head.HeadTypeName == headTypeName && head.Kind == QLatin1String("CALIBRATE")) {
      const QString file = DefaultInstrumentFile();
      // The tip is written only after the head was written, and not at all for Keep. False can
      // therefore also mean that the head is already stored and only the tip failed.
      return records.Ini.WriteValue(QStringLiteral("HeadType"), QStringLiteral("Installed"), file, head.Key) &&
             (tip == TeachToolTip::Keep ||
              records.Ini.WriteValue(QStringLiteral("TipType"), QStringLiteral("Installed"), file,
                                     QStringLiteral("0")));
    }
  }
}

// "NONE" is an answer for a microtiter module, not a missing one; a cage of any other kind gives
// no value. Callers have to tell the two apart.
std::optional<QString> TeachToolTypeFor(const CageTypeRecord &cage) {
  if (cage.Kind == QLatin1String("MICROTITER"))
    return QStringLiteral("NONE");
  if (cage.Kind == QLatin1String("SERIALDILUTE"))
    return QStringLiteral("1_CH_SHORT");
  return std::nullopt;
}

// --- Buttons ---------------------------------------------------------------

std::span<const EnableRow> SerialDiluteEnableRows() {
  // Rows 2 and 1 name no axis, so EnableButtons skips the loaded test for them. The other rows
  // must name the same axes as SerialDiluteJogButtons, or a button could stay enabled for an axis
  // that is not loaded.
  static const EnableRow rows[] = {{13, AxisName::SDX}, {14, AxisName::SDX}, {12, AxisName::SDY},
                                   {15, AxisName::SDY}, {6, AxisName::Z},    {9, AxisName::Z},
                                   {2, std::nullopt},   {1, std::nullopt}};
  return rows;
}

// These rows pair with StageJogButtons in the same way.
std::span<const EnableRow> StageEnableRows() {
  static const EnableRow rows[] = {{13, AxisName::X}, {14, AxisName::X}, {12, AxisName::Y}, {15, AxisName::Y},
                                   {6, AxisName::Z},  {9, AxisName::Z},  {2, std::nullopt}, {1, std::nullopt}};
  return rows;
}

std::span<const EnableRow> ZAxisEnableRows() {
  static const EnableRow rows[] = {{6, AxisName::Z}, {9, AxisName::Z}, {2, std::nullopt}, {1, std::nullopt}};
  return rows;
}

std::vector<std::pair<int, bool>> EnableButtons(const CurrentRecords &records, std::span<const EnableRow> rows,
                                                bool busy) {
  std::vector<std::pair<int, bool>> states;
  states.reserve(rows.size());
  // One state per row, in the order of the rows. With Y not loaded and the tool idle, the stage
  // rows give false for 12 and 15, while 13 and 14 follow X; when busy, all are false.
  for (const EnableRow &row : rows)
    states.emplace_back(row.Index, !busy && (!row.Axis || AxisOf(records, *row.Axis).Loaded) &&
                                       (!row.SerialDiluteModule || records.Cage.Kind == QLatin1String("SERIALDILUTE")));
  return states;
}

// --- The saves' questions -------------------------------------------------

QString FactoryDefaultsQuestion(const QString &axes) {
  // `axes` lands in the middle of the sentence, right before "position values", so it should read
  // like "X and Y".
  return QStringLiteral("Loading factory default settings will OVERWRITE any\r\n"
                        "calibrated or manually changed ") +
         axes +
         QStringLiteral("\r\n"
                        "position values that you have saved.\r\n\r\n"
                        "Please confirm that you want to load factory default settings.");
}

// `what` follows the word "each", so it has to be a singular noun such as "stage location".
QString SerialDiluteSaveQuestion(const QString &what) {
  return QStringLiteral("The X and Y axis values for each %1 will\r\n"
                        "be recalculated using the difference in value between the\r\n"
                        "standard reference values and any that you have changed.\r\n\r\n"
                        "This information will be stored on this computer and will\r\n"
                        "also be transferred into the Pellion's memory.\r\n\r\n"
                        "Click [OK] to save these values.")
      .arg(what);
}

QString StageSaveQuestion() {
  return QStringLiteral(
      "The X and Y axis values for each stage location will\r\n"
      "be recalculated using the difference in value between the\r\n"
      "standard reference values and any that you have changed.\r\n\r\n"
      "Any position values that you have manually changed via the Tools menu will be overwritten.\r\n\r\n"
      "This information will be stored on this computer and will\r\n"
      "also be transferred into the Pellion's memory.\r\n\r\n"
      "Click [OK] to save these values.");
}

QString ZSaveQuestion() {
  return QStringLiteral("The current Z axis position will be used to calculate the difference between the\r\n"
                        "standard reference value and its current location.\r\n\r\n"
                        "This information will be stored on this computer and will\r\n"
                        "also be transferred into the Pellion's memory.\r\n\r\n"
                        "Click [OK] to save.");
}

// --- Configuration ---------------------------------------------------------

void RetrieveConfiguration(StepHost &host, const std::function<void()> &pageRoutine) {
  host.SetStatusText(QStringLiteral("Retrieving configuration settings from Pellion"));
  QString reply;
  SendMachineCommand(host.Cmds(), QStringLiteral("REV"), reply);
  const auto link = LinkOf(host.Cmds());
  // The page's routine depends on the link as it stands after the REV exchange, not on the reply.
  // Without a link, with Abort() true or with an empty routine only the status text changes, and
  // it is cleared in each case.
  if (link && !link->Abort() && pageRoutine)
    pageRoutine();
  host.SetStatusText(QString());
}

// --- Pages -----------------------------------------------------------------

EjectTexts EjectPageTexts(int stage) {
  const QString position = QStringLiteral("STAGE POSITION ") + QString::number(stage);
  // The four texts fill EjectTexts by position, so their order must follow its fields. For stage 6
  // each of them names "STAGE POSITION 6".
  return {QStringLiteral("The pipette head that is currently installed in the pipette module will be ejected to ") +
              position + u'.',
          QStringLiteral("Please confirm that ") + position +
              QStringLiteral(" is empty and click 'Continue' to eject the pipette head."),
          position + QStringLiteral(" is empty"),
          QStringLiteral("Ejecting the pipette head to ") + position + QStringLiteral("...")};
}

// Checking one choice clears the other, so the two are never both set. Unchecking leaves the other
// alone, so neither may be set, and then the warning page's Continue stays disabled.
void TeachToolPages::SetToolInstalled(bool checked) {
  installed_ = checked;
  if (checked)
    uninstalled_ = false;
}

void TeachToolPages::SetToolUninstalled(bool checked) {
  uninstalled_ = checked;
  if (checked)
    installed_ = false;
}

// Just two buttons wait for the user's input. Click tests the same flags again, so a click that
// arrives regardless changes no page.
bool TeachToolPages::ContinueEnabled(int index) const {
  if (index == buttons_.WarningContinue)
    return installed_ || uninstalled_;
  if (index == buttons_.EjectContinue)
    return stageEmpty_;
  return true;
}

void TeachToolPages::Show(TeachPage page, TeachSteps &steps) {
  // Set before PageShown runs, so that a call back into this object from there already meets the
  // new page.
  page_ = page;
  steps.PageShown(page);
}

// True means the click was dealt with, even if the page stayed the same. Each Continue button
// counts only on its own page; elsewhere it yields false and changes nothing.
bool TeachToolPages::Click(int index, TeachSteps &steps) {
  if (index == buttons_.InitialContinue && page_ == TeachPage::Initial) {
    // When the configuration cannot be retrieved the initial page stays, and the same button can
    // be clicked again.
    if (!steps.RetrieveConfiguration())
      return true;
    Show(steps.TeachToolFitted() ? TeachPage::Calibration : TeachPage::Warning, steps);
    return true;
  }
  if (index == buttons_.WarningContinue && page_ == TeachPage::Warning) {
    if (installed_) {
      Show(TeachPage::Calibration, steps);
      steps.SelectTeachToolHead();
      steps.ShowPositionPage();
    } else if (uninstalled_) {
      // Filled in before Show, so the texts are ready when PageShown is told of the eject page.
      texts_ = EjectPageTexts(steps.HasSlider() ? 6 : 2);
      Show(TeachPage::Eject, steps);
    }
    return true;
  }
  if (index == buttons_.EjectContinue && page_ == TeachPage::Eject) {
    if (!stageEmpty_)
      return true;
    // Changing the page before the eject starts means that a second click on Continue during it no
    // longer matches the Eject page and cannot start another one.
    Show(TeachPage::DoEject, steps);
    steps.EjectHeadToStage();
    Show(TeachPage::EjectDone, steps);
    return true;
  }
  if (index == buttons_.EjectDoneContinue && page_ == TeachPage::EjectDone) {
    // The warning page starts over without a choice, and another eject needs the stage to be
    // confirmed empty again.
    stageEmpty_ = installed_ = uninstalled_ = false;
    Show(TeachPage::Warning, steps);
    return true;
  }
  // No page is tested here, so Stop works at any time, including during the eject.
  if (index == buttons_.EjectStop) {
    steps.Stop();
    return true;
  }
  return false;
}

} // namespace calibration
