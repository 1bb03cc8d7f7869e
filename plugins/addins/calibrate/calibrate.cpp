// The calibration tool's rules that need no widget.

#include "calibrate.h"

#include "calibrationsteps.h"
#include "conversions.h"
#include "currentrecords.h"
#include "formlanguage.h"
#include "instrumenttext.h"
#include "jogrule.h"
#include "nestputdown.h"
#include "recordreaders.h"
#include "speedlines.h"

#include <cmath>

namespace calibrate {

namespace {

const QString kMicrotiter = QStringLiteral("MICROTITER");
const QString kSerialDilute = QStringLiteral("SERIALDILUTE");
// What each refusal asks for; the shared refusal adds what is installed and
// the tool that changes it.
const QString kInstall96 = QStringLiteral("Please install the 96/384 Pipetting Module");
const QString kInstallSD = QStringLiteral("Please install the 1/8/12 Channel Pipetting Module");
constexpr int kLastItem = 32767; // the last Item<n> a search reads

QString Button(int index) { return ControlArrayName(QStringLiteral("cmdButton"), index); }

// Half of a limit, halves away from zero (1235 gives 618).
qint32 Half(qint32 limit) { return static_cast<qint32>(std::round(static_cast<double>(limit) / 2.0)); }

} // namespace

// An empty result means the cage holds a module that suits the kind. A refusal can carry the text
// to show or, for an unknown kind or a stage calibration with neither box set, no text at all.
// Cage kinds are compared exactly, upper case included.
std::optional<ModuleRefusal> CheckModule(qint32 kind, const ModuleBoxes &boxes, const QString &cageKind) {
  switch (kind) {
  case kStageXY:
    // Microtiter is looked at first, so with both boxes set only a MICROTITER cage passes.
    if (boxes.Microtiter)
      return cageKind == kMicrotiter ? std::nullopt : std::optional(ModuleRefusal{kInstall96});
    if (boxes.SerialDilute)
      return cageKind == kSerialDilute
                 ? std::nullopt
                 : std::optional(ModuleRefusal{QStringLiteral("Please install the 1/8/12 channel Pipetting Module")});
    return ModuleRefusal{};
  case kZAxis:
    // An empty cage kind is refused whichever way the box stands; the box only decides which
    // module the text asks for. With SerialDilute set, MICROTITER is refused and SERIALDILUTE
    // passes; with it clear, the reverse. A kind that is neither of these nor empty passes both
    // tests.
    if (boxes.SerialDilute && (cageKind == kMicrotiter || cageKind.isEmpty()))
      return ModuleRefusal{kInstallSD};
    if (!boxes.SerialDilute && (cageKind == kSerialDilute || cageKind.isEmpty()))
      return ModuleRefusal{kInstall96};
    return std::nullopt;
  case kSDLocations:
  case kSDNest:
  case kSyringe:
  // These four need the serial-dilute module in the cage itself; the boxes have no say here.
  case kEjectTeachTool: return cageKind == kSerialDilute ? std::nullopt : std::optional(ModuleRefusal{kInstallSD});
  case kReservoir: return std::nullopt;
  default: return ModuleRefusal{};
  }
}

// Each pair is a button's index and whether it is enabled. With SerialDilute set and only XY and Z
// calibrated, buttons 1, 2 and 3 are on while 4, 5 and 0 stay off. Button 2 depends on the XY
// calibration alone, whatever the boxes say.
QList<std::pair<int, bool>> CalibrationButtonStates(const ModuleBoxes &boxes, const DeviceTypeRecord &device) {
  // Shared by buttons 5 and 0, so button 0 can never be on while 5 is off.
  const bool syringe = boxes.SerialDilute && device.AxisCalibratedSDNest;
  return {
      {1, boxes.Microtiter || boxes.SerialDilute},
      {2, device.AxisCalibratedXY},
      {3, boxes.SerialDilute && device.AxisCalibratedZ},
      {4, boxes.SerialDilute && device.AxisCalibratedSDXY},
      {5, syringe},
      {0, syringe && device.AxisCalibratedS},
      {36, boxes.ReservoirFill},
  };
}

// Builds a list of control states for the caller to apply and touches no widget. A control that a
// kind does not use is absent from the list rather than disabled, so hiding or resetting it is not
// covered here.
PageControls EnableButtons(qint32 kind, bool enablePosition, bool enableMotion) {
  PageControls page;
  QList<ControlState> &c = page.Controls;
  for (const QString &name : {QStringLiteral("cboPosition"), Button(6), Button(7), Button(8)})
    c.append({name, enablePosition});
  const auto motion = [&](const QStringList &names) {
    for (const QString &name : names)
      c.append({name, enableMotion});
  };
  // The Z controls go with the stage, Z axis and both serial-dilute kinds, because each of those
  // pages can also jog Z.
  const QStringList zControls{QStringLiteral("cboZStep"), Button(10), Button(11), QStringLiteral("txtZCurrentStep")};
  page.MoveCaption = QStringLiteral("Move to Position");
  switch (kind) {
  case kStageXY:
    c.append({Button(22), enablePosition});
    motion(QStringList{QStringLiteral("cboXYStep"), Button(12), Button(13), Button(15), Button(14), Button(16),
                       QStringLiteral("txtXCurrentStep"), QStringLiteral("txtYCurrentStep")} +
           zControls);
    c.append({Button(9), false});
    break;
  case kZAxis:
    c.append({Button(22), false});
    // Button 9 follows enableMotion for this kind only; the other kinds that list it switch it
    // off.
    motion(zControls + QStringList{Button(9)});
    break;
  case kSDLocations:
  case kSDNest:
    c.append({Button(22), enablePosition});
    motion(QStringList{QStringLiteral("cboSDXYStep"), Button(18), Button(19), Button(21), Button(20), Button(17),
                       QStringLiteral("txtSDXCurrentStep"), QStringLiteral("txtSDYCurrentStep")} +
           zControls);
    c.append({Button(9), false});
    break;
  case kSyringe:
    c.append({Button(22), false});
    motion({QStringLiteral("cboSyringeStep"), Button(25), Button(26), QStringLiteral("txtSyringeCurrentStep"),
            Button(23)});
    c.append({Button(9), false});
    break;
  case kEjectTeachTool:
    c.append({Button(22), false});
    page.MoveCaption = QStringLiteral("Eject Teach Tool");
    break;
  case kReservoir: c.append({Button(22), false}); break;
  // An unknown kind still gets the four position controls from above, but an empty caption.
  default: page.MoveCaption.clear(); break;
  }
  return page;
}

// The returned filter gives a number for a position the kind works with and nothing for one to
// leave out. For the nest kinds NEST8 gives 0 and NEST12 gives 1; names must match exactly. The
// reservoir kind falls to the default and accepts no position.
PositionFilter PositionsOf(qint32 kind) {
  switch (kind) {
  case kStageXY:
  case kZAxis:
  case kSDLocations:
  case kSyringe:
    return [](const PositionRecord &position) -> std::optional<int> {
      return position.Name == QStringLiteral("STAGE2") ? std::optional(0) : std::nullopt;
    };
  case kSDNest:
  case kEjectTeachTool:
    return [](const PositionRecord &position) -> std::optional<int> {
      if (position.Name == QStringLiteral("NEST8"))
        return 0;
      if (position.Name == QStringLiteral("NEST12"))
        return 1;
      return std::nullopt;
    };
  default: return [](const PositionRecord &) -> std::optional<int> { return std::nullopt; };
  }
}

// Starts from the previous target, so a field that the kind does not set keeps its old value: the
// stage kind, for example, leaves TargetSDX, TargetSDY and TargetS as they were. Boxes holds only
// the texts to change.
Shown ShowValues(qint32 kind, const ShowInputs &in, const CurrentRecords &records, const MoveTarget &before) {
  Shown shown{before, {}};
  MoveTarget &t = shown.Target;
  const PositionRecord &p = in.Position;
  const CalibrationPositionRecord &ref = in.Reference;
  const auto box = [&](const char *name, const QString &text) {
    shown.Boxes.append({QString::fromLatin1(name), text});
  };
  // Once XY is calibrated the position's own values count; until then the reference record
  // supplies the starting point.
  const auto stageXY = [&] {
    t.TargetX = in.Calibrated.XY ? p.X : ref.X;
    t.TargetY = in.Calibrated.XY ? p.Y : ref.Y;
  };
  // The flag concerns only the serial-dilute pair. The stage pair still goes by the XY
  // calibration, so one target can mix a calibrated X and Y with reference values for SD_X and
  // SD_Y.
  const auto serialDilute = [&](bool calibrated) {
    stageXY();
    t.TargetSDX = calibrated ? p.Field5 : ref.SD1X;
    t.TargetSDY = calibrated ? p.Field6 : ref.SD1Y;
    t.TargetZ = 0;
    box("txtSDXCurrentStep", calibration::StepsText(t.TargetSDX));
    box("txtSDYCurrentStep", calibration::StepsText(t.TargetSDY));
    box("txtZCurrentStep", calibration::StepsText(0));
  };
  switch (kind) {
  case kStageXY:
    stageXY();
    t.TargetZ = 0;
    box("txtXCurrentStep", calibration::StepsText(t.TargetX));
    box("txtYCurrentStep", calibration::StepsText(t.TargetY));
    box("txtZCurrentStep", calibration::StepsText(0));
    break;
  case kZAxis: {
    t.TargetX = p.X;
    // 5 mm off the location, in the direction of the Y arrow's sign.
    const double away = 5.0 / static_cast<double>(records.AxisY.StepSize) * records.AxisY.SignY2;
    // With a step size of 0.25, 5 mm is 20 steps; at Y 2000 and a sign of -1 the target is 1980.
    // If the sum cannot be given as a step count, the location's own Y is used without the offset.
    t.TargetY = conv::StepRound(static_cast<double>(p.Y) + std::round(away)).value_or(p.Y);
    t.TargetSDX = Half(records.AxisSDX.TravelLimitB);
    t.TargetSDY = Half(records.AxisSDY.TravelLimitA);
    t.TargetZ = 0;
    box("txtZCurrentStep", calibration::StepsText(0));
    break;
  }
  case kSDLocations: serialDilute(in.Calibrated.SDXY); break;
  case kSDNest: serialDilute(in.Calibrated.SDNest); break;
  case kSyringe:
    // MoveLines writes no X or Y line for the syringe, so these zeros only replace what an earlier
    // kind left in the target.
    t.TargetX = 0;
    t.TargetY = 0;
    t.TargetSDX = Half(records.AxisSDX.TravelLimitB);
    t.TargetSDY = records.AxisSDY.TravelLimitA + 100;
    t.TargetZ = -16000;
    if (in.SyringeHead) {
      const double origin =
          in.SyringeHead->SDTeachToolOffset * records.AxisS.SignZ2 + static_cast<double>(in.SyringeHead->SStartBase);
      // Without a head, or when the origin has no valid step count, TargetS keeps its earlier
      // value and the syringe box gets no new text. An offset of 100 with a sign of -1 and a start
      // base of 250 gives 150.
      if (const std::optional<qint32> s = conv::StepRound(origin)) {
        t.TargetS = *s;
        box("txtSyringeCurrentStep", QString::number(*s));
      }
    }
    box("txtZCurrentStep", calibration::StepsText(-16000));
    break;
  case kEjectTeachTool:
    t.TargetX = p.X;
    t.TargetY = p.Y;
    t.TargetZ = 0;
    box("txtZCurrentStep", calibration::StepsText(0));
    break;
  default: break;
  }
  return shown;
}

// Only builds the command text, in the order the instrument is to carry it out. The target is
// expected to come from ShowValues for the same kind, since fields that kind did not set may be
// left over from another.
QString MoveLines(qint32 kind, const CurrentRecords &records, const PositionRecord &position, const MoveTarget &target,
                  bool microtiterBox) {
  instrument::Lines lines;
  const auto stage = [&] {
    // The slider line comes ahead of the stage moves, and only for a lower-stage position on a
    // device with an X axis. An axis that is not loaded gets no line.
    if (position.LowerStage && records.Device.HasXAxis)
      lines.MoveTo(QStringLiteral("SLIDER_OPEN"));
    if (records.AxisX.Loaded)
      lines.Move(QStringLiteral("X"), qint64(target.TargetX));
    if (records.AxisY.Loaded)
      lines.Move(QStringLiteral("Y"), qint64(target.TargetY));
  };
  const auto serialDilute = [&](qint32 x, qint32 y) {
    lines.Move(QStringLiteral("SD_X"), qint64(x));
    lines.Move(QStringLiteral("SD_Y"), qint64(y));
  };
  switch (kind) {
  case kStageXY:
    // ShowValues does not set the serial-dilute targets for this kind, so the point below has to
    // come from the position record.
    stage();
    // The 1/8/12 module goes to the location's own serial-dilute point.
    if (!microtiterBox)
      serialDilute(position.Field5, position.Field6);
    break;
  case kZAxis:
    stage();
    // Here the module in the cage decides, not the box that the stage kind goes by.
    if (records.Cage.Kind == kSerialDilute)
      serialDilute(target.TargetSDX, target.TargetSDY);
    break;
  case kSDLocations:
  case kSDNest:
    stage();
    serialDilute(target.TargetSDX, target.TargetSDY);
    break;
  case kSyringe:
    // The default speed is set ahead of the S move at the end so that the move runs at it. SD_X
    // and SD_Y come before Z, and S moves last.
    lines.SetSpeed(QStringLiteral("S"), records.AxisS.DefaultSpeed);
    if (records.Device.HasXAxis)
      lines.MoveTo(QStringLiteral("SLIDER_OPEN"));
    serialDilute(target.TargetSDX, target.TargetSDY);
    lines.Move(QStringLiteral("Z"), qint64(target.TargetZ));
    lines.Move(QStringLiteral("S"), qint64(target.TargetS));
    break;
  // The moves that eject the tool come from EjectionText; this kind only puts the S speed back to
  // its default here.
  case kEjectTeachTool: lines.SetSpeed(QStringLiteral("S"), records.AxisS.DefaultSpeed); break;
  case kReservoir: stage(); break;
  default: break;
  }
  return lines.Text();
}

namespace {

enum class JogAxisId { X, Y, Z, SDX, SDY, S };
struct JogRow {
  int index;
  JogAxisId axis;
  const char *word;
  const char *box;
  const char *list;
  // A pointer to the sign field lets the two buttons of an axis share everything but direction. It
  // is read from the row's own axis record, so SD_X uses its own SignX1 and SignX2, and S uses the
  // fields named for Z.
  qint16 AxisRecord::*sign;
};
// The indexes are those of the cmdButton controls that EnableButtons lists, so a renumbered button
// must change in both places. Each index may appear once, as the search stops at the first match.
const JogRow kJogRows[] = {
    {13, JogAxisId::X, "X", "txtXCurrentStep", "cboXYStep", &AxisRecord::SignX1},
    {14, JogAxisId::X, "X", "txtXCurrentStep", "cboXYStep", &AxisRecord::SignX2},
    {12, JogAxisId::Y, "Y", "txtYCurrentStep", "cboXYStep", &AxisRecord::SignY1},
    {15, JogAxisId::Y, "Y", "txtYCurrentStep", "cboXYStep", &AxisRecord::SignY2},
    {10, JogAxisId::Z, "Z", "txtZCurrentStep", "cboZStep", &AxisRecord::SignZ1},
    {11, JogAxisId::Z, "Z", "txtZCurrentStep", "cboZStep", &AxisRecord::SignZ2},
    {19, JogAxisId::SDX, "SD_X", "txtSDXCurrentStep", "cboSDXYStep", &AxisRecord::SignX1},
    {20, JogAxisId::SDX, "SD_X", "txtSDXCurrentStep", "cboSDXYStep", &AxisRecord::SignX2},
    {18, JogAxisId::SDY, "SD_Y", "txtSDYCurrentStep", "cboSDXYStep", &AxisRecord::SignY1},
    {21, JogAxisId::SDY, "SD_Y", "txtSDYCurrentStep", "cboSDXYStep", &AxisRecord::SignY2},
    {25, JogAxisId::S, "S", "txtSyringeCurrentStep", "cboSyringeStep", &AxisRecord::SignZ1},
    {26, JogAxisId::S, "S", "txtSyringeCurrentStep", "cboSyringeStep", &AxisRecord::SignZ2},
};

// Gives null for a button that does not jog, such as 9 or 22; callers must test for it before
// using the row.
const JogRow *JogRowOf(int index) {
  for (const JogRow &row : kJogRows)
    if (row.index == index)
      return &row;
  return nullptr;
}

// Returns a reference into the given records, so it must not outlive them. The syringe is returned
// after the switch, which gives the function a result on every path.
const AxisRecord &AxisOf(const CurrentRecords &records, JogAxisId axis) {
  switch (axis) {
  case JogAxisId::X: return records.AxisX;
  case JogAxisId::Y: return records.AxisY;
  case JogAxisId::Z: return records.AxisZ;
  case JogAxisId::SDX: return records.AxisSDX;
  case JogAxisId::SDY: return records.AxisSDY;
  case JogAxisId::S: break;
  }
  return records.AxisS;
}

} // namespace

std::optional<JogButton> JogButtonOf(int index) {
  const JogRow *row = JogRowOf(index);
  if (!row)
    return std::nullopt;
  return JogButton{QString::fromLatin1(row->word), QString::fromLatin1(row->box), QString::fromLatin1(row->list)};
}

// The row picks the axis and the sign, and JogTarget works out the new step position. The lower
// stage matters to X only: button 14 passes the flag on to the limits, button 15 always passes
// false.
std::optional<qint32> JogAxisTarget(int index, const CurrentRecords &records, bool lowerStage, double stepMM,
                                    double current) {
  const JogRow *row = JogRowOf(index);
  if (!row)
    return std::nullopt;
  const AxisRecord &axis = AxisOf(records, row->axis);
  // The syringe is worked in double precision; its limits hold as for the
  // other axes, so no jog drives it past its travel.
  const JogPrecision precision = row->axis == JogAxisId::S ? JogPrecision::Double : JogPrecision::Single;
  return JogTarget(axis, current, stepMM, axis.*(row->sign),
                   AxisJogLimits(axis, row->axis == JogAxisId::X && lowerStage), precision);
}

// The syringe is shown as a plain number, as ShowValues shows it; other axes, and an index without
// a row, use the steps format.
QString JogBoxText(int index, qint32 target) {
  const JogRow *row = JogRowOf(index);
  return row && row->axis == JogAxisId::S ? QString::number(target) : calibration::StepsText(target);
}

// Items are read from 1 upwards and the first one without a caption ends the search, so a gap
// hides what follows: with items 1, 2 and 4 filled, 4 is never read. Both the kind and the head
// type name must match exactly.
std::optional<int> FindTeachTool(CurrentRecords &records, const QString &headTypeName) {
  for (int n = 1; n <= kLastItem; ++n) {
    const HeadTypeRecord head = ReadHeadRecord(records, QString::number(n), QString());
    if (head.Caption.isEmpty())
      break;
    if (head.Kind == QStringLiteral("CALIBRATE") && head.HeadTypeName == headTypeName)
      return n;
  }
  return std::nullopt;
}

// Gives nothing when no put-down can be worked out for this nest and head, so the caller has no
// partial sequence to send.
std::optional<QString> EjectionText(const CurrentRecords &records, const PositionRecord &position,
                                    const NestTypeRecord &nest, const HeadTypeRecord &head, qint32 zBase) {
  const std::optional<NestPutDown> putDown =
      TeachToolPutDown(nest, head, zBase, records.ZCalibration, records.AxisZ, records.Device.HasXAxis);
  if (!putDown)
    return std::nullopt;
  instrument::Lines lines;
  // The order matters: Z goes to 0 before the serial-dilute axes move to the slot, then down at
  // speed 1000; S moves to eject, Z rises, and S returns to 0. The default speeds come last, or Z
  // would stay at 1000. Positions are widened to 64 bits before the slot offset is added, so the
  // sum cannot overflow 32 bits.
  lines.Move(QStringLiteral("X"), qint64(position.X))
      .Move(QStringLiteral("Y"), qint64(position.Y))
      .Move(QStringLiteral("Z"), qint64(0))
      .Move(QStringLiteral("SD_X"), qint64(position.Field5) + putDown->Slot.X)
      .Move(QStringLiteral("SD_Y"), qint64(position.Field6) + putDown->Slot.Y)
      .SetSpeed(QStringLiteral("Z"), 1000)
      .Move(QStringLiteral("Z"), qint64(putDown->Z))
      .Move(QStringLiteral("S"), qint64(head.HeadNumber10))
      .Move(QStringLiteral("Z"), qint64(0))
      .Move(QStringLiteral("S"), qint64(0))
      .Append(GetDefaultSpeedCommands(records));
  return lines.Text();
}

// Kinds other than these two, the nest kind included, get the general wording.
QString FactoryDefaultsQuestion(qint32 kind) {
  if (kind == kStageXY)
    return calibration::FactoryDefaultsQuestion(QStringLiteral("stage X or Y axis"));
  if (kind == kSDLocations)
    return calibration::FactoryDefaultsQuestion(QStringLiteral("serial dilute X or Y axis"));
  return calibration::FactoryDefaultsQuestion(QStringLiteral("X or Y axis"));
}

} // namespace calibrate
