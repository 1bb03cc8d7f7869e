#pragma once
// The steps the calibration tools share: homing and moving to a stage
// location with the read-back of the positions, jogging one axis by a step
// chosen in millimetres, ejecting the installed head onto an empty stage
// position, making the teach tool the installed head, the enabled state of
// the move buttons, and the pages that lead the operator to a fitted teach
// tool. None of this touches a widget: a tool hands in the texts of its
// boxes and shows what comes back, so each tool's buttons are a table.

#include "currentrecords.h"
#include "machinesend.h"
#include "records.h"

#include <QString>

#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <vector>

class ICmds;

namespace calibration {

// What the steps need of the tool that runs them.
class StepHost {
public:
  virtual ~StepHost() = default;
  virtual ICmds *Cmds() const = 0;
  virtual void SetStatusText(const QString &text) = 0;
  // Marks the host window changed (nothing while the tool fills a page).
  virtual void SetChanged() = 0;
  // While a text is sent the host refuses to close.
  virtual void SetDisableClose(bool disable) = 0;
};

// Sends a text with the host's close guard held; stops at the first line
// the instrument refuses, a "COMMAND_IGNORED" answer included. `stoppedAt`,
// when given, is told where a text that did not complete stopped.
TextOutcome SendGuarded(StepHost &host, const QString &text, TextStop *stoppedAt = nullptr);

// "1234 steps".
QString StepsText(qint64 steps);

// The axes a button can stand for.
enum class AxisName { X, Y, Z, SDX, SDY };
const AxisRecord &AxisOf(const CurrentRecords &records, AxisName axis);
// The instrument's word for an axis ("SD_X" ...).
QString AxisWord(AxisName axis);

// --- Move to a location ---

// The boxes of a calibration page that moving reads and fills.
struct PositionBoxes {
  QString SDXReference; // plain numbers
  QString SDYReference;
  QString SDXCurrent; // "<n> steps"
  QString SDYCurrent;
  QString ZCurrent;
  QString XCurrent; // the stage tool's, "<n> steps"
  QString YCurrent;
};

// The current-position box of an axis.
QString &CurrentBox(PositionBoxes &boxes, AxisName axis);

enum class MoveMode { HomeAll = 1, ToLocation = 2 };

// Which tool moves: where its lines go and what it reads back.
enum class MoveVariant {
  // X and Y of the location and the serial-dilute pair of the reference
  // boxes; reads back SD X (on an instrument with an X axis), SD Y (with a
  // Y axis) and Z.
  SerialDilute,
  // X and Y of the current-position boxes, no serial-dilute line; reads
  // back X, Y and Z.
  Stage,
  // Homing also takes Z to 0 (the Z box shows "0 steps" once it is sent).
  // X of the location, its Y 5 mm along the Y axis's Direction3 (beside the
  // calibration plate's reference point) and, on a serial-dilute module, the
  // location's 12-channel factory pair; nothing is read back.
  ZPlate,
};

// The command text of a move: "HOME ALL", or the slider (when the device has
// one and the location needs it open), X and Y (when those axes exist) and
// the serial-dilute reference pair of the boxes.
QString MoveText(const CurrentRecords &records, MoveMode mode, const PositionRecord &location, bool locationFlag,
                 const PositionBoxes &boxes, MoveVariant variant = MoveVariant::SerialDilute);

// Reloads the records, reads the location Item<itemIndex>, sends the move
// and, for a move to the location, reads the positions back into the boxes.
// Only a move whose every line was taken reads back and sets `homed`: after
// a refused line or a Stop nothing more is sent and the status text stays.
TextOutcome MoveToPosition(StepHost &host, CurrentRecords &records, MoveMode mode, const QString &itemIndex,
                           bool locationFlag, PositionBoxes &boxes, bool &homed,
                           MoveVariant variant = MoveVariant::SerialDilute);
// The same to a location the tool already holds (the records are reloaded
// all the same).
TextOutcome MoveToPosition(StepHost &host, CurrentRecords &records, MoveMode mode, const PositionRecord &location,
                           bool locationFlag, PositionBoxes &boxes, bool &homed, MoveVariant variant);

// --- Jog ---

// One jog button: the axis, the sign field it takes (1 to 6: SignX1, SignX2,
// SignY1, SignY2, SignZ1, SignZ2) and which step list it reads (0 the
// serial-dilute or stage one, 1 the Z one).
struct JogButton {
  int Index;
  AxisName Axis;
  int SignField;
  int StepList;
};
// The six arrows of the serial-dilute tool.
std::span<const JogButton> SerialDiluteJogButtons();
// The six arrows of the stage XY tool: X and Y in place of SD X and SD Y.
std::span<const JogButton> StageJogButtons();
// The two Z arrows of the Z tool.
std::span<const JogButton> ZJogButtons();
std::optional<JogButton> FindJogButton(std::span<const JogButton> table, int index);
qint16 AxisSign(const AxisRecord &axis, int signField);

enum class JogResult { Refused, Sent, Failed };

// Marks the host changed, then moves the button's axis by `stepText`
// ("10 mm") from the number in `box`. A target beyond the limits is refused
// with a status text and nothing sent; the box shows the target only once
// the instrument took the line. `alternateFarLimit`: the axis's far limit
// is its TravelLimitBAlt (X at a location that needs the slider open).
JogResult JogAxis(StepHost &host, const CurrentRecords &records, const JogButton &button, const QString &stepText,
                  QString &box, bool alternateFarLimit = false);

// --- Head eject and teach tool ---

// The factory serial-dilute position of a location by name (the six pairs
// as in a stage position record), nothing when there is none.
using FactoryLookup = std::function<std::optional<PositionRecord>(const QString &name)>;
// A factory reference as a location: its pairs where a stage position holds
// them; nothing for the reference without a name that ends the list.
std::optional<PositionRecord> FactoryLocation(const CalibrationPositionRecord &reference);
// The factory references of the instrument's file, read through `records`
// (which must outlive the lookup).
FactoryLookup FactoryByName(const CurrentRecords &records);

// "STAGE6" on a device with a slider, else "STAGE2"; and its number.
QString EjectLocation(const CurrentRecords &records);
int EjectStageNumber(const CurrentRecords &records);

// The eject text of `head` at the eject location; nothing when the eject
// height cannot be worked out (no Z step size) or there is no factory pair.
std::optional<QString> EjectText(const CurrentRecords &records, const HeadTypeRecord &head, bool homeFirst,
                                 const FactoryLookup &factory);

// What making the teach tool the installed head does to the installed tip:
// sets none, or leaves it as it is.
enum class TeachToolTip { SetNone, Keep };

// Reloads the records and ejects the installed head (the teach tool is made
// the installed head first when none is) onto the eject location, showing
// `status` while the lines are sent.
TextOutcome EjectHeadToStage(StepHost &host, CurrentRecords &records, const FactoryLookup &factory,
                             TeachToolTip tip = TeachToolTip::SetNone,
                             const QString &status = QStringLiteral("Moving to this position"));

// Makes the first "CALIBRATE" head of type `headTypeName` the installed
// head and (unless told to keep it) sets no tip. False when there is none or
// the file could not be written.
bool SelectTeachToolHead(const CurrentRecords &records, const QString &headTypeName = QStringLiteral("1_CH_SHORT"),
                         TeachToolTip tip = TeachToolTip::SetNone);
// The type of teach tool that fits a pipetting module: "NONE" on a
// microtiter module, "1_CH_SHORT" on a serial-dilute one, nothing on another.
std::optional<QString> TeachToolTypeFor(const CageTypeRecord &cage);

// --- Buttons ---

// A button that EnableButtons sets, with the axis that must exist for it
// (none: always) and whether it needs the serial-dilute module fitted.
struct EnableRow {
  int Index;
  std::optional<AxisName> Axis;
  bool SerialDiluteModule = false;
};
std::span<const EnableRow> SerialDiluteEnableRows();
std::span<const EnableRow> StageEnableRows();
// The Z tool's: the Z arrows, Move to Position and Home All.
std::span<const EnableRow> ZAxisEnableRows();
// The enabled state of each row's button, in the rows' order.
std::vector<std::pair<int, bool>> EnableButtons(const CurrentRecords &records, std::span<const EnableRow> rows,
                                                bool busy);

// --- The saves' questions ---

// Before the factory defaults replace the positions of `axes` ("stage X or
// Y axis").
QString FactoryDefaultsQuestion(const QString &axes);
// Before the serial-dilute pairs of each `what` ("serial dilute location")
// are recalculated.
QString SerialDiluteSaveQuestion(const QString &what);
// Before the stage locations are recalculated.
QString StageSaveQuestion();
// Before the Z correction is measured and stored.
QString ZSaveQuestion();

// --- Configuration ---

// Asks the instrument for its version ("REV", the answer unread) and, when
// the link was not aborted (the instrument acknowledged), runs the tool's
// page routine; the status text says so meanwhile.
void RetrieveConfiguration(StepHost &host, const std::function<void()> &pageRoutine);

// --- The teach-tool pages ---

enum class TeachPage { Initial, Warning, Eject, DoEject, EjectDone, Calibration };

// The Continue and Stop buttons of the pages.
struct TeachButtons {
  int InitialContinue = 8;
  int WarningContinue = 0;
  int EjectContinue = 3;
  int EjectDoneContinue = 5;
  int EjectStop = 7;
};

// What the pages ask of the tool.
class TeachSteps {
public:
  virtual ~TeachSteps() = default;
  // Asks the instrument for its version and, when it answered, shows the
  // tool's calibration page routine. False when the tool cannot go on (it
  // has told the operator why): the initial page stays.
  virtual bool RetrieveConfiguration() = 0;
  // The records say a teach tool is fitted on the serial-dilute module.
  virtual bool TeachToolFitted() = 0;
  virtual void SelectTeachToolHead() = 0;
  virtual void ShowPositionPage() = 0;
  virtual bool HasSlider() = 0;
  virtual void EjectHeadToStage() = 0;
  virtual void Stop() = 0;
  // Called as each page comes up (before the step that runs on it).
  virtual void PageShown(TeachPage page) = 0;
};

struct EjectTexts {
  QString Continue0, Continue1, StageEmpty, Ejecting;
};
EjectTexts EjectPageTexts(int stage);

class TeachToolPages {
public:
  explicit TeachToolPages(TeachButtons buttons = {}) : buttons_(buttons) {}

  TeachPage Page() const { return page_; }
  bool ToolInstalled() const { return installed_; }
  bool ToolUninstalled() const { return uninstalled_; }
  bool StageEmpty() const { return stageEmpty_; }
  // The eject page's texts, set when the page is entered.
  const EjectTexts &Texts() const { return texts_; }

  // The check boxes: installed and not installed exclude each other.
  void SetToolInstalled(bool checked);
  void SetToolUninstalled(bool checked);
  void SetStageEmpty(bool checked) { stageEmpty_ = checked; }
  bool ContinueEnabled(int index) const;

  // A click on one of the pages' buttons; false for another button.
  bool Click(int index, TeachSteps &steps);
  // Back to the warning page, the check boxes as they are: the operator
  // says again whether a teach tool is fitted.
  void ShowWarning(TeachSteps &steps) { Show(TeachPage::Warning, steps); }

private:
  void Show(TeachPage page, TeachSteps &steps);

  TeachButtons buttons_;
  TeachPage page_ = TeachPage::Initial;
  bool installed_ = false;
  bool uninstalled_ = false;
  bool stageEmpty_ = false;
  EjectTexts texts_;
};

} // namespace calibration
