#pragma once
// The run state that a run list carries in its record "QUERY", as the command
// plug-ins read and write it while they build their instrument text. This is
// the only code above the framework that names a run-state key.
//
// The run plug-in sets the pass flags before each call of a command's
// Execute: GetQuery True for the query pass, PostQuery True for a post-query
// pass, CheckPostQuery True for the check that follows a post-query pass,
// none of them for the main pass. A command that has nothing to ask in a
// pass clears that flag and returns empty text.
//
// Stored values are read as the commands always read them: a missing record
// or field is empty, which counts as False, 0 or "".

#include "runstatekeys.h"

#include <QString>
#include <QStringView>
#include <QVariant>
#include <memory>
#include <optional>

class CmdFields;
class Fields;

namespace runstate {

// The names of every run-state field.
namespace key = runstatekey;

// The key of the run-state record of a run list.
inline QString QueryKey() { return key::QueryRecord; }
// Whether `key` is the run state's own record's (it holds QueryKey()):
// asked of every record of long lists, where a capital Q is seldom met.
inline bool IsQueryKey(QStringView key) { return key.contains(u'Q') && key.contains(key::QueryRecord); }

// A stored value as a Boolean: True, a number other than 0, or a text that
// reads as True ("True", "-1", "1"); anything else, and nothing, is False.
bool IsTrue(const QVariant &value);
// A stored value as a number: a text by its leading number, True as -1,
// nothing (or no number) as 0.
double NumberOf(const QVariant &value);
// Field `key` of `record` as a Boolean; False without the record or field.
bool FieldIsTrue(const Fields *record, const QString &key);
inline bool FieldIsTrue(const std::shared_ptr<Fields> &record, const QString &key) {
  return FieldIsTrue(record.get(), key);
}

// The record "QUERY" of the run list, or nullptr.
std::shared_ptr<Fields> Query(const CmdFields &runList);
// Adds an empty "QUERY" record to the run list when it has none, so that
// the commands after this one can keep run state in it.
void EnsureQuery(CmdFields &runList);
// Field `key` of "QUERY" (an empty value when there is none).
QVariant QueryValue(const CmdFields &runList, const QString &key);
// Sets field `key` of "QUERY"; a field the record does not hold is not added.
void SetQueryValue(const CmdFields &runList, const QString &key, const QVariant &value);
// Sets field `key` of "QUERY", adding the field when the record lacks it.
void PutQueryValue(const CmdFields &runList, const QString &key, const QVariant &value);
// Field `key` of "QUERY" as a Boolean, and set as one.
bool QueryFlag(const CmdFields &runList, const QString &key);
void SetQueryFlag(const CmdFields &runList, const QString &key, bool value);

// Passes -----------------------------------------------------------------------

enum class Pass { Query, PostQuery, Check, Main };
// The pass that the flags of "QUERY" ask for.
Pass CurrentPass(const CmdFields &runList);
// Asks the run for another pass of the same kind after this one (the query
// pass: its lines are sent; a post-query pass: its lines are sent and
// checked), or says that this pass was the last of its kind.
void KeepQuerying(const CmdFields &runList, bool more = true);
void KeepPostQuerying(const CmdFields &runList, bool more = true);
// For a command that asks the instrument nothing: in the query pass clears
// GetQuery, in a post-query pass clears PostQuery, and gives the pass that
// was ended; in the main and check passes gives the pass and changes nothing.
Pass EndPassWithoutQueries(const CmdFields &runList);

// Validation's walk ----------------------------------------------------------

// Whether the run list is being walked by validation rather than run: a
// command then gives the lines it would send but does nothing outside the
// program (prompts, programs, scripts, exported files).
bool Walking(const CmdFields &runList);
// What a command found, in a walk, that the run must not do; the walk
// reports it against the command and goes no further.
void RefuseInWalk(const CmdFields &runList, const QString &reason);
// The refusal of the last call, cleared as it is read from the run list's
// query record.
QString TakeWalkRefusal(Fields &query);

// Refusals ---------------------------------------------------------------------

// Whether the operator chose to go on after this command's refusal.
bool Ignored(const CmdFields &runList);
// Forgets an Ignore given to an earlier command, so it answers only the
// command that asked for it.
void ForgetIgnore(const CmdFields &runList);
// A command that cannot go on: with IgnoreQuery True gives False (the
// operator chose to go on); otherwise sets FailQuery True so the run asks
// "Query fail", and gives True.
bool Refuse(const CmdFields &runList);
// Makes the run ask the operator "Query fail" with this pass's text.
void RaiseQueryFail(const CmdFields &runList);
// A check pass that found the command failed: no more post-query passes, and
// the run asks "Query fail" whatever the operator answered before.
void FailCheck(const CmdFields &runList);
// The answer of a main pass whose motor positions cannot all be had: nothing
// goes out, since half a movement would leave the head or the plunger where
// the operator does not expect it. After an Ignore gives ""; otherwise
// refuses and gives "<command> cannot compute its positions: <missing>".
QString CannotComputePositions(const CmdFields &runList, const QString &command, const QString &missing);

// What the commands share ------------------------------------------------------

// The volume the tips hold.
double VolumeHeld(const CmdFields &runList);
void SetVolumeHeld(const CmdFields &runList, const QVariant &volume);
// The S position the plunger was last sent to.
void SetCurrentS(const CmdFields &runList, qint32 s);
// The stage position, labware type and stage riser the head is over, as
// stored (item numbers; empty when nothing was stored).
QString PositionItem(const CmdFields &runList);
QString PlateTypeItem(const CmdFields &runList);
QString StageRiserItem(const CmdFields &runList);
// Where a Move or a head command left the head.
void SetStage(const CmdFields &runList, const QVariant &position, const QVariant &plateType,
              const QVariant &stageRiser);
// Whether the lower stage was locked by this run.
bool LowerStageLocked(const CmdFields &runList);
void SetLowerStageLocked(const CmdFields &runList, bool locked);

// Answers of query lines --------------------------------------------------------

// The field of `entry` that holds the instrument's answer to `line`.
QString AnswerKey(const QString &line);
// The answer the run stored for `line`; empty when there is none.
QVariant Answer(const Fields *entry, const QString &line);
// The same, telling a missing answer from an empty one.
std::optional<QString> StoredAnswer(const Fields *entry, const QString &line);
// Removes the answer stored for `line`, so that the line is asked again.
void ForgetAnswer(Fields &entry, const QString &line);
// Stores `answer` for `line` in `entry`, adding the field when it is new.
void StoreAnswer(Fields &entry, const QString &line, const QString &answer);

} // namespace runstate
