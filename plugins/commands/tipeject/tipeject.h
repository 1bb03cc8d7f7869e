#pragma once
// What a Tip Eject command is: its fields, its checks and the instrument
// text of each pass of a run.
//
// On a microtiter module the syringe strips the tips into the magazine, the
// stage moves out and the operator removes the magazine; the command goes on
// when Continue is clicked (manual) or when the sensors confirm (automatic).
// On a serial-dilute module an S stroke pushes the tips off above the
// labware or into the tip chute. [TipType] Installed becomes "0".

#include <QString>
#include <QtGlobal>

class CmdFields;
class Fields;
class OperatorPrompt;

namespace tipeject {

// What the command's one form keeps between the passes of a run entry.
struct EjectState {
  qint16 EjectStep = 0;   // 1 waiting for the operator, 2 confirmed
  qint32 SavedSSpeed = 0; // the S speed before the command
  qint32 SavedXSpeed = 0; // the X speed before the chute was cleared
};

// The tree text of every Tip Eject command.
QString SummaryText();

// Adds the field set of a new command.
void AddFieldSet(Fields &record);

// The checks of a command against the head, module and stage position
// carried down the sequence; fills Valid and FailText.
bool ValidateFields(Fields &fields, bool bAutoCorrect);

// The instrument text of run-list entry `key` for the pass the run asks for.
QString Execute(CmdFields &runList, const QString &key, EjectState &state, OperatorPrompt &prompt);

} // namespace tipeject
