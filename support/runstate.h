#pragma once
// The run state that a run list carries in its record "QUERY", as the command
// plug-ins read and write it while they build their instrument text.
//
// The run plug-in sets the pass flags before each call of a command's
// Execute: "HIDDEN:GetQuery" True for the query pass, "HIDDEN:PostQuery"
// True for a post-query pass, neither for the main pass. A command that has
// nothing to ask in a pass clears that flag and returns empty text.
//
// Stored values are read as the commands always read them: a missing record
// or field is empty, which counts as False, 0 or "".

#include <QString>
#include <QVariant>
#include <memory>

class CmdFields;
class Fields;

namespace runstate {

// The key of the run-state record of a run list.
inline QString QueryKey() { return QStringLiteral("QUERY"); }

// A stored value as a Boolean: True, a number other than 0, or a text that
// reads as True ("True", "-1", "1"); anything else, and nothing, is False.
bool IsTrue(const QVariant &value);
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

enum class Pass { Query, PostQuery, Main };
// The pass that the flags of "QUERY" ask for.
Pass CurrentPass(const CmdFields &runList);
// For a command that asks the instrument nothing: in the query pass clears
// "HIDDEN:GetQuery", in a post-query pass clears "HIDDEN:PostQuery", and
// gives the pass that was ended; in the main pass gives Main and changes
// nothing.
Pass EndPassWithoutQueries(const CmdFields &runList);

// The answer of a main pass whose motor positions cannot all be had: nothing
// goes out, since half a movement would leave the head or the plunger where
// the operator does not expect it. With "HIDDEN:IgnoreQuery" True gives ""
// (the operator chose to go on); otherwise sets "HIDDEN:FailQuery" True so
// the run asks "Query fail", and gives "<command> cannot compute its
// positions: <missing>".
QString CannotComputePositions(const CmdFields &runList, const QString &command, const QString &missing);

} // namespace runstate
