#pragma once
// The passes in which each entry of a run list gives its instrument text:
// the query pass, the main pass and the post-query cycles, with the run-state
// flags set before every call of the command's Execute. One implementation
// serves the run, which sends the text to the instrument, and validation's
// walk, which feeds it to a model of the instrument: what validation checks
// is what the run sends, in the order the run sends it.

#include "currentrecords.h"

#include <QString>

class CmdFields;
class Fields;
class ICmdForm;

namespace runpasses {

// Whoever carries out the text of the passes.
class Carrier {
public:
  virtual ~Carrier() = default;
  // Sends the lines of `text` in order; `reply` keeps the answer to the last
  // one. False ends the run (an abort, a refused line).
  virtual bool Send(const QString &text, QString &reply, const QString &statusText) = 0;
  // "PAUSED,<seconds>,<beep>,<message>": a counted-down pause or an operator wait.
  virtual void Pause(const QString &text) = 0;
  // "Query fail": Abort, Retry or Ignore (the message box's answers).
  virtual qint16 AskQueryFailure(const QString &caption, const QString &text) = 0;
  // Before the passes: the run shows the entry on its command's page.
  virtual void LoadEntry(ICmdForm &form, CmdFields &list, const QString &key);
  // The entry whose passes begin, by its text.
  virtual void CommandShown(const QString &) {}
  // Between passes: a run lets window events through here.
  virtual void Breathe() {}
};

// The lines of a query pass sent one by one when the flag `flagKey` of the
// run state is set, each answer stored in the entry.
bool RunQueries(Carrier &carrier, const QString &flagKey, Fields &query, Fields &entry, const QString &text);

// The passes of one entry; false ends the run. `retry` asks for the entry again.
bool RunEntry(Carrier &carrier, ICmdForm &form, CmdFields &list, Fields &entry, Fields &query, bool testMode,
              bool &retry);

// The run state a run starts from: flags, positions, speeds and the fitted
// module, head, nest and tips of `records`.
void ResetQuery(Fields &query, const CurrentRecords &records);

// The lines that set every fitted axis to its default speed, raise Z and send
// the configuration's own start lines ([FileExecution] Item<n>).
QString AxisInitialisationText(const CurrentRecords &records);

} // namespace runpasses
