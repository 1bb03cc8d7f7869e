#pragma once
// What a Head Eject command does without its page: it puts the head that a
// Head Collect took back into its slot of the nest named by the run list's
// "QUERY" record, and records that no head and no tips are carried.

#include "currentrecords.h"

#include <QString>
#include <QtGlobal>

class CmdFields;
class Fields;

namespace headeject {

// What one command's run keeps from one pass to the next.
struct RunState {
  qint32 SavedSSpeed = 0; // the S speed the instrument reported to the query pass
  bool Skipped = false;   // the positions could not be computed: the head stays on
};

// The instrument text of run-list entry `key` for the pass that "QUERY"
// asks for. `records` is loaded afresh by the caller; `state` lives as long
// as the command's page.
QString Execute(CmdFields &runList, const QString &key, CurrentRecords &records, RunState &state);

// Only a serial-dilute module ("VALIDATE:Register3") changes heads. A failing
// command is never valid, whatever `autoCorrect` says.
bool ValidateFields(Fields &command, CurrentRecords &records, bool autoCorrect);

} // namespace headeject
