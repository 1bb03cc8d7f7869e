#pragma once
// What a Pump Control command sends: start the chosen reservoir pump
// forward, ask "STATUS RESERVOIR" until the reservoir no longer reads empty
// or the pump's time limit has passed, then stop it, run it in reverse,
// ask "STATUS ALL" and stop it again.

#include <QElapsedTimer>
#include <QString>

class CmdFields;
class Fields;

namespace pumpcontrol {

// The run values the plug-in keeps between the calls of one command's run.
struct RunState {
  QElapsedTimer FillStart; // started by the main pass (a monotonic clock)
  bool StopSent = false;
};

// The item number of the pump whose caption is `caption` (0 when none).
qint16 PumpItem(const QString &caption);

// "Pump Control: <pump caption>".
QString SummaryText(const Fields &command, const QString &title);

// The instrument text of run-list entry `key` for the call the flags of
// "QUERY" describe.
QString Execute(CmdFields &runList, const QString &key, RunState &state);

// A command whose pump is not configured would drive a pump that is not
// there: it fails with a message naming the caption.
bool ValidatePumpControl(Fields &command);

} // namespace pumpcontrol
