#pragma once
// The check that opens a calibration: the instrument is asked whether it
// takes commands from this computer, and the installed pipetting module is
// checked against what the calibration needs.

#include <QString>

#include <functional>
#include <optional>

class AddInFormBase;
class CurrentRecords;

// The verdict of a calibration on the installed module's Kind: nothing lets
// it go on; a refusal stops it, telling the operator what it needs (its
// Message, "Please install the ...", shown by ShowModuleRefusal) unless that
// is empty.
struct ModuleRefusal {
  QString Message;
};
using ModuleCheck = std::function<std::optional<ModuleRefusal>(const QString &cageKind)>;

// The one refusal of every calibration tool whose installed pipetting
// module is not one it calibrates with: `needed` ("Please install the
// 1/8/12 Channel Pipetting Module"), then what is installed (`installed`,
// the installed module's caption; empty: none) and the tool that changes
// it. Shown with ShowModuleRefusal: an information box titled "Incorrect
// Pipetting Module Installed".
QString ModuleRefusalText(const QString &needed, const QString &installed);
void ShowModuleRefusal(const QString &needed, const QString &installed);

// Shows "Retrieving configuration settings from Pellion" and asks "STATUS
// MODE" (the first line opens the port, upon which the driver records the
// fitted module). An answer holding "SERIAL", "REMOTE" or "USB" goes on: "REV",
// the cage record of `records` is read again and, unless the link's Abort
// was set meanwhile (false without a word), `check` decides; a refusal with
// a message is shown by ShowModuleRefusal. Any
// other answer tells "Please ensure that the device is in Remote Mode" and
// gives false; no answer at all names why (UnansweredReason: the port that
// did not open, the line that went unanswered) and gives false. While a run
// executes nothing is sent.
bool RetrieveConfiguration(AddInFormBase &form, CurrentRecords &records, const ModuleCheck &check);
