#pragma once
// The calibration tool's rules that need no widget: which calibrations the
// start page offers, the module each one needs, which controls of the
// position page can be used, the values and move targets shown for a
// location, the lines of a move, a jog and the teach tool's ejection.
//
// The window (frmaddin.h) holds the state and the widgets and asks these
// functions what to show and what to send.

#include "positionlist.h"
#include "records.h"
#include "retrieveconfiguration.h"
#include "zmeasurement.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>

class CurrentRecords;

namespace calibrate {

// The calibration in progress.
enum Kind : qint32 {
  kNone = 0, // the start page
  kStageXY = 1,
  kZAxis = 2,
  kSDLocations = 3,
  kSDNest = 4,
  kSyringe = 5,
  kEjectTeachTool = 6,
  kReservoir = 7,
};

// The module boxes of the start page.
struct ModuleBoxes {
  bool Microtiter = false;
  bool SerialDilute = false;
  bool ReservoirFill = false;
};

// What calibration `kind` needs of the installed module (Kind "MICROTITER",
// "SERIALDILUTE" or empty); nothing when it may go on.
std::optional<ModuleRefusal> CheckModule(qint32 kind, const ModuleBoxes &boxes, const QString &cageKind);

// The start page's calibration buttons (1, 2, 3, 4, 5, 0, 36) and whether
// each is enabled: a chain, each calibration opened by the previous save.
QList<std::pair<int, bool>> CalibrationButtonStates(const ModuleBoxes &boxes, const DeviceTypeRecord &device);

// Which controls of the position page `EnableButtons` switches, by object
// name, and the caption of button 6 (empty where the kind leaves it).
struct ControlState {
  QString Name;
  bool Enabled = false;
  bool operator==(const ControlState &) const = default;
};
struct PageControls {
  QList<ControlState> Controls;
  QString MoveCaption;
};
PageControls EnableButtons(qint32 kind, bool enablePosition, bool enableMotion);

// The locations the position list offers for `kind`: STAGE2 for kinds 1, 2,
// 3 and 5, NEST8 before NEST12 for kinds 4 and 6, none for the others.
PositionFilter PositionsOf(qint32 kind);

// Where "Move to Position" drives each axis, in steps.
struct MoveTarget {
  qint32 TargetX = 0;
  qint32 TargetY = 0;
  qint32 TargetSDX = 0;
  qint32 TargetSDY = 0;
  qint32 TargetZ = 0;
  qint32 TargetS = 0;
  bool operator==(const MoveTarget &) const = default;
};

// The [DeviceType] flags that choose between the stored and the reference
// values.
struct CalibratedFlags {
  bool XY = false;
  bool SDXY = false;
  bool SDNest = false;
};

struct ShowInputs {
  PositionRecord Position;             // the location chosen in the list
  CalibrationPositionRecord Reference; // its factory reference
  CalibratedFlags Calibrated;
  // The first SERIALDILUTE head type, for the syringe page.
  std::optional<HeadTypeRecord> SyringeHead;
};
// What a location shows: the new move target and the boxes written (object
// name, text), for kinds 1 to 6 (kind 7 has its own reading).
struct Shown {
  MoveTarget Target;
  QList<std::pair<QString, QString>> Boxes;
};
Shown ShowValues(qint32 kind, const ShowInputs &in, const CurrentRecords &records, const MoveTarget &before);

// The lines of "Move to Position" for `kind` (kind 6: its speed line only).
QString MoveLines(qint32 kind, const CurrentRecords &records, const PositionRecord &position, const MoveTarget &target,
                  bool microtiterBox);

// An arrow button of the position page.
struct JogButton {
  QString AxisWord; // as the instrument names the axis
  QString Box;      // the step box it changes
  QString StepList; // the list of its step sizes
};
std::optional<JogButton> JogButtonOf(int index);
// Where the arrow `index` moves its axis from `current` steps by `stepMM`,
// nothing when the axis may not go there (no line, beyond its limits).
std::optional<qint32> JogAxisTarget(int index, const CurrentRecords &records, bool lowerStage, double stepMM,
                                    double current);
// The box text of a jog target: "<n> steps", or the bare number for S.
QString JogBoxText(int index, qint32 target);

// The item number of the first [HeadType] item of Kind "CALIBRATE" with the
// HeadTypeName given ("1_CH_SHORT": the single-channel teach tool; "NONE":
// the 96/384 one), searched up to the first item without a caption.
std::optional<int> FindTeachTool(CurrentRecords &records, const QString &headTypeName);

// The lines that carry the single-channel teach tool (`head`) into `nest`
// at `position` and leave it there, ended by the speed lines; nothing when
// the put-down height cannot be worked out.
std::optional<QString> EjectionText(const CurrentRecords &records, const PositionRecord &position,
                                    const NestTypeRecord &nest, const HeadTypeRecord &head, qint32 zBase);

// The saves ---------------------------------------------------------------

// A taught value: the leading number of a step box, halves to the even
// neighbour ("250 steps" 250, "12.5" 12, "13.5" 14, no number 0).
qint32 TaughtSteps(const QString &text);
// Moves every stage location that has a reference to the reference plus
// (dX, dY) where the reference applies the taught difference, to the
// reference itself elsewhere, and stores it. A reference without a
// location of its own is passed over.
void ShiftStagePositions(CurrentRecords &records, qint32 dX, qint32 dY);
// What the stage XY save sends: with UploadCalibrationData the stage
// locations (without the chute's serial-dilute pairs), the tip-rack
// offsets, the tips' volume corrections, the module and XY flags and
// "SET_CALIBRATION SAVE"; then, always, the speed lines.
QString StageXYSaveText(CurrentRecords &records);

// The Z save's measurement and tolerance check.
using calibration::DeltaZRefusal;
using calibration::MeasureDeltaZ;
using calibration::ZDifference;
// What the Z save sends: with UploadCalibrationData the heights and
// Delta_Z, the 96-channel head's change values, the serial-dilute heads'
// and tips' heights, the nests' heights, the Z flag and
// "SET_CALIBRATION SAVE"; then, always, the speed lines.
QString ZSaveText(CurrentRecords &records);

// Sets the three serial-dilute pairs of every location with a reference to
// the reference pairs plus (dX, dY) and stores it; with `nestsOnly` only
// the locations whose name begins with "NEST" in any case. A reference
// without a location of its own is passed over.
void ShiftSerialDilutePairs(CurrentRecords &records, qint32 dX, qint32 dY, bool nestsOnly);
// What the serial-dilute XY save sends: with UploadCalibrationData well A1
// and the chute, the heads' volume corrections, every stage location with
// the chute's serial-dilute pairs, the tips' volume corrections, the
// flags and "SET_CALIBRATION SAVE"; then, always, the speed lines.
QString SDXYSaveText(CurrentRecords &records);

// Puts the slots of every nest named in [NestCalibration] back to their
// factory values; a name without a nest of its own is passed over.
void ResetNestSlots(CurrentRecords &records);
// What the nest save sends: with UploadCalibrationData the nests' base
// points, the first NEST8's and NEST12's slots, the nest flag and
// "SET_CALIBRATION SAVE"; then, always, the speed lines.
QString NestSaveText(CurrentRecords &records);

// The syringe save: every serial-dilute head and the single-channel teach
// tool take the taught S value (plus the head's teach-tool offset in the
// direction of S) as their aspirate origin and are stored; returns what is
// sent: the teach tool's eject and lock, each head's tip eject and origin,
// the S flag, "SET_CALIBRATION SAVE" with UploadCalibrationData, then the
// speed lines. A head whose origin does not fit or cannot be written ends
// the save: its caption goes to `failedHead` and the result is empty.
QString StoreSyringeOrigins(CurrentRecords &records, qint32 taught, QString &failedHead);

// The question before the factory positions replace the taught ones.
QString FactoryDefaultsQuestion(qint32 kind);

} // namespace calibrate
