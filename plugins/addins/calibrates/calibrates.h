#pragma once
// The syringe-axis calibration without its widgets: what each button of the
// calibration pages runs and which buttons it leaves enabled, the texts the
// tool asks and tells, the S targets, and the instrument text of each of its
// procedures. The form (frmaddin.h) shows and sends what these build.

#include "calibrationsteps.h"
#include "currentrecords.h"
#include "records.h"

#include <QString>

#include <array>
#include <optional>
#include <utility>

namespace calibrates {

// --- Buttons ---------------------------------------------------------------

// The nine buttons EnableButtons sets, in its order: Start, Save, Home All,
// Collect Head, Collect Tip, Eject Tip, Eject Head, up and down.
inline constexpr std::array<int, 9> kEnableOrder = {0, 6, 5, 13, 3, 2, 12, 7, 8};
using EnableRow = std::array<bool, 9>;
inline constexpr EnableRow kAllOff{};

// The teach-tool pages' Continue and Stop buttons of this tool.
calibration::TeachButtons PageButtons();

// What a button of the calibration pages runs.
enum class Procedure {
  None,
  Start,          // the instructions, then to the calibration location
  EjectTip,       // 2
  CollectTip,     // 3
  HomeAll,        // 5
  Save,           // 6: verify, then save (or the instructions again)
  MoveS,          // 7 and 8
  EjectHead,      // 12
  CollectHead,    // 13
  EjectTeachTool, // 14
  Stop,           // 16
};

struct ButtonStep {
  Procedure Run = Procedure::None;
  // The buttons enabled afterwards (all are off while it runs); nothing:
  // the button leaves them alone.
  std::optional<EnableRow> After;
  bool SetsHomed = false;     // a completed homing counts as homed
  bool ClearsAtRack = false;  // the module no longer stands at the rack
  bool BackToWarning = false; // the warning page comes up again
};
// The step of button `index`; Procedure::None for the pages' own buttons
// and for an index the tool does not have.
ButtonStep StepOf(int index);

// Whether button `index` may move the instrument (refused while a run
// executes). `stageEmpty`: the eject page's box is ticked.
bool MovesInstrument(int index, bool stageEmpty);

// --- What the tool asks and tells ------------------------------------------

QString ToolTitle();         // "Calibrate Syringe Axis"
QString InstructionsTitle(); // "Calibrate S Axis Reference Point"
QString InstructionsText();
QString VerifyQuestion();
QString SaveTitle(); // "Save S Axis Positions"
QString SaveQuestion();
QString BeyondLimitText(); // "Movement beyond maximum allowed for this axis"
QString PrerequisitesText(const QString &headType, const QString &tipType, const QString &rackPosition);
QString EjectTeachToolTitle(); // "Eject Teach Tool"
QString EjectTeachToolQuestion(const QString &nest);

// --- The S axis --------------------------------------------------------------

// Where button `index` sends the S axis from the number in `box`: up (7) by
// the step of `stepText` ("1 mm") signed by SignZ1, down (8) signed by
// SignZ2, any other index to the box's number itself. Nothing when the box
// holds no whole number, the axis has no step size or the target lies
// beyond the S travel limits: the caller then sends nothing.
std::optional<qint32> SAxisTarget(const AxisRecord &axisS, const QString &box, const QString &stepText, int index);

// The teach-tool position of the first serial-dilute head type: its
// reference plus the teach tool's offset signed by SignZ2 of the S axis
// (whole steps, halves away from zero). Nothing without such a head.
std::optional<qint32> FirstSerialDiluteTeachPosition(CurrentRecords &records);

// The text that takes the teach tool to where the S reference is judged.
// `sliderReply` is the answer to "STATUS SLIDER" (asked only on a device
// with the slider); `sTarget` the S line's target, none without one.
QString CalibrationLocationText(const CurrentRecords &records, const QString &sliderReply,
                                std::optional<qint32> sTarget);

// The upload of a save taught at `taught` steps: the tip-eject stroke and
// the taught aspirate origin of every head that takes the reference and has
// a known tip volume, then "SET_CALIBRATION SAVE".
QString SaveText(CurrentRecords &records, double taught);

// --- The test page ----------------------------------------------------------

// The serial-dilute pair of a location for a head of `channels` channels:
// the 1-, 8- or 12-channel pair, 0 and 0 for any other count.
std::pair<qint32, qint32> ChannelPair(const PositionRecord &location, qint16 channels);

// Where a tip procedure works: the rack position and the tip rack chosen,
// and the Z reference of records.Head without a tip at the rack's stage
// height.
struct Rack {
  PositionRecord Position;
  PlateTypeRecord Plate;
  qint32 ZFree = 0;
};

// Above the rack with records.Head: the slider (only on a device with one),
// Y, the head's serial-dilute pair, S at the head's reference and Z 2 mm
// above the rack. Nothing when Z cannot be worked out.
std::optional<QString> RackApproachText(const CurrentRecords &records, const Rack &rack);
// The collection of a tip of records.Tip with the teach tool's position
// `box` (in S steps) shown: S at the head's reference, the box plus the
// tool's offset; down onto the tip (framed by the Z collision switch when
// `collision`), up with the tip 2 mm above the rack.
std::optional<QString> CollectTipText(const CurrentRecords &records, const Rack &rack, double box, bool collision);
// The eject of the tip: Z above the rack by the tip's eject height, S the
// head's eject stroke beyond its reference (the box plus the tool's offset),
// up 2 mm above the rack as a head without a tip.
std::optional<QString> EjectTipText(const CurrentRecords &records, const Rack &rack, double box);

// Putting records.Head down into its slot of records.Nest, and taking it
// out of the slot of the nest chosen; `collision` frames the hand-over with
// the Z collision switch. The collection asks about the slider first: its
// answer is `sliderReply`. Nothing when the heights cannot be worked out.
std::optional<QString> HeadEjectText(const CurrentRecords &records, bool collision);
std::optional<QString> HeadCollectText(const CurrentRecords &records, const QString &sliderReply, bool collision);
// Putting the teach tool `tool` into its slot of `nest`, from the installed
// records. Nothing when the put-down height cannot be worked out.
std::optional<QString> TeachToolEjectText(const CurrentRecords &records, const NestTypeRecord &nest,
                                          const HeadTypeRecord &tool);

} // namespace calibrates
