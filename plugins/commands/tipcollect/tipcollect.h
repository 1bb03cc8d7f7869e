#pragma once
// What a Tip Collect command is: its fields, its checks and the instrument
// text of each pass of a run.
//
// On a microtiter module the head goes down to the tip-change height and the
// syringe makes the tip-change stroke; the operator inserts a tip magazine
// and closes door and shield, and the command goes on when Continue is
// clicked (manual) or when the sensors confirm (automatic). On a
// serial-dilute module the head is pressed onto a tip in the rack at the
// current stage position and lifted again. [TipType] Installed follows the
// tips on the head.

#include <QString>
#include <QtGlobal>

class CmdFields;
class Fields;
struct HeadTypeRecord;
struct TipTypeRecord;
class OperatorPrompt;

namespace tipcollect {

// What the command's one form keeps between the passes of a run entry.
struct CollectState {
  qint16 CollectStep = 0; // 1 waiting for the operator, 2 confirmed
  qint32 SavedSSpeed = 0; // the S speed before the command
};

// The tree text of a command whose tip type is `tipCaption`.
QString SummaryText(const QString &tipCaption);

// Whether tips of that type can be put on that head.
bool TipSuitsHead(const HeadTypeRecord &head, const TipTypeRecord &tip);

// Adds the field set of a new command choosing `tipCaption`.
void AddFieldSet(Fields &record, const QString &tipCaption);

// The checks of a command against the head, module and labware carried down
// the sequence; fills Valid and FailText.
bool ValidateFields(Fields &fields, bool bAutoCorrect);

// The instrument text of run-list entry `key` for the pass the run asks for.
QString Execute(CmdFields &runList, const QString &key, CollectState &state, OperatorPrompt &prompt);

} // namespace tipcollect
