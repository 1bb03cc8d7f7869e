#pragma once
// What the Tip Collect and Tip Eject commands share while they build their
// instrument text: the records they read at every call, the pass the run
// asks for, and the lines of the microtiter tip change (the syringe stroke,
// the operator step with its sensor poll, the re-arming afterwards).

#include "currentrecords.h"
#include "records.h"
#include "runstate.h"

#include <QString>
#include <QVariant>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <optional>

class CmdFields;
class Fields;
class OperatorPrompt;

namespace tipchange {

// True when the stored reply holds `word`, letter case counting; an empty
// or missing reply holds nothing.
bool Contains(const QVariant &reply, const QString &word);
// The reply of query `query` stored in `entry`.
QVariant Reply(const Fields *entry, const QString &query);
// The same as a whole number; nothing when it is missing or no number.
std::optional<qint32> ReplyNumber(const Fields *entry, const QString &query);

// [DeviceType] `key` of Pellion.ini as a Boolean; missing or unreadable is False.
bool DeviceFlag(const QString &key);

enum class ModuleKind { Microtiter, SerialDilute, Other };
ModuleKind KindOf(const CageTypeRecord &cage);

// The records read at the start of every call: the installed ones, and the
// run state of "QUERY" (module, stage position, labware, stage riser).
struct RunRecords {
  CurrentRecords Installed;
  CageTypeRecord RunCage;
  PositionRecord Position;
  PlateTypeRecord Plate;
  StageRiserRecord Riser;
  bool TipSensorEnabled = false;
  qint32 RiserSteps = 0; // the stage riser in Z steps
  qint32 ZReference = 0; // the tipless head at the stage surface, riser included

  ModuleKind Kind() const { return KindOf(RunCage); }
};
void ReadRunRecords(const CmdFields &runList, RunRecords &records);
// The same records, held where they are kept.
std::shared_ptr<const RunRecords> RunRecordsOf(const CmdFields &runList);

using runstate::Pass;

// The query pass of both commands: the S speed and, on a microtiter module,
// the magazine and (with the XY stage) the slider.
QString QueryLines(const RunRecords &records);

// The microtiter tip-change stroke: the approach at the S axis's minimum
// speed, the stroke at the slowed tip-change speed, the minimum speed again.
QString TipChangeStroke(const CurrentRecords &installed);
// The S position of the head's start volume; nothing when it cannot be had.
std::optional<qint32> SStart(const CurrentRecords &installed);
// "MOVE S <start>" (the start position 0 when it cannot be had).
QString SStartLine(const CurrentRecords &installed);
// The poll of the operator step: magazine, shield and door.
QString StatusPoll();

// Writes [TipType] Installed of Pellion.ini.
void WriteInstalledTip(const CurrentRecords &installed, const QString &key);

// The microtiter operator step after the main pass, one post or check pass
// at a time. A run that ends while the prompt waits ends the step: the
// prompt is unloaded and the post pass asks for nothing more. `step` is the command's step (1 waiting for the operator,
// 2 confirmed); `magazineWord` is what the magazine reply must hold to confirm with the tip sensor on; `installedTip`
// what [TipType] Installed becomes.
struct OperatorStep {
  qint16 &Step;
  qint32 SavedSSpeed;
  std::optional<QString> Message; // the prompt's message, when the command sets one
  QString MagazineWord;
  QString InstalledTip;
};
QString MicrotiterPost(const CmdFields &runList, const Fields *entry, const RunRecords &records, OperatorStep step,
                       OperatorPrompt &prompt);
QString MicrotiterCheck(const CmdFields &runList, const Fields *entry, const RunRecords &records, OperatorStep step);

// The message of a command whose automatic mode needs the tip sensor.
QString SensorMessage();
// A validation register's record type: an empty register names no record
// (never the installed one).
QString RegisterType(const Fields &fields, int n);
// Ends a validation: a command with failures is never valid, whatever the
// auto-correct flag (nothing here is corrected); the result says whether it
// passed.
bool FinishValidation(Fields &fields, const QString &failText);
// Adds field `key` with its value and (when given) its caption.
void AddField(Fields &record, const QVariant &value, const QString &key, const QString &caption = QString());
// Adds the fields both commands carry after their own first ones, in this
// order: the two continue options (manual chosen), the command's marker
// `markerKey`, registers 1 to 3 (2 defined by the command) and
// `lastRegister`.
void AddContinueAndRegisterFields(Fields &record, const QString &markerKey, const QString &lastRegister);
// The two continue options of [Settings_<command>]: Manual (default "1") and
// Automatic (default "0"), as Booleans.
struct ContinueDefaults {
  bool Manual = true;
  bool Automatic = false;
};
ContinueDefaults ReadContinueDefaults(const QString &section);
// Writes Manual and Automatic of the command's fields, as "1" or "0".
void SaveContinueDefaults(const QString &section, const Fields &fields);
// The option fields of a command stored for a module of `kind`: both 0 on a
// serial-dilute module, else 1 for the chosen one.
void StoreContinueFields(Fields &fields, const QString &moduleKind, bool manual, bool automatic);

// The post or check pass `pass` of either command: the operator step on a
// microtiter module, the end of the post-query loop on a serial-dilute one,
// nothing for another module.
QString PostPass(Pass pass, const CmdFields &runList, const Fields *entry, const RunRecords &records, OperatorStep step,
                 OperatorPrompt &prompt);

// The text of a module's main pass. A pass whose positions cannot all be
// computed moves nothing and records nothing: Computed is false and the text
// is the run's answer for it (washmix::CannotCompute).
struct MainText {
  QString Text;
  bool Computed = true;
};
// What one tip command adds to the shared passes.
struct TipCommandPasses {
  // Query lines after the common ones on a serial-dilute module (none when empty).
  std::function<QString(const RunRecords &records)> ExtraQuery;
  // The operator step of the post and check passes.
  std::function<OperatorStep()> Step;
  // The module's procedure of the main pass (the S speed already saved).
  std::function<MainText(const Fields *entry, RunRecords &records)> Main;
};
// One call of a tip command's Execute for run-list entry `key`: the records
// are read, the pass the run asks for is chosen; the main pass saves the S
// speed into `savedSSpeed`, runs the module's procedure and empties the tips.
QString RunPass(CmdFields &runList, const QString &key, qint32 &savedSSpeed, const TipCommandPasses &command,
                OperatorPrompt &prompt);
} // namespace tipchange
